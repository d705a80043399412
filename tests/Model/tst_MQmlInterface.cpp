/*
 * Checks the interface object that QML scenes talk to. The first group builds it from its real QML
 * file in a real engine, then confirms that it declares every property the skin XML files and a
 * QML fixture set, that it starts with the expected values, and that skins loaded through SSkin
 * land on it. Later tests publish objects and menu lists into the engine's root context, and call
 * commands with no model attached. Others round-trip full-screen and proxy settings through
 * USettings, then check exit PIN matching, drag-and-drop checks against a hardware tree, and
 * filtering of row URLs. init clears the stored settings first so that no test sees values left by
 * another.
 */
#include "Controls/CComposite.h"
#include "Hardware/CParameter.h"
#include "Hardware/HComposite.h"
#include "Hardware/HRoot.h"
#include "Model/MModel.h"
#include "Model/MProject.h"
#include "Model/MQmlInterface.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"
#include "Utilities/USettings.h"
#include "Views/MeterGaugeLocalization.h"
#include "Views/VModeManager.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WDropSite.h"
#include "Widgets/WLabel.h"
#include "Xml/SSkin.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// A hardware node with named parameters.
class ParameterNode : public HComposite
{
public:
    // Gives a node parameters that can be found by their text and type. The drop tests look a
    // parameter up by this text and compare its type with the drop site's control type.
    void addParameter(const QString &text, const QString &type)
    {
        m_parameters.append(new CParameter(text, type));
    }
};

// The interface object made from its real QML file in a real engine.
struct InterfaceUnderTest
{
    // Declared before intrf, so the members are destroyed in reverse order and the interface goes
    // first while the engine and its root context still exist. publishesItsObjectsWithTheContext
    // relies on the context outliving a reset interface.
    QQmlEngine engine;
    std::unique_ptr<MQmlInterface> intrf;

    InterfaceUnderTest()
    {
        // The types must be registered before the component is created, or the QML file's own
        // types would not resolve.
        VQmlFrame::registerTypes();
        QQmlComponent component(&engine, QUrl(QString::fromLatin1(VQmlFrame::InterfaceFile)));
        // Errors are only logged here. A failed load leaves intrf null, which each test catches
        // with QVERIFY before using it.
        if (component.isError())
            qWarning() << component.errors();
        // qobject_cast yields null if the file's root object is not an MQmlInterface. The
        // unique_ptr takes ownership of the created object.
        intrf.reset(qobject_cast<MQmlInterface *>(component.create()));
        // Without a context the interface has nowhere to publish its objects and menus;
        // sceneMenuListsSceneTitles checks that it then does nothing.
        if (intrf)
            intrf->setContext(engine.rootContext());
    }
};

// The property names a skin or accent file sets.
QStringList skinPropertyNames(const QString &path)
{
    // An unreadable file yields an empty list, which declaresEverySkinProperty_data reports for
    // that skin.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    QXmlStreamReader reader(&file);
    // depth counts open elements, and names are taken only at depth 3, the children of the root's
    // children. For root/a/b/c only b is recorded.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        // ++depth runs only for start elements because of the short-circuit, so each end element's
        // decrement pairs with one increment.
        if (reader.isStartElement() && ++depth == 3)
            names.append(reader.name().toString());
        else if (reader.isEndElement())
            --depth;
    }
    return names;
}

// The property names the tests' stand-in for the interface declares.
QStringList standInPropertyNames()
{
    // The path is joined at compile time from a source-directory macro and a string literal.
    QFile file(QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/support/fixtures/InterfaceStandIn.qml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // Captures the third word of "property <type> <name> :". For example, "property color
    // textColor: ..." yields textColor. The pattern is not anchored, so "readonly property ..."
    // matches too, but a declaration without a colon does not.
    const QRegularExpression declaration(QStringLiteral("property\\s+\\w+\\s+(\\w+)\\s*:"));
    auto matches = declaration.globalMatch(QString::fromUtf8(file.readAll()));
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}

// Looks only at the static meta-object. A name written with setProperty but never declared becomes
// a dynamic property and is not found, which is the case the skin tests guard against.
bool declares(QObject *object, const QString &name)
{
    return object->metaObject()->indexOfProperty(name.toLatin1().constData()) >= 0;
}

} // namespace

class TestMQmlInterface : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void declaresEverySkinProperty_data();
    void declaresEverySkinProperty();
    void initialValues_data();
    void initialValues();
    void skinsReachTheInterface();

    void publishesItsObjectsWithTheContext();
    void sceneMenuListsSceneTitles();
    void setupMenuEntries_data();
    void setupMenuEntries();
    void registersSceneObjects();

    void commandsNeedAModel_data();
    void commandsNeedAModel();
    void fixedAnswers();

    void fullScreenState();
    void proxyAddress_data();
    void proxyAddress();
    void clearingProxyData();

    void checkExitPIN_data();
    void checkExitPIN();

    void dropNeedsALiveNode_data();
    void dropNeedsALiveNode();
    void rowUrls_data();
    void rowUrls();
};

// Removes every key the tests read. With no stored value, fullScreenState expects true and
// proxyAddress expects an empty address.
void TestMQmlInterface::init()
{
    USettings::remove(USettings::Store::Fullscreen, QString::fromLatin1(USettings::KeyIsFullscreen));
    for (const char *key : {USettings::KeyIsVxqIpSet, USettings::KeyVxqIp, USettings::KeyProxyType,
                            USettings::KeyProxyInfo, USettings::KeyIsDesignHasVxq})
        USettings::remove(USettings::Store::Proxy, QString::fromLatin1(key));
}

// Makes one row per property name, gathered from the QML fixture and all nine skin files.
void TestMQmlInterface::declaresEverySkinProperty_data()
{
    QTest::addColumn<QString>("name");
    QStringList names = standInPropertyNames();
    // A lower bound catches a missing fixture or a regex that stopped matching, which would
    // otherwise leave almost no rows and pass quietly.
    QVERIFY(names.size() > 30);
    for (const char *skin : {"Light", "Dark", "Black", "Blue", "Green", "Pink", "Red", "White", "Yellow"}) {
        const QStringList skinNames =
            skinPropertyNames(QStringLiteral(":/skins/") + QLatin1String(skin) + QStringLiteral(".xml"));
        QVERIFY2(!skinNames.isEmpty(), qPrintable(skin));
        names += skinNames;
    }
    // Skins share most names, so duplicates are removed to give each name exactly one row.
    names.removeDuplicates();
    for (const QString &name : std::as_const(names))
        QTest::newRow(qPrintable(name)) << name;
}

// A skin writes its values by name: a property the file does not declare
// would silently become a dynamic property that nothing binds to.
void TestMQmlInterface::declaresEverySkinProperty()
{
    QFETCH(QString, name);
    // Each row builds a fresh engine and interface, so no row sees another's state.
    InterfaceUnderTest scene;
    QVERIFY(scene.intrf);
    QVERIFY2(declares(scene.intrf.get(), name), qPrintable(name));
}

void TestMQmlInterface::initialValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("rightClickEnable") << "rightClickEnable" << QVariant(true);
    QTest::newRow("editModeEnable") << "editModeEnable" << QVariant(false);
    QTest::newRow("maxControlHeight") << "maxControlHeight" << QVariant(340);
    QTest::newRow("viewScale") << "viewScale" << QVariant(1.0);
    QTest::newRow("pixelScale") << "pixelScale" << QVariant(1.0);
    QTest::newRow("textSize") << "textSize" << QVariant(12);
    QTest::newRow("pageCount") << "pageCount" << QVariant(1);
    QTest::newRow("pageIndex") << "pageIndex" << QVariant(0);
    QTest::newRow("sceneTitle") << "sceneTitle" << QVariant(QString());
    QTest::newRow("headerTitle") << "headerTitle" << QVariant(QString());
    QTest::newRow("connectInd") << "connectInd" << QVariant("../../images/skins/Light/indicator_red.png");
    QTest::newRow("topRow") << "topRow" << QVariant("qrc:/qml/objects/QmlToolBarObject.qml");
    QTest::newRow("bottomRow") << "bottomRow" << QVariant("qrc:/qml/objects/QmlStatusBarObject.qml");
    QTest::newRow("toolBarHeightRatio") << "toolBarHeightRatio" << QVariant(0.085);
    QTest::newRow("statusBarHeightRatio") << "statusBarHeightRatio" << QVariant(0.08);
    QTest::newRow("menuTextSize") << "menuTextSize" << QVariant(12);
    QTest::newRow("controlRadius") << "controlRadius" << QVariant(5);
    QTest::newRow("nullRegionColor") << "nullRegionColor" << QVariant(QColor("#50231F20"));
    QTest::newRow("accentColor") << "accentColor" << QVariant(QColor("#1D98D5"));
    QTest::newRow("muteOn") << "muteOn" << QVariant("../../images/skins/Accent/Blue/mute_on.png");
    QTest::newRow("muteOff") << "muteOff" << QVariant("../../images/skins/Light/mute_off.png");
    QTest::newRow("talvoLogo") << "talvoLogo" << QVariant("../../images/skins/Light/logo_talvo.png");
    QTest::newRow("vnzLogo") << "vnzLogo" << QVariant("../../images/skins/Light/logo_vnz.png");
    QTest::newRow("dashboard icon") << "deviceStatusDashboardIcon"
                                    << QVariant("../../images/HealthDashboardIcon.png");
    QTest::newRow("dialer backspace") << "backspace" << QVariant("../../images/ic_backspace.png");
}

// Each row names a property and its value straight after the QML file is created.
void TestMQmlInterface::initialValues()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    InterfaceUnderTest scene;
    QVERIFY(scene.intrf);
    QVERIFY2(declares(scene.intrf.get(), name), qPrintable(name));
    const QVariant actual = scene.intrf->property(name.toLatin1().constData());
    if (value.typeId() == QMetaType::Double)
        QCOMPARE(actual.toDouble(), value.toDouble());
    else if (value.typeId() == QMetaType::QColor)
        QCOMPARE(actual.value<QColor>(), value.value<QColor>());
    else
        QCOMPARE(actual.toString(), value.toString());
}

// Loads a base skin and then an accent. The expected values show the accent overlaying the base:
// textColor, muteOff and vnzLogo keep Dark's values, while accentColor and muteOn take Red's.
void TestMQmlInterface::skinsReachTheInterface()
{
    InterfaceUnderTest scene;
    QVERIFY(scene.intrf);
    SSkin skin;
    skin.setInterface(scene.intrf.get());
    QString dark = QStringLiteral("Dark");
    QString red = QStringLiteral("Red");
    QVERIFY(skin.loadSkin(dark));
    QVERIFY(skin.loadSkin(red));
    QCOMPARE(scene.intrf->property("textColor").value<QColor>(), QColor("#FFFFFF"));
    QCOMPARE(scene.intrf->property("nullRegionColor").value<QColor>(), QColor("#C0231F20"));
    QCOMPARE(scene.intrf->property("accentColor").value<QColor>(), QColor("#D32F2F"));
    QCOMPARE(scene.intrf->property("muteOn").toString(),
             QStringLiteral("../../images/skins/Accent/Red/mute_on.png"));
    QCOMPARE(scene.intrf->property("muteOff").toString(),
             QStringLiteral("../../images/skins/Dark/mute_off.png"));
    QCOMPARE(scene.intrf->property("vnzLogo").toString(),
             QStringLiteral("../../images/skins/Dark/logo_vnz.png"));
    // An empty list of dynamic properties means that every name the two skins wrote was a declared
    // property.
    QVERIFY(scene.intrf->dynamicPropertyNames().isEmpty());
}

// The context must hold the very objects the interface returns, not copies or other instances.
void TestMQmlInterface::publishesItsObjectsWithTheContext()
{
    InterfaceUnderTest scene;
    QVERIFY(scene.intrf);
    QQmlContext *context = scene.engine.rootContext();
    QCOMPARE(context->contextProperty("MeterGaugeLocalValue").value<QObject *>(),
             static_cast<QObject *>(scene.intrf->meterGaugeValues()));
    QCOMPARE(context->contextProperty("MsgBoxController").value<QObject *>(),
             static_cast<QObject *>(scene.intrf->messageBoxController()));
    QVERIFY(context->contextProperty("sceneMenuData").toStringList().isEmpty());
    QCOMPARE(scene.intrf->meterGaugeValues()->barWidth(), 16.0f);

    // Gone with the interface, the objects are no longer published.
    scene.intrf.reset();
    // After the interface is destroyed, both entries are required to read as null pointers.
    QVERIFY(!context->contextProperty("MeterGaugeLocalValue").value<QObject *>());
    QVERIFY(!context->contextProperty("MsgBoxController").value<QObject *>());
}

// Builds a "Scenes" composite whose "Panels" children carry titles. The published list must keep
// the children's order.
void TestMQmlInterface::sceneMenuListsSceneTitles()
{
    InterfaceUnderTest scene;
    QVERIFY(scene.intrf);
    CComposite scenes;
    scenes.setType(QStringLiteral("Scenes"));
    for (const char *title : {"Lobby", "Hall", "Stage"}) {
        auto *child = new CComposite;
        child->setType(QStringLiteral("Panels"));
        child->setTitle(QString::fromLatin1(title));
        scenes.addControl(child);
    }
    scene.intrf->loadSceneMenu(&scenes);
    QCOMPARE(scene.engine.rootContext()->contextProperty("sceneMenuData").toStringList(),
             QStringList({"Lobby", "Hall", "Stage"}));
    // A null composite empties the published list instead of keeping the previous titles.
    scene.intrf->loadSceneMenu(nullptr);
    QVERIFY(scene.engine.rootContext()->contextProperty("sceneMenuData").toStringList().isEmpty());

    // Without a context nothing is published and nothing breaks.
    MQmlInterface bare;
    // This object never received a context, so both calls must return without publishing or
    // crashing.
    bare.loadSceneMenu(&scenes);
    bare.loadSetupMenu(QStringLiteral("a,b"));
}

void TestMQmlInterface::setupMenuEntries_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("four entries")
        << "About Vantor Remote...,Project Information...,Network Status...,Receive..."
        << QStringList(
               {"About Vantor Remote...", "Project Information...", "Network Status...", "Receive..."});
    // The rows fix the splitting rule: inner and leading empty pieces are kept, a single trailing
    // comma is dropped, and empty text gives an empty list rather than one empty entry. For
    // example, "a,,b," gives a, "", b.
    QTest::newRow("empty piece kept, trailing comma dropped") << "a,,b," << QStringList({"a", "", "b"});
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("one entry") << "Receive..." << QStringList({"Receive..."});
    QTest::newRow("leading comma") << ",a" << QStringList({"", "a"});
}

void TestMQmlInterface::setupMenuEntries()
{
    QFETCH(QString, items);
    QFETCH(QStringList, entries);
    InterfaceUnderTest scene;
    QVERIFY(scene.intrf);
    scene.intrf->loadSetupMenu(items);
    QCOMPARE(scene.engine.rootContext()->contextProperty("setupMenuData").toStringList(), entries);
}

// setObject dispatches on exact, case-sensitive names. "QmlView" is kept by the interface, while
// "QmlCanvas" and "ModalObject" go to the VModeManager singleton.
void TestMQmlInterface::registersSceneObjects()
{
    MQmlInterface intrf;
    QObject view, canvas, modal, other;
    intrf.setObject(QStringLiteral("QmlView"), &view);
    intrf.setObject(QStringLiteral("QmlCanvas"), &canvas);
    intrf.setObject(QStringLiteral("ModalObject"), &modal);
    QCOMPARE(intrf.getQMLView(), &view);
    QCOMPARE(VModeManager::instance()->getQMLCanvas(), &canvas);
    QCOMPARE(VModeManager::instance()->getObject(), &modal);

    // Other names, in any spelling, change nothing.
    intrf.setObject(QStringLiteral("Connected"), &other);
    intrf.setObject(QStringLiteral("qmlview"), &other);
    intrf.setObject(QStringLiteral("QmlCanvas "), &other);
    QCOMPARE(intrf.getQMLView(), &view);
    QCOMPARE(VModeManager::instance()->getQMLCanvas(), &canvas);

    intrf.setObject(QStringLiteral("ModalObject"), nullptr);
    QVERIFY(!VModeManager::instance()->getObject());
    // The singleton outlives this test, so the canvas is cleared to avoid leaving a pointer to a
    // stack object for later tests.
    intrf.setObject(QStringLiteral("QmlCanvas"), nullptr);
}

// One row per command word plus a capitalised spelling. Without a model every row must be refused.
void TestMQmlInterface::commandsNeedAModel_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("event") << "event"
                           << "leftarrow";
    QTest::newRow("scene") << "scene"
                           << "Lobby";
    QTest::newRow("statusbar") << "statusbar"
                               << "text";
    QTest::newRow("system") << "system"
                            << "Receive...";
    QTest::newRow("unknown") << "Event"
                             << "leftarrow";
}

void TestMQmlInterface::commandsNeedAModel()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    MQmlInterface intrf;
    QVERIFY(!intrf.postCommand(command, message));
    QVERIFY(!intrf.shouldDisplayDeviceStatusDashboardIcon());
    QVERIFY(intrf.getProjectInfoString().isEmpty());
    QVERIFY(intrf.getNetworkStatusString().isEmpty());
    // Neither does anything without a model.
    intrf.canvasResize();
    intrf.panelSetup();
    intrf.headerText();
    intrf.onDeviceStatusDashboardOpen();
    // Unlike postCommand, statusbar reports true even with no model attached.
    QVERIFY(intrf.statusbar(message));
}

// These answers need no model or settings, so a bare interface is enough.
void TestMQmlInterface::fixedAnswers()
{
    MQmlInterface intrf;
    // The about box shows the model's one version text, whole.
    QCOMPARE(intrf.getVersionText(),
             QStringLiteral("Version 3.1.18.0\n\nCopyright \u00A9 Talvo. All rights reserved."));
    QCOMPARE(intrf.getVersionText(), MModel::getVersionString());
    QCOMPARE(intrf.getReceivePanelString(), QStringLiteral("Receive Control Panel..."));
    QCOMPARE(intrf.getDesktopOrMobile(), QStringLiteral("desktop"));
    QCOMPARE(intrf.getAppFunction(), 2u);
    QVERIFY(!intrf.isBuilder());

    // Closing the receive dialog must emit receiveDialogCanceled exactly once per call.
    QSignalSpy canceled(&intrf, &MQmlInterface::receiveDialogCanceled);
    intrf.onReceiveModeDialogClosed();
    QCOMPARE(canceled.count(), 1);
}

void TestMQmlInterface::fullScreenState()
{
    MQmlInterface intrf;
    // init removed the stored key, so the default state is full screen.
    QVERIFY(intrf.loadFullScreenState());
    intrf.saveFullScreenState(false);
    QVERIFY(!intrf.loadFullScreenState());
    // The value is stored under "isFullscreen" in the Fullscreen store, where another instance
    // would read it.
    QVERIFY(!USettings::value(USettings::Store::Fullscreen, QStringLiteral("isFullscreen")).toBool());
    intrf.saveFullScreenState(true);
    QVERIFY(intrf.loadFullScreenState());
}

// Only a bare IPv4 or IPv6 literal is stored. Blanks, line breaks, ports, host names, a fifth part
// and a part above 255 are all refused.
void TestMQmlInterface::proxyAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("stored");
    QTest::newRow("IPv4") << "127.0.0.7" << true;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("host name") << "designer.local" << false;
    QTest::newRow("four parts too many") << "127.0.0.1.5" << false;
    QTest::newRow("part too large") << "127.0.0.256" << false;
    QTest::newRow("surrounding blank") << " 127.0.0.7" << false;
    QTest::newRow("with a port") << "127.0.0.7:80" << false;
    QTest::newRow("line break") << "127.0.0.7\n" << false;
}

void TestMQmlInterface::proxyAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, stored);
    MQmlInterface intrf;
    QVERIFY(intrf.getVxqPcIp().isEmpty());
    // A refused address logs this exact warning, so it is declared expected for those rows.
    if (!stored)
        QTest::ignoreMessage(QtWarningMsg, "Proxy address not stored: not an IP address");
    QCOMPARE(intrf.setVxqPcIp(address), stored);
    QCOMPARE(intrf.getVxqPcIp(), stored ? address : QString());
    // The stored flag follows the result, and the false default shows it is left unset when the
    // address is refused.
    QCOMPARE(USettings::value(USettings::Store::Proxy, QStringLiteral("isVxqIpSet"), false).toBool(), stored);
}

// Seeds the proxy store with a design flag, a proxy type and a valid address, then checks what
// clearing resets.
void TestMQmlInterface::clearingProxyData()
{
    MQmlInterface intrf;
    QVERIFY(intrf.getProxyType().isEmpty());
    QVERIFY(intrf.getProxyInfoMsg().isEmpty());
    USettings::setValue(USettings::Store::Proxy, QStringLiteral("isDesignHasVxq"), true);
    USettings::setValue(USettings::Store::Proxy, QStringLiteral("proxyType"), QStringLiteral("vkd"));
    QVERIFY(intrf.setVxqPcIp(QStringLiteral("127.0.0.9")));

    intrf.clearVxqPcIp();
    QVERIFY(intrf.getVxqPcIp().isEmpty());
    // Clearing sets the proxy type to "rtc" whatever it was before; here it was "vkd".
    QCOMPARE(intrf.getProxyType(), QStringLiteral("rtc"));
    QCOMPARE(intrf.getProxyInfoMsg(),
             QStringLiteral(
                 "Proxy Info has been cleared. Restart VNZ to reload data from the VKD configuration."));
    // The defaults passed here are true, so these checks pass only if the keys exist and hold
    // false, not if they were merely removed.
    QVERIFY(!USettings::value(USettings::Store::Proxy, QStringLiteral("isDesignHasVxq"), true).toBool());
    QVERIFY(!USettings::value(USettings::Store::Proxy, QStringLiteral("isVxqIpSet"), true).toBool());
    QCOMPARE(USettings::value(USettings::Store::Proxy, QStringLiteral("vxqIp")).toString(), QString());
}

// Matching is exact: no prefix, no longer entry and no trimming of blanks. When no PIN is set,
// only an empty entry is accepted.
void TestMQmlInterface::checkExitPIN_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << "4711"
                           << "4711" << true;
    QTest::newRow("wrong digit") << "4711"
                                 << "4712" << false;
    QTest::newRow("prefix") << "4711"
                            << "471" << false;
    QTest::newRow("longer") << "4711"
                            << "47110" << false;
    QTest::newRow("empty entry") << "4711"
                                 << "" << false;
    QTest::newRow("blank around") << "4711"
                                  << " 4711" << false;
    QTest::newRow("no PIN, nothing entered") << ""
                                             << "" << true;
    QTest::newRow("no PIN, something entered") << ""
                                               << "1" << false;
}

void TestMQmlInterface::checkExitPIN()
{
    QFETCH(QString, pin);
    QFETCH(QString, entered);
    QFETCH(bool, accepted);
    MProject project;
    // The PIN reaches MProject through attribute processing and is read back through a static
    // getter, so it is state shared by every instance.
    project.processAttributes(QStringLiteral("ExitCode"), QStringLiteral("exitPIN"), pin);
    QCOMPARE(MProject::getExitPIN(), pin);
    MQmlInterface intrf;
    QCOMPARE(intrf.checkExitPIN(entered), accepted);
    // QML is offered the check only, never the PIN itself.
    QCOMPARE(intrf.metaObject()->indexOfMethod("getExitPIN()"), -1);
    // Resets the shared PIN so that later rows and tests start with none.
    project.processAttributes(QStringLiteral("ExitCode"), QStringLiteral("exitPIN"), QString());
}

// A drop is allowed only when the data is the decimal address of a node reachable in the tree, at
// any depth. That node must have a parameter with the dragged text, whose type equals the drop
// site's control type, and the widget must be a drop site.
void TestMQmlInterface::dropNeedsALiveNode_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("live node, matching type") << "match" << true;
    QTest::newRow("deep node, matching type") << "deep" << true;
    QTest::newRow("type differs") << "otherType" << false;
    QTest::newRow("no such parameter") << "otherName" << false;
    QTest::newRow("deleted node") << "deleted" << false;
    QTest::newRow("address of something else") << "foreign" << false;
    QTest::newRow("zero") << "zero" << false;
    QTest::newRow("not a number") << "text" << false;
    QTest::newRow("negative") << "negative" << false;
    QTest::newRow("not a drop site") << "label" << false;
    QTest::newRow("no widget") << "noWidget" << false;
    QTest::newRow("no tree") << "noTree" << false;
}

void TestMQmlInterface::dropNeedsALiveNode()
{
    QFETCH(QString, situation);
    QFETCH(bool, allowed);

    // Builds root -> chassis -> node -> deep, so the deep case is three levels below the root.
    HRoot root;
    auto *chassis = new ParameterNode;
    auto *node = new ParameterNode;
    auto *deep = new ParameterNode;
    node->addParameter(QStringLiteral("Gain"), QStringLiteral("Slider"));
    deep->addParameter(QStringLiteral("Mute"), QStringLiteral("Button"));
    root.addNode(chassis);
    chassis->addNode(node);
    node->addNode(deep);

    auto *gone = new ParameterNode;
    gone->addParameter(QStringLiteral("Gain"), QStringLiteral("Slider"));
    // The address is taken before the delete and is only compared as a number afterwards. A check
    // that dereferenced it instead of searching the tree could not reject this case.
    const QString goneAddress = QString::number(quintptr(gone));
    delete gone;

    WDropSite site;
    site.setControlType(QStringLiteral("Slider"));
    WLabel label;
    QObject foreign;

    QString text = QStringLiteral("Gain");
    // Cast to HNode* first so the number is the HNode base address, the same pointer a walk over
    // the tree's nodes would compare against.
    QString data = QString::number(quintptr(static_cast<HNode *>(node)));
    WWidget *widget = &site;
    HNode *tree = &root;
    if (situation == QLatin1String("deep")) {
        site.setControlType(QStringLiteral("Button"));
        text = QStringLiteral("Mute");
        data = QString::number(quintptr(static_cast<HNode *>(deep)));
    } else if (situation == QLatin1String("otherType")) {
        site.setControlType(QStringLiteral("Button"));
    } else if (situation == QLatin1String("otherName")) {
        text = QStringLiteral("Level");
    } else if (situation == QLatin1String("deleted")) {
        data = goneAddress;
    } else if (situation == QLatin1String("foreign")) {
        data = QString::number(quintptr(&foreign));
    } else if (situation == QLatin1String("zero")) {
        data = QStringLiteral("0");
    } else if (situation == QLatin1String("text")) {
        // The same address in hexadecimal with a 0x prefix must be refused, so only plain decimal
        // text is accepted.
        data = QStringLiteral("0x") + QString::number(quintptr(static_cast<HNode *>(node)), 16);
    } else if (situation == QLatin1String("negative")) {
        data = QStringLiteral("-") + data;
    } else if (situation == QLatin1String("label")) {
        widget = &label;
    } else if (situation == QLatin1String("noWidget")) {
        widget = nullptr;
    } else if (situation == QLatin1String("noTree")) {
        tree = nullptr;
    }
    QCOMPARE(MQmlInterface::isDropAllowed(tree, text, data, widget), allowed);

    // Through QML's entry the tree comes from the model; without one nothing is allowed.
    MQmlInterface intrf;
    // dragEvent takes its tree from the model. A bare interface has none, so it refuses every
    // situation, including the allowed ones.
    QVERIFY(!intrf.dragEvent(text, data, widget));
}

// Only qrc: URLs and ":/" resource paths pass; ":/" is rewritten as "qrc:/". "?" and empty text
// mean no row and return empty without a warning. Any other text, including an upper-case scheme,
// returns empty with a warning.
void TestMQmlInterface::rowUrls_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("warns");
    QTest::newRow("built-in URL") << "qrc:/qml/objects/QmlToolBarObject.qml"
                                  << "qrc:/qml/objects/QmlToolBarObject.qml" << false;
    QTest::newRow("resource path") << ":/qml/objects/QmlStatusBarObject.qml"
                                   << "qrc:/qml/objects/QmlStatusBarObject.qml" << false;
    QTest::newRow("no row") << "?"
                            << "" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("web address") << "http://127.0.0.1:8080/Bar.qml"
                                 << "" << true;
    QTest::newRow("local file") << "file:///tmp/Bar.qml"
                                << "" << true;
    QTest::newRow("relative") << "objects/Bar.qml"
                              << "" << true;
    QTest::newRow("resource scheme in capitals") << "QRC:/qml/Bar.qml"
                                                 << "" << true;
}

void TestMQmlInterface::rowUrls()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    QFETCH(bool, warns);
    // The guard collects messages logged during the call. Problems must be recorded exactly when a
    // warning is expected, whether or not it is ignored.
    QmlMessageGuard guard;
    MQmlInterface intrf;
    if (warns)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Only built-in QML files may be loaded, not \"" + path + "\""));
    QCOMPARE(intrf.builtInQmlUrl(path), url);
    QCOMPARE(!guard.problems().isEmpty(), warns);
}

VANTOR_TEST_MAIN(TestMQmlInterface)
#include "tst_MQmlInterface.moc"
