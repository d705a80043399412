/*
 * Exercises WWidgetFactory, which maps a control keyword to a QML file path, compiles that file
 * into a component, creates its root item under the panel container and hands back the WWidget
 * named "widget" inside it. It also exercises WDelegate, the singleton that holds a factory, a
 * panel path and an ID counter. Most tests build a WidgetScene for an engine, a container and a
 * ready factory, then count the container's items before and after, so every failure path must
 * leave nothing behind. The factory creates nothing until both a context and an item parent are
 * set. It keeps one compiled component per file and drops them when their engine goes.
 */
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Widgets/WButton.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WLabel.h"
#include "Widgets/WWidget.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A factory that says when it goes.
class CountedFactory : public WWidgetFactory
{
public:
    // Only the pointer is kept, so the int it points at must outlive the factory, since the
    // destructor writes through it.
    explicit CountedFactory(int *deleted) : m_deleted(deleted) {}
    // Bumping the caller's counter lets delegateOwnsItsFactory see exactly when WDelegate deletes
    // a factory it was given.
    ~CountedFactory() override { ++*m_deleted; }

private:
    int *m_deleted;
};

// findChildren searches at any depth, so this counts every WWidget named "widget" below the root;
// the control-file convention demands exactly one.
int widgetItemsNamedWidget(QQuickItem *root)
{
    return int(root->findChildren<WWidget *>(QStringLiteral("widget")).size());
}

} // namespace

class TestWWidgetFactory : public QObject
{
    Q_OBJECT

private slots:
    void keywordTable_data();
    void keywordTable();
    void createdItemSitsInThePanelContainer();
    void controlFilesFollowTheConvention_data();
    void controlFilesFollowTheConvention();
    void notReadyGivesNoWidget_data();
    void notReadyGivesNoWidget();
    void badFilesLeaveNothingBehind_data();
    void badFilesLeaveNothingBehind();
    void setParentTakesOnlyItems();
    void oneComponentPerFile();
    void componentsGoWithTheirEngine();
    void delegateHandsOutConsecutiveIds();
    void delegateOwnsItsFactory();
};

// Each row pairs a keyword with the qrc path pathForKeyword must return and the C++ class the
// created widget must have; an empty path marks a keyword the factory must reject. Both bounds and
// frame yield WFrame, and slider maps to QmlFader.qml, so neither file nor class can be derived
// from the keyword.
void TestWWidgetFactory::keywordTable_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("className");

    const QString base = QStringLiteral("qrc:/qmlcontrol/");
    QTest::newRow("bounds") << "bounds" << base + "QmlBounds.qml"
                            << "WFrame";
    QTest::newRow("button") << "button" << base + "QmlButton.qml"
                            << "WButton";
    QTest::newRow("cmdbutton") << "cmdbutton" << base + "QmlCmdButton.qml"
                               << "WCmdButton";
    QTest::newRow("dialer") << "dialer" << base + "QmlDialer.qml"
                            << "WDialer";
    QTest::newRow("droplist") << "droplist" << base + "QmlDroplist.qml"
                              << "WDropList";
    QTest::newRow("image") << "image" << base + "QmlImage.qml"
                           << "WImage";
    QTest::newRow("frame") << "frame" << base + "QmlFrame.qml"
                           << "WFrame";
    QTest::newRow("label") << "label" << base + "QmlLabel.qml"
                           << "WLabel";
    QTest::newRow("region") << "region" << base + "QmlRegion.qml"
                            << "WRegion";
    QTest::newRow("panellink") << "panellink" << base + "QmlPanelLink.qml"
                               << "WPanelLink";
    QTest::newRow("slider") << "slider" << base + "QmlFader.qml"
                            << "WSlider";
    QTest::newRow("textedit") << "textedit" << base + "QmlTextEdit.qml"
                              << "WTextEdit";
    QTest::newRow("textlink") << "textlink" << base + "QmlTextLink.qml"
                              << "WTextLink";
    QTest::newRow("activeroomcombo") << "activeroomcombo" << base + "QmlActiveRoomCombo.qml"
                                     << "WActiveCombo";
    QTest::newRow("roomselector") << "roomselector" << base + "QmlRoomSelector.qml"
                                  << "WRoomSelection";
    QTest::newRow("comboselector") << "comboselector" << base + "QmlComboSelector.qml"
                                   << "WComboSelection";
    QTest::newRow("levelbutton") << "levelbutton" << base + "QmlLevelButtons.qml"
                                 << "WLevelButtons";
    QTest::newRow("meter") << "meter" << base + "QmlMeter.qml"
                           << "WMeter";
    QTest::newRow("meterimage") << "meterimage" << base + "QmlMeterImage.qml"
                                << "WMeterImage";
    // Keywords are compared exactly.
    QTest::newRow("Slider") << "Slider" << QString() << QString();
    QTest::newRow("Label") << "Label" << QString() << QString();
    QTest::newRow("label with blank") << "label " << QString() << QString();
    QTest::newRow("empty") << "" << QString() << QString();
    // The drop site has a QML type but no keyword.
    QTest::newRow("dropsite") << "dropsite" << QString() << QString();
}

void TestWWidgetFactory::keywordTable()
{
    QFETCH(QString, keyword);
    QFETCH(QString, path);
    QFETCH(QString, className);

    QCOMPARE(WWidgetFactory::pathForKeyword(keyword), path);

    WidgetScene scene;
    // Taken first because the container may already hold items; every later check is relative to
    // this number.
    const int itemsBefore = int(scene.container()->childItems().size());
    // A row counts as shipped only when its resource exists:
    // QUrl("qrc:/qmlcontrol/QmlButton.qml").path() gives "/qmlcontrol/QmlButton.qml", and the ":"
    // prefix makes that the resource path QFile understands.
    const bool shipped = !path.isEmpty() && QFile::exists(QStringLiteral(":") + QUrl(path).path());
    // A known keyword whose file is absent still reaches the loader, which warns; an armed
    // ignoreMessage that is never met fails the test, so it is armed only in that case and not for
    // unknown keywords, which have no path.
    if (!path.isEmpty() && !shipped)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error loading QML at path: .*" + path));

    WWidget *widget = scene.factory()->getWidget(keyword);
    if (!shipped) {
        // A kind whose file is not built in yet gives nothing and leaves nothing.
        QVERIFY(!widget);
        QCOMPARE(int(scene.container()->childItems().size()), itemsBefore);
        return;
    }
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    // A region also lays its reach, beneath every control, into the panel.
    const int items = keyword == QLatin1String("region") ? 2 : 1;
    QCOMPARE(scene.container()->childItems().size(), itemsBefore + items);
}

void TestWWidgetFactory::createdItemSitsInThePanelContainer()
{
    WidgetScene scene;
    WWidget *widget = scene.create(QStringLiteral("button"));
    QVERIFY(widget);

    // getWidget on the widget yields the root item created from the file; the cast checks that it
    // really is a QQuickItem.
    auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
    QVERIFY(root);
    QCOMPARE(root->parentItem(), scene.container());
    // The container owns the item, and the item owns the widget.
    QCOMPARE(root->parent(), scene.container());
    QCOMPARE(widget->parentItem(), root);
    QCOMPARE(widget->objectName(), QStringLiteral("widget"));
    QVERIFY(!root->isVisible());

    // A QQuickItem removes itself from its parent's child items when destroyed, so deleting the
    // root must leave the container empty.
    delete root;
    QVERIFY(scene.container()->childItems().isEmpty());
}

void TestWWidgetFactory::controlFilesFollowTheConvention_data()
{
    QTest::addColumn<QString>("path");
    // Control files are named Qml<Kind>.qml; other files beside them are
    // parts the control files use (PolygonOutline.qml, VertexHandle.qml).
    const QStringList files = QDir(QStringLiteral(":/qmlcontrol")).entryList({QStringLiteral("Qml*.qml")});
    QVERIFY(files.contains(QStringLiteral("QmlButton.qml")));
    QVERIFY(files.contains(QStringLiteral("QmlLabel.qml")));
    for (const QString &file : files) {
        // The dialer's key is a part of QmlDialer.qml, not a control file.
        if (file == QLatin1String("QmlDialerButton.qml"))
            continue;
        QTest::newRow(qPrintable(file)) << QStringLiteral("qrc:/qmlcontrol/") + file;
    }
}

void TestWWidgetFactory::controlFilesFollowTheConvention()
{
    QFETCH(QString, path);

    WidgetScene scene;
    // loadQuickItem takes the path directly, skipping keyword lookup, so files without a keyword
    // are covered too.
    QQuickItem *root = scene.factory()->loadQuickItem(path);
    QVERIFY(root);
    // One root item, hidden until its control shows it, holding exactly one
    // widget item named "widget".
    QVERIFY(!root->isVisible());
    QCOMPARE(widgetItemsNamedWidget(root), 1);
    // The unnamed count must also be 1, so a second WWidget under any other name fails as well.
    QCOMPARE(int(root->findChildren<WWidget *>().size()), 1);
}

void TestWWidgetFactory::notReadyGivesNoWidget_data()
{
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<bool>("withParent");
    // The case with both set is left out: it is the normal path the other tests use.
    QTest::newRow("neither") << false << false;
    QTest::newRow("no context") << false << true;
    QTest::newRow("no parent") << true << false;
}

void TestWWidgetFactory::notReadyGivesNoWidget()
{
    QFETCH(bool, withContext);
    QFETCH(bool, withParent);

    WidgetScene scene;
    // A bare factory rather than the scene's, so context and parent start unset and only what the
    // row asks for is given.
    WWidgetFactory factory;
    if (withContext)
        factory.setContext(scene.engine()->rootContext());
    if (withParent)
        factory.setParent(scene.container());

    // The refusal is logged at debug level, so the expected message is a QtDebugMsg; the pattern
    // ties it to the button's file.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Context and parent not ready for creation of quick "
                                                        "item.*at path: .*QmlButton.qml"));
    QString keyword = QStringLiteral("button");
    QVERIFY(!factory.getWidget(keyword));
    QVERIFY(scene.container()->childItems().isEmpty());
}

void TestWWidgetFactory::badFilesLeaveNothingBehind_data()
{
    // Each row names a file under the fixtures folder and the warning its failure emits;
    // Missing.qml must not exist, so it fails at load just like a syntax error.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no widget item") << "NoWidget.qml"
                                    << "No widget item named \"widget\"";
    QTest::newRow("syntax error") << "Broken.qml"
                                  << "Error loading QML at path: ";
    QTest::newRow("root is no item") << "NotAnItem.qml"
                                     << "Creation of QML component yielded null";
    QTest::newRow("missing file") << "Missing.qml"
                                  << "Error loading QML at path: ";
}

void TestWWidgetFactory::badFilesLeaveNothingBehind()
{
    QFETCH(QString, fixture);
    QFETCH(QString, warning);

    WidgetScene scene;
    const QString url =
        QUrl::fromLocalFile(scene.fixturePath(QStringLiteral("Widgets/fixtures/") + fixture)).toString();
    // escape makes the quote marks and dots literal, and the unanchored pattern matches that text
    // anywhere in the longer message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

    QVERIFY(!scene.factory()->loadWidget(url));
    QVERIFY(scene.container()->childItems().isEmpty());
    // Checking children() as well catches an object left owned by the container without being
    // placed as a visual child.
    QVERIFY(scene.container()->children().isEmpty());
}

void TestWWidgetFactory::setParentTakesOnlyItems()
{
    WidgetScene scene;
    WWidgetFactory factory;
    factory.setParent(scene.container());
    QCOMPARE(factory.getParent(), scene.container());
    QObject notAnItem;
    // A plain QObject is no QQuickItem, so setParent rejects it and clears the earlier parent
    // rather than keeping it.
    factory.setParent(&notAnItem);
    QVERIFY(!factory.getParent());
}

// Many widgets of one kind come from one compiled component, and each is its
// own item, in the container, with the file's own initial values.
void TestWWidgetFactory::oneComponentPerFile()
{
    // The pattern "." matches every message, so any warning at all fails the test; reusing a
    // component must be silent.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    WidgetScene scene;
    // Seven creations over three distinct keywords; the repeats show a cached component still
    // gives a separate item each time.
    const QStringList keywords{"label", "button", "label", "label", "button", "slider", "label"};
    QList<QQuickItem *> roots;
    for (const QString &keyword : keywords) {
        WWidget *widget = scene.create(keyword);
        QVERIFY(widget);
        auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
        QVERIFY(root);
        QCOMPARE(root->parentItem(), scene.container());
        QCOMPARE(root->parent(), scene.container());
        QCOMPARE(widget->parentItem(), root);
        QVERIFY(!root->isVisible());
        // Distinct roots prove each create made a new item rather than handing back an earlier
        // one.
        QVERIFY(!roots.contains(root));
        roots.append(root);
    }
    // Three keywords, three files, three components: label, button and slider are each compiled
    // once.
    QCOMPARE(scene.factory()->componentCount(), 3);
    const QString labelPath = WWidgetFactory::pathForKeyword(QStringLiteral("label"));
    QQmlComponent *label = scene.factory()->componentFor(scene.engine(), labelPath);
    QVERIFY(label);
    // Asking again returns the same pointer and does not grow the count.
    QCOMPARE(scene.factory()->componentFor(scene.engine(), labelPath), label);
    QCOMPARE(scene.factory()->componentCount(), 3);

    // What one item was given does not reach the next one made from the file.
    roots.first()->setProperty("text", QStringLiteral("Zone 1"));
    roots.first()->setProperty("width", 300);
    WWidget *next = scene.create(QStringLiteral("label"));
    QVERIFY(next);
    auto *nextRoot = qobject_cast<QQuickItem *>(next->getWidget());
    QCOMPARE(nextRoot->property("text").toString(), QString());
    // The fresh label has the file's width of 75, not the 300 given to the first label.
    QCOMPARE(nextRoot->width(), 75.0);
    // Seven items from the loop plus this one make eight, so no create replaced an earlier item.
    QCOMPARE(int(scene.container()->childItems().size()), int(keywords.size()) + 1);
}

// A factory that outlives its engine compiles afresh for the next engine.
void TestWWidgetFactory::componentsGoWithTheirEngine()
{
    // Declared before both scenes so the factory outlives the first engine.
    WWidgetFactory factory;
    QString keyword = QStringLiteral("label");
    {
        WidgetScene scene;
        factory.setContext(scene.engine()->rootContext());
        factory.setParent(scene.container());
        QVERIFY(factory.getWidget(keyword));
        QCOMPARE(factory.componentCount(), 1);
    }
    // With the first scene gone the cache is empty, so no component of a destroyed engine can be
    // reused.
    QCOMPARE(factory.componentCount(), 0);

    WidgetScene scene;
    // Context and parent must be set again, since the old ones went with the first scene.
    factory.setContext(scene.engine()->rootContext());
    factory.setParent(scene.container());
    WWidget *widget = factory.getWidget(keyword);
    QVERIFY(widget);
    QCOMPARE(qobject_cast<QQuickItem *>(widget->getWidget())->parentItem(), scene.container());
    QCOMPARE(factory.componentCount(), 1);
}

void TestWWidgetFactory::delegateHandsOutConsecutiveIds()
{
    // instance() creates the singleton on first use and returns the same object after that.
    WDelegate *delegate = WDelegate::instance();
    QVERIFY(delegate);
    QCOMPARE(WDelegate::instance(), delegate);
    // The starting value depends on earlier calls in the process, so only the step of one is
    // checked.
    const unsigned int first = delegate->getNewID();
    QCOMPARE(delegate->getNewID(), first + 1);
    QCOMPARE(delegate->getNewID(), first + 2);
}

void TestWWidgetFactory::delegateOwnsItsFactory()
{
    int deleted = 0;
    // The raw pointer is handed over and never deleted here; the counter shows the delegate
    // deleting it.
    WDelegate::instance()->setFactory(new CountedFactory(&deleted));
    WDelegate::instance()->setPath(QStringLiteral("/panels/room.cpf"));
    QCOMPARE(WDelegate::instance()->getPath(), QStringLiteral("/panels/room.cpf"));

    // A new factory replaces the old one, which goes.
    WDelegate::instance()->setFactory(new CountedFactory(&deleted));
    QCOMPARE(deleted, 1);

    // resetInstance destroys the delegate and with it the current factory, so the count reaches 2.
    WDelegate::resetInstance();
    QCOMPARE(deleted, 2);
    // The next use starts afresh.
    QVERIFY(WDelegate::instance());
    QVERIFY(!WDelegate::instance()->getFactory());
    QVERIFY(WDelegate::instance()->getPath().isEmpty());
    // Reset again so the fresh instance made by the checks above does not carry into later tests.
    WDelegate::resetInstance();
}

// The Q_OBJECT class is declared in this .cpp, so its moc output is included right after.
VANTOR_TEST_MAIN(TestWWidgetFactory)
#include "tst_WWidgetFactory.moc"
