/*
 * Tests the model wired into the real QML frame view, its interface object and a canvas, with the
 * demo archive open, by reading back the properties QML sees and posting commands the way QML
 * does. Each test builds its own Desktop: start() binds canvas, view and model in a fixed order,
 * and the destructor unbinds them in a fixed order, flushing deferred deletions between steps.
 * cleanup() puts back the receive port and the designs-path setting that the receive test changes.
 */
#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Model/MModel.h"
#include "Model/MQmlInterface.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"

#include "DemoOnSimulator.h"
#include "ExpectedDialogs.h"
#include "PanelSender.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");
const QString SetupItems =
    QStringLiteral("About Vantor Remote...,Project Information...,Network Status...,Receive...");

// Runs pending deleteLater() deletions, processes events, then runs deletions again. The second
// pass catches deletions that were posted while the first pass and the event loop ran.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The model inside the real QML view and interface, bound the way the main
// window binds them, with the demo panel open.
struct Desktop
{
    CCanvas canvas;
    // The view and model are held in unique_ptr so the destructor can free them in its own order,
    // with flushes in between. Plain members would be destroyed in reverse order of declaration
    // instead.
    std::unique_ptr<VQmlFrame> view = std::make_unique<VQmlFrame>();
    std::unique_ptr<MModel> model = std::make_unique<MModel>();

    // Returns false if the canvas fails to load, the QML has no root object, or the window is not
    // exposed within patience(). The demo panel is opened only after the window has been shown.
    bool start()
    {
        view->initialize(false);
        model->setCanvas(&canvas);
        model->setFrameView(view.get());
        view->setModel(model.get());
        view->loadModel();
        view->loadSetupMenu(SetupItems);
        if (!canvas.load(view.get()) || !view->rootObject())
            return false;
        view->resize(QSize(800, 480));
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get(), patience()))
            return false;
        model->openPanel(DemoArchive);
        return true;
    }

    // Polling stops first, and the view drops its model pointer before the model is freed. The
    // canvas is unbound after the model is gone, and deferred deletions are flushed both before
    // and after the view is destroyed.
    ~Desktop()
    {
        model->setPolling(false);
        view->setModel(nullptr);
        model.reset();
        canvas.setModel(nullptr);
        flushDeletions();
        view.reset();
        flushDeletions();
    }

    // The same object that start() bound the model to through setModel().
    QObject *intrf() const { return view->getInterface(); }
};

} // namespace

class TestMModelDesktop : public QObject
{
    Q_OBJECT

private slots:
    // The built-in demo's devices are not there.
    void initTestCase() { DemoOnSimulator::allowAbsentDevices(); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    // Undoes what receiveCancelledFromTheInterface sets: it restores receive port 10056 and
    // removes the designs-path setting, so the next test starts without them.
    void cleanup()
    {
        MModel::setReceivePort(10056);
        USettings::remove(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath));
    }

    // What the model writes reaches the properties the real interface file
    // declares, and what QML sends reaches the model.
    void panelStateReachesQml()
    {
        Desktop desktop;
        QVERIFY(desktop.start());
        QObject *intrf = desktop.intrf();
        QVERIFY(intrf);
        QCOMPARE(intrf->property("sceneTitle").toString(), QStringLiteral("Demo"));
        QCOMPARE(intrf->property("headerTitle").toString(), QStringLiteral("Vantor Demo Room"));
        QCOMPARE(intrf->property("pageCount").toInt(), 5); // Home, Mixer, Phone, Rooms, Buttons
        QCOMPARE(intrf->property("pageIndex").toInt(), 0);
        QVERIFY(desktop.model->getScale() > 0);
        // textSize is the model's scale times 12, truncated to int; for example, a scale of 1.5
        // gives 18.
        QCOMPARE(intrf->property("textSize").toInt(), int(desktop.model->getScale() * 12.0f));

        auto *userInterface = desktop.view->getInterface();
        // A right-arrow event moves from page 0 to page 1, which the model reports as the "Mixer"
        // panel.
        QVERIFY(userInterface->postCommand(QStringLiteral("event"), QStringLiteral("rightarrow")));
        QCOMPARE(intrf->property("pageIndex").toInt(), 1);
        QCOMPARE(desktop.model->getCurrentPanel()->getTitle(), QStringLiteral("Mixer"));
        QVERIFY(userInterface->postCommand(QStringLiteral("scene"), QStringLiteral("Demo")));

        desktop.model->setOnline(true);
        desktop.model->loadInterfaces();
        // The status indicator path is set asynchronously after going online, so the check is
        // retried until patience() runs out.
        QTRY_VERIFY_WITH_TIMEOUT(
            intrf->property("connectInd").toString().startsWith(QLatin1String("../../images/skins/Light/")),
            patience());
    }

    // The setup menu's texts and commands, as the desktop's menu uses them.
    void setupMenu()
    {
        Desktop desktop;
        QVERIFY(desktop.start());
        auto *userInterface = desktop.view->getInterface();
        QQmlContext *context = desktop.view->engine()->rootContext();
        QCOMPARE(context->contextProperty("setupMenuData").toStringList(),
                 SetupItems.split(QLatin1Char(',')));

        QVERIFY(userInterface->getVersionText().startsWith(QLatin1String("Version 3.1.18.0")));
        QCOMPARE(userInterface->getProjectInfoString(), desktop.model->getProjectInfoString());
        QVERIFY(userInterface->getProjectInfoString().contains(QLatin1String("Vantor Demo Room")));
        QCOMPARE(userInterface->getNetworkStatusString(),
                 QStringLiteral("No network information available."));
        desktop.model->setOnline(true);
        desktop.model->loadInterfaces();
        QVERIFY(userInterface->getNetworkStatusString().startsWith(QLatin1String("Demo Processor")));
        QVERIFY(userInterface->getMobileIPAddressString().startsWith(QLatin1String("Mobile IP Address:")));
        QVERIFY(userInterface->postCommand(QStringLiteral("system"), QStringLiteral("Device Status")));
        // An unknown system command makes postCommand return false.
        QVERIFY(!userInterface->postCommand(QStringLiteral("system"), QStringLiteral("Nothing")));
    }

    // "Receive..." from the menu runs receive mode; the receive box's Cancel
    // (through the interface) ends it, keeps the panel and polling goes on.
    void receiveCancelledFromTheInterface()
    {
        Desktop desktop;
        QVERIFY(desktop.start());
        desktop.model->setOnline(true);
        auto *userInterface = desktop.view->getInterface();
        // Port 0 is set here, so the sender below connects to listeningReceivePort() rather than
        // to a fixed number.
        MModel::setReceivePort(0);
        USettings::setValue(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath),
                            QStringLiteral("/Designs"));

        ExpectedDialogs boxes;
        // The receive box must appear; it is answered with NoButton, so the sender's finish closes
        // it instead.
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        std::unique_ptr<PanelSender> sender;
        // Once the model waits for a panel, a sender delivers a partial transfer and keeps the
        // connection open. When it finishes, it calls the interface's dialog-closed slot, acting
        // as the user's Cancel.
        QObject::connect(desktop.model.get(), &MModel::receiveWaiting, desktop.model.get(), [&]() {
            sender = std::make_unique<PanelSender>(desktop.model->listeningReceivePort(),
                                                   QByteArray("partial"), 997, PanelSender::End::KeepOpen);
            QObject::connect(sender.get(), &PanelSender::finished, userInterface,
                             &MQmlInterface::onReceiveModeDialogClosed);
            sender->start();
        });
        // The user's own Cancel is no fault: told as information.
        QTest::ignoreMessage(QtInfoMsg,
                             "Receive mode: the panel file is kept because the transfer was cancelled.");
        // "Receive..." reports false here. Afterwards the demo archive is still the root, polling
        // still runs, and no download.cpn is left in the designs folder.
        QVERIFY(!userInterface->postCommand(QStringLiteral("system"), QStringLiteral("Receive...")));
        QCOMPARE(desktop.model->getRootControl()->getTitle(), QStringLiteral("Demo.cpz"));
        QVERIFY(desktop.model->getPollingTimer()->isActive());
        QVERIFY(!QFile::exists(MModel::getDesignsFolder() + QStringLiteral("/download.cpn")));
        sender.reset();
    }
};

VANTOR_TEST_MAIN(TestMModelDesktop)
#include "tst_MModelDesktop.moc"
