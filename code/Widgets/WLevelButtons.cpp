/*
 * Drives a pair of level buttons on top of the fader's machinery. Each step from the QML item is
 * stored as pending and sent at once unless the send-delay timer runs. Replies are shown only when
 * replyStepsToShow allows, and linked widgets are kept in step in both directions. Every path that
 * changes the value rewrites the value text through getLinkValue. The "text" attribute is resolved
 * against the parent control when processed, and again in setLabel at initial update.
 */
#include "Widgets/WLevelButtons.h"

#include "Controls/CControl.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "Transforms/TTransform.h"

WLevelButtons::WLevelButtons(QQuickItem *parent) : WSlider(parent) {}

WLevelButtons::~WLevelButtons() = default;

void WLevelButtons::setNode(HNode *node)
{
    // Skips WSlider's setNode and calls WWidget's directly.
    WWidget::setNode(node);
}

void WLevelButtons::setTransform(TTransform *transform)
{
    followReplies(transform, "WLevelButtons");
}

bool WLevelButtons::isWidget(const QString &keyword)
{
    return WSlider::isWidget(keyword);
}

void WLevelButtons::disconnectNodeSignalSlots() {}

bool WLevelButtons::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String("knobcolor")) {
        setColor("knobColor", value);
        return true;
    }
    if (key == QLatin1String("text")) {
        QString text = value;
        CControl *control = getParentControl();
        if (control) {
            // "*LABEL*" and "*TITLE*" are filled in at once where possible;
            // setLabel() takes what is left at initialisation.
            if (text == QLatin1String("*TITLE*")) {
                text = control->getTitle();
            } else if (text == QLatin1String("*LABEL*")) {
                text = control->getLabel();
            } else if (text.startsWith(QLatin1String("*LABEL*"))) {
                text.replace(QLatin1String("*LABEL*"), control->getLabel());
                HNode *node = getNode();
                // Phone names are replaced only in a text that begins with "*LABEL*" and only when
                // the node has phones.
                if (node && node->getPhoneCount() > 0)
                    node->replacePhoneName(text, false);
            }
        }
        setShownText("text", text, WTextPictures::Auto, value);
        return false;
    }
    if (key == QLatin1String("hasBorder") || key == QLatin1String("isCircularEnabled")) {
        // toInt with base 10 gives 0 for a non-number, so "1" is true, while "0", "yes" or "0x1"
        // are false.
        setProperty(key.toLatin1().constData(), value.toInt(nullptr, 10) != 0);
        return true;
    }
    return false;
}

float WLevelButtons::getLinkValue(float steps)
{
    const float value = WSlider::getLinkValue(steps);
    // A percent value gets no decimals, so 80.4 shows "80%"; any other gets one, so -9.46 shows
    // "-9.5".
    const QString text =
        m_isPercent ? QString::number(value, 'f', 0) + QLatin1Char('%') : QString::number(value, 'f', 1);
    setProperty("valueText", text);
    return value;
}

void WLevelButtons::outputValue(int value)
{
    // With 3 steps and a step of 0.5 the pending value is 1.5. While the send-delay timer runs,
    // only the pending value is stored here.
    m_pendingValue = float(value) * m_step;
    m_pendingSteps = value;
    if (!m_sendDelayTimer.isActive())
        sendNextValue();
    // The link hears of each step, whether or not it was sent.
    if (m_pLink)
        m_pLink->linkValue(this);
}

void WLevelButtons::sendNextValue()
{
    // The last value follows the buttons even when nothing can be sent.
    m_lastValue = m_pendingValue;
    if (m_pTransform && m_pProtocol && m_sendEnabled) {
        float value = m_pendingValue;
        m_pTransform->setData(value);
        m_pTransform->setLinkData(getLinkValue(float(m_pendingSteps)));
        m_replyDeferred = false;
        sendOwnValue();
        if (m_pLink)
            m_pLink->linkValue(this);
    } else {
        // Nothing goes out, but the text follows the buttons.
        getLinkValue(float(m_pendingSteps));
    }
    // Marks that nothing is pending any more.
    m_pendingValue = noPendingValue;
}

void WLevelButtons::setState()
{
    if (!m_pTransform || m_sendingOwnValue)
        return;
    // A held button steps from the value it shows; a reply meanwhile would
    // make it stutter. It is shown on release unless a newer step went out.
    float steps = 0.0f;
    if (!replyStepsToShow(steps))
        return;
    m_pTransform->setLinkData(getLinkValue(steps));
    // Sending is held off while the reply's steps are written into the item and passed to the
    // link, then enabled again.
    m_sendEnabled = false;
    setProperty("value", qRound(steps));
    // The value kept is in parameter units, so 4 steps of 0.5 give 2.0.
    m_lastValue = steps * m_step;
    if (m_pLink)
        m_pLink->linkValue(this);
    m_sendEnabled = true;
}

void WLevelButtons::linkValue(WWidget *source)
{
    float value = 0.0f;
    if (!takeLinkedValue(source, "WLevelButtons", value))
        return;
    if (m_pWidget) {
        m_updating = true;
        // A linked value of 2.6 with a step of 0.5 is 5.2 steps, which rounds to 5.
        const int steps = qRound(value / m_step);
        setProperty("value", steps);
        getLinkValue(float(steps));
        m_updating = false;
        m_lastValue = value;
    }
    // The original source is passed on, so the next widget in the chain sees where the value came
    // from.
    if (m_pLink)
        m_pLink->linkValue(source);
}

void WLevelButtons::takeUserValue(float displayValue)
{
    // Sent only when stageUserValue accepts the value.
    if (stageUserValue(displayValue))
        sendNextValue();
}

void WLevelButtons::initialUpdate()
{
    if (m_pLink && m_pTransform) {
        float value = m_lastValue;
        m_pTransform->setData(value);
        // The stored value is turned back into steps for the text, so 2.0 with a step of 0.5 gives
        // 4.
        m_pTransform->setLinkData(getLinkValue(m_lastValue / m_step));
        m_pLink->linkValue(this);
    }
    setLabel();
    // Writes the value text again whether or not there is a link.
    getLinkValue(m_lastValue / m_step);
}

void WLevelButtons::setLabel()
{
    if (!getParentControl() || !m_pWidget)
        return;
    QString text = shownTextOf("text");
    // The text is written back only when a placeholder was substituted.
    if (substitutePlaceholder(text, true, true))
        setShownText("text", text, WTextPictures::Auto);
}
