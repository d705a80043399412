#include "Widgets/WPicture.h"

#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WPictureProvider.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <cmath>

namespace {

// The QML files of the control kinds live here; relative picture paths are
// resolved against it.
const QUrl ControlFolder(QStringLiteral("qrc:/qmlcontrol/"));

// The URL the QML image loads for a source, as its picture cache knows it.
QString cacheUrlOf(const QString &source)
{
    return ControlFolder.resolved(QUrl(WPicture::qmlSourceOf(source))).toString();
}

// QML fill modes that ask the picture cache for an aspect-preserving decode.
constexpr int Stretch = 0;
constexpr int PreserveAspectFit = 1;
constexpr int PreserveAspectCrop = 2;

// How QML asks its cache for a picture drawn with a fill mode: fitted,
// cropped or neither.
int decodeVariantOf(int qmlFillMode)
{
    return qmlFillMode == PreserveAspectFit || qmlFillMode == PreserveAspectCrop ? qmlFillMode : 0;
}

// The placeholder at its own size.
QSize placeholderSize()
{
    static const QSize size = [] {
        const QSize own =
            QImageReader(WPicture::localFileOf(QString::fromLatin1(WImage::FallbackSource))).size();
        return own.isValid() ? own : QSize(1, 1);
    }();
    return size;
}

// QML Image alignments that centre the picture.
constexpr int AlignHCenter = Qt::AlignHCenter;
constexpr int AlignVCenter = Qt::AlignVCenter;

// Where a stretched or centred, fitted QML Image paints its picture, in its
// own coordinates: a fitted picture at whole-unit offsets, as the Image
// places it. Empty for any other placement.
QRectF paintedRectOf(const QQuickItem *image, int fillMode)
{
    if (fillMode == Stretch)
        return QRectF(QPointF(0, 0), image->size());
    if (fillMode != PreserveAspectFit || image->property("horizontalAlignment").toInt() != AlignHCenter ||
        image->property("verticalAlignment").toInt() != AlignVCenter)
        return QRectF();
    const QSizeF painted(image->property("paintedWidth").toReal(), image->property("paintedHeight").toReal());
    return QRectF(int((image->width() - painted.width()) / 2), int((image->height() - painted.height()) / 2),
                  painted.width(), painted.height());
}

// The device pixels one side of a painted picture should take: the
// picture's own pixels when they differ from the painted length by a pixel
// at most, else the painted length rounded.
qreal snappedLength(qreal painted, int pixels, qreal ratio)
{
    const qreal device = painted * ratio;
    return (std::abs(pixels - device) <= 1.0 ? pixels : std::round(device)) / ratio;
}

} // namespace

WPicture::WPicture(QQuickItem *parent) : QQuickItem(parent), m_maxWidth(WImage::MaximumCachedWidth)
{
    connect(WImageBudget::instance(), &WImageBudget::roomFreed, this, &WPicture::onRoomFreed);
    connect(WImageBudget::instance(), &WImageBudget::roomWanted, this, &WPicture::onRoomWanted);
    watch(parent);
}

WPicture::~WPicture()
{
    WImageBudget::instance()->giveBack(this);
    WPictureProvider::withdraw(this);
}

void WPicture::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_released = false;
    emit pathChanged();
    scheduleDecode();
}

void WPicture::setMaxWidth(int width)
{
    width = qBound(1, width, int(WImage::MaximumCachedWidth));
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    emit maxWidthChanged();
    scheduleDecode();
}

QString WPicture::localFileOf(const QString &source)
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

QString WPicture::qmlSourceOf(const QString &source)
{
    if (source.startsWith(QLatin1String(":/")))
        return QStringLiteral("qrc") + source;
    return source;
}

void WPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged) {
        watch(value.item);
    } else if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        scheduleDecode();
        scheduleSnap();
    } else if (change == ItemVisibleHasChanged) {
        // Follows the page (an ancestor hidden or shown changes whether the
        // item is effectively visible): shown, a released picture decodes
        // again.
        scheduleDecode();
    }
}

// The item whose size and fill mode the picture is drawn with.
void WPicture::watch(QQuickItem *image)
{
    if (image == m_image)
        return;
    if (m_image)
        disconnect(m_image, nullptr, this, nullptr);
    // A transform is taken off its item only when it goes.
    delete m_snap;
    m_image = image;
    if (image) {
        connect(image, &QQuickItem::widthChanged, this, &WPicture::scheduleDecode);
        connect(image, &QQuickItem::heightChanged, this, &WPicture::scheduleDecode);
        if (image->metaObject()->indexOfSignal("fillModeChanged()") >= 0)
            connect(image, SIGNAL(fillModeChanged()), this, SLOT(scheduleDecode()));
        m_snap = new WPixelSnap(this);
        m_snap->appendToItem(image);
        for (const char *moved :
             {SIGNAL(xChanged()), SIGNAL(yChanged()), SIGNAL(widthChanged()), SIGNAL(heightChanged()),
              SIGNAL(paintedGeometryChanged()), SIGNAL(statusChanged(QQuickImageBase::Status))}) {
            if (image->metaObject()->indexOfSignal(moved + 1) >= 0)
                connect(image, moved, this, SLOT(scheduleSnap()));
        }
    }
    scheduleDecode();
    scheduleSnap();
}

// The QML fill mode of the item; fitted for an item without one.
int WPicture::fillMode() const
{
    const QVariant mode = m_image ? m_image->property("fillMode") : QVariant();
    return mode.isValid() ? mode.toInt() : PreserveAspectFit;
}

// With no path and nothing shown there is nothing to decode or place: a
// panel's many pictureless Images post nothing when they move or resize.
bool WPicture::holdsNothing() const
{
    return m_path.isEmpty() && m_source.isEmpty();
}

void WPicture::scheduleDecode()
{
    if (m_decodePending || holdsNothing())
        return;
    m_decodePending = true;
    QMetaObject::invokeMethod(this, &WPicture::updateDecode, Qt::QueuedConnection);
}

void WPicture::onRoomFreed()
{
    if (m_refused)
        scheduleDecode();
}

// A hidden page's large picture gives its decode back for the page shown;
// it holds nothing while it waits for its own page.
void WPicture::onRoomWanted()
{
    if (isVisible() || m_refused || m_released || !m_image || m_path.isEmpty() || !isLarge() ||
        !WImageBudget::instance()->isRoomWanted())
        return;
    release();
}

void WPicture::release()
{
    WImageBudget::instance()->giveBack(this);
    WPictureProvider::withdraw(this);
    m_refused = false;
    m_released = true;
    show(QString(), QSize(), m_asynchronous);
}

QSize WPicture::ownSizeOf(const QString &path)
{
    if (path != m_sizedPath) {
        m_sizedPath = path;
        const QString file = localFileOf(path);
        QFile picture(file);
        m_ownSize = !file.isEmpty() && picture.open(QIODevice::ReadOnly)
                        ? WImageBudget::decodedSizeOf(&picture)
                        : QSize();
    }
    return m_ownSize;
}

qreal WPicture::devicePixelRatio() const
{
    if (const QQuickWindow *shownIn = window())
        return shownIn->effectiveDevicePixelRatio();
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

bool WPicture::isDecodedAtOnce(const QSize &ownSize)
{
    return ownSize.isValid() && qint64(ownSize.width()) * ownSize.height() <= MostPixelsDecodedAtOnce;
}

bool WPicture::isLarge()
{
    return !isDecodedAtOnce(ownSizeOf(m_path));
}

void WPicture::updateDecode()
{
    m_decodePending = false;
    if (!m_image || m_path.isEmpty()) {
        WImageBudget::instance()->giveBack(this);
        WPictureProvider::withdraw(this);
        m_refused = false;
        m_released = false;
        show(QString(), QSize(), m_asynchronous);
        if (m_snap)
            m_snap->clear();
        return;
    }
    const bool shown = isVisible();
    // Released for the page shown: it waits for its own.
    if (m_released && !shown)
        return;
    m_released = false;
    const int mode = fillMode();
    const QString fallback = QString::fromLatin1(WImage::FallbackSource);
    const WImageBudget::Decode placeholder{cacheUrlOf(fallback), placeholderSize(), decodeVariantOf(mode)};
    WImageBudget::Decode wanted{cacheUrlOf(m_path), placeholder.size, placeholder.variant};
    if (wanted.source != placeholder.source)
        wanted.size =
            WImage::decodeSizeFor(ownSizeOf(m_path), m_image->size(), mode, m_maxWidth, devicePixelRatio());
    // A large picture of a hidden page takes no room from others: without
    // room it holds nothing (not even the placeholder) until it is shown.
    if (!shown && wanted.source != placeholder.source && isLarge() &&
        !WImageBudget::instance()->fits(this, wanted)) {
        release();
        return;
    }
    m_refused = !WImageBudget::instance()->book(this, wanted, placeholder, shown);
    // The placeholder is decoded at its own size, once, and shared.
    if (m_refused || wanted.source == placeholder.source) {
        WPictureProvider::withdraw(this);
        show(fallback, placeholder.size, false);
        return;
    }
    show(decodingSourceOf(m_path, wanted.size), wanted.size, isLarge());
}

// The source that decodes the picture at `path` at `size` pixels, through
// the engine's picture provider (registered here on first use).
QString WPicture::decodingSourceOf(const QString &path, const QSize &size)
{
    const QString file = localFileOf(path);
    QQmlEngine *engine = qmlEngine(this);
    if (file.isEmpty() || !engine) {
        WPictureProvider::withdraw(this);
        return qmlSourceOf(path);
    }
    WPictureProvider::installIn(engine);
    // What was booked is what the provider decodes.
    return WPictureProvider::admit(this, file, size);
}

void WPicture::show(const QString &source, const QSize &size, bool asynchronous)
{
    // Decided before the source is handed over, which starts the load.
    if (asynchronous != m_asynchronous) {
        m_asynchronous = asynchronous;
        emit asynchronousChanged();
    }
    // The source is emptied while the size changes, so that the Image never
    // starts a decode of the new source at the old size.
    const bool newSource = source != m_source;
    if (newSource && !m_source.isEmpty()) {
        m_source.clear();
        emit sourceChanged();
    }
    if (size != m_sourceSize) {
        m_sourceSize = size;
        emit sourceSizeChanged();
    }
    if (newSource) {
        m_source = source;
        emit sourceChanged();
    }
}

void WPicture::scheduleSnap()
{
    if (m_snapPending || holdsNothing())
        return;
    m_snapPending = true;
    QMetaObject::invokeMethod(this, &WPicture::updateSnap, Qt::QueuedConnection);
}

// Moves and scales the painted picture by less than a device pixel onto
// whole device pixels. Only where the image and everything above it are
// merely moved, not scaled or turned.
void WPicture::updateSnap()
{
    m_snapPending = false;
    followAncestors();
    if (!m_snap || !m_image)
        return;
    QQuickItem *parent = m_image->parentItem();
    const QRectF painted = paintedRectOf(m_image, fillMode());
    const bool ready = m_image->property("status").toInt() == 1; // Image.Ready
    if (!parent || painted.isEmpty() || !ready || m_sourceSize.isEmpty() || m_image->scale() != 1.0 ||
        m_image->rotation() != 0.0) {
        m_snap->clear();
        return;
    }
    const QPointF corner = m_image->position() + painted.topLeft();
    const QPointF scene = parent->mapToScene(corner);
    const QPointF unit = parent->mapToScene(corner + QPointF(1, 1)) - scene;
    if (!qFuzzyCompare(unit.x(), 1.0) || !qFuzzyCompare(unit.y(), 1.0)) {
        m_snap->clear();
        return;
    }
    const QSizeF grid = WPixelSnap::pixelsPerUnitOf(window(), devicePixelRatio());
    const QPointF snapped(std::round(scene.x() * grid.width()) / grid.width(),
                          std::round(scene.y() * grid.height()) / grid.height());
    const QSizeF size(snappedLength(painted.width(), m_sourceSize.width(), grid.width()),
                      snappedLength(painted.height(), m_sourceSize.height(), grid.height()));
    m_snap->setMapping(painted, QRectF(painted.topLeft() + (snapped - scene), size));
}

// Follows the moves of every item above the image, and the size of the
// window, which sets its pixel grid.
void WPicture::followAncestors()
{
    WPixelSnap::followWindow(this, &m_window, &m_windowConnections, this, &WPicture::scheduleSnap);
    WPixelSnap::followAncestors(m_image ? m_image->parentItem() : nullptr, &m_ancestors,
                                &m_ancestorConnections, this, &WPicture::scheduleSnap);
}
