/*
 * Drives the panel application's model. It reads a panel file, or an unpacked archive with its
 * design project, into a control tree and a hardware tree; it scales and centres the controls to
 * the QML view and switches scenes and pages. Going online hands each chassis's protocol the model
 * and starts polling, while transport status reports colour a connection indicator. The setup
 * menu, receive mode, status dashboard and polling cadence are helper objects the model owns and
 * forwards to. The canvas, frame view, context and interface object are set first; initModel then
 * builds the trees and the widget factory before any panel opens.
 */
#include "Model/MModel.h"

#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Controls/CPageGeometry.h"
#include "Dialog/DDialogService.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/IComposite.h"
#include "Interface/IUDPClient.h"
#include "Model/MProject.h"
#include "Model/MStartupRecord.h"
#include "Protocol/PProtocol.h"
#include "RichText/WTextBudget.h"
#include "Utilities/UArchive.h"
#include "Utilities/UPhaseLog.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Utilities/UTesselator.h"
#include "Views/VModeManager.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidgetFactory.h"
#include "Xml/SSkin.h"
#include "Xml/XPanelFileCheck.h"
#include "Xml/XVKPHandler.h"
#include "Xml/XmlParser.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>

#include <utility>

#include "Model/MLog.h"
#include "Model/MMainView.h"
#include "Model/MPollingCadence.h"
#include "Model/MQmlInterface.h"
#include "Model/MReceiveMode.h"
#include "Model/MSetupMenu.h"
#include "Model/MStatusDashboard.h"

namespace {

// The panel built into the application resources. It opens when the designs folder holds neither
// startup file, and it is never recorded as a user's start.
const char *const BuiltInArchive = ":/data/Vantor/Demo.cpz";

} // namespace

// Shared by every model and outlives it; it stays empty until interfaceStatusChanged first picks
// an indicator.
QString MModel::m_sLastConnectionIndicatorPath;

// The polling cadence reads the current panel through the lambda at each call. It therefore
// follows every later change of m_pCurrentPanel, not a copy taken here.
MModel::MModel()
    : MPanelHost(nullptr), m_pSetupMenu(std::make_unique<MSetupMenu>(*this)),
      m_pReceiveMode(std::make_unique<MReceiveMode>(*this)),
      m_pDashboard(std::make_unique<MStatusDashboard>(*this)),
      m_pPollingCadence(new MPollingCadence([this] { return m_pCurrentPanel; }, this))
{
    // Owned by the model and deleted in the destructor, after it has let go of its transports.
    m_pTransports = new IComposite();
    QObject::connect(m_pReceiveMode.get(), &MReceiveMode::receiveWaiting, this, &MModel::receiveWaiting);
    QObject::connect(m_pReceiveMode.get(), &MReceiveMode::receiveCanceled, this, &MModel::receiveCanceled);
    QObject::connect(m_pReceiveMode.get(), &MReceiveMode::displayMessage, this, &MModel::displayMessage);
    // interfaceStatusChanged holds this signal back while receiving, so the end of receive mode
    // raises it instead.
    QObject::connect(m_pReceiveMode.get(), &MReceiveMode::receiveEnded, this,
                     &MModel::changedStatusIndicator);
}

MModel::~MModel()
{
    // The polling timer stops first, so no poll runs while the control and hardware trees are
    // being freed.
    m_pPollingCadence->getPollingTimer()->stop();
    // Cleared before the control tree is deleted, because the current panel lives inside that
    // tree.
    m_pCurrentPanel = nullptr;
    delete m_pRootControl;
    m_pRootControl = nullptr;
    // The composite must not keep transports the hardware tree releases.
    detachTransports();
    delete m_pHardwareRoot;
    m_pHardwareRoot = nullptr;
    // The singletons live on; the delegate only lets go of the factory this
    // model gave it, which points back at the model.
    if (m_pDelegate && m_pDelegate->getFactory() && m_pDelegate->getFactory()->getModel() == this)
        m_pDelegate->setFactory(nullptr);
    delete m_pTransports;
    m_pTransports = nullptr;
    delete m_pProject;
    m_pProject = nullptr;
}

// --- Binding ---------------------------------------------------------------------------------------

void MModel::setCanvas(CCanvas *canvas)
{
    m_pCanvas = canvas;
    if (m_pCanvas)
        m_pCanvas->setModel(this);
}

void MModel::setFrameView(QObject *view)
{
    // The previous frame is unhooked first, so only the frame set last can ask for initModel.
    // UniqueConnection stops a frame set twice from doubling the call.
    if (auto *frame = qobject_cast<VQmlFrame *>(m_pFrameView.data()))
        QObject::disconnect(frame, &VQmlFrame::modelLoadRequested, this, &MModel::initModel);
    m_pFrameView = view;
    if (auto *frame = qobject_cast<VQmlFrame *>(view))
        QObject::connect(frame, &VQmlFrame::modelLoadRequested, this, &MModel::initModel,
                         Qt::UniqueConnection);
}

void MModel::setContext(QQmlContext *context)
{
    m_pContext = context;
}

MQmlInterface *MModel::getUserInterface() const
{
    // The user interface is handed out only while an interface object is set. Once that object is
    // gone this returns null, even if m_pUserInterface is still set.
    return m_pInterfaceObject ? m_pUserInterface : nullptr;
}

QQmlContext *MModel::getContext() const
{
    return m_pContext.data();
}

void MModel::setUserInterface(MQmlInterface *userInterface)
{
    m_pUserInterface = userInterface;
    setInterfaceObject(userInterface);
}

void MModel::setInterfaceObject(QObject *object)
{
    m_pInterfaceObject = object;
    // The mode manager found first is cached and reused on later calls.
    VModeManager *modeManager = m_pModeManager ? m_pModeManager : VModeManager::instance();
    m_pModeManager = modeManager;
    QObject *canvas = modeManager ? modeManager->getQMLCanvas() : nullptr;
    // The canvas reload and reset signals are wired only when both the interface object and the
    // QML canvas exist. UniqueConnection lets this run on every call without doubling them.
    if (object && canvas) {
        QObject::connect(this, SIGNAL(reloadCanvas()), canvas, SLOT(reloadCanvas()), Qt::UniqueConnection);
        QObject::connect(this, SIGNAL(resetCanvas()), canvas, SLOT(resetCanvas()), Qt::UniqueConnection);
    }
}

// --- Lifecycle -------------------------------------------------------------------------------------

void MModel::initModel()
{
    // createModel comes first: sizeControls, reached from createSingletons, does nothing without
    // the hardware root.
    createModel();
    createTimers();
    createSingletons();
    createTools();
    emit selectState(false);
    emit ccpState(false);
}

void MModel::createModel()
{
    // Each tree and the project is made only when missing, so a second initModel keeps whatever is
    // already loaded.
    if (!m_pHardwareRoot)
        m_pHardwareRoot = new HRoot();
    if (!m_pRootControl) {
        m_pRootControl = new CComposite();
        m_pRootControl->setType(QStringLiteral("Scenes"));
    }
    if (!m_pProject)
        m_pProject = new MProject();
}

void MModel::createTimers()
{
    // A model loaded again does not poll until it goes online.
    m_pPollingCadence->getPollingTimer()->stop();
}

void MModel::createSingletons()
{
    m_pDelegate = WDelegate::instance();
    if (m_pDelegate) {
        auto *factory = new WWidgetFactory();
        // The factory takes the QML view as parent when there is a view or a context. The view may
        // still be null at that point, which leaves the factory without a parent.
        if (getQmlView() || m_pContext) {
            factory->setParent(getQmlView());
            factory->setContext(m_pContext.data());
        }
        factory->setModel(this);
        m_pDelegate->setFactory(factory);
        // Sizes the controls once the factory exists, at the scale worked out from the current
        // view.
        sizeControls();
    }
    m_pModeManager = VModeManager::instance();
    m_pTesselator = UTesselator::instance();
}

void MModel::reInitModel()
{
    // The delegate keeps its factory; hand it the view, context and model again.
    if (!m_pDelegate)
        return;
    // A new factory is built on every call and handed to the delegate, with the current view,
    // context and model.
    auto *factory = new WWidgetFactory();
    factory->setParent(getQmlView());
    factory->setContext(m_pContext.data());
    factory->setModel(this);
    m_pDelegate->setFactory(factory);
}

QString MModel::getDesignsFolder()
{
    // The stored designs path is read relative to the home folder and then cleaned. An absolute
    // "/x" becomes home + "/x", because the join puts a slash before it.
    const QString stored =
        USettings::value(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath))
            .toString();
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString folder = QDir::cleanPath(home + QLatin1Char('/') + stored);
    // The trailing slash in the test keeps a sibling folder out. With home "/home/u", a stored
    // "../u2" cleans to "/home/u2", which starts with "/home/u" but not with "/home/u/", so the
    // home folder is returned.
    if (folder != home && !folder.startsWith(home + QLatin1Char('/'))) {
        qCWarning(lcModel).noquote() << "The designs folder" << stored
                                     << "lies outside the home folder; using the home folder.";
        return home;
    }
    return folder;
}

QString MModel::getStartupPath()
{
    const QString folder = getDesignsFolder();
    // The archive wins over the plain panel file when both exist; with neither, the built-in
    // archive opens.
    const QString archive = folder + QStringLiteral("/download.cpn");
    if (QFileInfo::exists(archive))
        return archive;
    const QString panel = folder + QStringLiteral("/download.cpf");
    if (QFileInfo::exists(panel))
        return panel;
    return QString::fromLatin1(BuiltInArchive);
}

void MModel::openStartupPanel()
{
    const QString path = getStartupPath();
    QString refusal;
    // recorded starts true, so the built-in archive never raises the not-recorded notice. When
    // beginOpening returns true, its skipped text becomes the refusal passed to openPanel.
    bool recorded = true;
    // The built-in panel is no file of the user's; only files are recorded.
    if (path != QLatin1String(BuiltInArchive) && MStartupRecord::beginOpening(path, &recorded))
        refusal = MStartupRecord::skippedText();
    // beginOpening can report through recorded that this start could not be noted. The notice for
    // that is shown at most once per model.
    if (!recorded)
        tellStartsNotRecorded();
    openPanel(path, refusal);
}

void MModel::tellStartsNotRecorded()
{
    // Told before the panel opens: a panel that hangs the start still
    // leaves the line in the log.
    if (std::exchange(m_startsNotRecordedTold, true))
        return;
    const QString text = MStartupRecord::notRecordedText();
    qCWarning(lcModel).noquote() << text;
    showNotice(tr("Open Control Panel"), text, qobject_cast<QWidget *>(m_pMainView));
}

void MModel::openPanel(QString const &path)
{
    // A call with no refusal reads the file normally.
    openPanel(path, QString());
}

void MModel::openPanel(QString const &path, QString const &refusal)
{
    // Does nothing, silently, until initModel has built the trees and an interface object is set.
    if (!m_pHardwareRoot || !m_pInterfaceObject || !m_pRootControl)
        return;

    // The old panel's hardware is released and the current panel pointer cleared before its
    // controls are freed.
    m_pHardwareRoot->releaseInPanel();
    m_pCurrentPanel = nullptr;
    m_pRootControl->clearControls();
    // The old widgets go later; their substituted texts keep their own room.
    WTextBudget::startNewPanel();
    // The panel is read at the size of its file: the scale of the controls in
    // the tree starts again at 1, as at start-up, or the view scale worked out
    // from their bounds would take the last panel's scale once more.
    m_scale = 1.0f;
    // Path and error are set before the checks. A refused panel still carries its path for the
    // title, and m_openError holds only this attempt's reason.
    m_panelPath = path;
    m_openError.clear();

    QString reason;
    QString panelFile = path;
    // The checks run in order and stop at the first failure: startup refusal, archive extraction,
    // existence of the extracted or plain file, then the panel file check on the path as given.
    // Each failure closes the design model and reports through refusePanel.
    if (!refusal.isEmpty()) {
        closeModel();
        refusePanel(path, refusal);
    } else if (!extractPanel(panelFile, &reason)) {
        closeModel();
        refusePanel(path, reason);
    } else if (!QFileInfo(panelFile).isFile()) {
        closeModel();
        refusePanel(path, tr("the file does not exist"));
    } else if (!XPanelFileCheck::check(path, &reason)) {
        // Refused by the same check that a received file passes.
        closeModel();
        refusePanel(path, reason);
    } else {
        // The design project is loaded before the panel tree, which is then opened against the
        // hardware root.
        loadVKP();
        UPhaseLog::mark("design-read");
        m_pRootControl->open(panelFile, m_pHardwareRoot, nullptr, this);
        UPhaseLog::mark("panel-read");
        // A panel that does not read whole is not shown in part.
        if (!XmlParser::lastError().isEmpty()) {
            // XmlParser keeps the error of its last read, so a non-empty text here means the panel
            // just read failed. The partial tree is then cleared.
            reason = XmlParser::lastError();
            m_pCurrentPanel = nullptr;
            m_pRootControl->clearControls();
            refusePanel(path, tr("its panel file cannot be read (%1)").arg(reason));
        } else if (chassisList().size() > HChassis::MaxDevices) {
            // The panel file's connections add devices to the design's:
            // none of them goes online.
            m_pCurrentPanel = nullptr;
            // Both trees and the design path are cleared, so no device of this panel or its design
            // can go online.
            m_pRootControl->clearControls();
            m_pHardwareRoot->clear();
            m_designPath.clear();
            refusePanel(path,
                        tr("its panel file and design project name more than %1 devices, more than any "
                           "installation has: the files are damaged or were not saved by Vantor Designer")
                            .arg(HChassis::MaxDevices));
        }
    }
    // Reached on every outcome. The title, visibility, sizing and views are refreshed even for a
    // refused panel, which then shows an empty tree.
    m_pRootControl->setTitle(getFileName(m_panelPath, true));

    setControlVisible(true);
    refreshPanel();
    m_panelChanged = false;
    updateViews();
    // Connection is enabled after every open, whether the panel was refused or not.
    emit enableConnection(true);
}

void MModel::refusePanel(const QString &path, const QString &reason)
{
    // The reason is kept in m_openError. The same text goes to the log, to displayMessage
    // listeners and to a notice that does not block.
    m_openError = reason;
    const QString text = tr("The control panel \"%1\" could not be opened: %2.\n\nUse \"Receive...\" in the "
                            "Setup menu to receive a panel from Vantor Designer.")
                             .arg(QDir::toNativeSeparators(path), reason);
    qCWarning(lcModel).noquote() << text;
    emit displayMessage(text);
    showNotice(tr("Open Control Panel"), text, qobject_cast<QWidget *>(m_pMainView));
}

bool MModel::extractPanel(QString &path, QString *reason)
{
    // Reset first, so loadVKP sees false after a plain file or after any failure here.
    m_panelFromArchive = false;
    UArchive *archive = UArchive::instance();
    // A path the archive helper does not take as an archive is left, unchanged, for the later
    // checks as a plain panel file.
    if (!archive || !archive->isArchive(path))
        return true; // a plain panel file
    if (!archive->extract(path)) {
        if (reason)
            *reason = tr("the archive cannot be unpacked (its file directory is damaged or no folder to "
                         "unpack into could be made)");
        return false;
    }
    // On success the caller's path is replaced by the unpacked panel file that findFile returns.
    const QString panel = archive->findFile(QStringLiteral(".cpf"));
    if (panel.isEmpty()) {
        if (reason)
            *reason = tr("the archive holds no panel file (.cpf)");
        return false;
    }
    path = panel;
    m_panelFromArchive = true;
    return true;
}

void MModel::loadVKP()
{
    // Only an archive opened just now brings a design project; a plain panel
    // file never borrows the project of an archive opened before it.
    UArchive *archive = UArchive::instance();
    const QString project =
        (archive && m_panelFromArchive) ? archive->findFile(QStringLiteral(".vkp")) : QString();
    // Without a project the design model is closed, which drops the in-panel hardware of the last
    // design.
    if (project.isEmpty()) {
        closeModel();
    } else if (!loadModel(project) && !XmlParser::lastError().isEmpty()) {
        // The panel still opens, without the devices of its design.
        const QString text = tr("The design project \"%1\" could not be read: %2. The panel opens without "
                                "its devices.")
                                 .arg(getFileName(project, true), XmlParser::lastError());
        // A load that fails without a parser error passes silently; only a parse error is logged
        // and shown.
        qCWarning(lcModel).noquote() << text;
        showNotice(tr("Open Control Panel"), text, qobject_cast<QWidget *>(m_pMainView));
    }
}

bool MModel::loadModel(QString const &path)
{
    if (!m_pHardwareRoot) {
        m_designPath.clear();
        return false;
    }
    // A design already loaded means a reload: the in-panel hardware is kept and HRoot is told to
    // reload. A first load removes that hardware before loading.
    const bool reload = !m_designPath.isEmpty();
    if (!reload)
        m_pHardwareRoot->removeInPanel(false);
    if (m_pHardwareRoot->loadModel(path, m_pProject, reload)) {
        // Empty nodes are pruned only after a successful load. On failure the design path is
        // cleared, so the next load is a first load again.
        m_pHardwareRoot->removeEmptyNodes();
        m_designPath = path;
        return true;
    }
    m_designPath.clear();
    return false;
}

void MModel::closeModel()
{
    if (!m_pHardwareRoot)
        return;
    m_pHardwareRoot->removeInPanel(false);
    m_designPath.clear();
}

QString MModel::getFileName(QString const &path, bool withExtension)
{
    // Only '/' separates folders. "/a/b/panel.cpf" gives "panel.cpf", or "panel" without the
    // extension. A path with no slash is taken whole, since lastIndexOf gives -1, and a name with
    // no dot is kept as it is.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!withExtension) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.left(dot);
    }
    return name;
}

void MModel::detachTransports()
{
    // Only the composite's list is emptied here; the hardware tree still holds the transports.
    if (m_pTransports)
        m_pTransports->clearInterfaces(false);
}

void MModel::closePanel()
{
    // Nothing is cleared without a root control, but the canvas is reset either way.
    if (m_pRootControl) {
        m_pCurrentPanel = nullptr;
        m_pRootControl->clearControls();
        // The chassis release their transports with the tree: the composite
        // lets go of them first so nothing reaches a freed transport.
        detachTransports();
        // The dashboard is emptied before the hardware tree it describes is cleared.
        m_pDashboard->clear();
        if (m_pHardwareRoot)
            m_pHardwareRoot->clear();
        emit selectState(false);
        emit ccpState(false);
    }
    if (m_pCanvas)
        m_pCanvas->reset();
}

void MModel::refreshPanel()
{
    // Sizing runs first, so centring, the scene menu and the page state all work on controls at
    // the new scale. setPageState also sets the current panel.
    sizeControls();
    centerControls();
    loadSceneMenu();
    setPageState();
    setSceneState();
    setProjectTitle();
}

void MModel::setControlVisible(bool visible)
{
    if (!m_pRootControl)
        return;
    // The active panel is preferred; a tree with no panels falls back to its active "Controls"
    // node.
    CControl *control = m_pRootControl->getActiveControl(QStringLiteral("Panels"));
    if (!control)
        control = m_pRootControl->getActiveControl(QStringLiteral("Controls"));
    if (control)
        control->setVisible(visible);
}

// --- Sizes -----------------------------------------------------------------------------------------

bool MModel::sizeControls()
{
    // Nothing is sized without hardware, an interface object and a usable scale. getVerticalScale
    // supplies that scale and also updates m_scale and the view size.
    if (!m_pHardwareRoot || !m_pInterfaceObject)
        return false;
    if (!getVerticalScale())
        return false;
    if (m_pDelegate) {
        if (m_pCanvas)
            m_pDelegate->setAspect(m_pCanvas->getAspect());
        m_pDelegate->setScale(m_scale);
    }
    if (m_pRootControl) {
        // Without a canvas, multiply is false.
        const bool multiply = m_pCanvas ? m_pCanvas->getMultiplyorDivide() : false;
        // The same screen figures as the panels' own scaling, so that the
        // target size and the dimension it is matched with are the same side.
        const float size =
            CPageGeometry::scalesByWidth(UScreenMetrics::primaryScreenSize()) ? m_viewWidth : m_viewHeight;
        m_pRootControl->scaleControl(1.0f, size, multiply);
        // textSize follows the scale from a base of 12, truncated toward zero: scale 1.5 gives 18.
        setInterfaceProperty("textSize", int(m_scale * 12.0f));
        setInterfaceProperty("pixelScale", m_scale);
    }
    return true;
}

bool MModel::getVerticalScale()
{
    if (!m_pInterfaceObject)
        return false;
    // The QML maxControlHeight is the fallback while the tree has no bounds.
    float contentHeight = getInterfaceProperty("maxControlHeight").toFloat();
    if (m_pRootControl) {
        const QRectF bounds = m_pRootControl->getBounds();
        // Bounds are measured at the current scale, so dividing by m_scale gives the unscaled
        // height with equal top and bottom margins. With top 10 and height 580 at scale 1, content
        // is 600, and a 900-high view gives scale 1.5. The next call then reads top 15 and height
        // 870, giving (870 + 30) / 1.5 = 600 again, so the scale holds steady.
        if (bounds.height() > 0 && m_scale > 0)
            contentHeight = float(bounds.height() + 2 * bounds.top()) / m_scale;
    }
    // Without a view, the last known width and height are kept.
    if (QObject *view = getQmlView()) {
        m_viewHeight = view->property("height").toFloat();
        m_viewWidth = view->property("width").toFloat();
    }
    // A zero or non-finite content height would give an endless scale.
    if (m_viewHeight > 0 && contentHeight > 0 && qIsFinite(contentHeight)) {
        m_scale = m_viewHeight / contentHeight;
        setInterfaceProperty("viewScale", m_scale);
        return true;
    }
    return false;
}

bool MModel::centerControls()
{
    // Centring is asked for by the canvas, or forced for any current panel whose title contains
    // "ToneEQ".
    const bool centred = (m_pCanvas && m_pCanvas->getCentered()) ||
                         (m_pCurrentPanel && m_pCurrentPanel->getTitle().contains(QLatin1String("ToneEQ")));
    QObject *view = getQmlView();
    if (!centred || !m_pRootControl || !m_pInterfaceObject || !view)
        return false;
    const float width = view->property("width").toFloat();
    // Only the "Controls" node is centred, across the view's width.
    m_pRootControl->centerHorizontal(QStringLiteral("Controls"), width);
    return true;
}

void MModel::loadSceneMenu()
{
    MQmlInterface *userInterface = getUserInterface();
    if (!userInterface)
        return;
    // The scene menu gets the root only while it is a "Scenes" composite; otherwise it receives
    // null.
    CComposite *scenes =
        (m_pRootControl && m_pRootControl->getType() == QLatin1String("Scenes")) ? m_pRootControl : nullptr;
    userInterface->loadSceneMenu(scenes);
}

void MModel::setProjectTitle()
{
    if (m_pProject)
        setInterfaceProperty("headerTitle", m_pProject->getFacilityName());
}

void MModel::updateViews()
{
    // The window is held as a QObject. It is updated only when it also implements MMainView;
    // otherwise nothing happens.
    if (auto *window = dynamic_cast<MMainView *>(m_pMainView))
        window->updateViews();
}

// --- Accessors -------------------------------------------------------------------------------------

QObject *MModel::getQmlView() const
{
    if (MQmlInterface *userInterface = getUserInterface())
        return userInterface->getQMLView();
    return nullptr;
}

QTimer *MModel::getTimer(QString const &name)
{
    // Searches the model's children recursively by object name and returns null when no timer has
    // that name.
    return findChild<QTimer *>(name);
}

bool MModel::setInterfaceProperty(char const *name, QVariant const &value)
{
    if (!m_pInterfaceObject)
        return false;
    // Returns QObject::setProperty's result, which is true only for a declared property.
    return m_pInterfaceObject->setProperty(name, value);
}

QVariant MModel::getInterfaceProperty(char const *name) const
{
    if (!m_pInterfaceObject)
        return QVariant();
    return m_pInterfaceObject->property(name);
}

void MModel::setCanvasInterfaceProperty(char const *name, QVariant const &value)
{
    if (m_pCanvas)
        m_pCanvas->setInterfaceProperty(name, value);
}

QString MModel::getSkin() const
{
    return m_pCanvas ? m_pCanvas->getSkin() : QString();
}

QString MModel::getAccent() const
{
    return m_pCanvas ? m_pCanvas->getAccent() : QString();
}

bool MModel::skinControls(QString name)
{
    SSkin skin;
    skin.setInterface(m_pInterfaceObject.data());
    // The canvas is redrawn only after the skin has loaded; a failed load returns false without
    // touching the canvas.
    if (!skin.loadSkin(name))
        return false;
    if (m_pCanvas)
        m_pCanvas->forceUpdate();
    return true;
}

QString MModel::getProjectInfoString() const
{
    return m_pProject ? m_pProject->getDialogString() : QString();
}

void MModel::resetProject()
{
    if (m_pProject)
        m_pProject->reset();
}

CControl *MModel::getActiveControl(QString const &type)
{
    return m_pRootControl ? m_pRootControl->getActiveControl(type) : nullptr;
}

HNode *MModel::findNode(QString const &category)
{
    return m_pHardwareRoot ? m_pHardwareRoot->findNode(category) : nullptr;
}

QQuickItem *MModel::loadQuickItem(QUrl const &url, QObject *parent)
{
    // Needs a parent and a context with an engine; the component is built in the model's context.
    if (!parent || !m_pContext || !m_pContext->engine())
        return nullptr;
    QQmlComponent component(m_pContext->engine(), url);
    QObject *object = component.create(m_pContext.data());
    auto *item = qobject_cast<QQuickItem *>(object);
    // A component that fails, or whose root object is not a QQuickItem, gives null; such an object
    // is deleted here.
    if (!item) {
        delete object;
        return nullptr;
    }
    // Only the QObject parent is set, and it owns the item; the visual parent is left to the
    // caller.
    item->setParent(parent);
    return item;
}

void MModel::trace()
{
    if (m_pHardwareRoot)
        m_pHardwareRoot->trace();
}

bool MModel::getIsScaleMultiply()
{
    // Without a canvas this answers true.
    return m_pCanvas ? m_pCanvas->getMultiplyorDivide() : true;
}

void MModel::onExtraRefreshTimerTimeout()
{
    refreshPanel();
}

// --- Online and polling ----------------------------------------------------------------------------

QList<HChassis *> MModel::chassisList() const
{
    // Empty without hardware. Every non-null node of category "Chassis" that really is a chassis
    // is returned.
    QList<HChassis *> result;
    if (!m_pHardwareRoot)
        return result;
    QList<HNode *> nodes;
    m_pHardwareRoot->getNodeList(QStringLiteral("Chassis"), &nodes);
    for (HNode *node : nodes) {
        if (HChassis *chassis = node ? node->asChassis() : nullptr)
            result.append(chassis);
    }
    return result;
}

void MModel::setOnline(bool online)
{
    if (!m_pHardwareRoot)
        return;
    const QList<HChassis *> devices = chassisList();
    // One line for all devices; its words keep clear of the phase names
    // ("online" and the like) that the benchmark finds stamps after.
    qCDebug(lcModel).noquote() << QStringLiteral("Devices: %1, %2.")
                                      .arg(devices.size())
                                      .arg(online ? QStringLiteral("connecting")
                                                  : QStringLiteral("disconnecting"));
    for (HChassis *chassis : devices) {
        bool flag = online;
        chassis->setOnline(flag);
        if (PProtocol *protocol = chassis->getProtocol()) {
            // UniqueConnection stops repeated online changes from stacking connections. The
            // protocol is also told of the new state directly, right now.
            QObject::connect(chassis, &HChassis::onlineStateChanged, protocol,
                             &PProtocol::onOnlineStateChanged, Qt::UniqueConnection);
            protocol->onOnlineStateChanged(online);
            protocol->setModel(this);
            // A protocol can switch polling on or off through pollingEnableRequested.
            QObject::connect(protocol, &PProtocol::pollingEnableRequested, this, &MModel::setPollingEnable,
                             Qt::UniqueConnection);
        }
    }
    // Polling follows the online state, and m_online is set only after every device has been told.
    setPolling(online);
    m_online = online;
    connect(this);
}

void MModel::connect(MModel *model)
{
    if (m_pHardwareRoot)
        m_pHardwareRoot->connect(model);
}

void MModel::loadInterfaces()
{
    if (!m_pHardwareRoot || !m_pTransports)
        return;
    // The composite is rebuilt from scratch, one transport per chassis, and then asked to send its
    // status.
    m_pTransports->clearInterfaces(false);
    for (HChassis *chassis : chassisList())
        m_pTransports->addInterface(chassis->getInterface());
    m_pTransports->sendStatus();
}

void MModel::loadControlState()
{
    // Re-reads the state of the current panel's controls; nothing happens without a current panel.
    if (m_pCurrentPanel)
        m_pCurrentPanel->getState();
}

void MModel::doPolling()
{
    // All polling state lives in the polling cadence, and the polling methods here forward to it.
    m_pPollingCadence->doPolling();
}

void MModel::setPolling(bool polling)
{
    m_pPollingCadence->setPolling(polling);
}

void MModel::setIsPollingEnabled(bool enabled)
{
    m_pPollingCadence->setIsPollingEnabled(enabled);
}

bool MModel::getIsPollingEnabled() const
{
    return m_pPollingCadence->getIsPollingEnabled();
}

void MModel::setPollingEnable(bool enabled)
{
    m_pPollingCadence->setPollingEnable(enabled);
}

QTimer *MModel::getPollingTimer()
{
    return m_pPollingCadence->getPollingTimer();
}

void MModel::interfaceStatusChanged(bool isConnected)
{
    // Both the interface object and the composite are needed, so reports that arrive before
    // loading are dropped.
    if (!m_pInterfaceObject || !m_pTransports)
        return;

    // A UDP transport has no connection: its state never colours the
    // indicator by itself.
    int count = 0;
    int active = 0;
    int datagramTransports = 0;
    // One walk over one copy of the members: every transport reports its
    // state when the panel goes online, so this runs once per device, and a
    // walk that copied the list again for each index made going online grow
    // with the cube of the devices.
    for (IInterface *transport : m_pTransports->members()) {
        // UDP transports are counted apart and never count as connected or disconnected.
        if (qobject_cast<IUDPClient *>(transport)) {
            ++datagramTransports;
            continue;
        }
        // A null transport (a VoltariQ amplifier without a proxy) has nothing
        // to connect to; counting it would keep the indicator yellow for ever.
        if (transport->metaObject() == &IInterface::staticMetaObject)
            continue;
        ++count;
        if (transport->getStatus())
            ++active;
    }
    QString file;
    // Example: three stream transports with two connected give yellow. UDP transports alone give
    // green. No transports at all give red, since active is 0.
    if (count == 0 && datagramTransports > 0)
        file = QStringLiteral("/indicator_grn.png");
    else if (active == 0)
        file = QStringLiteral("/indicator_red.png");
    else if (active != count)
        file = QStringLiteral("/indicator_ylw.png");
    else
        file = QStringLiteral("/indicator_grn.png");
    // The indicator image comes from the current skin's folder; the path is also kept in the
    // shared static for later readers.
    const QString path = QStringLiteral("../../images/skins/") + getSkin() + file;
    setInterfaceProperty("connectInd", path);
    m_sLastConnectionIndicatorPath = path;

    // Receive mode signals the indicator once it ends.
    if (!isReceiving())
        emit changedStatusIndicator();

    // A report of a connection coming up ends here; only a loss goes on to clear subscriptions.
    if (isConnected)
        return;
    // Only the transport that went offline loses its subscriptions; a
    // datagram transport never clears anyone's. The transport resets its own
    // subscription state with its protocol's, so that the connection it
    // brings back is probed again. In receive mode too: a device that
    // restarts meanwhile has forgotten its subscriptions, and the protocol
    // holds the probe until the polls resume.
    auto *transport = qobject_cast<IInterface *>(sender());
    // When this is called directly rather than through a signal, there is no sender, and every
    // transport's subscriptions are cleared through the composite.
    if (!transport) {
        clearSubscriptions();
        return;
    }
    if (qobject_cast<IUDPClient *>(transport))
        return;
    transport->clearSubscriptions();
}

void MModel::clearSubscriptions()
{
    if (m_pTransports)
        m_pTransports->clearSubscriptions();
}

QString MModel::getLastConnectionIndicatorPath()
{
    return m_sLastConnectionIndicatorPath;
}

void MModel::applicationStateChanged(Qt::ApplicationState state)
{
    // Nothing happens without transports and a current panel.
    if (!m_pTransports || !m_pCurrentPanel)
        return;
    // Becoming active reattaches every transport and re-reads the current panel's state; any other
    // application state releases the transports.
    if (state == Qt::ApplicationActive) {
        m_pTransports->attach();
        m_pCurrentPanel->getState();
    } else {
        m_pTransports->release();
    }
}

void MModel::aboutToQuit()
{
    // The model deletes itself later, from the event loop, rather than inside the signal.
    deleteLater();
}

void MModel::setupSlots(QObject const *application)
{
    if (!application)
        return;
    // String-based connections, so the application object needs these signals only by name; a null
    // object wires nothing.
    QObject::connect(application, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                     SLOT(applicationStateChanged(Qt::ApplicationState)));
    QObject::connect(application, SIGNAL(aboutToQuit()), this, SLOT(aboutToQuit()));
}

// --- Scenes and pages ------------------------------------------------------------------------------

CComposite *MModel::compositeParent(CControl *control) const
{
    // Null for a null control, or for a parent that is not a composite.
    return control ? dynamic_cast<CComposite *>(control->getParent()) : nullptr;
}

bool MModel::selectScene(int index)
{
    if (!m_pRootControl)
        return false;
    // A scene chosen by index is selected through its title.
    CControl *scene = m_pRootControl->getControl(index);
    if (!scene)
        return false;
    return selectScene(scene->getTitle());
}

bool MModel::selectScene(QString title)
{
    if (!m_pRootControl)
        return false;
    CControl *activeScene = m_pRootControl->getActiveControl(QStringLiteral("Scenes"));
    // Selecting the scene that is already active changes nothing and succeeds.
    if (activeScene && activeScene->getTitle() == title)
        return true;
    // The old scene's panel is hidden before the switch.
    if (CControl *panel = m_pRootControl->getActiveControl(QStringLiteral("Panels")))
        panel->setVisible(false);
    if (!m_pRootControl->setActiveControl(QStringLiteral("Scenes"), title))
        return false;

    bool result = false;
    CControl *panel = m_pRootControl->getActiveControl(QStringLiteral("Panels"));
    // Success needs the new scene to have an active panel. Otherwise the current panel is cleared
    // and false is returned, though the scene title is still updated.
    if (panel) {
        panel->setVisible(true);
        setPageState();
        loadControlState();
        result = true;
    } else {
        m_pCurrentPanel = nullptr;
    }
    setSceneState();
    emit resetQMLFocus();
    return result;
}

bool MModel::selectPanel(int index)
{
    // Paging works among the siblings of the active panel. With no active panel, or a parent that
    // is not a composite, the current panel is cleared.
    CControl *active = m_pRootControl ? m_pRootControl->getActiveControl(QStringLiteral("Panels")) : nullptr;
    CComposite *parent = compositeParent(active);
    if (!parent) {
        m_pCurrentPanel = nullptr;
        return false;
    }
    active->setVisible(false);
    // The index is not checked here, and pageIndex is set to the requested index.
    parent->setActiveIndex(index);
    m_pCurrentPanel = parent->getActiveControl(QStringLiteral("Panels"));
    if (m_pCurrentPanel) {
        m_pCurrentPanel->setVisible(true);
        if (m_pCurrentPanel->getTitle().contains(QLatin1String("ToneEQ")))
            centerControls();
    }
    setInterfaceProperty("pageIndex", index);
    loadControlState();
    return true;
}

bool MModel::changePanel(int delta)
{
    CControl *active = m_pRootControl ? m_pRootControl->getActiveControl(QStringLiteral("Panels")) : nullptr;
    CComposite *parent = compositeParent(active);
    if (!parent)
        return false;
    // Paging wraps: with 5 pages, index 4 plus 1 becomes 0, and index 0 minus 1 becomes 4.
    int index = parent->getActiveIndex() + delta;
    if (index >= parent->getCount())
        index = 0;
    else if (index < 0)
        index = parent->getCount() - 1;
    return selectPanel(index);
}

bool MModel::doEvent(QString event)
{
    // Only the left and right arrow events page; every other event is declined.
    if (event == QLatin1String("leftarrow"))
        return changePanel(-1);
    if (event == QLatin1String("rightarrow"))
        return changePanel(1);
    return false;
}

bool MModel::selectPanel(QString const &path)
{
    // Without a root control nothing is selected, yet the result is true and the canvas still
    // reloads.
    bool result = true;
    if (m_pRootControl) {
        m_pRootControl->setVisible(false);
        QString target = path;
        if (m_pRootControl->setActiveControl(target)) {
            m_pCurrentPanel = m_pRootControl->getActiveControl(QStringLiteral("Panels"));
            if (m_pCurrentPanel) {
                m_pCurrentPanel->setVisible(true);
                if (CComposite *parent = compositeParent(m_pCurrentPanel))
                    setInterfaceProperty("pageIndex", parent->getActiveIndex());
                setPageState();
                loadControlState();
                setSceneState();
                emit resetQMLFocus();
            }
        } else {
            // On failure the current panel is shown again, and the warning ends with the path that
            // had no link.
            if (m_pCurrentPanel)
                m_pCurrentPanel->setVisible(true);
            showMessage(tr("Warning"),
                        tr("Error - No link has been defined for this region.\n\nPlease set a link using the "
                           "properties panel.") +
                            path);
            result = false;
        }
    }
    // The canvas is reloaded on every call.
    emit reloadCanvas();
    return result;
}

void MModel::selectPanel(CControl *panel)
{
    if (!panel || !m_pRootControl)
        return;
    CControl *active = m_pRootControl->getActiveControl(QStringLiteral("Panels"));
    // Selecting the panel that is already active changes nothing.
    if (panel == active)
        return;
    CComposite *parent = compositeParent(active);
    if (parent) {
        active->setVisible(false);
        // The panel must be a sibling of the active panel. If it is not, or the active panel has
        // no composite parent, the current panel is cleared.
        const int index = parent->controlIndex(panel);
        if (index >= 0) {
            parent->setActiveIndex(index);
            m_pCurrentPanel = panel;
            panel->setVisible(true);
            setInterfaceProperty("pageIndex", index);
            loadControlState();
            emit resetQMLFocus();
            return;
        }
    }
    m_pCurrentPanel = nullptr;
}

void MModel::setPageState()
{
    if (!m_pRootControl)
        return;
    // Re-syncs the current panel with the tree's active panel and hands it the cadence's
    // polling-enabled flag.
    m_pCurrentPanel = m_pRootControl->getActiveControl(QStringLiteral("Panels"));
    if (m_pCurrentPanel)
        m_pCurrentPanel->setIsPollingEnabled(m_pPollingCadence->getIsPollingEnabled());
    // Page count and index are published only when the panel sits in a composite.
    if (CComposite *parent = compositeParent(m_pCurrentPanel)) {
        setInterfaceProperty("pageCount", parent->getCount());
        setInterfaceProperty("pageIndex", parent->getActiveIndex());
    }
}

void MModel::setSceneState()
{
    CControl *scene = m_pRootControl ? m_pRootControl->getActiveControl(QStringLiteral("Scenes")) : nullptr;
    setInterfaceProperty("sceneTitle", scene ? scene->getTitle() : QString());
}

void MModel::addControl(CControl *control)
{
    // Controls are added only to a current panel, but the views update either way.
    if (m_pCurrentPanel) {
        m_pCurrentPanel->addControl(control);
        m_panelChanged = true;
    }
    updateViews();
}

void MModel::removeControl(CControl *control, bool destroy)
{
    if (m_pCurrentPanel) {
        m_pCurrentPanel->removeControl(control, destroy);
        m_panelChanged = true;
        // Connecting is disabled once the root has no active control left.
        if (m_pRootControl && m_pRootControl->getActiveCount() == 0)
            emit enableConnection(false);
    }
    updateViews();
}

void MModel::updateEnableConnection()
{
    if (m_pRootControl && m_pRootControl->getActiveCount() == 0)
        emit enableConnection(false);
}

void MModel::orientationChanged(float width, float height, QObject *object)
{
    if (!m_pCanvas || !object)
        return;
    // 2 means landscape and 1 otherwise, so a square view counts as 1. An unchanged orientation
    // does nothing.
    const int orientation = width > height ? 2 : 1;
    if (object->property("orientation").toInt() == orientation)
        return;
    object->setProperty("orientation", orientation);
    // Only the size follows; the canvas keeps its scale direction otherwise.
    if (MQmlInterface *userInterface = getUserInterface())
        userInterface->canvasResize();
}

QPointF MModel::getOffset()
{
    if (!m_pInterfaceObject)
        return QPointF();
    QObject *view = getQmlView();
    const int width = view ? view->property("width").toInt() : 0;
    if (!m_pRootControl)
        return QPointF();
    const QRectF bounds = m_pRootControl->getBounds();
    // The shift that centres the bounds horizontally. With width 800 and bounds from 20 to 620,
    // (800 - 620 - 20) / 2 = 80 moves the left edge to 100, leaving 100 on each side.
    return QPointF((width - bounds.right() - bounds.left()) / 2.0, 0.0);
}

// --- Seams -----------------------------------------------------------------------------------------

void MModel::setReceivePort(quint16 port)
{
    // The receive port is static in MReceiveMode, so every model shares it.
    MReceiveMode::setReceivePort(port);
}

quint16 MModel::receivePort()
{
    return MReceiveMode::receivePort();
}

quint16 MModel::listeningReceivePort() const
{
    // The port actually listened on comes from this model's receive mode.
    return m_pReceiveMode->listeningReceivePort();
}

bool MModel::confirm(const QString &title, const QString &text)
{
    DMessage message;
    message.icon = QMessageBox::Question;
    message.title = title;
    message.text = text;
    message.buttons = QMessageBox::Yes | QMessageBox::No;
    // No is the default button, and only an explicit Yes returns true.
    message.defaultButton = QMessageBox::No;
    return DDialogService::exec(message) == QMessageBox::Yes;
}

void MModel::showMessage(const QString &title, const QString &text)
{
    // Logged first, then shown in a dialog that waits for the user, unlike showNotice.
    qCWarning(lcModel).noquote() << title + QStringLiteral(": ") + text;
    DMessage message;
    message.icon = QMessageBox::Warning;
    message.title = title;
    message.text = text;
    DDialogService::exec(message);
}

void MModel::showNotice(const QString &title, const QString &text, QWidget *parent)
{
    // Shown beside the panel; the application goes on meanwhile.
    DMessage message;
    message.icon = QMessageBox::Warning;
    message.title = title;
    message.text = text;
    DDialogService::notify(message, parent);
}

// --- Setup menu ------------------------------------------------------------------------------------

QStringList MModel::setupMenuCommands()
{
    // The setup menu's static helpers answer without a model; the dialogs go through this model's
    // own setup menu.
    return MSetupMenu::setupMenuCommands();
}

QString MModel::setupCommandId(const QString &command)
{
    return MSetupMenu::setupCommandId(command);
}

bool MModel::systemSettings(QString command)
{
    return m_pSetupMenu->systemSettings(command);
}

bool MModel::networkAddressDialog(QString title)
{
    return m_pSetupMenu->networkAddressDialog(title);
}

bool MModel::networkStatusDialog(QString title)
{
    return m_pSetupMenu->networkStatusDialog(title);
}

bool MModel::projectInfoDialog(QString title)
{
    return m_pSetupMenu->projectInfoDialog(title);
}

bool MModel::systemAbout(QString title)
{
    return m_pSetupMenu->systemAbout(title);
}

bool MModel::systemSettingsExit()
{
    return m_pSetupMenu->systemSettingsExit();
}

QString MModel::getNetworkAddressString()
{
    return MSetupMenu::getNetworkAddressString();
}

QString MModel::getMobileIPAddressString()
{
    return MSetupMenu::getMobileIPAddressString();
}

QString MModel::getNetworkStatusString()
{
    return m_pSetupMenu->getNetworkStatusString();
}

QString MModel::getVersionString()
{
    return MSetupMenu::getVersionString();
}

// --- Receive mode ----------------------------------------------------------------------------------

QString MModel::getPanelPath(bool create)
{
    // Receive mode is owned by the model, and these calls forward to it.
    return m_pReceiveMode->getPanelPath(create);
}

bool MModel::receivePanel()
{
    return m_pReceiveMode->receivePanel();
}

bool MModel::upLoadPanel()
{
    return m_pReceiveMode->upLoadPanel();
}

void MModel::cancelReceive()
{
    m_pReceiveMode->cancelReceive();
}

void MModel::doDownloadDialog(PFileProtocol *fileProtocol, IInterface *transport)
{
    m_pReceiveMode->doDownloadDialog(fileProtocol, transport);
}

bool MModel::isReceiving() const
{
    return m_pReceiveMode->isReceiving();
}

bool MModel::isPollingHeld() const
{
    // Polling is held exactly while a panel is being received.
    return isReceiving();
}

ITcpServer *MModel::getReceiveServer() const
{
    return m_pReceiveMode->getReceiveServer();
}

// --- Dashboard -------------------------------------------------------------------------------------

void MModel::populateDeviceStatusArrayList()
{
    // Dashboard calls forward to the status dashboard the model owns.
    m_pDashboard->populateDeviceStatusArrayList();
}

bool MModel::shouldDisplayDeviceStatusDashboard()
{
    return m_pDashboard->shouldDisplayDeviceStatusDashboard();
}

bool MModel::displayDeviceStatusDashboard(QString title)
{
    // The title is not used.
    Q_UNUSED(title)
    return m_pDashboard->displayDeviceStatusDashboard();
}

QList<DeviceStatusInterfaceObject *> MModel::getDeviceStatusList() const
{
    return m_pDashboard->getDeviceStatusList();
}

DQmlDeviceStatusDialog *MModel::getStatusDialog()
{
    return m_pDashboard->getStatusDialog();
}
