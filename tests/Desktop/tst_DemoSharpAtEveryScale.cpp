// The demo's controls as a user with a high-density screen sees them. Run at
// the device pixel ratio the environment gives (QT_SCALE_FACTOR: 1, 1.25,
// 1.5, 2, 2.5 and 3, see tst_DemoSharpAtEveryScale.cmake), on every panel,
// in the Light and the Dark skin:
// - every border of a button, command button, panel link, drop list, frame
//   and level-buttons body shows a row and a column of its own colour;
// - every dialer key picture matches a smooth reduction of its source to the
//   device pixels it is painted on, laid over what is drawn behind it, and
//   its edges lie on whole pixels of the window's surface: the graphics
//   renderers stretch the scene over the surface, whose size is rounded, so
//   that at a fractional ratio a picture placed on the ratio's own grid lands
//   between pixels (run once more on such a renderer that draws nothing,
//   where only this placement is looked at);
// - the level buttons' triangles stay outlines, not filled shapes;
// - the combination swatches stay inside their plate, and the plate covers
//   no pixel that another control's text draws (its glyphs as the font draws
//   them, not the box the font reserves for the line: Nimbus Sans, which
//   draws "Helvetica" where the URW fonts are installed, reserves far more
//   above its glyphs than DejaVu Sans); they keep their touch size of a
//   ratio-1 screen (a plate 35 device pixels high, a fill of 19 inside the
//   selected swatch's frame) wherever the panel leaves them the room, and
//   the selected swatch's frame shows, as at ratio 1, a line of 2 device
//   pixels on every side of a square fill;
// - all tick marks of a meter scale are equally thick, and start and end on
//   whole pixels of the window's surface (also on the renderer that draws
//   nothing).
// - at the screen's own resolution the window keeps its physical size, so
//   at every ratio the controls show what they show at ratio 1, in the same
//   device pixels within one: the
//   meter image's picture, the fader knob's white centre (counted on
//   screen), the text links' ring, the room boxes' line and corners, the
//   frames' corners and the level buttons' triangle lines;
// - with the hint beneath the swatches moved up into the plate's given
//   height, the plate grows over none of its text;
// - the proxy dialog's text field, opened over the panel, has an outline of
//   one device pixel, as at ratio 1.
// Once more in the Light skin on a screen that reports 60 dots per inch, where
// the panel is laid out at a smaller scale (thin borders, small level buttons),
// and at the resolution the screen itself reports (in both skins).
// Only what lies inside the window is looked at.
//
// With VANTOR_TEST_GRABS naming a folder, each panel is saved there as
// <skin>-<dpi>dpi-<panel>.png, with four-times enlarged crops of the controls.

#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "SceneGeometry.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Ready = 1; // Image.Ready

// A border pixel drawn in its colour differs from it by this at most (per
// channel); a line smeared over two pixel rows differs by far more.
constexpr int BorderTolerance = 8;
// The share of a border row (corners left out) that must show its colour.
constexpr double BorderRowShare = 0.9;
// The mean difference (0..255) a key picture may show against its expected pixels.
constexpr double MostPictureDifference = 1.0;
// A triangle's outline covers at most this share of the triangle: a filled
// triangle covers all of it.
constexpr double MostOutlineShare = 0.7;
// The touch size of the combination swatches, in device pixels.
constexpr double LeastPlateHeight = 35.0;
constexpr double LeastSwatchFill = 19.0;
// The selected swatch's frame line beyond the fill, in device pixels (the
// frame's 2 pixels of a ratio-1 screen), and how far a fill pixel may differ
// from the fill's middle (the panel's backdrop shows through).
constexpr int SwatchFrameLine = 2;
constexpr int FillTolerance = 16;
// A pixel differing from another by more than this (per channel) shows
// something drawn there.
constexpr int InkTolerance = 8;
// Rounding of a length in device pixels.
constexpr double SizeTolerance = 0.5;

// What the demo shows at ratio 1 at the screen's own resolution, in device
// pixels: the window keeps its physical size, so at every ratio the same,
// within a pixel.
struct RatioOneSize
{
    const char *what;
    double pixels;
};
const RatioOneSize RatioOneSizes[] = {
    {"meter image width", 75}, {"meter image height", 19}, {"knob", 31},
    {"knob centre", 24},       {"text link ring", 2},      {"room box line", 1},
    {"room box corner", 3},    {"frame corner", 5},        {"triangle line", 3},
};
constexpr double MostSizeDifference = 1.0;

// The control file that declares an item ("QmlButton.qml"...).
QString declaringFile(const QQuickItem *item)
{
    const QQmlContext *context = qmlContext(item);
    return context ? QFileInfo(context->baseUrl().path()).fileName() : QString();
}

// Every item drawn below `item` (in the item tree: a repeater's items are
// not the QObject children of the items they are drawn in).
void collectDrawn(QQuickItem *item, QList<QQuickItem *> &items)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible() || child->opacity() <= 0.0)
            continue;
        items.append(child);
        collectDrawn(child, items);
    }
}

// The items drawn below `root` that one of `files` declares.
QList<QQuickItem *> shownItemsOf(QQuickItem *root, const QStringList &files)
{
    QList<QQuickItem *> drawn;
    collectDrawn(root, drawn);
    QList<QQuickItem *> found;
    for (QQuickItem *item : std::as_const(drawn)) {
        if (item->width() > 0 && item->height() > 0 && files.contains(declaringFile(item)))
            found.append(item);
    }
    return found;
}

// The device pixels an item's rectangle covers.
QRect devicePixels(const QQuickItem *item, const QRectF &local, qreal ratio)
{
    const QRectF scene = item->mapRectToScene(local);
    return QRect(QPoint(qRound(scene.left() * ratio), qRound(scene.top() * ratio)),
                 QPoint(qRound(scene.right() * ratio) - 1, qRound(scene.bottom() * ratio) - 1));
}

QRect devicePixels(const QQuickItem *item, qreal ratio)
{
    return devicePixels(item, QRectF(QPointF(0, 0), item->size()), ratio);
}

bool near(QRgb a, const QColor &b, int tolerance)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Whether one of the rows (or columns) from `from` to `to` shows `colour`
// along the middle of `span`.
bool hasLineOf(const QImage &image, const QColor &colour, int from, int to, int spanFrom, int spanTo,
               bool rows)
{
    for (int line = from; line <= to; ++line) {
        int matching = 0;
        const int length = spanTo - spanFrom + 1;
        for (int at = spanFrom; at <= spanTo; ++at) {
            const QPoint point = rows ? QPoint(at, line) : QPoint(line, at);
            if (image.rect().contains(point) && near(image.pixel(point), colour, BorderTolerance))
                ++matching;
        }
        if (length > 0 && matching >= BorderRowShare * length)
            return true;
    }
    return false;
}

// Where a fitted, centred QML Image paints (at whole-unit offsets, as
// QQuickImage places it).
QRectF paintedRect(const QQuickItem *image)
{
    const qreal width = image->property("paintedWidth").toReal();
    const qreal height = image->property("paintedHeight").toReal();
    return QRectF(int((image->width() - width) / 2), int((image->height() - height) / 2), width, height);
}

double meanDifference(const QImage &shown, const QImage &expected)
{
    qint64 total = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            total +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    return double(total) / (3.0 * qMax(1, shown.width() * shown.height()));
}

// A cell of the level buttons' triangular look: it holds the outline shape.
bool isTriangleCell(const QQuickItem *cell)
{
    if (!cell->property("up").isValid())
        return false;
    const auto children = cell->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [](const QQuickItem *child) { return child->inherits("QQuickShape"); });
}

// How far from a whole pixel an edge of a picture drawn 1:1 may lie.
constexpr double MostEdgeOffset = 0.02;

bool onWholePixel(qreal position)
{
    return std::abs(position - std::round(position)) <= MostEdgeOffset;
}

// What each check looked at over the whole run, so that none passes by
// finding nothing.
struct Counts
{
    int borders = 0;
    int keys = 0;
    int placedKeys = 0;
    int placedTicks = 0;
    int triangles = 0;
    int swatches = 0;
    // Texts beside a plate whose drawn pixels were looked at.
    int textsBesidePlates = 0;
    int selectedFrames = 0;
    int proxyFields = 0;
    int ticks = 0;
    int sizes = 0;
};

} // namespace

class TestDemoSharpAtEveryScale : public QObject
{
    Q_OBJECT

private:
    QQuickWindow *m_view = nullptr;
    QImage m_shown;
    qreal m_ratio = 1.0;
    QString m_panel;
    // Whether the panel leaves the swatches the room of their touch size.
    bool m_swatchesHaveRoom = true;
    // Whether the panel is the demo as it stands at the screen's own
    // resolution, whose sizes at ratio 1 are known.
    bool m_sizesKnown = false;
    Counts m_counts;

    // Lets the panel take the screen's own resolution; the screen's size stays pinned.
    static void unpinResolution()
    {
        const QSize screen = UScreenMetrics::primaryScreenSize();
        UScreenMetrics::unpin();
        UScreenMetrics::pinPrimaryScreenSize(screen);
    }

    // Whether the renderer draws pixels that can be read back.
    bool drawsPixels() const
    {
        const QSGRendererInterface *renderer = m_view->rendererInterface();
        return !renderer || renderer->graphicsApi() != QSGRendererInterface::Null;
    }

    // The surface pixels one scene unit covers, per axis: the graphics
    // renderers stretch the scene over the whole surface,
    // the software renderer paints at the ratio.
    QSizeF surfaceGrid() const
    {
        const QSGRendererInterface *renderer = m_view->rendererInterface();
        if (!renderer || !QSGRendererInterface::isApiRhiBased(renderer->graphicsApi()))
            return QSizeF(m_ratio, m_ratio);
        const QSize surface = m_view->size() * m_ratio; // rounded, as the swap chain is sized
        return QSizeF(qreal(surface.width()) / m_view->width(), qreal(surface.height()) / m_view->height());
    }

    bool inWindow(const QRect &pixels) const { return !pixels.isEmpty() && m_shown.rect().contains(pixels); }

    // With VANTOR_TEST_GRABS set, the pixels around a control, four times
    // enlarged, as <panel>-<what>.png.
    void saveCrop(const QString &what, const QRect &pixels) const
    {
        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        if (grabs.isEmpty())
            return;
        const QImage crop = m_shown.copy(pixels.adjusted(-4, -4, 4, 4));
        crop.scaled(crop.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(QDir(grabs).filePath(QStringLiteral("%1-%2.png").arg(m_panel, what)));
    }

    QString where(const QQuickItem *item, const QRect &pixels) const
    {
        return QStringLiteral("%1: %2 %3 at %4,%5 %6x%7")
            .arg(m_panel, declaringFile(item), item->objectName())
            .arg(pixels.x())
            .arg(pixels.y())
            .arg(pixels.width())
            .arg(pixels.height());
    }

    // A border shows a row of its colour at its top or bottom edge and a
    // column at its left or right edge (corners left out).
    QStringList checkBorders()
    {
        QStringList faults;
        // (The level buttons' own border lies under the demo's pictures.)
        const QStringList files{QStringLiteral("QmlButton.qml"), QStringLiteral("QmlCmdButton.qml"),
                                QStringLiteral("QmlPanelLink.qml"), QStringLiteral("QmlDroplist.qml"),
                                QStringLiteral("QmlFrame.qml")};
        const auto items = shownItemsOf(m_view->contentItem(), files);
        for (QQuickItem *item : items) {
            const QObject *border = item->property("border").value<QObject *>();
            if (!border || effectiveOpacity(item) < 1.0)
                continue;
            const QColor colour = border->property("color").value<QColor>();
            const qreal width = border->property("width").toReal();
            const QRect pixels = devicePixels(item, m_ratio);
            if (colour.alpha() != 255 || width <= 0 || !inWindow(pixels) || pixels.width() < 8 ||
                pixels.height() < 8)
                continue;
            ++m_counts.borders;
            saveCrop(QFileInfo(declaringFile(item)).baseName() + QString::number(m_counts.borders), pixels);
            const int reach = int(std::ceil(width * m_ratio)) + 1;
            const int spanX0 = pixels.left() + pixels.width() / 4,
                      spanX1 = pixels.right() - pixels.width() / 4;
            const int spanY0 = pixels.top() + pixels.height() / 4,
                      spanY1 = pixels.bottom() - pixels.height() / 4;
            const bool row =
                hasLineOf(m_shown, colour, pixels.top() - 1, pixels.top() + reach, spanX0, spanX1, true) ||
                hasLineOf(m_shown, colour, pixels.bottom() - reach, pixels.bottom() + 1, spanX0, spanX1,
                          true);
            const bool column =
                hasLineOf(m_shown, colour, pixels.left() - 1, pixels.left() + reach, spanY0, spanY1, false) ||
                hasLineOf(m_shown, colour, pixels.right() - reach, pixels.right() + 1, spanY0, spanY1, false);
            if (!row || !column)
                faults << where(item, pixels) +
                              QStringLiteral(": border %1 (width %2) has no %3 of its colour")
                                  .arg(colour.name())
                                  .arg(width)
                                  .arg(row ? QStringLiteral("column") : QStringLiteral("row"));
        }
        return faults;
    }

    // The pictures of the dialer's keys on screen, decoded and ready.
    QList<QQuickItem *> readyKeyPictures() const
    {
        QList<QQuickItem *> ready;
        const auto items = shownItemsOf(m_view->contentItem(), {QStringLiteral("QmlDialerButton.qml")});
        for (QQuickItem *image : items) {
            const WPicture *picture = pictureOf(image);
            if (image->inherits("QQuickImage") && picture && !picture->path().isEmpty() &&
                image->property("status").toInt() == Ready)
                ready.append(image);
        }
        return ready;
    }

    // A dialer key's picture matches a smooth reduction of its source to the
    // device pixels it covers, over what is drawn behind it.
    QStringList checkKeyPictures()
    {
        QStringList faults;
        const QList<QQuickItem *> images = readyKeyPictures();
        for (QQuickItem *image : images) {
            const WPicture *picture = pictureOf(image);
            const QRect pixels = devicePixels(image, paintedRect(image), m_ratio);
            if (!inWindow(pixels))
                continue;
            ++m_counts.keys;
            saveCrop(QStringLiteral("key%1").arg(m_counts.keys), pixels);
            const QImage source = QImage(WPicture::localFileOf(picture->path()))
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                      .scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const qreal opacity = image->opacity();
            image->setOpacity(0.0);
            QImage expected =
                m_view->grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(pixels);
            image->setOpacity(opacity);
            QPainter painter(&expected);
            painter.setOpacity(effectiveOpacity(image));
            painter.drawImage(0, 0, source);
            painter.end();
            const double difference = meanDifference(m_shown.copy(pixels), expected);
            if (difference > MostPictureDifference)
                faults << where(image, pixels) + QStringLiteral(": %1 differs from its reduction by %2")
                                                     .arg(QFileInfo(picture->path()).fileName())
                                                     .arg(difference, 0, 'f', 2);
        }
        return faults;
    }

    // A dialer key's picture lies on whole pixels of the surface, at the
    // size it was decoded at, so that it is drawn 1:1.
    QStringList checkKeyPlacement()
    {
        QStringList faults;
        const QSizeF grid = surfaceGrid();
        const QList<QQuickItem *> images = readyKeyPictures();
        for (QQuickItem *image : images) {
            const WPicture *picture = pictureOf(image);
            const QRectF scene = image->mapRectToScene(paintedRect(image));
            const QRectF surface(scene.x() * grid.width(), scene.y() * grid.height(),
                                 scene.width() * grid.width(), scene.height() * grid.height());
            if (!QRectF(QPointF(0, 0), QSizeF(m_view->size()) * m_ratio).contains(surface))
                continue;
            ++m_counts.placedKeys;
            const QSizeF decoded = picture->sourceSize();
            if (!onWholePixel(surface.left()) || !onWholePixel(surface.top()) ||
                std::abs(surface.width() - decoded.width()) > MostEdgeOffset ||
                std::abs(surface.height() - decoded.height()) > MostEdgeOffset)
                faults << QStringLiteral("%1: %2 (decoded %3x%4) lies at %5,%6 %7x%8 on the surface")
                              .arg(m_panel, QFileInfo(picture->path()).fileName())
                              .arg(decoded.width())
                              .arg(decoded.height())
                              .arg(surface.x(), 0, 'f', 2)
                              .arg(surface.y(), 0, 'f', 2)
                              .arg(surface.width(), 0, 'f', 2)
                              .arg(surface.height(), 0, 'f', 2);
        }
        return faults;
    }

    // Every tick of a meter scale starts and ends on whole pixel rows of
    // the surface.
    QStringList checkTickPlacement()
    {
        QStringList faults;
        const QSizeF grid = surfaceGrid();
        const QRectF surface(QPointF(0, 0), QSizeF(m_view->size()) * m_ratio);
        const auto items = shownItemsOf(m_view->contentItem(), {QStringLiteral("MeterGauge.qml")});
        for (QQuickItem *tick : items) {
            if (tick->objectName() != QLatin1String("tick"))
                continue;
            const QRectF scene = tick->mapRectToScene(QRectF(QPointF(0, 0), tick->size()));
            const qreal top = scene.top() * grid.height();
            const qreal bottom = scene.bottom() * grid.height();
            if (!surface.contains(QPointF(scene.left() * grid.width(), top)) ||
                !surface.contains(QPointF(scene.right() * grid.width(), bottom)))
                continue;
            ++m_counts.placedTicks;
            if (!onWholePixel(top) || !onWholePixel(bottom))
                faults << QStringLiteral("%1: a meter tick lies from row %2 to %3 of the surface")
                              .arg(m_panel)
                              .arg(top, 0, 'f', 2)
                              .arg(bottom, 0, 'f', 2);
        }
        return faults;
    }

    // The level buttons' triangles are outlines: inside the triangle, most
    // pixels are not of the button colour.
    QStringList checkLevelGlyphs()
    {
        QStringList faults;
        const auto items = shownItemsOf(m_view->contentItem(), {QStringLiteral("QmlLevelButtons.qml")});
        for (QQuickItem *cell : items) {
            if (!isTriangleCell(cell))
                continue;
            const QRect pixels = devicePixels(cell, m_ratio);
            if (!inWindow(pixels))
                continue;
            ++m_counts.triangles;
            saveCrop(QStringLiteral("triangle%1").arg(m_counts.triangles), pixels);
            QQuickItem *root = cell;
            while (root->parentItem() && declaringFile(root->parentItem()) == declaringFile(cell))
                root = root->parentItem();
            const QColor colour = root->property("buttonColor").value<QColor>();
            const bool up = cell->property("up").toBool();
            int inside = 0, coloured = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                // The triangle's width at this row (its apex at the top for "+").
                const double depth = double(y - pixels.top()) / qMax(1, pixels.height() - 1);
                const double half = (up ? depth : 1.0 - depth) * pixels.width() / 2.0;
                const int centre = pixels.left() + pixels.width() / 2;
                for (int x = int(centre - half); x <= int(centre + half); ++x) {
                    ++inside;
                    if (near(m_shown.pixel(x, y), colour, 48))
                        ++coloured;
                }
            }
            const double share = double(coloured) / qMax(1, inside);
            if (share > MostOutlineShare)
                faults << where(cell, pixels) +
                              QStringLiteral(": the triangle is %1 % filled").arg(share * 100, 0, 'f', 0);
        }
        return faults;
    }

    // The device pixels a text draws: those that change when it is hidden.
    // Its glyphs, wherever the font puts them: a font may draw them well
    // inside the box its line reserves, or beyond it.
    QList<QPoint> drawnTextPixels(QQuickItem *text)
    {
        // The glyphs lie about the line; a line's height around it is searched.
        const QRectF line = paintedTextRect(text).united(sceneRectOf(text));
        const QRect area =
            devicePixels(m_view->contentItem(), line.adjusted(0, -line.height(), 0, line.height()), m_ratio)
                .intersected(m_shown.rect());
        const qreal opacity = text->opacity();
        text->setOpacity(0.0);
        const QImage without = m_view->grabWindow().convertToFormat(QImage::Format_RGB32);
        text->setOpacity(opacity);
        QList<QPoint> drawn;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!near(m_shown.pixel(x, y), QColor(without.pixel(x, y)), InkTolerance))
                    drawn.append(QPoint(x, y));
            }
        }
        return drawn;
    }

    // Each combination swatch lies inside its plate (the selector's own
    // rectangle), and the plate covers no pixel that another control's text
    // draws.
    QStringList checkSwatches()
    {
        QStringList faults;
        const QString file = QStringLiteral("QmlComboSelector.qml");
        const auto items = shownItemsOf(m_view->contentItem(), {file});
        QList<QQuickItem *> texts;
        collectDrawn(m_view->contentItem(), texts);
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [](const QQuickItem *item) {
                                       return !item->inherits("QQuickText") ||
                                              item->property("text").toString().isEmpty();
                                   }),
                    texts.end());
        // The pixels each text near a plate draws, looked at once.
        QHash<QQuickItem *, QList<QPoint>> drawnTexts;
        for (QQuickItem *swatch : items) {
            if (!swatch->objectName().startsWith(QLatin1String("swatch")))
                continue;
            // The outermost item of the file (a list's own content item lies between).
            QQuickItem *plate = swatch;
            for (QQuickItem *up = swatch->parentItem(); up; up = up->parentItem()) {
                if (declaringFile(up) == file)
                    plate = up;
            }
            const QRect pixels = devicePixels(swatch, m_ratio);
            const QRect platePixels = devicePixels(plate, m_ratio);
            if (!inWindow(platePixels))
                continue;
            ++m_counts.swatches;
            saveCrop(QStringLiteral("plate"), platePixels);
            const QRectF plateRect = plate->mapRectToScene(QRectF(QPointF(0, 0), plate->size()));
            const QRectF swatchRect = swatch->mapRectToScene(QRectF(QPointF(0, 0), swatch->size()));
            for (QQuickItem *text : std::as_const(texts)) {
                const QRectF line = paintedTextRect(text).united(sceneRectOf(text));
                if (plate->isAncestorOf(text) ||
                    !plateRect.intersects(line.adjusted(0, -line.height(), 0, line.height())))
                    continue;
                if (!drawnTexts.contains(text)) {
                    drawnTexts.insert(text, drawnTextPixels(text));
                    ++m_counts.textsBesidePlates;
                }
                const QList<QPoint> &drawn = drawnTexts[text];
                const auto covered = std::count_if(drawn.cbegin(), drawn.cend(), [&](const QPoint &point) {
                    return platePixels.contains(point);
                });
                if (covered > 0)
                    faults << where(swatch, pixels) +
                                  QStringLiteral(": its plate covers %1 pixels the text \"%2\" draws")
                                      .arg(covered)
                                      .arg(text->property("text").toString());
            }
            if (!plateRect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(swatchRect))
                faults << where(swatch, pixels) + QStringLiteral(": outside its plate %1,%2 %3x%4")
                                                      .arg(plateRect.x())
                                                      .arg(plateRect.y())
                                                      .arg(plateRect.width())
                                                      .arg(plateRect.height());
            // What the frame of the selected swatch leaves of its fill.
            static const QRegularExpression swatchName(QStringLiteral("^swatch\\d+$"));
            if (!swatchName.match(swatch->objectName()).hasMatch())
                continue;
            const QString frameName = QStringLiteral("swatchFrame") + swatch->objectName().mid(6);
            const QQuickItem *frame = swatch->parentItem()->findChild<QQuickItem *>(frameName);
            const QObject *border = frame ? frame->property("border").value<QObject *>() : nullptr;
            // (In scene units: the frame may be drawn in a scaled item.)
            const qreal frameWidth =
                border ? frame->mapRectToScene(QRectF(0, 0, 0, border->property("width").toReal())).height()
                       : 0.0;
            const double fill = (swatchRect.height() - frameWidth) * m_ratio;
            const double plateHeight = plateRect.height() * m_ratio;
            qInfo().noquote() << QStringLiteral("%1: %2 a fill of %3 px in a plate %4 px high")
                                     .arg(m_panel, swatch->objectName())
                                     .arg(fill, 0, 'f', 1)
                                     .arg(plateHeight, 0, 'f', 1);
            if (m_swatchesHaveRoom &&
                (plateHeight < LeastPlateHeight - SizeTolerance || fill < LeastSwatchFill - SizeTolerance))
                faults << where(swatch, pixels) + QStringLiteral(": a fill of %1 px in a plate %2 px high")
                                                      .arg(fill, 0, 'f', 1)
                                                      .arg(plateHeight, 0, 'f', 1);
            if (frameWidth > 0)
                faults << checkSelectedFrame(swatch, border->property("color").value<QColor>());
        }
        return faults;
    }

    // The frame of the selected swatch as ratio 1 shows it, counted on
    // screen through the fill's middle row and column: on each side its line
    // runs from the fill's last pixel to the outermost pixel of the line's
    // colour, as thick on every side as at ratio 1 (no gap, no fill under
    // the line), and the fill between is as wide as it is high.
    QStringList checkSelectedFrame(const QQuickItem *swatch, const QColor &line)
    {
        const QRect pixels = devicePixels(swatch, m_ratio);
        const QPoint centre = pixels.center();
        if (!inWindow(pixels))
            return {};
        ++m_counts.selectedFrames;
        saveCrop(QStringLiteral("selectedSwatch"), pixels);
        const QColor fill(m_shown.pixel(centre));
        const QPoint steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        QList<int> fillRuns, lines;
        for (const QPoint &step : steps) {
            QPoint at = centre;
            int run = 0;
            while (m_shown.rect().contains(at + step) &&
                   near(m_shown.pixel(at + step), fill, FillTolerance)) {
                at += step;
                ++run;
            }
            int thickness = 0;
            for (int beyond = 1; beyond <= 2 * SwatchFrameLine; ++beyond) {
                const QPoint point = at + step * beyond;
                if (m_shown.rect().contains(point) && near(m_shown.pixel(point), line, BorderTolerance))
                    thickness = beyond;
            }
            fillRuns << run;
            lines << thickness;
        }
        const int wide = fillRuns[0] + fillRuns[1] + 1;
        const int high = fillRuns[2] + fillRuns[3] + 1;
        const bool even = std::all_of(lines.cbegin(), lines.cend(),
                                      [](int thickness) { return thickness == SwatchFrameLine; });
        if (even && wide == high)
            return {};
        return {where(swatch, pixels) +
                QStringLiteral(": the frame's line is %1 px left, %2 right, %3 above and %4 below the fill "
                               "(%5 at ratio 1), the fill %6x%7 px")
                    .arg(lines[0])
                    .arg(lines[1])
                    .arg(lines[2])
                    .arg(lines[3])
                    .arg(SwatchFrameLine)
                    .arg(wide)
                    .arg(high)};
    }

    // The proxy dialog's text field, opened over the panel: its outline is
    // one device pixel on every side, as at ratio 1, counted on screen
    // across the middle of each side.
    QStringList checkProxyField()
    {
        QQuickItem *dialog = findItemInTrees(m_view->contentItem(), QStringLiteral("proxyDialog"));
        QQuickItem *field = dialog ? findItemInTrees(dialog, QStringLiteral("proxyField")) : nullptr;
        if (!field)
            return {QStringLiteral("no proxy dialog with its field")};
        QMetaObject::invokeMethod(dialog, "open");
        QQuickItem *outline = field->parentItem();
        if (!outline->isVisible()) {
            QMetaObject::invokeMethod(dialog, "close");
            return {QStringLiteral("the proxy dialog's field is not shown")};
        }
        // (Drawn as it is now: the field's blinking cursor never settles.)
        m_shown = m_view->grabWindow().convertToFormat(QImage::Format_RGB32);
        QMetaObject::invokeMethod(dialog, "close");
        const QRect pixels = devicePixels(outline, m_ratio);
        saveCrop(QStringLiteral("proxyField"), pixels);
        const QColor colour =
            outline->property("border").value<QObject *>()->property("color").value<QColor>();
        // Across one side: the pixels of the line's colour from just
        // outside the edge to well inside it.
        const int reach = 2 * int(std::ceil(m_ratio)) + 2;
        auto across = [&](QPoint edge, QPoint inward) {
            int thickness = 0;
            for (int step = -2; step <= reach; ++step) {
                const QPoint point = edge + inward * step;
                if (m_shown.rect().contains(point) && near(m_shown.pixel(point), colour, BorderTolerance))
                    ++thickness;
            }
            return thickness;
        };
        const QPoint middle = pixels.center();
        const int lines[] = {across(QPoint(pixels.left(), middle.y()), QPoint(1, 0)),
                             across(QPoint(pixels.right(), middle.y()), QPoint(-1, 0)),
                             across(QPoint(middle.x(), pixels.top()), QPoint(0, 1)),
                             across(QPoint(middle.x(), pixels.bottom()), QPoint(0, -1))};
        ++m_counts.proxyFields;
        if (std::all_of(std::begin(lines), std::end(lines), [](int line) { return line == 1; }))
            return {};
        return {where(outline, pixels) +
                QStringLiteral(": the proxy field's outline is %1 px left, %2 right, %3 at the top and %4 at "
                               "the bottom (1 at ratio 1)")
                    .arg(lines[0])
                    .arg(lines[1])
                    .arg(lines[2])
                    .arg(lines[3])};
    }

    // The white centre of a fader knob, counted on screen: the run of the
    // knob's colour through its middle row.
    int knobCentre(const QQuickItem *knob) const
    {
        const QRect pixels = devicePixels(knob, m_ratio);
        const QColor colour = knob->property("color").value<QColor>();
        const QPoint middle = pixels.center();
        int left = middle.x(), right = middle.x();
        while (left > pixels.left() && near(m_shown.pixel(left - 1, middle.y()), colour, BorderTolerance))
            --left;
        while (right < pixels.right() && near(m_shown.pixel(right + 1, middle.y()), colour, BorderTolerance))
            ++right;
        return near(m_shown.pixel(middle), colour, BorderTolerance) ? right - left + 1 : 0;
    }

    static qreal borderWidth(const QQuickItem *item)
    {
        const QObject *border = item->property("border").value<QObject *>();
        return border ? border->property("width").toReal() : 0.0;
    }

    // Whether the item is the outermost item of the control file it is declared in.
    static bool isFileRoot(const QQuickItem *item)
    {
        return !item->parentItem() || declaringFile(item->parentItem()) != declaringFile(item);
    }

    // The sizes, in device pixels, that the demo's controls show at ratio 1.
    QStringList checkSizesAsAtRatioOne()
    {
        QStringList faults;
        auto expect = [&](const QQuickItem *item, const char *what, double pixels) {
            const QRect where = devicePixels(item, m_ratio);
            if (!inWindow(where))
                return;
            ++m_counts.sizes;
            qInfo().noquote() << QStringLiteral("%1: %2 %3 px").arg(m_panel, QLatin1String(what)).arg(pixels);
            const auto known =
                std::find_if(std::begin(RatioOneSizes), std::end(RatioOneSizes),
                             [&](const RatioOneSize &size) { return qstrcmp(size.what, what) == 0; });
            if (known == std::end(RatioOneSizes))
                return;
            if (std::abs(pixels - known->pixels) > MostSizeDifference)
                faults << this->where(item, where) + QStringLiteral(": the %1 is %2 device px, at ratio 1 %3")
                                                         .arg(QLatin1String(what))
                                                         .arg(pixels, 0, 'f', 1)
                                                         .arg(known->pixels);
        };
        const QStringList files{QStringLiteral("QmlMeterImage.qml"), QStringLiteral("QmlFader.qml"),
                                QStringLiteral("QmlTextLink.qml"),   QStringLiteral("QmlActiveRoomCombo.qml"),
                                QStringLiteral("QmlFrame.qml"),      QStringLiteral("QmlLevelButtons.qml")};
        const auto items = shownItemsOf(m_view->contentItem(), files);
        for (QQuickItem *item : items) {
            const QString file = declaringFile(item);
            const bool rectangle = item->inherits("QQuickRectangle");
            const qreal radius = rectangle ? item->property("radius").toReal() : 0.0;
            if (file == QLatin1String("QmlMeterImage.qml") &&
                item->objectName() == QLatin1String("meterImage") &&
                item->property("status").toInt() == Ready) {
                expect(item, "meter image width", item->property("paintedWidth").toReal() * m_ratio);
                expect(item, "meter image height", item->property("paintedHeight").toReal() * m_ratio);
            } else if (file == QLatin1String("QmlFader.qml") && rectangle && radius > 0) {
                expect(item, "knob", item->width() * m_ratio);
                expect(item, "knob centre", knobCentre(item));
            } else if (file == QLatin1String("QmlTextLink.qml") && rectangle && radius > 0) {
                expect(item, "text link ring", borderWidth(item) * m_ratio);
            } else if (file == QLatin1String("QmlActiveRoomCombo.qml") && isFileRoot(item)) {
                expect(item, "room box line", borderWidth(item) * m_ratio);
                expect(item, "room box corner", radius * m_ratio);
            } else if (file == QLatin1String("QmlFrame.qml") && isFileRoot(item)) {
                expect(item, "frame corner", radius * m_ratio);
            } else if (file == QLatin1String("QmlLevelButtons.qml") && isTriangleCell(item)) {
                expect(item, "triangle line", item->property("outline").toReal() * m_ratio);
            }
        }
        return faults;
    }

    // Every tick mark of a scale is as thick, in device pixels, as the
    // others: counted down the column through the tick's middle.
    QStringList checkMeterTicks()
    {
        QStringList faults;
        QMap<QQuickItem *, QMap<int, int>> thicknessesByGauge;
        const auto items = shownItemsOf(m_view->contentItem(), {QStringLiteral("MeterGauge.qml")});
        for (QQuickItem *tick : items) {
            if (tick->objectName() != QLatin1String("tick"))
                continue;
            const QRect pixels = devicePixels(tick, m_ratio);
            if (!inWindow(pixels.adjusted(0, -3, 0, 3)))
                continue;
            ++m_counts.ticks;
            if (tick->property("position").toReal() == 0.0)
                saveCrop(QStringLiteral("meter"), devicePixels(tick->parentItem(), m_ratio));
            const QColor colour = tick->property("color").value<QColor>();
            const int x = pixels.center().x();
            int thickness = 0;
            for (int y = pixels.top() - 3; y <= pixels.bottom() + 3; ++y) {
                if (near(m_shown.pixel(x, y), colour, 24))
                    ++thickness;
            }
            thicknessesByGauge[tick->parentItem()][thickness]++;
        }
        for (auto gauge = thicknessesByGauge.cbegin(); gauge != thicknessesByGauge.cend(); ++gauge) {
            if (gauge->size() != 1 || gauge->contains(0)) {
                QStringList seen;
                for (auto it = gauge->cbegin(); it != gauge->cend(); ++it)
                    seen << QStringLiteral("%1 px x%2").arg(it.key()).arg(it.value());
                faults << m_panel + QStringLiteral(": meter ticks of several thicknesses: ") +
                              seen.join(QLatin1String(", "));
            }
        }
        return faults;
    }

    QStringList checkPanel()
    {
        m_shown = m_view->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        if (!grabs.isEmpty()) {
            QDir().mkpath(grabs);
            m_shown.save(QDir(grabs).filePath(m_panel + QStringLiteral(".png")));
        }
        if (!drawsPixels())
            return checkKeyPlacement() + checkTickPlacement();
        QStringList faults = checkKeyPlacement() + checkTickPlacement() + checkBorders() +
                             checkKeyPictures() + checkLevelGlyphs() + checkSwatches() + checkMeterTicks();
        if (m_sizesKnown)
            faults << checkSizesAsAtRatioOne();
        return faults;
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }
    void cleanup()
    {
        DemoOnSimulator::removeDesigns();
        UScreenMetrics::pinResolution(100.0f);
    }

    void everyControlIsDrawnSharp_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<float>("dotsPerInch");
        QTest::addColumn<bool>("swatchesHaveRoom");
        QTest::addColumn<bool>("hintMovedUp");
        QTest::newRow("Light") << QStringLiteral("Light") << 100.0f << true << false;
        QTest::newRow("Dark") << QStringLiteral("Dark") << 100.0f << true << false;
        // A screen that reports fewer logical pixels per inch: the panel is
        // laid out at a smaller scale, its lines and insets with it, and
        // leaves the swatches less room than their touch size.
        QTest::newRow("Light, small panel") << QStringLiteral("Light") << 60.0f << false << false;
        // The resolution the screen itself reports, as in a user's session.
        QTest::newRow("Light, screen resolution") << QStringLiteral("Light") << 0.0f << true << false;
        QTest::newRow("Dark, screen resolution") << QStringLiteral("Dark") << 0.0f << true << false;
        // The hint beneath the swatches starts within the plate's given
        // height (y 100 of a plate from 64 to 104), its glyphs below it (the
        // box of its line may start within it).
        // At the screen's own resolution, where the window keeps its physical size.
        QTest::newRow("Light, hint in the plate") << QStringLiteral("Light") << 0.0f << false << true;
    }

    void everyControlIsDrawnSharp()
    {
        QFETCH(QString, skin);
        QFETCH(float, dotsPerInch);
        QFETCH(bool, swatchesHaveRoom);
        QFETCH(bool, hintMovedUp);
        m_swatchesHaveRoom = swatchesHaveRoom;
        // (At a pinned resolution the panel keeps its size in logical
        // pixels, as on a screen whose resolution grows with the ratio.)
        m_sizesKnown = dotsPerInch == 0.0f && !hintMovedUp;
        if (dotsPerInch > 0)
            UScreenMetrics::pinResolution(dotsPerInch);
        else
            unpinResolution();
        DeviceSimulator sim;
        sim.loadDemoValues();
        QVERIFY(sim.start());
        DemoArchiveBuilder builder;
        DemoOnSimulator::pointAt(builder, sim.tcpPort());
        builder.replace(QStringLiteral("<skin>Light</skin>"), QStringLiteral("<skin>%1</skin>").arg(skin));
        if (hintMovedUp)
            builder.replace(QStringLiteral("<y>122</y>"), QStringLiteral("<y>100</y>"));
        QVERIFY(DemoOnSimulator::install(builder));

        MainWindow window;
        QVERIFY(DemoOnSimulator::showOnline(window));
        MModel *model = window.getModel();
        m_view = window.getView();
        m_ratio = m_view->effectiveDevicePixelRatio();
        qInfo() << "device pixel ratio" << m_ratio;
        m_counts = Counts();

        QStringList faults;
        QStringList visited;
        while (!visited.contains(DemoOnSimulator::currentPanel(model))) {
            const QString panel = DemoOnSimulator::currentPanel(model);
            visited << panel;
            m_panel = QStringLiteral("%1-%2dpi-%3").arg(skin).arg(dotsPerInch).arg(panel);
            QVERIFY2(DemoOnSimulator::settle(m_view), qPrintable(panel));
            faults << checkPanel();
            model->changePanel(1);
        }
        const bool drawn = drawsPixels();
        if (drawn) {
            m_panel = QStringLiteral("%1-%2dpi-proxy").arg(skin).arg(dotsPerInch);
            faults << checkProxyField();
        }
        m_view = nullptr;
        qInfo() << "placed keys" << m_counts.placedKeys << "placed ticks" << m_counts.placedTicks << "borders"
                << m_counts.borders << "keys" << m_counts.keys << "triangles" << m_counts.triangles
                << "swatches" << m_counts.swatches << "texts beside plates" << m_counts.textsBesidePlates
                << "selected frames" << m_counts.selectedFrames << "proxy fields" << m_counts.proxyFields
                << "ticks" << m_counts.ticks << "sizes" << m_counts.sizes;
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << "FAULT" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
        QVERIFY2(visited.size() >= 5, qPrintable(visited.join(QLatin1String(", "))));
        QVERIFY(m_counts.placedKeys > 0);
        QVERIFY(m_counts.placedTicks > 0);
        if (!drawn)
            return;
        QVERIFY(m_counts.borders > 0);
        QVERIFY(m_counts.keys > 0);
        QVERIFY(m_counts.triangles > 0);
        QVERIFY(m_counts.swatches > 0);
        QVERIFY(m_counts.textsBesidePlates > 0);
        QVERIFY(m_counts.selectedFrames > 0);
        QCOMPARE(m_counts.proxyFields, 1);
        QVERIFY(m_counts.ticks > 0);
        QVERIFY(!m_sizesKnown || m_counts.sizes > 0);
    }
};

VANTOR_TEST_MAIN(TestDemoSharpAtEveryScale)
#include "tst_DemoSharpAtEveryScale.moc"
