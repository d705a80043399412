// A label's markup is drawn at the label's scale, as its own font is: its
// picture and its table keep their size against its text at every panel
// scale and device pixel ratio (the test runs at ratio 1, and again at 1.5,
// 2 and 3: tst_LabelScaling.cmake), and the picture is decoded at the device
// pixels it is drawn on.

#include "DrawnColours.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WLabel.h"
#include "Widgets/WPictureProvider.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QColor BorderColour(0xff, 0, 0);
const QColor TextColour(0, 0, 0xff);
const QColor PictureColour(0, 0xc0, 0);

bool isText(QRgb pixel)
{
    return qBlue(pixel) > 120 && qRed(pixel) < 120 && qGreen(pixel) < 120;
}

// The rows (or columns) of `image` in which `is` holds for some pixel.
template <typename Is> QPair<int, int> extentOf(const QImage &image, Is is, bool rows)
{
    int first = -1;
    int last = -1;
    const int lines = rows ? image.height() : image.width();
    const int across = rows ? image.width() : image.height();
    for (int line = 0; line < lines; ++line) {
        for (int at = 0; at < across; ++at) {
            if (is(rows ? image.pixel(at, line) : image.pixel(line, at))) {
                if (first < 0)
                    first = line;
                last = line;
                break;
            }
        }
    }
    return {first, last};
}

// The label's file size (as a panel file gives it) and its pictures' and
// borders' lengths.
constexpr int LabelHeight = 40;
constexpr int PictureSide = 20;
constexpr int Border = 3;

} // namespace

class TestLabelScaling : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        WDelegate::instance()->setPath(QString());
        verifyPicturesGivenBack();
    }

    void pictureAndTableFollowTheText_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("panel at 0.6") << 0.6;
        QTest::newRow("panel at 1") << 1.0;
        QTest::newRow("panel at 2") << 2.0;
    }

    // The picture is as high as the label's font is large at every scale,
    // and the table's border as thick against it; the picture is decoded at
    // the device pixels it covers.
    void pictureAndTableFollowTheText()
    {
        QFETCH(qreal, scale);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("panel/image")));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(PictureColour);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("panel/image/pic.png"))));
        WDelegate::instance()->setPath(dir.filePath(QStringLiteral("panel/Panel.cpf")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        WidgetScene scene(true);
        scene.window()->resize(640, 400);
        CControl control;
        control.setTitle(QStringLiteral("Caption"));
        control.setType(QStringLiteral("Label"));
        auto *label = qobject_cast<WLabel *>(scene.create(QStringLiteral("label")));
        QVERIFY(label);
        auto *root = qobject_cast<QQuickItem *>(label->getWidget());
        label->setParent(&control);
        label->setType(QStringLiteral("label"));
        const auto process = [label](const QString &key, const QString &value) {
            QString name = key;
            label->process(name, value);
        };
        process(QStringLiteral("x"), QStringLiteral("20"));
        process(QStringLiteral("y"), QStringLiteral("20"));
        process(QStringLiteral("width"), QStringLiteral("280"));
        process(QStringLiteral("height"), QString::number(LabelHeight));
        process(QStringLiteral("color"), TextColour.name());
        process(QStringLiteral("text"),
                QStringLiteral("<table border=\"%1\" cellpadding=\"6\" style=\"border-style:solid; "
                               "border-color:%2\"><tr><td>Ag <img src=\"image/pic.png\" width=\"%3\" "
                               "height=\"%3\"></td></tr></table>")
                    .arg(Border)
                    .arg(BorderColour.name())
                    .arg(PictureSide));
        // As the panel is scaled to its window.
        label->scale(float(scale), true);
        root->setVisible(true);
        scene.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window(), patience()));

        const qreal ratio = scene.window()->effectiveDevicePixelRatio();
        const qreal fontPixels = root->property("textSize").toReal() * ratio;
        QCOMPARE(root->property("textSize").toReal(), LabelHeight * 0.5 * scale);
        const int side = qRound(qRound(PictureSide * scale) * ratio);
        QVERIFY2(root->property("text").toString().contains(WPictureProvider::sourceFor(
                     QDir(dir.filePath(QStringLiteral("panel/image"))).canonicalPath() +
                         QStringLiteral("/pic.png"),
                     QSize(side, side))),
                 qPrintable(root->property("text").toString()));

        QImage image;
        QPair<int, int> rows;
        // The picture may come a frame after the window shows.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                image = scene.window()->grabWindow();
                rows = extentOf(image, isPictureGreenPixel, true);
                return rows.first >= 0;
            }(),
            patience());
        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        if (!grabs.isEmpty()) {
            QDir().mkpath(grabs);
            image.save(
                QDir(grabs).filePath(QStringLiteral("label-scaled-%1-ratio-%2.png").arg(scale).arg(ratio)));
        }
        const QPair<int, int> columns = extentOf(image, isPictureGreenPixel, false);
        const int pictureRows = rows.second - rows.first + 1;
        const int pictureColumns = columns.second - columns.first + 1;
        const QString drawn = QStringLiteral("picture %1 x %2 device pixels, font %3 device pixels")
                                  .arg(pictureColumns)
                                  .arg(pictureRows)
                                  .arg(fontPixels);
        // As large against the font as at scale 1: the font is as large as
        // the picture there.
        QVERIFY2(qAbs(pictureRows - fontPixels * PictureSide / (LabelHeight * 0.5)) <= 1.5,
                 qPrintable(drawn));
        QVERIFY2(qAbs(pictureColumns - pictureRows) <= 1, qPrintable(drawn));
        // Against the letters drawn: "Ag" stands about as high as the font.
        const QPair<int, int> text = extentOf(image, isText, true);
        const int textRows = text.second - text.first + 1;
        QVERIFY2(text.first >= 0 && pictureRows >= 0.85 * textRows && pictureRows <= 1.4 * textRows,
                 qPrintable(drawn + QStringLiteral(", letters %1 rows").arg(textRows)));

        // The table's outer border, across the picture's middle row.
        const int middle = (rows.first + rows.second) / 2;
        int left = 0;
        while (left < image.width() && !isRedPixel(image.pixel(left, middle)))
            ++left;
        int thickness = 0;
        while (left + thickness < image.width() && isRedPixel(image.pixel(left + thickness, middle)))
            ++thickness;
        // In whole logical pixels, as Qt lays out a table.
        const qreal border = qMax(1, qRound(Border * scale)) * ratio;
        QVERIFY2(thickness > 0 && qAbs(thickness - border) <= 1,
                 qPrintable(QStringLiteral("border %1 device pixels, %2 wanted").arg(thickness).arg(border)));
    }
};

VANTOR_TEST_MAIN(TestLabelScaling)
#include "tst_LabelScaling.moc"
