/*
 * A push button widget that sends values to a device through its transform and protocol, and shows
 * the device's state. process reads the design file's keys into an action, a button type, texts
 * and images. configure then applies the logic channel and records where T and P stand in the
 * attribute's value set. A press shows its result at once and sends a value. It also starts a
 * hold-off during which device replies are held instead of shown; when the hold-off ends, the
 * newest held reply is shown. Connection indicators send nothing and follow the model's status
 * indicator path instead.
 */
#include "Widgets/WButton.h"

#include "Controls/CAttributes.h"
#include "Controls/CControl.h"
#include "Hardware/HNode.h"
#include "Model/MPanelHost.h"
#include "Protocol/PProtocol.h"
#include "Transforms/TTransform.h"
#include "Utilities/UArchive.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

struct NamedAction
{
    const char *text;
    WButton::Action action;
};

// Matched by exact text in process. An unknown action text leaves the previous action in place.
const NamedAction namedActions[] = {
    {"alternating", WButton::ActionAlternating},
    {"sequence", WButton::ActionSequence},
    {"sendOthenF", WButton::ActionSendOthenF},
    {"toggle", WButton::ActionToggle},
    {"pulse", WButton::ActionPulse},
    {"none", WButton::ActionNone},
    {"showSetupMenu", WButton::ActionShowSetupMenu},
    {"showConnectionStatus", WButton::ActionShowConnectionStatus},
};

struct NamedType
{
    const char *text;
    WButton::ButtonType type;
};

// An unknown type text leaves TypeNone, because process resets the type before it matches.
const NamedType namedTypes[] = {
    {"logicChannel", WButton::TypeLogicChannel},
    {"logicSet", WButton::TypeLogicSet},
    {"logicReset", WButton::TypeLogicReset},
    {"virtualGPI", WButton::TypeVirtualGPI},
    {"virtualGPO", WButton::TypeVirtualGPO},
    {"setup", WButton::TypeSetup},
    {"connectionIndicator", WButton::TypeConnectionIndicator},
};

// Accent files go under the accent folder, Skin files under the current skin's folder, and Plain
// entries are fixed paths.
enum class ImageBase { Accent, Skin, Plain };

struct NamedImage
{
    const char *name;
    ImageBase base;
    const char *file;
};

// First match wins: "green_led_off" before "led_off", "reset_all" before
// "set_all".
const NamedImage namedImages[] = {
    {"mute_on", ImageBase::Accent, "/mute_on.png"},
    {"mute_off", ImageBase::Skin, "/mute_off.png"},
    {"green_led_off", ImageBase::Plain, "../images/ledOffGreen.png"},
    {"led_off", ImageBase::Plain, "../images/ledOffRed.png"},
    {"led_on", ImageBase::Plain, "../images/ledOn.png"},
    {"red_led", ImageBase::Plain, "../images/ledRed.png"},
    {"reset_all", ImageBase::Skin, "/resetAll.png"},
    {"set_all", ImageBase::Skin, "/setAll.png"},
    {"setup_button", ImageBase::Skin, "/menu.png"},
    {"connection_indicator_off", ImageBase::Skin, "/indicator_red.png"},
    {"connection_indicator_on", ImageBase::Skin, "/indicator_grn.png"},
    {"connection_indicator_partial", ImageBase::Skin, "/indicator_ylw.png"},
};

// Buttons of these three types put their channel into the attributes' second index in configure.
bool isLogicType(WButton::ButtonType type)
{
    return type == WButton::TypeLogicChannel || type == WButton::TypeLogicSet ||
           type == WButton::TypeLogicReset;
}

} // namespace

WButton::WButton(QQuickItem *parent) : WWidget(parent), m_pulseTimer(this), m_holdOffTimer(this)
{
    // Named so that tests can find and shorten them.
    m_pulseTimer.setObjectName(QStringLiteral("pulseTimer"));
    m_holdOffTimer.setObjectName(QStringLiteral("holdOffTimer"));
    m_pulseTimer.setSingleShot(true);
    m_pulseTimer.setInterval(pulseInterval);
    connect(&m_pulseTimer, &QTimer::timeout, this, &WButton::onPulseTimerTimeout);
    // The hold-off's end shows the newest reply it held back.
    m_holdOffTimer.setSingleShot(true);
    m_holdOffTimer.setInterval(holdOffInterval);
    connect(&m_holdOffTimer, &QTimer::timeout, this, &WButton::onHoldOffTimerTimeout);
}

void WButton::initialize()
{
    WWidget::initialize();
}

void WButton::load(QQuickItem *) {}

void WButton::disconnectNodeSignalSlots() {}

void WButton::setNode(HNode *node)
{
    WWidget::setNode(node);
}

// Names are matched by substring. With the accent "Blue", the text "big_mute_on" gives
// "../images/skins/Accent/Blue/mute_on.png". Skin and accent images need a model and come back
// empty without one. A text that names no listed image is returned unchanged, as a path.
QString WButton::imagePathFor(const QString &text, bool hasModel, const QString &skin, const QString &accent)
{
    for (const NamedImage &image : namedImages) {
        if (!text.contains(QLatin1String(image.name)))
            continue;
        if (image.base == ImageBase::Plain)
            return QLatin1String(image.file);
        if (!hasModel)
            return QString();
        if (image.base == ImageBase::Accent)
            return QStringLiteral("../images/skins/Accent/") + accent + QLatin1String(image.file);
        return QStringLiteral("../images/skins/") + skin + QLatin1String(image.file);
    }
    return text;
}

QString WButton::imagePath(const QString &text) const
{
    MPanelHost *model = getModel();
    QString path = model ? imagePathFor(text, true, model->getSkin(), model->getAccent())
                         : imagePathFor(text, false, QString(), QString());
    UArchive::instance()->fixPath(path);
    return path;
}

bool WButton::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    // processRect and processData get each key first; only the keys they decline reach the
    // button's own keys.
    if (processRect(key, value) || processData(key, value))
        return true;

    if (key == QLatin1String("action")) {
        for (const NamedAction &named : namedActions) {
            if (value == QLatin1String(named.text))
                m_action = named.action;
        }
        // Checked after the action is stored, so the indicator action makes the QML button
        // tristate.
        if (isConnectionIndicator())
            setProperty("isTristateButton", true);
        setProperty("isSequence", value == QLatin1String("sequence") || value == QLatin1String("sendOthenF"));
        setProperty("isSetupButton", value == QLatin1String("showSetupMenu"));
    } else if (key == QLatin1String("buttonType")) {
        m_buttonType = TypeNone;
        for (const NamedType &named : namedTypes) {
            if (value == QLatin1String(named.text))
                m_buttonType = named.type;
        }
        // Set and reset buttons take the channels just after the node's controls: with 8 controls,
        // set is channel 9 and reset is 10. The node must be bound before this key arrives, or the
        // channel stays as it was.
        if (m_pNode && m_buttonType == TypeLogicSet)
            m_channel = QString::number(m_pNode->getControlCount() + 1);
        else if (m_pNode && m_buttonType == TypeLogicReset)
            m_channel = QString::number(m_pNode->getControlCount() + 2);
        if (isConnectionIndicator())
            setProperty("isTristateButton", true);
    } else if (key == QLatin1String("title")) {
        const QString title = withoutRemoteImages(value);
        setShownText("onText", title, WTextPictures::Auto, value);
        setShownText("offText", title, WTextPictures::Auto, value);
        setProperty("hasText", true);
    } else if (key == QLatin1String("channel")) {
        m_channel = value;
    } else if (key == QLatin1String("ontext")) {
        // The on and off texts go through substituteText, which fills in the label, the channel
        // and the microphone names.
        setShownText("onText", substituteText(value, true), WTextPictures::Auto, value);
        setProperty("hasText", true);
    } else if (key == QLatin1String("offtext")) {
        setShownText("offText", substituteText(value, false), WTextPictures::Auto, value);
        setProperty("hasText", true);
    } else if (key == QLatin1String("partialText")) {
        setShownText("partialText", value, WTextPictures::Auto, value);
        setProperty("hasText", true);
    } else if (key == QLatin1String("onimage")) {
        setProperty("onImage", imagePath(value));
        setProperty("hasImage", true);
    } else if (key == QLatin1String("offimage")) {
        setProperty("offImage", imagePath(value));
        setProperty("hasImage", true);
    } else if (key == QLatin1String("partialImage")) {
        setProperty("partialImage", imagePath(value));
        setProperty("hasImage", true);
    } else if (key == QLatin1String("imageSet")) {
        // Taken; the images come from their own keys.
    } else if (key == QLatin1String("imagesize")) {
        setProperty("imageSize", value.toFloat());
    } else if (key == QLatin1String("hasBorder")) {
        // Any non-zero number turns the border on; text that is not a number gives 0, so no
        // border.
        setProperty("hasBorder", value.toInt(nullptr, 10) != 0);
    } else if (key == QLatin1String("index1ForQuery")) {
        // Used by configure only for logic-channel buttons, and only when above zero.
        m_queryIndex1 = value.toInt(nullptr, 10);
    } else {
        return false;
    }
    return true;
}

QString WButton::substituteText(const QString &text, bool onText) const
{
    QString result = text;
    if (CControl *control = getParentControl())
        result.replace(QLatin1String("*LABEL*"), control->getLabel());
    // With channel "3", "*Channel* on" becomes "Ch3 on".
    result.replace(QLatin1String("*Channel*"), QStringLiteral("Ch") + m_channel);

    HNode *node = getNode();
    if (!node)
        return result;
    if (node->getPhoneCount() > 0)
        node->replacePhoneName(result, false);
    // On a node whose title starts with AMM, a text such as "Mic 2 on" becomes the node's label
    // name for index 1 followed by " UNMUTE" on the on text, or " MUTE" on the off text. The rest
    // of the text is dropped.
    if (node->getTitle().startsWith(QLatin1String("AMM")) && result.startsWith(QLatin1String("Mic"))) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = result.split(blanks, Qt::SkipEmptyParts);
        bool isNumber = false;
        // A one-word text gives an empty second word, which fails the number check.
        const int number = words.value(1).toInt(&isNumber, 10);
        // Without a microphone number the text stays as written.
        if (isNumber)
            result = node->getLabelName(number - 1) +
                     (onText ? QStringLiteral(" UNMUTE") : QStringLiteral(" MUTE"));
    }
    return result;
}

void WButton::configure(CAttributes *attributes)
{
    if (attributes) {
        // A channel that is not a number is still applied, as 0.
        if (isLogicType(m_buttonType) && !m_channel.isEmpty()) {
            bool isNumber = false;
            int channel = m_channel.toInt(&isNumber, 10);
            if (!isNumber) {
                qCWarning(lcWidgets) << "m_channel is not convertable to int. Value is: " << m_channel;
                channel = 0;
            }
            attributes->swapIndex2(channel);
        }
        if (m_buttonType == TypeLogicChannel && m_pTransform && m_queryIndex1 > 0)
            m_pTransform->initializeQueryIndexes(m_queryIndex1, -1, true);

        // Positions are indices in the comma-separated value set, empty entries included. For
        // "F,T,P", T is 1 and P is 2. A missing letter gives -1, which positionValue refuses.
        const QStringList values = attributes->getSet().split(QLatin1Char(','), Qt::KeepEmptyParts);
        m_tPosition = values.indexOf(QStringLiteral("T"));
        m_pPosition = values.indexOf(QStringLiteral("P"));
    }
    // Runs even without attributes, so an indicator still connects to the model.
    connectModelSignalSlots(getModel());
}

bool WButton::isConnectionIndicator() const
{
    // The design tool marks an indicator by its action or by its type; either
    // one makes the button follow the connections.
    return m_action == ActionShowConnectionStatus || m_buttonType == TypeConnectionIndicator;
}

void WButton::connectModelSignalSlots(MPanelHost *model)
{
    if (!isConnectionIndicator() || !model)
        return;
    // UniqueConnection keeps a repeated configure from connecting twice. The direct call shows the
    // current status without waiting for the next change.
    connect(model, &MPanelHost::changedStatusIndicator, this, &WButton::onChangedStatusIndicator,
            Qt::UniqueConnection);
    onChangedStatusIndicator();
}

void WButton::setTransform(TTransform *transform)
{
    // The old transform is disconnected only when a different one replaces it. A null transform
    // still goes to the base class but gets no connection.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, &WButton::setState);
    WWidget::setTransform(transform);
    if (!transform) {
        qCWarning(lcWidgets) << "Setting a null TTranform on WButton.";
        return;
    }
    connect(transform, &TTransform::replyValueReady, this, &WButton::setState, Qt::UniqueConnection);
}

bool WButton::sendValue(unsigned char value)
{
    if (!m_pTransform || !m_pProtocol)
        return false;
    m_pTransform->setData(value);
    return m_pProtocol->send(m_pTransform);
}

bool WButton::positionValue(int position, const char *letter, unsigned char &value)
{
    if (position < 0) {
        // Position -1 would go out as 255, which no device knows.
        if (!m_missingLetterWarned)
            qCWarning(lcWidgets).noquote()
                << "WButton: the value set has no" << letter << "- this button sends nothing.";
        // Set after the warning, so each button warns once however often it is pressed.
        m_missingLetterWarned = true;
        return false;
    }
    // The letter's index in the value set is the byte that is sent: with T at index 1, a toggle
    // sends 1.
    value = static_cast<unsigned char>(position & 0xFF);
    return true;
}

void WButton::showDeviceState()
{
    // A reply held back by the hold-off is newer than the last known device state, so it takes
    // precedence.
    m_checked = m_hasHeldReply ? m_heldReply : m_deviceChecked;
    setProperty("checked", m_checked);
}

void WButton::outputPressed()
{
    if (!m_pWidget) {
        qCWarning(lcWidgets) << "WButton::m_pWidget is null on button press.";
        return;
    }
    // Setup-menu, no-action and indicator buttons send nothing. m_sendEnabled is false only while
    // showReply is updating the state.
    if (m_action == ActionNone || m_action == ActionShowSetupMenu || isConnectionIndicator() ||
        !m_sendEnabled)
        return;

    // sendOthenF always shows checked on press; every other action flips the shown state.
    const bool checked = m_action == ActionSendOthenF ? true : !m_checked;
    unsigned char value = checked ? 1 : 0;
    bool hasValue = true;
    // Toggle and pulse send the index of T or P in the value set. Every other action sends 1 for
    // checked and 0 for unchecked.
    if (m_action == ActionSendOthenF)
        value = 1;
    else if (m_action == ActionToggle)
        hasValue = positionValue(m_tPosition, "T", value);
    else if (m_action == ActionPulse)
        hasValue = positionValue(m_pPosition, "P", value);

    // Shown at once, before the device answers.
    m_previousChecked = m_checked;
    m_checked = checked;
    setProperty("checked", m_checked);

    if (!m_pTransform) {
        qCWarning(lcWidgets) << "WButton press on a button with no TTransform.";
        showDeviceState();
        return;
    }
    if (!hasValue || !sendValue(value)) {
        // Nothing went out: the device still has its last state.
        showDeviceState();
        return;
    }

    // Replies older than this press are stale.
    m_holdOffTimer.start();
    // Any reply held from before this press is stale, so it is dropped.
    m_hasHeldReply = false;
    // The value went out, so the known device state now follows what was sent.
    m_deviceChecked = m_checked;
    // m_pressedValue is what a sequence release inverts. Toggle and pulse leave it unchanged.
    if (m_action == ActionSendOthenF)
        m_pressedValue = true;
    else if (m_action != ActionToggle && m_action != ActionPulse)
        m_pressedValue = m_checked;
    // The single-shot timer flips a pulse back when it ends. A press while it runs does not
    // restart it.
    if (m_action == ActionPulse && !m_pulseTimer.isActive())
        m_pulseTimer.start();
}

void WButton::outputReleased()
{
    if (!m_pWidget)
        return;
    // Release restarts the hold-off as well, so replies to the press stay held until the hold-off
    // has run its full interval after release.
    m_holdOffTimer.start();
    if (isConnectionIndicator())
        return;

    unsigned char value = 0;
    // A sequence release shows and sends the inverse of the press value: pressed 1, released 0.
    if (m_action == ActionSequence) {
        m_checked = !m_pressedValue;
        setProperty("checked", m_checked);
        value = m_checked ? 1 : 0;
    } else if (m_action == ActionSendOthenF) {
        // A logic-channel sendOthenF button that was unchecked before the press stays shown as
        // checked. Every other sendOthenF button returns to unchecked. Zero is sent in both cases.
        if (!(m_buttonType == TypeLogicChannel && !m_previousChecked)) {
            m_checked = false;
            setProperty("checked", false);
        }
        value = 0;
    } else {
        // Other actions send nothing on release.
        return;
    }
    if (sendValue(value))
        m_deviceChecked = m_checked;
    else
        showDeviceState();
}

void WButton::onPulseTimerTimeout()
{
    // At the end of a pulse, the shown state and the known device state both flip back; nothing is
    // sent.
    m_checked = !m_checked;
    m_deviceChecked = m_checked;
    setProperty("checked", m_checked);
}

void WButton::setState()
{
    if (!m_pWidget || !m_pTransform)
        return;
    // Starts from the known device state, so a byte that getReplyData leaves untouched keeps that
    // state. Only the lowest bit counts.
    unsigned char reply = m_deviceChecked ? 1 : 0;
    m_pTransform->getReplyData(reply);
    const bool checked = (reply & 1) != 0;
    if (m_holdOffTimer.isActive()) {
        // Kept, not lost: a subscribed device sends it only once.
        m_hasHeldReply = true;
        m_heldReply = checked;
        return;
    }
    showReply(checked);
}

void WButton::showReply(bool checked)
{
    // Sending stays disabled while "checked" is set, so a press triggered by that change sends
    // nothing.
    m_sendEnabled = false;
    // Kept as shown, so that the next press flips what the user sees.
    m_checked = checked;
    m_deviceChecked = checked;
    setProperty("checked", m_checked);
    m_sendEnabled = true;
}

void WButton::onHoldOffTimerTimeout()
{
    if (!m_hasHeldReply)
        return;
    m_hasHeldReply = false;
    if (m_pWidget)
        showReply(m_heldReply);
}

void WButton::onChangedStatusIndicator()
{
    if (!m_pWidget || !isConnectionIndicator() || !getModel())
        return;
    showConnectionIndicator(getModel()->getConnectionIndicatorPath());
}

void WButton::showConnectionIndicator(const QString &path)
{
    if (!m_pWidget || !isConnectionIndicator())
        return;
    // The state is read from the indicator file name. "grn" means checked, "ylw" means partial
    // (only when not "grn"), and anything else means off.
    const bool checked = path.contains(QLatin1String("grn"));
    const bool partial = !checked && path.contains(QLatin1String("ylw"));
    m_checked = checked;
    setProperty("checked", checked);
    setProperty("isPartialStateActive", partial);
}

void WButton::setTitle(QString title)
{
    if (!m_pWidget)
        return;
    // Sets the plain "text" property, not the on and off texts that process fills.
    setShownText("text", title, WTextPictures::Auto);
    setProperty("hasText", true);
}
