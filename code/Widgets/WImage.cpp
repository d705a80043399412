/*
 * Turns a panel's picture keys into properties of a QML image. The path is resolved to an archive
 * file, a built-in resource or the fallback picture, and the fill mode moves the picture between
 * its own rectangle and the panel background, saving and restoring that rectangle. decodeSizeFor()
 * works out the pixel size to decode from the picture's own size, drawn size, fill mode, width cap
 * and pixel ratio. The pending and budget state are read from the WPicture child found by
 * initialize(), which must run first, as keys are ignored without the QML item.
 */
#include "Widgets/WImage.h"

#include "Utilities/UArchive.h"
#include "Widgets/WLog.h"
#include "Widgets/WPicture.h"

#include <QDebug>
#include <QImageReader>

#include <algorithm>
#include <cmath>

const char *const WImage::DefaultPath = "../images/default.png";
const char *const WImage::FallbackSource = "qrc:/images/default.png";

namespace {

// Neither side of a decode is ever larger than this.
constexpr int MaximumDecodedSide = WImage::MaximumCachedWidth;

// QML fill modes (Image.Stretch ... Image.Pad).
enum QmlFillMode {
    Stretch = 0,
    PreserveAspectFit,
    PreserveAspectCrop,
    Tile,
    TileVertically,
    TileHorizontally,
    Pad
};

// Out-of-range panel modes, such as -1 for the picture's own rectangle or 9, are treated as
// PreserveAspectFit; 0 to 6 pass unchanged.
int qmlFillModeOf(int panelMode)
{
    return panelMode < Stretch || panelMode > Pad ? PreserveAspectFit : panelMode;
}

} // namespace

WImage::WImage(QQuickItem *parent) : WWidget(parent) {}

WImage::~WImage() = default;

void WImage::initialize()
{
    WWidget::initialize();
    // Looked up once; the guarded pointer reads null if the child goes away.
    if (m_pWidget)
        m_picture = m_pWidget->findChild<WPicture *>();
    // Cleared first so that setBackgroundFillMode(-1) below has nothing to restore.
    m_savedX = m_savedY = m_savedWidth = m_savedHeight = NothingSaved;
    setProperty("path", resolveImageSource(QString::fromLatin1(DefaultPath)));
    setBackgroundFillMode(-1);
    // The bound gives 1.0, full opacity.
    setProperty("imageOpacity", qBound(0.01, 100.0, 1.0));
    setProperty("maxCachedImageWidth", 2048);
}

void WImage::configure(CAttributes *) {}

void WImage::load(QQuickItem *) {}

bool WImage::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value))
        return true;
    if (key == QLatin1String("path")) {
        setProperty("path", resolveImageSource(value));
    } else if (key == QLatin1String("imagesize")) {
        setProperty("imageSize", value.toFloat());
    } else if (key == QLatin1String("backgroundFillMode")) {
        setBackgroundFillMode(value.toInt());
    } else if (key == QLatin1String("imageOpacity")) {
        double opacity = value.toDouble();
        if (!std::isfinite(opacity))
            opacity = 0.0;
        // Held to 0.01..1: "0" gives 0.01, "5" gives 1, and a non-finite value becomes 0, then
        // 0.01.
        setProperty("imageOpacity", qBound(0.01, opacity, 1.0));
    } else if (key == QLatin1String("maxCachedImageWidth")) {
        // For example "0" gives 1 and "10000" gives 8192.
        setProperty("maxCachedImageWidth", qBound(1, value.toInt(), MaximumCachedWidth));
    } else {
        return false;
    }
    return true;
}

QRectF WImage::getWidgetBounds()
{
    if (m_fillMode >= 0) {
        qCDebug(lcWidgets) << "Returning empty bounds for image";
        return QRectF();
    }
    return WWidget::getWidgetBounds();
}

void WImage::setBackgroundFillMode(int mode)
{
    if (!m_pWidget)
        return;
    // Saved before the mode changes; a second non-negative mode saves the current rectangle over
    // the earlier one.
    if (mode >= 0) {
        m_savedX = getProperty("x").toInt();
        m_savedY = getProperty("y").toInt();
        m_savedWidth = getProperty("width").toInt();
        m_savedHeight = getProperty("height").toInt();
    }
    m_fillMode = mode;
    setProperty("backgroundFillMode", mode);
    // Restores only when a rectangle was saved, then clears it, so a second negative mode changes
    // nothing.
    if (mode < 0 && m_savedX != NothingSaved) {
        setBounds(QRectF(m_savedX, m_savedY, m_savedWidth, m_savedHeight));
        m_savedX = m_savedY = m_savedWidth = m_savedHeight = NothingSaved;
    }
}

QString WImage::resolveImageSource(const QString &path)
{
    QString source = path;
    // fixPath() rewrites source in place and returns whether it lies in the archive.
    const bool inArchive = UArchive::instance()->fixPath(source);
    // A refused path was reported by the archive already.
    if (!inArchive && source.isEmpty())
        return QString::fromLatin1(FallbackSource);
    const QString file = WPicture::localFileOf(source);
    // Existence and a readable format are checked here, so QML is not handed a source it cannot
    // load.
    if (file.isEmpty() || !QImageReader(file).canRead()) {
        qCWarning(lcWidgets).noquote()
            << "Image:" << path << "cannot be read; the default picture is shown instead";
        return QString::fromLatin1(FallbackSource);
    }
    return WPicture::qmlSourceOf(source);
}

void WImage::onImageError()
{
    const QString fallback = QString::fromLatin1(FallbackSource);
    // Sets the path only when it is not the fallback already, so a failing fallback is not set
    // again.
    if (getProperty("path").toString() != fallback)
        setProperty("path", fallback);
}

QSize WImage::decodeSizeFor(const QSize &own, const QSizeF &drawn, int fillMode, int maxWidth,
                            qreal devicePixelRatio)
{
    const int widest = qBound(1, maxWidth, MaximumDecodedSide);
    // A ratio that is zero, negative or not finite counts as 1.
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const qreal drawnWidth = std::isfinite(drawn.width()) ? qMax<qreal>(0, drawn.width()) : 0;
    const qreal drawnHeight = std::isfinite(drawn.height()) ? qMax<qreal>(0, drawn.height()) : 0;
    // Unknown own size: the drawn size times the ratio, each side rounded up and held to 1..limit;
    // drawn 300.2 x 100 at ratio 2 gives 601 x 200.
    if (own.isEmpty()) {
        const auto side = [](qreal length, int limit) {
            return int(qBound<qreal>(1, std::ceil(length), limit));
        };
        return QSize(side(drawnWidth * ratio, widest), side(drawnHeight * ratio, MaximumDecodedSide));
    }

    const qreal toWidth = drawnWidth / own.width();
    const qreal toHeight = drawnHeight / own.height();
    qreal scale = 1;
    switch (qmlFillModeOf(fillMode)) {
    case PreserveAspectFit:
        // Fit takes the smaller scale: own 2000 x 1000 drawn in 400 x 400 at ratio 1 gives
        // min(0.2, 0.4) = 0.2, so 400 x 200.
        scale = std::min(toWidth, toHeight) * ratio;
        break;
    case Stretch:
    case PreserveAspectCrop:
        // The larger scale, so neither axis is decoded below its drawn size: the same example
        // gives 0.4, so 800 x 400.
        scale = std::max(toWidth, toHeight) * ratio;
        break;
    case Tile:
    case TileVertically:
    case TileHorizontally:
        // Tiles are drawn at their decoded size, half the item high.
        scale = qBound<qreal>(1, drawnHeight / 2, MaximumDecodedSide) / own.height();
        break;
    default: // padded: drawn at its own size
        break;
    }
    // Never scales up and keeps the width cap and the side limit: own 10000 x 500 with maxWidth
    // 2048 gets at most 0.2048, so 2048 x 102.
    scale = std::min({scale, 1.0, qreal(widest) / own.width(), qreal(MaximumDecodedSide) / own.height()});
    return QSize(qMax(1, qRound(own.width() * scale)), qMax(1, qRound(own.height() * scale)));
}

bool WImage::isDecodePending() const
{
    // False while no WPicture child was found.
    return m_picture && m_picture->isDecodePending();
}

bool WImage::isRefusedByBudget() const
{
    return m_picture && m_picture->isRefusedByBudget();
}
