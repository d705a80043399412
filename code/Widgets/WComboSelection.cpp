/*
 * Lets QML show and pick the combos of a node. The colour list is copied from the node in
 * setNode() and onUpdateComboColorList(). The selected index is read from and written to the node
 * on each call, so no copy of it is kept here. Before any node is set, the list holds seven
 * default colours; a refresh without a node empties it.
 */
#include "Widgets/WComboSelection.h"

#include "Controls/CControl.h"
#include "Hardware/HNode.h"
#include "Widgets/WLog.h"

#include <QDebug>

WComboSelection::WComboSelection(QQuickItem *parent)
    : WWidget(parent),
      m_comboColors({QStringLiteral("crimson"), QStringLiteral("orange"), QStringLiteral("yellow"),
                     QStringLiteral("lime"), QStringLiteral("skyblue"), QStringLiteral("orchid"),
                     QStringLiteral("sienna")})
{
}

bool WComboSelection::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value))
        return true;
    if (key != QLatin1String("sideMargins"))
        return false;
    m_sideMargins = value.toInt(nullptr, 10);
    emit sideMarginsChanged();
    return true;
}

void WComboSelection::setParent(CControl *control)
{
    WWidget::setParent(control);
    if (control)
        control->updateMinimumWidthAndHeight(15, 40);
}

void WComboSelection::setNode(HNode *node)
{
    WWidget::setNode(node);
    if (node)
        onUpdateComboColorList();
}

void WComboSelection::disconnectNodeSignalSlots() {}

void WComboSelection::setState() {}

void WComboSelection::onUpdateComboColorList()
{
    m_comboColors = m_pNode ? m_pNode->getComboColorList() : QList<QString>();
    emit comboColorsChanged();
}

int WComboSelection::getSelectedIndex() const
{
    return m_pNode ? m_pNode->getSelectedComboIndex() : 0;
}

bool WComboSelection::isComboIndex(int index) const
{
    // Checked against the node's own list rather than the cached copy, so a stale m_comboColors
    // cannot admit a wrong index.
    return m_pNode && index >= 0 && index < m_pNode->getComboColorList().size();
}

void WComboSelection::setSelectedIndex(int index)
{
    if (!isComboIndex(index)) {
        if (m_pNode)
            qCWarning(lcWidgets) << "WComboSelection: no combination" << index;
        return;
    }
    m_pNode->setSelectedComboIndex(index);
}

QString WComboSelection::getComboColor(int index) const
{
    // QList::value() gives an empty string for an index outside the list.
    return m_comboColors.value(index);
}

void WComboSelection::selectorClicked(int index)
{
    // Unlike setSelectedIndex(), a click also emits selectedIndexChanged so that QML rereads the
    // node's selection. An invalid index is dropped without a warning.
    if (!isComboIndex(index))
        return;
    m_pNode->setSelectedComboIndex(index);
    emit selectedIndexChanged();
}
