#pragma once

#include "Widgets/WWidget.h"

#include <QList>
#include <QString>

// One colour swatch per combo of a room-combining group, bound to the
// HRCGroup; a click selects the combo that room presses join or split. The
// selection lives in the group node, so every selector of a group agrees.
class WComboSelection : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(QList<QString> comboColors READ getComboColors NOTIFY comboColorsChanged)
    Q_PROPERTY(int count READ getCount NOTIFY comboColorsChanged)
    Q_PROPERTY(int sideMargins READ getSideMargins NOTIFY sideMarginsChanged)
    Q_PROPERTY(int selectedIndex READ getSelectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)

public:
    explicit WComboSelection(QQuickItem *parent = nullptr);

    bool process(QString &key, const QString &value) override;
    void setParent(CControl *control) override;
    void setNode(HNode *node) override;
    void disconnectNodeSignalSlots() override;

    QList<QString> getComboColors() const { return m_comboColors; }
    int getCount() const { return int(m_comboColors.size()); }
    int getSideMargins() const { return m_sideMargins; }
    int getSelectedIndex() const;
    // Ignored without a node, and for an index that names none of the
    // group's combos (the value comes from QML).
    void setSelectedIndex(int index);

    Q_INVOKABLE QString getComboColor(int index) const;
    Q_INVOKABLE void selectorClicked(int index);

signals:
    void comboColorsChanged();
    void sideMarginsChanged();
    void selectedIndexChanged();

public slots:
    void setState() override;
    void onUpdateComboColorList();

private:
    bool isComboIndex(int index) const;

    QList<QString> m_comboColors;
    int m_sideMargins = 0;
};
