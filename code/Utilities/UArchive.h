#pragma once

#include "Utilities/UArchiveHeader.h"

#include <QByteArray>
#include <QString>

// The panel archive (".cpz"): unpacks an archive into "Archive" in the user's
// Documents folder, finds the unpacked panel file and design project, and maps
// the image paths of a panel file to the unpacked images. The writer side
// builds archives in the same format (the build packs the demonstration
// archive with it).
class UArchive
{
public:
    // The application's archive, created on first use and kept to the end.
    // Deleting it makes the next call create a fresh one.
    static UArchive *instance();
    // A separate archive object, for the packer and for tests that must not
    // touch the application's one.
    UArchive();
    virtual ~UArchive();
    UArchive(const UArchive &) = delete;
    UArchive &operator=(const UArchive &) = delete;

    // True unless the file's first or fourth byte has all the bits of "<"
    // (0x3C): an XML file, with or without a byte-order mark, is no archive.
    bool isArchive(const QString &path) const;
    // Unpacks the archive at the path. False when it is no archive, cannot be
    // opened, its directory does not fit in the file, or no unpack folder can
    // be prepared; the records of the previous archive then stay.
    bool extract(const QString &path);
    // Reads the first file whose name ends with `suffix` out of the archive at
    // the path, without unpacking anything: for checking an archive before it
    // takes the place of another. False, with the reason in words for the
    // user, when the directory cannot be read, no such file is inside, it
    // would unpack to more than `maxBytes` or does not decompress.
    static bool readFile(const QString &path, const QString &suffix, qint64 maxBytes, QByteArray *data,
                         QString *reason);
    // The local path of the first unpacked file whose name ends with the text.
    QString findFile(const QString &text) const;
    // Turns an image path into the URL of the unpacked file with the same file
    // name (true). Without a match, a built-in resource path stays and any
    // other path (a file, a remote URL) becomes empty (false).
    bool fixPath(QString &path) const;
    void clear();
    void trace() const;

    QString getPath() const { return m_archivePath; }
    QString getArchiveFolder() const { return m_header.getArchivePath(); }
    const UArchiveHeader &getHeader() const { return m_header; }

    // Writer side.
    void setPath(const QString &path);
    QString addFile(const QString &source, const QString &folder);
    bool write();
    bool cleanup();

private:
    QString m_archivePath;
    UArchiveHeader m_header;

    static UArchive *s_instance;
};
