/*
 * Tests the message dialog in two roles: routing native message boxes through the dialog service,
 * and showing a QML dialog on a canvas while doModal waits in an event loop. Native-box tests
 * declare the boxes they expect through ExpectedDialogs and check what was recorded. QML tests
 * first build a PanelScene, which creates the interface object, loads the canvas and hands its
 * root item to the mode manager, and only then create a dialog. Because doModal blocks, each QML
 * test drives the dialog from timers that fire inside that wait, and a rescue timer ends any wait
 * that would otherwise hang.
 */
#include "Dialog/DDialogService.h"
#include "Dialog/DQmlMessageDialog.h"
#include "ExpectedDialogs.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"
#include "Views/VModeManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// QML file of the dialog; prepare() sets it on every dialog, and withoutADialogReturnsAtOnce swaps
// it for a file that does not exist.
const QString DialogPath = QStringLiteral("qrc:/qml/objects/QmlMessageDialog.qml");

// Builds a local-file URL under the test sources directory named by VANTOR_TESTS_SOURCE_DIR, so
// "Dialog/fixtures/Canvas.qml" becomes that directory plus "/Dialog/fixtures/Canvas.qml".
QUrl fixture(const QString &path)
{
    return QUrl::fromLocalFile(QStringLiteral(VANTOR_TESTS_SOURCE_DIR) + QLatin1Char('/') + path);
}

// A panel window: the canvas item and the interface stand-in "intrf".
struct PanelScene
{
    std::unique_ptr<QObject> intrf; // outlives the view and its bindings
    // Members are destroyed in reverse order of declaration, so the view goes before intrf;
    // swapping these two lines would delete intrf while the canvas still refers to it.
    QQuickView view;

    ~PanelScene()
    {
        // Dialogs closed during the test are released before their scene.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns false if the interface object or the canvas cannot be created, or if the window is
    // not exposed within patience().
    bool load()
    {
        QQmlComponent component(view.engine(),
                                fixture(QStringLiteral("support/fixtures/InterfaceStandIn.qml")));
        // component.create() returns null when the fixture fails to load or build, which the next
        // line turns into a failed load.
        intrf.reset(component.create());
        if (!intrf)
            return false;
        // Set before setSource so that the canvas's bindings can already resolve intrf when the
        // canvas is first created.
        view.rootContext()->setContextProperty(QStringLiteral("intrf"), intrf.get());
        view.setSource(fixture(QStringLiteral("Dialog/fixtures/Canvas.qml")));
        if (!view.rootObject())
            return false;
        view.show();
        view.requestActivate();
        // The QML tests expect the dialog item to be parented to this root item (see
        // parentIsCanvas), so it must be registered before any dialog is created.
        VModeManager::instance()->setQMLCanvas(view.rootObject());
        return QTest::qWaitForWindowExposed(&view, patience());
    }
};

// What the open dialog looked like while doModal waited.
struct Observed
{
    // Set only by the polling lambda once the dialog item is visible; if it stays false, every
    // other field keeps its default and the checks on them mean nothing.
    bool seen = false;
    QString title, text, button;
    bool visible = false;
    bool parentIsCanvas = false;
    bool isModalObject = false;
};

// Gives a dialog everything the QML tests need: the file, a button label, the view's root context
// (which holds intrf), a title and a text.
void prepare(DQmlMessageDialog &dialog, PanelScene &scene)
{
    dialog.setPath(DialogPath);
    dialog.setButton(QStringLiteral("OK"));
    dialog.setContext(scene.view.rootContext());
    dialog.setTitle(QStringLiteral("Network Status"));
    dialog.setText(QStringLiteral("Connected to 127.0.0.1"));
}

} // namespace

class TestDQmlMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    // Resets the mode manager after each test, so a modal object left by one test does not reach
    // the next.
    void cleanup() { VModeManager::resetInstance(); }

    void messageBoxGoesThroughTheDialogService()
    {
        ExpectedDialogs boxes;
        // The declaration names a piece of the message text, not the title; without it the box
        // would count as undeclared and fail the test.
        boxes.expect(QStringLiteral("Facility: Hall"));
        DQmlMessageDialog dialog;
        // Called by name through the meta-object, so showMessageBox must be a slot or invokable;
        // invokeMethod returns false when no such method exists.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "showMessageBox", Q_ARG(QString, "Project Information..."),
                                          Q_ARG(QString, "Facility: Hall")));
        QCOMPARE(boxes.shown().size(), 1);
        const ShownDialog shown = boxes.shown().first();
        QCOMPARE(shown.kind, ShownDialog::Modal);
        QCOMPARE(shown.message.title, QStringLiteral("Project Information..."));
        QCOMPARE(shown.message.text, QStringLiteral("Facility: Hall"));
        QCOMPARE(shown.message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(shown.message.icon, QMessageBox::NoIcon);
        QVERIFY(shown.message.flags.testFlag(Qt::CustomizeWindowHint));
        // The box was requested with no parent widget.
        QVERIFY(!shown.hadParent);

        // The native box built from that message: plain text, the same frame.
        std::unique_ptr<QMessageBox> box(DDialogService::createBox(shown.message, nullptr));
        QCOMPARE(box->windowTitle(), QStringLiteral("Project Information..."));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(box->windowFlags().testFlag(Qt::Dialog));
        QVERIFY(box->windowFlags().testFlag(Qt::CustomizeWindowHint));
    }

    void receiveBoxDoesNotBlockAndReportsClosing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "cancel";
        QTest::newRow("escape key") << "escape";
        QTest::newRow("rejected by the model") << "reject";
    }

    void receiveBoxDoesNotBlockAndReportsClosing()
    {
        QFETCH(QString, how);
        ExpectedDialogs boxes;
        // NoButton leaves the box open for the test to close in one of three ways, rather than
        // having it pressed automatically.
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        DQmlMessageDialog dialog;
        QSignalSpy closed(&dialog, &DQmlMessageDialog::receiveModeDialogClosed);
        QMessageBox *box =
            dialog.showReceiveBox(QStringLiteral("Receive Control Panel..."), QStringLiteral("127.0.0.1"));
        QVERIFY(box);
        QCOMPARE(dialog.receiveBox(), box);
        QVERIFY(box->isVisible());
        // Window-modal and shown with open(), so showReceiveBox returns while the box is still up
        // and the closed signal arrives later.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Cancel));
        QCOMPARE(box->windowTitle(), QStringLiteral("Receive Control Panel..."));
        QCOMPARE(box->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(closed.count(), 0);

        if (how == "cancel")
            box->button(QMessageBox::Cancel)->click();
        else if (how == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->reject();
        // Rejected and finished both report it; receivers tolerate the repeat.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 2, patience());
        QVERIFY(!box->isVisible());
    }

    void receiveBoxIsOwned()
    {
        QPointer<QMessageBox> first;
        QPointer<QMessageBox> second;
        ExpectedDialogs boxes;
        // Allowed rather than expected: the test does not need the box to appear, and NoButton
        // keeps both boxes open until they are replaced or destroyed.
        boxes.allow(QStringLiteral("Receive"), QMessageBox::NoButton);
        {
            DQmlMessageDialog dialog;
            first = dialog.showReceiveBox(QStringLiteral("Receive"), QString());
            second = dialog.showReceiveBox(QStringLiteral("Receive"), QString());
            // QPointer turns null once its object is deleted, so the second call must have deleted
            // the first box.
            QVERIFY(first.isNull()); // replaced, not leaked
            QVERIFY(!second.isNull());
        }
        // Destroying the dialog deletes the box it still holds.
        QVERIFY(second.isNull());
    }

    void qmlDialogClosesAndEndsTheWait_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button clicked") << "button";
        QTest::newRow("Back released") << "back";
        QTest::newRow("cancelled by the mode manager") << "cancelObject";
        QTest::newRow("close") << "close";
        QTest::newRow("quit") << "quit";
    }

    void qmlDialogClosesAndEndsTheWait()
    {
        QFETCH(QString, how);
        PanelScene scene;
        QVERIFY(scene.load());
        DQmlMessageDialog dialog;
        prepare(dialog, scene);
        QSignalSpy closedSignal(&dialog, &DQmlMessageDialog::closed);

        Observed observed;
        // Tracks the QML dialog after doModal returns, to prove that deferred deletion released
        // it.
        QPointer<QObject> shown;
        // Looks as soon as the dialog is up, however long a loaded machine
        // takes to show it; a dialog that never shows leaves the rescue below
        // to end the wait.
        QTimer whenShown;
        // Polls every 10 ms rather than waiting a fixed time, because a loaded machine can take
        // much longer to show the item.
        whenShown.setInterval(10);
        // The lambda runs inside doModal's event loop; using &dialog as the context object drops
        // the connection if the dialog goes first.
        connect(&whenShown, &QTimer::timeout, &dialog, [&] {
            QObject *object = dialog.dialogObject();
            auto *item = qobject_cast<QQuickItem *>(object);
            if (!item || !item->isVisible())
                return;
            whenShown.stop();
            shown = object;
            observed.seen = true;
            observed.title = object->property("title").toString();
            observed.text = object->property("text").toString();
            observed.button = object->property("button").toString();
            observed.visible = item->isVisible();
            observed.parentIsCanvas = item->parentItem() == scene.view.rootObject();
            observed.isModalObject = VModeManager::instance()->getObject() == object;
            // Each data row closes the dialog a different way; all of them must end doModal.
            if (how == "button") {
                auto *button = object->findChild<QQuickItem *>(QStringLiteral("dialogButton"));
                if (button) {
                    const QPointF centre =
                        button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
                    // mapToScene gives view coordinates, so the click lands on the centre of the
                    // button whatever its place in the canvas.
                    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, centre.toPoint());
                }
            } else if (how == "back") {
                QTest::keyRelease(&scene.view, Qt::Key_Back);
            } else if (how == "cancelObject") {
                VModeManager::instance()->cancelObject();
            } else if (how == "close") {
                dialog.close();
            } else {
                dialog.quit();
            }
        });
        whenShown.start();
        bool rescued = false; // a dialog that never closes must not hang the test
        // After patience(30000) this closes the dialog so doModal returns, and rescued then fails
        // the test instead of the test hanging.
        QTimer::singleShot(patience(30000), &dialog, [&] {
            rescued = true;
            dialog.close();
        });

        QVERIFY(dialog.doModal());
        QVERIFY(!rescued);
        QVERIFY(observed.seen);
        QCOMPARE(observed.title, QStringLiteral("Network Status"));
        QCOMPARE(observed.text, QStringLiteral("Connected to 127.0.0.1"));
        QCOMPARE(observed.button, QStringLiteral("OK"));
        QVERIFY(observed.visible);
        QVERIFY(observed.parentIsCanvas);
        QVERIFY(observed.isModalObject);

        QCOMPARE(dialog.dialogObject(), nullptr);
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
        // Of the five ways, only quit emits closed.
        QCOMPARE(closedSignal.count(), how == "quit" ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), patience()); // released by deferred deletion
    }

    void waitingDoesNotSpinAProcessor()
    {
        PanelScene scene;
        QVERIFY(scene.load());
        DQmlMessageDialog dialog;
        prepare(dialog, scene);
        // A second of the wait, from when the dialog is up. A wait that spins
        // keeps the thread running or ready to run all along; one that sleeps
        // uses next to no processor time. The share is taken of the time the
        // thread had a processor or could have used one, leaving out the
        // waits for a processor that a loaded machine adds.
        ThreadCpuTimer cpu;
        QElapsedTimer wall;
        // -1 shows that the measuring lambda never ran.
        qint64 cpuMs = -1;
        qint64 queuedMs = 0;
        qint64 wallMs = 0;
        QTimer measure;
        measure.setSingleShot(true);
        measure.setInterval(1000);
        connect(&measure, &QTimer::timeout, &dialog, [&] {
            cpuMs = cpu.elapsed();
            queuedMs = cpu.queued();
            wallMs = wall.elapsed();
            // Ends the wait once the measurement is taken; doModal then returns.
            VModeManager::instance()->cancelObject();
        });
        QTimer whenShown;
        whenShown.setInterval(10);
        connect(&whenShown, &QTimer::timeout, &dialog, [&] {
            auto *item = qobject_cast<QQuickItem *>(dialog.dialogObject());
            if (!item || !item->isVisible())
                return;
            whenShown.stop();
            // Timing starts once the dialog is visible, so loading and showing it are not counted.
            cpu.start();
            wall.start();
            measure.start();
        });
        whenShown.start();
        QVERIFY(dialog.doModal());
        QVERIFY(cpuMs >= 0);
        // Allows a little slack below the 1000 ms interval of the single-shot timer.
        QVERIFY(wallMs >= 900);
        // Example: 1000 ms of wall time with 200 ms spent waiting for a processor gives 800 ms
        // runnable, so cpuMs must stay below 240 ms; qMax keeps the divisor at least 1 ms.
        const qint64 runnableMs = qMax<qint64>(1, wallMs - queuedMs);
        QVERIFY2(double(cpuMs) < 0.3 * double(runnableMs),
                 qPrintable(QStringLiteral("%1 ms of processor time in %2 ms (%3 ms waiting for a processor)")
                                .arg(cpuMs)
                                .arg(wallMs)
                                .arg(queuedMs)));
    }

    void timersRunWhileTheDialogWaits()
    {
        PanelScene scene;
        QVERIFY(scene.load());
        DQmlMessageDialog dialog;
        prepare(dialog, scene);
        int ticks = 0;
        QTimer polling;
        polling.setInterval(20);
        connect(&polling, &QTimer::timeout, this, [&] {
            // At about 100 ms the fifth tick cancels the modal object; the ticks count only if
            // timers fire inside doModal's loop.
            if (++ticks == 5)
                VModeManager::instance()->cancelObject();
        });
        polling.start();
        QVERIFY(dialog.doModal());
        // Exactly five ticks: the test reads the count right after doModal returns, and the cancel
        // came on the fifth tick.
        QCOMPARE(ticks, 5);
    }

    void withoutADialogReturnsAtOnce_data()
    {
        QTest::addColumn<bool>("withContext");
        QTest::addColumn<QString>("path");
        QTest::newRow("no context") << false << DialogPath;
        QTest::newRow("file does not load") << true << "qrc:/qml/objects/Missing.qml";
    }

    void withoutADialogReturnsAtOnce()
    {
        QFETCH(bool, withContext);
        QFETCH(QString, path);
        PanelScene scene;
        QVERIFY(scene.load());
        DQmlMessageDialog dialog;
        prepare(dialog, scene);
        dialog.setPath(path);
        if (!withContext)
            dialog.setContext(nullptr);
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Message dialog not created"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(dialog.doModal());
        // A wait that did start would last until patience(5000) ran out and fail this check.
        QVERIFY(timer.elapsed() < patience(5000));
        QCOMPARE(dialog.dialogObject(), nullptr);
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
    }

    void secondDialogTakesTheModalState_data()
    {
        QTest::addColumn<bool>("closeFirstOne");
        QTest::newRow("close the first") << true;
        QTest::newRow("close the second") << false;
    }

    void secondDialogTakesTheModalState()
    {
        QFETCH(bool, closeFirstOne);
        PanelScene scene;
        QVERIFY(scene.load());
        DQmlMessageDialog first;
        DQmlMessageDialog second;
        prepare(first, scene);
        prepare(second, scene);
        // initialize creates the QML dialog and makes it the modal object without waiting, so the
        // test can inspect both dialogs side by side.
        first.initialize();
        QVERIFY(first.dialogObject());
        QCOMPARE(VModeManager::instance()->getObject(), first.dialogObject());
        // The second dialog replaces the first as the modal object, while the first keeps its own
        // QML dialog.
        second.initialize();
        QVERIFY(second.dialogObject());
        QCOMPARE(VModeManager::instance()->getObject(), second.dialogObject());

        (closeFirstOne ? first : second).close();
        // Closing either dialog clears the modal object, even when the other one is still up.
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
        QVERIFY((closeFirstOne ? second : first).dialogObject());
    }

    void destroyingTheDialogObjectReleasesItsQmlDialog()
    {
        PanelScene scene;
        QVERIFY(scene.load());
        QPointer<QObject> shown;
        {
            DQmlMessageDialog dialog;
            prepare(dialog, scene);
            dialog.initialize();
            shown = dialog.dialogObject();
            QVERIFY(shown);
        }
        // Destroying the dialog object must clear the modal object and release its QML dialog
        // through deferred deletion, checked on the next line.
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), patience());
    }
};

VANTOR_TEST_MAIN(TestDQmlMessageDialog)
#include "tst_DQmlMessageDialog.moc"
