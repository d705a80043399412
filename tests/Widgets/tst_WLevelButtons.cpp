/*
 * Checks WLevelButtons, a +/- pair of step buttons, which FaderRig builds beside a WTextEdit that
 * the tests expect to show the same value. Steps given to outputValue or clicked on the QML
 * buttons are expected in the rig's protocol at once. Replies from the device move the value and
 * text without being sent back. Buttons gathers the rig, both widgets and the QML item, and offers
 * helpers to read the value, find the repeat timer and aim clicks. A QmlMessageGuard made for each
 * test fails that test if QML logged problems.
 */
#include "EventMarkers.h"
#include "FaderRig.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"

#include "Widgets/WLevelButtons.h"
#include "Widgets/WTextEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

using Keys = FaderRig::Keys;

// The buttons take id 1 and link 2, the field's id, and fill an 80 x 180 box at 20,20.
Keys buttonKeys(const QString &text, const QString &link = QStringLiteral("2"))
{
    return {{QStringLiteral("x"), QStringLiteral("20")},
            {QStringLiteral("y"), QStringLiteral("20")},
            {QStringLiteral("width"), QStringLiteral("80")},
            {QStringLiteral("height"), QStringLiteral("180")},
            {QStringLiteral("id"), QStringLiteral("1")},
            {QStringLiteral("link"), link},
            {QStringLiteral("text"), text},
            {QStringLiteral("hasBorder"), QStringLiteral("1")}};
}

Keys fieldKeys()
{
    // The field is at x 120, clear of the buttons, which end at 20 + 80 = 100. It links back to id
    // 1.
    return {{QStringLiteral("x"), QStringLiteral("120")},    {QStringLiteral("y"), QStringLiteral("20")},
            {QStringLiteral("width"), QStringLiteral("80")}, {QStringLiteral("height"), QStringLiteral("30")},
            {QStringLiteral("id"), QStringLiteral("2")},     {QStringLiteral("link"), QStringLiteral("1")}};
}

struct Buttons
{
    // withWindow is passed on to FaderRig; only the tests that send mouse events ask for it.
    Buttons(const Keys &range, const QString &text = QStringLiteral("*LABEL*"), bool withWindow = false)
        : rig(withWindow)
    {
        rig.build(
            {{QStringLiteral("levelbutton"), buttonKeys(text)}, {QStringLiteral("textedit"), fieldKeys()}},
            range);
        buttons = rig.widget<WLevelButtons>(QStringLiteral("levelbutton"));
        field = rig.widget<WTextEdit>(QStringLiteral("textedit"));
        item = FaderRig::item(buttons);
    }

    QString valueText() const { return item->property("valueText").toString(); }
    // The QML file's timer that repeats a held button's step.
    QObject *repeatTimer() const
    {
        // Found by its properties rather than by name: the first child that has both repeated and
        // running.
        const auto objects = item->findChildren<QObject *>();
        for (QObject *object : objects) {
            if (object->property("repeated").isValid() && object->property("running").isValid())
                return object;
        }
        return nullptr;
    }
    int value() const { return item->property("value").toInt(); }

    // Clicks, presses or releases the "+" (up) or "-" button in the QML file.
    QPoint buttonCentre(bool up) const
    {
        // Aims at the upper sixth for + and the lower sixth for -, at mid-width. With the 180 px
        // height that is y 30 or 150, mapped to scene coordinates for the window.
        const qreal y = up ? item->height() / 6 : item->height() * 5 / 6;
        return item->mapToScene(QPointF(item->width() / 2, y)).toPoint();
    }

    FaderRig rig;
    WLevelButtons *buttons = nullptr;
    WTextEdit *field = nullptr;
    QQuickItem *item = nullptr;
};

} // namespace

class TestWLevelButtons : public QObject
{
    Q_OBJECT

private slots:
    // A fresh guard for each test; cleanup lists whatever it collected and fails if anything did.
    void init() { m_guard = std::make_unique<QmlMessageGuard>(); }
    void cleanup()
    {
        QVERIFY2(m_guard->problems().isEmpty(), qPrintable(m_guard->problems().join('\n')));
        m_guard.reset();
    }

    void stepSendsAtOnce_data();
    void stepSendsAtOnce();
    void replyShowsWithoutEcho_data();
    void replyShowsWithoutEcho();
    void textPlaceholders_data();
    void textPlaceholders();
    void clicksOnTheQmlButtons();
    void circularLook();
    void heldButtonRepeatsUntilReleased_data();
    void heldButtonRepeatsUntilReleased();

private:
    std::unique_ptr<QmlMessageGuard> m_guard;
};

void TestWLevelButtons::stepSendsAtOnce_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("valueText");
    QTest::addColumn<QString>("fieldText");
    // outputValue takes a count of steps: -19 x 0.5 = -9.5 is sent, and both the value text and
    // the field show the same.
    QTest::newRow("half dB up from -10") << "-60.5"
                                         << "12"
                                         << "0.5"
                                         << "dB" << -19 << "-9.5"
                                         << "-9.5"
                                         << "-9.5";
    // In pct, 80 steps of 1 are sent as 80.0 but shown as 80%, the place within 0..100.
    QTest::newRow("percent") << "0"
                             << "100"
                             << "1"
                             << "pct" << 80 << "80.0"
                             << "80%"
                             << "80%";
    QTest::newRow("whole dB") << "-12"
                              << "12"
                              << "1"
                              << "dB" << 12 << "12.0"
                              << "12.0"
                              << "12.0";
}

void TestWLevelButtons::stepSendsAtOnce()
{
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, step);
    QFETCH(QString, units);
    QFETCH(int, steps);
    QFETCH(QString, sent);
    QFETCH(QString, valueText);
    QFETCH(QString, fieldText);

    Buttons buttons(FaderRig::range(minimum, maximum, step, units));
    QVERIFY(buttons.buttons && buttons.field);
    QVERIFY(!buttons.valueText().isEmpty());
    QVERIFY(buttons.valueText() != QLatin1String("80%") || units == QLatin1String("pct"));

    buttons.buttons->outputValue(steps);
    // Sent at once, right after outputValue, with no wait in between.
    QCOMPARE(buttons.rig.protocol.sent, QStringList{sent});
    QCOMPARE(buttons.valueText(), valueText);
    QCOMPARE(FaderRig::item(buttons.field)->property("text").toString(), fieldText);
    // The same value again (a click at the end of the range) goes out again.
    buttons.buttons->outputValue(steps);
    QCOMPARE(buttons.rig.protocol.sent, (QStringList{sent, sent}));
}

void TestWLevelButtons::replyShowsWithoutEcho_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("valueText");
    QTest::newRow("within") << "dB"
                            << "-3" << -3 << "-3.0";
    // Replies are clamped to the range, so 30 shows as the maximum of 12.
    QTest::newRow("above the range") << "dB"
                                     << "30" << 12 << "12.0";
    // Percent shows the place within -12..12: 6 lies 18 of 24 up, which is 75%.
    QTest::newRow("percent") << "pct"
                             << "6" << 6 << "75%";
}

void TestWLevelButtons::replyShowsWithoutEcho()
{
    QFETCH(QString, units);
    QFETCH(QString, reply);
    QFETCH(int, value);
    QFETCH(QString, valueText);

    Buttons buttons(FaderRig::range("-12", "12", "1", units));
    buttons.rig.reply(reply);
    QCOMPARE(buttons.value(), value);
    QCOMPARE(buttons.valueText(), valueText);
    QCOMPARE(FaderRig::item(buttons.field)->property("text").toString(), valueText);
    // A reply sends nothing back to the device.
    QVERIFY(buttons.rig.protocol.sent.isEmpty());
}

void TestWLevelButtons::textPlaceholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The label and title these rows expect are the ones FaderRig gives its node and control.
    QTest::newRow("label") << "*LABEL*"
                           << "Mixer 1";
    QTest::newRow("label and words") << "*LABEL* gain"
                                     << "Mixer 1 gain";
    QTest::newRow("title") << "*TITLE*"
                           << "Level 3";
    QTest::newRow("plain") << "Gain"
                           << "Gain";
}

void TestWLevelButtons::textPlaceholders()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Buttons buttons(FaderRig::range("-12", "12", "1"), text);
    QCOMPARE(buttons.item->property("text").toString(), shown);
    // hasBorder 1 from buttonKeys reaches the item as true.
    QCOMPARE(buttons.item->property("hasBorder").toBool(), true);
}

void TestWLevelButtons::clicksOnTheQmlButtons()
{
    Buttons buttons(FaderRig::range("-2", "2", "1"), QStringLiteral("Gain"), true);
    QQuickWindow *window = buttons.rig.scene.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, patience()));

    // Starting from 0 in -2..2 with a step of 1, these three clicks send 1.0, 2.0 and 2.0.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, buttons.buttonCentre(true));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, buttons.buttonCentre(true));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, buttons.buttonCentre(true));
    // At the top the value stays and is sent again.
    QCOMPARE(buttons.rig.protocol.sent, (QStringList{"1.0", "2.0", "2.0"}));
    QCOMPARE(buttons.value(), 2);
    QCOMPARE(buttons.valueText(), QStringLiteral("2.0"));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, buttons.buttonCentre(false));
    // One - click from the top sends 1.0.
    QCOMPARE(buttons.rig.protocol.sent.last(), QStringLiteral("1.0"));
    // Each step is the level's new position: only the newest counts.
    QCOMPARE(buttons.rig.protocol.positions, 4);
    // The highlight goes after a moment.
    QTRY_COMPARE_WITH_TIMEOUT(buttons.item->property("minusButtonColor").value<QColor>(),
                              QColor(Qt::transparent), patience());
}

void TestWLevelButtons::circularLook()
{
    FaderRig rig(true);
    Keys keys = buttonKeys(QStringLiteral("Gain"));
    // These two keys appear only here; knobcolor comes out as the item's buttonColor.
    keys.append({QStringLiteral("isCircularEnabled"), QStringLiteral("1")});
    keys.append({QStringLiteral("knobcolor"), QStringLiteral("#FF8000")});
    rig.build({{QStringLiteral("levelbutton"), keys}}, FaderRig::range("-2", "2", "1"));
    auto *buttons = rig.widget<WLevelButtons>(QStringLiteral("levelbutton"));
    QQuickItem *item = FaderRig::item(buttons);
    QVERIFY(item);
    QCOMPARE(item->property("isCircularEnabled").toBool(), true);
    QCOMPARE(item->property("buttonColor").value<QColor>(), QColor("#FF8000"));
    rig.scene.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.scene.window(), patience()));
    // The - button is aimed at the lower sixth in the circular look too.
    const QPoint minus = item->mapToScene(QPointF(item->width() / 2, item->height() * 5 / 6)).toPoint();
    QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, minus);
    QCOMPARE(rig.protocol.sent, QStringList{"-1.0"});
    QCOMPARE(item->property("valueText").toString(), QStringLiteral("-1.0"));
}

void TestWLevelButtons::heldButtonRepeatsUntilReleased_data()
{
    // Three ways a hold can end: releasing, moving the pointer off the button, or hiding the
    // control.
    QTest::addColumn<QString>("stop");
    QTest::newRow("release") << "release";
    QTest::newRow("leaving the button") << "leave";
    QTest::newRow("panel change") << "hide";
}

void TestWLevelButtons::heldButtonRepeatsUntilReleased()
{
    QFETCH(QString, stop);
    Buttons buttons(FaderRig::range("-60", "12", "1"), QStringLiteral("Gain"), true);
    QQuickWindow *window = buttons.rig.scene.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, patience()));
    // A reference, so each check below sees the sends made since.
    auto &sent = buttons.rig.protocol.sent;

    QElapsedTimer held;
    held.start();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, buttons.buttonCentre(false));
    // The press itself sends nothing; the sends checked below come from the repeat.
    QVERIFY(sent.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(sent.size() >= 3, patience());
    // One step per 200 ms at most, each one lower.
    QVERIFY2(sent.size() <= held.elapsed() / 200 + 1, qPrintable(QString::number(held.elapsed())));
    // From 0, the first three steps of 1 are -1.0, -2.0 and -3.0.
    QCOMPARE(sent.mid(0, 3), (QStringList{"-1.0", "-2.0", "-3.0"}));
    // Replies while held do not move the value under the finger.
    buttons.rig.reply(QStringLiteral("5"));
    QVERIFY(buttons.value() < 0);

    // In the leave and hide rows, the button stays pressed until the release further down.
    if (stop == QLatin1String("release")) {
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, buttons.buttonCentre(false));
    } else if (stop == QLatin1String("leave")) {
        // 40 px past the item's right edge, near its top, lies off both buttons.
        QTest::mouseMove(window, buttons.item->mapToScene(QPointF(buttons.item->width() + 40, 10)).toPoint());
    } else {
        buttons.rig.control->setVisible(false);
    }
    const int count = sent.size();
    const int value = buttons.value();
    // The repeat has stopped; a step it had due, and a value held back
    // for the send delay, have had their turn.
    QObject *repeat = buttons.repeatTimer();
    QVERIFY(repeat);
    QTRY_VERIFY_WITH_TIMEOUT(!repeat->property("running").toBool(), patience());
    // Waits past the longer of the repeat interval and WSlider::sendDelayInterval, so any step or
    // delayed send still due would have come by now.
    QVERIFY(waitPastTimersDueWithin(qMax(repeat->property("interval").toInt(), WSlider::sendDelayInterval)));
    QCOMPARE(sent.size(), count);
    QCOMPARE(buttons.value(), value);
    // The late release in the leave and hide rows must send nothing either.
    if (stop != QLatin1String("release"))
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, buttons.buttonCentre(false));
    QCOMPARE(sent.size(), count);
    // With the hold over, a reply of 5 is expected to move the value again.
    QVERIFY(!buttons.buttons->isDragActive());
    // The device is listened to again.
    buttons.rig.reply(QStringLiteral("5"));
    QCOMPARE(buttons.value(), 5);
}

VANTOR_TEST_MAIN(TestWLevelButtons)
#include "tst_WLevelButtons.moc"
