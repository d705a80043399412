/*
 * Declares the combined-rooms widget for QML. roomNames and count share the otherRoomNamesChanged
 * signal. The separator and the side margins each have their own signal, emitted when process
 * reads their key.
 */
#pragma once

#include "Widgets/WWidget.h"

#include <QList>
#include <QString>

// The names of the rooms combined with one room, bound to that room's
// HRCRoom; refreshed after every reply that reaches the room's group.
class WActiveCombo : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(QList<QString> roomNames READ getRoomNames NOTIFY otherRoomNamesChanged)
    Q_PROPERTY(int count READ getCount NOTIFY otherRoomNamesChanged)
    Q_PROPERTY(QString separator READ getSeparator NOTIFY separatorChanged)
    Q_PROPERTY(int sideMargins READ getSideMargins NOTIFY sideMarginsChanged)

public:
    explicit WActiveCombo(QQuickItem *parent = nullptr);

    bool process(QString &key, const QString &value) override;
    void setParent(CControl *control) override;
    void setNode(HNode *node) override;
    void disconnectNodeSignalSlots() override;

    QList<QString> getRoomNames() const { return m_roomNames; }
    // Derived from roomNames, so it changes only when they do and needs no signal of its own.
    int getCount() const { return int(m_roomNames.size()); }
    QString getSeparator() const { return m_separator; }
    int getSideMargins() const { return m_sideMargins; }

signals:
    void otherRoomNamesChanged();
    void separatorChanged();
    void sideMarginsChanged();

public slots:
    void setState() override;
    void onQueryResponseReady();

private:
    QList<QString> m_roomNames;
    // Starts as a non-empty marker so that the first setState publishes, even when no rooms are
    // combined.
    QString m_joinedNames = QStringLiteral("NOT_EMPTY");
    QString m_separator;
    int m_sideMargins = 0;
};
