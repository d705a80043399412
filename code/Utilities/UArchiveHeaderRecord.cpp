/*
 * Reads and writes one directory entry of a panel archive and its compressed block. On reading,
 * readHeader takes the entry at the archive's current position, makePath joins the name to the
 * unpack folder and makes the folders above it, and readFile or readInto inflate the block in
 * bounded chunks. On writing, writeFile appends the block and records its offset and size, which
 * writeHeader then stores.
 */
#include "Utilities/UArchiveHeaderRecord.h"

#include "Utilities/UArchiveHeader.h"
#include "Utilities/ULog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QUrl>

#include <zlib.h>

namespace {
// Blocks are read and inflated in chunks of this size, so unpacking a file
// never holds more than two chunks in memory, whatever the file declares.
constexpr qint64 ChunkSize = 64 * 1024;
} // namespace

UArchiveHeaderRecord::UArchiveHeaderRecord(UArchiveHeader *header) : m_header(header) {}

UArchiveHeaderRecord::~UArchiveHeaderRecord() = default;

UArchiveHeaderRecord::EntryStatus UArchiveHeaderRecord::readHeader(QFileDevice *file)
{
    unsigned int length = 0;
    if (!UArchiveHeader::readUint(file, length))
        return EntryStatus::Truncated;
    // Computed in 64 bits and checked against the bytes left, so a huge declared length fails as
    // Truncated instead of being read: length 5 needs 10 bytes.
    const qint64 nameBytes = qint64(length) * 2;
    if (file->size() - file->pos() < nameBytes)
        return EntryStatus::Truncated;
    m_nameLength = length;

    // A refused entry keeps an empty name but still reports its offset and size.
    const bool refused = length > UArchiveHeader::MaxNameLength;
    if (refused) {
        // Passed over unread; the entry's offset and size still follow.
        if (!file->seek(file->pos() + nameBytes))
            return EntryStatus::Truncated;
    } else {
        const QByteArray raw = file->read(nameBytes);
        if (raw.size() != nameBytes)
            return EntryStatus::Truncated;
        QString name(int(length), Qt::Uninitialized);
        for (int i = 0; i < int(length); ++i) {
            const auto low = uchar(raw.at(2 * i));
            const auto high = uchar(raw.at(2 * i + 1));
            name[i] = QChar(ushort(low | (high << 8)));
        }
        m_name = name;
    }

    unsigned int offset = 0;
    unsigned int size = 0;
    if (!UArchiveHeader::readUint(file, offset) || !UArchiveHeader::readUint(file, size))
        return EntryStatus::Truncated;
    m_offset = offset;
    m_size = size;
    return refused ? EntryStatus::Refused : EntryStatus::Read;
}

bool UArchiveHeaderRecord::makePath()
{
    if (!m_header)
        return false;
    const QString folder = m_header->getArchivePath();
    m_path = folder + m_name;

    // The names were checked when the directory was read; this keeps the
    // promise that nothing lands outside the folder whatever else changes.
    if (!QDir::cleanPath(m_path).startsWith(folder + QLatin1Char('/'))) {
        // For example, folder /d/p and name /../x give /d/p/../x, which cleans to /d/x and lacks
        // the /d/p/ prefix.
        m_path.clear();
        return false;
    }

    // Name /img/b.png gives the folder plus /img; name /b.png gives the folder itself, which needs
    // no making.
    QString directory = m_path.left(m_path.lastIndexOf(QLatin1Char('/')));
    if (directory == folder)
        return true;
    const QString made = m_header->makeDirectory(directory, false);
    const QFileInfo info(directory);
    // The made path must be the one asked for and a real directory, not a symbolic link to one.
    return made == directory && info.isDir() && !info.isSymLink();
}

// True once the output file is open, even when the block fails to inflate.
bool UArchiveHeaderRecord::readFile(QFileDevice *file)
{
    // An existing symbolic link at the path is refused rather than written through.
    if (m_path.isEmpty() || QFileInfo(m_path).isSymLink())
        return false;
    QFile out(m_path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A block that does not decompress gives an empty file.
    if (!inflateBlock(file, &out))
        out.resize(0);
    out.close();
    return true;
}

bool UArchiveHeaderRecord::readInto(QFileDevice *archive, QIODevice *out) const
{
    return archive && out && inflateBlock(archive, out);
}

// Seeks to the block and reads its four-byte declared size. It then feeds at most m_size - 4 bytes
// through zlib in ChunkSize reads, writing each output chunk as it comes.
bool UArchiveHeaderRecord::inflateBlock(QFileDevice *archive, QIODevice *out) const
{
    // Four bytes of declared size and at least one byte of stream.
    if (m_size <= 4 || !archive->seek(m_offset))
        return false;
    unsigned int declared = 0;
    if (!UArchiveHeader::readUint(archive, declared) || declared > UArchiveHeader::MaxFileSize)
        return false;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;

    qint64 remaining = qint64(m_size) - 4;
    quint64 written = 0;
    QByteArray input;
    QByteArray output(int(ChunkSize), Qt::Uninitialized);
    bool outputFull = false; // zlib may hold more output without new input
    int status = Z_OK;
    bool ok = true;
    while (ok && status != Z_STREAM_END) {
        // New input is read only after zlib has used the last input without filling the output;
        // otherwise zlib is called again with what it holds.
        if (stream.avail_in == 0 && !outputFull) {
            if (remaining == 0) {
                ok = false; // the stream ends before its end mark
                break;
            }
            input = archive->read(qMin(remaining, ChunkSize));
            if (input.isEmpty()) {
                ok = false;
                break;
            }
            remaining -= input.size();
            stream.next_in = reinterpret_cast<Bytef *>(input.data());
            stream.avail_in = uInt(input.size());
        }
        stream.next_out = reinterpret_cast<Bytef *>(output.data());
        stream.avail_out = uInt(output.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // No progress is possible with empty input, so go back for more; this fails as truncated
        // once remaining is 0.
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            outputFull = false; // nothing was pending: more input is needed
            status = Z_OK;
            continue;
        }
        if (status != Z_OK && status != Z_STREAM_END) {
            ok = false;
            break;
        }
        outputFull = stream.avail_out == 0;
        const qint64 produced = output.size() - qint64(stream.avail_out);
        // Checked before writing: with declared 1000, a stream giving 1001 bytes fails with at
        // most 1000 written.
        written += quint64(produced);
        // More than the block declared: a decompression bomb or a corrupt
        // block. Stop before it fills the disk.
        if (written > declared) {
            ok = false;
            break;
        }
        if (produced > 0 && out->write(output.constData(), produced) != produced)
            ok = false;
    }
    inflateEnd(&stream);
    return ok;
}

// Suffix match on the entry name: text /b.png matches /img/b.png, and an empty text matches any
// record.
bool UArchiveHeaderRecord::findFile(const QString &text) const
{
    return m_name.endsWith(text);
}

// Only last components are compared: path .../x/b.png and name /img/b.png give a file URL for the
// unpack folder plus /img/b.png.
bool UArchiveHeaderRecord::fixPath(QString &path) const
{
    if (!m_header)
        return false;
    const int pathSlash = path.lastIndexOf(QLatin1Char('/'));
    const int nameSlash = m_name.lastIndexOf(QLatin1Char('/'));
    if (pathSlash < 0 || nameSlash < 0)
        return false;
    if (path.mid(pathSlash + 1) != m_name.mid(nameSlash + 1))
        return false;
    path = QUrl::fromLocalFile(m_header->getArchivePath() + m_name).toString();
    return true;
}

void UArchiveHeaderRecord::trace() const
{
    qCDebug(lcUtilities) << m_offset << m_size << m_nameLength << m_name << m_path;
}

// Source /h/p.png with folder img gives name /img/p.png; an empty folder gives /p.png.
QString UArchiveHeaderRecord::addFile(const QString &source, const QString &folder)
{
    m_path = source;
    m_name = QLatin1Char('/') + source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    if (!folder.isEmpty())
        m_name = QLatin1Char('/') + folder + m_name;
    m_nameLength = quint32(m_name.size());
    return source;
}

// The name goes out low byte first, as readHeader decodes it; offset and size hold real values
// only after writeFile.
bool UArchiveHeaderRecord::writeHeader(QFileDevice *file)
{
    m_nameLength = quint32(m_name.size());
    QByteArray raw;
    raw.reserve(m_name.size() * 2);
    for (const QChar c : qAsConst(m_name)) {
        raw.append(char(c.unicode() & 0xFF));
        raw.append(char(c.unicode() >> 8));
    }
    return UArchiveHeader::writeUint(file, m_nameLength) && file->write(raw) == raw.size() &&
           UArchiveHeader::writeUint(file, m_offset) && UArchiveHeader::writeUint(file, m_size);
}

bool UArchiveHeaderRecord::writeFile(QFileDevice *file)
{
    const qint64 start = file->pos();
    if (start < 0 || quint64(start) > 0xFFFFFFFFu)
        return false;
    m_offset = quint32(start);

    QByteArray block;
    QFile source(getFPath());
    if (source.open(QIODevice::ReadOnly))
        block = qCompress(source.readAll(), -1);
    else
        qCWarning(lcUtilities) << "Archive: cannot read" << getFPath() << "- it is stored as an empty block.";

    if (file->write(block) != block.size())
        return false;
    const qint64 end = file->pos();
    if (quint64(end) > 0xFFFFFFFFu)
        return false;
    // An unreadable source writes an empty block, so m_size is 0 and inflateBlock rejects it.
    m_size = quint32(end - start);
    return true;
}

QString UArchiveHeaderRecord::getFPath() const
{
    if (m_path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(m_path).toLocalFile();
    return m_path;
}

quint32 UArchiveHeaderRecord::getLength() const
{
    // Three 4-byte integers plus 2 bytes per UTF-16 unit: name /a.png (6 units) gives 24.
    return 12 + 2 * quint32(m_name.size());
}
