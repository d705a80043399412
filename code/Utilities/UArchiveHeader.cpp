/*
 * Reads, checks, unpacks and writes the directory of a panel archive: a first word and an entry
 * count, both 4-byte integers stored most significant byte first, then one record per entry.
 * readHeader() reads all records, then keeps only those that acceptRecord() passes, using a Taken
 * to track names, folders, blocks and the declared total. extract() holds the old records aside
 * until the new directory proves readable, prepares a marked folder under Documents, and only then
 * lets each record build its path and unpack its file. The writer side collects records with
 * addFile(), then writes the blocks and the directory.
 */
#include "Utilities/UArchiveHeader.h"

#include "Utilities/UArchiveHeaderRecord.h"
#include "Utilities/ULog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QPair>
#include <QStandardPaths>

// Marks a folder as one this code made; isSafeName() refuses an entry of this name at the top
// level, so no archive can overwrite the marker.
const char *const UArchiveHeader::MarkerFileName = ".VantorRemoteArchive";

namespace {
const QLatin1String ArchiveFolderName("Archive");
// "Archive", then "Archive-2" to "Archive-<n>" when a folder of that name is
// not ours.
constexpr int MaxFolderCandidates = 20;
// Written as the first word by writeHeader(); readHeader() reads that word but does not compare
// it.
constexpr unsigned int ArchiveMarker = 0x10000000;

// Removes a folder and everything in it, never through a symbolic link (a
// link inside the folder is removed itself, its target is left alone).
bool removeFolder(const QString &path)
{
    // A link fails here, so a caller never empties the link's target.
    if (QFileInfo(path).isSymLink())
        return false;
    return QDir(path).removeRecursively();
}
} // namespace

UArchiveHeader::UArchiveHeader() = default;

UArchiveHeader::~UArchiveHeader()
{
    clear();
}

bool UArchiveHeader::extract(QFileDevice *file)
{
    // The previous records stay until the new directory proved readable.
    QList<UArchiveHeaderRecord *> previous;
    previous.swap(m_records);
    // readHeader() starts with clear() on the now empty list, so on failure clear() drops any
    // partial records and the swap puts the old ones back.
    if (!readHeader(file)) {
        clear();
        m_records.swap(previous);
        return false;
    }
    // The old records are deleted only now, after the new directory was accepted.
    qDeleteAll(previous);

    const QString folder = makeArchive();
    // With no folder, the new records are dropped and the folder forgotten, so findFile() and
    // fixPath() find nothing afterwards.
    if (folder.isEmpty()) {
        clear();
        m_archiveFolder.clear();
        return false;
    }
    m_archiveFolder = folder;
    // Each record makes its path only once m_archiveFolder holds the new folder. readFiles()
    // returns nothing, so from here extract() answers true.
    for (UArchiveHeaderRecord *record : qAsConst(m_records))
        record->makePath();
    readFiles(file);
    return true;
}

void UArchiveHeader::clear()
{
    qDeleteAll(m_records);
    m_records.clear();
}

QString UArchiveHeader::documentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Backslashes become slashes so that makeArchive() can join the folder name with "/". An empty
    // or relative location is refused rather than resolved against the working folder.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        qCWarning(lcUtilities) << "Archive: no Documents folder is known; the archive is not unpacked.";
        return {};
    }
    if (!QDir().mkpath(folder)) {
        qCWarning(lcUtilities) << "Archive: could not create the Documents folder" << folder;
        return {};
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool UArchiveHeader::isOurFolder(const QString &path)
{
    // Both the folder and its marker must be real entries, not symbolic links, so a link planted
    // under the archive folder's name is never emptied.
    const QFileInfo folder(path);
    const QFileInfo marker(QDir(path).filePath(QLatin1String(MarkerFileName)));
    return folder.isDir() && !folder.isSymLink() && marker.isFile() && !marker.isSymLink();
}

bool UArchiveHeader::writeMarker(const QString &path)
{
    QFile marker(QDir(path).filePath(QLatin1String(MarkerFileName)));
    // Truncate rewrites the marker on each unpack; a short write counts as a failure.
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text(
        "Vantor Remote unpacks panel archives into this folder and empties it on every unpack.\n");
    return marker.write(text) == text.size();
}

QString UArchiveHeader::makeArchive()
{
    const QString documents = documentsFolder();
    if (documents.isEmpty())
        return {};

    // The candidates are "Archive", then "Archive-2" up to "Archive-20". The first one that is
    // missing, or that carries the marker, is emptied, recreated and marked; a link or a foreign
    // folder is skipped and never removed.
    for (int i = 1; i <= MaxFolderCandidates; ++i) {
        QString candidate = documents + ArchiveFolderName;
        if (i > 1)
            candidate += QStringLiteral("-%1").arg(i);
        const QFileInfo info(candidate);
        if (info.isSymLink()) {
            qCWarning(lcUtilities) << "Archive:" << candidate << "is a symbolic link; it is left alone.";
            continue;
        }
        if (info.exists() && !isOurFolder(candidate)) {
            qCWarning(lcUtilities) << "Archive:" << candidate
                                   << "was not made by Vantor Remote; it is left alone.";
            continue;
        }
        // With remove set, an existing marked folder is emptied first. makeDirectory() can answer
        // a parent folder, or the candidate after a failure, hence the checks that follow.
        const QString made = makeDirectory(candidate, true);
        const QFileInfo madeInfo(candidate);
        // The type checks catch makeSaferDirectory() answering the candidate although it could not
        // remove or create it, and a link that appeared in the meantime.
        if (made != candidate || !madeInfo.isDir() || madeInfo.isSymLink())
            continue;
        if (!writeMarker(candidate)) {
            qCWarning(lcUtilities) << "Archive: could not mark the folder" << candidate;
            continue;
        }
        return candidate;
    }
    qCWarning(lcUtilities) << "Archive: no folder to unpack into could be prepared in" << documents;
    return {};
}

bool UArchiveHeader::readHeader(QFileDevice *file)
{
    clear();
    const quint64 fileSize = quint64(file->size());
    unsigned int marker = 0;
    unsigned int count = 0;
    // Reads from the start of the file, whatever the current position.
    if (!file->seek(0) || !readUint(file, marker) || !readUint(file, count)) {
        qCWarning(lcUtilities) << "Archive: the file is too short to hold a directory.";
        return false;
    }
    Q_UNUSED(marker) // any first word that passed the archive test will do
    if (count > MaxFileCount || 8 + quint64(count) * 12 > fileSize) {
        qCWarning(lcUtilities) << "Archive: the directory declares" << count
                               << "files, more than the file can hold.";
        return false;
    }

    for (unsigned int i = 0; i < count; ++i) {
        auto *record = new UArchiveHeaderRecord(this);
        // A name over the length limit drops only that entry; a record that runs past the end of
        // the file aborts the whole directory.
        switch (record->readHeader(file)) {
        case UArchiveHeaderRecord::EntryStatus::Read:
            m_records.append(record);
            break;
        case UArchiveHeaderRecord::EntryStatus::Refused:
            qCWarning(lcUtilities) << "Archive: entry" << i << "is skipped: its name has"
                                   << record->getNameLength() << "characters, more than" << MaxNameLength;
            delete record;
            break;
        case UArchiveHeaderRecord::EntryStatus::Truncated:
            qCWarning(lcUtilities) << "Archive: the directory runs past the end of the file.";
            delete record;
            clear();
            return false;
        }
    }

    // The directory ends where the last record stopped reading, and blocks must start at or after
    // this point.
    const quint64 directoryEnd = quint64(file->pos());
    Taken taken;
    // Records are checked in directory order, so when two entries clash the earlier one stays.
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (acceptRecord(*it, file, directoryEnd, taken)) {
            ++it;
        } else {
            delete *it;
            it = m_records.erase(it);
        }
    }
    return true;
}

bool UArchiveHeader::acceptRecord(UArchiveHeaderRecord *record, QFileDevice *file, quint64 directoryEnd,
                                  Taken &taken)
{
    const QString name = record->getName();
    auto skip = [&name](const QString &reason) {
        // The quoted name shows control characters escaped.
        qCWarning(lcUtilities) << "Archive: the entry" << name
                               << "is skipped:" << reason.toUtf8().constData();
        return false;
    };

    QString reason;
    if (!isSafeName(name, &reason))
        return skip(reason);
    reason = pathConflict(name, taken);
    if (!reason.isEmpty())
        return skip(reason);

    const quint64 begin = record->getOffset();
    const quint64 end = begin + record->getSize();
    if (end > quint64(file->size()))
        return skip(QStringLiteral("its block lies outside the file."));
    // A zero-size block occupies nothing: it skips both overlap tests and is never added to
    // taken.blocks.
    if (begin < end) {
        if (begin < directoryEnd)
            return skip(QStringLiteral("its block overlaps the directory."));
        for (const auto &block : qAsConst(taken.blocks)) {
            // The ranges are half-open: blocks [100,200) and [200,260) touch without overlapping,
            // while [100,200) and [150,180) overlap.
            if (begin < block.second && block.first < end)
                return skip(QStringLiteral("its block overlaps the block of an earlier entry."));
        }
    }

    unsigned int declared = 0;
    // The first four bytes of a block hold the size it unpacks to; a block shorter than four bytes
    // declares 0.
    if (record->getSize() >= 4 && (!file->seek(qint64(begin)) || !readUint(file, declared)))
        return skip(QStringLiteral("its block cannot be read."));
    if (declared > MaxFileSize)
        return skip(QStringLiteral("it declares %1 bytes, more than %2.").arg(declared).arg(MaxFileSize));
    // declaredTotal sums only the accepted entries, so a skipped entry adds nothing to the
    // archive's limit.
    if (taken.declaredTotal + declared > MaxArchiveSize)
        return skip(QStringLiteral("the archive would unpack to more than %1 bytes.").arg(MaxArchiveSize));

    taken.declaredTotal += declared;
    if (begin < end)
        taken.blocks.append({begin, end});
    taken.names.insert(name);
    // Each prefix that ends before a slash is recorded as a folder, so "/img/a/b.png" adds "/img"
    // and "/img/a".
    for (int slash = name.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = name.indexOf(QLatin1Char('/'), slash + 1))
        taken.folders.insert(name.left(slash));
    record->setDeclaredSize(declared);
    return true;
}

// Unpacked after an earlier entry, this one would overwrite its file, or find
// a folder or a file where one of the two needs the other.
QString UArchiveHeader::pathConflict(const QString &name, const Taken &taken)
{
    if (taken.names.contains(name))
        return QStringLiteral("an earlier entry has the same name.");
    if (taken.folders.contains(name))
        return QStringLiteral("an earlier entry lies in a folder of that name.");
    // For "/img/a/b.png", neither "/img" nor "/img/a" may be the name of an earlier file.
    for (int slash = name.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = name.indexOf(QLatin1Char('/'), slash + 1)) {
        if (taken.names.contains(name.left(slash)))
            return QStringLiteral("an earlier entry is a file where it needs a folder.");
    }
    return QString();
}

bool UArchiveHeader::isSafeName(const QString &name, QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (name.isEmpty())
        return refuse(QStringLiteral("the name is empty."));
    if (!name.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("the name does not begin with \"/\"."));
    if (name.contains(QLatin1Char('\\')))
        return refuse(QStringLiteral("the name holds a backslash."));
    if (name.contains(QLatin1Char(':')))
        return refuse(QStringLiteral("the name holds a colon."));
    if (name.contains(QChar(0)))
        return refuse(QStringLiteral("the name holds a NUL character."));
    // The leading slash is dropped before splitting, so "/a//b" yields an empty middle part, and
    // both "/a/" and "/" yield an empty last part; all three are refused.
    const QStringList parts = name.mid(1).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty())
            return refuse(QStringLiteral("the name holds an empty component."));
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return refuse(QStringLiteral("the name holds a \".\" or \"..\" component."));
        // The limit counts bytes in the local file-name encoding, not characters.
        if (QFile::encodeName(part).size() > MaxNameComponentBytes)
            return refuse(
                QStringLiteral("a part of the name is longer than %1 bytes.").arg(MaxNameComponentBytes));
    }
    // Only the marker name at the top level is reserved; the same name inside a folder is an
    // ordinary name.
    if (parts.size() == 1 && parts.first() == QLatin1String(MarkerFileName))
        return refuse(QStringLiteral("the name is reserved."));
    return true;
}

void UArchiveHeader::readFiles(QFileDevice *file)
{
    for (UArchiveHeaderRecord *record : qAsConst(m_records))
        record->readFile(file);
}

QString UArchiveHeader::makeDirectory(QString &path, bool remove)
{
    // An existing path that cannot be removed, such as a link, goes to makeSaferDirectory(), which
    // logs the failure and may answer the path unchanged.
    if (remove && QFileInfo::exists(path) && !removeFolder(path))
        return makeSaferDirectory(path, remove);
    if (!QDir(path).exists()) {
        const QFileInfo info(path);
        QDir parent = info.dir();
        const QString name = info.fileName();
        // Only the last component is created, so a missing parent also sends the call to the
        // fallback.
        if (!parent.exists() || !parent.mkdir(name) || !parent.cd(name))
            return makeSaferDirectory(path, remove);
    }
    return path;
}

// Logs each failure and answers a path rather than an empty string. It answers the path itself
// when the folder exists (even one it could not remove) or when the parent is missing, and the
// parent when the folder cannot be created or entered. Callers must check that the answer is the
// folder they wanted.
QString UArchiveHeader::makeSaferDirectory(QString path, bool remove)
{
    const QFileInfo info(path);
    if (remove && info.exists() && !removeFolder(path))
        displayExtractionWarning(QStringLiteral("Unable to remove the existing directory at: ") +
                                 info.absoluteFilePath());
    if (QDir(path).exists())
        return path;

    QDir parent = info.dir();
    const QString name = info.fileName();
    if (!parent.exists()) {
        displayExtractionWarning(QStringLiteral("Could not access parent directory of: ") +
                                 info.absoluteFilePath());
        return path;
    }
    if (!parent.mkdir(name)) {
        displayExtractionWarning(QStringLiteral("Failed to create the directory: ") + parent.absolutePath());
        return parent.path();
    }
    if (!parent.cd(name)) {
        displayExtractionWarning(QStringLiteral("Could not change into directory: ") + parent.absolutePath());
        return info.dir().path();
    }
    return path;
}

void UArchiveHeader::displayExtractionWarning(const QString &message)
{
    qCWarning(lcUtilities).noquote() << message;
}

QString UArchiveHeader::findFile(const QString &text) const
{
    // The first record in directory order whose name matches wins.
    for (const UArchiveHeaderRecord *record : m_records) {
        if (record->findFile(text))
            return record->getPath();
    }
    return {};
}

bool UArchiveHeader::fixPath(QString &path) const
{
    // Stops at the first record that rewrites the path.
    for (const UArchiveHeaderRecord *record : m_records) {
        if (record->fixPath(path))
            return true;
    }
    return false;
}

const UArchiveHeaderRecord *UArchiveHeader::getRecord(int index) const
{
    // An index out of range gives null rather than failing.
    return index >= 0 && index < m_records.size() ? m_records.at(index) : nullptr;
}

void UArchiveHeader::trace() const
{
    for (const UArchiveHeaderRecord *record : m_records)
        record->trace();
}

QString UArchiveHeader::addFile(const QString &source, const QString &folder)
{
    // The source comes back unchanged whether or not a record was added. An empty source, one
    // containing "../", or one equal to an existing record's path adds nothing.
    if (validFile(source) && !externalFile(source) && notDuplicate(source)) {
        auto *record = new UArchiveHeaderRecord(this);
        record->addFile(source, folder);
        m_records.append(record);
    }
    return source;
}

bool UArchiveHeader::validFile(const QString &source) const
{
    return !source.isEmpty();
}

bool UArchiveHeader::externalFile(const QString &source) const
{
    return source.contains(QLatin1String("../"));
}

bool UArchiveHeader::notDuplicate(const QString &source) const
{
    for (const UArchiveHeaderRecord *record : m_records) {
        if (record->getPath() == source)
            return false;
    }
    return true;
}

bool UArchiveHeader::writeHeader(QFileDevice *file)
{
    // Writes ArchiveMarker, then the count, then each record's header, and stops at the first
    // failed write.
    if (!file->seek(0) || !writeUint(file, ArchiveMarker) || !writeUint(file, unsigned(m_records.size())))
        return false;
    for (UArchiveHeaderRecord *record : qAsConst(m_records)) {
        if (!record->writeHeader(file))
            return false;
    }
    return true;
}

bool UArchiveHeader::writeFiles(QFileDevice *file)
{
    // The blocks start right after the space that getLength() reserves for the directory.
    if (!file->seek(getLength()))
        return false;
    for (UArchiveHeaderRecord *record : qAsConst(m_records)) {
        if (!record->writeFile(file))
            return false;
    }
    return true;
}

quint32 UArchiveHeader::getLength() const
{
    // The 8 bytes are the first word and the entry count; each record then adds its own header
    // length.
    quint32 length = 8;
    for (const UArchiveHeaderRecord *record : m_records)
        length += record->getLength();
    return length;
}

bool UArchiveHeader::readUint(QFileDevice *file, unsigned int &value)
{
    const QByteArray raw = file->read(4);
    if (raw.size() != 4)
        return false;
    // Most significant byte first: the bytes 01 02 03 04 read as 0x01020304.
    value = (unsigned(uchar(raw.at(0))) << 24) | (unsigned(uchar(raw.at(1))) << 16) |
            (unsigned(uchar(raw.at(2))) << 8) | unsigned(uchar(raw.at(3)));
    return true;
}

bool UArchiveHeader::writeUint(QFileDevice *file, unsigned int value)
{
    // The inverse of readUint(): 0x01020304 is written as 01 02 03 04.
    const char raw[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return file->write(raw, 4) == 4;
}
