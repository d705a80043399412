#include "Desktop/Client/MainWindow.h"

#include "Desktop/Client/Ui_MainWindow.h"
#include "Desktop/DesktopLog.h"
#include "Model/MModel.h"
#include "Model/MStartupRecord.h"
#include "Utilities/UPhaseLog.h"
#include "Views/VModeManager.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QResizeEvent>
#include <QSplitter>

#include <algorithm>

namespace {
const char *const TranslationFile = ":/translations/translate_en.qm";
const char *const ApplicationTitle = "Vantor Remote";
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    m_pForm = new Ui_MainWindow;
    m_pForm->setupUi(this);
    loadTranslation();
    createAppearance();
    UPhaseLog::markFirstFrame(m_pView);
    recordFirstFrame();
    createModel();
    loadDefaultModel();
    shrinkWrapWindow();
    loadConnections();
}

MainWindow::~MainWindow()
{
    tearDown();
}

// The view goes first, then the model. Before the view goes, polling stops
// and the model lets go of the QML interface, so no timer or reply writes to
// an object of an engine that is gone.
void MainWindow::tearDown()
{
    // A window closed in order before its first frame is no start that
    // crashed, was killed or hung while opening its panel.
    if (m_firstFrameConnection) {
        disconnect(m_firstFrameConnection);
        m_firstFrameConnection = {};
        MStartupRecord::firstFrameShown();
    }
    if (m_pModel) {
        m_pModel->setPolling(false);
        m_pModel->setUserInterface(nullptr);
        m_pModel->setContext(nullptr);
    }
    if (m_pView) {
        m_pView->setModel(nullptr);
        delete m_pView;
        m_pView = nullptr;
    }
    if (m_pModel) {
        delete m_pModel;
        m_pModel = nullptr;
        // Chassis hand their transports and protocols to deferred deletion;
        // deliver those now, the event loop may already have ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    delete m_pForm;
    m_pForm = nullptr;
}

void MainWindow::setApplication(QApplication *application)
{
    m_pApplication = application;
    setTitle(QString());
}

void MainWindow::setTitle(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    setWindowTitle(QLatin1String(ApplicationTitle) + QStringLiteral(" - ") + name);
}

void MainWindow::loadTranslation()
{
    // The built-in English translation holds no messages; failing to load or
    // install it leaves the texts as they are.
    if (m_translator.load(QString::fromLatin1(TranslationFile)))
        QCoreApplication::installTranslator(&m_translator);
    else
        qCDebug(lcDesktop) << "translator failed to load.";
}

void MainWindow::createAppearance()
{
    m_pView = new VQmlFrame(nullptr);
    m_pSplitter = new QSplitter(m_pForm->centralWidget);
    QWidget *container = QWidget::createWindowContainer(m_pView, this);
    if (!container)
        return;
    container->setMinimumSize(ViewMinimum, ViewMinimum);
    container->setFocusPolicy(Qt::TabFocus);
    m_pView->initialize(true);
    m_pView->loadSetupMenu(tr("About Vantor Remote...,Project Information...,Network Status...,Receive..."),
                           MModel::setupMenuCommands());
    m_canvas.load(m_pView);
    m_pSplitter->addWidget(container);
}

// The start-up panel was shown: the start did not end while opening it.
void MainWindow::recordFirstFrame()
{
    if (!m_pView)
        return;
    // frameSwapped comes from the render thread; the record is written once,
    // on this thread.
    m_firstFrameConnection = connect(
        m_pView, &QQuickWindow::frameSwapped, this,
        [this] {
            if (!m_firstFrameConnection)
                return;
            disconnect(m_firstFrameConnection);
            m_firstFrameConnection = {};
            MStartupRecord::firstFrameShown();
        },
        Qt::QueuedConnection);
}

void MainWindow::createModel()
{
    m_pModel = new MModel;
    if (!m_pModel)
        return;
    connect(m_pModel, &MModel::resetQMLFocus, this, &MainWindow::resetQMLFocus);
    m_pModel->setMainView(this);
    m_pModel->setCanvas(&m_canvas);
    if (m_pView) {
        m_pModel->setFrameView(m_pView);
        m_pView->setModel(m_pModel);
    }
    m_pModel->initModel();
    m_pModel->setInterfaceProperty("rightClickEnable", false);
    if (WDelegate *delegate = WDelegate::instance())
        delegate->setMainWindow(this);
}

void MainWindow::loadDefaultModel()
{
    if (!m_pModel)
        return;
    m_pModel->openStartupPanel();
    m_pModel->refreshPanel();
}

void MainWindow::shrinkWrapWindow()
{
    // On a high-density screen the canvas (its physical size in logical
    // pixels) can be smaller than the view's minimum: the view must not grow
    // past the window, or the bottom of the panel and the status bar are cut.
    if (QWidget *container = m_pSplitter && m_pSplitter->count() > 0 ? m_pSplitter->widget(0) : nullptr)
        container->setMinimumSize(std::min(ViewMinimum, m_canvas.getWidth()),
                                  std::min(ViewMinimum, m_canvas.getHeight()));
    const QSize size(m_canvas.getWidth() + 2 * margin(), m_canvas.getHeight() + 2 * margin());
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
}

int MainWindow::margin() const
{
    const qreal ratio = devicePixelRatioF();
    return ratio > 0 ? std::max(1, qRound(Margin / ratio)) : Margin;
}

void MainWindow::loadConnections()
{
    if (!m_pModel)
        return;
    m_pModel->setOnline(true);
    m_pModel->loadInterfaces();
    m_pModel->loadControlState();
    UPhaseLog::mark("online");
}

void MainWindow::updateViews()
{
    if (!m_pView)
        return;
    shrinkWrapWindow();
    m_pView->updateView();
}

void MainWindow::resetQMLFocus()
{
    m_canvas.forceUpdate();
}

void MainWindow::cancelModalObjects()
{
    if (VModeManager *manager = VModeManager::instance())
        manager->cancelObject();
}

void MainWindow::resizeEvent(QResizeEvent *)
{
    if (!m_pView || !m_pSplitter)
        return;
    m_pSplitter->move(margin(), margin());
    m_pSplitter->resize(m_canvas.getWidth(), m_canvas.getHeight());
}
