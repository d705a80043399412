// Panel links from their real QML file: their keys, their picture, and the
// jump a click starts (once for clicks in quick succession).

#include "EventMarkers.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Model/MModel.h"
#include "Transforms/TText.h"
#include "Utilities/UArchive.h"
#include "Widgets/WImage.h"
#include "Widgets/WPanelLink.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

namespace {

// Builds one panel link from its QML file and parents it under a control that holds the model;
// `link` and `root` stay null when the scene cannot build it, which each test checks before use.
struct LinkRig
{
    // `withWindow` goes to the scene, and only the windowed scene can take real mouse clicks.
    explicit LinkRig(bool withWindow = false) : scene(withWindow)
    {
        control.setModel(&model);
        link = qobject_cast<WPanelLink *>(scene.create(QStringLiteral("panellink")));
        root = link ? qobject_cast<QQuickItem *>(link->getWidget()) : nullptr;
        if (link) {
            link->setParent(&control);
            link->setType(QStringLiteral("panellink"));
        }
    }

    // Hands the link a local copy of the key and returns whether the link took that key.
    bool process(const QString &key, const QString &value)
    {
        QString name = key;
        return link->process(name, value);
    }

    // Members are destroyed in reverse order, so the control, which owns the link as a QObject
    // child, goes before the scene and the model it refers to.
    MModel model;
    WidgetScene scene;
    CControl control;
    WPanelLink *link = nullptr;
    QQuickItem *root = nullptr;
};

} // namespace

class TestWPanelLink : public QObject
{
    Q_OBJECT

private slots:
    // The windowed scene chooses the scene graph's backend, which only works
    // before anything has started the scene graph.
    void initTestCase() { WidgetScene chooseBackend(true); }

    // Clears the unpacked archive and runs pending deleteLater() calls, so objects from one test
    // are gone before the next one starts.
    void cleanup()
    {
        UArchive::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row gives a key, its value, the root item's property that key sets, and that property's
    // expected value; the key's spelling often differs from the property's, as in imagevalid and
    // imageValid.
    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("keep in bounds, whatever the value") << "keepImageInBounds"
                                                            << "0"
                                                            << "keepImageInBounds" << QVariant(true);
        // The mode value is compared case-sensitively: "Text" selects text mode, and "text" (next
        // row) leaves image mode on.
        QTest::newRow("text mode") << "imagevalid"
                                   << "Text"
                                   << "imageValid" << QVariant(false);
        QTest::newRow("lower-case text is image mode") << "imagevalid"
                                                       << "text"
                                                       << "imageValid" << QVariant(true);
        QTest::newRow("border") << "hasBorder"
                                << "2"
                                << "hasBorder" << QVariant(true);
        QTest::newRow("no border") << "hasBorder"
                                   << "0"
                                   << "hasBorder" << QVariant(false);
        QTest::newRow("button mode") << "buttonmode"
                                     << "Button"
                                     << "buttonMode" << QVariant(true);
        QTest::newRow("label text") << "text"
                                    << "Mixer"
                                    << "text" << QVariant(QStringLiteral("Mixer"));
        QTest::newRow("label select") << "select"
                                      << "false"
                                      << "selEnable" << QVariant(false);
        QTest::newRow("label rotation") << "rotation"
                                        << "90"
                                        << "rotation" << QVariant(90.0);
    }

    // The property is converted to the expected type before comparing, so a rotation held as an
    // integer still matches 90.0.
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        LinkRig rig;
        QVERIFY(rig.link);
        QVERIFY(rig.process(key, value));
        // QObject::property() takes a const char* name, hence the Latin-1 conversion.
        QVariant actual = rig.root->property(property.toLatin1().constData());
        QVERIFY(actual.convert(expected.metaType()));
        QCOMPARE(actual, expected);
    }

    void pathAndPicture()
    {
        // The archive must be unpacked first, because a relative image path is resolved against
        // the archive's folder.
        QVERIFY(UArchive::instance()->extract(QStringLiteral(":/data/Vantor/Demo.cpz")));
        LinkRig rig;
        QVERIFY(rig.process(QStringLiteral("path"), QStringLiteral("..\\Demo\\Mixer")));
        // The path is stored as given, backslashes included.
        QCOMPARE(rig.link->getLinkedPanelPath(), QStringLiteral("..\\Demo\\Mixer"));

        QVERIFY(rig.process(QStringLiteral("imagepath"), QStringLiteral("image/LinkToMixerPanel.png")));
        const QString picture = rig.root->property("imagePath").toString();
        QVERIFY(QUrl(picture).isLocalFile());
        // A relative path becomes a local file URL that ends in that same relative path.
        QVERIFY(picture.endsWith(QStringLiteral("/image/LinkToMixerPanel.png")));
        // An empty path leaves the picture as it was.
        QVERIFY(rig.process(QStringLiteral("imagepath"), QString()));
        QCOMPARE(rig.root->property("imagePath").toString(), picture);
        // A remote one is never fetched: the placeholder instead.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("is no file of the panel archive")));
        QVERIFY(rig.process(QStringLiteral("imagepath"), QStringLiteral("http://127.0.0.1:9/link.png")));
        // The expected warning is registered first, so the test fails if the remote path does not
        // log it.
        QCOMPARE(rig.root->property("imagePath").toString(), QString::fromLatin1(WImage::FallbackSource));

        // Keys the label does not know either are not taken.
        QVERIFY(!rig.process(QStringLiteral("id"), QStringLiteral("3")));
        // Key matching is case-sensitive: "imagepath" is taken above, but "ImagePath" is refused.
        QVERIFY(!rig.process(QStringLiteral("ImagePath"), QStringLiteral("x")));
    }

    // Uses a windowed rig so that a real mouse click can reach the link; the guard collects QML
    // problems, which are checked at the end.
    void clicksJumpOnce()
    {
        QmlMessageGuard guard;
        LinkRig rig(true);
        QVERIFY(rig.link);
        // Places the link at 20,30 with a size of 96 x 80 and gives it a path to jump to.
        for (const auto &key : QList<QPair<QString, QString>>{
                 {"x", "20"}, {"y", "30"}, {"width", "96"}, {"height", "80"}, {"path", "..\\Demo\\Mixer"}}) {
            QVERIFY(rig.process(key.first, key.second));
        }
        rig.link->setVisible(true);
        rig.scene.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.scene.window(), patience()));
        // Each reloadCanvas emission counts as one jump.
        QSignalSpy jumps(&rig.model, &MModel::reloadCanvas);

        // Two calls in quick succession arm a single pending jump, so only one emission follows.
        rig.link->selectPanel();
        rig.link->selectPanel();
        QVERIFY(rig.link->isJumpPending());
        QTRY_COMPARE_WITH_TIMEOUT(jumps.count(), 1, patience());
        // The jump timer has fired and is not running again: no second jump.
        QVERIFY(!rig.link->isJumpPending());
        // Waits past any timer due within one jump interval, so a second jump would have shown up
        // in the count.
        QVERIFY(waitPastTimersDueWithin(WPanelLink::JumpInterval));
        QCOMPARE(jumps.count(), 1);

        // A real click on the link.
        const QPoint centre = rig.root->mapToScene(QPointF(48, 40)).toPoint();
        QTest::mouseClick(rig.scene.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE_WITH_TIMEOUT(jumps.count(), 2, patience());
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join(QLatin1Char('\n'))));
    }

    // A reply passed through the link's text transform must neither change the label nor start a
    // jump.
    void deviceRepliesChangeNothing()
    {
        LinkRig rig;
        QVERIFY(rig.process(QStringLiteral("text"), QStringLiteral("Home")));
        TText transform;
        rig.link->setTransform(&transform);
        QString reply = QStringLiteral("Elsewhere");
        transform.setReplyData(reply);
        QCOMPARE(rig.root->property("text").toString(), QStringLiteral("Home"));
        QVERIFY(!rig.link->isJumpPending());
    }
};

VANTOR_TEST_MAIN(TestWPanelLink)
#include "tst_WPanelLink.moc"
