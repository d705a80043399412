/*
 * Builds a panel archive from the demo sources. Each of the two text files is read, decoded, has
 * every queued replacement applied and is re-encoded into a work folder. The two files are then
 * packed with the demo's PNG pictures by UArchive and copied to the requested path. The builder
 * holds the replacements and applies the same list to both files, and write() stops at the first
 * step that fails.
 */
#include "DemoArchiveBuilder.h"

#include "Utilities/UArchive.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Returns false after a warning when the source cannot be read or the target cannot be fully
// written. Replacements run in list order over the whole text, so a later pair also sees the
// output of earlier ones: replacing "a" by "b" and then "b" by "c" turns every "a" into "c".
bool copyWithReplacements(const QString &source, const QString &target, bool utf16,
                          const QList<DemoArchiveBuilder::Replacement> &replacements)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot read" << source;
        return false;
    }
    const QByteArray bytes = in.readAll();
    QString text;
    if (utf16) {
        QStringDecoder decoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        // Skipping the first two bytes relies on the file starting with a byte-order mark. The
        // stateless decoder keeps nothing between calls.
        text = decoder(bytes.mid(2)); // after the byte-order mark
    } else {
        text = QString::fromLatin1(bytes); // the design project is Windows-1252, ASCII here
    }
    for (const auto &replacement : replacements)
        text.replace(replacement.first, replacement.second);
    QByteArray out;
    if (utf16) {
        QStringEncoder encoder(QStringEncoder::Utf16BE);
        // The big-endian byte-order mark is put back in front, so the written file starts the same
        // way as the source it was read from.
        out = QByteArray("\xFE\xFF", 2) + QByteArray(encoder(text));
    } else {
        out = text.toLatin1();
    }
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        qWarning() << "cannot write" << target;
        return false;
    }
    return true;
}

} // namespace

// Built from the test source folder fixed at build time, so it does not depend on the working
// directory; cleanPath folds the "/.." away.
QString DemoArchiveBuilder::demoFolder()
{
    return QDir::cleanPath(QStringLiteral(VANTOR_TESTS_SOURCE_DIR) + QStringLiteral("/../demo"));
}

bool DemoArchiveBuilder::write(const QString &archivePath, const QString &workFolder) const
{
    const QDir demo(demoFolder());
    QDir work(workFolder);
    // Both subfolders are made up front, because the design copy is written into "project" before
    // anything is packed.
    if (!work.mkpath(QStringLiteral("project")) || !work.mkpath(QStringLiteral("image")))
        return false;
    const QString panel = work.filePath(QStringLiteral("Demo.cpf"));
    const QString design = work.filePath(QStringLiteral("project/Demo.vkp"));
    if (!copyWithReplacements(demo.filePath(QStringLiteral("Demo.cpf")), panel, true, m_replacements) ||
        !copyWithReplacements(demo.filePath(QStringLiteral("project/Demo.vkp")), design, false,
                              m_replacements))
        return false;

    // The writer gives its archive the ".cpz" extension; the start-up archive
    // is named ".cpn", so the archive is written aside and moved into place.
    const QString packed = work.filePath(QStringLiteral("packed.cpz"));
    UArchive archive;
    archive.setPath(packed);
    // The panel file is added with an empty folder, the design with "project" and each picture
    // with "image", matching where they sit in the demo folder.
    archive.addFile(panel, QString());
    archive.addFile(design, QStringLiteral("project"));
    const QDir images(demo.filePath(QStringLiteral("image")));
    // Only PNG files are packed, sorted by name so the order of additions does not depend on the
    // file system.
    for (const QString &picture : images.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        archive.addFile(images.filePath(picture), QStringLiteral("image"));
    if (!archive.write()) {
        qWarning() << "cannot write the archive" << packed;
        return false;
    }
    // Any older archive at the target is removed first because QFile::copy does not overwrite an
    // existing file. The result of remove is ignored, since the file may simply be absent.
    QFile::remove(archivePath);
    if (!QFile::copy(packed, archivePath)) {
        qWarning() << "cannot place the archive at" << archivePath;
        return false;
    }
    return true;
}
