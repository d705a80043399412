/*
 * A widget that lists the rooms combined with its node's room. process applies the design file's
 * appearance keys. setNode routes the node's query replies, queued, to setState. setState reads
 * the combined room names and republishes them only when their comma-joined form changes.
 */
#include "Widgets/WActiveCombo.h"

#include "Controls/CControl.h"
#include "Hardware/HNode.h"
#include "RichText/WShownPlainText.h"
#include "Widgets/WLog.h"

#include <QStringList>

WActiveCombo::WActiveCombo(QQuickItem *parent) : WWidget(parent) {}

bool WActiveCombo::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String("color")) {
        setColor("textColor", value);
    } else if (key == QLatin1String("scale")) {
        setProperty("textScale", value.toFloat());
    } else if (key == QLatin1String("bordercolor")) {
        setColor("borderColor", value);
    } else if (key == QLatin1String("borderwidth")) {
        setProperty("borderWidth", value.toFloat());
    } else if (key == QLatin1String("separator")) {
        m_separator = WShownPlainText::shown(value, lcWidgets(), "Combined rooms' separator");
        emit separatorChanged();
    } else if (key == QLatin1String("sideMargins")) {
        // Parsed in base 10; text that is not a number gives 0 margins.
        m_sideMargins = value.toInt(nullptr, 10);
        emit sideMarginsChanged();
    } else if (key == QLatin1String("autosize")) {
        setProperty("autoSize", value == QLatin1String("true"));
    } else {
        return false;
    }
    return true;
}

void WActiveCombo::setParent(CControl *control)
{
    WWidget::setParent(control);
    // Each time the combo joins a control, it gives that control the minimum size values 15 and
    // 40.
    if (control)
        control->updateMinimumWidthAndHeight(15, 40);
}

void WActiveCombo::setNode(HNode *node)
{
    // The old node's reply connection is dropped before rebinding, so a replaced node no longer
    // triggers setState.
    if (m_pNode)
        disconnectNodeSignalSlots();
    WWidget::setNode(node);
    if (node)
        connect(node, &HNode::queryResponseReady, this, &WActiveCombo::onQueryResponseReady,
                Qt::QueuedConnection);
}

void WActiveCombo::disconnectNodeSignalSlots()
{
    if (m_pNode)
        disconnect(m_pNode.data(), &HNode::queryResponseReady, this, &WActiveCombo::onQueryResponseReady);
}

void WActiveCombo::setState()
{
    if (!m_pNode)
        return;
    QList<QString> names;
    m_pNode->getCombinedRooms(-1, names);
    const QString joined = QStringList(names).join(QLatin1Char(','));
    // The check uses the raw names, before they are cut to one line, so an unchanged combination
    // does no work and emits nothing. The initial non-empty m_joinedNames makes even an empty
    // first result publish.
    if (joined == m_joinedNames)
        return;
    // Room names come from the design file; each is cut to a line and
    // measured once, when the combination changes.
    for (QString &name : names)
        name = WShownPlainText::oneLine(name, lcWidgets(), "Combined rooms");
    m_roomNames = names;
    m_joinedNames = joined;
    emit otherRoomNamesChanged();
}

void WActiveCombo::onQueryResponseReady()
{
    setState();
}
