#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QtGlobal>

class QFileDevice;
class UArchiveHeaderRecord;

// The directory of a panel archive and the folder it is unpacked into.
//
// File layout (all integers 32-bit unsigned, big-endian):
//   marker (written as 0x10000000, not checked when reading), file count N,
//   N entries { name length L in UTF-16 units, name (UTF-16LE, 2 x L bytes),
//   block offset, block size }, then the blocks: each one is qCompress()
//   output (4-byte big-endian uncompressed size, then a zlib stream).
//
// Archives arrive from outside (a panel can be received over the network), so
// the reader checks everything before it uses it: the directory must fit in
// the file, names must stay inside the unpack folder and be files the file
// system can make, blocks must lie in the file after the directory without
// overlapping, and the sizes they declare are capped. A record that fails a
// check is skipped with a warning. So is one that would unpack onto the path
// of an earlier one (the same name, or a file where the other needs a folder):
// every file unpacked is the one whose directory entry names it, and a check
// that reads an entry without unpacking sees what opening the file will see.
class UArchiveHeader
{
public:
    // Bounds of what the reader accepts.
    static constexpr quint32 MaxFileCount = 4096;
    static constexpr quint32 MaxNameLength = 1024; // UTF-16 code units
    static constexpr quint64 MaxFileSize = quint64(256) * 1024 * 1024;
    static constexpr quint64 MaxArchiveSize = quint64(1024) * 1024 * 1024;
    // Bytes of one component of a name (encoded for the file system): the
    // most a Linux file system takes.
    static constexpr int MaxNameComponentBytes = 255;

    // The file that marks an unpack folder as ours; only such a folder is
    // ever removed.
    static const char *const MarkerFileName;

    UArchiveHeader();
    virtual ~UArchiveHeader();
    UArchiveHeader(const UArchiveHeader &) = delete;
    UArchiveHeader &operator=(const UArchiveHeader &) = delete;

    // Reader side.
    bool extract(QFileDevice *file);
    void clear();
    QString makeArchive();
    bool readHeader(QFileDevice *file);
    void readFiles(QFileDevice *file);
    QString makeDirectory(QString &path, bool remove);
    QString makeSaferDirectory(QString path, bool remove);
    void displayExtractionWarning(const QString &message);
    QString findFile(const QString &text) const;
    bool fixPath(QString &path) const;
    QString getArchivePath() const { return m_archiveFolder; }
    int getCount() const { return int(m_records.size()); }
    const UArchiveHeaderRecord *getRecord(int index) const;
    void trace() const;

    // Writer side.
    QString addFile(const QString &source, const QString &folder);
    bool validFile(const QString &source) const;
    bool externalFile(const QString &source) const;
    bool notDuplicate(const QString &source) const;
    bool writeHeader(QFileDevice *file);
    bool writeFiles(QFileDevice *file);
    quint32 getLength() const;

    static bool readUint(QFileDevice *file, unsigned int &value);
    static bool writeUint(QFileDevice *file, unsigned int value);

    // Whether an entry name may be unpacked: it begins with "/", has no empty,
    // "." or ".." component nor one over MaxNameComponentBytes, no "\", ":"
    // or NUL, and is not the marker file.
    static bool isSafeName(const QString &name, QString *reason = nullptr);

private:
    static QString documentsFolder();
    static bool isOurFolder(const QString &path);
    static bool writeMarker(const QString &path);
    // What the records accepted so far take up.
    struct Taken
    {
        quint64 declaredTotal = 0;
        QList<QPair<quint64, quint64>> blocks;
        QSet<QString> names;
        QSet<QString> folders; // every folder above a name
    };
    bool acceptRecord(UArchiveHeaderRecord *record, QFileDevice *file, quint64 directoryEnd, Taken &taken);
    static QString pathConflict(const QString &name, const Taken &taken);

    QList<UArchiveHeaderRecord *> m_records;
    QString m_archiveFolder;
};
