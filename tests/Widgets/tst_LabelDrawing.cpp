// What labels draw, pixel by pixel: a table keeps its cells' text inside its
// frame at every alignment, and a picture named relative to the panel's
// folder shows that picture, while a name leading out of the folder reads
// nothing. A picture named a thousand times is decoded once, at the size it
// is drawn at, in labels, captions and links alike.

#include "DrawnColours.h"
#include "FakeHardwareNode.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WLabel.h"
#include "Widgets/WPictureProvider.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QColor FrameColour(0xff, 0, 0);
const QColor TextColour(0, 0, 0xff);
const QColor PictureColour(0, 0xc0, 0);

// Clearly one of the colours, not a blend of its edge with the background.
bool isText(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 90 && qGreen(pixel) < 90;
}

// A label of QmlLabel.qml in a shown window.
struct DrawnLabel
{
    DrawnLabel()
    {
        label = qobject_cast<WLabel *>(scene.create(QStringLiteral("label")));
        root = label ? qobject_cast<QQuickItem *>(label->getWidget()) : nullptr;
        control.setTitle(QStringLiteral("Caption"));
        control.setType(QStringLiteral("Label"));
        if (label) {
            label->setParent(&control);
            label->setType(QStringLiteral("label"));
        }
        scene.window()->resize(480, 360);
    }

    void process(const QString &key, const QString &value)
    {
        QString name = key;
        label->process(name, value);
    }

    bool show()
    {
        root->setVisible(true);
        scene.window()->show();
        return QTest::qWaitForWindowExposed(scene.window(), patience());
    }

    // The window's pixels, and where the label lies in them.
    QImage grab(QRect *area) const
    {
        const QImage image = scene.window()->grabWindow();
        const qreal ratio = image.width() / qreal(scene.window()->width());
        const QRectF scene = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        *area =
            QRectF(scene.topLeft() * ratio, scene.size() * ratio).toAlignedRect().intersected(image.rect());
        return image;
    }

    WidgetScene scene{true};
    CControl control;
    WLabel *label = nullptr;
    QQuickItem *root = nullptr;
};

// Whether a frame pixel lies in `image` from `from` on, in steps of `step`,
// before the edge of `within`.
bool frameAlong(const QImage &image, QPoint from, QPoint step, const QRect &within)
{
    for (QPoint at = from + step; within.contains(at); at += step) {
        if (isRedPixel(image.pixel(at)))
            return true;
    }
    return false;
}

} // namespace

class TestLabelDrawing : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        WDelegate::instance()->setPath(QString());
        verifyPicturesGivenBack();
    }

    void tableCellsStayInsideTheirFrames_data()
    {
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("width");
        const QList<QPair<const char *, int>> verticals{
            {"top", Qt::AlignTop}, {"centre", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}};
        for (const char *align : {"left", "center", "right"}) {
            for (const auto &vertical : verticals) {
                // As wide as a panel's caption, and narrower than the table.
                for (int width : {200, 50})
                    QTest::addRow("%s %s %d wide", align, vertical.first, width)
                        << QString::fromLatin1(align) << vertical.second << width;
            }
        }
    }

    // Every pixel of the cells' text lies between frame lines on all four
    // sides, whatever the label's alignment and however wide it is.
    void tableCellsStayInsideTheirFrames()
    {
        QFETCH(QString, align);
        QFETCH(int, vertical);
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        DrawnLabel drawn;
        QVERIFY(drawn.label);
        drawn.process(QStringLiteral("x"), QStringLiteral("150"));
        drawn.process(QStringLiteral("y"), QStringLiteral("40"));
        drawn.process(QStringLiteral("width"), QString::number(width));
        drawn.process(QStringLiteral("height"), QStringLiteral("200"));
        drawn.process(QStringLiteral("align"), align);
        drawn.process(QStringLiteral("color"), TextColour.name());
        drawn.process(QStringLiteral("text"),
                      QStringLiteral("<table border=\"1\" style=\"border-style:solid; border-color:%1\">"
                                     "<tr><td>Alpha</td><td>Beta</td></tr>"
                                     "<tr><td>Gamma</td><td>Delta</td></tr></table>")
                          .arg(FrameColour.name()));
        drawn.root->setProperty("textSize", 14);
        drawn.root->setProperty("verticalAlignment", vertical);
        QVERIFY(drawn.show());

        QRect label;
        const QImage image = drawn.grab(&label);
        // The table may stand out of a narrow label: it is looked for in the
        // whole window.
        const QRect window = image.rect();
        int textPixels = 0;
        QStringList outside;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!isText(image.pixel(x, y)))
                    continue;
                ++textPixels;
                const QPoint at(x, y);
                if (!frameAlong(image, at, QPoint(-1, 0), window) ||
                    !frameAlong(image, at, QPoint(1, 0), window) ||
                    !frameAlong(image, at, QPoint(0, -1), window) ||
                    !frameAlong(image, at, QPoint(0, 1), window))
                    outside << QStringLiteral("(%1, %2)").arg(x).arg(y);
            }
        }
        QVERIFY2(textPixels > 40, qPrintable(QStringLiteral("%1 text pixels").arg(textPixels)));
        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        if (!grabs.isEmpty()) {
            QDir().mkpath(grabs);
            image.save(QDir(grabs).filePath(
                QStringLiteral("label-table-%1-%2-%3.png").arg(align).arg(vertical).arg(width)));
        }
        QVERIFY2(outside.isEmpty(),
                 qPrintable(
                     QStringLiteral("%1 of %2 text pixels outside the frame lines, first %3; label at %4,%5 "
                                    "%6x%7")
                         .arg(outside.size())
                         .arg(textPixels)
                         .arg(outside.value(0))
                         .arg(label.x())
                         .arg(label.y())
                         .arg(label.width())
                         .arg(label.height())));
    }

    void panelPictures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("shown");
        QTest::newRow("beside the panel, in a folder") << "image/logo.png" << true;
        QTest::newRow("with Windows separators") << "image\\logo.png" << true;
        QTest::newRow("up out of the folder") << "../outside.png" << false;
        QTest::newRow("up out, spelt with references") << "image/%2e%2e/%2e%2e/outside.png" << false;
        QTest::newRow("absolute") << "@OUTSIDE@" << false;
        QTest::newRow("a link leading out") << "image/link.png" << false;
        QTest::newRow("missing") << "image/missing.png" << false;
    }

    // A picture named relative to the panel's folder is that folder's
    // picture; a name that leads out of the folder, or names nothing, shows
    // the default picture, and no picture outside the folder is read.
    void panelPictures()
    {
        QFETCH(QString, source);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("panel/image")));
        QImage picture(24, 24, QImage::Format_RGB32);
        picture.fill(PictureColour);
        const QString outside = dir.filePath(QStringLiteral("outside.png"));
        QVERIFY(picture.save(dir.filePath(QStringLiteral("panel/image/logo.png"))));
        QVERIFY(picture.save(outside));
        QVERIFY(QFile::link(outside, dir.filePath(QStringLiteral("panel/image/link.png"))));
        WDelegate::instance()->setPath(dir.filePath(QStringLiteral("panel/Panel.cpf")));
        source.replace(QLatin1String("@OUTSIDE@"), outside);
        if (!shown)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral(
                                     "^Widget text: the picture .* is no picture of the panel's folder")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        DrawnLabel drawn;
        QVERIFY(drawn.label);
        drawn.process(QStringLiteral("x"), QStringLiteral("20"));
        drawn.process(QStringLiteral("y"), QStringLiteral("20"));
        drawn.process(QStringLiteral("width"), QStringLiteral("120"));
        drawn.process(QStringLiteral("height"), QStringLiteral("60"));
        drawn.process(QStringLiteral("text"), QStringLiteral("<img src=\"%1\">").arg(source.toHtmlEscaped()));
        const QString text = drawn.root->property("text").toString();
        QCOMPARE(text.contains(QLatin1String(WImage::FallbackSource)), !shown);
        QVERIFY2(!text.contains(QLatin1String("outside.png")), qPrintable(text));
        QVERIFY(drawn.show());

        QRect label;
        int green = 0;
        // The picture may come a frame after the window shows.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage image = drawn.grab(&label);
                green = 0;
                for (int y = label.top(); y <= label.bottom(); ++y) {
                    for (int x = label.left(); x <= label.right(); ++x)
                        green += isPictureGreenPixel(image.pixel(x, y)) ? 1 : 0;
                }
                const qreal ratio = image.width() / qreal(drawn.scene.window()->width());
                return shown ? green >= int(20 * 20 * ratio * ratio) : true;
            }(),
            patience());
        if (!shown)
            QCOMPARE(green, 0);
    }

    void aPictureNamedOftenIsDecodedOnce_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("count");
        const QString file = QStringLiteral("image/pic.png");
        QTest::newRow("label") << "label"
                               << "text" << file << 1000;
        // A data: URL is read whole with its text: as often as a text
        // within its bounds holds it.
        QTest::newRow("label, a data: picture") << "label"
                                                << "text"
                                                << "data" << 100;
        QTest::newRow("button caption") << "button"
                                        << "title" << file << 1000;
        QTest::newRow("text link") << "textlink"
                                   << "text" << file << 1000;
        QTest::newRow("panel link") << "panellink"
                                    << "text" << file << 1000;
    }

    // A thousand image tags naming one picture of 512 x 512 pixels at 4 x 4
    // (a hundred of a data: picture), each in a paragraph of its own (a
    // thousand on one line are refused, as Qt's parser goes back over the
    // line for each):
    // the picture is read and reduced once, to the size it is drawn at, and
    // the budget books that one decode.
    void aPictureNamedOftenIsDecodedOnce()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, key);
        QFETCH(QString, source);
        QFETCH(int, count);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("panel/image")));
        QImage picture(512, 512, QImage::Format_RGB32);
        picture.fill(PictureColour);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("panel/image/pic.png"))));
        WDelegate::instance()->setPath(dir.filePath(QStringLiteral("panel/Panel.cpf")));
        if (source == QLatin1String("data")) {
            QByteArray png;
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
            source = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        }
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        WidgetScene scene(true);
        scene.window()->resize(480, 360);
        CControl control;
        FakeHardwareNode node(QStringLiteral("Node"));
        WWidget *widget = scene.create(keyword);
        QVERIFY(widget);
        auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
        widget->setParent(&control);
        widget->setType(keyword);
        widget->setNode(&node);
        const auto process = [widget](const QString &name, const QString &value) {
            QString keyName = name;
            widget->process(keyName, value);
        };
        process(QStringLiteral("x"), QStringLiteral("10"));
        process(QStringLiteral("y"), QStringLiteral("10"));
        process(QStringLiteral("width"), QStringLiteral("400"));
        process(QStringLiteral("height"), QStringLiteral("60"));
        const int decodesBefore = WPictureProvider::decodeCount();
        process(
            key,
            QStringLiteral("<p><img src=\"%1\" width=\"4\" height=\"4\"></p>").arg(source).repeated(count));
        root->setVisible(true);
        scene.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window(), patience()));
        // Drawn once the picture shows in the window.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage image = scene.window()->grabWindow();
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (isPictureGreenPixel(image.pixel(x, y)))
                            return true;
                    }
                }
                return false;
            }(),
            patience());
        QCOMPARE(WPictureProvider::decodeCount() - decodesBefore, 1);
        const int side = qRound(4 * scene.window()->effectiveDevicePixelRatio());
        QCOMPARE(WImageBudget::instance()->textUsedBytes(), WImageBudget::bytesOf(QSize(side, side)));
    }
};

VANTOR_TEST_MAIN(TestLabelDrawing)
#include "tst_LabelDrawing.moc"
