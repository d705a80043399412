/*
 * Exercises the QML view the main window shows: its initialisation, the types and context
 * properties it publishes, and the desktop scene the canvas loads into it, driven by real mouse
 * clicks and key presses. The Desktop helper builds a view as the application does and finds items
 * by objectName through the visual tree. Most tests start one, change properties on the interface,
 * wait for a frame, and check the items' geometry, text and colours. A QmlMessageGuard collects
 * QML messages in most tests, and each such test fails on any message it did not expect. init
 * clears the stored proxy settings and cleanup runs deferred deletes and drops the modal object,
 * so the tests stay independent.
 */
#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "DataPictureUrl.h"
#include "Dialog/DQmlMessageDialog.h"
#include "ExpectedDialogs.h"
#include "Model/MQmlInterface.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "QmlMessageGuard.h"
#include "RemoteImageRefusal.h"
#include "RichText/WShownPlainText.h"
#include "RichText/WTextBounds.h"
#include "TestEnvironment.h"
#include "TextPictureSource.h"
#include "Utilities/USettings.h"
#include "Views/MeterGaugeLocalization.h"
#include "Views/VModeManager.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WDialer.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Xml/SSkin.h"

#include <QApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QResizeEvent>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// The four setup entries as one comma-separated string. loadSetupMenu turns it into the four-item
// setupMenuData list, shown as menuEntry0 to menuEntry3.
const QString SetupItems =
    QStringLiteral("About Vantor Remote...,Project Information...,Network Status...,Receive...");

// The view as the main window builds it: initialised, with the setup menu,
// the desktop scene loaded by the canvas, shown at a fixed size.
struct Desktop
{
    CCanvas canvas;
    // Members are destroyed in reverse order, so the view goes before the canvas it was loaded by.
    std::unique_ptr<VQmlFrame> view = std::make_unique<VQmlFrame>();

    // The view is initialised and given its menu before the canvas loads the scene, so the menu
    // data already exists when the scene is created. Returns false if the load fails, the root
    // object is missing, or the window is not exposed within the patience time.
    bool start(const QSize &size = QSize(480, 800))
    {
        view->initialize(true);
        view->loadSetupMenu(SetupItems);
        if (!canvas.load(view.get()) || !view->rootObject())
            return false;
        view->resize(size);
        view->show();
        return QTest::qWaitForWindowExposed(view.get(), patience());
    }

    QQuickItem *root() const { return view->rootObject(); }
    MQmlInterface *intrf() const { return view->getInterface(); }

    // The item of that name in the visual tree (items made by a Repeater
    // are no QObject children of the scene).
    QQuickItem *find(const QString &name) const { return findIn(root(), name); }

    // Depth-first search in child order that returns the first match, so with duplicate names the
    // earliest item in the tree wins. A null item gives null.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

    // Waits for the next frame: items are laid out (positioners such as the
    // pop-up menu's column place their rows) before every frame, so after it
    // a click lands where the item is shown.
    bool laidOut()
    {
        // The spy is attached before update(), so the frame that update() triggers cannot be
        // missed. Returns false if no frame arrives in time.
        QSignalSpy frames(view.get(), &QQuickWindow::frameSwapped);
        view->update();
        return frames.wait(patience());
    }

    // Waits for layout, then clicks the item's centre mapped to window coordinates. A failed
    // QVERIFY here only returns from this helper: the calling test carries on, already marked
    // failed.
    void click(QQuickItem *item)
    {
        QVERIFY(laidOut());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Like click but sends only the press, for holds. The caller sends release afterwards.
    void press(QQuickItem *item)
    {
        QVERIFY(laidOut());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // No frame wait here, so the release follows whatever the caller has already waited for.
    void release(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // False for a missing item as well, so a check that something is hidden also passes when it
    // does not exist.
    bool visible(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
};

// A name of mixed direction, admitted as it stands, far longer than any
// line: runs of Latin and Hebrew words in turn, 20 runs in all.
QString longMixedName(int index, int characters)
{
    // run is the length of each run: for 2603 characters, 2603 / 20 + 1 = 131. The name starts
    // with the "Scene n " prefix that the menu test counts rows by.
    const QString latin = QStringLiteral("Lobby Hall ");
    const QString hebrew = QString::fromUtf8("\u05d0\u05d5\u05dc\u05dd \u05d1\u05de\u05d4 ");
    const int run = characters / 20 + 1;
    QString name = QStringLiteral("Scene %1 ").arg(index);
    // Alternates between the two word groups, starting with the Latin one, until the name reaches
    // the requested length. The final left() trims whatever the last run overshoots.
    for (int i = 0; name.size() < characters; ++i) {
        const QString &words = i % 2 ? hebrew : latin;
        // run / words.size() + 1 copies always cover at least run characters: 131 / 11 + 1 = 12
        // copies of the 11-character Latin group give 132, cut to 131.
        name += words.repeated(run / words.size() + 1).left(run);
    }
    return name.left(characters);
}

// The Text items under an item in the visual tree, hidden ones too: each
// lays out what it is handed.
void collectAllTexts(QQuickItem *item, QList<QQuickItem *> &texts)
{
    if (!item)
        return;
    // inherits() matches by class name, so QML Text items are found without the private QQuickText
    // type.
    if (item->inherits("QQuickText"))
        texts.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectAllTexts(child, texts);
}

// WCAG contrast ratio of two colours (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        // Linearises each sRGB channel with the 0.03928 threshold, then weights red, green and
        // blue by 0.2126, 0.7152 and 0.0722. Black on white gives (1 + 0.05) / (0 + 0.05) = 21.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Every visible text and text field drawn inside the item.
void collectTexts(QQuickItem *item, QList<QQuickItem *> &texts)
{
    // A hidden item is skipped together with its whole subtree, unlike in collectAllTexts.
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        // Text inputs are included so that the proxy dialog's field is held to the same contrast
        // as its labels.
        if (child->inherits("QQuickText") || child->inherits("QQuickTextInput"))
            texts << child;
        collectTexts(child, texts);
    }
}

QString failureText(const QmlMessageGuard &guard)
{
    return guard.problems().join(QLatin1Char('\n'));
}

} // namespace

class TestVQmlFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void publishesTheInterfaceAndItsObjects();
    void registeredTypes_data();
    void registeredTypes();
    void dialerStatesReachQml();

    void desktopLoadsCleanly();
    void rowsFollowTheCanvas_data();
    void rowsFollowTheCanvas();
    void refusesRowsFromElsewhere();
    void resizeSizesTheRoot();
    void screenResolution();

    void setupMenuAnswersItsEntries();
    void sceneMenuOpensForSeveralScenes();
    void menuLaysOutOnlyTheLinesInSight();
    void richBarTitlesElideAsPlainOnes_data();
    void richBarTitlesElideAsPlainOnes();
    void pageDotsFollowTheInterface();
    void titlesHoldTheirPicturesWithinTheBudget_data();
    void titlesHoldTheirPicturesWithinTheBudget();
    void proxyDialogChecksTheAddress();
    void proxyDialogRefusesOnlyWrittenText();
    void holdingTheTitleClearsProxyData();
    void receiveDialog();
    void aboutDialogRunsModally();
    void dialogsAreLegibleInEverySkin_data();
    void dialogsAreLegibleInEverySkin();
    void longMessageScrollsInsideTheWindow_data();
    void longMessageScrollsInsideTheWindow();
    void connectionIndicatorFillsItsBox_data();
    void connectionIndicatorFillsItsBox();
    void refusesRemoteUrls();
    void tearDownIsQuiet();
};

// Removes every proxy setting before each test, since the proxy tests store values that would
// otherwise change what later dialogs show.
void TestVQmlFrame::init()
{
    for (const char *key : {USettings::KeyIsVxqIpSet, USettings::KeyVxqIp, USettings::KeyProxyType,
                            USettings::KeyProxyInfo, USettings::KeyIsDesignHasVxq})
        USettings::remove(USettings::Store::Proxy, QString::fromLatin1(key));
}

void TestVQmlFrame::cleanup()
{
    // Runs the deleteLater calls left by the finished test before the next test starts. It also
    // unregisters any modal object still held.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VModeManager::instance()->setObject(nullptr);
}

void TestVQmlFrame::publishesTheInterfaceAndItsObjects()
{
    QmlMessageGuard guard;
    VQmlFrame view;
    view.initialize(true);
    MQmlInterface *intrf = view.getInterface();
    QVERIFY(intrf);
    // Initialisation alone attaches no model.
    QVERIFY(!view.getModel());

    QQmlContext *context = view.engine()->rootContext();
    QCOMPARE(context->contextProperty("intrf").value<QObject *>(), static_cast<QObject *>(intrf));
    // The interface republishes its own objects over the view's.
    QCOMPARE(context->contextProperty("MeterGaugeLocalValue").value<QObject *>(),
             static_cast<QObject *>(intrf->meterGaugeValues()));
    // The view has a gauge object of its own, and the interface's object takes its place in the
    // root context.
    QVERIFY(context->contextProperty("MeterGaugeLocalValue").value<QObject *>() != view.meterGaugeValues());
    QCOMPARE(context->contextProperty("MsgBoxController").value<QObject *>(),
             static_cast<QObject *>(intrf->messageBoxController()));
    // The scene menu starts empty, and only the setup menu is filled here.
    QVERIFY(context->contextProperty("sceneMenuData").toStringList().isEmpty());

    view.loadSetupMenu(SetupItems);
    QCOMPARE(context->contextProperty("setupMenuData").toStringList().size(), 4);
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::registeredTypes_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("base");
    // Each row gives the QML module, the type and a class the created object must inherit. The
    // level buttons must inherit WSlider.
    QTest::newRow("interface") << "mqmlinterface"
                               << "MQmlInterface"
                               << "MQmlInterface";
    QTest::newRow("widget") << "wwidget"
                            << "WWidget"
                            << "WWidget";
    QTest::newRow("button") << "wbutton"
                            << "WButton"
                            << "WWidget";
    QTest::newRow("label") << "wlabel"
                           << "WLabel"
                           << "WWidget";
    QTest::newRow("drop site") << "wdropsite"
                               << "WDropSite"
                               << "WWidget";
    QTest::newRow("fader") << "wslider"
                           << "WSlider"
                           << "WWidget";
    QTest::newRow("level buttons") << "wlevelbuttons"
                                   << "WLevelButtons"
                                   << "WSlider";
    QTest::newRow("meter") << "wmeter"
                           << "WMeter"
                           << "WWidget";
    QTest::newRow("meter image") << "wmeterimage"
                                 << "WMeterImage"
                                 << "WWidget";
    QTest::newRow("dialer") << "wdialer"
                            << "WDialer"
                            << "WWidget";
}

void TestVQmlFrame::registeredTypes()
{
    QFETCH(QString, module);
    QFETCH(QString, type);
    QFETCH(QString, base);
    VQmlFrame view;
    // Initialising without the interface is enough for all these types to resolve in QML.
    view.initialize(false);
    QQmlComponent component(view.engine());
    // Builds, for example, "import wbutton 1.0" followed by "WButton {}", then checks by class
    // name that the created object is the C++ type.
    component.setData(QStringLiteral("import %1 1.0\n%2 {}\n").arg(module, type).toUtf8(), QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QVERIFY(object->inherits(type.toLatin1().constData()));
    QVERIFY(object->inherits(base.toLatin1().constData()));

    // The module name is the type in lower case: nothing else resolves it.
    QQmlComponent wrong(view.engine());
    wrong.setData(QStringLiteral("import %1 1.0\n%2 {}\n").arg(type, type).toUtf8(), QUrl());
    QVERIFY(wrong.isError());
}

void TestVQmlFrame::dialerStatesReachQml()
{
    VQmlFrame view;
    view.initialize(false);
    QQmlComponent component(view.engine());
    // The dialer's states are read through the type's name in QML, as enum values of WDialer.
    component.setData("import QtQuick\nimport wdialer 1.0\nItem {\n"
                      "  property int startup: WDialer.State_Startup\n"
                      "  property int hangUp: WDialer.State_HangUp\n"
                      "  property int hold: WDialer.State_Hold\n"
                      "  WDialer { objectName: \"widget\" }\n}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("startup").toInt(), int(WDialer::State_Startup));
    // The numeric values are fixed too: State_Startup is 11, State_HangUp 0 and State_Hold 9.
    QCOMPARE(object->property("startup").toInt(), 11);
    QCOMPARE(object->property("hangUp").toInt(), 0);
    QCOMPARE(object->property("hold").toInt(), 9);
    auto *dialer = object->findChild<WDialer *>(QStringLiteral("widget"));
    QVERIFY(dialer);
    // A newly created dialer starts in State_Startup.
    QCOMPARE(dialer->getDialerState(), WDialer::State_Startup);
}

void TestVQmlFrame::desktopLoadsCleanly()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    QVERIFY(desktop.root()->inherits("QQuickCanvasItem"));

    // The scene registered its canvas and its control region.
    QCOMPARE(VModeManager::instance()->getQMLCanvas(), desktop.root());
    QQuickItem *controls = desktop.find(QStringLiteral("QmlControlObject"));
    QVERIFY(controls);
    // The interface's QML view is the control region item, not the root.
    QCOMPARE(desktop.intrf()->getQMLView(), controls);

    // The rows are the interface's defaults, loaded into their regions.
    QCOMPARE(desktop.root()->property("topRow").toString(),
             QStringLiteral("qrc:/qml/objects/QmlToolBarObject.qml"));
    QCOMPARE(desktop.root()->property("bottomRow").toString(),
             QStringLiteral("qrc:/qml/objects/QmlStatusBarObject.qml"));
    QVERIFY(desktop.find(QStringLiteral("toolBar")));
    QVERIFY(desktop.find(QStringLiteral("statusBar")));
    QVERIFY(desktop.find(QStringLiteral("connectionIndicator")));
    QVERIFY(desktop.visible(QStringLiteral("setupButton")));
    // Without a model there are no devices to show on the dashboard.
    QVERIFY(!desktop.visible(QStringLiteral("dashboardIcon")));

    // The bars size the interface's texts and images from their heights.
    const QQuickItem *toolBar = desktop.find(QStringLiteral("toolBar"));
    // The tool bar image size is 0.4375 of the bar's height and the menu text size 0.0375 of the
    // control region's height, both truncated to int. In the 800-pixel window the bar is 0.085·800
    // = 68 high, so the image size is int(29.75) = 29.
    QCOMPARE(desktop.intrf()->property("toolBarImageSize").toInt(), int(toolBar->height() * 0.4375));
    QCOMPARE(desktop.intrf()->property("menuTextSize").toInt(), int(controls->height() * 0.0375));

    // Everything the scene shows exists: a missing image would have warned.
    desktop.intrf()->setProperty("headerTitle", QStringLiteral("Vantor Demo Room"));
    // A path relative to the scene's files that names the light skin's green lamp. The indicator's
    // status 1 is Image.Ready, which shows the picture was found.
    desktop.intrf()->setProperty("connectInd", QStringLiteral("../../images/skins/Light/indicator_grn.png"));
    QCOMPARE(desktop.find(QStringLiteral("headerTitle"))->property("text").toString(),
             QStringLiteral("Vantor Demo Room"));
    // The image loads asynchronously, hence the wait for its status.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.find(QStringLiteral("connectionIndicator"))->property("status").toInt(),
                              1, patience());
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::rowsFollowTheCanvas_data()
{
    QTest::addColumn<QString>("topRow");
    QTest::addColumn<QString>("bottomRow");
    QTest::addColumn<double>("topRatio");
    QTest::addColumn<double>("bottomRatio");
    QTest::addColumn<QString>("topName");
    // Each ratio is the share of the root's height a region takes, and "?" names no row, which
    // gives that region zero height. The minimal tool bar is 0.625 of the full bar's 0.085. A
    // resource path without the qrc: scheme is accepted, and the status bar may be the top row.
    QTest::newRow("tool bar and status bar")
        << "qrc:/qml/objects/QmlToolBarObject.qml"
        << "qrc:/qml/objects/QmlStatusBarObject.qml" << 0.085 << 0.08 << "toolBar";
    QTest::newRow("small tool bar, no status bar") << "qrc:/qml/objects/QmlMinToolBarObject.qml"
                                                   << "?" << 0.085 * 0.625 << 0.0 << "minToolBar";
    QTest::newRow("resource paths") << ":/qml/objects/QmlStatusBarObject.qml"
                                    << ":/qml/objects/QmlToolBarObject.qml" << 0.08 << 0.085 << "statusBar";
    QTest::newRow("no rows") << "?"
                             << "?" << 0.0 << 0.0 << "";
}

void TestVQmlFrame::rowsFollowTheCanvas()
{
    QFETCH(QString, topRow);
    QFETCH(QString, bottomRow);
    QFETCH(double, topRatio);
    QFETCH(double, bottomRatio);
    QFETCH(QString, topName);
    QmlMessageGuard guard;
    Desktop desktop;
    // With 1000 pixels of height the ratios read directly as pixels: 0.085 gives 85.
    QVERIFY(desktop.start(QSize(400, 1000)));

    // As a panel's canvas section and the model's reload signal do.
    VModeManager::instance()->getQMLCanvas()->setProperty("topRow", topRow);
    VModeManager::instance()->getQMLCanvas()->setProperty("bottomRow", bottomRow);
    QVERIFY(QMetaObject::invokeMethod(desktop.root(), "reloadCanvas"));

    QQuickItem *top = desktop.find(QStringLiteral("topRegion"));
    QQuickItem *bottom = desktop.find(QStringLiteral("bottomRegion"));
    QQuickItem *controls = desktop.find(QStringLiteral("QmlControlObject"));
    QCOMPARE(top->height(), 1000 * topRatio);
    QCOMPARE(bottom->height(), 1000 * bottomRatio);
    // The regions stack without gaps: the controls start where the top row ends and take the rest
    // of the height. For the first row that is 1000 − 85 − 80 = 835.
    QCOMPARE(controls->y(), top->height());
    QCOMPARE(controls->height(), 1000 - top->height() - bottom->height());
    QCOMPARE(bottom->y(), 1000 - bottom->height());
    // A new height reaches the control region in one step, so the panel is
    // scaled once, not first for a height the bars have not caught up with.
    QList<qreal> heights;
    // Using controls as the context object ends the connection when the item goes.
    QObject::connect(controls, &QQuickItem::heightChanged, controls,
                     [&heights, controls] { heights << controls->height(); });
    desktop.root()->setHeight(800);
    QCOMPARE(heights.size(), 1);
    // For the first row: 800·(1 − 0.085 − 0.08) = 668.
    QCOMPARE(heights.first(), 800 * (1 - topRatio - bottomRatio));
    desktop.root()->setHeight(1000);
    const QList<QQuickItem *> topChildren = top->childItems();
    if (topName.isEmpty()) {
        // The old row may disappear from the region only later, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(top->childItems().isEmpty(), patience());
    } else {
        QVERIFY(!topChildren.isEmpty());
        // last() is checked because the top region may hold more than one child.
        QCOMPARE(topChildren.last()->objectName(), topName);
    }

    // Resetting goes back to the interface's rows.
    QVERIFY(QMetaObject::invokeMethod(desktop.root(), "resetCanvas"));
    // The reset is followed by a reload before the heights are read again.
    QVERIFY(QMetaObject::invokeMethod(desktop.root(), "reloadCanvas"));
    QCOMPARE(top->height(), 1000 * 0.085);
    QCOMPARE(bottom->height(), 1000 * 0.08);
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::refusesRowsFromElsewhere()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server only observes whether any connection
    // is attempted.
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString remote =
        QStringLiteral("http://127.0.0.1:%1/QmlToolBarObject.qml").arg(server.serverPort());
    desktop.root()->setProperty("topRow", remote);
    // The warning is declared before the reload that prints it. Without this the test log would
    // carry it as an unexpected message.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Only built-in QML files may be loaded, not \"%1\"").arg(remote)));
    QVERIFY(QMetaObject::invokeMethod(desktop.root(), "reloadCanvas"));
    QCOMPARE(desktop.find(QStringLiteral("topRegion"))->height(), 0.0);
    QVERIFY(guard.contains(QStringLiteral("Only built-in QML files may be loaded")));
    // No connection within 200 ms, so the URL was refused before any request went out.
    QVERIFY(!server.waitForNewConnection(200));

    // A built-in row that does not exist is reported and leaves no row.
    desktop.root()->setProperty("topRow", QStringLiteral("qrc:/qml/objects/QmlNoSuchBar.qml"));
    QVERIFY(QMetaObject::invokeMethod(desktop.root(), "reloadCanvas"));
    QCOMPARE(desktop.find(QStringLiteral("topRegion"))->height(), 0.0);
    QVERIFY(guard.contains(QStringLiteral("Error creating component at: qrc:/qml/objects/QmlNoSuchBar.qml")));
    // Only the top row failed, and the bottom row stays loaded.
    QVERIFY(desktop.find(QStringLiteral("statusBar")));
}

void TestVQmlFrame::resizeSizesTheRoot()
{
    Desktop desktop;
    QVERIFY(desktop.start());
    // The event is sent directly without resizing the window, so the root's size comes from the
    // event's size alone.
    QResizeEvent event(QSize(800, 600), desktop.view->size());
    QCoreApplication::sendEvent(desktop.view.get(), &event);
    QCOMPARE(desktop.root()->property("width").toInt(), 800);
    QCOMPARE(desktop.root()->property("height").toInt(), 600);

    // A real resize goes through the window system and arrives asynchronously, hence the wait.
    desktop.view->resize(320, 640);
    QTRY_COMPARE_WITH_TIMEOUT(desktop.root()->height(), 640.0, patience());
    QCOMPARE(desktop.root()->width(), 320.0);
}

void TestVQmlFrame::screenResolution()
{
    VQmlFrame view;
    QVERIFY(view.screen());
    // The resolution is the screen's physical dots per inch, as a float.
    QCOMPARE(view.getScreenResolution(), float(view.screen()->physicalDotsPerInch()));
    QVERIFY(view.getScreenResolution() > 0.0f);
}

void TestVQmlFrame::setupMenuAnswersItsEntries()
{
    QmlMessageGuard guard;
    // Only the two entries that open message boxes are expected by title. titles() later lists the
    // boxes shown, in order.
    ExpectedDialogs boxes;
    boxes.expect(QStringLiteral("Project Information..."));
    boxes.expect(QStringLiteral("Network Status..."));
    Desktop desktop;
    QVERIFY(desktop.start());
    // Each opening of the setup menu emits closeSignal once, which is counted after the first
    // opening.
    QSignalSpy closeSignals(desktop.intrf(), &MQmlInterface::closeSignal);

    auto openSetup = [&desktop]() {
        desktop.click(desktop.find(QStringLiteral("setupButton")));
        return desktop.visible(QStringLiteral("popupMenu"));
    };
    QVERIFY(openSetup());
    QCOMPARE(closeSignals.count(), 1);
    QCOMPARE(desktop.find(QStringLiteral("menuTitle"))->property("text").toString(), QStringLiteral("Setup"));
    QVERIFY(desktop.visible(QStringLiteral("proxyRow")));
    // Only Android offers the full-screen switch: the desktop window keeps its size.
    QVERIFY(!desktop.visible(QStringLiteral("fullscreenRow")));
    QCOMPARE(desktop.find(QStringLiteral("menuEntry3"))->property("text").toString(),
             QStringLiteral("Receive..."));
    // There are only four entries, indexes 0 to 3.
    QVERIFY(!desktop.find(QStringLiteral("menuEntry4")));

    // About: the scene's own about box with the version text.
    desktop.click(desktop.find(QStringLiteral("menuEntry0")));
    QVERIFY(!desktop.visible(QStringLiteral("popupMenu")));
    QVERIFY(desktop.visible(QStringLiteral("aboutDialog")));
    QCOMPARE(desktop.find(QStringLiteral("aboutTitle"))->property("text").toString(),
             QStringLiteral("About Vantor Remote..."));
    QCOMPARE(desktop.find(QStringLiteral("aboutText"))->property("text").toString(),
             desktop.intrf()->getVersionText());
    desktop.click(desktop.find(QStringLiteral("aboutButton")));
    QVERIFY(!desktop.visible(QStringLiteral("aboutDialog")));

    // Project and network information: message boxes titled by the entry.
    QVERIFY(openSetup());
    desktop.click(desktop.find(QStringLiteral("menuEntry1")));
    QVERIFY(openSetup());
    desktop.click(desktop.find(QStringLiteral("menuEntry2")));
    // The boxes appeared in the order their entries were clicked.
    QCOMPARE(boxes.titles(), QStringList({"Project Information...", "Network Status..."}));

    // Receive goes to the application (which is not there) and closes the menu.
    QVERIFY(openSetup());
    desktop.click(desktop.find(QStringLiteral("menuEntry3")));
    QVERIFY(!desktop.visible(QStringLiteral("popupMenu")));
    // Still two boxes, so Receive opened none.
    QCOMPARE(boxes.titles().size(), 2);
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::sceneMenuOpensForSeveralScenes()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    QQmlContext *context = desktop.view->engine()->rootContext();
    QQuickItem *title = desktop.find(QStringLiteral("sceneTitle"));
    QVERIFY(title);

    // With one scene, a click on the title opens nothing: the scene menu needs at least two.
    context->setContextProperty(QStringLiteral("sceneMenuData"), QStringList({"Lobby"}));
    desktop.click(title);
    QVERIFY(!desktop.visible(QStringLiteral("popupMenu")));

    context->setContextProperty(QStringLiteral("sceneMenuData"), QStringList({"Lobby", "Hall"}));
    desktop.click(title);
    QVERIFY(desktop.visible(QStringLiteral("popupMenu")));
    QCOMPARE(desktop.find(QStringLiteral("menuTitle"))->property("text").toString(),
             QStringLiteral("Collections"));
    QCOMPARE(desktop.find(QStringLiteral("menuEntry1"))->property("text").toString(), QStringLiteral("Hall"));
    // Choosing an entry also closes the menu.
    desktop.click(desktop.find(QStringLiteral("menuEntry1")));
    QVERIFY(!desktop.visible(QStringLiteral("popupMenu")));
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

// 499 scenes named by 2,603 characters of mixed direction, each admitted:
// the menu makes the rows in sight only, and each is handed no more than a
// line could ever hold, laid out on one line.
void TestVQmlFrame::menuLaysOutOnlyTheLinesInSight()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    const int sceneCount = 499;
    CComposite scenes;
    scenes.setType(QStringLiteral("Scenes"));
    QStringList names;
    for (int i = 0; i < sceneCount; ++i) {
        auto *scene = new CComposite;
        scene->setType(QStringLiteral("Panels"));
        names.append(longMixedName(i, 2603));
        // Only names the application admits are used, so the test covers what can really reach the
        // menu.
        QVERIFY2(WTextBounds::measure(names.last(), false).refusal().isEmpty(), "the name is admitted");
        scene->setTitle(names.last());
        scenes.addControl(scene);
    }
    desktop.intrf()->loadSceneMenu(&scenes);
    desktop.click(desktop.find(QStringLiteral("sceneTitle")));
    QVERIFY(desktop.visible(QStringLiteral("popupMenu")));
    // One more frame after opening, so the rows made on opening exist and are placed.
    QVERIFY(desktop.laidOut());

    QList<QQuickItem *> texts;
    collectAllTexts(desktop.find(QStringLiteral("popupMenu")), texts);
    const QQuickItem *frame = desktop.find(QStringLiteral("menuFrame"));
    // The frame's rectangle in scene coordinates. A row counts as in sight when its centre lies
    // inside it.
    const QRectF sight = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    int entries = 0;
    qsizetype characters = 0;
    for (QQuickItem *text : qAsConst(texts)) {
        const QString shown = text->property("text").toString();
        characters += shown.size();
        // Each Text under the menu, hidden ones too, holds at most LineCharacters + 1 characters.
        // The extra character is room for the trailing ellipsis the last entry shows.
        QVERIFY2(shown.size() <= WShownPlainText::LineCharacters + 1,
                 qPrintable(QStringLiteral("a row handed %1 characters").arg(shown.size())));
        // Every text that starts with "Scene " is a row the menu made.
        if (shown.startsWith(QLatin1String("Scene ")))
            ++entries;
        // A row in sight shows its start on one line, elided at its end
        // (rows made ahead of the scrolling are laid out as they come).
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        // Only visible, non-empty rows whose centre lies in the frame are checked for layout. Rows
        // scrolled out of sight are not.
        if (!text->isVisible() || shown.isEmpty() || !sight.contains(box.center()))
            continue;
        // A row made as the menu opened is laid out at the next polish.
        QTRY_COMPARE_WITH_TIMEOUT(text->property("lineCount").toInt(), 1, patience(5000));
        if (shown.startsWith(QLatin1String("Scene "))) {
            QTRY_VERIFY_WITH_TIMEOUT(text->property("truncated").toBool(), patience(5000));
            // The half-pixel allowance absorbs rounding in the measured widths.
            QVERIFY(text->property("contentWidth").toReal() <= text->width() + 0.5);
        }
    }
    // The rows a menu of 90 % of the window shows, and a few made ahead of
    // the scrolling: far from 499.
    const qreal rowHeight = desktop.find(QStringLiteral("menuEntry0"))->height();
    QVERIFY(rowHeight > 0);
    // The rows the frame can show, ceil(height / rowHeight): a 720-pixel frame of 40-pixel rows
    // gives 18. The rows made must then number from 15 to 36.
    const int inSight = int(std::ceil(frame->height() / rowHeight));
    QVERIFY2(entries >= inSight - 3 && entries <= 2 * inSight,
             qPrintable(QStringLiteral("%1 rows made, %2 in sight").arg(entries).arg(inSight)));
    // The characters handed to all texts together stay within one line per text.
    QVERIFY2(characters <= qsizetype(texts.size()) * (WShownPlainText::LineCharacters + 1),
             qPrintable(QString::number(characters)));

    // The last entry is reached by scrolling, cut as the first.
    auto *rows = qobject_cast<QQuickItem *>(desktop.find(QStringLiteral("menuRows")));
    QVERIFY(rows);
    // positionViewAtEnd is the list view's own method, called by name.
    QMetaObject::invokeMethod(rows, "positionViewAtEnd");
    QVERIFY(desktop.laidOut());
    // The delegate made for the last index carries the name menuEntry498.
    QQuickItem *last = desktop.find(QStringLiteral("menuEntry%1").arg(sceneCount - 1));
    QVERIFY(last);
    const QString lastShown = last->property("text").toString();
    QVERIFY(lastShown.endsWith(QChar(0x2026)));
    // The shown text is the full name's start followed by the ellipsis character 0x2026.
    QVERIFY(names.last().startsWith(lastShown.chopped(1)));
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::richBarTitlesElideAsPlainOnes_data()
{
    // The interface's property, the name of its item and the item it must
    // stop before.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plainShown");
    QTest::addColumn<QString>("plain");

    // 140 letters push the long titles far beyond the 100 characters the test treats as too long.
    const QString letters(140, QLatin1Char('m'));
    for (const char *bar : {"headerTitle", "sceneTitle"}) {
        // The header title must end before the connection indicator, and the scene title before
        // the page dots.
        const QString before = QLatin1String(bar) == QLatin1String("headerTitle")
                                   ? QStringLiteral("connectionIndicator")
                                   : QStringLiteral("pageDots");
        const QString main = QStringLiteral("Main ") + letters;
        QTest::addRow("%s: plain, too long", bar) << bar << before << main << false << QString();
        // A rich title that is too long, or that spans two lines through a line break, is shown in
        // plain form, for example "Main Hall". A short rich title stays rich, and a plain title
        // never switches to the Plain item.
        QTest::addRow("%s: rich, too long", bar)
            << bar << before << QStringLiteral("<b>Main</b> ") + letters << true << main;
        QTest::addRow("%s: rich, over two lines", bar)
            << bar << before << QStringLiteral("<b>Main</b><br>Hall") << true << QStringLiteral("Main Hall");
        QTest::addRow("%s: rich, short", bar)
            << bar << before << QStringLiteral("<b>Main</b> Hall") << false << QString();
    }
}

// A rich title is shown rich while it fits its box; beyond it, plain and
// elided as a plain title is: never over the bar's icons.
void TestVQmlFrame::richBarTitlesElideAsPlainOnes()
{
    QFETCH(QString, title);
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(bool, plainShown);
    QFETCH(QString, plain);
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start(QSize(480, 800)));
    // With three pages the dots have three items (see pageDotsFollowTheInterface), which the scene
    // title must end before.
    desktop.intrf()->setProperty("pageCount", 3);
    desktop.intrf()->setProperty(qPrintable(title), text);
    QVERIFY(desktop.laidOut());

    QQuickItem *rich = desktop.find(title);
    QQuickItem *plainTitle = desktop.find(title + QLatin1String("Plain"));
    QVERIFY(rich);
    // The plain form is the item named with the Plain suffix, and whichever of the two items is
    // visible is the one measured.
    QQuickItem *shown = plainTitle && plainTitle->isVisible() ? plainTitle : rich;
    QVERIFY(shown->isVisible());

    // What it draws stays in its box, on one line, and the box ends before
    // the first icon to its right.
    const qreal contentWidth = shown->property("contentWidth").toReal();
    QVERIFY2(
        contentWidth <= shown->width() + 0.5,
        qPrintable(
            QStringLiteral("the title draws %1 wide in a box of %2").arg(contentWidth).arg(shown->width())));
    QCOMPARE(shown->property("lineCount").toInt(), 1);
    const qreal boxRight = shown->mapToScene(QPointF(shown->width(), 0)).x();
    const qreal iconLeft = desktop.find(before)->mapToScene(QPointF(0, 0)).x();
    QVERIFY2(boxRight <= iconLeft + 0.5,
             qPrintable(
                 QStringLiteral("the title ends at %1, the icon starts at %2").arg(boxRight).arg(iconLeft)));
    // The long rows have 145 or more characters of source and must be truncated, while the short
    // ones must not be.
    const bool tooLong = text.size() > 100;
    QCOMPARE(shown->property("truncated").toBool(), tooLong);

    // Rich while it fits; else its plain text.
    QVERIFY2(plainTitle, "no plain form of the title");
    QCOMPARE(shown == plainTitle, plainShown);
    if (plainShown)
        QCOMPARE(shown->property("text").toString(), plain);
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::pageDotsFollowTheInterface()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    desktop.intrf()->setProperty("pageCount", 3);
    desktop.intrf()->setProperty("pageIndex", 2);
    desktop.intrf()->setProperty("sceneTitle", QStringLiteral("Lobby"));
    QQuickItem *dots = desktop.find(QStringLiteral("pageDots"));
    QVERIFY(dots);
    QList<QQuickItem *> items;
    for (QQuickItem *child : dots->childItems()) {
        if (child->property("color").isValid())
            items.append(child);
    }
    QCOMPARE(items.size(), 3);
    const QColor accent = desktop.intrf()->property("accentColor").value<QColor>();
    const QColor inactive = desktop.intrf()->property("pageInActive").value<QColor>();
    QCOMPARE(items.at(0)->property("color").value<QColor>(), inactive);
    QCOMPARE(items.at(2)->property("color").value<QColor>(), accent);
    QCOMPARE(desktop.find(QStringLiteral("sceneTitle"))->property("text").toString(),
             QStringLiteral("Lobby"));
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::titlesHoldTheirPicturesWithinTheBudget_data()
{
    // The interface's property, and the name of the item that shows it.
    QTest::addColumn<QString>("title");

    QTest::newRow("tool bar title") << "headerTitle";
    QTest::newRow("scene title") << "sceneTitle";
}

// Room for one picture: the title's second is refused, and the title names
// the default picture in its place.
void TestVQmlFrame::titlesHoldTheirPicturesWithinTheBudget()
{
    QFETCH(QString, title);
    const QString a = dataPictureUrl(Qt::red);
    const QString b = dataPictureUrl(Qt::green);
    // The byte size of the default picture at its own dimensions, read from the file's header
    // without decoding it.
    const qint64 placeholder =
        WImageBudget::bytesOf(QImageReader(QStringLiteral(":/images/default.png")).size());
    WImageBudget *budget = WImageBudget::instance();
    // The limit holds one 800×600 picture plus two placeholders, so the first picture fits and the
    // second does not.
    const qint64 limit = WImageBudget::bytesOf(QSize(800, 600)) + 2 * placeholder;
    budget->setLimitBytes(limit);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("the panel's pictures need more than")));
    {
        QmlMessageGuard guard;
        Desktop desktop;
        QVERIFY(desktop.start());
        const QString text = QStringLiteral("Lobby <img src=\"%1\"> <img src=\"%2\">");
        desktop.intrf()->setProperty(qPrintable(title), text.arg(a, b));
        // The title shows the markup the application wrote of it, its
        // picture decoded at the size it is drawn at.
        const QString shown = QStringLiteral("Lobby <img src=\"%1\" width=\"800\" height=\"600\" /> <img "
                                             "src=\"%2\" width=\"800\" height=\"600\" />");
        // The first source is rewritten to its decoded 800×600 form, and the second is replaced by
        // the fallback source.
        QCOMPARE(desktop.find(title)->property("text").toString(),
                 shown.arg(textDataSource(a, QSize(800, 600)), QLatin1String(WImage::FallbackSource)));
        QVERIFY(budget->usedBytes() <= limit);
    }
    verifyPicturesGivenBack();
}

void TestVQmlFrame::proxyDialogChecksTheAddress()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    USettings::setValue(USettings::Store::Proxy, QStringLiteral("proxyType"), QStringLiteral("vkd"));
    USettings::setValue(USettings::Store::Proxy, QStringLiteral("proxyInfo"),
                        QStringLiteral("Proxy is VKD."));

    desktop.click(desktop.find(QStringLiteral("setupButton")));
    desktop.click(desktop.find(QStringLiteral("proxyRow")));
    QVERIFY(desktop.visible(QStringLiteral("proxyDialog")));
    QCOMPARE(desktop.find(QStringLiteral("proxyNotice"))->property("text").toString(),
             QStringLiteral("Proxy is VKD.\nNote: This will need to be set on each client device."));
    QQuickItem *field = desktop.find(QStringLiteral("proxyField"));
    QVERIFY(field->isVisible());

    // A host name is refused: only an IP address is stored, and the dialog stays open with its
    // refusal shown.
    field->setProperty("text", QStringLiteral("designer.example"));
    QTest::ignoreMessage(QtWarningMsg, "Proxy address not stored: not an IP address");
    desktop.click(desktop.find(QStringLiteral("proxyAccept")));
    QVERIFY(desktop.visible(QStringLiteral("proxyDialog")));
    QVERIFY(desktop.visible(QStringLiteral("proxyRefused")));
    QVERIFY(desktop.intrf()->getVxqPcIp().isEmpty());
    guard.clear(); // the refusal is logged

    // A valid address is stored and closes the dialog.
    field->setProperty("text", QStringLiteral("127.0.0.7"));
    desktop.click(desktop.find(QStringLiteral("proxyAccept")));
    QVERIFY(!desktop.visible(QStringLiteral("proxyDialog")));
    QCOMPARE(desktop.intrf()->getVxqPcIp(), QStringLiteral("127.0.0.7"));

    // With this computer as the proxy there is nothing to enter.
    USettings::setValue(USettings::Store::Proxy, QStringLiteral("proxyType"), QStringLiteral("rtc"));
    desktop.click(desktop.find(QStringLiteral("setupButton")));
    desktop.click(desktop.find(QStringLiteral("proxyRow")));
    // With the proxy type rtc the field is hidden, the button reads Ok, and the note and the clear
    // button are absent.
    QVERIFY(!field->isVisible());
    QCOMPARE(desktop.find(QStringLiteral("proxyAccept"))->childItems().first()->property("text").toString(),
             QStringLiteral("Ok"));
    QCOMPARE(desktop.find(QStringLiteral("proxyNotice"))->property("text").toString(),
             QStringLiteral("Proxy is VKD."));
    QVERIFY(!desktop.visible(QStringLiteral("proxyClear")));
    desktop.click(desktop.find(QStringLiteral("proxyAccept")));
    QVERIFY(!desktop.visible(QStringLiteral("proxyDialog")));
    // Accepting in this form leaves the stored address as it was.
    QCOMPARE(desktop.intrf()->getVxqPcIp(), QStringLiteral("127.0.0.7"));
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

// The refusal is about what the user wrote: an empty field, saved or not,
// shows none; text that is no address shows it once saved, until edited.
void TestVQmlFrame::proxyDialogRefusesOnlyWrittenText()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    USettings::setValue(USettings::Store::Proxy, QStringLiteral("proxyType"), QStringLiteral("vkd"));
    desktop.click(desktop.find(QStringLiteral("setupButton")));
    desktop.click(desktop.find(QStringLiteral("proxyRow")));
    QVERIFY(desktop.visible(QStringLiteral("proxyDialog")));
    QQuickItem *field = desktop.find(QStringLiteral("proxyField"));
    // The field takes focus on opening, so the key clicks below type into it.
    QVERIFY(field && field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QString());
    // The frame is the border of the field's parent. Its colour turns red only while a refusal
    // stands.
    QObject *frame = field->parentItem()->property("border").value<QObject *>();
    QVERIFY(frame);
    const QColor plain = frame->property("color").value<QColor>();
    QVERIFY(plain != QColor(Qt::red));
    QVERIFY(!desktop.visible(QStringLiteral("proxyRefused")));

    // Saving the empty field stores nothing and blames nobody.
    QTest::ignoreMessage(QtWarningMsg, "Proxy address not stored: not an IP address");
    desktop.click(desktop.find(QStringLiteral("proxyAccept")));
    QVERIFY(desktop.visible(QStringLiteral("proxyDialog")));
    QVERIFY(!desktop.visible(QStringLiteral("proxyRefused")));
    QCOMPARE(frame->property("color").value<QColor>(), plain);
    guard.clear(); // the refusal is logged

    // Written text that is no address: refused once saved.
    for (const char key : QByteArray("designer"))
        QTest::keyClick(desktop.view.get(), key);
    QCOMPARE(field->property("text").toString(), QStringLiteral("designer"));
    QVERIFY(!desktop.visible(QStringLiteral("proxyRefused")));
    QTest::ignoreMessage(QtWarningMsg, "Proxy address not stored: not an IP address");
    desktop.click(desktop.find(QStringLiteral("proxyAccept")));
    QVERIFY(desktop.visible(QStringLiteral("proxyRefused")));
    QCOMPARE(frame->property("color").value<QColor>(), QColor(Qt::red));
    guard.clear();

    // Erased again, the field is only empty.
    field->forceActiveFocus();
    // Eight backspaces erase the eight letters typed.
    for (int key = 0; key < 8; ++key)
        QTest::keyClick(desktop.view.get(), Qt::Key_Backspace);
    QCOMPARE(field->property("text").toString(), QString());
    QVERIFY(!desktop.visible(QStringLiteral("proxyRefused")));
    QCOMPARE(frame->property("color").value<QColor>(), plain);
    QVERIFY(desktop.intrf()->getVxqPcIp().isEmpty());
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::holdingTheTitleClearsProxyData()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    // A valid address is accepted, and setVxqPcIp returns true.
    QVERIFY(desktop.intrf()->setVxqPcIp(QStringLiteral("127.0.0.7")));

    desktop.click(desktop.find(QStringLiteral("setupButton")));
    QQuickItem *title = desktop.find(QStringLiteral("menuTitle"));
    desktop.press(title);
    // Holding the menu title opens the confirmation after a delay, hence the wait before the
    // release.
    QTRY_VERIFY_WITH_TIMEOUT(desktop.visible(QStringLiteral("clearProxyDialog")), patience());
    desktop.release(title);
    // Nothing is cleared before the user confirms.
    QCOMPARE(desktop.intrf()->getVxqPcIp(), QStringLiteral("127.0.0.7"));
    desktop.click(desktop.find(QStringLiteral("acceptButton")));
    QVERIFY(!desktop.visible(QStringLiteral("clearProxyDialog")));
    QVERIFY(desktop.intrf()->getVxqPcIp().isEmpty());
    // Confirming also sets the proxy type to rtc and turns the menu title blue.
    QCOMPARE(desktop.intrf()->getProxyType(), QStringLiteral("rtc"));
    QCOMPARE(title->property("color").value<QColor>(), QColor(Qt::blue));
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::receiveDialog()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    QQuickItem *dialog = desktop.find(QStringLiteral("receiveDialog"));
    QVERIFY(dialog);
    QSignalSpy canceled(desktop.intrf(), &MQmlInterface::receiveDialogCanceled);

    // open takes the title and the address as QVariant arguments.
    QVERIFY(QMetaObject::invokeMethod(dialog, "open",
                                      Q_ARG(QVariant, QStringLiteral("Receive Control Panel...")),
                                      Q_ARG(QVariant, QStringLiteral("127.0.0.1"))));
    QVERIFY(dialog->isVisible());
    // A close from the application side hides the dialog without counting as a cancel. Only the
    // reject button below emits receiveDialogCanceled.
    emit desktop.intrf()->closeReceiveDialog();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(canceled.count(), 0);

    // Empty arguments are accepted as well.
    QVERIFY(
        QMetaObject::invokeMethod(dialog, "open", Q_ARG(QVariant, QString()), Q_ARG(QVariant, QString())));
    desktop.click(desktop.find(QStringLiteral("rejectButton")));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(canceled.count(), 1);
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

// The about file also serves the model's modal about box.
void TestVQmlFrame::aboutDialogRunsModally()
{
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    DQmlMessageDialog dialog;
    dialog.setPath(QStringLiteral("qrc:/qml/objects/QmlAboutDialog.qml"));
    dialog.setContext(desktop.view->engine()->rootContext());
    dialog.setTitle(QStringLiteral("About"));
    dialog.setText(desktop.intrf()->getVersionText());

    QString shownText;
    // doModal blocks in its own loop, so a zero timer does the check from inside it. cancelObject
    // sets cancel on the registered dialog, which closes and lets doModal return.
    QTimer::singleShot(0, [&]() {
        if (QObject *open = VModeManager::instance()->getObject()) {
            shownText = open->findChild<QObject *>(QStringLiteral("aboutText"))->property("text").toString();
            VModeManager::instance()->cancelObject();
        }
    });
    QVERIFY(dialog.doModal());
    QCOMPARE(shownText, desktop.intrf()->getVersionText());
    // Once closed, the dialog has released its object and unregistered it.
    QVERIFY(!dialog.dialogObject());
    QVERIFY(!VModeManager::instance()->getObject());
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::dialogsAreLegibleInEverySkin_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("dialog");
    // Two skins by six dialogs give twelve rows.
    for (const char *skin : {"Light", "Dark"}) {
        for (const char *dialog : {"about", "proxy", "proxyOwn", "clearProxy", "receive", "message"})
            QTest::addRow("%s: %s", skin, dialog) << skin << dialog;
    }
}

// Each dialog's texts against its window, as the scene draws them.
void TestVQmlFrame::dialogsAreLegibleInEverySkin()
{
    QFETCH(QString, skin);
    QFETCH(QString, dialog);
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start());
    SSkin loader;
    loader.setInterface(desktop.intrf());
    QString name = skin;
    // loadSkin takes the name by reference. The comparison afterwards makes sure the requested
    // skin itself was loaded.
    QVERIFY(loader.loadSkin(name));
    QCOMPARE(name, skin);
    USettings::setValue(USettings::Store::Proxy, QString::fromLatin1(USettings::KeyProxyInfo),
                        QStringLiteral("The proxy is the computer that runs Vantor Designer."));
    USettings::setValue(USettings::Store::Proxy, QString::fromLatin1(USettings::KeyProxyType),
                        dialog == QLatin1String("proxyOwn") ? QStringLiteral("rtc") : QStringLiteral("vkd"));

    QQuickItem *window = nullptr;
    // Declared outside the branches so that the message dialog lives until its close at the end.
    DQmlMessageDialog message;
    if (dialog == QLatin1String("about")) {
        QMetaObject::invokeMethod(desktop.find(QStringLiteral("aboutDialog")), "show",
                                  Q_ARG(QVariant, QStringLiteral("About Vantor Remote...")),
                                  Q_ARG(QVariant, desktop.intrf()->getVersionText()));
        window = desktop.find(QStringLiteral("aboutWindow"));
    } else if (dialog.startsWith(QLatin1String("proxy"))) {
        QMetaObject::invokeMethod(desktop.find(QStringLiteral("proxyDialog")), "open");
        window = desktop.find(QStringLiteral("proxyWindow"));
        QVERIFY(!desktop.find(QStringLiteral("proxyNotice"))->property("text").toString().isEmpty());
    } else if (dialog == QLatin1String("message")) {
        message.setPath(QStringLiteral("qrc:/qml/objects/QmlMessageDialog.qml"));
        message.setContext(desktop.view->engine()->rootContext());
        message.setTitle(QStringLiteral("Network Status..."));
        message.setText(QStringLiteral("Demo Processor - Online - Running"));
        message.setButton(QStringLiteral("OK"));
        message.initialize();
        QVERIFY(message.dialogObject());
        // The message dialog is an object of its own outside the scene, so its window is searched
        // for inside it.
        window = Desktop::findIn(qobject_cast<QQuickItem *>(message.dialogObject()),
                                 QStringLiteral("dialogWindow"));
    } else {
        // The receive and clear-proxy boxes share the open signature and the boxWindow name.
        QQuickItem *box =
            desktop.find(dialog == QLatin1String("receive") ? QStringLiteral("receiveDialog")
                                                            : QStringLiteral("clearProxyDialog"));
        QMetaObject::invokeMethod(box, "open", Q_ARG(QVariant, QStringLiteral("Receive Control Panel...")),
                                  Q_ARG(QVariant, QStringLiteral("Mobile IP Address:\n\n127.0.0.1")));
        window = Desktop::findIn(box, QStringLiteral("boxWindow"));
    }
    QVERIFY(window);
    QVERIFY(window->isVisible());
    const QColor background = window->property("color").value<QColor>();
    QList<QQuickItem *> texts;
    collectTexts(window, texts);
    // At least the title and the body text must be found.
    QVERIFY(texts.size() >= 2);
    for (QQuickItem *text : qAsConst(texts)) {
        const QColor colour = text->property("color").value<QColor>();
        const QString label = text->property("text").toString().left(30);
        QVERIFY2(colour != background, qPrintable(label));
        // 3:1 is the WCAG threshold for large text.
        QVERIFY2(contrast(colour, background) >= 3.0,
                 qPrintable(QStringLiteral("\"%1\": %2 on %3").arg(label, colour.name(), background.name())));
    }
    message.close();
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::longMessageScrollsInsideTheWindow_data()
{
    QTest::addColumn<QString>("skin");
    for (const char *skin : {"Light", "Dark"})
        QTest::addRow("%s", skin) << skin;
}

// The network status of 256 devices in the message dialog of a window 800
// pixels high: the dialog's window stays inside it with its button, and the
// text scrolls between them.
void TestVQmlFrame::longMessageScrollsInsideTheWindow()
{
    QFETCH(QString, skin);
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start(QSize(480, 800)));
    SSkin loader;
    loader.setInterface(desktop.intrf());
    QString name = skin;
    QVERIFY(loader.loadSkin(name));
    QString status;
    // 256 entries of three lines each make the text far taller than the 800-pixel window.
    for (int device = 1; device <= 256; ++device)
        status += QStringLiteral("Device %1 - Offline - no connection\n\n").arg(device);

    DQmlMessageDialog message;
    message.setPath(QStringLiteral("qrc:/qml/objects/QmlMessageDialog.qml"));
    message.setContext(desktop.view->engine()->rootContext());
    message.setTitle(QStringLiteral("Network Status..."));
    message.setText(status);
    message.setButton(QStringLiteral("OK"));
    message.initialize();
    auto *dialog = qobject_cast<QQuickItem *>(message.dialogObject());
    QVERIFY(dialog);
    QQuickItem *window = Desktop::findIn(dialog, QStringLiteral("dialogWindow"));
    QQuickItem *button = Desktop::findIn(dialog, QStringLiteral("dialogButton"));
    QQuickItem *view = Desktop::findIn(dialog, QStringLiteral("dialogTextView"));
    QVERIFY(window && button);
    const QRectF scene(QPointF(0, 0), desktop.view->size());
    const QRectF shown = window->mapRectToScene(QRectF(0, 0, window->width(), window->height()));
    QVERIFY2(scene.contains(shown), qPrintable(QStringLiteral("dialog %1x%2 at (%3, %4)")
                                                   .arg(shown.width())
                                                   .arg(shown.height())
                                                   .arg(shown.x())
                                                   .arg(shown.y())));
    QVERIFY(button->isVisible());
    const QRectF pressed = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    QVERIFY(pressed.height() > 0);
    // Both the button and the text view must lie inside the dialog's window.
    QVERIFY(shown.contains(pressed));
    // The text between title and button, to scroll through.
    QVERIFY(view);
    const QRectF text = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    QVERIFY(shown.contains(text));
    // The text ends above the button.
    QVERIFY(text.bottom() <= pressed.top());
    // Content taller than the view means the text scrolls.
    QVERIFY(view->property("contentHeight").toReal() > view->height());
    message.close();
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::connectionIndicatorFillsItsBox_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("widthRatio");
    QTest::addColumn<double>("heightRatio");
    // Each ratio is the indicator's size as a share of toolBarImageSize: 1.21875 wide by 0.75 high
    // in the full bar, 0.8125 by 0.5 in the minimal one.
    QTest::newRow("tool bar") << "qrc:/qml/objects/QmlToolBarObject.qml" << 1.21875 << 0.75;
    QTest::newRow("minimal tool bar") << "qrc:/qml/objects/QmlMinToolBarObject.qml" << 0.8125 << 0.5;
}

// The indicator is drawn over its whole box, not as a small dot inside it.
void TestVQmlFrame::connectionIndicatorFillsItsBox()
{
    QFETCH(QString, row);
    QFETCH(double, widthRatio);
    QFETCH(double, heightRatio);
    QmlMessageGuard guard;
    Desktop desktop;
    QVERIFY(desktop.start(QSize(1024, 800)));
    desktop.intrf()->setProperty("topRow", row);
    // topRow is set on the interface, so the reset is followed by a reload to apply it.
    QMetaObject::invokeMethod(desktop.root(), "resetCanvas");
    QMetaObject::invokeMethod(desktop.root(), "reloadCanvas");
    auto *bar = desktop.root()->property("topRowObject").value<QQuickItem *>();
    QVERIFY(bar);
    QQuickItem *indicator = Desktop::findIn(bar, QStringLiteral("connectionIndicator"));
    QVERIFY(indicator);
    const double imageSize = desktop.intrf()->property("toolBarImageSize").toDouble();
    QVERIFY(imageSize > 0);
    // Sizes are compared after rounding to whole pixels.
    QCOMPARE(qRound(indicator->width()), qRound(imageSize * widthRatio));
    QCOMPARE(qRound(indicator->height()), qRound(imageSize * heightRatio));
    QTRY_COMPARE_WITH_TIMEOUT(indicator->property("status").toInt(), 1, patience()); // ready

    // What is painted: the lamp's opaque pixels span (nearly) the whole box.
    const QImage frame = desktop.view->grabWindow();
    const QRectF box = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
    // The bar colour is sampled two pixels up and to the left of the box, outside it.
    const QColor barColour = frame.pixelColor(box.toRect().topLeft() - QPoint(2, 2));
    int left = INT_MAX;
    int right = -1;
    int top = INT_MAX;
    int bottom = -1;
    for (int y = int(box.top()); y < int(box.bottom()); ++y) {
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            // Pixels within a contrast of 1.5 of the bar count as background. The rest mark the
            // painted extent.
            if (contrast(frame.pixelColor(x, y), barColour) < 1.5)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    // The painted pixels must span at least 85 % of the box in each direction.
    QVERIFY2(right - left + 1 >= 0.85 * box.width(),
             qPrintable(QStringLiteral("painted %1 of %2 px across").arg(right - left + 1).arg(box.width())));
    QVERIFY2(bottom - top + 1 >= 0.85 * box.height(),
             qPrintable(QStringLiteral("painted %1 of %2 px high").arg(bottom - top + 1).arg(box.height())));
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

void TestVQmlFrame::refusesRemoteUrls()
{
    Desktop desktop;
    QVERIFY(desktop.start());
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString remote = QStringLiteral("http://127.0.0.1:%1/picture.png").arg(server.serverPort());

    QmlMessageGuard guard;
    RemoteImageRefusal refusal(remote);
    QQmlComponent component(desktop.view->engine());
    component.setData(QStringLiteral("import QtQuick\nImage { source: \"%1\" }\n").arg(remote).toUtf8(),
                      QUrl(QStringLiteral("qrc:/qml/objects/Probe.qml")));
    std::unique_ptr<QObject> image(component.create());
    QVERIFY2(image, qPrintable(component.errorString()));
    // The status must never reach 1, Image.Ready.
    QVERIFY(image->property("status").toInt() != 1); // never ready
    QVERIFY(guard.contains(QStringLiteral("Refused to load")));
    QVERIFY(!server.waitForNewConnection(300));

    // qrc and plain local file URLs count as local. A file URL with a host and any https URL do
    // not.
    QVERIFY(VLocalUrlInterceptor::isLocal(QUrl(QStringLiteral("qrc:/qml/QmlDesktop.qml"))));
    QVERIFY(VLocalUrlInterceptor::isLocal(QUrl::fromLocalFile(QStringLiteral("/tmp/Archive/panel.png"))));
    QVERIFY(!VLocalUrlInterceptor::isLocal(QUrl(QStringLiteral("file://127.0.0.1/share/panel.png"))));
    QVERIFY(!VLocalUrlInterceptor::isLocal(QUrl(QStringLiteral("https://127.0.0.1/x.qml"))));
}

void TestVQmlFrame::tearDownIsQuiet()
{
    QmlMessageGuard guard;
    // The QPointer becomes null once the interface is deleted.
    QPointer<MQmlInterface> intrf;
    {
        Desktop desktop;
        QVERIFY(desktop.start());
        intrf = desktop.intrf();
        desktop.click(desktop.find(QStringLiteral("setupButton")));
        QVERIFY(desktop.visible(QStringLiteral("popupMenu")));
    }
    // Deferred deletions run first, so the interface queued for deletion is gone before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!intrf);
    // The scene unregistered its canvas when it went.
    QVERIFY(!VModeManager::instance()->getQMLCanvas());
    QVERIFY2(guard.problems().isEmpty(), qPrintable(failureText(guard)));
}

VANTOR_TEST_MAIN(TestVQmlFrame)
#include "tst_VQmlFrame.moc"
