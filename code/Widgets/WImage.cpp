#include "Widgets/WImage.h"

#include "Utilities/UArchive.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QGuiApplication>
#include <QImageReader>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>
#include <cmath>

const char *const WImage::DefaultPath = "../images/default.png";
const char *const WImage::FallbackSource = "qrc:/images/default.png";

namespace {

// The QML files of the control kinds live here; relative picture paths are
// resolved against it.
const QUrl ControlFolder(QStringLiteral("qrc:/qmlcontrol/"));

// The file a QML source names, as QImageReader opens it; empty when the
// source names no local file or resource.
QString localFileOf(const QString &source)
{
    if (source.startsWith(QLatin1String(":/")))
        return source;
    const QUrl url = ControlFolder.resolved(QUrl(source));
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return QString();
}

// A source QML understands: a resource path becomes a "qrc:" URL.
QString qmlSourceOf(const QString &source)
{
    if (source.startsWith(QLatin1String(":/")))
        return QStringLiteral("qrc") + source;
    return source;
}

// The URL the QML image loads for a source, as its picture cache knows it.
QString cacheUrlOf(const QString &source)
{
    return ControlFolder.resolved(QUrl(qmlSourceOf(source))).toString();
}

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

int qmlFillModeOf(int panelMode)
{
    return panelMode < Stretch || panelMode > Pad ? PreserveAspectFit : panelMode;
}

// How QML asks its cache for a picture drawn with a fill mode: fitted,
// cropped or neither.
int decodeVariantOf(int panelMode)
{
    const int mode = qmlFillModeOf(panelMode);
    return mode == PreserveAspectFit || mode == PreserveAspectCrop ? mode : 0;
}

// The placeholder at its own size.
QSize placeholderSize()
{
    static const QSize size = [] {
        const QSize own = QImageReader(localFileOf(QString::fromLatin1(WImage::FallbackSource))).size();
        return own.isValid() ? own : QSize(1, 1);
    }();
    return size;
}

WImageBudget::Decode placeholderDecode(int panelMode)
{
    return {cacheUrlOf(QString::fromLatin1(WImage::FallbackSource)), placeholderSize(),
            decodeVariantOf(panelMode)};
}

} // namespace

WImage::WImage(QQuickItem *parent) : WWidget(parent)
{
    connect(WImageBudget::instance(), &WImageBudget::roomFreed, this, &WImage::onRoomFreed);
}

WImage::~WImage()
{
    WImageBudget::instance()->giveBack(this);
}

void WImage::initialize()
{
    WWidget::initialize();
    if (m_pWidget) {
        for (const char *signal : {SIGNAL(pathChanged()), SIGNAL(widthChanged()), SIGNAL(heightChanged()),
                                   SIGNAL(backgroundFillModeChanged()), SIGNAL(maxCachedImageWidthChanged())})
            connect(m_pWidget.data(), signal, this, SLOT(scheduleDecode()), Qt::UniqueConnection);
    }
    m_savedX = m_savedY = m_savedWidth = m_savedHeight = NothingSaved;
    setProperty("path", resolveImageSource(QString::fromLatin1(DefaultPath)));
    setBackgroundFillMode(-1);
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
        setProperty("imageOpacity", qBound(0.01, opacity, 1.0));
    } else if (key == QLatin1String("maxCachedImageWidth")) {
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
    if (mode >= 0) {
        m_savedX = getProperty("x").toInt();
        m_savedY = getProperty("y").toInt();
        m_savedWidth = getProperty("width").toInt();
        m_savedHeight = getProperty("height").toInt();
    }
    m_fillMode = mode;
    setProperty("backgroundFillMode", mode);
    if (mode < 0 && m_savedX != NothingSaved) {
        setBounds(QRectF(m_savedX, m_savedY, m_savedWidth, m_savedHeight));
        m_savedX = m_savedY = m_savedWidth = m_savedHeight = NothingSaved;
    }
}

QString WImage::resolveImageSource(const QString &path)
{
    QString source = path;
    const bool inArchive = UArchive::instance()->fixPath(source);
    // A refused path was reported by the archive already.
    if (!inArchive && source.isEmpty())
        return QString::fromLatin1(FallbackSource);
    const QString file = localFileOf(source);
    if (file.isEmpty() || !QImageReader(file).canRead()) {
        qCWarning(lcWidgets).noquote()
            << "Image:" << path << "cannot be read; the default picture is shown instead";
        return QString::fromLatin1(FallbackSource);
    }
    return qmlSourceOf(source);
}

void WImage::onImageError()
{
    const QString fallback = QString::fromLatin1(FallbackSource);
    if (getProperty("path").toString() != fallback)
        setProperty("path", fallback);
}

QSize WImage::decodeSizeFor(const QSize &own, const QSizeF &drawn, int fillMode, int maxWidth,
                            qreal devicePixelRatio)
{
    const int widest = qBound(1, maxWidth, MaximumDecodedSide);
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const qreal drawnWidth = std::isfinite(drawn.width()) ? qMax<qreal>(0, drawn.width()) : 0;
    const qreal drawnHeight = std::isfinite(drawn.height()) ? qMax<qreal>(0, drawn.height()) : 0;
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
        scale = std::min(toWidth, toHeight) * ratio;
        break;
    case Stretch:
    case PreserveAspectCrop:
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
    scale = std::min({scale, 1.0, qreal(widest) / own.width(), qreal(MaximumDecodedSide) / own.height()});
    return QSize(qMax(1, qRound(own.width() * scale)), qMax(1, qRound(own.height() * scale)));
}

void WImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    WWidget::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        scheduleDecode();
}

void WImage::scheduleDecode()
{
    if (m_decodePending || !m_pWidget)
        return;
    m_decodePending = true;
    QMetaObject::invokeMethod(this, &WImage::updateDecode, Qt::QueuedConnection);
}

void WImage::onRoomFreed()
{
    if (m_refused)
        scheduleDecode();
}

QSize WImage::ownSizeOf(const QString &path)
{
    if (path != m_sizedPath) {
        m_sizedPath = path;
        const QString file = localFileOf(path);
        m_ownSize = file.isEmpty() ? QSize() : QImageReader(file).size();
    }
    return m_ownSize;
}

qreal WImage::devicePixelRatio() const
{
    if (const QQuickWindow *shownIn = window())
        return shownIn->effectiveDevicePixelRatio();
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

void WImage::updateDecode()
{
    m_decodePending = false;
    const auto *root = qobject_cast<QQuickItem *>(m_pWidget.data());
    if (!root)
        return;
    const QString path = getProperty("path").toString();
    if (path.isEmpty()) {
        WImageBudget::instance()->giveBack(this);
        m_refused = false;
        show(QString(), QSize());
        return;
    }
    const int fillMode = getProperty("backgroundFillMode").toInt();
    const WImageBudget::Decode placeholder = placeholderDecode(fillMode);
    WImageBudget::Decode wanted{cacheUrlOf(path), placeholder.size, placeholder.variant};
    if (wanted.source != placeholder.source)
        wanted.size = decodeSizeFor(ownSizeOf(path), root->size(), fillMode,
                                    getProperty("maxCachedImageWidth").toInt(), devicePixelRatio());
    m_refused = !WImageBudget::instance()->book(this, wanted, placeholder);
    if (m_refused)
        show(QString::fromLatin1(FallbackSource), placeholder.size);
    else
        show(path, wanted.size);
}

void WImage::show(const QString &source, const QSize &size)
{
    // The source is emptied while the size changes, so that the QML image
    // never starts a decode of the new source at the old size.
    const bool newSource = getProperty("shownSource").toString() != source;
    if (newSource)
        setProperty("shownSource", QString());
    if (getProperty("decodeSize").toSize() != size)
        setProperty("decodeSize", size);
    if (newSource)
        setProperty("shownSource", source);
}
