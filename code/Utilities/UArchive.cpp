/*
 * Ties the archive file on disk to the UArchiveHeader that reads and writes its directory. Reading
 * goes through isArchive() and then extract(), which hands the open file to the header to check
 * the directory and unpack; findFile() and fixPath() then answer from the header's records.
 * readFile() works on a header of its own and touches neither the instance's records nor the
 * unpack folder. Writing goes through setPath(), addFile() for each source, and then write().
 */
#include "Utilities/UArchive.h"

#include "Utilities/UArchiveHeaderRecord.h"
#include "Utilities/ULog.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace {
// A path that can only reach the built-in resources: a resource path, or a
// relative path, which QML resolves against the built-in QML file using it.
bool isResourcePath(const QString &path)
{
    if (path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive))
        return true;
    // A path with a leading slash or backslash, or any colon (a drive letter or a URL scheme),
    // counts as outside. For example, "images/logo.png" passes, while "C:/x.png" and "file:/x.png"
    // do not.
    return !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('\\')) &&
           !path.contains(QLatin1Char(':')) && QUrl(path).isRelative();
}
} // namespace

UArchive *UArchive::s_instance = nullptr;

UArchive *UArchive::instance()
{
    if (!s_instance)
        s_instance = new UArchive;
    return s_instance;
}

UArchive::UArchive() = default;

UArchive::~UArchive()
{
    // Only deleting the shared object itself resets s_instance, so deleting a separately made
    // UArchive leaves it alone.
    if (s_instance == this)
        s_instance = nullptr;
}

bool UArchive::isArchive(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // A file shorter than four bytes is never an archive.
    if (head.size() < 4)
        return false;
    // "<" (0x3C) and the first bytes of the UTF-16 byte-order marks (FE, FF)
    // have all four bits; the archive marker's bytes 10 and 00 have none.
    const auto first = uchar(head.at(0));
    const auto fourth = uchar(head.at(3));
    return (fourth & 0x3C) != 0x3C && (first & 0x3C) != 0x3C;
}

bool UArchive::extract(const QString &path)
{
    if (!isArchive(path))
        return false;
    // The path is recorded before the unpack, so getPath() and trace() show it even when the
    // unpack fails.
    m_archivePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // When the directory cannot be read, the header keeps the previous archive's records.
    const bool unpacked = m_header.extract(&file);
    file.close();
    if (!unpacked)
        qCWarning(lcUtilities) << "Archive: could not unpack" << path;
    return unpacked;
}

bool UArchive::readFile(const QString &path, const QString &suffix, qint64 maxBytes, QByteArray *data,
                        QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("the archive cannot be read: ") + file.errorString());
    // A local header, so a check leaves this object's records and folder alone; its readHeader()
    // already drops entries with unsafe names, overlapping blocks or oversized declared sizes.
    UArchiveHeader header;
    if (!header.readHeader(&file))
        return refuse(QStringLiteral("the archive's file directory is damaged"));
    const UArchiveHeaderRecord *found = nullptr;
    for (int i = 0; i < header.getCount() && !found; ++i) {
        if (header.getRecord(i)->findFile(suffix))
            found = header.getRecord(i);
    }
    if (!found)
        return refuse(QStringLiteral("the archive holds no %1 file").arg(suffix));
    // The limit is checked against the size the block declares, before anything is decompressed.
    // The reason gives maxBytes in whole megabytes rounded down, so a limit of 1572864 bytes reads
    // as 1.
    if (qint64(found->getDeclaredSize()) > maxBytes)
        return refuse(QStringLiteral("its file %1 unpacks to %2 bytes, more than the %3 MB a file may hold")
                          .arg(found->getName())
                          .arg(found->getDeclaredSize())
                          .arg(maxBytes / (1024 * 1024)));
    // The file is decompressed into memory; data may be null when the caller only wants to know
    // that it decompresses.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!found->readInto(&file, &buffer))
        return refuse(QStringLiteral("its file %1 is damaged").arg(found->getName()));
    if (data)
        *data = buffer.data();
    return true;
}

QString UArchive::findFile(const QString &text) const
{
    return m_header.findFile(text);
}

bool UArchive::fixPath(QString &path) const
{
    if (m_header.fixPath(path))
        return true;
    // An empty path stays empty and answers false without a warning.
    if (!path.isEmpty() && !isResourcePath(path)) {
        qCWarning(lcUtilities) << "Archive: the image" << path
                               << "is no file of the panel archive and is not loaded.";
        path.clear();
    }
    return false;
}

void UArchive::clear()
{
    m_header.clear();
}

void UArchive::trace() const
{
    qCDebug(lcUtilities) << "Archive:" << m_archivePath;
    m_header.trace();
}

void UArchive::setPath(const QString &path)
{
    // Only a "." of the file name starts an extension.
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // For "dir.v2/panel.cpf" the dot lies past the slash, giving "dir.v2/panel.cpz". For
    // "dir.v2/panel" no dot lies past the slash, giving "dir.v2/panel.cpz". For ".hidden" the
    // leading dot is kept, giving ".hidden.cpz".
    m_archivePath = (dot > slash + 1 ? path.left(dot) : path) + QLatin1String(".cpz");
}

QString UArchive::addFile(const QString &source, const QString &folder)
{
    return m_header.addFile(source, folder);
}

bool UArchive::write()
{
    // Written beside the target and renamed at the end, so a failed write
    // never leaves a damaged archive behind.
    QSaveFile file(m_archivePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // writeFiles() seeks past the space that getLength() reserves for the directory, and
    // writeHeader() then seeks back to the start to fill that space.
    if (!m_header.writeFiles(&file) || !m_header.writeHeader(&file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Removes the ".cpf" file named by the text before the last ".cpz" of the archive path, so
// "out/panel.cpz" removes "out/panel.cpf". Answers false when the path holds no ".cpz" or the
// removal fails.
bool UArchive::cleanup()
{
    const int at = m_archivePath.lastIndexOf(QLatin1String(".cpz"));
    if (at < 0)
        return false;
    return QFile::remove(m_archivePath.left(at) + QLatin1String(".cpf"));
}
