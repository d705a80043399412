/*
 * Links the QML user interface to the model. Its methods forward menu choices, commands, drag
 * checks and information queries to the MModel given by setModel, and return empty or false while
 * there is none. It publishes the scene menu, setup menu, meter gauge localization and message box
 * controller as properties of the QQmlContext given by setContext, and withdraws the ones that
 * still point here when it is destroyed. Proxy and fullscreen state are kept through USettings.
 */
#include "Model/MQmlInterface.h"

#include "Controls/CComposite.h"
#include "Hardware/CParameter.h"
#include "Hardware/HNode.h"
#include "Hardware/HRoot.h"
#include "Model/MProject.h"
#include "RichText/WShownPlainText.h"
#include "Utilities/USettings.h"
#include "Views/MeterGaugeLocalization.h"
#include "Views/VModeManager.h"
#include "Widgets/WDropSite.h"
#include "Widgets/WWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QQmlContext>
#include <QVariant>

#include "Model/MLog.h"
#include "Model/MModel.h"

namespace {
// Delay before quitting; exitApplication sets it again on every call.
const int ExitDelayMs = 10;
const char *const ProxyClearedInfo =
    "Proxy Info has been cleared. Restart VNZ to reload data from the VKD configuration.";
const char *const ProxyTypeRtc = "rtc";

// Compares every character, so the time taken does not tell how much of a
// guess was right.
bool equalTexts(const QString &a, const QString &b)
{
    // A length mismatch seeds a nonzero difference, so "12" against "123" is false even though the
    // loop only compares the first two characters.
    ushort difference = ushort(a.size() != b.size());
    const int length = std::min(a.size(), b.size());
    for (int index = 0; index < length; ++index)
        difference |= ushort(a.at(index).unicode() ^ b.at(index).unicode());
    return difference == 0;
}

// Depth-first search by pointer value. Children are taken by index until getNode returns null, and
// a node is matched by address comparison alone.
HNode *findNodeAt(HNode *node, quintptr address, int depth)
{
    // The tree is a few levels deep; the bound only guards against a cycle.
    if (!node || depth > 64)
        return nullptr;
    if (quintptr(node) == address)
        return node;
    for (int index = 0;; ++index) {
        HNode *child = node->getNode(index);
        if (!child)
            break;
        if (HNode *found = findNodeAt(child, address, depth + 1))
            return found;
    }
    return nullptr;
}
} // namespace

// The localization object has no parent; this object owns it and deletes it in the destructor.
MQmlInterface::MQmlInterface(QObject *parent)
    : QObject(parent), m_pMeterGaugeValues(new MeterGaugeLocalization(nullptr))
{
    m_exitTimer.setSingleShot(true);
    m_exitTimer.setInterval(ExitDelayMs);
}

MQmlInterface::~MQmlInterface()
{
    // The context may outlive this object: take back what points here.
    if (QQmlContext *context = m_pContext.data()) {
        // Each property is cleared only if it still holds this object's pointer, so a value set by
        // another owner is left in place.
        if (context->contextProperty(QStringLiteral("MeterGaugeLocalValue")).value<QObject *>() ==
            m_pMeterGaugeValues)
            context->setContextProperty(QStringLiteral("MeterGaugeLocalValue"), nullptr);
        if (context->contextProperty(QStringLiteral("MsgBoxController")).value<QObject *>() ==
            &m_messageBoxController)
            context->setContextProperty(QStringLiteral("MsgBoxController"), nullptr);
    }
    // Deleted only after the context no longer refers to it.
    delete m_pMeterGaugeValues;
}

void MQmlInterface::setContext(QQmlContext *context)
{
    m_pContext = context;
    // Setting a context right away publishes an empty scene menu and the other shared properties.
    loadSceneMenu(nullptr);
}

void MQmlInterface::setModel(MModel *model)
{
    if (!model)
        return;
    // Disconnects the previous model's destroyed signal, so its later destruction cannot null the
    // new pointer.
    detachModel();
    m_pModel = model;
    // Once the model is destroyed, every forwarding method sees no model and returns its empty
    // result.
    m_modelDestroyed = connect(model, &QObject::destroyed, this, [this]() { m_pModel = nullptr; });
    m_pModel->setUserInterface(this);
    // The model receives whatever context is set now, which is null if setContext has not been
    // called yet.
    m_pModel->setContext(m_pContext.data());
}

void MQmlInterface::detachModel()
{
    disconnect(m_modelDestroyed);
    m_pModel = nullptr;
}

void MQmlInterface::setFrameView(QObject *view)
{
    m_pFrameView = view;
}

QObject *MQmlInterface::getQMLView() const
{
    return m_pQmlView.data();
}

void MQmlInterface::loadSceneMenu(CComposite *scenes)
{
    QQmlContext *context = m_pContext.data();
    if (!context) {
        qCDebug(lcModel) << "Context not set when loading scene menu.";
        return;
    }
    QStringList titles;
    if (scenes) {
        for (int index = 0; index < scenes->getCount(); ++index) {
            if (CControl *scene = scenes->getControl(index))
                titles.append(scene->getTitle());
        }
    }
    // The panel is refreshed as the window settles: the same scenes keep the
    // entries measured for them.
    if (titles != m_sceneTitles || titles.size() != m_sceneMenu.size()) {
        m_sceneMenu.clear();
        for (const QString &title : qAsConst(titles))
            m_sceneMenu.append(WShownPlainText::oneLine(title, lcModel(), "Scene menu"));
        m_sceneTitles = titles;
    }
    // The properties are set again on every call, even when the menu is unchanged.
    context->setContextProperty(QStringLiteral("MeterGaugeLocalValue"), m_pMeterGaugeValues);
    context->setContextProperty(QStringLiteral("sceneMenuData"), QVariant::fromValue(m_sceneMenu));
    context->setContextProperty(QStringLiteral("MsgBoxController"), &m_messageBoxController);
}

QStringList MQmlInterface::splitMenuItems(const QString &items)
{
    // For example, "A,B," gives ["A","B"], "A,,B" keeps its empty middle entry, and "" gives an
    // empty list.
    QStringList entries = items.split(QLatin1Char(','));
    // The remainder after the last comma is an entry only when it holds text.
    if (!entries.isEmpty() && entries.last().isEmpty())
        entries.removeLast();
    return entries;
}

void MQmlInterface::loadSetupMenu(QString items, QStringList commands)
{
    m_setupMenuItems = splitMenuItems(items);
    // Commands are matched to menu items by position.
    m_setupMenuCommands = commands;
    if (QQmlContext *context = m_pContext.data())
        context->setContextProperty(QStringLiteral("setupMenuData"), QVariant::fromValue(m_setupMenuItems));
}

QString MQmlInterface::setupMenuCommand(int index) const
{
    // With no command at that index, the item text is used instead, and an out-of-range index
    // gives an empty string.
    if (index >= 0 && index < m_setupMenuCommands.size())
        return m_setupMenuCommands.at(index);
    return m_setupMenuItems.value(index);
}

bool MQmlInterface::chooseSceneEntry(int index)
{
    // The index refers to the full titles, not the shortened menu entries.
    if (!m_pModel || index < 0 || index >= m_sceneTitles.size())
        return false;
    return m_pModel->selectScene(m_sceneTitles.at(index));
}

QString MQmlInterface::plainTitleOf(const QString &markup) const
{
    return WShownPlainText::oneLineOfMarkup(markup);
}

bool MQmlInterface::statusbar(QString const &text)
{
    // Sends the text through the model's signal; the result is true even when there is no model.
    if (m_pModel)
        emit m_pModel->displayMessage(text);
    return true;
}

void MQmlInterface::onExitTimerTimeout()
{
    QCoreApplication::quit();
}

void MQmlInterface::onReceiveModeDialogClosed()
{
    emit receiveDialogCanceled();
}

void MQmlInterface::doubleClickControl() {}

void MQmlInterface::exitApplication()
{
    m_exitTimer.setInterval(ExitDelayMs);
    m_exitTimer.setSingleShot(true);
    // UniqueConnection keeps repeated calls from connecting quit more than once; a repeated call
    // only restarts the delay. Quitting therefore happens from the event loop, after the current
    // call has returned.
    connect(&m_exitTimer, &QTimer::timeout, this, &MQmlInterface::onExitTimerTimeout, Qt::UniqueConnection);
    m_exitTimer.start();
}

bool MQmlInterface::checkExitPIN(QString pin)
{
    // Compared against the PIN shared by every MProject, using the constant-pattern comparison
    // above.
    return equalTexts(pin, MProject::getExitPIN());
}

void MQmlInterface::setObject(QString name, QObject *pObject)
{
    // Names other than these three are ignored.
    if (name == QLatin1String("QmlView"))
        m_pQmlView = pObject;
    else if (name == QLatin1String("QmlCanvas"))
        VModeManager::instance()->setQMLCanvas(pObject);
    else if (name == QLatin1String("ModalObject"))
        VModeManager::instance()->setObject(pObject);
}

void MQmlInterface::canvasResize()
{
    // Inside a begin/end resize bracket, the rescale is recorded and done once at the end instead
    // of on every step.
    if (m_viewResizes > 0) {
        m_rescaleWanted = true;
        return;
    }
    if (m_pModel) {
        m_pModel->sizeControls();
        m_pModel->centerControls();
    }
}

void MQmlInterface::beginViewResize()
{
    ++m_viewResizes;
}

void MQmlInterface::endViewResize()
{
    // An end call with no matching begin is ignored. For begin, begin, resize, end, end: the
    // resize is deferred, the first end leaves the count at 1, and the second end rescales once.
    if (m_viewResizes == 0 || --m_viewResizes > 0 || !m_rescaleWanted)
        return;
    m_rescaleWanted = false;
    canvasResize();
}

bool MQmlInterface::shouldDisplayDeviceStatusDashboardIcon()
{
    if (m_pModel)
        return m_pModel->shouldDisplayDeviceStatusDashboard();
    return false;
}

void MQmlInterface::onDeviceStatusDashboardOpen()
{
    if (m_pModel)
        m_pModel->systemSettings(QString::fromLatin1(MModel::DeviceStatusCommand));
}

QString MQmlInterface::getVersionText()
{
    return MModel::getVersionString();
}

QString MQmlInterface::getFileVersionString()
{
    if (m_pModel)
        return m_pModel->getFileVersionString();
    return QString();
}

QString MQmlInterface::getProjectInfoString()
{
    if (m_pModel)
        return m_pModel->getProjectInfoString();
    return QString();
}

QString MQmlInterface::getNetworkStatusString()
{
    if (m_pModel)
        return m_pModel->getNetworkStatusString();
    return QString();
}

QString MQmlInterface::getMobileIPAddressString()
{
    if (m_pModel)
        return m_pModel->getMobileIPAddressString();
    return QString();
}

QString MQmlInterface::getReceivePanelString()
{
    // Returned through tr, so the label follows the loaded translation.
    return tr("Receive Control Panel...");
}

QString MQmlInterface::getDesktopOrMobile()
{
    return QStringLiteral("desktop");
}

void MQmlInterface::saveFullScreenState(bool isFullscreen)
{
    USettings::setValue(USettings::Store::Fullscreen, QString::fromLatin1(USettings::KeyIsFullscreen),
                        isFullscreen);
}

bool MQmlInterface::loadFullScreenState()
{
    // Defaults to fullscreen when nothing has been stored.
    return USettings::value(USettings::Store::Fullscreen, QString::fromLatin1(USettings::KeyIsFullscreen),
                            true)
        .toBool();
}

QString MQmlInterface::getVxqPcIp()
{
    const auto store = USettings::Store::Proxy;
    // A stored address counts only while its flag is set, so a cleared proxy returns empty.
    if (!USettings::value(store, QString::fromLatin1(USettings::KeyIsVxqIpSet), false).toBool())
        return QString();
    return USettings::value(store, QString::fromLatin1(USettings::KeyVxqIp), QString()).toString();
}

bool MQmlInterface::isValidProxyAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed != address)
        return false;
    QHostAddress host;
    if (!host.setAddress(trimmed))
        return false;
    const auto protocol = host.protocol();
    // QHostAddress may accept other forms, but only IPv4 and IPv6 addresses are stored.
    return protocol == QAbstractSocket::IPv4Protocol || protocol == QAbstractSocket::IPv6Protocol;
}

bool MQmlInterface::setVxqPcIp(QString ipValue)
{
    if (!isValidProxyAddress(ipValue)) {
        qCWarning(lcModel) << "Proxy address not stored: not an IP address";
        return false;
    }
    const auto store = USettings::Store::Proxy;
    // The address is written before the flag that makes getVxqPcIp return it.
    USettings::setValue(store, QString::fromLatin1(USettings::KeyVxqIp), ipValue);
    USettings::setValue(store, QString::fromLatin1(USettings::KeyIsVxqIpSet), true);
    return true;
}

void MQmlInterface::clearVxqPcIp()
{
    const auto store = USettings::Store::Proxy;
    // Clears both flags, replaces the information message, sets the type to "rtc" and empties the
    // address.
    USettings::setValue(store, QString::fromLatin1(USettings::KeyIsDesignHasVxq), false);
    USettings::setValue(store, QString::fromLatin1(USettings::KeyIsVxqIpSet), false);
    USettings::setValue(store, QString::fromLatin1(USettings::KeyProxyInfo),
                        QString::fromLatin1(ProxyClearedInfo));
    USettings::setValue(store, QString::fromLatin1(USettings::KeyProxyType),
                        QString::fromLatin1(ProxyTypeRtc));
    USettings::setValue(store, QString::fromLatin1(USettings::KeyVxqIp), QString());
}

QString MQmlInterface::getProxyInfoMsg()
{
    return USettings::value(USettings::Store::Proxy, QString::fromLatin1(USettings::KeyProxyInfo), QString())
        .toString();
}

QString MQmlInterface::getProxyType()
{
    return USettings::value(USettings::Store::Proxy, QString::fromLatin1(USettings::KeyProxyType), QString())
        .toString();
}

bool MQmlInterface::isBuilder()
{
    return false;
}

bool MQmlInterface::postCommand(QString cmd, QString msg)
{
    // With no model, every command returns false.
    if (!m_pModel)
        return false;
    if (cmd == QLatin1String("event"))
        return m_pModel->doEvent(msg);
    if (cmd == QLatin1String("scene"))
        return m_pModel->selectScene(sceneTitleOf(msg));
    if (cmd == QLatin1String("statusbar"))
        return statusbar(msg);
    if (cmd == QLatin1String("system"))
        return m_pModel->systemSettings(msg);
    return false;
}

QString MQmlInterface::sceneTitleOf(const QString &entry) const
{
    // A shortened entry stands for its scene's whole title.
    const int index = int(m_sceneMenu.indexOf(entry));
    // A duplicate entry resolves to the first match; text that is not an entry is used as the
    // title unchanged.
    return index >= 0 ? m_sceneTitles.value(index) : entry;
}

HNode *MQmlInterface::findLiveNode(HNode *root, const QString &address)
{
    bool ok = false;
    // The address is the decimal text of a pointer value. Non-numeric text, zero or a missing root
    // give null, and a value becomes a pointer only if it equals a node reachable from the root.
    const qulonglong value = address.trimmed().toULongLong(&ok);
    if (!ok || value == 0 || !root)
        return nullptr;
    return findNodeAt(root, quintptr(value), 0);
}

bool MQmlInterface::isDropAllowed(HNode *root, const QString &text, const QString &data, WWidget *dropSite)
{
    HNode *node = findLiveNode(root, data);
    if (!node)
        return false;
    CParameter *parameter = node->findParameter(text);
    if (!parameter)
        return false;
    auto *site = qobject_cast<WDropSite *>(dropSite);
    if (!site)
        return false;
    // A drop is allowed only when the parameter's type equals the drop site's control type.
    return parameter->getType() == site->getControlType();
}

HNode *MQmlInterface::hardwareRoot() const
{
    if (m_pModel)
        return m_pModel->getHardwareRoot();
    return nullptr;
}

bool MQmlInterface::dragEvent(QString text, QString data, WWidget *pDropSite)
{
    return isDropAllowed(hardwareRoot(), text, data, pDropSite);
}

void MQmlInterface::dropSite(QString, QString, WWidget *) {}

void MQmlInterface::dropPanel(QString, QString) {}

void MQmlInterface::panelSetup()
{
    if (m_pModel)
        m_pModel->panelSetup();
}

void MQmlInterface::headerText()
{
    if (m_pModel)
        m_pModel->headerText();
}

uint MQmlInterface::getAppFunction()
{
    return 2;
}

void MQmlInterface::cancelEdit() {}

QString MQmlInterface::builtInQmlUrl(QString path)
{
    // Empty or "?" gives an empty string, and ":/a.qml" becomes "qrc:/a.qml". Any other form, such
    // as a file path, is refused with a warning.
    if (path.isEmpty() || path == QLatin1String("?"))
        return QString();
    QString url = path;
    if (url.startsWith(QLatin1String(":/")))
        url.prepend(QLatin1String("qrc"));
    if (!url.startsWith(QLatin1String("qrc:/"))) {
        qCWarning(lcModel) << "Only built-in QML files may be loaded, not" << path;
        return QString();
    }
    return url;
}
