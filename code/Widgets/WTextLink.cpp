/*
 * A button that stands for one index of an enumerated parameter. process handles its own keys and
 * passes the rest to WButton. setTransform connects the transform's reply signal to setState,
 * which stores the index the device reports as current and exposes it to the item. outputClicked
 * writes this button's index into the transform and sends it through the protocol, so nothing is
 * sent until an item, a transform and a protocol are set and sending is enabled.
 */
#include "Widgets/WTextLink.h"

#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "Transforms/TTransform.h"

#include <QCoreApplication>

WTextLink::WTextLink(QQuickItem *parent) : WButton(parent) {}

void WTextLink::initialize()
{
    WButton::initialize();
}

void WTextLink::load(QQuickItem *) {}

void WTextLink::disconnectNodeSignalSlots() {}

void WTextLink::setNode(HNode *node)
{
    WWidget::setNode(node);
}

bool WTextLink::process(QString &key, const QString &value)
{
    if (key == QLatin1String("text")) {
        if (m_pWidget && m_pNode) {
            // A "?" stands for the node's label. The raw value is kept as the file's text, so only
            // what the label adds is weighed against the text budget.
            const QString text = value == QLatin1String("?") ? m_pNode->getLabel() : value;
            setShownText("text", text, WTextPictures::Auto, value);
            setProperty("hasText", true);
        }
        return true;
    }
    if (key == QLatin1String("index")) {
        // The node's own index, whatever the value says.
        if (m_pWidget && m_pNode) {
            // Needs a node; without an item or a node the key is still reported as handled.
            m_index = m_pNode->getIndex();
            setProperty("index", m_index);
        }
        return true;
    }
    if (key == QLatin1String("paramidx")) {
        if (m_pWidget) {
            // Base-10 parse; a value that is not a number gives index 0.
            m_index = value.toInt(nullptr, 10);
            setProperty("index", m_index);
        }
        return true;
    }
    if (key == QLatin1String("scale")) {
        if (m_pWidget) {
            setProperty("hasText", true);
            setProperty("hasImage", false);
        }
        return true;
    }
    if (key == QLatin1String("buttonmode")) {
        if (m_pWidget)
            setProperty("buttonMode", value == QCoreApplication::translate("WTextLink", "Button"));
        return true;
    }
    return WButton::process(key, value);
}

void WTextLink::setTransform(TTransform *transform)
{
    // Only a replaced transform is disconnected; connecting the same transform again adds nothing
    // because of Qt::UniqueConnection.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, &WTextLink::setState);
    WWidget::setTransform(transform);
    if (transform)
        connect(transform, &TTransform::replyValueReady, this, &WTextLink::setState, Qt::UniqueConnection);
}

void WTextLink::setState()
{
    if (!m_pWidget || !m_pTransform)
        return;
    // The transform fills a local copy, which starts from the last stored index and is then stored
    // back and pushed to the item's "current" property.
    int current = m_current;
    m_pTransform->getReplyData(current);
    m_current = current;
    setProperty("current", m_current);
}

void WTextLink::outputClicked()
{
    if (!m_pWidget || !m_pTransform || !m_pProtocol || !m_sendEnabled)
        return;
    int index = m_index;
    m_pTransform->setData(index);
    m_pProtocol->send(m_pTransform);
}
