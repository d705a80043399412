/*
 * Tests a fader widget and the numeric field linked to it, both built from panel-file keys by a
 * FaderRig that records what would go to the device. Each test drives the fader through its C++
 * calls (outputValue, setIsSendNeeded, setDragActive) or through real mouse and key events on its
 * QML item. It feeds device answers in with rig.reply, then checks the knob's step value, the
 * field's text and the list of sent values. Sends wait for a delay, so checks poll with QTRY_ and
 * patience(), or use nothingHeldBack. A QmlMessageGuard created in init and checked in cleanup
 * fails any test row that leaves QML warnings behind.
 */
#include "EventMarkers.h"
#include "FaderRig.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"

#include "Controls/CAttributes.h"
#include "Widgets/WLabel.h"
#include "Widgets/WSlider.h"
#include "Widgets/WTextEdit.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

using Keys = FaderRig::Keys;

// Keys for an upright 40 by 240 fader at (10,10). The default id "1" and link "2" pair it with the
// field from fieldKeys, which links back to "1".
Keys sliderKeys(const QString &id = QStringLiteral("1"), const QString &link = QStringLiteral("2"))
{
    return {{QStringLiteral("x"), QStringLiteral("10")},
            {QStringLiteral("y"), QStringLiteral("10")},
            {QStringLiteral("width"), QStringLiteral("40")},
            {QStringLiteral("height"), QStringLiteral("240")},
            {QStringLiteral("id"), id},
            {QStringLiteral("link"), link}};
}

// Keys for the field beside the fader at (60,10). The "text" of "99" and "title" of "T" let
// configure check that the field shows neither.
Keys fieldKeys(const QString &id = QStringLiteral("2"), const QString &link = QStringLiteral("1"))
{
    return {{QStringLiteral("x"), QStringLiteral("60")},
            {QStringLiteral("y"), QStringLiteral("10")},
            {QStringLiteral("width"), QStringLiteral("80")},
            {QStringLiteral("height"), QStringLiteral("30")},
            {QStringLiteral("id"), id},
            {QStringLiteral("link"), link},
            {QStringLiteral("text"), QStringLiteral("99")},
            {QStringLiteral("title"), QStringLiteral("T")}};
}

// A fader and its numeric field, linked both ways.
struct LinkedFader
{
    // Builds the fader and field together from one set of range keys. withWindow is needed only by
    // tests that send real mouse or key events. The widget lookups can yield null, which configure
    // checks before use.
    explicit LinkedFader(const Keys &range, bool withWindow = false) : rig(withWindow)
    {
        rig.build({{QStringLiteral("slider"), sliderKeys()}, {QStringLiteral("textedit"), fieldKeys()}},
                  range);
        slider = rig.widget<WSlider>(QStringLiteral("slider"));
        field = rig.widget<WTextEdit>(QStringLiteral("textedit"));
    }

    // The knob's QML "value" is counted in steps, not device units: with a 0.5 step, a device
    // value of -7.5 is a knob of -15.
    int knob() const { return FaderRig::item(slider)->property("value").toInt(); }
    // The field's text as its QML item shows it, including any "%" suffix.
    QString shown() const { return FaderRig::item(field)->property("text").toString(); }

    // Owns the scene, node and recording protocol that the two widget pointers were looked up in.
    FaderRig rig;
    WSlider *slider = nullptr;
    WTextEdit *field = nullptr;
};

// Key presses one character at a time (Qt Test types whole texts only into widgets).
void typeText(QWindow *window, const QString &text)
{
    // toLatin1 turns each character into one key, so only Latin-1 text such as "-6.3" types as
    // written.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Nothing more goes out on its own: the send delay, if it ran, has had its
// turn, and no value is held back for it.
[[nodiscard]] bool nothingHeldBack(const WSlider *slider)
{
    // Both must hold: timers due within one send delay have fired, and the fader holds no value
    // waiting for the next send. The && skips the second check if the wait fails.
    return waitPastTimersDueWithin(WSlider::sendDelayInterval) &&
           slider->getPendingValue() == WSlider::noPendingValue;
}

} // namespace

class TestWSlider : public QObject
{
    Q_OBJECT

private slots:
    // A fresh guard for every test function and every data row, so messages are charged to the row
    // that caused them.
    void init() { m_guard = std::make_unique<QmlMessageGuard>(); }
    void cleanup()
    {
        // Lists every collected problem, one per line, in the failure message.
        QVERIFY2(m_guard->problems().isEmpty(), qPrintable(m_guard->problems().join('\n')));
        m_guard.reset();
    }

    void configure_data();
    void configure();
    void burstSendsNewestValueOnce();
    void valueEqualToTheDevicesIsNotSentAgain();
    void replyMovesKnobAndFieldWithoutEcho_data();
    void replyMovesKnobAndFieldWithoutEcho();
    void replyDuringDragIsNotShown();
    void movingBackToAnEarlierValueSendsIt();
    void typedValueSendsOnce();
    void typedTextThatIsNoNumberSendsNothing();
    void linkWithoutTransformIsIgnored();
    void linkValueZeroLinksTheFirstWidgetWithoutId();
    void labelPlaceholders_data();
    void labelPlaceholders();
    void dragOnTheQmlKnob();
    void faderOnItsSide();
    void knobAtAnEndIsCaughtAcrossItsReach_data();
    void knobAtAnEndIsCaughtAcrossItsReach();

private:
    std::unique_ptr<QmlMessageGuard> m_guard;
};

// Each row gives the panel's range keys and what the fader must make of them. The knob's limits
// are the range divided by the step; bipolar is set only in rows whose range is symmetric about
// zero. Each row also gives the knob's start, a step value to move to, the text sent and the
// field's text afterwards.
void TestWSlider::configure_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("units");
    QTest::addColumn<double>("minimumSteps");
    QTest::addColumn<double>("maximumSteps");
    QTest::addColumn<bool>("bipolar");
    QTest::addColumn<int>("initialKnob");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("fieldText");

    // -60.5 / 0.5 = -121 and 12 / 0.5 = 24 knob steps; moving to step -20 sends -20 × 0.5 = -10.0.
    QTest::newRow("half dB steps") << "-60.5"
                                   << "12"
                                   << "0.5"
                                   << "dB" << -121.0 << 24.0 << false << 0 << -20 << "-10.0"
                                   << "-10.0";
    // A step of 0 becomes 1, so the limits equal the range itself: -12 and 12.
    QTest::newRow("missing step is one") << "-12"
                                         << "12"
                                         << "0"
                                         << "dB" << -12.0 << 12.0 << true << 0 << 5 << "5.0"
                                         << "5.0";
    // 0.01 is treated like a missing step and becomes 1.
    QTest::newRow("too small step is one") << "-12"
                                           << "10"
                                           << "0.01"
                                           << "dB" << -12.0 << 10.0 << false << 0 << -3 << "-3.0"
                                           << "-3.0";
    // 0.02 is kept: 1 / 0.02 = 50 steps, and step 25 sends 25 × 0.02 = 0.5.
    QTest::newRow("smallest step kept") << "0"
                                        << "1"
                                        << "0.02"
                                        << "dB" << 0.0 << 50.0 << false << 0 << 25 << "0.5"
                                        << "0.5";
    // With "pct" units the field shows the place within the range as a percentage, while the
    // device still gets the plain value.
    QTest::newRow("percent shows position") << "0"
                                            << "100"
                                            << "1"
                                            << "pct" << 0.0 << 100.0 << false << 0 << 37 << "37.0"
                                            << "37%";
    // Range 20..220 with step 2 gives knob limits 10..110, and the knob starts at its minimum, 10.
    // Step 60 sends 120.0, and the field shows (120 − 20) / (220 − 20) = 50%.
    QTest::newRow("percent of a shifted range") << "20"
                                                << "220"
                                                << "2"
                                                << "pct" << 10.0 << 110.0 << false << 10 << 60 << "120.0"
                                                << "50%";
    // Only lower-case "pct" counts as percent, so this row shows the plain value.
    QTest::newRow("capital PCT is no percent") << "0"
                                               << "100"
                                               << "1"
                                               << "PCT" << 0.0 << 100.0 << false << 0 << 37 << "37.0"
                                               << "37.0";
    // With zero outside the range, the knob starts at the minimum (step 10) rather than at 0.
    QTest::newRow("minimum above zero") << "10"
                                        << "100"
                                        << "1"
                                        << "dB" << 10.0 << 100.0 << false << 10 << 11 << "11.0"
                                        << "11.0";
    // The knob already rests at 0, but moving to 0 still sends "0.0", because nothing has come
    // from the device yet.
    QTest::newRow("first value zero is sent") << "-10"
                                              << "10"
                                              << "1"
                                              << "dB" << -10.0 << 10.0 << true << 0 << 0 << "0.0"
                                              << "0.0";
}

// Checks, row by row, the knob's limits and start, that building asks the device once and sends
// nothing, and what one move sends and shows.
void TestWSlider::configure()
{
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, step);
    QFETCH(QString, units);
    QFETCH(double, minimumSteps);
    QFETCH(double, maximumSteps);
    QFETCH(bool, bipolar);
    QFETCH(int, initialKnob);
    QFETCH(int, moveTo);
    QFETCH(QString, sent);
    QFETCH(QString, fieldText);

    // The rig is built without a window: every step here goes through C++ calls.
    LinkedFader fader(FaderRig::range(minimum, maximum, step, units));
    QVERIFY(fader.slider && fader.field);
    QQuickItem *item = FaderRig::item(fader.slider);
    QCOMPARE(item->property("minimumValue").toDouble(), minimumSteps);
    QCOMPARE(item->property("maximumValue").toDouble(), maximumSteps);
    QCOMPARE(item->property("bipolar").toBool(), bipolar);
    QCOMPARE(fader.knob(), initialKnob);
    // One query when the fader is built, and no send until the knob is moved.
    QCOMPARE(fader.rig.protocol.queries, 1);
    QVERIFY(fader.rig.protocol.sent.isEmpty());

    // As the QML file does on every press and move.
    fader.slider->setIsSendNeeded(true);
    // The value is in knob steps; the device value sent is this times the step.
    fader.slider->outputValue(moveTo);
    // Polled, because the send waits for the send delay.
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent, QStringList{sent}, patience());
    // The field follows the value just sent, formatted in the row's units.
    QCOMPARE(fader.shown(), fieldText);
    // The field took neither "text" nor "title" from the panel file.
    QVERIFY(fader.shown() != QLatin1String("99"));
}

// Several moves within one send delay collapse into a single send of the last one.
void TestWSlider::burstSendsNewestValueOnce()
{
    // Step 0.5: knob steps -10, -11, -12 are -5, -5.5 and -6 in device units.
    LinkedFader fader(FaderRig::range("-60", "12", "0.5"));
    fader.slider->outputValue(-10);
    fader.slider->outputValue(-11);
    fader.slider->outputValue(-12);
    // Checked at once: nothing has gone out yet, because the send is delayed.
    QVERIFY(fader.rig.protocol.sent.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent, QStringList{"-6.0"}, patience());
    QCOMPARE(fader.shown(), QStringLiteral("-6.0"));

    // Back to an already sent value while a newer one waits: the knob's
    // final value is the one that goes out last.
    fader.slider->outputValue(-14);
    fader.slider->outputValue(-12);
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent.size(), 2, patience());
    QCOMPARE(fader.rig.protocol.sent.last(), QStringLiteral("-6.0"));
    // Only the newest value of a fader counts.
    QCOMPARE(fader.rig.protocol.positions, 2);
}

// After -5 has gone out, a repeat of -5 followed by -4 within one delay gives only one more send,
// "-4.0", and never a second "-5.0".
void TestWSlider::valueEqualToTheDevicesIsNotSentAgain()
{
    LinkedFader fader(FaderRig::range("-60", "12", "1"));
    fader.slider->outputValue(-5);
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent.size(), 1, patience());
    fader.slider->outputValue(-5);
    fader.slider->outputValue(-4);
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent, (QStringList{"-5.0", "-4.0"}), patience());
}

// Replies use the range -60..12 with step 0.5. An in-range -7.5 becomes knob -15. Values outside
// the range are held at its ends: 30 becomes knob 24 (12.0), and -90 becomes knob -120 (-60.0).
// Polled and subscribed device modes must behave alike.
void TestWSlider::replyMovesKnobAndFieldWithoutEcho_data()
{
    QTest::addColumn<bool>("subscriptions");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("knob");
    QTest::addColumn<QString>("fieldText");
    QTest::newRow("polled") << false << "-7.5" << -15 << "-7.5";
    QTest::newRow("subscribed") << true << "-7.5" << -15 << "-7.5";
    QTest::newRow("above the range") << false << "30" << 24 << "12.0";
    QTest::newRow("below the range") << true << "-90" << -120 << "-60.0";
}

// A device answer moves the knob and the field, but must not be sent back to the device, either at
// once or after the send delay.
void TestWSlider::replyMovesKnobAndFieldWithoutEcho()
{
    QFETCH(bool, subscriptions);
    QFETCH(QString, reply);
    QFETCH(int, knob);
    QFETCH(QString, fieldText);

    LinkedFader fader(FaderRig::range("-60", "12", "0.5"));
    // Set before the reply, so that reply goes through the row's mode.
    fader.rig.protocol.subscriptions = subscriptions;
    fader.rig.reply(reply);
    QCOMPARE(fader.knob(), knob);
    QCOMPARE(fader.shown(), fieldText);
    // Taking a reply does not mark the fader as needing a send.
    QCOMPARE(fader.slider->isSendNeeded(), false);
    // Nothing goes back, not even later.
    QVERIFY(nothingHeldBack(fader.slider));
    QVERIFY(fader.rig.protocol.sent.isEmpty());
}

// While a drag is active, device answers are held back from the knob and the field; on release,
// the latest one held is shown.
void TestWSlider::replyDuringDragIsNotShown()
{
    LinkedFader fader(FaderRig::range("-60", "12", "1"));
    fader.slider->setDragActive(true);
    fader.slider->setIsSendNeeded(true);
    // Step 1, so knob -20 sends "-20.0".
    fader.slider->outputValue(-20);
    fader.rig.reply(QStringLiteral("3"));
    // The reply "3" during the drag leaves the knob at its start, 0.
    QCOMPARE(fader.knob(), 0);
    QVERIFY(fader.shown() != QLatin1String("3.0"));
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent, QStringList{"-20.0"}, patience());
    QCOMPARE(fader.shown(), QStringLiteral("-20.0"));

    // Still held: the device's echo changes nothing.
    fader.rig.reply(QStringLiteral("-19"));
    // The echo "-19" arrives while the knob is still held, so the field keeps the value sent.
    QCOMPARE(fader.shown(), QStringLiteral("-20.0"));

    // Released: the device's word after the drag's last value is shown; the
    // one before it ("3") never is.
    fader.slider->setDragActive(false);
    // Releasing applies "-19", the last answer held during the drag.
    QCOMPARE(fader.knob(), -19);
    QCOMPARE(fader.shown(), QStringLiteral("-19.0"));
    fader.rig.reply(QStringLiteral("4"));
    QCOMPARE(fader.knob(), 4);
    QCOMPARE(fader.shown(), QStringLiteral("4.0"));
    // Replies before, during and after the drag send nothing back.
    QCOMPARE(fader.rig.protocol.sent.size(), 1);
}

// The value last taken from the device decides whether a move is new. After -10 was sent, the
// device reported -3, so a second -10 differs and goes out again.
void TestWSlider::movingBackToAnEarlierValueSendsIt()
{
    LinkedFader fader(FaderRig::range("-60", "12", "1"));
    fader.slider->setIsSendNeeded(true);
    fader.slider->outputValue(-10);
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent.size(), 1, patience());
    fader.rig.reply(QStringLiteral("-3"));
    // getLastValue returns a float, hence the -3.0f.
    QCOMPARE(fader.slider->getLastValue(), -3.0f);
    fader.slider->setIsSendNeeded(true);
    fader.slider->outputValue(-10);
    QTRY_COMPARE_WITH_TIMEOUT(fader.rig.protocol.sent, (QStringList{"-10.0", "-10.0"}), patience());
}

// A value typed into the field goes to the device at once, rounded to the fader's step, and moves
// the knob.
void TestWSlider::typedValueSendsOnce()
{
    LinkedFader fader(FaderRig::range("-60", "12", "0.5"), true);
    fader.rig.protocol.subscriptions = true;
    // The reply gives the field a value, so the typed text must replace existing text.
    fader.rig.reply(QStringLiteral("-1"));
    QCOMPARE(fader.slider->isSendNeeded(), false);

    // Typed into the real field and confirmed with Enter.
    QQuickWindow *window = fader.rig.scene.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, patience()));
    QQuickItem *field = FaderRig::item(fader.field);
    const QPoint centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    // Ctrl+A selects the field's current text, so the typed text replaces it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    typeText(window, QStringLiteral("-6.3"));
    QTest::keyClick(window, Qt::Key_Return);
    // Compared without polling: a confirmed typed value is sent at once. -6.3 / 0.5 = -12.6 rounds
    // to step -13, sent as -6.5.
    QCOMPARE(fader.rig.protocol.sent, QStringList{"-6.5"});
    QCOMPARE(fader.knob(), -13);
    QCOMPARE(fader.shown(), QStringLiteral("-6.5"));
    // Leaving the field afterwards sends nothing more.
    field->childItems().first()->setFocus(false);
    QVERIFY(nothingHeldBack(fader.slider));
    QCOMPARE(fader.rig.protocol.sent.size(), 1);

    // A reply updates the field.
    fader.rig.reply(QStringLiteral("2.5"));
    QCOMPARE(fader.shown(), QStringLiteral("2.5"));
    QCOMPARE(fader.rig.protocol.sent.size(), 1);
}

// Text typed into a percent field must parse as a number, optionally with a "%" sign and a space
// before it. Anything else leaves the field at its last value and sends nothing.
void TestWSlider::typedTextThatIsNoNumberSendsNothing()
{
    LinkedFader fader(FaderRig::range("0", "100", "1", "pct"));
    fader.rig.reply(QStringLiteral("40"));
    QCOMPARE(fader.shown(), QStringLiteral("40%"));
    // "loud" is no number: the field goes back to "40%".
    fader.field->outputCurrentText(QStringLiteral("loud"));
    QCOMPARE(fader.shown(), QStringLiteral("40%"));
    fader.field->outputCurrentText(QStringLiteral("75 %"));
    QCOMPARE(fader.rig.protocol.sent, QStringList{"75.0"});
    QCOMPARE(fader.shown(), QStringLiteral("75%"));
    // Out of range: held at the end.
    fader.field->outputCurrentText(QStringLiteral("250"));
    QCOMPARE(fader.rig.protocol.sent.last(), QStringLiteral("100.0"));
}

// Without a transform the link is refused with two warnings, and neither widget shows or sends
// anything.
void TestWSlider::linkWithoutTransformIsIgnored()
{
    FaderRig rig;
    Keys range = FaderRig::range("-10", "10", "1");
    // Drops the last of the range keys, leaving the control with no transform.
    range.removeLast(); // no transform
    // ignoreMessage stops Qt Test from failing on these two warnings. The guard still records
    // them, so the test checks them and then clears them before cleanup.
    QTest::ignoreMessage(QtWarningMsg, "Setting a null TTransform on WSlider");
    QTest::ignoreMessage(QtWarningMsg,
                         "WSlider is linked but its control has no transform; the link is ignored");
    rig.build({{QStringLiteral("slider"), sliderKeys()}, {QStringLiteral("textedit"), fieldKeys()}}, range);
    auto *slider = rig.widget<WSlider>(QStringLiteral("slider"));
    auto *field = rig.widget<WTextEdit>(QStringLiteral("textedit"));
    QVERIFY(slider && field && !slider->getTransform());
    slider->linkValue(field);
    QVERIFY(m_guard->contains(QStringLiteral("Setting a null TTransform on WSlider")));
    QVERIFY(m_guard->contains(QStringLiteral("WSlider is linked but its control has no transform")));
    m_guard->clear();
    // The knob stays at 0 because no value was linked.
    QCOMPARE(FaderRig::item(slider)->property("value").toInt(), 0);
    // The field without transform neither shows nor passes anything on.
    field->linkValue(slider);
    QVERIFY(FaderRig::item(field)->property("text").toString().isEmpty());
    // A move on the fader without a transform leaves nothing pending and sends nothing.
    slider->outputValue(3);
    QVERIFY(nothingHeldBack(slider));
    QVERIFY(rig.protocol.sent.isEmpty());
}

// A link value of "0" links the fader to the label, which has no id of its own.
void TestWSlider::linkValueZeroLinksTheFirstWidgetWithoutId()
{
    FaderRig rig;
    const Keys label = {{QStringLiteral("text"), QStringLiteral("Gain")}};
    rig.build({{QStringLiteral("label"), label}, {QStringLiteral("slider"), sliderKeys("1", "0")}},
              FaderRig::range("-10", "10", "1"));
    auto *slider = rig.widget<WSlider>(QStringLiteral("slider"));
    auto *caption = rig.widget<WLabel>(QStringLiteral("label"));
    QVERIFY(slider && caption);
    QCOMPARE(slider->getLinkedWidget(), caption);
    // The linked label does not take the fader's values: the send happens and the caption stays
    // "Gain".
    slider->outputValue(4);
    QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.sent, QStringList{"4.0"}, patience());
    QCOMPARE(caption->getText(), QStringLiteral("Gain"));
}

// "*LABEL*" is replaced wherever it appears. "*TITLE*" becomes "Level 3" when the rig is built
// without a node. When the node has the title given in that row, it becomes the third channel
// label. Plain text passes through unchanged.
void TestWSlider::labelPlaceholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("nodeTitle");
    QTest::addColumn<bool>("withNode");
    QTest::addColumn<QString>("shown");
    QTest::newRow("label") << "*LABEL*"
                           << "Gain" << true << "Mixer 1";
    QTest::newRow("label with words") << "*LABEL* level *LABEL*"
                                      << "Gain" << true << "Mixer 1 level Mixer 1";
    QTest::newRow("title without node") << "*TITLE*"
                                        << "Gain" << false << "Level 3";
    QTest::newRow("title on a link card") << "*TITLE*"
                                          << "KORLink 8x8" << true << "card-ch3";
    QTest::newRow("plain text") << "Gain"
                                << "Gain" << true << "Gain";
}

// Checks the caption text a label shows once the panel, with its node settings, is built.
void TestWSlider::labelPlaceholders()
{
    QFETCH(QString, text);
    QFETCH(QString, nodeTitle);
    QFETCH(bool, withNode);
    QFETCH(QString, shown);

    FaderRig rig;
    // Title and channel labels are set before build, where the caption's placeholders are filled
    // in.
    rig.node.setTitle(nodeTitle);
    rig.node.setChannelLabels({"card-ch1", "card-ch2", "card-ch3"});
    const Keys label = {{QStringLiteral("text"), text}};
    rig.build({{QStringLiteral("label"), label}, {QStringLiteral("slider"), sliderKeys("1", "2")}},
              FaderRig::range("-10", "10", "1"), withNode);
    auto *caption = rig.widget<WLabel>(QStringLiteral("label"));
    QVERIFY(caption);
    QCOMPARE(caption->getText(), shown);
}

// Drags the real QML knob with the mouse. A press away from the knob moves nothing; a drag to the
// bottom reaches the minimum and sends only a few values along the way.
void TestWSlider::dragOnTheQmlKnob()
{
    LinkedFader fader(FaderRig::range("-60", "12", "1"), true);
    QQuickWindow *window = fader.rig.scene.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, patience()));
    QQuickItem *item = FaderRig::item(fader.slider);
    // knobSize must be laid out before the positions below can be worked out from it.
    QVERIFY(item->property("knobSize").toReal() > 0);

    // A press beside the knob moves nothing.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() - 2)).toPoint());
    // The click lands 2 pixels above the bottom, away from the knob at 0 dB, so nothing falls due.
    QVERIFY(nothingHeldBack(fader.slider));
    QVERIFY(fader.rig.protocol.sent.isEmpty());

    // Knob at 0 dB; drag it down to the bottom.
    const qreal travel = item->height() - item->property("knobSize").toReal();
    const qreal knobCentre =
        item->property("knobPosition").toReal() + item->property("knobSize").toReal() / 2;
    QPoint at = item->mapToScene(QPointF(item->width() / 2, knobCentre)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(fader.slider->isDragActive());
    for (int i = 0; i < 10; ++i) {
        // Ten steps of travel / 10 + 1 add up to more than the full travel even after integer
        // rounding, so the last move lands at or past the bottom.
        at.ry() += int(travel / 10) + 1;
        QTest::mouseMove(window, at);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(!fader.slider->isDragActive());
    QCOMPARE(fader.knob(), -60);
    QTRY_VERIFY_WITH_TIMEOUT(!fader.rig.protocol.sent.isEmpty() &&
                                 fader.rig.protocol.sent.last() == QLatin1String("-60.0"),
                             patience());
    // Fewer sends than moves: the send delay merges moves that arrive close together.
    QVERIFY(fader.rig.protocol.sent.size() < 10);
    QCOMPARE(fader.shown(), QStringLiteral("-60.0"));
}

// A fader with rotation 90 lies horizontally in the same on-screen box its keys give it, and its
// knob travels left to right.
void TestWSlider::faderOnItsSide()
{
    FaderRig rig(true);
    const Keys keys = {{QStringLiteral("x"), QStringLiteral("20")},
                       {QStringLiteral("y"), QStringLiteral("100")},
                       {QStringLiteral("width"), QStringLiteral("300")},
                       {QStringLiteral("height"), QStringLiteral("40")},
                       {QStringLiteral("rotation"), QStringLiteral("90")},
                       {QStringLiteral("knobcolor"), QStringLiteral("red")}};
    rig.build({{QStringLiteral("slider"), keys}}, FaderRig::range("0", "10", "1"));
    auto *slider = rig.widget<WSlider>(QStringLiteral("slider"));
    QQuickItem *item = FaderRig::item(slider);
    QVERIFY(item);
    QCOMPARE(item->property("horizontal").toBool(), true);
    QCOMPARE(item->property("knobColor").value<QColor>(), QColor(Qt::red));
    // It keeps its place on screen: the turn only chooses the direction of travel.
    QQuickItem *face = item->childItems().value(0);
    QVERIFY(face);
    // The face keeps the 300 × 40 box at (20,100): its corners map to (20,100) and (320,140).
    QCOMPARE(face->mapToScene(QPointF(0, 0)), QPointF(20, 100));
    QCOMPARE(face->mapToScene(QPointF(300, 40)), QPointF(320, 140));
    rig.scene.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.scene.window(), patience()));

    // The knob starts at the left end (minimum); drag it to the right end.
    QPoint at = face->mapToScene(QPointF(20, 20)).toPoint();
    QTest::mousePress(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, at);
    for (int i = 0; i < 5; ++i) {
        at.rx() += 60;
        QTest::mouseMove(rig.scene.window(), at);
    }
    QTest::mouseRelease(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(item->property("value").toInt(), 10);
    QTRY_VERIFY_WITH_TIMEOUT(
        !rig.protocol.sent.isEmpty() && rig.protocol.sent.last() == QLatin1String("10.0"), patience());
}

// For each end of an upright fader and of one on its side, the knob sitting there is pressed at
// five places along the fader. Two are on the knob itself, two lie within its reach past the end
// (up to 0.7 knob sizes), and one lies beyond it (0.85).
void TestWSlider::knobAtAnEndIsCaughtAcrossItsReach_data()
{
    QTest::addColumn<bool>("onItsSide");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("atStart");
    // Where the press lands along the fader, in knob sizes past the end it
    // sits at (negative: on the knob itself).
    QTest::addColumn<qreal>("pastEnd");
    QTest::addColumn<bool>("caught");

    // Upright, the maximum is at the top; on its side the minimum is at the left.
    const struct
    {
        const char *name;
        bool onItsSide;
        const char *reply;
        bool atStart;
    } ends[] = {{"upright, top", false, "10", true},
                {"upright, bottom", false, "0", false},
                {"on its side, left", true, "0", true},
                {"on its side, right", true, "10", false}};
    for (const auto &end : ends) {
        const QByteArray name(end.name);
        QTest::newRow(name + ", knob's outer half")
            << end.onItsSide << end.reply << end.atStart << -0.25 << true;
        QTest::newRow(name + ", knob's outer edge")
            << end.onItsSide << end.reply << end.atStart << -0.02 << true;
        QTest::newRow(name + ", just past the end")
            << end.onItsSide << end.reply << end.atStart << 0.1 << true;
        QTest::newRow(name + ", edge of the reach")
            << end.onItsSide << end.reply << end.atStart << 0.7 << true;
        QTest::newRow(name + ", beyond the reach")
            << end.onItsSide << end.reply << end.atStart << 0.85 << false;
    }
}

// The grab area reaches three quarters of a knob past the knob along the
// fader: a knob at either end is caught there too, outside the fader's item.
void TestWSlider::knobAtAnEndIsCaughtAcrossItsReach()
{
    QFETCH(bool, onItsSide);
    QFETCH(QString, reply);
    QFETCH(bool, atStart);
    QFETCH(qreal, pastEnd);
    QFETCH(bool, caught);

    FaderRig rig(true);
    // Both layouts leave room around the fader, so points up to 0.85 knob sizes past either end
    // still fall inside the window, as checked before the press.
    Keys keys = onItsSide ? Keys{{QStringLiteral("x"), QStringLiteral("60")},
                                 {QStringLiteral("y"), QStringLiteral("130")},
                                 {QStringLiteral("width"), QStringLiteral("280")},
                                 {QStringLiteral("height"), QStringLiteral("40")},
                                 {QStringLiteral("rotation"), QStringLiteral("90")}}
                          : Keys{{QStringLiteral("x"), QStringLiteral("180")},
                                 {QStringLiteral("y"), QStringLiteral("60")},
                                 {QStringLiteral("width"), QStringLiteral("40")},
                                 {QStringLiteral("height"), QStringLiteral("180")}};
    rig.build({{QStringLiteral("slider"), keys}}, FaderRig::range("0", "10", "1"));
    auto *slider = rig.widget<WSlider>(QStringLiteral("slider"));
    QQuickItem *item = FaderRig::item(slider);
    QVERIFY(item);
    QQuickWindow *window = rig.scene.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, patience()));

    // A device answer of the end value puts the knob at that end.
    rig.reply(reply);
    const int endValue = reply.toInt();
    QCOMPARE(item->property("value").toInt(), endValue);
    const qreal knobSize = item->property("knobSize").toReal();
    const qreal longSide = onItsSide ? item->width() : item->height();
    QVERIFY(knobSize > 0);
    // The position is polled, because it may settle after the reply. It is 0 at the start end and
    // longSide − knobSize at the far end.
    QTRY_COMPARE_WITH_TIMEOUT(item->property("knobPosition").toReal(), atStart ? 0.0 : longSide - knobSize,
                              patience());

    // Distance along the face: for a 20-pixel knob at the start end with pastEnd 0.7, the press
    // lands 14 pixels before the face begins. Negative pastEnd values land on the knob itself.
    const qreal along = atStart ? -pastEnd * knobSize : longSide + pastEnd * knobSize;
    const qreal across = (onItsSide ? item->height() : item->width()) / 2;
    QQuickItem *face = item->childItems().value(0);
    QVERIFY(face);
    // Mapped through the face, so the same along/across split serves a rotated fader too.
    QPoint at = face->mapToScene(onItsSide ? QPointF(along, across) : QPointF(across, along)).toPoint();
    QVERIFY(QRect(QPoint(0, 0), window->size()).contains(at));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(slider->isDragActive(), caught);

    // A caught knob follows the pointer one knob inwards.
    const int inwards = int(knobSize) * (atStart ? 1 : -1);
    (onItsSide ? at.rx() : at.ry()) += inwards;
    QTest::mouseMove(window, at);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(!slider->isDragActive());
    if (caught) {
        QVERIFY(item->property("value").toInt() != endValue);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.protocol.sent.isEmpty(), patience());
        // With step 1 the knob value is the device value, so it is sent as that number followed by
        // ".0".
        QCOMPARE(rig.protocol.sent.last(), QString::number(item->property("value").toInt()) + ".0");
    } else {
        // Nothing moved, so nothing falls due.
        QCOMPARE(item->property("value").toInt(), endValue);
        // A press that catches nothing leaves no value pending for the send delay.
        QCOMPARE(slider->getPendingValue(), WSlider::noPendingValue);
        QVERIFY(rig.protocol.sent.isEmpty());
    }
}

VANTOR_TEST_MAIN(TestWSlider)
#include "tst_WSlider.moc"
