// The decoder of the panel's pictures: a reduction in premultiplied alpha at
// exactly the size its source names, and nothing read but local files and
// resources that a picture of the panel admitted at that size.

#include "TestEnvironment.h"

#include "Widgets/WPictureProvider.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// A palette picture: an opaque white square on pixels that are transparent
// and black, as paint programs save them.
QImage whiteSquareOnTransparentBlack(int side)
{
    QImage picture(side, side, QImage::Format_Indexed8);
    picture.setColorTable({qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 255)});
    picture.fill(0);
    for (int y = side / 4; y < side * 3 / 4; ++y) {
        for (int x = side / 4; x < side * 3 / 4; ++x)
            picture.setPixel(x, y, 1);
    }
    return picture;
}

// What the provider is asked for by an image showing `source`.
QString idOf(const QString &source)
{
    return source.mid(QStringLiteral("image://%1/").arg(QLatin1String(WPictureProvider::Id)).size());
}

const QRegularExpression
    NotDecoded(QStringLiteral("Picture: .* is not decoded at .* no picture of the panel"));

} // namespace

class TestWPictureProvider : public QObject
{
    Q_OBJECT

private slots:
    // Every pixel the reduction covers at all is white: the black of the
    // transparent pixels does not darken the edges.
    void reducesWithoutDarkFringes_data()
    {
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("96 to 30") << QSize(30, 30);
        QTest::newRow("96 to 61") << QSize(61, 61);
        QTest::newRow("96 to 45 by 20") << QSize(45, 20);
    }

    void reducesWithoutDarkFringes()
    {
        QFETCH(QSize, decoded);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("square.png"));
        QVERIFY(whiteSquareOnTransparentBlack(96).save(file, "PNG"));

        WPictureProvider provider;
        const int holder = 0;
        const QString source = WPictureProvider::admit(&holder, file, decoded);
        QCOMPARE(source, WPictureProvider::sourceFor(file, decoded));
        QCOMPARE(WPictureProvider::pictureUrlOf(source), QUrl::fromLocalFile(file).toString());
        // The image asks for the size times its device pixel ratio: the
        // source's size holds.
        QSize size;
        const QImage picture = provider.requestImage(idOf(source), &size, decoded * 2);
        WPictureProvider::withdraw(&holder);
        QCOMPARE(picture.size(), decoded);
        QCOMPARE(size, decoded);
        const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < straight.height(); ++y) {
            for (int x = 0; x < straight.width(); ++x) {
                const QRgb pixel = straight.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                ++covered;
                QVERIFY2(qRed(pixel) >= 250 && qGreen(pixel) >= 250 && qBlue(pixel) >= 250,
                         qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(pixel, 8, 16)));
            }
        }
        QVERIFY(covered > 0);
    }

    // A source is decoded only while a picture of the panel admits that
    // file at that size: a text may name any file of the machine at any
    // size, and no one booked that decode.
    void decodesOnlyWhatAPictureAdmitted()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("square.png"));
        QVERIFY(whiteSquareOnTransparentBlack(96).save(file, "PNG"));
        const QString resource = QStringLiteral(":/images/default.png");
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        WPictureProvider provider;
        QSize size;

        QTest::ignoreMessage(QtWarningMsg, NotDecoded);
        QVERIFY(provider.requestImage(idOf(WPictureProvider::sourceFor(file, QSize(30, 30))), &size, {})
                    .isNull());
        QTest::ignoreMessage(QtWarningMsg, NotDecoded);
        QVERIFY(
            provider.requestImage(idOf(WPictureProvider::sourceFor(resource, QSize(8000, 8000))), &size, {})
                .isNull());

        const int first = 0;
        const int second = 0;
        WPictureProvider::admit(&first, file, QSize(30, 30));
        WPictureProvider::admit(&second, file, QSize(30, 30));
        QCOMPARE(
            provider.requestImage(idOf(WPictureProvider::sourceFor(file, QSize(30, 30))), &size, {}).size(),
            QSize(30, 30));
        // Admitted at one size, the file is not decoded at another.
        QTest::ignoreMessage(QtWarningMsg, NotDecoded);
        QVERIFY(provider.requestImage(idOf(WPictureProvider::sourceFor(file, QSize(8000, 8000))), &size, {})
                    .isNull());

        // Held while any picture admits it; once the last one has withdrawn
        // it, an image still loading it gets nothing, and no warning.
        WPictureProvider::withdraw(&first);
        QVERIFY(WPictureProvider::isAdmitted(file, QSize(30, 30)));
        WPictureProvider::admit(&second, file, QSize(20, 20));
        QVERIFY(!WPictureProvider::isAdmitted(file, QSize(30, 30)));
        QVERIFY(provider.requestImage(idOf(WPictureProvider::sourceFor(file, QSize(30, 30))), &size, {})
                    .isNull());
        QCOMPARE(
            provider.requestImage(idOf(WPictureProvider::sourceFor(file, QSize(20, 20))), &size, {}).size(),
            QSize(20, 20));
        WPictureProvider::withdraw(&second);
        QVERIFY(!WPictureProvider::isAdmitted(file, QSize(20, 20)));
    }

    // Only sources naming a size and a local file or resource are read.
    void readsOnlyLocalPictures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("local file") << "image://vantorpicture/30x30/file/tmp/a b/key.png" << true;
        QTest::newRow("resource") << "image://vantorpicture/30x20/qrc/images/ledOn.png" << true;
        QTest::newRow("another provider") << "image://other/30x30/file/tmp/key.png" << false;
        QTest::newRow("another kind") << "image://vantorpicture/30x30/http/127.0.0.1/key.png" << false;
        QTest::newRow("no size") << "image://vantorpicture/file/tmp/key.png" << false;
        QTest::newRow("size beyond the bound") << "image://vantorpicture/9000x30/file/tmp/key.png" << false;
        QTest::newRow("empty size") << "image://vantorpicture/0x30/file/tmp/key.png" << false;
        QTest::newRow("file URL") << "file:///tmp/key.png" << false;
    }

    void readsOnlyLocalPictures()
    {
        QFETCH(QString, source);
        QFETCH(bool, accepted);
        QString file;
        QSize size;
        QCOMPARE(WPictureProvider::parse(source, &file, &size), accepted);
        if (accepted)
            QCOMPARE(WPictureProvider::sourceFor(file, size), QUrl(source).toString());
    }
};

VANTOR_TEST_MAIN(TestWPictureProvider)
#include "tst_WPictureProvider.moc"
