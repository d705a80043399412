// The pictures of buttons, command buttons, text links, meter images, panel
// links and dialer keys, from their real QML files: a large picture on a small
// widget is decoded at the size it is drawn, loads without stalling the GUI
// thread, is booked in the panel's picture budget while shown, and beyond the
// budget shows the placeholder until room is freed; large pictures of
// hidden pages give their decodes back when the page shown needs room.

#include "AllowedWarnings.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Utilities/UArchive.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WPicture.h"
#include "Widgets/WPictureProvider.h"
#include "Widgets/WPixelSnap.h"
#include "Widgets/WWidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QUrl>
#include <QtTest>

#include <functional>

using Keys = QList<QPair<QString, QString>>;

namespace {

const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");
// An archive picture replaced by a large one after unpacking.
const QString LargeName = QStringLiteral("image/DemoPanelBackdrop.png");
const QSize LargeSize(1600, 1200);
const QSize PlaceholderSize(128, 96);

// Image.Null 0, Ready 1, Loading 2, Error 3.
constexpr int Ready = 1;
constexpr int Loading = 2;

QString largeUrl()
{
    return QUrl::fromLocalFile(UArchive::instance()->getArchiveFolder() + QLatin1Char('/') + LargeName)
        .toString();
}

bool writeLargePicture()
{
    QImage picture(LargeSize, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(0, 0), LargeSize / 2), Qt::yellow);
    painter.end();
    return picture.save(UArchive::instance()->getArchiveFolder() + QLatin1Char('/') + LargeName, "PNG");
}

// The items below `item` in drawing order, depth first (repeater delegates
// are child items without being child objects).
void collectItems(QQuickItem *item, QList<QQuickItem *> &items)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        items.append(child);
        collectItems(child, items);
    }
}

// The first QML Image below `item`.
QQuickItem *firstImage(QQuickItem *item)
{
    QList<QQuickItem *> items;
    collectItems(item, items);
    for (QQuickItem *candidate : items) {
        if (candidate->inherits("QQuickImage"))
            return candidate;
    }
    return nullptr;
}

// The dialer's "1" key below `item`.
QQuickItem *keyOne(QQuickItem *item)
{
    QList<QQuickItem *> items;
    collectItems(item, items);
    for (QQuickItem *candidate : items) {
        if (candidate->property("imageNormal").toString().endsWith(QLatin1String("/1_normal.png")))
            return candidate;
    }
    return nullptr;
}

// The picture a QML Image shows.
QString shownPicture(const QQuickItem *image)
{
    return WPictureProvider::pictureUrlOf(image->property("source").toString());
}

QSize implicitSizeOf(const QQuickItem *image)
{
    return QSize(int(image->implicitWidth()), int(image->implicitHeight()));
}

// Every status a QML Image goes through while it shows one source.
class StatusRecorder : public QObject
{
    Q_OBJECT

public:
    StatusRecorder(QQuickItem *image, const QString &source) : m_image(image), m_source(source)
    {
        connect(image, SIGNAL(statusChanged(QQuickImageBase::Status)), this, SLOT(record()));
    }

    QList<int> statuses;

private slots:
    void record()
    {
        if (shownPicture(m_image) == m_source)
            statuses.append(m_image->property("status").toInt());
    }

private:
    QQuickItem *m_image;
    QString m_source;
};

// Writes a picture of `size` pixels over the archive's file `name` and
// returns its URL.
QString writePicture(const QString &name, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = UArchive::instance()->getArchiveFolder() + QLatin1Char('/') + name;
    return picture.save(path, "PNG") ? QUrl::fromLocalFile(path).toString() : QString();
}

// One image widget of 300 x 200 on a page of its own.
struct PagePicture
{
    WWidget *widget = nullptr;
    QQuickItem *image = nullptr;
    WPicture *picture = nullptr;

    // Decided, and loaded if it loads anything.
    std::function<bool()> settled() const
    {
        return [image = image, picture = picture] {
            return !picture->isDecodePending() && image->property("status").toInt() != Loading;
        };
    }
};

// An image widget showing the archive's picture `name`, its page shown or
// hidden (the application shows and hides widgets, CControl::setVisible());
// no picture when it could not be built.
PagePicture buildPicture(WidgetScene &scene, const QString &name, bool shown)
{
    PagePicture built;
    built.widget = scene.create(QStringLiteral("image"));
    auto *root = built.widget ? qobject_cast<QQuickItem *>(built.widget->getWidget()) : nullptr;
    built.image = root ? firstImage(root) : nullptr;
    if (!built.image)
        return PagePicture();
    built.widget->setVisible(shown);
    for (const auto &[key, value] : Keys{{"width", "300"}, {"height", "200"}, {"path", name}}) {
        QString keyName = key;
        built.widget->process(keyName, value);
    }
    built.picture = pictureOf(built.image);
    return built;
}

// Gives the picture budget its own limit back at the end of a test.
struct LimitRestorer
{
    ~LimitRestorer() { WImageBudget::instance()->setLimitBytes(WImageBudget::DefaultLimitBytes); }
};

} // namespace

class TestWPicture : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        UArchive::instance()->clear();
        verifyPicturesGivenBack();
    }

    void largePictureOnASmallWidget_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<Keys>("geometry");
        QTest::addColumn<Keys>("pictureKeys");
        QTest::addColumn<QSize>("decoded");

        // Every case draws at sizes of its own (and half as large again
        // later): the QML picture cache shares a decode of one file at one
        // size, and each case must load afresh.
        const QString large = LargeName;
        QTest::newRow("button, off picture") << "button" << Keys{{"width", "200"}, {"height", "40"}}
                                             << Keys{{"offimage", large}} << QSize(40, 30);
        QTest::newRow("text link, in its border") << "textlink" << Keys{{"width", "200"}, {"height", "60"}}
                                                  << Keys{{"offimage", large}} << QSize(48, 36);
        QTest::newRow("command button") << "cmdbutton" << Keys{{"width", "200"}, {"height", "100"}}
                                        << Keys{{"onimage", large}} << QSize(75, 56);
        // The label takes a tenth of the height and ten pixels below it.
        QTest::newRow("meter image") << "meterimage" << Keys{{"width", "100"}, {"height", "120"}}
                                     << Keys{{"path", large}} << QSize(100, 75);
        // A square as high as the link, stretched: decoded to cover it.
        QTest::newRow("panel link") << "panellink" << Keys{{"width", "200"}, {"height", "70"}}
                                    << Keys{{"imagevalid", "Image"}, {"imagepath", large}} << QSize(93, 70);
        // Keys a third of the pad wide, their pictures three quarters of it;
        // the picture is set on the key.
        QTest::newRow("dialer key") << "dialer" << Keys{{"width", "186"}, {"height", "375"}} << Keys()
                                    << QSize(45, 34);
    }

    void largePictureOnASmallWidget()
    {
        QFETCH(QString, keyword);
        QFETCH(Keys, geometry);
        QFETCH(Keys, pictureKeys);
        QFETCH(QSize, decoded);

        QVERIFY(UArchive::instance()->extract(DemoArchive));
        QVERIFY(writeLargePicture());
        WImageBudget *budget = WImageBudget::instance();
        WidgetScene scene;
        WWidget *widget = scene.create(keyword);
        QVERIFY(widget);
        auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
        QVERIFY(root);
        root->setVisible(true);
        const auto processAll = [widget](const Keys &keys) {
            for (const auto &entry : keys) {
                QString name = entry.first;
                widget->process(name, entry.second);
            }
        };
        processAll(geometry);

        // The picture's QML Image: a dialer key's normal picture is set on
        // the key itself, as the dialer sets its own.
        QQuickItem *key = keyword == QLatin1String("dialer") ? keyOne(root) : nullptr;
        QQuickItem *image = firstImage(key ? key : root);
        QVERIFY(image);
        StatusRecorder recorder(image, largeUrl());

        // The widget's first pictures are decided (in turn, as a dialer lays
        // its keys out) and loaded.
        const auto settled = [image] { return image->property("status").toInt() != Loading; };
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        QVERIFY(QTest::qWaitFor(settled, patience()));
        const QSize before =
            image->property("source").toString().isEmpty() ? QSize() : image->property("sourceSize").toSize();
        const qint64 usedBefore = budget->usedBytes();

        processAll(pictureKeys);
        if (key)
            key->setProperty("imageNormal", largeUrl());
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(image), largeUrl(), patience());
        QVERIFY(QTest::qWaitFor(settled, patience()));

        // Loaded asynchronously: the Image was still loading after it was
        // handed the source.
        QCOMPARE(recorder.statuses.value(0), Loading);
        QCOMPARE(image->property("status").toInt(), Ready);
        // Decoded as drawn, not at its own size, and booked as decoded in
        // place of what it showed before.
        QCOMPARE(image->property("sourceSize").toSize(), decoded);
        QCOMPARE(implicitSizeOf(image), decoded);
        QCOMPARE(budget->usedBytes() - usedBefore,
                 WImageBudget::bytesOf(decoded) - WImageBudget::bytesOf(before));

        // Beyond the budget a new decode of the picture shows the
        // placeholder...
        AllowedWarnings refused(QStringLiteral("vantor.widgets"),
                                QStringLiteral("the panel's pictures need more than"));
        budget->setLimitBytes(1);
        root->setSize(root->size() * 1.5);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(image), QString::fromLatin1(WImage::FallbackSource),
                                  patience());
        QVERIFY(QTest::qWaitFor(settled, patience()));
        QCOMPARE(image->property("status").toInt(), Ready);
        QCOMPARE(implicitSizeOf(image), PlaceholderSize);

        // ...until room is freed: then it is decoded as drawn again.
        budget->setLimitBytes(WImageBudget::DefaultLimitBytes);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(image), largeUrl(), patience());
        QVERIFY(QTest::qWaitFor(settled, patience()));
        QCOMPARE(image->property("status").toInt(), Ready);
        // At the new drawn size (the QML image rounds one side of a fitted
        // decode on its own: a pixel either way).
        const QSize redecoded = image->property("sourceSize").toSize();
        const QSize shown = implicitSizeOf(image);
        QVERIFY2(qAbs(shown.width() - redecoded.width()) <= 1 &&
                     qAbs(shown.height() - redecoded.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        QVERIFY(redecoded.width() > decoded.width() && redecoded.width() < LargeSize.width() / 4);
    }

    // A picture without a path holds nothing and posts nothing when its item
    // moves or resizes: a panel's pictureless buttons are all scaled again at
    // every window resize. One that loses its picture lets its placement on
    // device pixels go as well.
    void pictureWithoutPathWaitsForNothing()
    {
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        WidgetScene scene;
        WWidget *widget = scene.create(QStringLiteral("button"));
        QVERIFY(widget);
        auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
        QVERIFY(root);
        root->setVisible(true);
        QQuickItem *image = firstImage(root);
        QVERIFY(image);
        WPicture *picture = pictureOf(image);
        QVERIFY(picture);
        auto *snap = picture->findChild<WPixelSnap *>();
        QVERIFY(snap);
        const auto pending = [picture] { return picture->isDecodePending() || picture->isSnapPending(); };
        const auto moveAndScale = [root] {
            root->setPosition(root->position() + QPointF(7.3, 3.6));
            root->setSize(root->size() * 1.5);
        };
        const auto showOff = [widget](const QString &path) {
            QString key = QStringLiteral("offimage");
            widget->process(key, path);
        };
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        QVERIFY(!pending());
        moveAndScale();
        QVERIFY(!pending());

        // With a picture, a move is put onto device pixels again...
        showOff(QStringLiteral("image/LinkToHomePanel.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!picture->source().isEmpty(), patience());
        QTRY_VERIFY_WITH_TIMEOUT(!pending() && image->property("status").toInt() == Ready, patience());
        moveAndScale();
        QVERIFY(pending());

        // ...and without one, nothing is.
        showOff(QString());
        QTRY_VERIFY_WITH_TIMEOUT(picture->source().isEmpty() && !pending(), patience());
        QVERIFY(snap->isIdentity());
        moveAndScale();
        QVERIFY(!pending());
    }

    // Every page of a panel is built, and decodes its pictures, and only one
    // is shown. When a picture of the page shown finds no room in the budget,
    // a picture of a hidden page decoded in the background (more than
    // MostPixelsDecodedAtOnce pixels of its own) gives its decode back; a
    // smaller one never does, so that showing its page needs no decode on
    // the GUI thread.
    void hiddenPicturesMakeRoomForThePageShown_data()
    {
        QTest::addColumn<QSize>("own");
        QTest::addColumn<bool>("givenBack");
        QTest::newRow("a large background") << QSize(1920, 1080) << true;
        QTest::newRow("a pixel beyond the pictures decoded at once") << QSize(257, 256) << true;
        QTest::newRow("as large as the pictures decoded at once") << QSize(256, 256) << false;
        QTest::newRow("an icon") << QSize(64, 64) << false;
    }

    void hiddenPicturesMakeRoomForThePageShown()
    {
        QFETCH(QSize, own);
        QFETCH(bool, givenBack);
        QCOMPARE(!WPicture::isDecodedAtOnce(own), givenBack);
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        WImageBudget *budget = WImageBudget::instance();
        const LimitRestorer restorer;
        WidgetScene scene;

        // Built on a hidden page without pressure: decoded, as shown ones.
        const QString hiddenName = QStringLiteral("image/LinkToHomePanel.png");
        const QString hiddenUrl = writePicture(hiddenName, own);
        const PagePicture hidden = buildPicture(scene, hiddenName, false);
        QVERIFY(hidden.picture);
        QVERIFY(QTest::qWaitFor(hidden.settled(), patience()));
        QVERIFY(!hidden.image->isVisible());
        QCOMPARE(shownPicture(hidden.image), hiddenUrl);
        QCOMPARE(hidden.image->property("status").toInt(), Ready);
        const qint64 hiddenBytes = WImageBudget::bytesOf(hidden.image->property("sourceSize").toSize());
        QVERIFY(hiddenBytes > 0);

        // A picture of the same size on the page shown, with no room left.
        const qint64 used = budget->usedBytes();
        budget->setLimitBytes(used);
        AllowedWarnings refused(QStringLiteral("vantor.widgets"),
                                QStringLiteral("the panel's pictures need more than"));
        const QString shownName = QStringLiteral("image/LinkToMixerPanel.png");
        const QString shownUrl = writePicture(shownName, own);
        const PagePicture shown = buildPicture(scene, shownName, true);
        QVERIFY(shown.picture);
        if (givenBack) {
            // The hidden one gave its decode back, without the placeholder.
            QTRY_COMPARE_WITH_TIMEOUT(shownPicture(shown.image), shownUrl, patience());
            QVERIFY(QTest::qWaitFor(shown.settled(), patience()));
            QCOMPARE(shown.image->property("status").toInt(), Ready);
            QVERIFY(!shown.picture->isRefusedByBudget());
            QCOMPARE(hidden.image->property("source").toString(), QString());
            QCOMPARE(budget->usedBytes(), used);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shown.picture->isRefusedByBudget(), patience());
            QCOMPARE(shownPicture(shown.image), QString::fromLatin1(WImage::FallbackSource));
            QCOMPARE(shownPicture(hidden.image), hiddenUrl);
            // Nothing given back: at most the placeholder booked.
            const qint64 now = budget->usedBytes();
            QVERIFY(now == used || now == used + WImageBudget::bytesOf(PlaceholderSize));
        }

        // Its page shown, the hidden one is decoded again as soon as there
        // is room.
        budget->setLimitBytes(WImageBudget::DefaultLimitBytes);
        hidden.widget->setVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(hidden.image), hiddenUrl, patience());
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(shown.image), shownUrl, patience());
        QVERIFY(QTest::qWaitFor(hidden.settled(), patience()));
        QCOMPARE(hidden.image->property("status").toInt(), Ready);
    }

    // A large picture of a hidden page that finds no room takes none from
    // others and shows nothing, not even the placeholder, until its page is
    // shown; then pictures of hidden pages make room for it.
    void hiddenLargePictureWithoutRoomWaitsForItsPage()
    {
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        WImageBudget *budget = WImageBudget::instance();
        const LimitRestorer restorer;
        WidgetScene scene;
        const QSize own(1920, 1080);
        const QString firstName = QStringLiteral("image/VantorRemoteLogo.png");
        const QString firstUrl = writePicture(firstName, own);
        const QString secondName = QStringLiteral("image/DemoPanelBackdrop.png");
        const QString secondUrl = writePicture(secondName, own);

        const PagePicture first = buildPicture(scene, firstName, true);
        QVERIFY(first.picture);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(first.image), firstUrl, patience());
        QVERIFY(QTest::qWaitFor(first.settled(), patience()));
        const qint64 used = budget->usedBytes();
        budget->setLimitBytes(used);

        const PagePicture second = buildPicture(scene, secondName, false);
        QVERIFY(second.picture);
        QVERIFY(QTest::qWaitFor(second.settled(), patience()));
        QCOMPARE(second.image->property("source").toString(), QString());
        QVERIFY(!second.picture->isRefusedByBudget());
        QCOMPARE(shownPicture(first.image), firstUrl);
        QCOMPARE(budget->usedBytes(), used);

        // The first page hidden keeps its decode while nothing needs room.
        first.widget->setVisible(false);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        QVERIFY(QTest::qWaitFor(first.settled(), patience()));
        QCOMPARE(shownPicture(first.image), firstUrl);
        QCOMPARE(budget->usedBytes(), used);

        // The second page shown: the first page's picture gives way.
        second.widget->setVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(second.image), secondUrl, patience());
        QVERIFY(QTest::qWaitFor(second.settled(), patience()));
        QCOMPARE(second.image->property("status").toInt(), Ready);
        QVERIFY(!second.picture->isRefusedByBudget());
        QCOMPARE(first.image->property("source").toString(), QString());
        QCOMPARE(budget->usedBytes(), used);
    }
};

VANTOR_TEST_MAIN(TestWPicture)
#include "tst_WPicture.moc"
