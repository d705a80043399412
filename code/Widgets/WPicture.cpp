#include "Widgets/WPicture.h"

#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QQuickWindow>
#include <QUrl>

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

} // namespace

WPicture::WPicture(QQuickItem *parent) : QQuickItem(parent), m_maxWidth(WImage::MaximumCachedWidth)
{
    connect(WImageBudget::instance(), &WImageBudget::roomFreed, this, &WPicture::onRoomFreed);
    watch(parent);
}

WPicture::~WPicture()
{
    WImageBudget::instance()->giveBack(this);
}

void WPicture::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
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
    if (change == ItemParentHasChanged)
        watch(value.item);
    else if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        scheduleDecode();
}

// The item whose size and fill mode the picture is drawn with.
void WPicture::watch(QQuickItem *image)
{
    if (image == m_image)
        return;
    if (m_image)
        disconnect(m_image, nullptr, this, nullptr);
    m_image = image;
    if (image) {
        connect(image, &QQuickItem::widthChanged, this, &WPicture::scheduleDecode);
        connect(image, &QQuickItem::heightChanged, this, &WPicture::scheduleDecode);
        if (image->metaObject()->indexOfSignal("fillModeChanged()") >= 0)
            connect(image, SIGNAL(fillModeChanged()), this, SLOT(scheduleDecode()));
    }
    scheduleDecode();
}

// The QML fill mode of the item; fitted for an item without one.
int WPicture::fillMode() const
{
    const QVariant mode = m_image ? m_image->property("fillMode") : QVariant();
    return mode.isValid() ? mode.toInt() : PreserveAspectFit;
}

void WPicture::scheduleDecode()
{
    if (m_decodePending)
        return;
    m_decodePending = true;
    QMetaObject::invokeMethod(this, &WPicture::updateDecode, Qt::QueuedConnection);
}

void WPicture::onRoomFreed()
{
    if (m_refused)
        scheduleDecode();
}

QSize WPicture::ownSizeOf(const QString &path)
{
    if (path != m_sizedPath) {
        m_sizedPath = path;
        const QString file = localFileOf(path);
        m_ownSize = file.isEmpty() ? QSize() : QImageReader(file).size();
    }
    return m_ownSize;
}

qreal WPicture::devicePixelRatio() const
{
    if (const QQuickWindow *shownIn = window())
        return shownIn->effectiveDevicePixelRatio();
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

void WPicture::updateDecode()
{
    m_decodePending = false;
    if (!m_image || m_path.isEmpty()) {
        WImageBudget::instance()->giveBack(this);
        m_refused = false;
        show(QString(), QSize());
        return;
    }
    const int mode = fillMode();
    const QString fallback = QString::fromLatin1(WImage::FallbackSource);
    const WImageBudget::Decode placeholder{cacheUrlOf(fallback), placeholderSize(), decodeVariantOf(mode)};
    WImageBudget::Decode wanted{cacheUrlOf(m_path), placeholder.size, placeholder.variant};
    if (wanted.source != placeholder.source)
        wanted.size =
            WImage::decodeSizeFor(ownSizeOf(m_path), m_image->size(), mode, m_maxWidth, devicePixelRatio());
    m_refused = !WImageBudget::instance()->book(this, wanted, placeholder);
    if (m_refused)
        show(fallback, placeholder.size);
    else
        show(qmlSourceOf(m_path), wanted.size);
}

void WPicture::show(const QString &source, const QSize &size)
{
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
