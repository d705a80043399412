#include "Widgets/WPictureProvider.h"

#include "Widgets/WImage.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QStringList>
#include <QUrl>

namespace {

// The decodes the panel's pictures admit, shared with the image loader's
// thread.
struct Admissions
{
    QMutex mutex;
    QHash<const void *, QString> byHolder;
    QHash<QString, int> holders;
    // The last decodes withdrawn: the loader may still be reading one that
    // its image no longer shows, which is refused without a word.
    QStringList withdrawn;
};

Admissions &admissions()
{
    static Admissions *const all = new Admissions;
    return *all;
}

constexpr int WithdrawnRemembered = 64;

QString admissionKeyOf(const QString &file, const QSize &size)
{
    return QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(file);
}

// Takes `holder`'s admission back; `all`'s mutex is held.
void withdrawLocked(Admissions &all, const void *holder)
{
    const QString key = all.byHolder.take(holder);
    if (key.isEmpty())
        return;
    if (--all.holders[key] > 0)
        return;
    all.holders.remove(key);
    all.withdrawn.removeAll(key);
    all.withdrawn.append(key);
    if (all.withdrawn.size() > WithdrawnRemembered)
        all.withdrawn.removeFirst();
}

} // namespace

const char *const WPictureProvider::Id = "vantorpicture";

WPictureProvider::WPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString WPictureProvider::sourceFor(const QString &file, const QSize &size)
{
    const bool resource = file.startsWith(QLatin1String(":/"));
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QLatin1String(Id));
    url.setPath(QStringLiteral("/%1x%2/").arg(size.width()).arg(size.height()) +
                (resource ? QStringLiteral("qrc") + file.mid(1) : QStringLiteral("file") + file));
    return url.toString();
}

QString WPictureProvider::admit(const void *holder, const QString &file, const QSize &size)
{
    Admissions &all = admissions();
    const QMutexLocker lock(&all.mutex);
    withdrawLocked(all, holder);
    const QString key = admissionKeyOf(file, size);
    all.byHolder.insert(holder, key);
    ++all.holders[key];
    all.withdrawn.removeAll(key);
    return sourceFor(file, size);
}

void WPictureProvider::withdraw(const void *holder)
{
    Admissions &all = admissions();
    const QMutexLocker lock(&all.mutex);
    withdrawLocked(all, holder);
}

bool WPictureProvider::isAdmitted(const QString &file, const QSize &size)
{
    Admissions &all = admissions();
    const QMutexLocker lock(&all.mutex);
    return all.holders.contains(admissionKeyOf(file, size));
}

bool WPictureProvider::parse(const QString &source, QString *file, QSize *size)
{
    const QUrl url(source);
    return url.scheme() == QLatin1String("image") && url.host() == QLatin1String(Id) &&
           parsePath(url.path(QUrl::FullyDecoded).mid(1), file, size);
}

QString WPictureProvider::pictureUrlOf(const QString &source)
{
    QString file;
    QSize size;
    if (!parse(source, &file, &size))
        return source;
    if (file.startsWith(QLatin1String(":/")))
        return QStringLiteral("qrc") + file;
    return QUrl::fromLocalFile(file).toString();
}

bool WPictureProvider::parsePath(const QString &path, QString *file, QSize *size)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    const QStringList sides = parts.value(0).split(QLatin1Char('x'));
    if (parts.size() < 3 || sides.size() != 2)
        return false;
    bool wideOk = false, highOk = false;
    const int width = sides.at(0).toInt(&wideOk);
    const int height = sides.at(1).toInt(&highOk);
    const int limit = WImage::MaximumCachedWidth;
    if (!wideOk || !highOk || width < 1 || height < 1 || width > limit || height > limit)
        return false;
    // Past the size and the kind: the absolute path of a local file, or a
    // resource's path.
    const QString rest = path.section(QLatin1Char('/'), 2);
    if (parts.at(1) == QLatin1String("file"))
        *file = QLatin1Char('/') + rest;
    else if (parts.at(1) == QLatin1String("qrc"))
        *file = QStringLiteral(":/") + rest;
    else
        return false;
    *size = QSize(width, height);
    return true;
}

QImage WPictureProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    QString file;
    QSize decoded;
    // The image hands over the source's path as it shows it, partly encoded.
    if (!parsePath(QUrl::fromPercentEncoding(id.toUtf8()), &file, &decoded))
        return QImage();
    if (!isAdmitted(file, decoded)) {
        Admissions &all = admissions();
        const QMutexLocker lock(&all.mutex);
        if (!all.withdrawn.contains(admissionKeyOf(file, decoded)))
            qCWarning(lcWidgets).noquote()
                << "Picture:" << file << "is not decoded at" << decoded.width() << "x" << decoded.height()
                << "- no picture of the panel shows it at that size";
        return QImage();
    }
    QImageReader reader(file);
    QImage picture = reader.read();
    if (picture.isNull())
        return QImage();
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (picture.size() != decoded)
        picture = picture.scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = picture.size();
    return picture;
}
