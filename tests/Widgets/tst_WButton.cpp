/*
 * Exercises the WButton widget as a panel control builds it, checking both what reaches the device
 * and what the QML item shows. Most tests build a ButtonRig, which installs a widget factory in
 * the WDelegate singleton, attaches a recording protocol to a fake node, and feeds attributes and
 * widget keys to a CControl before calling init and picking out the button and its QML root. Tests
 * then press and release through outputPressed/outputReleased or real mouse events, inject device
 * replies through the control's transform, and compare the recorded bytes and texts with the
 * item's properties. The hold-off and pulse timers are found by object name and shortened so tests
 * need not wait their full interval. The rig destructor and the per-test cleanup flush deferred
 * deletes, so widgets from one test never outlive its scene.
 */
#include "FakeHardwareNode.h"
#include "MessageLog.h"
#include "Patience.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CAttributes.h"
#include "Controls/CCanvas.h"
#include "Controls/CControl.h"
#include "Model/MModel.h"
#include "Transforms/TTransform.h"
#include "Widgets/WButton.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Records every value a widget sends and every query a control makes: the
// byte the widget handed to the transform and the device text it became.
class SendRecordingProtocol : public RecordingProtocol
{
public:
    // Both the byte and the text are read before the accepts check, so a refused send still reads
    // the transform but records nothing, and false reports that nothing was queued.
    bool send(TTransform *transform) override
    {
        // These defaults stand if getData leaves either value untouched.
        unsigned char byte = 0;
        QString text;
        transform->getData(byte);
        transform->getData(text);
        if (!accepts)
            return false;
        sentBytes.append(byte);
        sentTexts.append(text);
        return true;
    }
    // Only counts calls; initialisationQueriesOnce expects exactly one after init and none from
    // presses.
    bool receive(TTransform *) override
    {
        ++queries;
        return true;
    }

    // sentBytes and sentTexts grow together, one entry per accepted send, so index i of each
    // describes the same send.
    QList<int> sentBytes;
    QStringList sentTexts;
    int queries = 0;
    // False stands for a device that is offline: nothing is queued.
    bool accepts = true;
};

using Keys = QList<QPair<QString, QString>>;

// One button control read from keys, initialised like a panel control: a
// node with the recording protocol, a "chrL" transform over the value set,
// and a real QmlButton.qml item from the factory.
class ButtonRig
{
public:
    // The value set defaults to "F,O", where F is index 0 and O is index 1; withWindow is passed
    // to WidgetScene, and only the mouse test asks for a real window.
    explicit ButtonRig(const Keys &keys, const QString &set = QStringLiteral("F,O"), bool withWindow = false)
        : scene(withWindow), node(QStringLiteral("Mute 1"))
    {
        // The factory is installed before any widget key reaches the control, so every widget the
        // control creates during processWidget, terminateWidget or init is built with this factory
        // and engine context.
        auto *factory = new WWidgetFactory;
        factory->setContext(scene.engine()->rootContext());
        // Parenting to the scene's container makes the scene own the factory, so it is deleted
        // when the scene is destroyed.
        factory->setParent(scene.container());
        WDelegate::instance()->setFactory(factory);

        // The protocol goes on the node before the node goes on the control, so the control's
        // first query at init already lands in the recorder.
        node.setProtocol(&protocol);
        control = std::make_unique<CControl>();
        control->setNode(&node);
        control->setTitle(QStringLiteral("Mute"));
        control->setType(QStringLiteral("Button"));
        // The "list" block gets the transform and the value set, and terminateAttributes closes it
        // before any widget key arrives.
        QString block = QStringLiteral("list");
        attribute(block, QStringLiteral("transform"), QStringLiteral("chrL"));
        attribute(block, QStringLiteral("set"), set);
        control->terminateAttributes(block);

        QString keyword = QStringLiteral("button");
        for (const auto &entry : keys) {
            // Copied into a local so processWidget gets a modifiable QString rather than the const
            // entry.
            QString key = entry.first;
            control->processWidget(keyword, key, entry.second);
        }
        control->terminateWidget(keyword);
        control->init();
        // findWidget may give something other than a WButton, in which case both pointers stay
        // null; every test checks button before using root.
        button = qobject_cast<WButton *>(control->findWidget(keyword));
        if (button)
            root = qobject_cast<QQuickItem *>(button->getWidget());
    }

    // The control goes first so its widget dies while the factory is still installed; the
    // singleton is then cleared so later tests cannot reach this factory, which dies with the
    // scene, and deferred deletes run before the members are destroyed.
    ~ButtonRig()
    {
        control.reset();
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The key is copied for the same reason as in the constructor; the block string is passed by
    // reference and is shared across calls.
    void attribute(QString &block, const QString &key, const QString &value)
    {
        QString name = key;
        control->processAttributes(block, name, value);
    }

    // A device reply as the protocol would route it to the transform.
    void reply(const QString &text)
    {
        QString copy = text;
        // Goes through the control's transform, the same one the button uses (see
        // initialisationQueriesOnce), so it exercises the path a real reply takes.
        control->getTransform()->replyData(copy);
    }

    void endHoldOff() { button->findChild<QTimer *>(QStringLiteral("holdOffTimer"))->stop(); }

    // Reads the QML item's look, which can differ from the widget's own isChecked(); several tests
    // compare both.
    bool shownChecked() const { return root->property("checked").toBool(); }

    // Declared first, so it is destroyed last, after the control, protocol and node it outlives.
    WidgetScene scene;
    FakeHardwareNode node;
    SendRecordingProtocol protocol;
    std::unique_ptr<CControl> control;
    WButton *button = nullptr;
    QQuickItem *root = nullptr;
};

} // namespace

// Each private slot is a QtTest case; a slot ending in _data supplies the rows for the test of the
// same name, and cleanup runs after every test.
class TestWButton : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void pressAndReleaseSend_data();
    void pressAndReleaseSend();
    void initialisationQueriesOnce();
    void replyShowsWithoutEcho_data();
    void replyShowsWithoutEcho();
    void holdOffDropsRepliesAfterPressAndRelease();
    void pulseReturnsItsLook();
    void mouseOnTheQmlItemReachesTheDevice();
    void setupButtonOpensTheDesktopMenu();
    void keysSetTheQmlItem_data();
    void keysSetTheQmlItem();
    void logicChannelsTakeTheSecondIndex_data();
    void logicChannelsTakeTheSecondIndex();
    void imageNames_data();
    void imageNames();
    void connectionIndicator_data();
    void connectionIndicator();
    void shownPictureAndTextFollowEveryChange();
    void withoutTransformOrProtocolNothingIsSent();
    void missingLetterSendsNothingAndWarnsOnce_data();
    void missingLetterSendsNothingAndWarnsOnce();
    void replyDuringHoldOffIsShownWhenItEnds();
    void pressThatSendsNothingKeepsTheDeviceState();
    void modelGivesSkinImagesAndTheIndicator();
};

void TestWButton::cleanup()
{
    // Flushes widgets scheduled with deleteLater so they do not leak into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWButton::pressAndReleaseSend_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("buttonType");
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("startChecked");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("checkedAfterPress");
    QTest::addColumn<bool>("checkedAfterRelease");

    // The sent byte is the letter's position in the set: in "F,O" the reply O is 1, so an
    // alternating button that starts off sends 1 with text "O" and stays on after the release.
    QTest::newRow("alternating off") << "alternating"
                                     << ""
                                     << "F,O" << false << QList<int>{1} << QStringList{"O"} << true << true;
    QTest::newRow("alternating on") << "alternating"
                                    << ""
                                    << "F,O" << true << QList<int>{0} << QStringList{"F"} << false << false;
    // A sequence sends the opposite on press and the original on release, so from off it sends 1
    // then 0 and ends off again.
    QTest::newRow("sequence off") << "sequence"
                                  << ""
                                  << "F,O" << false << QList<int>{1, 0} << QStringList{"O", "F"} << true
                                  << false;
    QTest::newRow("sequence on") << "sequence"
                                 << ""
                                 << "F,O" << true << QList<int>{0, 1} << QStringList{"F", "O"} << false
                                 << true;
    // sendOthenF always sends 1 then 0, whatever the start state; with the mute type the look
    // returns to off.
    QTest::newRow("sendOthenF") << "sendOthenF"
                                << "mute"
                                << "F,O" << false << QList<int>{1, 0} << QStringList{"O", "F"} << true
                                << false;
    // A logic channel that was off stays on after the release, but 0 still goes out.
    QTest::newRow("sendOthenF logic channel off")
        << "sendOthenF"
        << "logicChannel"
        << "F,O" << false << QList<int>{1, 0} << QStringList{"O", "F"} << true << true;
    // From on, the logic channel shows on after the press and off after the release, the reverse
    // of the row above.
    QTest::newRow("sendOthenF logic channel on")
        << "sendOthenF"
        << "logicChannel"
        << "F,O" << true << QList<int>{1, 0} << QStringList{"O", "F"} << true << false;
    // In "U,M,T" the letter T sits at index 2, so the toggle sends 2.
    QTest::newRow("toggle") << "toggle"
                            << ""
                            << "U,M,T" << false << QList<int>{2} << QStringList{"T"} << true << true;
    // No "T" in the set: nothing goes out, and nothing changes on screen.
    QTest::newRow("toggle without T") << "toggle"
                                      << ""
                                      << "F,O" << false << QList<int>{} << QStringList{} << false << false;
    // In "F,P" the letter P is index 1.
    QTest::newRow("pulse") << "pulse"
                           << ""
                           << "F,P" << false << QList<int>{1} << QStringList{"P"} << true << true;
    QTest::newRow("none") << "none"
                          << ""
                          << "F,O" << false << QList<int>{} << QStringList{} << false << false;
    // The setup and connection-status actions send nothing and leave the look off through a press
    // and a release.
    QTest::newRow("setup menu") << "showSetupMenu"
                                << "setup"
                                << "F,O" << false << QList<int>{} << QStringList{} << false << false;
    QTest::newRow("connection status") << "showConnectionStatus"
                                       << "connectionIndicator"
                                       << "F,O" << false << QList<int>{} << QStringList{} << false << false;
    // An unknown action text leaves the default, alternating.
    QTest::newRow("unknown action") << "Toggle"
                                    << ""
                                    << "F,O" << false << QList<int>{1} << QStringList{"O"} << true << true;
}

void TestWButton::pressAndReleaseSend()
{
    QFETCH(QString, action);
    QFETCH(QString, buttonType);
    QFETCH(QString, set);
    QFETCH(bool, startChecked);
    QFETCH(QList<int>, sent);
    QFETCH(QStringList, texts);
    QFETCH(bool, checkedAfterPress);
    QFETCH(bool, checkedAfterRelease);

    // An x key goes in with the action so the rig sees more than one widget key; buttonType is
    // added only for rows that name one.
    Keys keys{{"x", "10"}, {"action", action}};
    if (!buttonType.isEmpty())
        keys.append({"buttonType", buttonType});
    ButtonRig rig(keys, set);
    QVERIFY(rig.button);
    QCOMPARE(rig.shownChecked(), false);
    // The warning is expected only for the toggle row whose set lacks T; ignoreMessage has to be
    // armed before the press that logs it.
    if (action == QLatin1String("toggle") && !set.split(QLatin1Char(',')).contains(QStringLiteral("T")))
        QTest::ignoreMessage(QtWarningMsg, "WButton: the value set has no T - this button sends nothing.");
    if (startChecked) {
        // Starts the button on through a device reply rather than a press, so nothing is recorded
        // before the press under test.
        rig.reply(QStringLiteral("O"));
        QCOMPARE(rig.shownChecked(), true);
    }

    rig.button->outputPressed();
    QCOMPARE(rig.shownChecked(), checkedAfterPress);
    rig.button->outputReleased();
    QCOMPARE(rig.shownChecked(), checkedAfterRelease);
    // The widget's own state must agree with the look after the release.
    QCOMPARE(rig.button->isChecked(), checkedAfterRelease);

    QCOMPARE(rig.protocol.sentBytes, sent);
    QCOMPARE(rig.protocol.sentTexts, texts);
}

// Init alone must cause exactly one query and no send.
void TestWButton::initialisationQueriesOnce()
{
    ButtonRig rig(Keys{{"action", "alternating"}});
    QVERIFY(rig.button);
    // The control asked the device for its first state; the widget sent nothing.
    QCOMPARE(rig.protocol.queries, 1);
    QVERIFY(rig.protocol.sentBytes.isEmpty());
    // The button must share the control's transform, protocol and node rather than hold its own.
    QCOMPARE(rig.button->getTransform(), rig.control->getTransform());
    QCOMPARE(rig.button->getProtocol(), &rig.protocol);
    QCOMPARE(rig.button->getNode(), &rig.node);
}

void TestWButton::replyShowsWithoutEcho_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<bool>("shown");

    QTest::newRow("on") << "F,O" << QStringList{"O"} << true;
    QTest::newRow("on then off") << "F,O" << QStringList{"O", "F"} << false;
    // The lowest bit of the reply byte decides what is shown.
    QTest::newRow("byte 2") << "A,B,C,D" << QStringList{"C"} << false;
    QTest::newRow("byte 3") << "A,B,C,D" << QStringList{"D"} << true;
    // A reply outside the set keeps the last one.
    QTest::newRow("unknown reply") << "F,O" << QStringList{"O", "X"} << true;
}

void TestWButton::replyShowsWithoutEcho()
{
    QFETCH(QString, set);
    QFETCH(QStringList, replies);
    QFETCH(bool, shown);

    ButtonRig rig(Keys{{"action", "alternating"}}, set);
    QVERIFY(rig.button);
    // Whatever the QML file does when "checked" changes, nothing goes back.
    QObject::connect(rig.root, SIGNAL(checkedChanged()), rig.button, SLOT(outputPressed()));

    for (const QString &reply : replies) {
        // Only the X reply logs the not-in-set warning.
        if (reply == QLatin1String("X"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not in the set"));
        rig.reply(reply);
    }
    QCOMPARE(rig.shownChecked(), shown);
    QVERIFY(rig.protocol.sentBytes.isEmpty());
    QVERIFY(rig.button->isSendEnabled());

    // A real press afterwards sends the opposite of what is shown.
    QObject::disconnect(rig.root, SIGNAL(checkedChanged()), rig.button, SLOT(outputPressed()));
    rig.button->outputPressed();
    // If the last reply showed on, the press sends 0 (F); otherwise it sends 1 (O).
    QCOMPARE(rig.protocol.sentBytes, QList<int>{shown ? 0 : 1});
}

void TestWButton::holdOffDropsRepliesAfterPressAndRelease()
{
    ButtonRig rig(Keys{{"action", "alternating"}});
    QVERIFY(rig.button);
    auto *holdOff = rig.button->findChild<QTimer *>(QStringLiteral("holdOffTimer"));
    QVERIFY(holdOff);
    // The hold-off is a single 5000 ms shot.
    QCOMPARE(holdOff->interval(), 5000);
    QVERIFY(holdOff->isSingleShot());

    // The alternating press sends 1 and shows on, which also starts the hold-off.
    rig.button->outputPressed();
    QVERIFY(rig.button->isHoldOffActive());
    // A stale "off" within the hold-off does not flip the button back.
    rig.reply(QStringLiteral("F"));
    QCOMPARE(rig.shownChecked(), true);

    // The release keeps the hold-off running, so a second stale reply is also ignored.
    rig.button->outputReleased();
    QVERIFY(rig.button->isHoldOffActive());
    rig.reply(QStringLiteral("F"));
    QCOMPARE(rig.shownChecked(), true);

    // After the hold-off the next reply is shown again.
    holdOff->setInterval(20);
    holdOff->start();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.button->isHoldOffActive(), patience(5000));
    rig.reply(QStringLiteral("F"));
    QCOMPARE(rig.shownChecked(), false);
    // Only the press sent anything; the alternating release and the replies added nothing.
    QCOMPARE(rig.protocol.sentBytes, QList<int>{1});
}

void TestWButton::pulseReturnsItsLook()
{
    ButtonRig rig(Keys{{"action", "pulse"}}, QStringLiteral("F,P"));
    QVERIFY(rig.button);
    auto *pulse = rig.button->findChild<QTimer *>(QStringLiteral("pulseTimer"));
    QVERIFY(pulse);
    // The pulse timer runs for 200 ms.
    QCOMPARE(pulse->interval(), 200);

    rig.button->outputPressed();
    QCOMPARE(rig.shownChecked(), true);
    QVERIFY(rig.button->isPulseActive());
    // A second press within the pulse sends again but does not restart it.
    const int remaining = pulse->remainingTime();
    rig.button->outputPressed();
    QVERIFY(pulse->remainingTime() <= remaining);
    QCOMPARE(rig.protocol.sentBytes, (QList<int>{1, 1}));

    // Waits for the 200 ms pulse to end on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.button->isPulseActive(), patience(5000));
    // The look flips back; nothing more is sent.
    QCOMPARE(rig.shownChecked(), true);
    QCOMPARE(rig.protocol.sentBytes.size(), 2);
}

void TestWButton::mouseOnTheQmlItemReachesTheDevice()
{
    // The item spans x 20 to 120 and y 30 to 70, so its centre is (70, 50); a real window is
    // needed for mouse events.
    ButtonRig rig(Keys{{"x", "20"}, {"y", "30"}, {"width", "100"}, {"height", "40"}, {"action", "sequence"}},
                  QStringLiteral("F,O"), true);
    QVERIFY(rig.button);
    // The control is made visible so the QML item can receive the mouse events.
    rig.control->setVisible(true);
    QVERIFY(rig.root->isVisible());
    rig.scene.window()->show();

    const QPoint centre(70, 50);
    QTest::mousePress(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, centre);
    // QTRY polls because the event reaches the widget and the protocol through the event loop, not
    // within the mousePress call.
    QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.sentTexts, QStringList{"O"}, patience());
    QCOMPARE(rig.shownChecked(), true);
    QTest::mouseRelease(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.sentTexts, (QStringList{"O", "F"}), patience());
    QCOMPARE(rig.shownChecked(), false);

    // Outside the button nothing happens.
    QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    QCOMPARE(rig.protocol.sentTexts.size(), 2);
}

void TestWButton::setupButtonOpensTheDesktopMenu()
{
    WidgetScene scene(true);
    // The fixture QML host counts menu openings in its setupMenuOpened property, which the test
    // reads after the click.
    QQmlComponent component(scene.engine(), QUrl::fromLocalFile(scene.fixturePath(
                                                QStringLiteral("Widgets/fixtures/SetupMenuHost.qml"))));
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY(host);
    host->setParentItem(scene.container());
    // The factory is moved under the host item, so the button it creates next lives below the host
    // in the object tree.
    scene.factory()->setParent(host.get());

    auto *button = qobject_cast<WButton *>(scene.create(QStringLiteral("button")));
    QVERIFY(button);
    SendRecordingProtocol protocol;
    // Only a protocol is set, with no node or transform, since a setup button is expected to send
    // nothing.
    button->setProtocol(&protocol);
    for (const auto &[key, value] : Keys{{"width", "80"}, {"height", "40"}, {"action", "showSetupMenu"}}) {
        QString name = key;
        button->process(name, value);
    }
    button->setVisible(true);
    scene.window()->show();

    // (40, 20) is the centre of the 80 by 40 item at the origin.
    QTest::mouseClick(scene.window(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    // A count of 1 means the single click opened the menu once.
    QTRY_COMPARE_WITH_TIMEOUT(host->property("setupMenuOpened").toInt(), 1, patience());
    QVERIFY(protocol.sentBytes.isEmpty());
    QCOMPARE(button->isChecked(), false);
    // The release still reaches the widget: it starts the hold-off.
    QVERIFY(button->isHoldOffActive());
}

void TestWButton::keysSetTheQmlItem_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // The taken column is what process returns, and property names the QML item property read back
    // afterwards.
    QTest::newRow("title on") << "title"
                              << "Mute" << true << "onText" << QVariant("Mute");
    QTest::newRow("title off") << "title"
                               << "Mute" << true << "offText" << QVariant("Mute");
    QTest::newRow("title has text") << "title"
                                    << "Mute" << true << "hasText" << QVariant(true);
    // *LABEL* is replaced by the node's name, "Mute 1"; *Channel* becomes "Ch1" in the row below,
    // while partialText keeps its placeholder as given.
    QTest::newRow("ontext label") << "ontext"
                                  << "*LABEL* on" << true << "onText" << QVariant("Mute 1 on");
    QTest::newRow("offtext channel") << "offtext"
                                     << "*Channel* Toggle" << true << "offText" << QVariant("Ch1 Toggle");
    QTest::newRow("partialText as is") << "partialText"
                                       << "*LABEL*" << true << "partialText" << QVariant("*LABEL*");
    QTest::newRow("onimage plain") << "onimage"
                                   << "led_on" << true << "onImage" << QVariant("../images/ledOn.png");
    // green_led_off also contains led_off, so the green match has to be tried before the red one.
    QTest::newRow("offimage green before red")
        << "offimage"
        << "green_led_off" << true << "offImage" << QVariant("../images/ledOffGreen.png");
    // A skin image needs the model; without one the path is empty.
    QTest::newRow("skin image without model") << "offimage"
                                              << "reset_all" << true << "offImage" << QVariant("");
    // Neither a remote image nor a remote image inside the text is loaded.
    QTest::newRow("remote image") << "onimage"
                                  << "http://127.0.0.1:8080/x.png" << true << "onImage" << QVariant("");
    QTest::newRow("remote image in title")
        << "title"
        << "Mute<img src=\"http://127.0.0.1/x.png\">" << true << "onText" << QVariant("Mute");
    QTest::newRow("own image") << "partialImage"
                               << "pictures/amber.png" << true << "partialImage"
                               << QVariant("pictures/amber.png");
    QTest::newRow("has image") << "onimage"
                               << "x.png" << true << "hasImage" << QVariant(true);
    QTest::newRow("imagesize") << "imagesize"
                               << "0.75" << true << "imageSize" << QVariant(0.75);
    QTest::newRow("hasBorder") << "hasBorder"
                               << "1" << true << "hasBorder" << QVariant(true);
    // "yes" is not a number, so hasBorder ends false even though the key is taken.
    QTest::newRow("hasBorder no number") << "hasBorder"
                                         << "yes" << true << "hasBorder" << QVariant(false);
    QTest::newRow("sequence") << "action"
                              << "sendOthenF" << true << "isSequence" << QVariant(true);
    QTest::newRow("not sequence") << "action"
                                  << "toggle" << true << "isSequence" << QVariant(false);
    QTest::newRow("setup") << "action"
                           << "showSetupMenu" << true << "isSetupButton" << QVariant(true);
    QTest::newRow("tristate") << "action"
                              << "showConnectionStatus" << true << "isTristateButton" << QVariant(true);
    QTest::newRow("x") << "x"
                       << "12.5" << true << "x" << QVariant(12.5);
    // An integer text still gives a double property, compared as 3.0.
    QTest::newRow("z") << "z"
                       << "3" << true << "z" << QVariant(3.0);
    // Keys are compared exactly; the fraction keys are not a button's.
    QTest::newRow("onText upper") << "onText"
                                  << "On" << false << "onText" << QVariant("");
    QTest::newRow("X upper") << "X"
                             << "5" << false << "x" << QVariant(0.0);
    QTest::newRow("xfract") << "xfract"
                            << "0.5" << false << "x" << QVariant(0.0);
}

void TestWButton::keysSetTheQmlItem()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, taken);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    ButtonRig rig(Keys{{"action", "alternating"}});
    QVERIFY(rig.button);
    // Only the remote-image rows log the not-loaded warning.
    if (value.contains(QLatin1String("http://")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not loaded\\.$"));
    QCOMPARE(rig.button->process(key, value), taken);
    // The property is read by name from the column.
    const QVariant actual = rig.root->property(property.toLatin1().constData());
    // Doubles are compared as numbers so an int or float variant of the same value still matches;
    // QCOMPARE on doubles is fuzzy.
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(actual.toDouble(), expected.toDouble());
    else
        QCOMPARE(actual, expected);
}

void TestWButton::logicChannelsTakeTheSecondIndex_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("index2");
    QTest::addColumn<QString>("channel");

    // With index2 preset to 7 and a control count of 4: a logic channel takes its channel, 3;
    // logicSet takes count plus 1, 5; logicReset count plus 2, 6; a later channel key overrides,
    // 9; a non-numeric channel gives 0; mute leaves 7.
    QTest::newRow("logic channel") << Keys{{"buttonType", "logicChannel"}, {"channel", "3"}} << 3 << "3";
    // The node's control count is 4 in the rig.
    QTest::newRow("logic set") << Keys{{"buttonType", "logicSet"}} << 5 << "5";
    QTest::newRow("logic reset") << Keys{{"buttonType", "logicReset"}} << 6 << "6";
    QTest::newRow("later channel wins") << Keys{{"buttonType", "logicSet"}, {"channel", "9"}} << 9 << "9";
    QTest::newRow("channel no number") << Keys{{"buttonType", "logicChannel"}, {"channel", "A"}} << 0 << "A";
    QTest::newRow("mute keeps index") << Keys{{"buttonType", "mute"}, {"channel", "3"}} << 7 << "3";
}

void TestWButton::logicChannelsTakeTheSecondIndex()
{
    QFETCH(Keys, keys);
    QFETCH(int, index2);
    QFETCH(QString, channel);

    // The control count comes from the design; the fake node takes it here.
    class CountedNode : public FakeHardwareNode
    {
    public:
        // m_controlCount is set directly in the node subclass.
        CountedNode() { m_controlCount = 4; }
    };

    WidgetScene scene;
    auto *factory = new WWidgetFactory;
    factory->setContext(scene.engine()->rootContext());
    factory->setParent(scene.container());
    // Installed in the singleton by hand here since no ButtonRig is used; it is cleared again at
    // the end.
    WDelegate::instance()->setFactory(factory);
    CountedNode node;
    {
        CControl control;
        control.setNode(&node);
        QString block = QStringLiteral("list");
        QString key = QStringLiteral("index2");
        // Sets index2 to 7 before any widget key, so the rows can show whether the button type
        // replaces it.
        control.processAttributes(block, key, QStringLiteral("7"));
        QString keyword = QStringLiteral("button");
        for (const auto &entry : keys) {
            QString name = entry.first;
            control.processWidget(keyword, name, entry.second);
        }
        control.terminateWidget(keyword);
        // Only the row with channel "A" logs the conversion warning.
        if (channel == QLatin1String("A"))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("m_channel is not convertable to int. Value is: "));
        // No transform attribute here: the control hands the button none.
        QTest::ignoreMessage(QtWarningMsg, "Setting a null TTranform on WButton.");
        // Init is where the logic button types fix index2 and the button's channel, so both are
        // checked after it.
        control.init();
        auto *button = qobject_cast<WButton *>(control.findWidget(keyword));
        QVERIFY(button);
        QCOMPARE(button->getChannel(), channel);
        QCOMPARE(control.getAttributes()->getIndex2(), index2);
    }
    WDelegate::instance()->setFactory(nullptr);
}

void TestWButton::imageNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");

    QTest::newRow("mute on follows the accent") << "../images/skins/Accent/Blue/mute_on.png"
                                                << "../images/skins/Accent/Red/mute_on.png";
    QTest::newRow("mute off follows the skin") << "mute_off"
                                               << "../images/skins/Dark/mute_off.png";
    // reset_all also contains "set_all"'s letters, so reset has to be matched before set.
    QTest::newRow("reset before set") << "reset_all"
                                      << "../images/skins/Dark/resetAll.png";
    QTest::newRow("set") << "set_all"
                         << "../images/skins/Dark/setAll.png";
    QTest::newRow("green led") << "green_led_off"
                               << "../images/ledOffGreen.png";
    QTest::newRow("red led") << "led_off"
                             << "../images/ledOffRed.png";
    QTest::newRow("setup") << "setup_button"
                           << "../images/skins/Dark/menu.png";
    QTest::newRow("indicator partial") << "connection_indicator_partial"
                                       << "../images/skins/Dark/indicator_ylw.png";
    // Matching is case-sensitive, so an upper-case name and an own path come back unchanged.
    QTest::newRow("case differs") << "MUTE_ON"
                                  << "MUTE_ON";
    QTest::newRow("own") << "room/logo.png"
                         << "room/logo.png";
}

void TestWButton::imageNames()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    // Skin "Dark" and accent "Red" are fixed here, so accent paths are rewritten to Red and skin
    // names resolve under skins/Dark.
    QCOMPARE(WButton::imagePathFor(text, true, QStringLiteral("Dark"), QStringLiteral("Red")), path);
}

void TestWButton::connectionIndicator_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("partial");

    // An indicator is marked by its action or by its type alone.
    const QList<QPair<const char *, Keys>> kinds{
        {"action", Keys{{"action", "showConnectionStatus"}}},
        {"type", Keys{{"action", "alternating"}, {"buttonType", "connectionIndicator"}}},
        {"type first", Keys{{"buttonType", "connectionIndicator"}, {"action", "sequence"}}}};
    for (const auto &[kind, keys] : kinds) {
        const QByteArray name(kind);
        // A path with "grn" shows checked, "ylw" shows the partial state, and "red" shows neither.
        QTest::newRow(name + ", all") << keys << "../../images/skins/Dark/indicator_grn.png" << true << false;
        QTest::newRow(name + ", some")
            << keys << "../../images/skins/Dark/indicator_ylw.png" << false << true;
        QTest::newRow(name + ", none")
            << keys << "../../images/skins/Dark/indicator_red.png" << false << false;
        // "GRN" in upper case matches no colour, so it shows neither checked nor partial.
        QTest::newRow(name + ", case differs")
            << keys << "../../images/skins/Dark/indicator_GRN.png" << false << false;
    }
}

void TestWButton::connectionIndicator()
{
    QFETCH(Keys, keys);
    QFETCH(QString, path);
    QFETCH(bool, checked);
    QFETCH(bool, partial);

    ButtonRig rig(keys);
    QVERIFY(rig.button);
    QVERIFY(rig.button->isConnectionIndicator());
    QCOMPARE(rig.root->property("isTristateButton").toBool(), true);
    // The path is handed straight to the button instead of coming from a model.
    rig.button->showConnectionIndicator(path);
    QCOMPARE(rig.shownChecked(), checked);
    QCOMPARE(rig.root->property("isPartialStateActive").toBool(), partial);
    // The indicator never sends, nor does a press or release change it.
    rig.button->outputPressed();
    rig.button->outputReleased();
    QVERIFY(rig.protocol.sentBytes.isEmpty());
    QCOMPARE(rig.shownChecked(), checked);
}

// The picture and text shown follow the keys as they come, before any reply,
// and every reply and press after them.
void TestWButton::shownPictureAndTextFollowEveryChange()
{
    ButtonRig rig(Keys{{"action", "alternating"}, {"onimage", "led_on"}, {"offimage", "led_off"}});
    QVERIFY(rig.button);
    // The off image is already shown before any reply, since a new button starts off.
    QCOMPARE(rig.root->property("shownImage").toString(), QStringLiteral("../images/ledOffRed.png"));
    QString key = QStringLiteral("offimage");
    // Changing the off image while off updates the shown picture at once.
    rig.button->process(key, QStringLiteral("green_led_off"));
    QCOMPARE(rig.root->property("shownImage").toString(), QStringLiteral("../images/ledOffGreen.png"));
    key = QStringLiteral("offtext");
    rig.button->process(key, QStringLiteral("Off"));
    QCOMPARE(rig.root->property("shownText").toString(), QStringLiteral("Off"));

    // A first reply of "off" changes nothing; "on" and "off" again follow.
    rig.reply(QStringLiteral("F"));
    QCOMPARE(rig.root->property("shownImage").toString(), QStringLiteral("../images/ledOffGreen.png"));
    rig.reply(QStringLiteral("O"));
    QCOMPARE(rig.root->property("shownImage").toString(), QStringLiteral("../images/ledOn.png"));
    rig.reply(QStringLiteral("F"));
    QCOMPARE(rig.root->property("shownImage").toString(), QStringLiteral("../images/ledOffGreen.png"));
    rig.button->outputPressed();
    QCOMPARE(rig.root->property("shownImage").toString(), QStringLiteral("../images/ledOn.png"));

    // An indicator's partial state shows the partial picture, or the off one without it.
    ButtonRig indicator(Keys{{"action", "showConnectionStatus"},
                             {"offimage", "led_off"},
                             {"partialImage", "red_led"},
                             {"partialText", "Some"},
                             {"offtext", "None"}});
    QVERIFY(indicator.button);
    QCOMPARE(indicator.root->property("shownImage").toString(), QStringLiteral("../images/ledOffRed.png"));
    // The ylw path puts the indicator in its partial state, so the partial image red_led shows as
    // ledRed.png with the partial text.
    indicator.button->showConnectionIndicator(QStringLiteral("indicator_ylw.png"));
    QCOMPARE(indicator.root->property("shownImage").toString(), QStringLiteral("../images/ledRed.png"));
    QCOMPARE(indicator.root->property("shownText").toString(), QStringLiteral("Some"));
    key = QStringLiteral("partialImage");
    // Clearing the partial image makes the partial state fall back to the off image.
    indicator.button->process(key, QString());
    QCOMPARE(indicator.root->property("shownImage").toString(), QStringLiteral("../images/ledOffRed.png"));
}

void TestWButton::withoutTransformOrProtocolNothingIsSent()
{
    WidgetScene scene;
    // A button created straight from the scene has no transform, so a press can only warn.
    auto *button = qobject_cast<WButton *>(scene.create(QStringLiteral("button")));
    QVERIFY(button);
    SendRecordingProtocol protocol;
    button->setProtocol(&protocol);

    QTest::ignoreMessage(QtWarningMsg, "WButton press on a button with no TTransform.");
    button->outputPressed();
    // Nothing went out, so nothing changes on screen.
    QCOMPARE(button->getWidget()->property("checked").toBool(), false);
    QVERIFY(protocol.sentBytes.isEmpty());

    // A WButton built without the factory has no QML item, and the press warns about that instead
    // of sending.
    WButton loose;
    QTest::ignoreMessage(QtWarningMsg, "WButton::m_pWidget is null on button press.");
    loose.outputPressed();
    QTest::ignoreMessage(QtWarningMsg, "Setting a null TTranform on WButton.");
    // Setting a null transform is allowed but logs a warning.
    loose.setTransform(nullptr);
}

void TestWButton::modelGivesSkinImagesAndTheIndicator()
{
    // The canvas gives the model its skin and accent, so skin names resolve under Dark and accent
    // paths under Red.
    CCanvas canvas;
    QString key = QStringLiteral("skin");
    canvas.processAttributes(key, QStringLiteral("Dark"));
    key = QStringLiteral("accent");
    canvas.processAttributes(key, QStringLiteral("Red"));
    auto model = std::make_unique<MModel>();
    model->setCanvas(&canvas);
    {
        ButtonRig images(Keys{{"action", "alternating"}});
        QVERIFY(images.button);
        // Giving the control the model is what lets a skin image name resolve, unlike the row
        // without a model in keysSetTheQmlItem.
        images.control->setModel(model.get());
        QString name = QStringLiteral("offimage");
        images.button->process(name, QStringLiteral("mute_off"));
        QCOMPARE(images.root->property("offImage").toString(),
                 QStringLiteral("../images/skins/Dark/mute_off.png"));
        name = QStringLiteral("onimage");
        images.button->process(name, QStringLiteral("../images/skins/Accent/Blue/mute_on.png"));
        QCOMPARE(images.root->property("onImage").toString(),
                 QStringLiteral("../images/skins/Accent/Red/mute_on.png"));

        // The indicator shows the model's last choice at once and on every change.
        ButtonRig indicator(Keys{{"action", "showConnectionStatus"}});
        QVERIFY(indicator.button);
        indicator.control->setModel(model.get());
        indicator.button->connectModelSignalSlots(model.get());
        // The last indicator path is held by MModel itself, so the test reads it instead of
        // assuming a colour.
        const bool allUp = MModel::getLastConnectionIndicatorPath().contains(QLatin1String("grn"));
        QCOMPARE(indicator.shownChecked(), allUp);
        indicator.button->showConnectionIndicator(QStringLiteral("indicator_ylw.png"));
        QCOMPARE(indicator.root->property("isPartialStateActive").toBool(), true);
        // After the change signal the partial state must follow the model's last path again,
        // overriding the ylw set just above.
        emit model->changedStatusIndicator();
        QCOMPARE(indicator.root->property("isPartialStateActive").toBool(),
                 MModel::getLastConnectionIndicatorPath().contains(QLatin1String("ylw")));
        QCOMPARE(indicator.shownChecked(), allUp);
    }
    // The rigs have already gone at the end of the inner scope; the model goes next, the canvas is
    // detached from it, and deferred deletes are flushed.
    model.reset();
    canvas.setModel(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The default set "F,O" has neither T nor P, so both actions lack their letter.
void TestWButton::missingLetterSendsNothingAndWarnsOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("letter");
    QTest::newRow("toggle") << "toggle"
                            << "T";
    QTest::newRow("pulse") << "pulse"
                           << "P";
}

void TestWButton::missingLetterSendsNothingAndWarnsOnce()
{
    QFETCH(QString, action);
    QFETCH(QString, letter);

    ButtonRig rig(Keys{{"action", action}}, QStringLiteral("F,O"));
    QVERIFY(rig.button);
    // The log only captures messages from this point, after the rig's own init.
    MessageLog log;
    for (int press = 0; press < 3; ++press) {
        rig.button->outputPressed();
        rig.button->outputReleased();
    }
    QVERIFY(rig.protocol.sentBytes.isEmpty());
    // Three press-and-release pairs must produce exactly one matching warning.
    QCOMPARE(log.count(QStringLiteral("the value set has no ") + letter), 1);
    QCOMPARE(rig.shownChecked(), false);
    // The pulse timer must not start when nothing was sent.
    QVERIFY(!rig.button->isPulseActive());
}

void TestWButton::replyDuringHoldOffIsShownWhenItEnds()
{
    ButtonRig rig(Keys{{"action", "alternating"}});
    QVERIFY(rig.button);
    rig.button->outputPressed();
    QCOMPARE(rig.shownChecked(), true);

    // The device pushes twice while the hold-off runs; the newest one counts.
    rig.reply(QStringLiteral("F"));
    rig.reply(QStringLiteral("O"));
    rig.reply(QStringLiteral("F"));
    QCOMPARE(rig.shownChecked(), true);

    auto *holdOff = rig.button->findChild<QTimer *>(QStringLiteral("holdOffTimer"));
    // Shortening and restarting ends the hold-off quickly instead of waiting 5000 ms.
    holdOff->setInterval(20);
    holdOff->start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.shownChecked(), false, patience(5000));
    QVERIFY(!rig.button->isChecked());
    // Shown, not sent back.
    QCOMPARE(rig.protocol.sentBytes, QList<int>{1});
}

void TestWButton::pressThatSendsNothingKeepsTheDeviceState()
{
    ButtonRig rig(Keys{{"action", "alternating"}});
    QVERIFY(rig.button);
    rig.reply(QStringLiteral("O"));
    QCOMPARE(rig.shownChecked(), true);

    // The device is offline: the press queues nothing.
    rig.protocol.accepts = false;
    rig.button->outputPressed();
    rig.button->outputReleased();
    // A press whose send was refused leaves both the look and the widget state on.
    QCOMPARE(rig.shownChecked(), true);
    QVERIFY(rig.button->isChecked());

    // Back online, the next press turns the device off.
    rig.protocol.accepts = true;
    rig.button->outputPressed();
    // The button still holds on, so the next accepted press sends F, index 0, and shows off.
    QCOMPARE(rig.protocol.sentTexts, QStringList{"F"});
    QCOMPARE(rig.shownChecked(), false);
}

// The macro supplies main for TestWButton; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
VANTOR_TEST_MAIN(TestWButton)
#include "tst_WButton.moc"
