#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;
class QIODevice;
class UArchiveHeader;

// One file of a panel archive: its directory entry (name, block offset and
// size) and its local path. On reading, the path is the unpack folder followed
// by the name; on writing, it is the source file that goes into the archive.
class UArchiveHeaderRecord
{
public:
    // How a directory entry read: whole, readable but refused (its name is
    // too long to take), or cut short by the end of the file.
    enum class EntryStatus { Read, Refused, Truncated };

    explicit UArchiveHeaderRecord(UArchiveHeader *header = nullptr);
    virtual ~UArchiveHeaderRecord();

    // Reader side.
    EntryStatus readHeader(QFileDevice *file);
    bool makePath();
    bool readFile(QFileDevice *file);
    // Inflates the record's block from the archive into `out`; false when the
    // block does not decompress or holds more than it declares.
    bool readInto(QFileDevice *archive, QIODevice *out) const;
    QString getPath() const { return m_path; }
    QString getName() const { return m_name; }
    quint32 getOffset() const { return m_offset; }
    quint32 getSize() const { return m_size; }
    quint32 getNameLength() const { return m_nameLength; }
    // The uncompressed size the block declares (its first four bytes); 0 for
    // a block too short to declare one.
    quint32 getDeclaredSize() const { return m_declaredSize; }
    void setDeclaredSize(quint32 size) { m_declaredSize = size; }
    bool findFile(const QString &text) const;
    bool fixPath(QString &path) const;
    void trace() const;

    // Writer side.
    QString addFile(const QString &source, const QString &folder);
    bool writeHeader(QFileDevice *file);
    bool writeFile(QFileDevice *file);
    QString getFPath() const;
    quint32 getLength() const;

private:
    bool inflateBlock(QFileDevice *archive, QIODevice *out) const;

    QString m_path;
    QString m_name;
    quint32 m_offset = 0;
    quint32 m_size = 0;
    quint32 m_nameLength = 0;
    quint32 m_declaredSize = 0;
    UArchiveHeader *m_header = nullptr;
};
