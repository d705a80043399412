/*
 * Tests of the base widget WWidget and a few of its kinds: the keys every widget takes, scaling
 * and offsetting, what happens with no root item, bounds, colours and visibility on a label built
 * from its QML file, protocol online state, the base's neutral hooks, meter and chassis lookups
 * through a transform, a drop site holding a control, and the stripping of remote pictures from
 * texts. BaseRig puts a ProbeWidget on a plain QQuickItem and hangs it under a CControl, so most
 * tests start from a known rect of 100, 10, 40 by 20. ProbeWidget records each online state it is
 * told of. cleanup flushes deferred deletes, so nothing from one test function lingers into the
 * next.
 */
#include "ExpectedDialogs.h"
#include "FakeControlTree.h"
#include "FakeHardwareNode.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Dialog/DQmlMessageDialog.h"
#include "Hardware/HAudioIO.h"
#include "Hardware/HChassis.h"
#include "RichText/WTextBounds.h"
#include "Transforms/TBin8.h"
#include "Widgets/WDropSite.h"
#include "Widgets/WLabel.h"
#include "Widgets/WPictureProvider.h"
#include "Widgets/WWidget.h"

#include <QApplication>
#include <QColor>
#include <QImageReader>
#include <QMessageBox>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

// A widget that counts what reaches its virtual slots.
class ProbeWidget : public WWidget
{
public:
    // Appends one entry per call, in order, so a test can tell how many signals arrived and from
    // which protocol.
    void onOnlineStateChanged(bool online) override { onlineStates.append(online); }
    QList<bool> onlineStates;
};

// A chassis whose title the design would have given it.
class TitledChassis : public HChassis
{
public:
    // Sets the inherited title directly, so each vxq row chooses the title the widget finds on the
    // chassis.
    explicit TitledChassis(const QString &title) { m_title = title; }
};

// A base widget whose root item is a plain item at 100, 10, 40 by 20, held by
// a control.
struct BaseRig
{
    // The start rect here is the one sharedKeys_data calls start, and the one every expected rect
    // in scaleAndOffset_data is worked from. setWidget makes root the item the widget reads and
    // moves. The control parent is what lets scale act, as the end of scaleAndOffset shows.
    BaseRig()
    {
        root.setX(100);
        root.setY(10);
        root.setWidth(40);
        root.setHeight(20);
        widget.setWidget(&root);
        widget.setParentItem(&root);
        widget.setParent(&control);
    }

    // Declared first, so it is destroyed after the widget and the control that use it.
    QQuickItem root;
    ProbeWidget widget;
    CControl control;
};

} // namespace

class TestWWidget : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sharedKeys_data();
    void sharedKeys();
    void scaleAndOffset_data();
    void scaleAndOffset();
    void withoutRootItemNothingHappens();
    void boundsAndVisibility();
    void protocolOnlineStateReachesTheWidget();
    void neutralHooks();
    void meterLookups();
    void vxqWidget_data();
    void vxqWidget();
    void dropSiteHoldsAControl();
    void remoteImagesLeaveTexts_data();
    void remoteImagesLeaveTexts();
};

void TestWWidget::cleanup()
{
    // Objects handed to deleteLater during a test function are destroyed here, before the next
    // function starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// taken is what process returns; bounds, z, id and link are the state after that one key.
void TestWWidget::sharedKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<double>("z");
    QTest::addColumn<uint>("id");
    QTest::addColumn<uint>("link");

    // The rig's own rect, expected wherever a key moves nothing.
    const QRectF start(100, 10, 40, 20);
    QTest::newRow("x") << "x"
                       << "12.5" << true << QRectF(12.5, 10, 40, 20) << 0.0 << 0u << 0u;
    QTest::newRow("height") << "height"
                            << "33" << true << QRectF(100, 10, 40, 33) << 0.0 << 0u << 0u;
    // A value that is no number is still taken and sets the width to 0.
    QTest::newRow("width no number") << "width"
                                     << "wide" << true << QRectF(100, 10, 0, 20) << 0.0 << 0u << 0u;
    QTest::newRow("z") << "z"
                       << "7" << true << start << 7.0 << 0u << 0u;
    QTest::newRow("id") << "id"
                        << "42" << true << start << 0.0 << 42u << 0u;
    QTest::newRow("link above peer base") << "link"
                                          << "32769" << true << start << 0.0 << 0u << 32769u;
    // A negative id is taken but leaves the id at 0.
    QTest::newRow("id negative") << "id"
                                 << "-3" << true << start << 0.0 << 0u << 0u;
    // heightfract and title are taken, but they move nothing.
    QTest::newRow("fraction") << "heightfract"
                              << "0.5" << true << start << 0.0 << 0u << 0u;
    QTest::newRow("title") << "title"
                           << "Gain" << true << start << 0.0 << 0u << 0u;
    // Keys are compared exactly.
    QTest::newRow("X") << "X"
                       << "5" << false << start << 0.0 << 0u << 0u;
    QTest::newRow("Id") << "Id"
                        << "5" << false << start << 0.0 << 0u << 0u;
    QTest::newRow("unknown") << "colour"
                             << "red" << false << start << 0.0 << 0u << 0u;
}

// Each row gets a fresh rig, so keys from earlier rows do not pile up.
void TestWWidget::sharedKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, taken);
    QFETCH(QRectF, bounds);
    QFETCH(double, z);
    QFETCH(uint, id);
    QFETCH(uint, link);

    BaseRig rig;
    QCOMPARE(rig.widget.process(key, value), taken);
    QCOMPARE(rig.widget.getWidgetBounds(), bounds);
    QCOMPARE(rig.root.z(), z);
    QCOMPARE(rig.widget.getID(), id);
    QCOMPARE(rig.widget.getLink(), link);
}

void TestWWidget::scaleAndOffset_data()
{
    QTest::addColumn<float>("factor");
    QTest::addColumn<bool>("multiply");
    QTest::addColumn<QRectF>("bounds");

    // With multiply set, factor 2 doubles every side: 100, 10, 40, 20 becomes 200, 20, 80, 40.
    QTest::newRow("divide") << 2.0f << false << QRectF(50, 20, 20, 40);
    QTest::newRow("multiply") << 2.0f << true << QRectF(200, 20, 80, 40);
    // The expected sides are multiplied in float and then widened, so they match a float product
    // exactly rather than the double 30, 3, 12, 6.
    QTest::newRow("single precision")
        << 0.3f << true
        << QRectF(double(100 * 0.3f), double(10 * 0.3f), double(40 * 0.3f), double(20 * 0.3f));
    // A zero factor would divide by zero: the item stays where it is.
    QTest::newRow("zero") << 0.0f << false << QRectF(100, 10, 40, 20);
}

void TestWWidget::scaleAndOffset()
{
    QFETCH(float, factor);
    QFETCH(bool, multiply);
    QFETCH(QRectF, bounds);

    BaseRig rig;
    // ignoreMessage also makes the row fail if the zero factor does not give its warning.
    if (factor == 0.0f)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("WWidget::scale: factor"));
    rig.widget.scale(factor, multiply);
    QCOMPARE(rig.widget.getWidgetBounds(), bounds);

    rig.widget.offset(QPointF(5, -2));
    QCOMPARE(rig.widget.getWidgetBounds(), bounds.translated(5, -2));

    // Without a control the widget does not scale.
    rig.widget.setParent(static_cast<CControl *>(nullptr));
    rig.widget.scale(2.0f, true);
    QCOMPARE(rig.widget.getWidgetBounds(), bounds.translated(5, -2));
}

// A widget that was never given an item: rect keys are refused with a warning, getters give
// invalid, null or empty values, and setters and offset do nothing.
void TestWWidget::withoutRootItemNothingHappens()
{
    ProbeWidget widget;
    QString key = QStringLiteral("x");
    // Only the x key gives this warning, so it is expected once.
    QTest::ignoreMessage(QtWarningMsg, "WWidget::processRect m_pWidget is not defined");
    QVERIFY(!widget.process(key, QStringLiteral("3")));
    QVERIFY(!widget.getProperty("x").isValid());
    QCOMPARE(widget.getWidgetBounds(), QRectF(0, 0, 0, 0));
    QVERIFY(widget.getBounds().isNull());
    QVERIFY(widget.getText().isEmpty());
    widget.setVisible(true);
    widget.offset(QPointF(1, 1));
    QVERIFY(!widget.getModel());
    QVERIFY(!widget.getAttributes());
    // Data keys need no item.
    key = QStringLiteral("id");
    QVERIFY(widget.process(key, QStringLiteral("8")));
    QCOMPARE(widget.getID(), 8u);
}

// The label from its QML file starts hidden, and setVisible shows its root item.
void TestWWidget::boundsAndVisibility()
{
    WidgetScene scene;
    WWidget *widget = scene.create(QStringLiteral("label"));
    QVERIFY(widget);
    auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
    QVERIFY(!root->isVisible());
    widget->setVisible(true);
    QVERIFY(root->isVisible());

    widget->setBounds(QRectF(1, 2, 30, 40));
    QCOMPARE(widget->getBounds(), QRectF(1, 2, 30, 40));
    QCOMPARE(widget->getWidgetBounds(), QRectF(1, 2, 30, 40));

    // The hex string is parsed into a colour on the item's textColor property.
    widget->setColor("textColor", QStringLiteral("#00FF00"));
    QCOMPARE(root->property("textColor").value<QColor>(), QColor(Qt::green));
    widget->setProperty("text", QStringLiteral("Hall"));
    QCOMPARE(widget->getText(), QStringLiteral("Hall"));
    // A name the file does not declare changes nothing visible.
    widget->setProperty("noSuchProperty", 5);
    QCOMPARE(widget->getText(), QStringLiteral("Hall"));
}

// Online state reaches the widget only from the protocol it holds at the time of the signal.
void TestWWidget::protocolOnlineStateReachesTheWidget()
{
    ProbeWidget widget;
    RecordingProtocol first;
    RecordingProtocol second;
    widget.setProtocol(&first);
    // Setting the same protocol again must not connect twice, or the one signal below would be
    // recorded twice.
    widget.setProtocol(&first); // no second connection
    emit first.onlineStateChanged(true);
    QCOMPARE(widget.onlineStates, QList<bool>{true});

    // Another protocol replaces the first one.
    widget.setProtocol(&second);
    // The first protocol is no longer connected, so only the second's false is recorded.
    emit first.onlineStateChanged(false);
    emit second.onlineStateChanged(false);
    QCOMPARE(widget.onlineStates, (QList<bool>{true, false}));
    QCOMPARE(widget.getProtocol(), &second);
}

// The hooks the base class gives every widget, with none of a kind's own behaviour.
void TestWWidget::neutralHooks()
{
    BaseRig rig;
    FakeHardwareNode node(QStringLiteral("Zone Mixer"));
    QVERIFY(rig.widget.getPropertiesTitle().isEmpty());
    rig.widget.setNode(&node);
    // The properties title is taken from the node's title once a node is set.
    QCOMPARE(rig.widget.getPropertiesTitle(), QStringLiteral("Zone Mixer"));
    QVERIFY(!rig.widget.hasProperties());
    QVERIFY(rig.widget.hasAttributes());

    // Asked for its properties, the base says it has none, in a box.
    {
        // The box is caught rather than shown, so its title and text can be checked.
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("No properties for this control."));
        rig.widget.setProperties(rig.control.getAttributes());
        QCOMPARE(boxes.titles(), QStringList{"Warning"});
        QCOMPARE(boxes.texts(), QStringList{"No properties for this control."});
    }
    // The base write returns true even with no target.
    QVERIFY(rig.widget.write(nullptr));

    rig.widget.setType(QStringLiteral("slider"));
    QVERIFY(rig.widget.isWidget(QStringLiteral("slider")));
    // Types are compared exactly, so case counts.
    QVERIFY(!rig.widget.isWidget(QStringLiteral("Slider")));

    // The editor hooks leave the item alone.
    const QRectF before = rig.widget.getWidgetBounds();
    rig.widget.autoResize(QRectF(0, 0, 5, 5));
    rig.widget.resize(QRectF(0, 0, 5, 5), before);
    rig.widget.reshape(QPointF(1, 1), 2, true);
    rig.widget.setChild(&rig.control);
    rig.widget.showWidget();
    QCOMPARE(rig.widget.getWidgetBounds(), before);
    QCOMPARE(rig.widget.getAttributes(), rig.control.getAttributes());
}

// The IO direction of an HAudioIO decides input or output meter; a plain node is neither.
void TestWWidget::meterLookups()
{
    ProbeWidget widget;
    HAudioIO input(QStringLiteral("Mic"), HAudioIO::IoInput);
    HAudioIO output(QStringLiteral("Amp"), HAudioIO::IoOutput);
    FakeHardwareNode plain;

    QVERIFY(widget.isInputMeter(&input));
    QVERIFY(!widget.isOutputMeter(&input));
    QVERIFY(widget.isOutputMeter(&output));
    QVERIFY(!widget.isInputMeter(&plain));
    QTest::ignoreMessage(QtWarningMsg,
                         "Trying to get Meter IO Type and WMeter doesn't have a transform node.");
    // A null node gives a warning and false.
    QVERIFY(!widget.isInputMeter(nullptr));
    QTest::ignoreMessage(QtWarningMsg, "The Meter does not have a transformNode");
    // Only the null node warns; a plain node gives -1 silently.
    QCOMPARE(widget.getMeterIndex(nullptr), -1);
    QCOMPARE(widget.getMeterIndex(&plain), -1);

    QTest::ignoreMessage(QtWarningMsg,
                         "Attempting to get Transform Node  witout a Transform set on the WMeter.");
    // With no transform set there is no node, and a warning says so.
    QVERIFY(!widget._getTransformNode());
    TBin8 transform;
    widget.setTransform(&transform);
    QTest::ignoreMessage(QtWarningMsg,
                         "Attempting to get Transform Node  and Transform doesn't have a Node set.");
    // A transform without a node gives no chassis, with its own warning.
    QVERIFY(!widget._getParentChassis());
}

void TestWWidget::vxqWidget_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("vxq");
    // The match ignores case, as the mixed case row shows.
    QTest::newRow("upper case") << "VXQ-4.2K" << true;
    QTest::newRow("mixed case") << "Amp vXq" << true;
    QTest::newRow("other") << "KOR-310" << false;
}

// The chassis is found above the node of the widget's transform: chassis, then channel, then
// transform.
void TestWWidget::vxqWidget()
{
    QFETCH(QString, title);
    QFETCH(bool, vxq);

    TitledChassis chassis(title);
    auto *channel = new FakeHardwareNode(QStringLiteral("Out 1"));
    channel->setParent(&chassis);
    TBin8 transform;
    transform.setNode(channel);
    ProbeWidget widget;
    widget.setTransform(&transform);

    // The chassis found is also where the websocket repository is asked for; a null chassis gives
    // null and a warning.
    QCOMPARE(widget._getParentChassis(), &chassis);
    QCOMPARE(widget._isThisVxqWidget(), vxq);
    QCOMPARE(widget.getVxqWebSocketRepository(&chassis), chassis.getVxqWebSocketRepository());
    QTest::ignoreMessage(QtWarningMsg, "The Meter does not have a chassis.");
    QVERIFY(!widget.getVxqWebSocketRepository(nullptr));
    // The chassis found first stays cached.
    transform.setNode(nullptr);
    // The node is gone from the transform, yet the chassis found earlier is still returned.
    QCOMPARE(widget._getParentChassis(), &chassis);
    // The channel is unparented and deleted before the chassis on the stack goes out of scope.
    channel->setParent(static_cast<HNode *>(nullptr));
    delete channel;
}

// Holding a control gives the drop site that control's id, shows its title in the site's label and
// points the control back to the site. Letting go undoes all of it.
void TestWWidget::dropSiteHoldsAControl()
{
    WidgetScene scene;
    FakeControlTree panel;
    CControl site;
    CControl held;
    panel.add(&site);
    panel.add(&held);
    held.setTitle(QStringLiteral("Gain 3"));
    held.setID(4711);

    auto *label = qobject_cast<WLabel *>(scene.create(QStringLiteral("label")));
    QVERIFY(label);
    label->setType(QStringLiteral("label"));
    // The label and the drop site both belong to site, and the held control's title reaches the
    // label through it.
    label->setParent(&site);
    site.addWidget(label);
    WDropSite dropSite;
    dropSite.setParent(&site);
    site.addWidget(&dropSite);

    dropSite.setChild(&held);
    QCOMPARE(dropSite.getID(), 4711u);
    QCOMPARE(dropSite.getHeldControl(), &held);
    QCOMPARE(label->getText(), QStringLiteral("Gain 3"));
    QCOMPARE(held.getDropSite(), &site);

    dropSite.setChild(nullptr);
    QCOMPARE(dropSite.getID(), 0u);
    QVERIFY(!dropSite.getHeldControl());
    QVERIFY(!held.getDropSite());
    QVERIFY(dropSite.getControlType().isEmpty());
}

// text is what the application writes, kept is what withoutRemoteImages leaves, and shown is the
// label's text where it differs from kept. Tags whose source has a scheme other than qrc (http,
// https, ftp, file) or starts with // are removed whole; qrc and relative sources stay. Tag,
// attribute and scheme case do not matter, and unquoted attributes are found too.
void TestWWidget::remoteImagesLeaveTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    // What the label shows of the kept text, where it differs: a relative
    // name leading out of the panel's folder shows the default picture.
    QTest::addColumn<QString>("shown");

    // A null shown means the label shows kept as WTextBounds writes it back.
    QTest::newRow("plain") << "Mute <b>all</b>"
                           << "Mute <b>all</b>" << QString();
    // A picture shown is named by the source that decodes it at its drawn
    // size ({menu}, its own: {mwh}); one that is not, by the default
    // picture drawn at its own size ({pwh}).
    QTest::newRow("relative") << "<img src=\"../images/skins/Light/menu.png\"> On"
                              << "<img src=\"../images/skins/Light/menu.png\"> On"
                              << "<img src=\"qrc:/images/default.png\" {pwh} /> On";
    QTest::newRow("resource") << "<img src='qrc:/images/skins/Light/menu.png'>"
                              << "<img src='qrc:/images/skins/Light/menu.png'>"
                              << "<img src=\"{menu}\" {mwh} />";
    QTest::newRow("http") << "<b>Hi</b><img src=\"http://127.0.0.1/t.png\">"
                          << "<b>Hi</b>" << QString();
    QTest::newRow("upper case") << "<IMG SRC='HTTPS://127.0.0.1/x'>x"
                                << "x" << QString();
    QTest::newRow("unquoted") << "a<img width=4 src=ftp://127.0.0.1/x>b"
                              << "ab" << QString();
    QTest::newRow("scheme-relative") << "<img src=\"//127.0.0.1/x.png\">"
                                     << "" << QString();
    QTest::newRow("local file") << "<img src=\"file:///etc/hostname\">"
                                << "" << QString();
    QTest::newRow("one of two")
        << "<img src=\"../images/skins/Light/mute_off.png\"><img src=\"http://127.0.0.1/b.png\">"
        << "<img src=\"../images/skins/Light/mute_off.png\">"
        << "<img src=\"qrc:/images/default.png\" {pwh} />";
}

void TestWWidget::remoteImagesLeaveTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QFETCH(QString, shown);
    // Each removed picture gives a warning, expected here for the first strip.
    if (text != kept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Widget text: the image .* is not loaded."));
    QCOMPARE(WWidget::withoutRemoteImages(text), kept);

    // A label shows what is left.
    WidgetScene scene;
    auto *label = qobject_cast<WLabel *>(scene.create(QStringLiteral("label")));
    QVERIFY(label);
    // The label strips again when its title is set, so the warning is expected a second time.
    if (text != kept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Widget text: the image .* is not loaded."));
    // Rows where a relative picture leads out of the panel's folder also warn before the default
    // picture takes its place.
    if (shown.contains(QLatin1String("default.png")))
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("Widget text: the picture \\.\\./.* is no picture of the panel's folder"));
    label->setTitle(text);
    // Builds width and height attributes from a file's own decoded size, the way the label writes
    // them.
    const auto sides = [](const QString &file) {
        const QSize size = QImageReader(file).size();
        return QStringLiteral("width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height());
    };
    const QString menu = QStringLiteral(":/images/skins/Light/menu.png");
    const QString expected =
        QString(shown)
            .replace(QLatin1String("{pwh}"), sides(QStringLiteral(":/images/default.png")))
            .replace(QLatin1String("{mwh}"), sides(menu))
            .replace(QLatin1String("{menu}"), WPictureProvider::sourceFor(menu, QImageReader(menu).size()));
    // As the application wrote it again.
    QCOMPARE(label->getText(), shown.isNull() ? WTextBounds::measure(kept, true).shown() : expected);
}

VANTOR_TEST_MAIN(TestWWidget)
#include "tst_WWidget.moc"
