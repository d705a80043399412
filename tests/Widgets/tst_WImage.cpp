// Images from their real QML file: defaults, fill modes and the geometry they
// save and restore, the clamped keys, pictures from the panel archive, and
// the placeholder picture for paths that are missing, unreadable, remote or
// outside the archive (none of which is ever fetched). What pictures take once
// decoded: each no larger than drawn nor than its own pixels, one shared
// placeholder, and the panel's total within the budget, which also holds
// the pictures of widget texts, a text at a time.

#include "AllowedWarnings.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "RemoteImageRefusal.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Utilities/UArchive.h"
#include "Views/VLocalUrlInterceptor.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WPictureProvider.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

using Keys = QList<QPair<QString, QString>>;
using Decodes = QList<WImageBudget::Decode>;
using Booked = QList<bool>;

namespace {

// The demo panel archive in the test resources; tests unpack it with UArchive before they use
// Logo.
const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");
// The placeholder picture's source, which the widget's path falls back to.
const QString Fallback = QString::fromLatin1(WImage::FallbackSource);

struct ImageRig
{
    // With guardUrls the interceptor is installed before the image exists, so the image's first
    // load already passes through it.
    explicit ImageRig(bool guardUrls = false)
    {
        if (guardUrls)
            scene.engine()->addUrlInterceptor(&interceptor);
        image = qobject_cast<WImage *>(scene.create(QStringLiteral("image")));
        root = image ? qobject_cast<QQuickItem *>(image->getWidget()) : nullptr;
        picture = root ? root->findChild<QQuickItem *>(QString(), Qt::FindChildrenRecursively) : nullptr;
        if (image) {
            // Parenting to control gives the widget a control, and control deletes it before the
            // scene goes.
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

    // The results are ignored; tests that need them call process.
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

    // Waits until the widget has decided what to show and the QML Image has
    // finished loading it; true when it shows a picture.
    bool waitLoaded() const
    {
        QObject *shown = qmlImage();
        if (!shown)
            return false;
        // Image.Null 0, Ready 1, Loading 2, Error 3.
        const auto settled = [this, shown] {
            const int status = shown->property("status").toInt();
            return !image->isDecodePending() && status != 2 &&
                   (status != 0 || shown->property("source").toUrl().isEmpty());
        };
        if (!QTest::qWaitFor(settled, patience()))
            return false;
        // Both Error (3) and Null after settling count as no picture.
        return shown->property("status").toInt() == 1;
    }

    // The pixel size the QML Image was asked to decode at.
    QSize decodeSize() const { return qmlImage()->property("sourceSize").toSize(); }

    QRectF geometry() const { return QRectF(root->x(), root->y(), root->width(), root->height()); }

    // Declared before scene, so it is destroyed after the scene and its engine.
    VLocalUrlInterceptor interceptor;
    WidgetScene scene;
    CControl control;
    WImage *image = nullptr;
    QQuickItem *root = nullptr;
    QQuickItem *picture = nullptr;
};

bool writePicture(const QString &path)
{
    // An 8 by 6 red PNG; true when saving succeeded.
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    return picture.save(path, "PNG");
}

const QString Logo = QStringLiteral("image/VantorRemoteLogo.png");
// The logo's own pixels, which the decode-size rows expect whenever it is drawn larger.
const QSize LogoSize(320, 80);
// The placeholder's own pixels, checked in defaults.
const QSize PlaceholderSize(128, 96);
// The placeholder as a text books it.
const WImageBudget::Decode TextPlaceholder{Fallback, PlaceholderSize, 0};

// What the process holds in memory, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Several images in one scene, as on one panel.
struct PanelPictures
{
    // Creates, parents and configures one image and keeps it in images; null when creation fails.
    WImage *add(const Keys &keys)
    {
        auto *image = qobject_cast<WImage *>(scene.create(QStringLiteral("image")));
        if (!image)
            return nullptr;
        image->setParent(&control);
        for (const auto &key : keys) {
            QString name = key.first;
            image->process(name, key.second);
        }
        images.append(image);
        return image;
    }

    // The first QML Image below the widget's item; this assumes the widget has a QQuickItem.
    static QQuickItem *qmlImageOf(WImage *image)
    {
        const auto items = qobject_cast<QQuickItem *>(image->getWidget())->findChildren<QQuickItem *>();
        for (QQuickItem *item : items) {
            if (item->inherits("QQuickImage"))
                return item;
        }
        return nullptr;
    }

    // Waits until every image shows a loaded picture.
    bool waitLoaded() const
    {
        // Images deleted meanwhile are skipped through their QPointer; status 1 is Ready.
        return QTest::qWaitFor(
            [this] {
                for (const auto &image : images) {
                    if (image && qmlImageOf(image)->property("status").toInt() != 1)
                        return false;
                }
                return true;
            },
            patience());
    }

    // What the shown pictures take once decoded, each decode counted once
    // (the QML picture cache shares one source decoded at one size).
    qint64 decodedBytes() const
    {
        // Images with the same source, decoded size and fill mode count once. Each counted decode
        // takes 4 bytes per pixel, so 160 by 40 is 25600 bytes.
        QSet<QString> counted;
        qint64 bytes = 0;
        for (const auto &image : images) {
            if (!image)
                continue;
            const QQuickItem *shown = qmlImageOf(image);
            const QSize decoded(int(shown->implicitWidth()), int(shown->implicitHeight()));
            const QString key = QStringLiteral("%1 %2x%3 %4")
                                    .arg(shown->property("source").toString())
                                    .arg(decoded.width())
                                    .arg(decoded.height())
                                    .arg(shown->property("fillMode").toInt());
            if (!counted.contains(key)) {
                counted.insert(key);
                bytes += qint64(decoded.width()) * decoded.height() * 4;
            }
        }
        return bytes;
    }

    // How many images show the given source (a path as the widget resolves it).
    int showing(const QString &source) const
    {
        // A relative source is resolved against qrc:/qmlcontrol/, and the result is compared with
        // the picture URL of each image's source.
        const QUrl url = QUrl(QStringLiteral("qrc:/qmlcontrol/")).resolved(QUrl(source));
        int count = 0;
        for (const auto &image : images) {
            if (image && WPictureProvider::pictureUrlOf(qmlImageOf(image)->property("source").toString()) ==
                             url.toString())
                ++count;
        }
        return count;
    }

    WidgetScene scene;
    CControl control;
    // A QPointer turns null when its widget is deleted, as happens in
    // budgetShowsThePlaceholderBeyondItsLimit.
    QList<QPointer<WImage>> images;
};

} // namespace

class TestWImage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Unpacked files are cleared after each test, so each test extracts the archive itself.
        UArchive::instance()->clear();
        verifyPicturesGivenBack();
    }

    void defaults()
    {
        ImageRig rig;
        QVERIFY(rig.image);
        // The default path, and a fill mode of -1, which the fillModes rows show changes nothing.
        QCOMPARE(rig.root->property("path").toString(), QStringLiteral("../images/default.png"));
        QCOMPARE(rig.root->property("backgroundFillMode").toInt(), -1);
        QCOMPARE(rig.root->property("imageOpacity").toReal(), 1.0);
        QCOMPARE(rig.root->property("maxCachedImageWidth").toInt(), 2048);
        QCOMPARE(rig.root->z(), 1.0);
        // -999 in every field marks that no geometry is saved.
        QCOMPARE(rig.image->getSavedGeometry(), QRect(-999, -999, -999, -999));
        QCOMPARE(rig.geometry(), QRectF(0, 0, 75, 20));
        // The placeholder is a real picture of the built-in resources,
        // decoded at its own size.
        QVERIFY(rig.waitLoaded());
        QCOMPARE(rig.decodeSize(), PlaceholderSize);
        const auto *shown = qobject_cast<QQuickItem *>(rig.qmlImage());
        QCOMPARE(QSizeF(shown->implicitWidth(), shown->implicitHeight()), QSizeF(PlaceholderSize));
    }

    void fillModes_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QRectF>("geometry");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("qmlFillMode");

        // own is the rectangle the keys set; a background fills the container, as in filled, and
        // saves own.
        const QRectF own(10, 20, 120, 60);
        const QRectF filled(0, 0, 400, 300); // the container's size
        const QRect nothing(-999, -999, -999, -999);
        QTest::newRow("-1 alone changes nothing") << QList<int>{-1} << own << nothing << false << 1;
        QTest::newRow("stretched background")
            << QList<int>{0} << filled << QRect(10, 20, 120, 60) << true << 0;
        // -1 after a background restores the saved rectangle and clears it.
        QTest::newRow("1 then -1 restores") << QList<int>{1, -1} << own << nothing << false << 1;
        // Mode 2 saves own and fills; mode 6 then saves the filled rectangle, so -1 afterwards
        // restores 400 by 300, as the next row shows.
        QTest::newRow("two in a row save the filled rectangle")
            << QList<int>{2, 6} << filled << QRect(0, 0, 400, 300) << true << 6;
        QTest::newRow("two in a row, then -1") << QList<int>{2, 6, -1} << filled << nothing << false << 1;
        QTest::newRow("tiled") << QList<int>{3} << filled << QRect(10, 20, 120, 60) << true << 3;
        // Mode 9 is still a background, but drawn with QML fill mode 1.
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
        // The container is sized before any key, since a background takes its size.
        rig.scene.container()->setSize(QSizeF(400, 300));
        rig.processAll({{"x", "10"}, {"y", "20"}, {"width", "120"}, {"height", "60"}});
        for (int mode : modes)
            QVERIFY(rig.process(QStringLiteral("backgroundFillMode"), QString::number(mode)));

        QCOMPARE(rig.geometry(), geometry);
        QCOMPARE(rig.image->getSavedGeometry(), saved);
        QCOMPARE(rig.root->z(), background ? 0.0 : 1.0);
        // The QML fill modes expected per row: -1 and 9 give 1, and the others their own number.
        QCOMPARE(rig.qmlImage()->property("fillMode").toInt(), qmlFillMode);
        // A background counts for nothing in its control's bounds.
        QCOMPARE(rig.image->getWidgetBounds(), background ? QRectF() : geometry);
    }

    void clampedKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("expected");

        // Opacity is expected within 0.01 to 1, with "nan" at the lower end; the cached width
        // within 1 to 8192; and "imagesize" sets the imageSize property.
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
        // QObject::property takes a Latin-1 name.
        QCOMPARE(rig.root->property(property.toLatin1().constData()).toDouble(), expected);
    }

    void keysAnImageDoesNotTake()
    {
        ImageRig rig;
        QVERIFY(rig.process(QStringLiteral("id"), QStringLiteral("7")));
        // "id" is taken and reads back as 7.
        QCOMPARE(rig.image->getID(), 7u);
        // Keys are matched as written: "Path" is refused, although "path" is taken.
        for (const char *key : {"xfract", "Path", "title", "fieldcolor"})
            QVERIFY2(!rig.process(QString::fromLatin1(key), QStringLiteral("1")), key);

        WImage bare;
        QString key = QStringLiteral("path");
        // A WImage with no QML item refuses the path.
        QVERIFY(!bare.process(key, QStringLiteral("image/x.png")));
    }

    void picturesComeFromTheArchive()
    {
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        ImageRig rig;
        QVERIFY(rig.process(QStringLiteral("path"), QStringLiteral("image/VantorRemoteLogo.png")));
        // The path becomes a local file URL inside the unpacked archive folder.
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
        // The test fills in @OUTSIDE@ with a real PNG outside the archive, and @PORT@ with the
        // local server's port.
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
        // Listens on the loopback address, where any attempt to fetch a picture would show as a
        // connection.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir outside;
        // A readable picture outside the archive, so the refusal comes from where it is, not from
        // its content.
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
        // The warning text is matched literally; failOnWarning fails the test on any other
        // warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(rig.process(QStringLiteral("path"), path));
        QCOMPARE(rig.root->property("path").toString(), Fallback);
        QVERIFY(rig.waitLoaded());
        // No connection was made, and none arrives within 100 milliseconds.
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
        // Set straight on the QML item, skipping the widget's own path checks.
        rig.root->setProperty("path", remote);
        // The refused address fails like a missing picture: the placeholder
        // takes its place, and the server never hears of it.
        QTRY_COMPARE_WITH_TIMEOUT(rig.root->property("path").toString(), Fallback, patience());
        QVERIFY(rig.waitLoaded());
        QCOMPARE(rig.qmlImage()->property("source").toUrl(), QUrl(Fallback));
        QVERIFY(!server.hasPendingConnections());
        QVERIFY(!server.waitForNewConnection(100));
    }

    void pictureThatFailsToLoadShowsThePlaceholder()
    {
        ImageRig rig;
        // Called directly, as though the QML Image had reported an error.
        rig.image->onImageError();
        QCOMPARE(rig.root->property("path").toString(), Fallback);
        QVERIFY(rig.waitLoaded());
    }

    void decodeSizeFor_data()
    {
        QTest::addColumn<QSize>("own");
        QTest::addColumn<QSizeF>("drawn");
        QTest::addColumn<int>("fillMode");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("expected");

        const QSize logo(320, 80);
        const int wide = 2048;
        QTest::newRow("fitted, drawn smaller")
            << logo << QSizeF(160, 40) << -1 << wide << 1.0 << QSize(160, 40);
        // Fitted: the logo is scaled to fit the drawn box without passing its own pixels. A 160 by
        // 400 box takes the smaller scale, 0.5, giving 160 by 40.
        QTest::newRow("fitted in a tall box")
            << logo << QSizeF(160, 400) << -1 << wide << 1.0 << QSize(160, 40);
        QTest::newRow("fitted, drawn larger: its own pixels")
            << logo << QSizeF(1000, 1000) << -1 << wide << 1.0 << logo;
        // A ratio of 2 doubles the drawn 80 by 20 to 160 by 40.
        QTest::newRow("device pixel ratio 2")
            << logo << QSizeF(80, 20) << -1 << wide << 2.0 << QSize(160, 40);
        QTest::newRow("ratio 2 never beyond its own pixels")
            << logo << QSizeF(320, 80) << 1 << wide << 2.0 << logo;
        // Stretched and cropped take the larger scale. A 64 by 40 box gives max(0.2, 0.5) = 0.5,
        // so 160 by 40; a 64 by 64 box gives 0.8, so 256 by 64.
        QTest::newRow("stretched: the larger side")
            << logo << QSizeF(64, 40) << 0 << wide << 1.0 << QSize(160, 40);
        QTest::newRow("cropped: the larger side")
            << logo << QSizeF(64, 64) << 2 << wide << 1.0 << QSize(256, 64);
        // A cached width of 100 scales 320 by 80 down to 100 by 25.
        QTest::newRow("within the cached width")
            << logo << QSizeF(320, 80) << -1 << 100 << 1.0 << QSize(100, 25);
        // Drawn at twice its size, 10000 by 100 stays at its own pixels, and then a width of 8192
        // caps it: 100 times 0.8192 rounds to 82.
        QTest::newRow("cached width of 2147483647")
            << QSize(10000, 100) << QSizeF(20000, 200) << -1 << 2147483647 << 1.0 << QSize(8192, 82);
        // The tiles are drawn at half the item's height of 40, that is 20; 800 by 480 at a height
        // of 20 is 33.3 wide, expected as 33.
        QTest::newRow("tiles at half the item's height")
            << QSize(800, 480) << QSizeF(400, 40) << 3 << wide << 1.0 << QSize(33, 20);
        QTest::newRow("tiles in a very tall item: their own pixels")
            << QSize(800, 480) << QSizeF(400, 40000) << 4 << wide << 1.0 << QSize(800, 480);
        QTest::newRow("padded: its own pixels") << logo << QSizeF(10, 10) << 6 << wide << 1.0 << logo;
        QTest::newRow("beyond the known modes: fitted")
            << logo << QSizeF(160, 40) << 9 << wide << 1.0 << QSize(160, 40);
        QTest::newRow("a huge picture drawn small")
            << QSize(30000, 30000) << QSizeF(300, 300) << -1 << 2147483647 << 1.0 << QSize(300, 300);
        // An empty item still decodes at 1 by 1.
        QTest::newRow("an empty item") << logo << QSizeF(0, 0) << -1 << wide << 1.0 << QSize(1, 1);
        QTest::newRow("ratio not a number")
            << logo << QSizeF(160, 40) << -1 << wide << qQNaN() << QSize(160, 40);
        // Without a known size, the drawn size times the ratio is used. In the next row each side
        // is capped separately: the width at the cached 1000, and the height at 8192.
        QTest::newRow("unknown size: the drawn size")
            << QSize() << QSizeF(75, 20) << -1 << wide << 2.0 << QSize(150, 40);
        QTest::newRow("unknown size, within the cached width")
            << QSize() << QSizeF(5000, 20000) << -1 << 1000 << 1.0 << QSize(1000, 8192);
    }

    void decodeSizeFor()
    {
        QFETCH(QSize, own);
        QFETCH(QSizeF, drawn);
        QFETCH(int, fillMode);
        QFETCH(int, maxWidth);
        QFETCH(qreal, ratio);
        QFETCH(QSize, expected);
        QCOMPARE(WImage::decodeSizeFor(own, drawn, fillMode, maxWidth, ratio), expected);
    }

    // The QML image decodes the archive's logo at the size the widget asks.
    void picturesAreDecodedAsDrawn_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QSize>("decoded");

        const Keys fitted{{"x", "0"}, {"y", "0"}, {"width", "160"}, {"height", "40"}};
        QTest::newRow("fitted, drawn smaller") << fitted << QSize(160, 40);
        QTest::newRow("fitted, drawn larger")
            << Keys{{"width", "6400"}, {"height", "1600"}, {"maxCachedImageWidth", "8000"}} << LogoSize;
        QTest::newRow("within the cached width")
            << Keys{{"width", "320"}, {"height", "80"}, {"maxCachedImageWidth", "100"}} << QSize(100, 25);
        // The container is 200 x 40.
        QTest::newRow("cropped background") << Keys{{"backgroundFillMode", "2"}} << QSize(200, 50);
        // Cropped and stretched both cover 200 by 40 at the larger scale, max(0.625, 0.5), giving
        // 200 by 50. The tiles are decoded at half the container height, 20, so 80 by 20.
        QTest::newRow("stretched background") << Keys{{"backgroundFillMode", "0"}} << QSize(200, 50);
        QTest::newRow("tiled background") << Keys{{"backgroundFillMode", "3"}} << QSize(80, 20);
    }

    void picturesAreDecodedAsDrawn()
    {
        QFETCH(Keys, keys);
        QFETCH(QSize, decoded);

        QVERIFY(UArchive::instance()->extract(DemoArchive));
        ImageRig rig;
        // Sized before the keys, so backgrounds take 200 by 40.
        rig.scene.container()->setSize(QSizeF(200, 40));
        QVERIFY(rig.process(QStringLiteral("path"), Logo));
        rig.processAll(keys);
        QVERIFY(rig.waitLoaded());
        QCOMPARE(rig.decodeSize(), decoded);
        const auto *shown = qobject_cast<QQuickItem *>(rig.qmlImage());
        QCOMPARE(QSizeF(shown->implicitWidth(), shown->implicitHeight()), QSizeF(decoded));
        // The budget holds just this one decode.
        QCOMPARE(WImageBudget::instance()->usedBytes(), WImageBudget::bytesOf(decoded));
    }

    // Panels that once took gigabytes: pictures decoded far beyond their own
    // pixels and their drawn size, at many cached widths so that no decode
    // was shared.
    void decodedMemoryStaysBounded_data()
    {
        QTest::addColumn<QList<Keys>>("images");
        QTest::addColumn<qint64>("decodedLimit");

        // Twenty images with cached widths from 8000 down to 7981, so no two of them share a
        // decode through the cache.
        const auto twenty = [](const QString &path, const QString &width, const QString &height) {
            QList<Keys> images;
            for (int index = 0; index < 20; ++index) {
                images.append({{"x", "0"},
                               {"y", "0"},
                               {"width", width},
                               {"height", height},
                               {"path", path},
                               {"maxCachedImageWidth", QString::number(8000 - index)}});
            }
            return images;
        };
        const qint64 megabyte = 1024 * 1024;
        QTest::newRow("twenty missing pictures, cached widths 8000 to 7981")
            << twenty(QStringLiteral("image/Missing.png"), "320", "80") << megabyte;
        QTest::newRow("twenty logos, cached widths 8000 to 7981") << twenty(Logo, "320", "80") << megabyte;
        QTest::newRow("twenty logos drawn 8000 wide") << twenty(Logo, "8000", "2000") << megabyte;
        // A cached width of 2147483647, a logo and a stretched backdrop together, allowed 4 MB.
        QTest::newRow("a cached width of 2147483647 beside two others")
            << QList<Keys>{{{"width", "320"},
                            {"height", "80"},
                            {"path", "image/Missing.png"},
                            {"maxCachedImageWidth", "2147483647"}},
                           {{"width", "320"}, {"height", "80"}, {"path", Logo}},
                           {{"path", "image/DemoPanelBackdrop.png"}, {"backgroundFillMode", "0"}}}
            << 4 * megabyte;
    }

    void decodedMemoryStaysBounded()
    {
        QFETCH(QList<Keys>, images);
        QFETCH(qint64, decodedLimit);
        // Resident growth allowed for a case, with room for the sanitizers.
        const qint64 residentLimit = qint64(300) * 1024 * 1024;

        AllowedWarnings missing(QStringLiteral("vantor.widgets"),
                                QStringLiteral("image/Missing.png cannot be read"));
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        // Measured after unpacking, so only the pictures count toward the growth.
        const qint64 residentBefore = residentBytes();
        PanelPictures panel;
        panel.scene.container()->setSize(QSizeF(800, 480));
        for (const Keys &keys : images)
            QVERIFY(panel.add(keys));
        QVERIFY(panel.waitLoaded());

        const qint64 decoded = panel.decodedBytes();
        const qint64 grown = residentBytes() - residentBefore;
        // Logged for inspection; the limits are checked below.
        qInfo().noquote() << QStringLiteral("decoded %1 KB, resident growth %2 MB")
                                 .arg(decoded / 1024)
                                 .arg(grown / (1024 * 1024));
        QVERIFY2(decoded <= decodedLimit, qPrintable(QString::number(decoded)));
        QVERIFY2(grown < residentLimit, qPrintable(QString::number(grown)));
    }

    void sharedDecodesCountOnce()
    {
        AllowedWarnings missing(QStringLiteral("vantor.widgets"),
                                QStringLiteral("image/Missing.png cannot be read"));
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        PanelPictures panel;
        // Ten images of each kind, 20 in all.
        for (int index = 0; index < 10; ++index) {
            // Missing pictures of any size and cached width: one placeholder.
            QVERIFY(panel.add({{"width", QString::number(100 + index * 50)},
                               {"height", QString::number(20 + index * 70)},
                               {"maxCachedImageWidth", QString::number(8000 - index)},
                               {"path", "image/Missing.png"}}));
            // The logo at one size, in its own rectangles.
            QVERIFY(panel.add(
                {{"x", QString::number(index)}, {"width", "160"}, {"height", "40"}, {"path", Logo}}));
        }
        QVERIFY(panel.waitLoaded());
        QCOMPARE(panel.showing(Fallback), 10);
        // The logo's source as the widget resolves it: a local file URL in the archive folder.
        QCOMPARE(panel.showing(
                     QUrl::fromLocalFile(UArchive::instance()->getArchiveFolder() + "/" + Logo).toString()),
                 10);
        for (const auto &image : panel.images) {
            const QSize size = PanelPictures::qmlImageOf(image)->property("sourceSize").toSize();
            // Only two decode sizes appear, the placeholder's and the logo's at 160 by 40, so the
            // budget holds exactly two decodes.
            QVERIFY(size == PlaceholderSize || size == QSize(160, 40));
        }
        QCOMPARE(WImageBudget::instance()->usedBytes(),
                 WImageBudget::bytesOf(PlaceholderSize) + WImageBudget::bytesOf(QSize(160, 40)));
    }

    void budgetShowsThePlaceholderBeyondItsLimit()
    {
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        const QString logo =
            QUrl::fromLocalFile(UArchive::instance()->getArchiveFolder() + "/" + Logo).toString();
        // Room for the first two logos below and the placeholder; each logo is
        // decoded at its own size.
        const QList<int> widths{320, 316, 312, 308, 304};
        // Each logo is drawn width by width/4: 320 by 80, 316 by 79, and so on.
        const auto bytesAt = [](int width) { return WImageBudget::bytesOf(QSize(width, width / 4)); };
        // Room for two logos and the placeholder, plus 1000 spare bytes, which is less than a
        // third logo needs.
        const qint64 limit = bytesAt(320) + bytesAt(316) + WImageBudget::bytesOf(PlaceholderSize) + 1000;
        WImageBudget *budget = WImageBudget::instance();
        budget->setLimitBytes(limit);

        // One warning, naming the first refused logo, is expected; any other warning fails the
        // test.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("the panel's pictures need more than .* MB once "
                                                            "decoded; .*VantorRemoteLogo.png and any further "
                                                            "pictures show the default picture instead")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        PanelPictures panel;
        for (int width : widths) {
            QVERIFY(panel.add(
                {{"width", QString::number(width)}, {"height", QString::number(width / 4)}, {"path", Logo}}));
        }
        QVERIFY(panel.waitLoaded());
        // Logos 0 and 1 show, while 2, 3 and 4 show the placeholder, which is booked once.
        QCOMPARE(panel.showing(logo), 2);
        QCOMPARE(panel.showing(Fallback), 3);
        QVERIFY(!panel.images.at(0)->isRefusedByBudget());
        QVERIFY(panel.images.at(2)->isRefusedByBudget());
        // A refused picture keeps its path.
        QCOMPARE(QUrl(panel.images.at(2)->getWidget()->property("path").toString()), QUrl(logo));
        QCOMPARE(budget->usedBytes(), bytesAt(320) + bytesAt(316) + WImageBudget::bytesOf(PlaceholderSize));

        // The first picture goes: the refused ones ask again, in turn, and the
        // first that fits takes its place, without another warning.
        delete panel.images.at(0)->getWidget();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.images.at(2)->isRefusedByBudget(), patience());
        QVERIFY(panel.waitLoaded());
        // Logo 2 takes its place, while 3 and 4 still show the placeholder.
        QCOMPARE(panel.showing(logo), 2);
        QCOMPARE(panel.showing(Fallback), 2);
        QVERIFY(panel.images.at(3)->isRefusedByBudget());
        QVERIFY(budget->usedBytes() <= limit);

        // With room for all, all show their pictures.
        budget->setLimitBytes(WImageBudget::DefaultLimitBytes);
        // Images 1 to 4 show their logos; image 0 is gone.
        QTRY_COMPARE_WITH_TIMEOUT(panel.showing(logo), 4, patience());
        QVERIFY(panel.waitLoaded());
        QCOMPARE(budget->usedBytes(), bytesAt(316) + bytesAt(312) + bytesAt(308) + bytesAt(304));
    }

    // One text's pictures booked at once: each counts for its text alone,
    // unless it comes from the shared picture cache; beyond the limit the
    // placeholder is booked in a picture's place.
    void textBookings_data()
    {
        QTest::addColumn<Decodes>("wanted");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<Booked>("booked");
        QTest::addColumn<qint64>("used");

        // Two pictures larger than the placeholder, one smaller.
        const WImageBudget::Decode a{QStringLiteral("data: picture a"), QSize(400, 300), 0};
        const WImageBudget::Decode b{QStringLiteral("data: picture b"), QSize(200, 200), 0};
        const WImageBudget::Decode c{QStringLiteral("data: picture c"), QSize(100, 50), 0};
        const qint64 placeholder = WImageBudget::bytesOf(TextPlaceholder.size);
        const qint64 large = WImageBudget::DefaultLimitBytes;
        const auto bytes = [](const WImageBudget::Decode &decode) {
            return WImageBudget::bytesOf(decode.size);
        };

        QTest::newRow("several pictures") << Decodes{a, b, c} << false << large << Booked{true, true, true}
                                          << bytes(a) + bytes(b) + bytes(c);
        // Picture a, named twice, counts once.
        QTest::newRow("one picture named twice")
            << Decodes{a, b, a} << false << large << Booked{true, true, true} << bytes(a) + bytes(b);
        // b comes next and overruns the limit, so it gets the placeholder, while c after it still
        // fits.
        QTest::newRow("refused beyond the limit")
            << Decodes{a, b, c} << false << bytes(a) + bytes(c) + placeholder << Booked{true, false, true}
            << bytes(a) + bytes(c) + placeholder;
        // Both a's are refused and share one placeholder booking.
        QTest::newRow("refused twice, one placeholder")
            << Decodes{c, a, a} << false << bytes(c) + placeholder + 100 << Booked{true, false, false}
            << bytes(c) + placeholder;
        // At a 1 byte limit the placeholder is booked anyway, and a is refused.
        QTest::newRow("the placeholder always fits")
            << Decodes{TextPlaceholder, a} << false << qint64(1) << Booked{true, false} << placeholder;
        // From the shared cache, a also counts once.
        QTest::newRow("shared") << Decodes{a, b, a} << true << large << Booked{true, true, true}
                                << bytes(a) + bytes(b);
    }

    void textBookings()
    {
        QFETCH(Decodes, wanted);
        QFETCH(bool, shared);
        QFETCH(qint64, limit);
        QFETCH(Booked, booked);
        QFETCH(qint64, used);

        WImageBudget *budget = WImageBudget::instance();
        budget->setLimitBytes(limit);
        // The warning is expected only in rows with a refusal.
        const bool refused = booked.contains(false);
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "the panel's pictures need more than .* MB once decoded; "
                                                   "data: picture . and any further pictures show the "
                                                   "default picture instead")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // The int's address identifies the text; its value is unused.
        const int text = 0;
        QCOMPARE(budget->bookText(&text, wanted, TextPlaceholder, shared), booked);
        QCOMPARE(budget->usedBytes(), used);
        // Booking again changes nothing and warns no more.
        QCOMPARE(budget->bookText(&text, wanted, TextPlaceholder, shared), booked);
        QCOMPARE(budget->usedBytes(), used);
        // Giving back the only text leaves nothing booked.
        budget->giveBack(&text);
        QCOMPARE(budget->usedBytes(), qint64(0));
    }

    // Two texts with the same picture: decoded by each text's item, it counts
    // twice; from the shared cache, once. A text gives its pictures back when
    // it changes or goes, and the refused texts are told.
    void textBookingsOfSeveralTexts()
    {
        WImageBudget *budget = WImageBudget::instance();
        const WImageBudget::Decode a{QStringLiteral("data: picture a"), QSize(400, 300), 0};
        const WImageBudget::Decode c{QStringLiteral("data: picture c"), QSize(100, 50), 0};
        const qint64 placeholder = WImageBudget::bytesOf(TextPlaceholder.size);
        // Three separate ints give three distinct addresses, and so three texts.
        const int first = 0;
        const int second = 0;
        const int third = 0;

        QCOMPARE(budget->bookText(&first, {a}, TextPlaceholder, false), Booked{true});
        QCOMPARE(budget->bookText(&second, {a}, TextPlaceholder, false), Booked{true});
        // Unshared, the same picture counts once for each text.
        QCOMPARE(budget->usedBytes(), 2 * WImageBudget::bytesOf(a.size));
        // Shared bookings add nothing while the same decode is already held.
        QCOMPARE(budget->bookText(&third, {a}, TextPlaceholder, true), Booked{true});
        QCOMPARE(budget->bookText(&first, {a}, TextPlaceholder, true), Booked{true});
        QCOMPARE(budget->usedBytes(), 2 * WImageBudget::bytesOf(a.size));
        budget->giveBack(&third);
        QCOMPARE(budget->usedBytes(), 2 * WImageBudget::bytesOf(a.size));
        // Once first is given back, only second's unshared a remains.
        budget->giveBack(&first);
        QCOMPARE(budget->usedBytes(), WImageBudget::bytesOf(a.size));

        // Room for one more picture a: the third text is refused.
        budget->setLimitBytes(2 * WImageBudget::bytesOf(a.size) + placeholder);
        QSignalSpy freed(budget, &WImageBudget::roomFreed);
        QCOMPARE(budget->bookText(&first, {a}, TextPlaceholder, false), Booked{true});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("need more than")));
        // c is booked, a is refused and replaced by the placeholder, and used ends at 2a + c +
        // placeholder.
        QCOMPARE(budget->bookText(&third, {c, a}, TextPlaceholder, false), (Booked{true, false}));
        QCOMPARE(budget->usedBytes(),
                 2 * WImageBudget::bytesOf(a.size) + WImageBudget::bytesOf(c.size) + placeholder);
        QCOMPARE(freed.count(), 0);

        // The first text changes to one without pictures: room is freed.
        QCOMPARE(budget->bookText(&first, {}, TextPlaceholder, false), Booked{});
        QCOMPARE(freed.count(), 1);
        // Asking again, third now gets a as well.
        QCOMPARE(budget->bookText(&third, {c, a}, TextPlaceholder, false), (Booked{true, true}));
        QCOMPARE(budget->usedBytes(), 2 * WImageBudget::bytesOf(a.size) + WImageBudget::bytesOf(c.size));
        // Nothing is refused any more: giving back tells no one.
        budget->giveBack(&second);
        budget->giveBack(&third);
        QCOMPARE(freed.count(), 1);
        QCOMPARE(budget->usedBytes(), qint64(0));
    }

    void thePlaceholderAlwaysFits()
    {
        // A 1 byte limit; the placeholder must still show, with no warning.
        WImageBudget::instance()->setLimitBytes(1);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        ImageRig rig;
        QVERIFY(rig.waitLoaded());
        QVERIFY(!rig.image->isRefusedByBudget());
        QCOMPARE(rig.decodeSize(), PlaceholderSize);
        QCOMPARE(WImageBudget::instance()->usedBytes(), WImageBudget::bytesOf(PlaceholderSize));
    }

    void measuringOverlayForItsOwnPictures()
    {
        ImageRig rig;
        // showDimensions is expected only for ../images/pixelDimensions.png, not for another file
        // of that name.
        QVERIFY(!rig.root->property("showDimensions").toBool());
        rig.root->setProperty("path", QStringLiteral("../images/pixelDimensions.png"));
        QVERIFY(rig.root->property("showDimensions").toBool());
        rig.root->setProperty("path", QStringLiteral("../pixelDimensions/other.png"));
        QVERIFY(!rig.root->property("showDimensions").toBool());
    }
};

VANTOR_TEST_MAIN(TestWImage)
#include "tst_WImage.moc"
