/*
 * Drives a slider that moves in integer steps of m_step between m_minimumSteps and m_maximumSteps,
 * while the device and links use device units (steps times m_step) or, for "pct" controls, percent
 * of the range. User moves enter through outputValue or takeUserValue and wait in m_pendingValue
 * until sendNextValue sends them, mostly on the single-shot send-delay timer. Device replies enter
 * through setState, which holds them back while a drag or a pending value owns the knob.
 * m_sendEnabled and m_updating are cleared or set around the code's own "value" writes.
 * m_lastValue keeps the last value sent or received, so repeats can be skipped.
 */
#include "Widgets/WSlider.h"

#include "Controls/CAttributes.h"
#include "Controls/CControl.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "Transforms/TTransform.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QRegularExpression>
#include <QScopedValueRollback>

#include <cmath>
#include <cstring>

namespace {

// 1.0e-38: the float whose bits are 0x006CE3EE.
float initialLastValueBits()
{
    // memcpy copies the 32-bit pattern into the float without a type-punning cast.
    const quint32 bits = 0x006CE3EE;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

const QString labelPlaceholder = QStringLiteral("*LABEL*");
const QString titlePlaceholder = QStringLiteral("*TITLE*");

// Prefix test, case-sensitive, so any title that begins with either link-card prefix counts.
bool isLinkCardTitle(const QString &title)
{
    return title.startsWith(QLatin1String("KORLink")) || title.startsWith(QLatin1String("OxLink"));
}

} // namespace

const float WSlider::initialLastValue = initialLastValueBits();

WSlider::WSlider(QQuickItem *parent) : WWidget(parent)
{
    m_sendDelayTimer.setSingleShot(true);
    m_sendDelayTimer.setInterval(sendDelayInterval);
    connect(&m_sendDelayTimer, &QTimer::timeout, this, &WSlider::onSendDelayTimerTimeout);
}

WSlider::~WSlider() = default;

void WSlider::initialize()
{
    WWidget::initialize();
}

void WSlider::load(QQuickItem *) {}

void WSlider::configure(CAttributes *attributes)
{
    if (!m_pWidget || !attributes)
        return;
    // !(m_step >= 0.02f) also catches NaN, since every comparison with NaN is false; zero,
    // negative and infinite steps also fall back to 1, and so does a step of 0.01.
    m_step = attributes->getStep();
    if (!(m_step >= 0.02f) || !std::isfinite(m_step))
        m_step = 1.0f;
    // The range is kept in steps, unrounded: minimum -20 and maximum 20 with step 0.5 give -40 and
    // 40.
    m_maximumSteps = attributes->getMaximum() / m_step;
    m_minimumSteps = attributes->getMinimum() / m_step;
    if (!std::isfinite(m_maximumSteps) || !std::isfinite(m_minimumSteps)) {
        qCWarning(lcWidgets) << "WSlider: the range" << attributes->getMinimum() << "to"
                             << attributes->getMaximum() << "is no number; using 0 to 0";
        m_maximumSteps = m_minimumSteps = 0.0f;
    }

    // A send reached while the value is clamped and written to the knob is discarded by
    // sendNextValue.
    m_sendEnabled = false;
    // The last value is in device units: clamp it to the range in those.
    const float minimum = m_minimumSteps * m_step;
    const float maximum = m_maximumSteps * m_step;
    // For example, with a range of -20 to 20 device units, a last value of 30 becomes 20.
    if (minimum > m_lastValue)
        m_lastValue = minimum;
    else if (m_lastValue > maximum)
        m_lastValue = maximum;
    // Only the first configure writes the value to the knob; later calls only clamp m_lastValue.
    if (!m_configured) {
        setProperty("value", qRound(m_lastValue / m_step));
        m_configured = true;
    }
    m_sendEnabled = true;

    // The percent flag changes how getLinkValue and stepsForDisplayValue convert, and the value is
    // shown without decimals.
    if (attributes->getUnits() == QLatin1String("pct")) {
        m_isPercent = true;
        attributes->setFormatPrecision(0);
    }
    setProperty("maximumValue", qreal(m_maximumSteps));
    setProperty("minimumValue", qreal(m_minimumSteps));
    // A symmetric range such as -40 to 40 counts as bipolar; 0 to 40 does not.
    setProperty("bipolar", -m_maximumSteps == m_minimumSteps);
}

void WSlider::initialUpdate()
{
    // The current value reaches linked widgets once, as device data plus link data, and only when
    // there is both a link and a transform; the label is set in every case.
    if (m_pLink && m_pTransform) {
        float value = m_lastValue;
        m_pTransform->setData(value);
        m_pTransform->setLinkData(getLinkValue(m_lastValue / m_step));
        m_pLink->linkValue(this);
    }
    setLabel();
}

bool WSlider::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    // "orient" is accepted and has no effect.
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String("orient"))
        return true;
    if (key == QLatin1String("knobcolor")) {
        setColor("knobColor", value);
        return true;
    }
    if (key == QLatin1String("rotation")) {
        // toInt gives 0 for text that is not a number, so a bad value sets the rotation to 0
        // degrees.
        setProperty("rotation", qreal(value.toInt(nullptr, 10)));
        return true;
    }
    return false;
}

void WSlider::setNode(HNode *node)
{
    WWidget::setNode(node);
    if (!node)
        return;
    const QString title = node->getTitle();
    // Both spellings of the title count; the signal is emitted on every bind.
    m_isToneEqControl = title == QLatin1String("Tone EQ") || title == QLatin1String("ToneEQ");
    emit isToneEqControlChanged();
}

void WSlider::setTransform(TTransform *transform)
{
    followReplies(transform, "WSlider");
}

void WSlider::followReplies(TTransform *transform, const char *who)
{
    // Replies of the old transform are disconnected only when the transform changes;
    // UniqueConnection keeps a repeated call with the same transform from connecting twice.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, &WSlider::setState);
    WWidget::setTransform(transform);
    // A null transform still reaches the base, and nothing is connected.
    if (!transform) {
        qCWarning(lcWidgets) << "Setting a null TTransform on" << who;
        return;
    }
    connect(transform, &TTransform::replyValueReady, this, &WSlider::setState, Qt::UniqueConnection);
}

bool WSlider::isWidget(const QString &keyword)
{
    // An empty type is refused, because every string contains the empty string.
    return !m_type.isEmpty() && keyword.contains(m_type);
}

bool WSlider::isUserAdjusting() const
{
    return m_dragActive || m_pendingValue != noPendingValue;
}

float WSlider::getLinkValue(float steps)
{
    // Percent of the range in steps: with -40 to 40, 0 steps gives 100 * 40 / 80 = 50. A
    // zero-width range gives 0 rather than dividing by zero.
    if (m_isPercent) {
        const float range = m_maximumSteps - m_minimumSteps;
        return range != 0.0f ? 100.0f * (steps - m_minimumSteps) / range : 0.0f;
    }
    // Otherwise device units: 10 steps with step 0.5 gives 5.
    return steps * m_step;
}

int WSlider::stepsForDisplayValue(float displayValue) const
{
    // The inverse of getLinkValue: 25 percent of -40 to 40 gives -40 + 0.25 * 80 = -20 steps, and
    // 5 device units with step 0.5 give 10. A non-finite result falls to the minimum; the result
    // is bounded to the range, then rounded.
    float steps = m_isPercent ? m_minimumSteps + displayValue / 100.0f * (m_maximumSteps - m_minimumSteps)
                              : displayValue / m_step;
    if (!std::isfinite(steps))
        steps = m_minimumSteps;
    steps = qBound(m_minimumSteps, steps, m_maximumSteps);
    return qRound(steps);
}

float WSlider::clampedSteps(float deviceValue) const
{
    // Unrounded, so setState hands fractional steps to getLinkValue and rounds only the knob
    // value.
    float steps = deviceValue / m_step;
    if (m_minimumSteps > steps)
        steps = m_minimumSteps;
    else if (steps > m_maximumSteps)
        steps = m_maximumSteps;
    return steps;
}

void WSlider::outputValue(int value)
{
    // The knob's integer steps become device units, the unit m_lastValue holds.
    const float deviceValue = float(value) * m_step;
    // A value equal to the device's is not sent again, unless a newer one of
    // the same burst waits: then this one replaces it, so that the value the
    // knob ends on is the one sent last.
    if (deviceValue == m_lastValue && m_pendingValue == noPendingValue)
        return;
    // Only the newest value of a burst is kept. The timer is started only when idle, so a burst
    // sends once, sendDelayInterval after its first move, and that send carries its latest value.
    m_pendingValue = deviceValue;
    m_pendingSteps = value;
    if (!m_sendDelayTimer.isActive())
        m_sendDelayTimer.start();
}

void WSlider::setIsSendNeeded(bool state)
{
    m_isSendNeeded = state;
}

void WSlider::setDragActive(bool active)
{
    // Ending a drag releases a device reply that came during it.
    m_dragActive = active;
    if (!active)
        finishAdjusting();
}

void WSlider::finishAdjusting()
{
    // Nothing happens unless a reply was held back, or while a pending value still waits;
    // sendNextValue calls this again once that value is gone.
    if (!m_replyDeferred || isUserAdjusting())
        return;
    m_replyDeferred = false;
    setState();
}

void WSlider::onSendDelayTimerTimeout()
{
    sendNextValue();
}

void WSlider::sendNextValue()
{
    if (m_pendingValue == noPendingValue)
        return;
    // While linkValue writes the knob, the value stays pending and the timer is not restarted.
    if (m_updating)
        return;
    // Taken before the checks below, so even a dropped send becomes the value that outputValue
    // compares with.
    m_lastValue = m_pendingValue;
    if (!m_pTransform || !m_pProtocol || !m_sendEnabled) {
        m_pendingValue = noPendingValue;
        return;
    }
    float value = m_pendingValue;
    m_pTransform->setData(value);
    m_pTransform->setLinkData(getLinkValue(float(m_pendingSteps)));
    // Without m_isSendNeeded the value is recorded but neither sent nor linked.
    if (m_isSendNeeded) {
        // What the device said before this value is older than it.
        m_replyDeferred = false;
        sendOwnValue();
        if (m_pLink)
            m_pLink->linkValue(this);
    }
    // Cleared before finishAdjusting, so a reply held back during the drag and not overtaken by a
    // send is shown now.
    m_pendingValue = noPendingValue;
    finishAdjusting();
}

void WSlider::sendOwnValue()
{
    // The flag is true only while sendPosition runs, so setState ignores a reply signalled during
    // the send; the rollback restores the flag on every exit.
    const QScopedValueRollback<bool> sending(m_sendingOwnValue, true);
    m_pProtocol->sendPosition(m_pTransform);
}

void WSlider::setState()
{
    if (!m_pTransform) {
        qCWarning(lcWidgets) << "Cannot set state on WSlider with no TTransform";
        return;
    }
    if (m_sendingOwnValue)
        return;
    // The knob belongs to the user while a drag lasts: what the device says
    // meanwhile is shown once the drag is over, unless a newer value of the
    // drag has gone out since.
    float steps = 0.0f;
    if (!replyStepsToShow(steps))
        return;
    m_pTransform->setLinkData(getLinkValue(steps));
    // A send reached while the knob takes the device value is discarded.
    m_sendEnabled = false;
    // With subscription support a reply clears m_isSendNeeded, so later moves are recorded but not
    // sent until takeUserValue or setIsSendNeeded sets it again.
    if (m_pProtocol && m_pProtocol->isSubscriptionSupported())
        m_isSendNeeded = false;
    // Example: a reply of 5.3 with step 0.5 gives 10.6 steps; the knob shows 11, while m_lastValue
    // becomes 5.3.
    setProperty("value", qRound(steps));
    // The device's value is the one a later move compares with.
    m_lastValue = steps * m_step;
    if (m_pLink)
        m_pLink->linkValue(this);
    m_sendEnabled = true;
}

bool WSlider::replyStepsToShow(float &steps)
{
    if (isUserAdjusting()) {
        // Only the fact is kept: finishAdjusting calls setState, which reads the transform's reply
        // again.
        m_replyDeferred = true;
        return false;
    }
    float reply = 0.0f;
    m_pTransform->getReplyData(reply);
    steps = clampedSteps(reply);
    return true;
}

bool WSlider::linkedTransformMissing(const char *who)
{
    if (m_pTransform)
        return false;
    qCWarning(lcWidgets) << who << "is linked but its control has no transform; the link is ignored";
    return true;
}

bool WSlider::takeLinkedValue(WWidget *source, const char *who, float &value)
{
    // A slider never takes its own value back, and it acts only on a value that differs from
    // m_lastValue.
    if (source == this || linkedTransformMissing(who))
        return false;
    m_pTransform->getData(value);
    return value != m_lastValue;
}

void WSlider::linkValue(WWidget *source)
{
    float value = 0.0f;
    if (!takeLinkedValue(source, "WSlider", value))
        return;
    if (m_pWidget) {
        // The flag keeps sendNextValue from sending while the knob takes the linked value.
        m_updating = true;
        qCDebug(lcWidgets) << "WSlider::linkValue setting value: " << value;
        setProperty("value", qRound(value / m_step));
        m_updating = false;
        // The value is stored only when there is a QML item; the link is passed on with the
        // original source, so the source stops the chain when it is reached.
        m_lastValue = value;
    }
    if (m_pLink)
        m_pLink->linkValue(source);
}

bool WSlider::stageUserValue(float displayValue)
{
    // A typed value that is not finite is ignored.
    if (!std::isfinite(displayValue))
        return false;
    const int steps = stepsForDisplayValue(displayValue);
    m_sendEnabled = false;
    // The value is staged as pending directly, not through outputValue, and the write to the knob
    // happens with sends off.
    setProperty("value", steps);
    m_sendEnabled = true;
    m_pendingValue = float(steps) * m_step;
    m_pendingSteps = steps;
    return true;
}

void WSlider::takeUserValue(float displayValue)
{
    if (!stageUserValue(displayValue))
        return;
    // Typed on purpose: sent even where a reply last cleared the switch.
    m_isSendNeeded = true;
    // Sent at once unless the send-delay timer runs; the timer's send then carries this newer
    // value.
    if (!m_sendDelayTimer.isActive())
        sendNextValue();
}

QString WSlider::linkCardChannelLabel() const
{
    // Without a control or node the label is empty.
    CControl *control = getParentControl();
    HNode *node = getNode();
    if (!control || !node)
        return QString();
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList words = control->getTitle().split(whiteSpace, Qt::SkipEmptyParts);
    if (words.size() < 2)
        return control->getTitle();
    // The title's second word is a 1-based channel: "Input 3" asks for getChannelLabel(2). A
    // second word that is not a number gives 0, so -1 is passed.
    const int channel = words.at(1).toInt(nullptr, 10);
    return node->getChannelLabel(channel - 1);
}

bool WSlider::substitutePlaceholder(QString &text, bool labelOnLinkCard, bool labelNeedsNode) const
{
    CControl *control = getParentControl();
    if (!control)
        return false;
    HNode *node = getNode();
    const bool onLinkCard = node && isLinkCardTitle(node->getTitle());
    // Exactly the placeholder becomes the label, or the channel label on a link card when asked.
    // With more text, every occurrence is replaced by the control label, then replacePhoneName
    // runs when the node has phones: "*LABEL* Gain" with label "Mic" becomes "Mic Gain".
    if (text.startsWith(labelPlaceholder)) {
        if (labelNeedsNode && !node)
            return false;
        if (text == labelPlaceholder) {
            text = labelOnLinkCard && onLinkCard ? linkCardChannelLabel() : control->getLabel();
            return true;
        }
        text.replace(labelPlaceholder, control->getLabel());
        if (node && node->getPhoneCount() > 0)
            node->replacePhoneName(text, false);
        return true;
    }
    // The title placeholder counts only as the whole text.
    if (text == titlePlaceholder) {
        text = onLinkCard ? linkCardChannelLabel() : control->getTitle();
        return true;
    }
    return false;
}

void WSlider::setLabel()
{
    CControl *control = getParentControl();
    if (!control)
        return;
    WWidget *label = control->findWidget(QStringLiteral("label"));
    if (!label)
        return;
    QString text = label->getText();
    // The label widget's title changes only when the text held a placeholder.
    if (substitutePlaceholder(text, false, false))
        label->setTitle(text);
}
