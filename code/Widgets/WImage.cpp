#include "Widgets/WImage.h"

#include "Utilities/UArchive.h"

#include <QDebug>
#include <QImageReader>
#include <QUrl>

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

} // namespace

WImage::WImage(QQuickItem *parent) : WWidget(parent) {}

void WImage::initialize()
{
    WWidget::initialize();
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
        qDebug() << "Returning empty bounds for image";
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
        qWarning().noquote() << "Image:" << path << "cannot be read; the default picture is shown instead";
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
