// Image buttons and the panel's connection-indicator button through the whole
// application: the main window opens a panel archive whose processor is the
// device simulator (or a device that never answers) and the test reads what
// the buttons' QML items show, from the start, on device replies and on every
// change of the connections, beside the tool bar's indicator; and the logic
// block's buttons of the demo, on the wire.

#include "AllowedWarnings.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "NeverAcceptingListener.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "ServerThread.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Hardware/HNode.h"
#include "Interface/IComposite.h"
#include "Interface/IDispatchWorker.h"
#include "Interface/ITcpClient.h"
#include "Model/MModel.h"
#include "Utilities/UArchive.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QQuickItem>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

const QByteArray MuteQuery = "GA\"Program\">2";
const QByteArray LedQuery = "GA\"Program\">3";

const char designText[] = R"(<?xml version="1.0" encoding="Windows-1252"?>
<Project version="4.2" name="Buttons">
  <Nodes>
    <Node className="Talvo.Fabrix.Nodes.Devices.KOR" cardType="" typeNumber="0" portIndex="0">
      <Property name="title" value="KOR-310" />
      <Property name="label" value="Button Processor" />
      <Property name="nodeID" value="1" />
      <Property name="deviceType" value="KOR-310" />
      <Property name="ipAddress" value="127.0.0.1" />
      <Property name="ipPort" value="@PORT@" />
      <Property name="serialPortNumber" value="@PORT@" />
      <Property name="isMainKOR" value="True" />
    </Node>
    <Node className="Talvo.Fabrix.Nodes.Gain" cardType="" typeNumber="0" portIndex="0">
      <Property name="title" value="Gain" />
      <Property name="label" value="Program" />
      <Property name="nodeID" value="2" />
    </Node>
  </Nodes>
</Project>
)";

// A mute button and an LED button on the processor, a setup-menu button and
// two connection indicators (one marked by its action, one by its type), as
// the design tool writes them.
const char panelText[] = R"(<?xml version="1.0" encoding="UTF-16"?>
<VKD>
	<Version><appVersion>4.2</appVersion><fileVersion>3.1</fileVersion></Version>
	<Connections>
		<Connection name="Chassis|||1">
			<Property name="attributes">
				<title>KOR-310</title><ipaddress>127.0.0.1</ipaddress><ipport>@PORT@</ipport>
				<serialport>@PORT@</serialport><platform>KOR</platform>
			</Property>
		</Connection>
	</Connections>
	<Canvas>
		<Property name="attributes">
			<device>Buttons</device><skin>@SKIN@</skin><accent>Blue</accent><size>7</size>
			<aspect>1.66667</aspect><orientation>2</orientation><horizcenter>1</horizcenter>
			<topRow>qrc:/qml/objects/QmlToolBarObject.qml</topRow>
			<multiplyScaleFactor>1</multiplyScaleFactor>
		</Property>
	</Canvas>
	<Scenes>
		<Scene name="Main">
			<Panels>
				<Panel name="Home" type="complete">
					<Controls>
						<Control name="Bounds" type="Bounds">
							<Property name="widget">
								<bounds><x>0</x><y>0</y><width>800</width><height>480</height></bounds>
							</Property>
						</Control>
						<Control name="Mute" type="Button">
							<block>Program</block><nodeID>2</nodeID><nodeCategory>Blocks</nodeCategory>
							<connection>Chassis|||1</connection>
							<Property name="widget">
								<button><x>40</x><y>40</y><width>160</width><height>48</height><z>1</z>
									<action>alternating</action><buttonType>mute</buttonType>
									<onimage>mute_on</onimage><offimage>mute_off</offimage>
									<hasBorder>1</hasBorder></button>
							</Property>
							<Property name="attributes">
								<list><index1>2</index1><struct>1</struct><set>0,1</set><transform>bin8</transform></list>
							</Property>
						</Control>
						<Control name="Lamp" type="Button">
							<block>Program</block><nodeID>2</nodeID><nodeCategory>Blocks</nodeCategory>
							<connection>Chassis|||1</connection>
							<Property name="widget">
								<button><x>240</x><y>40</y><width>160</width><height>48</height><z>1</z>
									<action>none</action><buttonType>virtualGPO</buttonType>
									<ontext>Lamp</ontext><offtext>Lamp</offtext>
									<onimage>led_on</onimage><offimage>led_off</offimage>
									<imagesize>0.6</imagesize></button>
							</Property>
							<Property name="attributes">
								<list><index1>3</index1><struct>1</struct><set>0,1</set><transform>bin8</transform></list>
							</Property>
						</Control>
						<Control name="Setup" type="Button">
							<Property name="widget">
								<button><x>440</x><y>40</y><width>48</width><height>48</height><z>1</z>
									<action>showSetupMenu</action><buttonType>setup</buttonType>
									<onimage>setup_button</onimage><offimage>setup_button</offimage></button>
							</Property>
						</Control>
						<Control name="Connections" type="Button">
							<Property name="widget">
								<button><x>520</x><y>40</y><width>64</width><height>48</height><z>1</z>
									<action>showConnectionStatus</action><buttonType>connectionIndicator</buttonType>
									<onimage>connection_indicator_on</onimage>
									<offimage>connection_indicator_off</offimage>
									<partialImage>connection_indicator_partial</partialImage></button>
							</Property>
						</Control>
						<Control name="Link" type="Button">
							<Property name="widget">
								<button><x>600</x><y>40</y><width>160</width><height>48</height><z>1</z>
									<action>none</action><buttonType>connectionIndicator</buttonType>
									<onimage>connection_indicator_on</onimage>
									<offimage>connection_indicator_off</offimage>
									<title>Link</title></button>
							</Property>
						</Control>
					</Controls>
				</Panel>
			</Panels>
		</Scene>
	</Scenes>
</VKD>
)";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The panel archive as the design tool exports it, its processor at the port.
bool installPanel(quint16 port, const QString &skin)
{
    QTemporaryDir work;
    const QByteArray portText = QByteArray::number(port);
    QDir(work.path()).mkpath(QStringLiteral("project"));
    const QString panel = work.filePath(QStringLiteral("Buttons.cpf"));
    const QString design = work.filePath(QStringLiteral("project/Buttons.vkp"));
    QStringEncoder encoder(QStringEncoder::Utf16BE);
    const QString text = QString::fromUtf8(panelText).replace("@PORT@", portText).replace("@SKIN@", skin);
    const QByteArray panelBytes = QByteArray("\xFE\xFF", 2) + QByteArray(encoder(text));
    if (!writeFile(panel, panelBytes) ||
        !writeFile(design, QByteArray(designText).replace("@PORT@", portText)))
        return false;
    UArchive archive;
    const QString packed = work.filePath(QStringLiteral("packed.cpz"));
    archive.setPath(packed);
    archive.addFile(panel, QString());
    archive.addFile(design, QStringLiteral("project"));
    if (!archive.write())
        return false;
    QDir().mkpath(DemoOnSimulator::designsFolder());
    return QFile::copy(packed, DemoOnSimulator::panelPath());
}

void collectButtons(QQuickItem *item, QList<WButton *> &buttons)
{
    if (!item)
        return;
    if (auto *button = qobject_cast<WButton *>(item))
        buttons.append(button);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectButtons(child, buttons);
}

// The panel's button of the control with that name.
WButton *button(MainWindow &window, const QString &control)
{
    QList<WButton *> buttons;
    collectButtons(window.getView() ? window.getView()->rootObject() : nullptr, buttons);
    for (WButton *candidate : buttons) {
        if (candidate->getParentControl() && candidate->getParentControl()->getTitle() == control)
            return candidate;
    }
    return nullptr;
}

QQuickItem *findImage(QQuickItem *item)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickImage"))
            return child;
        if (QQuickItem *image = findImage(child))
            return image;
    }
    return nullptr;
}

// The file of the picture a button shows: empty while it shows none (no
// source, not loaded, or hidden).
QString shownPicture(WButton *button)
{
    auto *item = button ? qobject_cast<QQuickItem *>(button->getWidget()) : nullptr;
    QQuickItem *image = item ? findImage(item) : nullptr;
    if (!image || !item->isVisible() || !image->isVisible() || image->width() <= 0)
        return QString();
    const int ready = 1; // Image.Ready
    if (image->property("status").toInt() != ready)
        return QString();
    return QFileInfo(image->property("source").toUrl().path()).fileName();
}

// The picture the tool bar's indicator shows.
QString toolBarIndicator(MModel *model)
{
    return QFileInfo(model->getInterfaceProperty("connectInd").toString()).fileName();
}

// What the QML scene wrote beyond the warnings the test declares.
QStringList qmlProblems(const QmlMessageGuard &guard)
{
    QStringList problems = guard.problems();
    problems.removeIf([](const QString &problem) {
        return problem == QLatin1String("Setting a null TTranform on WButton.") ||
               AllowedWarnings::allows(problem);
    });
    return problems;
}

// The setup and indicator buttons have no parameter, so no transform: each
// says so once when the panel opens.
void expectButtonsWithoutTransform()
{
    for (int button = 0; button < 3; ++button)
        QTest::ignoreMessage(QtWarningMsg, "Setting a null TTranform on WButton.");
}

// The demo's logic block has four channels; its set and reset channels
// follow them.
constexpr int LogicChannels = 4;

QString currentPanel(MModel *model)
{
    return model->getCurrentPanel() ? model->getCurrentPanel()->getTitle() : QString();
}

// Turns the pages, as the status bar's arrows do, until the panel shows.
bool showPanel(MModel *model, const QString &panel)
{
    QStringList visited;
    while (currentPanel(model) != panel && !visited.contains(currentPanel(model))) {
        visited << currentPanel(model);
        model->changePanel(1);
    }
    return currentPanel(model) == panel;
}

// The button of the control on the demo's Buttons panel, once the panel
// shows and the button is laid out; null when it does not show.
WButton *shownDemoButton(MainWindow &window, const QString &control)
{
    if (!window.getModel() || !showPanel(window.getModel(), QStringLiteral("Buttons")))
        return nullptr;
    WButton *found = button(window, control);
    auto *item = found ? qobject_cast<QQuickItem *>(found->getWidget()) : nullptr;
    const auto laidOut = [item] { return item->isVisible() && item->width() > 0 && item->height() > 0; };
    return item && QTest::qWaitFor(laidOut, patience()) ? found : nullptr;
}

// The middle of a button, where the view takes a click on it.
QPoint middleOf(WButton *button)
{
    auto *item = qobject_cast<QQuickItem *>(button->getWidget());
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

struct Simulator
{
    DeviceSimulator sim;
};
using SimulatorThread = ServerThread<Simulator>;

// The commands that start with one of the prefixes among those the
// simulator received from the given index of its TCP log on.
QList<QByteArray> commandsFrom(DeviceSimulator &sim, int first, const QList<QByteArray> &prefixes)
{
    QList<QByteArray> found;
    const QList<QByteArray> commands = sim.log().commands(QStringLiteral("tcp")).mid(first);
    for (const QByteArray &command : commands) {
        if (std::any_of(prefixes.cbegin(), prefixes.cend(),
                        [&command](const QByteArray &prefix) { return command.startsWith(prefix); }))
            found.append(command);
    }
    return found;
}

// The set commands the simulator received from the given index of its TCP
// log on.
QList<QByteArray> setCommandsFrom(DeviceSimulator &sim, int first)
{
    return commandsFrom(sim, first, {"SA ", "S "});
}

// The transport of the processor the demo reaches at the given port.
ITcpClient *processorTransport(MainWindow &window, quint16 port)
{
    IComposite *transports = window.getModel()->getTransports();
    for (int i = 0; transports && i < transports->getCount(); ++i) {
        auto *client = qobject_cast<ITcpClient *>(transports->getInterface(i));
        if (client && client->getPort() == port)
            return client;
    }
    return nullptr;
}

QByteArray joined(const QList<QByteArray> &commands)
{
    QByteArray text;
    for (const QByteArray &command : commands)
        text += command + '\n';
    return text;
}

} // namespace

class TestButtonStateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // A polled device's values arrive sooner, by the same walk.
    void initTestCase() { DemoOnSimulator::setUpTestCase(DemoOnSimulator::ShortPollingTickMs); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }
    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void imageButtonsShowTheirPictureFromTheStart_data();
    void imageButtonsShowTheirPictureFromTheStart();
    void imageButtonsShowTheirPictureWithoutAReply();
    void indicatorButtonFollowsTheToolBar_data();
    void indicatorButtonFollowsTheToolBar();
    void setAndResetAllDriveTheBlocksOwnChannels_data();
    void setAndResetAllDriveTheBlocksOwnChannels();
    void doubleClickOnALateProcessorSendsEveryPressAndRelease_data();
    void doubleClickOnALateProcessorSendsEveryPressAndRelease();
};

void TestButtonStateEndToEnd::imageButtonsShowTheirPictureFromTheStart_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<bool>("subscriptions");
    QTest::newRow("Light, subscribed") << "Light" << true;
    QTest::newRow("Dark, polled") << "Dark" << false;
}

// The device's first reply is "off": the buttons show their off pictures at
// once, follow the device both ways, and the setup button shows its own.
void TestButtonStateEndToEnd::imageButtonsShowTheirPictureFromTheStart()
{
    QFETCH(QString, skin);
    QFETCH(bool, subscriptions);
    DeviceSimulator sim;
    sim.processor().setSubscriptionsSupported(subscriptions);
    QVERIFY(sim.processor().setValue(MuteQuery, "0"));
    QVERIFY(sim.processor().setValue(LedQuery, "0"));
    QVERIFY(sim.start());
    QVERIFY(installPanel(sim.tcpPort(), skin));

    QmlMessageGuard qmlMessages;
    expectButtonsWithoutTransform();
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
    WButton *mute = button(window, QStringLiteral("Mute"));
    WButton *lamp = button(window, QStringLiteral("Lamp"));
    WButton *setup = button(window, QStringLiteral("Setup"));
    QVERIFY(mute && lamp && setup);

    // The first answers have come in (and said "off").
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(subscriptions ? "SUB \"" + MuteQuery + '"' : MuteQuery) >= 1 &&
                                 sim.log().count(subscriptions ? "SUB \"" + LedQuery + '"' : LedQuery) >= 1,
                             patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(mute), QStringLiteral("mute_off.png"), patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(lamp), QStringLiteral("ledOffRed.png"), patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(setup), QStringLiteral("menu.png"), patience());
    QVERIFY(!mute->isChecked());
    // The lamp's text stays beside its picture.
    QCOMPARE(qobject_cast<QQuickItem *>(lamp->getWidget())->property("shownText").toString(),
             QStringLiteral("Lamp"));

    // The device turns both on, then off again.
    QVERIFY(sim.processor().setValue(MuteQuery, "1"));
    QVERIFY(sim.processor().setValue(LedQuery, "1"));
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(mute), QStringLiteral("mute_on.png"), patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(lamp), QStringLiteral("ledOn.png"), patience());
    QVERIFY(sim.processor().setValue(MuteQuery, "0"));
    QVERIFY(sim.processor().setValue(LedQuery, "0"));
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(mute), QStringLiteral("mute_off.png"), patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(lamp), QStringLiteral("ledOffRed.png"), patience());
    QCOMPARE(shownPicture(setup), QStringLiteral("menu.png"));
    QCOMPARE(qmlProblems(qmlMessages), QStringList());
}

// A device that never answers: the off pictures show all the same, and the
// indicators show "none connected" as the tool bar does.
void TestButtonStateEndToEnd::imageButtonsShowTheirPictureWithoutAReply()
{
    NeverAcceptingListener device;
    QVERIFY(device.start(NeverAcceptingListener::FullBacklog));
    QVERIFY(installPanel(device.port(), QStringLiteral("Light")));

    QmlMessageGuard qmlMessages;
    expectButtonsWithoutTransform();
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
    WButton *mute = button(window, QStringLiteral("Mute"));
    WButton *lamp = button(window, QStringLiteral("Lamp"));
    WButton *setup = button(window, QStringLiteral("Setup"));
    QVERIFY(mute && lamp && setup);
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(mute), QStringLiteral("mute_off.png"), patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(lamp), QStringLiteral("ledOffRed.png"), patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(setup), QStringLiteral("menu.png"), patience());
    const QString red = QStringLiteral("indicator_red.png");
    QCOMPARE(toolBarIndicator(window.getModel()), red);
    for (const QString &control : {QStringLiteral("Connections"), QStringLiteral("Link")}) {
        WButton *indicator = button(window, control);
        QVERIFY(indicator);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(indicator), red, patience());
        QVERIFY(!indicator->isChecked());
    }
    QCOMPARE(qmlProblems(qmlMessages), QStringList());
}

void TestButtonStateEndToEnd::indicatorButtonFollowsTheToolBar_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("reset");
    QTest::newRow("Light, by action, closed") << "Light"
                                              << "Connections" << false;
    QTest::newRow("Dark, by action, reset") << "Dark"
                                            << "Connections" << true;
    QTest::newRow("Light, by type, closed") << "Light"
                                            << "Link" << false;
    QTest::newRow("Dark, by type, reset") << "Dark"
                                          << "Link" << true;
}

// The panel's indicator shows what the tool bar's shows: green once the
// device is connected, not green while it is away,
// green again after the reconnect, and red when it is gone for good.
void TestButtonStateEndToEnd::indicatorButtonFollowsTheToolBar()
{
    QFETCH(QString, skin);
    QFETCH(QString, control);
    QFETCH(bool, reset);
    DeviceSimulator sim;
    QVERIFY(sim.start());
    QVERIFY(installPanel(sim.tcpPort(), skin));

    QmlMessageGuard qmlMessages;
    expectButtonsWithoutTransform();
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
    MModel *model = window.getModel();
    QVERIFY(model);
    WButton *indicator = button(window, control);
    QVERIFY(indicator);
    const QString red = QStringLiteral("indicator_red.png");
    const QString green = QStringLiteral("indicator_grn.png");
    QTRY_COMPARE_WITH_TIMEOUT(toolBarIndicator(model), green, patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(indicator), green, patience());
    QVERIFY(indicator->isChecked());

    // The device goes away and comes back; each step shows on both.
    sim.tcp().disconnectClients(reset);
    QTRY_VERIFY_WITH_TIMEOUT(toolBarIndicator(model) != green, patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(indicator), toolBarIndicator(model), patience());
    QTRY_COMPARE_WITH_TIMEOUT(toolBarIndicator(model), green, patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(indicator), green, patience());

    // A press on the indicator changes nothing.
    auto *item = qobject_cast<QQuickItem *>(indicator->getWidget());
    QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    QCOMPARE(shownPicture(indicator), green);

    // Stopped for good: red on both.
    sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(toolBarIndicator(model), red, patience());
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(indicator), red, patience());
    QCOMPARE(qmlProblems(qmlMessages), QStringList());
}

// "Set all" and "Reset all" of the demo's Buttons panel: the demo archive
// is read as a user's would be (design project, then the panel's controls
// and their widgets, in the reader's order), and a click on each must drive
// the logic block's own set or reset channel and nothing else.
void TestButtonStateEndToEnd::setAndResetAllDriveTheBlocksOwnChannels_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("channel");
    QTest::newRow("Set all") << "Set all Button" << LogicChannels + 1;
    QTest::newRow("Reset all") << "Reset all Button" << LogicChannels + 2;
}

// A click is a press and a release: the momentary button sends 1, then 0,
// on its channel and on no other.
void TestButtonStateEndToEnd::setAndResetAllDriveTheBlocksOwnChannels()
{
    QFETCH(QString, control);
    QFETCH(int, channel);
    DeviceSimulator sim;
    sim.loadDemoValues();
    QVERIFY(sim.start());
    QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
    QTRY_VERIFY_WITH_TIMEOUT(MModel::getLastConnectionIndicatorPath().contains(QLatin1String("grn")),
                             patience());
    WButton *pressed = shownDemoButton(window, control);
    QVERIFY(pressed);

    const int before = int(sim.log().commands(QStringLiteral("tcp")).size());
    QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, middleOf(pressed));
    const QByteArray address = "SA \"Door Logic\">1>" + QByteArray::number(channel);
    const QList<QByteArray> expected{address + "=1", address + "=0"};
    QTRY_VERIFY2_WITH_TIMEOUT(setCommandsFrom(sim, before).size() >= expected.size(),
                              joined(setCommandsFrom(sim, before)).constData(), patience());
    QCOMPARE(setCommandsFrom(sim, before), expected);
    QVERIFY(!pressed->isChecked());
    // The button's node is the block of the design, which knows its channels.
    QVERIFY(pressed->getNode());
    QCOMPARE(pressed->getNode()->getControlCount(), LogicChannels);
}

// The demo's buttons that send at the press and at the release: "Hold"
// (1 while held) and "Step" (a sequence: the opposite of what it shows at
// the press, back at the release).
void TestButtonStateEndToEnd::doubleClickOnALateProcessorSendsEveryPressAndRelease_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("sequence");
    QTest::newRow("Hold") << "Hold Button" << 1 << false;
    QTest::newRow("Step") << "Step Button" << 2 << true;
}

// A double click on the demo's Buttons page, on a processor that takes no
// subscriptions and answers 150 ms late, so that the page's polls keep its
// transport busy and the button's values wait: both presses and both
// releases reach the device, in the order made, each once.
void TestButtonStateEndToEnd::doubleClickOnALateProcessorSendsEveryPressAndRelease()
{
    QFETCH(QString, control);
    QFETCH(int, channel);
    QFETCH(bool, sequence);
    constexpr int AnswerMs = 150;
    SimulatorThread simulator;
    const quint16 port = simulator.call([](Simulator &s) {
        s.sim.loadDemoValues();
        s.sim.processor().setSubscriptionsSupported(false);
        s.sim.setFault(SimFault::Slow, AnswerMs);
        return s.sim.start() ? s.sim.tcpPort() : quint16(0);
    });
    QVERIFY(port != 0);
    QVERIFY(DemoOnSimulator::installFor(port));

    MainWindow window;
    QVERIFY(DemoOnSimulator::showOnline(window));
    WButton *pressed = shownDemoButton(window, control);
    QVERIFY(pressed);
    // The page polls its buttons on the late processor.
    const QByteArray address = "SA \"Door Logic\">1>" + QByteArray::number(channel) + '=';
    const QByteArray query = "GA\"Door Logic\">1>" + QByteArray::number(channel);
    QTRY_VERIFY_WITH_TIMEOUT(simulator.call([query](Simulator &s) { return s.sim.log().count(query); }) >= 1,
                             patience());

    // The processor's transport reports every attempt of a message that got
    // no answer within its reply limit; the same message then goes out again
    // right behind itself (a resend), which the device takes twice and which
    // changes nothing. Counted per message, such repeats count once; any
    // other repeat is a value the panel sent twice.
    ITcpClient *transport = processorTransport(window, port);
    QVERIFY(transport);
    QHash<QByteArray, int> unanswered;
    QObject counting; // goes before the count it keeps
    QObject::connect(transport->getWorker(), &IDispatchWorker::messageError, &counting,
                     [&unanswered](const QByteArray &bytes) {
                         ++unanswered[bytes.endsWith('\r') ? bytes.chopped(1) : bytes];
                     });

    const int before = simulator.call([](Simulator &s) { return s.sim.log().size(); });
    const QByteArray pressValue = !sequence || !pressed->isChecked() ? "1" : "0";
    const QByteArray releaseValue = pressValue == "1" ? "0" : "1";
    QTest::mouseDClick(window.getView(), Qt::LeftButton, Qt::NoModifier, middleOf(pressed));
    const QList<QByteArray> expected{address + pressValue, address + releaseValue, address + pressValue,
                                     address + releaseValue};
    const auto commandsOnce = [&simulator, &unanswered, before] {
        const QList<QByteArray> commands = simulator.call(
            [before](Simulator &s) { return s.sim.log().commands(QStringLiteral("tcp")).mid(before); });
        QHash<QByteArray, int> resends = unanswered;
        QList<QByteArray> once;
        for (const QByteArray &command : commands) {
            if (!once.isEmpty() && once.last() == command && resends.value(command) > 0) {
                --resends[command];
                continue;
            }
            once.append(command);
        }
        return once;
    };
    const auto sent = [commandsOnce, address] {
        QList<QByteArray> values;
        for (const QByteArray &command : commandsOnce()) {
            if (command.startsWith(address))
                values.append(command);
        }
        return values;
    };
    // Four values, and the device asked something after the last of them: a
    // value sent twice would have gone out before.
    const bool done = QTest::qWaitFor(
        [&] {
            int values = 0;
            for (const QByteArray &command : commandsOnce()) {
                if (values == 4)
                    return !command.startsWith(address);
                values += command.startsWith(address) ? 1 : 0;
            }
            return false;
        },
        patience(10000));
    QVERIFY2(done, joined(sent()).constData());
    QCOMPARE(sent(), expected);
}

VANTOR_TEST_MAIN(TestButtonStateEndToEnd)
#include "tst_ButtonStateEndToEnd.moc"
