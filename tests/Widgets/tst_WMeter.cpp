// The level meter and the image meter: readings to segments, colours, peak
// line and images; rates, visibility and online changes; labels; the levels
// of a networked amplifier's meter feed, live from the simulator's stream.

#include "EventMarkers.h"
#include "FakeHardwareNode.h"
#include "Patience.h"
#include "SimAmplifierStream.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Hardware/HAudioIO.h"
#include "Hardware/HChassis.h"
#include "Interface/IWebSocketClient.h"
#include "Protocol/PProtocol.h"
#include "Rest/VxqWebSocketModel.h"
#include "Transforms/TTransform.h"
#include "Views/MeterGaugeLocalization.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WMeter.h"
#include "Widgets/WMeterCommon.h"
#include "Widgets/WMeterImage.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QXmlAttributes>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Keys = QList<QPair<QString, QString>>;

const QString Grey = QStringLiteral("#C3C3C3");
const QString Green = QStringLiteral("#21f321");
const QString Yellow = QStringLiteral("#fff780");
const QString Orange = QStringLiteral("#ff8000");

// Counts the level requests a meter makes.
class MeterProtocol : public PProtocol
{
public:
    void getMeterStatus(TTransform *) override { ++requests; }
    int requests = 0;
};

// A node with port labels, for the "*USB*" label.
class LabelledNode : public FakeHardwareNode
{
public:
    using FakeHardwareNode::FakeHardwareNode;
    void setPortLabels(const QStringList &labels) { m_portLabels = labels; }
};

// One meter control initialised like a panel control: a node with the
// counting protocol, a "strV" level transform on command structure 10, and
// the real QML file from the factory.
class MeterRig
{
public:
    MeterRig(const QString &keyword, const Keys &keys, HNode *node,
             const QString &title = QStringLiteral("Meter"), const Keys &attributes = {})
    {
        scene.engine()->rootContext()->setContextProperty(QStringLiteral("MeterGaugeLocalValue"),
                                                          &gaugeValues);
        auto *factory = new WWidgetFactory;
        factory->setContext(scene.engine()->rootContext());
        factory->setParent(scene.container());
        WDelegate::instance()->setFactory(factory);

        if (node)
            node->setProtocol(&protocol);
        expectChassisLookupToFail(node);
        control = std::make_unique<CControl>();
        control->setNode(node);
        control->setTitle(title);
        control->setType(QStringLiteral("Meter"));
        QString block = QStringLiteral("range");
        attribute(block, QStringLiteral("struct"), QStringLiteral("10"));
        attribute(block, QStringLiteral("transform"), QStringLiteral("strV"));
        for (const auto &entry : attributes)
            attribute(block, entry.first, entry.second);
        control->terminateAttributes(block);

        QString name = keyword;
        // The widget is made by its element's first key.
        const Keys all = Keys{{"x", "0"}, {"y", "0"}, {"width", "60"}, {"height", "240"}} + keys;
        for (const auto &entry : all) {
            QString key = entry.first;
            control->processWidget(name, key, entry.second);
        }
        control->terminateWidget(name);
        control->init();
        widget = control->findWidget(name);
        if (widget)
            root = qobject_cast<QQuickItem *>(widget->getWidget());
    }

    ~MeterRig()
    {
        control.reset();
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A meter asks once, when it gets its transform, whether its node sits in
    // a networked amplifier; a node of its own says it found no chassis, and
    // a meter without a node that it has none.
    static void expectChassisLookupToFail(HNode *node)
    {
        if (!node) {
            QTest::ignoreMessage(QtWarningMsg,
                                 "Attempting to get Transform Node  and Transform doesn't have a Node set.");
            return;
        }
        HNode *top = node;
        while (top->getParent())
            top = top->getParent();
        if (!top->asChassis())
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("No chassis found in a parent search "
                                                           "from  \"%1\"")
                                                .arg(top->getLabel())));
    }

    void attribute(QString &block, const QString &key, const QString &value)
    {
        QString name = key;
        control->processAttributes(block, name, value);
    }

    // A level reply as the processor protocol routes it to the transform.
    void reply(double level)
    {
        QString text = QString::number(level);
        control->getTransform()->replyData(text);
    }

    WMeter *meter() const { return qobject_cast<WMeter *>(widget); }
    WMeterImage *image() const { return qobject_cast<WMeterImage *>(widget); }
    QVariant shown(const char *name) const { return root->property(name); }
    QList<double> stops() const
    {
        return {shown("colorStopPoint1").toDouble(), shown("colorStopPoint2").toDouble(),
                shown("colorStopPoint3").toDouble()};
    }
    QStringList colours() const
    {
        return {shown("colorAtPoint1").toString(), shown("colorAtPoint2").toString(),
                shown("colorAtPoint3").toString()};
    }
    QQuickItem *gaugePart(const char *name) const
    {
        return root->findChild<QQuickItem *>(QString::fromLatin1(name), Qt::FindChildrenRecursively);
    }

    MeterGaugeLocalization gaugeValues; // outlives the scene that reads it
    WidgetScene scene;
    MeterProtocol protocol;
    std::unique_ptr<CControl> control;
    WWidget *widget = nullptr;
    QQuickItem *root = nullptr;
};

// Meters made while it lives check their visibility and let their peak line
// sink at short periods, so that waiting for either takes little time. The
// visibility check stays longer than the fastest rate's interval (200 ms), as
// the application's is.
class ShortMeterPeriods
{
public:
    static constexpr int VisibilityCheckMs = 250;
    static constexpr int PeakTimeoutMs = 100;
    ShortMeterPeriods() { WMeter::setDefaultPeriods({VisibilityCheckMs, PeakTimeoutMs}); }
    ~ShortMeterPeriods() { WMeter::setDefaultPeriods({}); }
    ShortMeterPeriods(const ShortMeterPeriods &) = delete;
    ShortMeterPeriods &operator=(const ShortMeterPeriods &) = delete;
};

bool near(double a, double b)
{
    return std::abs(a - b) < 0.001;
}

// A networked amplifier as a design makes it: completing the chassis opens
// its stream (here at the simulator's port) and hands it to the meter feed.
class AmplifierChassis
{
public:
    explicit AmplifierChassis(quint16 streamPort, HAudioIO::iotype direction, const QString &ioTitle)
    {
        chassis.getWebSocketClient()->setPort(streamPort);
        property(QStringLiteral("title"), QStringLiteral("VXQ-8"));
        property(QStringLiteral("label"), QStringLiteral("Amplifier"));
        property(QStringLiteral("deviceType"), QStringLiteral("VXQ-8"));
        property(QStringLiteral("ipAddress"), QStringLiteral("127.0.0.1"));
        chassis.completeNode();
        io = new HAudioIO(QStringLiteral("4x4 Mic/Line"), direction);
        QXmlAttributes title;
        title.append(QStringLiteral("name"), QString(), QStringLiteral("name"), QStringLiteral("title"));
        title.append(QStringLiteral("value"), QString(), QStringLiteral("value"), ioTitle);
        io->processProperty(title);
        io->setPinIndex(0);
        chassis.addNode(io);
    }

    void property(const QString &name, const QString &value)
    {
        QXmlAttributes attributes;
        attributes.append(QStringLiteral("name"), QString(), QStringLiteral("name"), name);
        attributes.append(QStringLiteral("value"), QString(), QStringLiteral("value"), value);
        chassis.processProperty(attributes);
    }

    HChassis chassis;
    HAudioIO *io = nullptr; // owned by the chassis
};

VxqWebSocketModel levels(const QList<double> &inputs, const QList<double> &outputs)
{
    VxqWebSocketModel model;
    model.normalizedAnalogInputLevels = inputs;
    model.normalizedDigitalInputLevels = inputs;
    model.normalizedOutputLevels = outputs;
    return model;
}

} // namespace

class TestWMeter : public QObject
{
    Q_OBJECT

private slots:
    // Any warning of the meters' QML files fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void segmentsAndColours_data();
    void segmentsAndColours();
    void peakHoldAndFall_data();
    void peakHoldAndFall();
    void timersRunAtTheApplicationsPeriods();
    void peakSinksWhenReadingsStop();
    void gaugeGrowsWithThePanel_data();
    void gaugeGrowsWithThePanel();
    void scaleDrawsWhatTheBarHasRoomFor_data();
    void scaleDrawsWhatTheBarHasRoomFor();
    void scaleIsBuiltOnceAsThePanelIsScaled();
    void scaleStepOfAnyNumbers_data();
    void scaleStepOfAnyNumbers();
    void offlineGreysTheBar();
    void rates_data();
    void rates();
    void hiddenMeterDoesNotPoll();
    void visibilityCheckKeepsThePollsTurn();
    void unchangedPaintIsNotWrittenAgain();
    void shownByItsPanelPollsWithinTheVisibilityCheck();
    void markerIsClampedToTheScale_data();
    void markerIsClampedToTheScale();
    void rangeKeysNeedANode();
    void labels_data();
    void labels();
    void imageFollowsTheLevel_data();
    void imageFollowsTheLevel();
    void imageOpacityIsClamped_data();
    void imageOpacityIsClamped();
    void imagePollsOnlyOnScreen();
    void amplifierLevels_data();
    void amplifierLevels();
    void amplifierStreamMovesAndGreysTheBar();
    void amplifierStreamMovesAndGreysTheImage();
};

void TestWMeter::segmentsAndColours_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typeNumber");
    QTest::addColumn<double>("level");
    QTest::addColumn<QList<double>>("stops");
    QTest::addColumn<QStringList>("colours");

    const Keys none;
    const QList<double> untouched{0.667, 0.233, 0.1};
    QTest::newRow("green") << none << "Input 1"
                           << "2" << -30.0 << QList<double>{0.5, 0.233, 0.1}
                           << QStringList{Green, Grey, Grey};
    QTest::newRow("yellow") << none << "Input 1"
                            << "2" << -10.0 << QList<double>{0.6667, 0.1667, 0.1}
                            << QStringList{Green, Yellow, Grey};
    QTest::newRow("orange") << none << "Input 1"
                            << "2" << -3.0 << QList<double>{0.6667, 0.2333, 0.05}
                            << QStringList{Green, Yellow, Orange};
    QTest::newRow("bottom") << none << "Input 1"
                            << "2" << -60.0 << untouched << QStringList{Grey, Grey, Grey};
    QTest::newRow("below the bottom") << none << "Input 1"
                                      << "2" << -80.0 << untouched << QStringList{Grey, Grey, Grey};
    // Above the top the bar is full and no longer.
    QTest::newRow("above the top") << none << "Input 1"
                                   << "2" << 12.0 << QList<double>{0.6667, 0.2333, 0.1}
                                   << QStringList{Green, Yellow, Orange};
    QTest::newRow("amplifier output offset")
        << none << "Output 1"
        << "2" << -30.0 << QList<double>{0.6667, 0.2333, 0.1} << QStringList{Green, Yellow, Grey};
    QTest::newRow("offset needs type 2")
        << none << "Output 1"
        << "1" << -30.0 << QList<double>{0.5, 0.233, 0.1} << QStringList{Green, Grey, Grey};
    QTest::newRow("offset needs the blank")
        << none << "Output1"
        << "2" << -30.0 << QList<double>{0.5, 0.233, 0.1} << QStringList{Green, Grey, Grey};
    const Keys template_{
        {"minimum", "-36"}, {"maximum", "24"}, {"colorBreakValue1", "4"}, {"colorBreakValue2", "18"}};
    QTest::newRow("template scale") << template_ << "Input 1"
                                    << "2" << 10.0 << QList<double>{0.6667, 0.1, 0.1}
                                    << QStringList{Green, Yellow, Grey};
    // Breaks outside the scale: the segments still stack inside the bar.
    const Keys wide{{"colorBreakValue1", "-80"}, {"colorBreakValue2", "10"}};
    QTest::newRow("breaks outside the scale")
        << wide << "Input 1"
        << "2" << 0.0 << QList<double>{0.0, 1.0, 0.0} << QStringList{Green, Yellow, Grey};
}

void TestWMeter::segmentsAndColours()
{
    QFETCH(Keys, keys);
    QFETCH(QString, title);
    QFETCH(QString, typeNumber);
    QFETCH(double, level);
    QFETCH(QList<double>, stops);
    QFETCH(QStringList, colours);

    FakeHardwareNode node(QStringLiteral("Stage"), typeNumber);
    node.setTitle(title);
    Keys all{{"x", "10"}, {"y", "10"}, {"width", "60"}, {"height", "240"}};
    all += keys;
    MeterRig rig(QStringLiteral("meter"), all, &node);
    QVERIFY(rig.meter());
    rig.root->setVisible(true);

    rig.reply(level);
    const QList<double> shown = rig.stops();
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(shown.at(i), stops.at(i)),
                 qPrintable(QStringLiteral("stop %1 is %2").arg(i + 1).arg(shown.at(i))));
    QCOMPARE(rig.colours(), colours);

    // Whatever the reading, the drawn segments and the peak line stay in the bar.
    QQuickItem *bar = rig.gaugePart("bar");
    QVERIFY(bar && bar->height() > 0);
    double drawn = 0;
    for (const char *name : {"segment1", "segment2", "segment3"})
        drawn += rig.gaugePart(name)->height();
    QVERIFY(drawn <= bar->height() + 0.01);
    QQuickItem *peak = rig.gaugePart("peakLine");
    QVERIFY(peak->isVisible());
    QVERIFY(peak->y() >= 0 && peak->y() + peak->height() <= bar->height() + 0.01);
}

void TestWMeter::peakHoldAndFall_data()
{
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<QList<double>>("peaks");
    QTest::addColumn<double>("lastPoint");

    // Three lower readings count the hold down, the fourth sets the fall,
    // from the fifth on the peak falls 0.08 dB per reading.
    QTest::newRow("hold, then fall") << QList<double>{-10, -20, -20, -20, -20, -20}
                                     << QList<double>{-10, -10, -10, -10, -10, -10.08} << (49.82) / 60.0;
    QTest::newRow("a higher reading takes over")
        << QList<double>{-10, -20, -5} << QList<double>{-10, -10, -5} << (54.9 / 60.0);
    QTest::newRow("a reading reaches the falling peak")
        << QList<double>{-10, -20, -20, -20, -20, -20, -10.05}
        << QList<double>{-10, -10, -10, -10, -10, -10.08, -10.05} << (49.85 / 60.0);
    QTest::newRow("the line stays above the bottom") << QList<double>{-60} << QList<double>{-60} << 0.0;
    QTest::newRow("the line stays below the top") << QList<double>{20} << QList<double>{20} << 1.0;
}

void TestWMeter::peakHoldAndFall()
{
    QFETCH(QList<double>, readings);
    QFETCH(QList<double>, peaks);
    QFETCH(double, lastPoint);

    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {}, &node);
    for (int i = 0; i < readings.size(); ++i) {
        rig.reply(readings.at(i));
        QVERIFY2(
            near(rig.meter()->getPeakLevel(), peaks.at(i)),
            qPrintable(QStringLiteral("reading %1: peak %2").arg(i + 1).arg(rig.meter()->getPeakLevel())));
    }
    QVERIFY(rig.shown("isPeakEnabled").toBool());
    QVERIFY2(near(rig.shown("peakLevelPoint").toDouble(), lastPoint),
             qPrintable(rig.shown("peakLevelPoint").toString()));
}

void TestWMeter::timersRunAtTheApplicationsPeriods()
{
    QCOMPARE(WMeter::defaultPeriods().visibilityCheckMs, 1000);
    QCOMPARE(WMeter::defaultPeriods().peakTimeoutMs, 2500);
    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {}, &node);
    auto *visibilityTimer = rig.meter()->findChild<QTimer *>(QStringLiteral("visibilityTimer"));
    auto *peakTimer = rig.meter()->findChild<QTimer *>(QStringLiteral("peakTimer"));
    QVERIFY(visibilityTimer && peakTimer);
    QVERIFY(visibilityTimer->isActive());
    QCOMPARE(visibilityTimer->interval(), 1000);
    QCOMPARE(rig.meter()->getVisibilityCheckInterval(), 1000);

    // Each reading starts the peak line's timeout anew.
    rig.reply(-10);
    QVERIFY(peakTimer->isActive());
    QCOMPARE(peakTimer->interval(), 2500);
}

void TestWMeter::peakSinksWhenReadingsStop()
{
    const ShortMeterPeriods periods;
    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {}, &node);
    auto *peakTimer = rig.meter()->findChild<QTimer *>(QStringLiteral("peakTimer"));
    QVERIFY(peakTimer);
    // What the first timeout left, read as it fires (the meter's own handler
    // runs first): later ones go on sinking the line.
    int timeouts = 0;
    double firstPeak = 0.0;
    double firstPoint = 0.0;
    QObject::connect(peakTimer, &QTimer::timeout, rig.meter(), [&]() {
        if (timeouts++ > 0)
            return;
        firstPeak = rig.meter()->getPeakLevel();
        firstPoint = rig.shown("peakLevelPoint").toDouble();
    });

    rig.reply(-10);
    QVERIFY(peakTimer->isActive());
    QCOMPARE(peakTimer->interval(), ShortMeterPeriods::PeakTimeoutMs);
    const double held = rig.shown("peakLevelPoint").toDouble();
    // No further reading: the line sinks on its own.
    QTRY_VERIFY_WITH_TIMEOUT(timeouts >= 1, patience());
    QVERIFY(firstPoint < held);
    QVERIFY(near(firstPeak, -11.1));
    QVERIFY(near(firstPoint, 48.9 / 60.0));

    // Then 1 dB per step, down to 1 dB below the bottom and never out of the bar.
    const double sunk = rig.meter()->getPeakLevel();
    rig.meter()->onSendDelayTimerTimeout();
    QVERIFY(near(rig.meter()->getPeakLevel(), sunk - 1.0));
    for (int i = 0; i < 80; ++i)
        rig.meter()->onSendDelayTimerTimeout();
    QVERIFY(rig.meter()->getPeakLevel() >= -61.0 - 0.001);
    QCOMPARE(rig.shown("peakLevelPoint").toDouble(), 0.0);
}

void TestWMeter::gaugeGrowsWithThePanel_data()
{
    QTest::addColumn<double>("panelScale");
    QTest::newRow("7-inch canvas") << 1.0;
    QTest::newRow("1920 wide") << 2.4;
}

void TestWMeter::gaugeGrowsWithThePanel()
{
    QFETCH(double, panelScale);

    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(QStringLiteral("Input 1"));
    const auto scaled = [&](double length) { return QString::number(length * panelScale); };
    MeterRig rig(QStringLiteral("meter"), {{"width", scaled(60)}, {"height", scaled(240)}}, &node);
    rig.scene.interfaceObject()->setProperty("pixelScale", panelScale);
    rig.root->setVisible(true);
    rig.reply(-10);

    // The layout numbers are those of a panel at scale 1, grown with the panel.
    QQuickItem *bar = rig.gaugePart("bar");
    QQuickItem *gauge = rig.gaugePart("gauge");
    QVERIFY(bar && gauge);
    QCOMPARE(bar->width(), 16 * panelScale);
    QCOMPARE(bar->height(), gauge->height() - 14 * panelScale);
    QCOMPARE(rig.gaugePart("peakLine")->height(), qMax(1.0, std::round(2 * panelScale)));

    QList<QQuickItem *> ticks;
    QList<QQuickItem *> digits;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("tick"))
            ticks.append(item);
        if (item->objectName() == QLatin1String("tickDigit"))
            digits.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child);
    };
    collect(rig.root);
    QCOMPARE(ticks.size(), 11); // -60 to 0 in steps of 6
    QCOMPARE(digits.size(), 11);
    for (QQuickItem *tick : qAsConst(ticks)) {
        QCOMPARE(tick->width(), 18 * panelScale);
        // Ticks sit left of the bar, inside the gauge's column.
        QVERIFY(tick->x() + tick->width() <= bar->x());
    }
    for (QQuickItem *digit : qAsConst(digits)) {
        QCOMPARE(digit->property("font").value<QFont>().pixelSize(), qRound(10 * panelScale));
        QCOMPARE(digit->y(), -8 * panelScale);
    }
}

void TestWMeter::scaleDrawsWhatTheBarHasRoomFor_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("panelScale");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<double>("step");
    // The demo's meter: every step of 6, as ever.
    QTest::newRow("-60 to 0, 300 high") << "-60" << 300.0 << 1.0 << 11 << 6.0;
    QTest::newRow("-60 to 0, 300 high, panel at 2.4") << "-60" << 300.0 << 2.4 << 11 << 6.0;
    // A short bar numbers every other step rather than overlap its numbers.
    QTest::newRow("-60 to 0, 100 high") << "-60" << 100.0 << 1.0 << 6 << 12.0;
    // A scale of thousands draws as many ticks as its bar has room for.
    QTest::newRow("-6000 to 0, 300 high") << "-6000" << 300.0 << 1.0 << 11 << 600.0;
    QTest::newRow("-6000 to 0, 1000 high") << "-6000" << 1000.0 << 1.0 << 51 << 120.0;
    QTest::newRow("-1e9 to 0, 300 high") << "-1000000000" << 300.0 << 1.0 << 17 << 6e7;
    QTest::newRow("no room for two numbers") << "-60" << 30.0 << 1.0 << 1 << 0.0;
}

// Ticks and their numbers stand at least a number's height and a gap apart
// (14 pixels of a panel at scale 1) whatever the scale's range, each a whole
// multiple of the panel's step of 6 from the bottom.
void TestWMeter::scaleDrawsWhatTheBarHasRoomFor()
{
    QFETCH(QString, minimum);
    QFETCH(double, height);
    QFETCH(double, panelScale);
    QFETCH(int, ticks);
    QFETCH(double, step);

    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(QStringLiteral("Input 1"));
    const QString scaled = QString::number(height * panelScale);
    MeterRig rig(QStringLiteral("meter"), {{"height", scaled}, {"minimum", minimum}, {"maximum", "0"}},
                 &node);
    rig.scene.interfaceObject()->setProperty("pixelScale", panelScale);
    rig.root->setVisible(true);

    QList<QQuickItem *> marks;
    QStringList numbers;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("tick"))
            marks.append(item);
        if (item->objectName() == QLatin1String("tickDigit"))
            numbers.append(item->property("text").toString());
        for (QQuickItem *child : item->childItems())
            collect(child);
    };
    collect(rig.root);
    QCOMPARE(marks.size(), ticks);
    QCOMPARE(numbers.size(), ticks);
    // What the panel reader weighs a meter's scale by.
    QCOMPARE(WMeterCommon::scaleTicks(height, minimum.toDouble(), 0.0), ticks);
    std::sort(marks.begin(), marks.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() > b->y(); });
    for (int index = 0; index < ticks; ++index) {
        QCOMPARE(numbers.value(index).toDouble(), std::round(minimum.toDouble() + index * step));
        if (index > 0) // on whole device rows: a pixel nearer at most
            QVERIFY2(marks.at(index - 1)->y() - marks.at(index)->y() >= 14 * panelScale - 1,
                     qPrintable(QString::number(marks.at(index - 1)->y() - marks.at(index)->y())));
    }
}

// A panel scaled to its window sets every meter's height, and the panel's
// scale after them: the ticks built when the meter was first shown stay, and
// a change that settles at another count builds the scale once more.
void TestWMeter::scaleIsBuiltOnceAsThePanelIsScaled()
{
    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {{"height", "1000"}, {"minimum", "-6000"}, {"maximum", "0"}},
                 &node);
    rig.root->setVisible(true);

    const auto ticks = [&rig] {
        QList<QPointer<QQuickItem>> found;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("tick"))
                found.append(item);
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(rig.root);
        return found;
    };
    const QList<QPointer<QQuickItem>> shown = ticks();
    QCOMPARE(shown.size(), 51);

    // Scaled to a window about half its height, as the model scales a panel.
    const double scale = 0.53;
    rig.root->setHeight(1000 * scale);
    rig.scene.interfaceObject()->setProperty("pixelScale", scale);
    QCoreApplication::processEvents();
    // The same tick items: none was built again.
    QCOMPARE(ticks(), shown);

    // A scale that settles at another count is drawn at that count.
    rig.root->setHeight(300 * scale);
    QTRY_COMPARE_WITH_TIMEOUT(ticks().size(), 11, patience(5000));
}

void TestWMeter::scaleStepOfAnyNumbers_data()
{
    QTest::addColumn<double>("range");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("barLength");
    QTest::addColumn<double>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("room for every step") << 60.0 << 6.0 << 247.0 << 6.0;
    QTest::newRow("twice the step") << 60.0 << 6.0 << 73.0 << 12.0;
    QTest::newRow("five times") << 60.0 << 6.0 << 28.0 << 30.0;
    QTest::newRow("ten times") << 60.0 << 6.0 << 14.0 << 60.0;
    QTest::newRow("no room") << 60.0 << 6.0 << 13.9 << 0.0;
    QTest::newRow("no step") << 60.0 << 0.0 << 247.0 << 0.0;
    QTest::newRow("no range") << 0.0 << 6.0 << 247.0 << 0.0;
    QTest::newRow("a range that is not a number") << nan << 6.0 << 247.0 << 0.0;
    QTest::newRow("an endless range") << infinity << 6.0 << 247.0 << 0.0;
    QTest::newRow("a bar that is not a number") << 60.0 << 6.0 << nan << 0.0;
    QTest::newRow("the widest range, the finest step") << 1e308 << 1e-300 << 247.0 << 1e307;
}

void TestWMeter::scaleStepOfAnyNumbers()
{
    QFETCH(double, range);
    QFETCH(double, step);
    QFETCH(double, barLength);
    QFETCH(double, expected);
    const double chosen = WMeterCommon::scaleStep(range, step, barLength, 14.0);
    QVERIFY2(chosen == expected || std::abs(chosen - expected) <= 1e-9 * expected,
             qPrintable(QString::number(chosen)));
}

void TestWMeter::offlineGreysTheBar()
{
    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {}, &node);
    rig.meter()->onOnlineStateChanged(true);
    rig.reply(-3);
    QCOMPARE(rig.colours(), (QStringList{Green, Yellow, Orange}));

    rig.meter()->onOnlineStateChanged(false);
    QCOMPARE(rig.colours(), (QStringList{Grey, Grey, Grey}));
    QCOMPARE(rig.shown("isPeakEnabled").toBool(), false);
    QCOMPARE(rig.shown("peakLevelPoint").toDouble(), 0.0);
    QCOMPARE(rig.meter()->getPeakLevel(), -60.0);
}

void TestWMeter::rates_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("interval");
    QTest::newRow("1x/s") << "1x/s" << 1000;
    QTest::newRow("2x/s") << "2x/s" << 500;
    QTest::newRow("3x/s") << "3x/s" << 333;
    QTest::newRow("4x/s") << "4x/s" << 250;
    QTest::newRow("5x/s") << "5x/s" << 200;
    QTest::newRow("unknown keeps the interval") << "6x/s" << 250;
}

void TestWMeter::rates()
{
    QFETCH(QString, rate);
    QFETCH(int, interval);
    FakeHardwareNode node(QStringLiteral("Stage"));
    for (const QString &keyword : {QStringLiteral("meter"), QStringLiteral("meterimage")}) {
        MeterRig rig(keyword, {{"meterRate", rate}}, &node);
        QVERIFY(rig.widget);
        if (rig.meter()) {
            QCOMPARE(rig.meter()->getStatusInterval(), interval);
            QCOMPARE(rig.meter()->getMeterRate(), rate);
        } else {
            QCOMPARE(rig.image()->getStatusInterval(), interval);
            QCOMPARE(rig.image()->getMeterRate(), rate);
        }
    }
}

void TestWMeter::hiddenMeterDoesNotPoll()
{
    const ShortMeterPeriods periods;
    FakeHardwareNode node(QStringLiteral("Stage"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {{"meterRate", "5x/s"}}, &node);
    rig.meter()->onOnlineStateChanged(true);
    rig.control->setVisible(false);
    // Hidden, the meter stops its poll; the visibility check (the longest
    // of its timers) has had its turn and left it stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.meter()->isPolling(), patience());
    QVERIFY(waitPastTimersDueWithin(rig.meter()->getVisibilityCheckInterval()));
    QCOMPARE(rig.protocol.requests, 0);
    QVERIFY(!rig.meter()->isPolling());

    // Shown: one request at once, then at the rate.
    rig.control->setVisible(true);
    QCOMPARE(rig.protocol.requests, 1);
    QVERIFY(rig.meter()->isPolling());
    QTRY_VERIFY_WITH_TIMEOUT(rig.protocol.requests >= 4, patience(5000));

    rig.control->setVisible(false);
    const int before = rig.protocol.requests;
    QTRY_VERIFY_WITH_TIMEOUT(!rig.meter()->isPolling(), patience());
    QVERIFY(waitPastTimersDueWithin(rig.meter()->getVisibilityCheckInterval()));
    QCOMPARE(rig.protocol.requests, before);
}

// A meter on screen asks once per turn of its own timer. The visibility
// check only starts a stopped one: were it to ask as well and restart the
// timer, the meter would ask more often than its rate, on the phase of the
// moment it was made, and the meters of one card made at different moments
// would each ask for the same levels on turns of their own.
void TestWMeter::visibilityCheckKeepsThePollsTurn()
{
    const ShortMeterPeriods periods;
    FakeHardwareNode node(QStringLiteral("Stage"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {{"meterRate", "5x/s"}}, &node);
    rig.control->setVisible(true);
    rig.meter()->onOnlineStateChanged(true);
    QVERIFY(rig.meter()->isPolling());

    auto *statusTimer = rig.meter()->findChild<QTimer *>(QStringLiteral("getStatusTimer"));
    auto *visibilityTimer = rig.meter()->findChild<QTimer *>(QStringLiteral("visibilityTimer"));
    QVERIFY(statusTimer && visibilityTimer);
    int turns = 0;
    int checks = 0;
    const int before = rig.protocol.requests;
    QObject::connect(statusTimer, &QTimer::timeout, rig.meter(), [&turns] { ++turns; });
    QObject::connect(visibilityTimer, &QTimer::timeout, rig.meter(), [&checks] { ++checks; });
    // Several checks, each after a few turns of the poll: counted, not timed.
    QTRY_VERIFY_WITH_TIMEOUT(checks >= 4 && turns >= 4, patience(10000));
    QCOMPARE(rig.protocol.requests - before, turns);
    QVERIFY(rig.meter()->isPolling());
}

// Every write into the meter's QML item costs the GUI thread, for every
// meter on every reply. A level that moves within one segment changes that
// segment's length alone: the colours, the other segments and an unmoved
// peak line are not written again, and each write changes what it writes.
void TestWMeter::unchangedPaintIsNotWrittenAgain()
{
    FakeHardwareNode node(QStringLiteral("Stage"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {{"meterRate", "5x/s"}}, &node);
    QVERIFY(rig.meter());
    rig.root->setVisible(true);
    rig.reply(-10.0);
    QCOMPARE(rig.colours(), (QStringList{Green, Yellow, Grey}));

    QHash<QString, int> writes;
    const QStringList watched{"colorAtPoint1",   "colorAtPoint2",   "colorAtPoint3", "colorStopPoint1",
                              "colorStopPoint2", "colorStopPoint3", "isPeakEnabled", "peakLevelPoint"};
    const QMetaObject *meta = rig.root->metaObject();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QString &name : watched) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name.toLatin1().constData()));
        QVERIFY2(property.hasNotifySignal(), qPrintable(name));
        spies.push_back(std::make_unique<QSignalSpy>(rig.root, property.notifySignal()));
    }
    int writesBefore = rig.meter()->getPaintWriteCount();
    const auto written = [&]() {
        // Each change is one write; a write that changes nothing is one too many.
        QStringList names;
        int changes = 0;
        for (const auto &spy : spies)
            changes += int(spy->count());
        const int writes = rig.meter()->getPaintWriteCount() - writesBefore;
        writesBefore = rig.meter()->getPaintWriteCount();
        if (writes != changes)
            names.append(QStringLiteral("%1 writes for %2 changes").arg(writes).arg(changes));
        for (int i = 0; i < watched.size(); ++i) {
            if (spies.at(size_t(i))->count() > 0)
                names.append(watched.at(i));
            spies.at(size_t(i))->clear();
        }
        return names;
    };

    // Falling within the yellow segment: its length alone, the peak holds.
    rig.reply(-12.0);
    QCOMPARE(written(), QStringList{"colorStopPoint2"});
    rig.reply(-12.0);
    QCOMPARE(written(), QStringList());
    // Into the green segment: its length moves and the yellow one goes grey.
    rig.reply(-30.0);
    QCOMPARE(written(), (QStringList{"colorAtPoint2", "colorStopPoint1"}));
    QCOMPARE(rig.colours(), (QStringList{Green, Grey, Grey}));
    // Offline the bar greys out once.
    rig.meter()->onOnlineStateChanged(false);
    QCOMPARE(written(), (QStringList{"colorAtPoint1", "isPeakEnabled", "peakLevelPoint"}));
    rig.meter()->onOnlineStateChanged(false);
    QCOMPARE(written(), QStringList());
}

void TestWMeter::shownByItsPanelPollsWithinTheVisibilityCheck()
{
    const ShortMeterPeriods periods;
    FakeHardwareNode node(QStringLiteral("Stage"));
    node.setTitle(QStringLiteral("Input 1"));
    MeterRig rig(QStringLiteral("meter"), {{"meterRate", "5x/s"}}, &node);
    rig.meter()->onOnlineStateChanged(true);
    rig.control->setVisible(true);
    // The panel above the meter is hidden: the meter is not on screen.
    rig.scene.container()->setVisible(false);
    // Its poll finds it off screen and stops; the visibility check, which
    // would start it again, has had its turn since.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.meter()->isPolling(), patience());
    const int hidden = rig.protocol.requests;
    QVERIFY(waitPastTimersDueWithin(rig.meter()->getVisibilityCheckInterval()));
    QCOMPARE(rig.protocol.requests, hidden);
    QVERIFY(!rig.meter()->isPolling());

    // The requests as the first visibility check after the panel shows has
    // run (the meter's own handler runs before this one).
    auto *visibilityTimer = rig.meter()->findChild<QTimer *>(QStringLiteral("visibilityTimer"));
    QVERIFY(visibilityTimer);
    int atFirstCheck = -1;
    QObject::connect(visibilityTimer, &QTimer::timeout, rig.meter(), [&]() {
        if (atFirstCheck < 0)
            atFirstCheck = rig.protocol.requests;
    });
    rig.scene.container()->setVisible(true);
    QTRY_VERIFY_WITH_TIMEOUT(atFirstCheck >= 0, patience());
    QVERIFY2(atFirstCheck > hidden, qPrintable(QString::number(atFirstCheck)));
    QVERIFY(rig.meter()->isPolling());
}

void TestWMeter::markerIsClampedToTheScale_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<double>("point");
    QTest::newRow("on the scale") << "-20" << 0.6667;
    QTest::newRow("below the bottom") << "-80" << 0.0;
    QTest::newRow("above the top") << "10" << 1.0;
}

void TestWMeter::markerIsClampedToTheScale()
{
    QFETCH(QString, level);
    QFETCH(double, point);
    FakeHardwareNode node(QStringLiteral("Stage"));
    MeterRig rig(QStringLiteral("meter"), {{"markerLevelPoint", level}}, &node);
    QVERIFY(rig.shown("isMarkerEnabled").toBool());
    QVERIFY(near(rig.shown("markerLevelPoint").toDouble(), point));
}

void TestWMeter::rangeKeysNeedANode()
{
    MeterRig rig(QStringLiteral("meter"), {}, nullptr);
    QVERIFY(rig.meter());
    for (const char *key : {"minimum", "maximum", "colorBreakValue1", "colorBreakValue2"}) {
        QString name = QString::fromLatin1(key);
        QVERIFY(!rig.meter()->process(name, QStringLiteral("-36")));
    }
    QCOMPARE(rig.meter()->getMinimum(), -60.0f);
    QCOMPARE(rig.meter()->getMaximum(), 0.0f);

    FakeHardwareNode node(QStringLiteral("Stage"));
    MeterRig withNode(QStringLiteral("meter"), {{"minimum", "-36"}, {"maximum", "24"}, {"unitsText", "dBu"}},
                      &node);
    QCOMPARE(withNode.meter()->getMinimum(), -36.0f);
    QCOMPARE(withNode.meter()->getMaximum(), 24.0f);
    QCOMPARE(withNode.meter()->getUnitsText(), QStringLiteral("dBu"));
    // The gauge follows the scale.
    QQuickItem *gauge = withNode.gaugePart("gauge");
    QCOMPARE(gauge->property("minimumValue").toDouble(), -36.0);
    QCOMPARE(gauge->property("maximumValue").toDouble(), 24.0);
    // Its scale: a number every 6 from the bottom, plain text (a number
    // needs no rich-text document), right-aligned at one edge left of the bar.
    // The visual tree: a Repeater's items are not the gauge's QObject children.
    const auto scaleNumbers = [gauge] {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{gauge};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->inherits("QQuickText"))
                found << item;
            pending << item->childItems();
        }
        return found;
    };
    // A meter that was never shown has no scale items yet; shown once, it
    // keeps them.
    withNode.control->setVisible(false);
    QVERIFY(!gauge->isVisible());
    QVERIFY(scaleNumbers().isEmpty());
    withNode.control->setVisible(true);
    QVERIFY(gauge->isVisible());
    withNode.control->setVisible(false);
    QList<QQuickItem *> numbers = scaleNumbers();
    std::sort(numbers.begin(), numbers.end(), [gauge](QQuickItem *a, QQuickItem *b) {
        return a->mapToItem(gauge, QPointF()).y() > b->mapToItem(gauge, QPointF()).y();
    });
    QStringList texts;
    QList<qreal> rightEdges;
    for (QQuickItem *number : qAsConst(numbers)) {
        texts << number->property("text").toString();
        QCOMPARE(number->property("textFormat").toInt(), int(Qt::PlainText));
        rightEdges << number->mapToItem(gauge, QPointF(number->width(), 0)).x();
    }
    QCOMPARE(texts, (QStringList{"-36", "-30", "-24", "-18", "-12", "-6", "0", "6", "12", "18", "24"}));
    const QQuickItem *bar = withNode.gaugePart("bar");
    for (qreal edge : qAsConst(rightEdges)) {
        QCOMPARE(edge, rightEdges.first());
        QVERIFY(edge < bar->mapToItem(gauge, QPointF()).x());
    }
}

void TestWMeter::labels_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("nodeTitle");
    QTest::addColumn<QString>("controlTitle");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("channelName");

    for (const QString &keyword : {QStringLiteral("meter"), QStringLiteral("meterimage")}) {
        const QByteArray k = keyword.toLatin1() + ": ";
        QTest::newRow(k + "label") << keyword << "*LABEL*"
                                   << "Input 1"
                                   << "Meter"
                                   << "Stage"
                                   << "";
        QTest::newRow(k + "usb port label") << keyword << "*USB*"
                                            << "USB In"
                                            << "Meter"
                                            << "Stage Right"
                                            << "";
        QTest::newRow(k + "title") << keyword << "*TITLE*"
                                   << "Input 1"
                                   << "Lectern Meter"
                                   << "Lectern Meter"
                                   << "";
        QTest::newRow(k + "link channel") << keyword << "*TITLE*"
                                          << "KORLink Output"
                                          << "Meter 2"
                                          << "Link-B"
                                          << "Link-B";
        QTest::newRow(k + "link title of one word") << keyword << "*TITLE*"
                                                    << "KORLink Output"
                                                    << "Meter"
                                                    << "*TITLE*"
                                                    << "";
        QTest::newRow(k + "dante channel") << keyword << "*CHLABEL*"
                                           << "Dante In"
                                           << "Meter"
                                           << "Dante 7"
                                           << "Dante 7";
        QTest::newRow(k + "plain text") << keyword << "Program"
                                        << "Input 1"
                                        << "Meter"
                                        << "Program"
                                        << "";
    }
}

void TestWMeter::labels()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(QString, nodeTitle);
    QFETCH(QString, controlTitle);
    QFETCH(QString, shown);
    QFETCH(QString, channelName);

    LabelledNode node(QStringLiteral("Stage"));
    node.setTitle(nodeTitle);
    node.setPortLabels({QStringLiteral("Left"), QStringLiteral("Right")});
    node.setChannelLabels({QStringLiteral("Link-A"), QStringLiteral("Link-B")});
    MeterRig rig(keyword, {{"text", text}, {"indexOffset", "1"}}, &node, controlTitle,
                 {{"channelLabel", "Dante 7"}});
    QVERIFY(rig.widget);
    QCOMPARE(rig.shown("text").toString(), shown);
    if (!channelName.isEmpty())
        QCOMPARE(rig.control->getTransform()->getChannelName(), channelName);
}

void TestWMeter::imageFollowsTheLevel_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("image");

    const Keys none;
    QTest::newRow("green") << none << "Input 1" << -25.0 << "../images/meterGreen.png";
    QTest::newRow("first break") << none << "Input 1" << -20.0 << "../images/meterGreen.png";
    QTest::newRow("above the first break") << none << "Input 1" << -19.9 << "../images/meterYellow.png";
    QTest::newRow("second break") << none << "Input 1" << -6.0 << "../images/meterYellow.png";
    QTest::newRow("above the second break") << none << "Input 1" << -5.9 << "../images/meterOrange.png";
    QTest::newRow("bottom") << none << "Input 1" << -60.0 << "../images/meterGrey.png";
    const Keys template_{
        {"minimum", "-36"}, {"maximum", "24"}, {"colorBreakValue1", "4"}, {"colorBreakValue2", "18"}};
    QTest::newRow("template yellow") << template_ << "Input 1" << 10.0 << "../images/meterYellow.png";
    QTest::newRow("template orange") << template_ << "Input 1" << 20.0 << "../images/meterOrange.png";
    QTest::newRow("template bottom") << template_ << "Input 1" << -36.0 << "../images/meterGrey.png";
    QTest::newRow("amplifier output offset") << none << "Output 1" << -20.0 << "../images/meterOrange.png";
}

void TestWMeter::imageFollowsTheLevel()
{
    QFETCH(Keys, keys);
    QFETCH(QString, title);
    QFETCH(double, level);
    QFETCH(QString, image);

    FakeHardwareNode node(QStringLiteral("Stage"), QStringLiteral("2"));
    node.setTitle(title);
    MeterRig rig(QStringLiteral("meterimage"), keys, &node);
    QVERIFY(rig.image());
    QCOMPARE(rig.shown("path").toString(), QStringLiteral("../images/meterGrey.png"));
    rig.reply(level);
    QCOMPARE(rig.shown("path").toString(), image);

    rig.image()->onOnlineStateChanged(false);
    QCOMPARE(rig.shown("path").toString(), QStringLiteral("../images/meterGrey.png"));
}

void TestWMeter::imageOpacityIsClamped_data()
{
    QTest::addColumn<QString>("opacity");
    QTest::addColumn<double>("shown");
    QTest::newRow("zero") << "0" << 0.01;
    QTest::newRow("half") << "0.5" << 0.5;
    QTest::newRow("five") << "5" << 1.0;
}

void TestWMeter::imageOpacityIsClamped()
{
    QFETCH(QString, opacity);
    QFETCH(double, shown);
    FakeHardwareNode node(QStringLiteral("Stage"));
    MeterRig rig(QStringLiteral("meterimage"), {{"imageOpacity", opacity}}, &node);
    QVERIFY(near(rig.shown("imageOpacity").toDouble(), shown));
}

void TestWMeter::imagePollsOnlyOnScreen()
{
    FakeHardwareNode node(QStringLiteral("Stage"));
    MeterRig rig(QStringLiteral("meterimage"), {{"meterRate", "5x/s"}}, &node);
    // Never online: no polling at all.
    rig.control->setVisible(true);
    QVERIFY(!rig.image()->isPolling());
    QVERIFY(waitPastTimersDueWithin(rig.image()->getStatusInterval()));
    QCOMPARE(rig.protocol.requests, 0);

    rig.image()->onOnlineStateChanged(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.protocol.requests >= 2, patience(5000));
    rig.control->setVisible(false);
    const int hidden = rig.protocol.requests;
    // Off screen it keeps its rate: its ticks come and ask nothing.
    QVERIFY(rig.image()->isPolling());
    auto *statusTimer = rig.image()->findChild<QTimer *>(QStringLiteral("getStatusTimer"));
    QVERIFY(statusTimer);
    QSignalSpy ticks(statusTimer, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 1, patience());
    QCOMPARE(rig.protocol.requests, hidden);
    // Shown again: the next tick asks.
    rig.control->setVisible(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.protocol.requests > hidden, patience(2000));
}

void TestWMeter::amplifierLevels_data()
{
    QTest::addColumn<Keys>("scale");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("ioTitle");
    QTest::addColumn<QList<double>>("inputs");
    QTest::addColumn<QList<double>>("outputs");
    QTest::addColumn<QList<double>>("stops");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QString>("image");

    const QList<double> untouched{0.667, 0.233, 0.1};
    const int output = int(HAudioIO::IoOutput);
    const int input = int(HAudioIO::IoInput);
    const QString amp = QStringLiteral("Amp Output");
    const Keys standard;
    // The feed's 0..1 is -60..0 dB; each meter paints it on its own scale.
    const struct
    {
        const char *name;
        Keys keys;
    } scales[] = {
        {"-60..0", standard},
        {"-40..0", {{"minimum", "-40"}}},
        {"-36..24",
         {{"minimum", "-36"}, {"maximum", "24"}, {"colorBreakValue1", "4"}, {"colorBreakValue2", "18"}}},
        {"-80..0", {{"minimum", "-80"}}},
    };
    // Per scale: stops and colours of the bar, and the image, for each feed level.
    const struct
    {
        double level;
        QList<double> stops[4];
        QStringList colours[4];
        const char *image[4];
    } levels[] = {
        // -30 dB
        {0.5,
         {{0.5, 0.233, 0.1}, {0.25, 0.233, 0.1}, {0.1, 0.233, 0.1}, {0.625, 0.233, 0.1}},
         {{Green, Grey, Grey}, {Green, Grey, Grey}, {Green, Grey, Grey}, {Green, Grey, Grey}},
         {"Green", "Green", "Green", "Green"}},
        // -6 dB
        {0.9,
         {{0.6667, 0.2333, 0.1}, {0.5, 0.35, 0.15}, {0.5, 0.233, 0.1}, {0.75, 0.175, 0.075}},
         {{Green, Yellow, Grey}, {Green, Yellow, Grey}, {Green, Grey, Grey}, {Green, Yellow, Grey}},
         {"Yellow", "Yellow", "Green", "Yellow"}},
        // -3 dB
        {0.95,
         {{0.6667, 0.2333, 0.05}, {0.5, 0.35, 0.075}, {0.55, 0.233, 0.1}, {0.75, 0.175, 0.0375}},
         {{Green, Yellow, Orange}, {Green, Yellow, Orange}, {Green, Grey, Grey}, {Green, Yellow, Orange}},
         {"Orange", "Orange", "Green", "Orange"}},
        // -45 dB: below the bottom of the -40 and -36 scales
        {0.25,
         {{0.25, 0.233, 0.1}, untouched, untouched, {0.4375, 0.233, 0.1}},
         {{Green, Grey, Grey}, {Grey, Grey, Grey}, {Grey, Grey, Grey}, {Green, Grey, Grey}},
         {"Green", "Grey", "Grey", "Green"}},
        // Full scale, and beyond: the top of the feed is 0 dB, not the top of the scale.
        {7.5,
         {{0.6667, 0.2333, 0.1}, {0.5, 0.35, 0.15}, {0.6, 0.233, 0.1}, {0.75, 0.175, 0.075}},
         {{Green, Yellow, Orange}, {Green, Yellow, Orange}, {Green, Grey, Grey}, {Green, Yellow, Orange}},
         {"Orange", "Orange", "Green", "Orange"}},
        // Silence, and below: nothing on any scale.
        {-3,
         {untouched, untouched, untouched, untouched},
         {{Grey, Grey, Grey}, {Grey, Grey, Grey}, {Grey, Grey, Grey}, {Grey, Grey, Grey}},
         {"Grey", "Grey", "Grey", "Grey"}},
        {0.0,
         {untouched, untouched, untouched, untouched},
         {{Grey, Grey, Grey}, {Grey, Grey, Grey}, {Grey, Grey, Grey}, {Grey, Grey, Grey}},
         {"Grey", "Grey", "Grey", "Grey"}},
    };
    for (int s = 0; s < 4; ++s) {
        for (const auto &row : levels) {
            QTest::addRow("%s, output at %g", scales[s].name, row.level)
                << scales[s].keys << output << amp << QList<double>{0.1} << QList<double>{row.level}
                << row.stops[s] << row.colours[s]
                << QStringLiteral("../images/meter%1.png").arg(QLatin1String(row.image[s]));
        }
    }

    // Inputs read their own lists.
    QTest::newRow("analog input") << standard << input << "Analog In" << QList<double>{0.7}
                                  << QList<double>{0.1} << QList<double>{0.6667, 0.0333, 0.1}
                                  << QStringList{Green, Yellow, Grey} << "../images/meterYellow.png";
    QTest::newRow("digital input") << standard << input << "Digital In" << QList<double>{0.95}
                                   << QList<double>{0.1} << QList<double>{0.6667, 0.2333, 0.05}
                                   << QStringList{Green, Yellow, Orange} << "../images/meterOrange.png";
    // No level for the channel: the picture stays.
    QTest::newRow("no level for the channel")
        << standard << output << amp << QList<double>{0.5} << QList<double>{} << untouched
        << QStringList{Grey, Grey, Grey} << "../images/meterGrey.png";
}

void TestWMeter::amplifierLevels()
{
    QFETCH(Keys, scale);
    QFETCH(int, direction);
    QFETCH(QString, ioTitle);
    QFETCH(QList<double>, inputs);
    QFETCH(QList<double>, outputs);
    QFETCH(QList<double>, stops);
    QFETCH(QStringList, colours);
    QFETCH(QString, image);

    // Nothing listens at this port: the feed is fed by hand here.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    AmplifierChassis amplifier(port, HAudioIO::iotype(direction), ioTitle);

    MeterRig bar(QStringLiteral("meter"), scale, amplifier.io);
    bar.meter()->onVxqWebSocketUpdate(levels(inputs, outputs));
    const QList<double> shown = bar.stops();
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(shown.at(i), stops.at(i)),
                 qPrintable(QStringLiteral("stop %1 is %2").arg(i + 1).arg(shown.at(i))));
    QCOMPARE(bar.colours(), colours);

    MeterRig meterImage(QStringLiteral("meterimage"), scale, amplifier.io);
    meterImage.image()->onVxqWebSocketUpdate(levels(inputs, outputs));
    QCOMPARE(meterImage.shown("path").toString(), image);
}

void TestWMeter::amplifierStreamMovesAndGreysTheBar()
{
    SimAmplifierStream stream;
    QVERIFY(stream.listen(QHostAddress::LocalHost));
    stream.setMetersInterval(50);
    AmplifierChassis amplifier(stream.port(), HAudioIO::IoOutput, QStringLiteral("Amp Output"));
    MeterRig rig(QStringLiteral("meter"), {{"height", "240"}}, amplifier.io);
    rig.root->setVisible(true);
    QTRY_COMPARE_WITH_TIMEOUT(stream.clientCount(), 1, patience());

    // 10.0 RMS on the first output: about -15 dB on the feed's scale.
    stream.setOutputLevel(0, 10.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.colours(), (QStringList{Green, Yellow, Grey}), patience());
    QVERIFY(rig.shown("isPeakEnabled").toBool());
    QVERIFY(rig.shown("peakLevelPoint").toDouble() > 0.8);
    QQuickItem *segment = rig.gaugePart("segment2");
    QTRY_VERIFY_WITH_TIMEOUT(segment->height() > 0, patience(5000));

    // The stream drops: no level stays on the bar.
    QTest::ignoreMessage(QtInfoMsg, "WebSocket Error: Abnormal disconnection");
    QTest::ignoreMessage(QtInfoMsg, "WebSocket Client Error: The remote host closed the connection");
    QTest::ignoreMessage(QtInfoMsg,
                         "VXQ WebSocket stream error: IDS_NETWORK_ERROR: Abnormal disconnection 1006 "
                         "The remote host closed the connection");
    stream.dropClients();
    QTRY_COMPARE_WITH_TIMEOUT(rig.colours(), (QStringList{Grey, Grey, Grey}), patience());
    QCOMPARE(rig.shown("isPeakEnabled").toBool(), false);
}

void TestWMeter::amplifierStreamMovesAndGreysTheImage()
{
    SimAmplifierStream stream;
    QVERIFY(stream.listen(QHostAddress::LocalHost));
    stream.setMetersInterval(50);
    AmplifierChassis amplifier(stream.port(), HAudioIO::IoInput, QStringLiteral("Analog In"));
    MeterRig rig(QStringLiteral("meterimage"), {}, amplifier.io);
    QTRY_COMPARE_WITH_TIMEOUT(stream.clientCount(), 1, patience());

    stream.setInputLevel(0, 16.0); // full scale
    QTRY_COMPARE_WITH_TIMEOUT(rig.shown("path").toString(), QStringLiteral("../images/meterOrange.png"),
                              patience());
    stream.closeClients();
    QTRY_COMPARE_WITH_TIMEOUT(rig.shown("path").toString(), QStringLiteral("../images/meterGrey.png"),
                              patience());
}

VANTOR_TEST_MAIN(TestWMeter)
#include "tst_WMeter.moc"
