// The pictures of buttons, command buttons, text links, meter images, panel
// links and dialer keys, from their real QML files: a large picture on a small
// widget is decoded at the size it is drawn, loads without stalling the GUI
// thread, is booked in the panel's picture budget while shown, and beyond the
// budget shows the placeholder until room is freed. A large picture of a
// hidden page is not held decoded; a small one is.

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
#include "Widgets/WWidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QUrl>
#include <QtTest>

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

    // Every page of a panel is built and only one shown: a picture decoded
    // in the background (more than MostPixelsDecodedAtOnce pixels of its
    // own) holds nothing while its page is hidden, and decodes again when it
    // is shown; a smaller one stays decoded, so that showing its page needs
    // no decode on the GUI thread.
    void largePicturesOfHiddenPagesAreNotHeld_data()
    {
        QTest::addColumn<QSize>("own");
        QTest::addColumn<bool>("heldWhileHidden");
        QTest::newRow("a large background") << QSize(1920, 1080) << false;
        QTest::newRow("a pixel beyond the pictures decoded at once") << QSize(257, 256) << false;
        QTest::newRow("as large as the pictures decoded at once") << QSize(256, 256) << true;
        QTest::newRow("an icon") << QSize(64, 64) << true;
    }

    void largePicturesOfHiddenPagesAreNotHeld()
    {
        QFETCH(QSize, own);
        QFETCH(bool, heldWhileHidden);
        QCOMPARE(qint64(own.width()) * own.height() <= WPicture::MostPixelsDecodedAtOnce, heldWhileHidden);

        // An archive picture replaced by one of the size.
        QVERIFY(UArchive::instance()->extract(DemoArchive));
        const QString name = LargeName;
        const QString url = writePicture(name, own);
        QCOMPARE(url, largeUrl());
        WImageBudget *budget = WImageBudget::instance();
        WidgetScene scene;
        // The page: the application shows and hides its widgets
        // (CControl::setVisible()).
        WWidget *widget = scene.create(QStringLiteral("image"));
        QVERIFY(widget);
        auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
        QVERIFY(root);
        QVERIFY(!root->isVisible());
        QQuickItem *image = firstImage(root);
        QVERIFY(image);
        WPicture *picture = pictureOf(image);
        QVERIFY(picture);
        const auto settled = [image, picture] {
            return !picture->isDecodePending() && image->property("status").toInt() != Loading;
        };
        const qint64 usedBefore = budget->usedBytes();
        const int decodesBefore = WPictureProvider::decodeCount();
        for (const auto &[key, value] : Keys{{"width", "300"}, {"height", "200"}, {"path", name}}) {
            QString keyName = key;
            widget->process(keyName, value);
        }

        // Built on a hidden page.
        QVERIFY(QTest::qWaitFor(settled, patience()));
        if (heldWhileHidden) {
            QCOMPARE(shownPicture(image), url);
            QVERIFY(budget->usedBytes() > usedBefore);
        } else {
            QCOMPARE(image->property("source").toString(), QString());
            QCOMPARE(budget->usedBytes(), usedBefore);
            QCOMPARE(WPictureProvider::decodeCount(), decodesBefore);
        }

        // Shown: decoded as drawn and booked.
        widget->setVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(image), url, patience());
        QVERIFY(QTest::qWaitFor(settled, patience()));
        QCOMPARE(image->property("status").toInt(), Ready);
        const QSize decoded = image->property("sourceSize").toSize();
        QVERIFY(!decoded.isEmpty());
        const qint64 shownBytes = budget->usedBytes() - usedBefore;
        QCOMPARE(shownBytes, WImageBudget::bytesOf(decoded));

        // Hidden again: a large one gives its decode back; a small one
        // keeps it.
        widget->setVisible(false);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        QVERIFY(QTest::qWaitFor(settled, patience()));
        if (heldWhileHidden) {
            QCOMPARE(shownPicture(image), url);
            QCOMPARE(budget->usedBytes() - usedBefore, shownBytes);
        } else {
            QCOMPARE(image->property("source").toString(), QString());
            QCOMPARE(budget->usedBytes(), usedBefore);
        }

        // Shown once more: the same decode again.
        widget->setVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(image), url, patience());
        QVERIFY(QTest::qWaitFor(settled, patience()));
        QCOMPARE(image->property("status").toInt(), Ready);
        QCOMPARE(image->property("sourceSize").toSize(), decoded);
        QCOMPARE(budget->usedBytes() - usedBefore, shownBytes);
    }
};

VANTOR_TEST_MAIN(TestWPicture)
#include "tst_WPicture.moc"
