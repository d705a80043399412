/*
 * Keeps a process-wide register, guarded by a mutex, of which picture decodes are admitted, and
 * serves the QML image loader from it. Holders call admit() or admitAll(), which first withdraw
 * what that holder held and then count each file-and-size key once per holder; withdraw() drops a
 * holder's keys. A key whose last holder goes joins a short list of recent withdrawals.
 * requestImage() runs on the loader's thread: it parses the path, reads only admitted keys (taking
 * a data: picture's bytes from the register), converts to premultiplied or opaque 32-bit, and
 * scales to exactly the size named.
 */
#include "Widgets/WPictureProvider.h"

#include "Widgets/WImage.h"
#include "Widgets/WLog.h"

#include <QBuffer>
#include <QDebug>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace {

// The decodes the panel's pictures admit, shared with the image loader's
// thread.
struct Admissions
{
    QMutex mutex;
    // Each holder's keys, with every key listed at most once per holder.
    QHash<const void *, QStringList> byHolder;
    // How many holders admit each key; a key is present only while that count is above zero.
    QHash<QString, int> holders;
    // The bytes of the data: pictures admitted, by their file (dataFileOf()),
    // with how many admitted decodes name each.
    QHash<QString, QByteArray> dataBytes;
    QHash<QString, int> dataDecodes;
    // The last decodes withdrawn: the loader may still be reading one that
    // its image no longer shows, which is refused without a word.
    QStringList withdrawn;
};

Admissions &admissions()
{
    // Created on first use and never deleted; a function-local static is initialised
    // thread-safely, so either thread may be the first to call this.
    static Admissions *const all = new Admissions;
    return *all;
}

// Keys withdrawn before the last this many are forgotten, so a late request for one of them is
// warned about.
constexpr int WithdrawnRemembered = 64;

const QLatin1String DataPrefix("data:");

// Atomic because requestImage() runs on the loader's thread and not on the GUI thread.
std::atomic<int> decodes{0};

QString admissionKeyOf(const QString &file, const QSize &size)
{
    // A 120 by 80 decode of /a/b.png gives the key "120x80 /a/b.png"; the size part never holds a
    // space, so the first space separates the size from the file.
    return QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(file);
}

// The file an admission key names.
QString fileOfKey(const QString &key)
{
    // Takes everything after the first space, so a file path that contains spaces is kept whole.
    return key.section(QLatin1Char(' '), 1);
}

// Takes `holder`'s admissions back; `all`'s mutex is held.
void withdrawLocked(Admissions &all, const void *holder)
{
    const QStringList keys = all.byHolder.take(holder);
    for (const QString &key : keys) {
        // Other holders still admit this key, so it stays.
        if (--all.holders[key] > 0)
            continue;
        all.holders.remove(key);
        const QString file = fileOfKey(key);
        // A data: picture's bytes go only when no admitted key of any size still names that file.
        if (file.startsWith(DataPrefix) && --all.dataDecodes[file] <= 0) {
            all.dataDecodes.remove(file);
            all.dataBytes.remove(file);
        }
        // Moving the key to the end keeps the list ordered oldest first for the trim below.
        all.withdrawn.removeAll(key);
        all.withdrawn.append(key);
        if (all.withdrawn.size() > WithdrawnRemembered)
            all.withdrawn.removeFirst();
    }
}

// Admits one decode for a holder whose earlier admissions are withdrawn;
// `all`'s mutex is held.
void admitLocked(Admissions &all, const void *holder, const WPictureProvider::Admission &picture)
{
    const QString key = admissionKeyOf(picture.file, picture.size);
    QStringList &keys = all.byHolder[holder];
    // A holder names each decode once, however often it shows it.
    if (keys.contains(key))
        return;
    keys.append(key);
    // Only a key's first holder counts a decode of its data: file, and the bytes are stored only
    // when that count leaves zero, so a second size of the same picture keeps the bytes stored
    // first.
    if (all.holders[key]++ == 0 && picture.file.startsWith(DataPrefix)) {
        if (all.dataDecodes[picture.file]++ == 0)
            all.dataBytes.insert(picture.file, picture.bytes);
    }
    // Admitted again, so a request for this key is no longer a late one.
    all.withdrawn.removeAll(key);
}

} // namespace

const char *const WPictureProvider::Id = "vantorpicture";

WPictureProvider::WPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

void WPictureProvider::installIn(QQmlEngine *engine)
{
    const QString id = QString::fromLatin1(Id);
    // Checked first so that each engine holds one provider under this id.
    if (engine && !engine->imageProvider(id))
        engine->addImageProvider(id, new WPictureProvider);
}

QString WPictureProvider::dataFileOf(const QString &name)
{
    return DataPrefix + name;
}

QString WPictureProvider::sourceFor(const QString &file, const QSize &size)
{
    // For example ":/img/a.png" gives "qrc/img/a.png", "/tmp/a.png" gives "file/tmp/a.png", and
    // the data: file of "logo" gives "data/logo".
    QString kind;
    if (file.startsWith(QLatin1String(":/")))
        kind = QStringLiteral("qrc") + file.mid(1);
    else if (file.startsWith(DataPrefix))
        kind = QStringLiteral("data/") + file.mid(DataPrefix.size());
    else
        kind = QStringLiteral("file") + file;
    // Built through QUrl so that characters such as spaces or '#' in the file are percent-encoded
    // and not read as URL syntax.
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QLatin1String(Id));
    url.setPath(QStringLiteral("/%1x%2/").arg(size.width()).arg(size.height()) + kind);
    return url.toString();
}

QString WPictureProvider::admit(const void *holder, const QString &file, const QSize &size)
{
    // The list holds one picture, so exactly one source comes back and constFirst() always has an
    // element.
    return admitAll(holder, {{file, size, QByteArray()}}).constFirst();
}

QStringList WPictureProvider::admitAll(const void *holder, const QList<Admission> &pictures)
{
    Admissions &all = admissions();
    const QMutexLocker lock(&all.mutex);
    // The withdrawal and the new admissions happen under one lock, so a key the holder names again
    // is never seen unadmitted and leaves the withdrawn list again.
    withdrawLocked(all, holder);
    QStringList sources;
    for (const Admission &picture : pictures) {
        admitLocked(all, holder, picture);
        sources.append(sourceFor(picture.file, picture.size));
    }
    if (all.byHolder.value(holder).isEmpty())
        all.byHolder.remove(holder);
    return sources;
}

int WPictureProvider::decodeCount()
{
    return decodes.load();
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
    // Only "image" URLs with the provider's host are accepted; the path's leading slash is dropped
    // before parsing.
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
    // For "64x32/file/tmp/a.png" the parts are "64x32", "file", "tmp" and "a.png", and the sides
    // are "64" and "32".
    const QStringList parts = path.split(QLatin1Char('/'));
    const QStringList sides = parts.value(0).split(QLatin1Char('x'));
    if (parts.size() < 3 || sides.size() != 2)
        return false;
    bool wideOk = false, highOk = false;
    const int width = sides.at(0).toInt(&wideOk);
    const int height = sides.at(1).toInt(&highOk);
    const int limit = WImage::MaximumCachedWidth;
    // Sizes outside 1 to MaximumCachedWidth on either side are refused, so no request can ask for
    // an empty or oversized decode.
    if (!wideOk || !highOk || width < 1 || height < 1 || width > limit || height > limit)
        return false;
    // Past the size and the kind: the absolute path of a local file, or a
    // resource's path.
    const QString rest = path.section(QLatin1Char('/'), 2);
    // With "file" the leading slash is restored, so "tmp/a.png" becomes "/tmp/a.png"; a data name
    // must be a single non-empty segment.
    if (parts.at(1) == QLatin1String("file"))
        *file = QLatin1Char('/') + rest;
    else if (parts.at(1) == QLatin1String("qrc"))
        *file = QStringLiteral(":/") + rest;
    else if (parts.at(1) == QLatin1String("data") && !rest.isEmpty() && !rest.contains(QLatin1Char('/')))
        *file = dataFileOf(rest);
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
        // A key withdrawn a moment ago is refused quietly, because the loader may still be working
        // through it; any other unadmitted request is warned about.
        if (!all.withdrawn.contains(admissionKeyOf(file, decoded)))
            qCWarning(lcWidgets).noquote()
                << "Picture:" << file << "is not decoded at" << decoded.width() << "x" << decoded.height()
                << "- no picture of the panel shows it at that size";
        return QImage();
    }
    // Copied under the lock, so the bytes stay usable after the lock drops even if the last holder
    // withdraws in the meantime.
    QByteArray bytes;
    if (file.startsWith(DataPrefix)) {
        Admissions &all = admissions();
        const QMutexLocker lock(&all.mutex);
        bytes = all.dataBytes.value(file);
    }
    // The buffer is read only for data: pictures; for a file, the reader opens the path itself.
    QBuffer buffer(&bytes);
    QImageReader reader;
    if (file.startsWith(DataPrefix))
        reader.setDevice(&buffer);
    else
        reader.setFileName(file);
    // Counted before reading, so a read that fails counts too.
    ++decodes;
    QImage picture = reader.read();
    if (picture.isNull())
        return QImage();
    // Converting before scaling makes the smooth reduction blend premultiplied colours, so fully
    // transparent pixels contribute no colour to the edges.
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Scaled to exactly the admitted size, ignoring aspect ratio, because the holder already chose
    // that size.
    if (picture.size() != decoded)
        picture = picture.scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = picture.size();
    return picture;
}
