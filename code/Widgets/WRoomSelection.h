#pragma once

#include "Widgets/WPolygon.h"

#include <QString>

// The tile of one room of a room-combining group, in the room's shape. A
// press inside the outline toggles the room in the group's selected combo;
// the tile shows whether the room is in any combo. Bound to an HRCRoom, whose
// group turns the press into the device's command and hands it back here to
// be sent through the control's transform and protocol.
class WRoomSelection : public WPolygon
{
    Q_OBJECT
    Q_PROPERTY(float selectedOpacity READ getSelectedOpacity NOTIFY selectedOpacityChanged)
    Q_PROPERTY(float unselectedOpacity READ getUnselectedOpacity NOTIFY unselectedOpacityChanged)
    Q_PROPERTY(bool isSelected READ isSelected NOTIFY isSelectedChanged)

public:
    explicit WRoomSelection(QQuickItem *parent = nullptr);

    // The polygon keys, "selectedOpacity" and "unselectedOpacity"; "path"
    // and "fieldcolor" are taken and have no effect (the fill follows the
    // room's state).
    bool process(QString &key, const QString &value) override;
    void setNode(HNode *node) override;
    void disconnectNodeSignalSlots() override;

    float getSelectedOpacity() const { return m_selectedOpacity; }
    float getUnselectedOpacity() const { return m_unselectedOpacity; }
    bool isSelected() const { return m_selected; }
    QString getColor() const { return m_color; }

signals:
    void selectedOpacityChanged();
    void unselectedOpacityChanged();
    void isSelectedChanged();
    // A click could not be applied; the QML file shows the message for a
    // while (no modal box: polling and replies go on).
    void roomCombineFailed(QString message);

public slots:
    void setState() override;
    bool outputPressed(float x, float y) override;
    void onQueryResponseReady();
    void onUpdateRoomColor(QString color, int roomID);
    void onSendMessage(QString message, int roomID);
    void onShowErrorDialog(QString message, int roomID);

private:
    void applyColor(const QString &color);
    bool claimRoomMessage();
    bool isConnectionIndicatorRed() const;

    QString m_color;
    bool m_selected = false;
    float m_selectedOpacity = 0.3f;
    float m_unselectedOpacity = 0.3f;
};
