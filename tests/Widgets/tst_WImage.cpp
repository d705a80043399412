// Images from their real QML file: defaults, fill modes and the geometry they
// save and restore, the clamped keys, pictures from the panel archive, and
// the placeholder picture for paths that are missing, unreadable, remote or
// outside the archive (none of which is ever fetched).

#include "RemoteImageRefusal.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Utilities/UArchive.h"
#include "Views/VLocalUrlInterceptor.h"
#include "Widgets/WImage.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using Keys = QList<QPair<QString, QString>>;

namespace {

const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");
const QString Fallback = QString::fromLatin1(WImage::FallbackSource);

struct ImageRig
{
    explicit ImageRig(bool guardUrls = false)
    {
        if (guardUrls)
            scene.engine()->addUrlInterceptor(&interceptor);
        image = qobject_cast<WImage *>(scene.create(QStringLiteral("image")));
        root = image ? qobject_cast<QQuickItem *>(image->getWidget()) : nullptr;
        picture = root ? root->findChild<QQuickItem *>(QString(), Qt::FindChildrenRecursively) : nullptr;
        if (image) {
            image->setParent(&control);
            image->setType(QStringLiteral("image"));
        }
    }
    ~ImageRig() { scene.engine()->removeUrlInterceptor(&interceptor); }

    bool process(const QString &key, const QString &value)
    {
        QString name = key;
        return image->process(name, value);
    }

    void processAll(const Keys &keys)
    {
        for (const auto &key : keys)
            process(key.first, key.second);
    }

    // The QML Image inside the item.
    QObject *qmlImage() const
    {
        const auto items = root->findChildren<QQuickItem *>();
        for (QQuickItem *item : items) {
            if (item->inherits("QQuickImage"))
                return item;
        }
        return nullptr;
    }

    // Waits until the QML Image has finished loading; true when it shows a picture.
    bool waitLoaded() const
    {
        QObject *shown = qmlImage();
        if (!shown)
            return false;
        // Image.Null 0, Ready 1, Loading 2, Error 3.
        if (!QTest::qWaitFor([shown] { return shown->property("status").toInt() != 2; }, 5000))
            return false;
        return shown->property("status").toInt() == 1;
    }

    QRectF geometry() const { return QRectF(root->x(), root->y(), root->width(), root->height()); }

    VLocalUrlInterceptor interceptor;
    WidgetScene scene;
    CControl control;
    WImage *image = nullptr;
    QQuickItem *root = nullptr;
    QQuickItem *picture = nullptr;
};

bool writePicture(const QString &path)
{
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    return picture.save(path, "PNG");
}

} // namespace

class TestWImage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        UArchive::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void defaults()
    {
        ImageRig rig;
        QVERIFY(rig.image);
        QCOMPARE(rig.root->property("path").toString(), QStringLiteral("../images/default.png"));
        QCOMPARE(rig.root->property("backgroundFillMode").toInt(), -1);
        QCOMPARE(rig.root->property("imageOpacity").toReal(), 1.0);
        QCOMPARE(rig.root->property("maxCachedImageWidth").toInt(), 2048);
        QCOMPARE(rig.root->z(), 1.0);
        QCOMPARE(rig.image->getSavedGeometry(), QRect(-999, -999, -999, -999));
        QCOMPARE(rig.geometry(), QRectF(0, 0, 75, 20));
        // The placeholder is a real picture of the built-in resources.
        QVERIFY(rig.waitLoaded());
        QCOMPARE(rig.qmlImage()->property("sourceSize").toSize().width() > 0, true);
    }

    void fillModes_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QRectF>("geometry");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("qmlFillMode");

        const QRectF own(10, 20, 120, 60);
        const QRectF filled(0, 0, 400, 300); // the container's size
        const QRect nothing(-999, -999, -999, -999);
        QTest::newRow("-1 alone changes nothing") << QList<int>{-1} << own << nothing << false << 1;
        QTest::newRow("stretched background")
            << QList<int>{0} << filled << QRect(10, 20, 120, 60) << true << 0;
        QTest::newRow("1 then -1 restores") << QList<int>{1, -1} << own << nothing << false << 1;
        QTest::newRow("two in a row save the filled rectangle")
            << QList<int>{2, 6} << filled << QRect(0, 0, 400, 300) << true << 6;
        QTest::newRow("two in a row, then -1") << QList<int>{2, 6, -1} << filled << nothing << false << 1;
        QTest::newRow("tiled") << QList<int>{3} << filled << QRect(10, 20, 120, 60) << true << 3;
        QTest::newRow("beyond the known modes: fitted")
            << QList<int>{9} << filled << QRect(10, 20, 120, 60) << true << 1;
    }

    void fillModes()
    {
        QFETCH(QList<int>, modes);
        QFETCH(QRectF, geometry);
        QFETCH(QRect, saved);
        QFETCH(bool, background);
        QFETCH(int, qmlFillMode);

        ImageRig rig;
        rig.scene.container()->setSize(QSizeF(400, 300));
        rig.processAll({{"x", "10"}, {"y", "20"}, {"width", "120"}, {"height", "60"}});
        for (int mode : modes)
            QVERIFY(rig.process(QStringLiteral("backgroundFillMode"), QString::number(mode)));

        QCOMPARE(rig.geometry(), geometry);
        QCOMPARE(rig.image->getSavedGeometry(), saved);
        QCOMPARE(rig.root->z(), background ? 0.0 : 1.0);
        QCOMPARE(rig.qmlImage()->property("fillMode").toInt(), qmlFillMode);
        // A background counts for nothing in its control's bounds.
        QCOMPARE(rig.image->getWidgetBounds(), background ? QRectF() : geometry);
        // Tiled pictures are loaded at half the item's height.
        const int tileHeight = rig.qmlImage()->property("sourceSize").toSize().height();
        if (modes.last() >= 3 && modes.last() <= 5)
            QCOMPARE(tileHeight, int(geometry.height() / 2));
    }

    void tiledPicturesAreDecodedAtABoundedHeight()
    {
        ImageRig rig;
        rig.scene.container()->setSize(QSizeF(400, 40000));
        QVERIFY(rig.process(QStringLiteral("backgroundFillMode"), QStringLiteral("4")));
        QCOMPARE(rig.root->height(), 40000.0);
        QCOMPARE(rig.qmlImage()->property("sourceSize").toSize(), QSize(2048, 8192));
    }

    void clampedKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("expected");

        QTest::newRow("opacity 0") << "imageOpacity"
                                   << "0"
                                   << "imageOpacity" << 0.01;
        QTest::newRow("opacity 5") << "imageOpacity"
                                   << "5"
                                   << "imageOpacity" << 1.0;
        QTest::newRow("opacity half") << "imageOpacity"
                                      << "0.5"
                                      << "imageOpacity" << 0.5;
        QTest::newRow("opacity not a number") << "imageOpacity"
                                              << "nan"
                                              << "imageOpacity" << 0.01;
        QTest::newRow("cached width") << "maxCachedImageWidth"
                                      << "4096"
                                      << "maxCachedImageWidth" << 4096.0;
        QTest::newRow("cached width too large") << "maxCachedImageWidth"
                                                << "100000000"
                                                << "maxCachedImageWidth" << 8192.0;
        QTest::newRow("cached width negative") << "maxCachedImageWidth"
                                               << "-5"
                                               << "maxCachedImageWidth" << 1.0;
        QTest::newRow("image size") << "imagesize"
                                    << "0.75"
                                    << "imageSize" << 0.75;
    }

    void clampedKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, property);
        QFETCH(double, expected);
        ImageRig rig;
        QVERIFY(rig.process(key, value));
        QCOMPARE(rig.root->property(property.toLatin1().constData()).toDouble(), expected);
    }

    void keysAnImageDoesNotTake()
    {
        ImageRig rig;
        QVERIFY(rig.process(QStringLiteral("id"), QStringLiteral("7")));
        QCOMPARE(rig.image->getID(), 7u);
        for (const char *key : {"xfract", "Path", "title", "fieldcolor"})
            QVERIFY2(!rig.process(QString::fromLatin1(key), QStringLiteral("1")), key);

        WImage bare;
        QString key = QStringLiteral("path");
        QVERIFY(!bare.process(key, QStringLiteral("image/x.png")));
    }

    void picturesComeFromTheArchive()
    {
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        ImageRig rig;
        QVERIFY(rig.process(QStringLiteral("path"), QStringLiteral("image/VantorRemoteLogo.png")));
        const QUrl source(rig.root->property("path").toString());
        QVERIFY(source.isLocalFile());
        QVERIFY(source.toLocalFile().startsWith(UArchive::instance()->getArchiveFolder()));
        QVERIFY(source.toLocalFile().endsWith(QStringLiteral("/image/VantorRemoteLogo.png")));
        QVERIFY(rig.waitLoaded());
    }

    void placeholderForPathsThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("warning");

        QTest::newRow("missing resource") << "image/Missing.png"
                                          << "cannot be read";
        QTest::newRow("unreadable archive file") << "image/DemoPanelBackdrop.png"
                                                 << "cannot be read";
        QTest::newRow("file outside the archive") << "@OUTSIDE@"
                                                  << "is no file of the panel archive";
        QTest::newRow("file URL outside the archive") << "file://@OUTSIDE@"
                                                      << "is no file of the panel archive";
        QTest::newRow("web address") << "http://127.0.0.1:@PORT@/picture.png"
                                     << "is no file of the panel archive";
        QTest::newRow("secure web address") << "https://127.0.0.1:@PORT@/picture.png"
                                            << "is no file of the panel archive";
        QTest::newRow("ftp address") << "ftp://127.0.0.1:@PORT@/picture.png"
                                     << "is no file of the panel archive";
    }

    void placeholderForPathsThatCannotBeUsed()
    {
        QFETCH(QString, path);
        QFETCH(QString, warning);

        // A server that would see any attempt to fetch the picture.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir outside;
        QVERIFY(writePicture(outside.filePath(QStringLiteral("outside.png"))));
        path.replace(QStringLiteral("@PORT@"), QString::number(server.serverPort()));
        path.replace(QStringLiteral("@OUTSIDE@"), outside.filePath(QStringLiteral("outside.png")));

        QVERIFY(UArchive::instance()->extract(DemoArchive));
        // The archive's backdrop is spoilt after unpacking.
        QFile spoilt(UArchive::instance()->getArchiveFolder() +
                     QStringLiteral("/image/DemoPanelBackdrop.png"));
        QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoilt.write("not a picture");
        spoilt.close();

        ImageRig rig(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(rig.process(QStringLiteral("path"), path));
        QCOMPARE(rig.root->property("path").toString(), Fallback);
        QVERIFY(rig.waitLoaded());
        QVERIFY(!server.hasPendingConnections());
        QVERIFY(!server.waitForNewConnection(100));
    }

    void theViewRefusesRemoteSourcesThatSlipThrough()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        ImageRig rig(true);
        const QString remote = QStringLiteral("http://127.0.0.1:%1/picture.png").arg(server.serverPort());
        RemoteImageRefusal refusal(remote);
        rig.root->setProperty("path", remote);
        // The refused address fails like a missing picture: the placeholder
        // takes its place, and the server never hears of it.
        QTRY_COMPARE(rig.root->property("path").toString(), Fallback);
        QVERIFY(rig.waitLoaded());
        QCOMPARE(rig.qmlImage()->property("source").toUrl(), QUrl(Fallback));
        QVERIFY(!server.hasPendingConnections());
        QVERIFY(!server.waitForNewConnection(100));
    }

    void pictureThatFailsToLoadShowsThePlaceholder()
    {
        ImageRig rig;
        rig.image->onImageError();
        QCOMPARE(rig.root->property("path").toString(), Fallback);
        QVERIFY(rig.waitLoaded());
    }

    void measuringOverlayForItsOwnPictures()
    {
        ImageRig rig;
        QVERIFY(!rig.root->property("showDimensions").toBool());
        rig.root->setProperty("path", QStringLiteral("../images/pixelDimensions.png"));
        QVERIFY(rig.root->property("showDimensions").toBool());
        rig.root->setProperty("path", QStringLiteral("../pixelDimensions/other.png"));
        QVERIFY(!rig.root->property("showDimensions").toBool());
    }
};

VANTOR_TEST_MAIN(TestWImage)
#include "tst_WImage.moc"
