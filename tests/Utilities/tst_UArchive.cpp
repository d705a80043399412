/*
 * Tests the panel archive writer and reader against hand-built bytes. An archive has an 8-byte
 * head holding a marker word and a file count. One directory entry per file follows: the name
 * length in UTF-16 units, the UTF-16LE name, the block offset and the block size. Then come the
 * blocks, each a qCompress block (the 4-byte uncompressed size, then a zlib stream), with all
 * numbers big-endian 32-bit. buildArchive writes this layout with forgeable fields, and the tests
 * check what extract writes to Documents/Archive (removed before each test), what it logs, and
 * that nothing else under home changes.
 */
#include "TestEnvironment.h"
#include "Utilities/UArchive.h"
#include "Utilities/UArchiveHeaderRecord.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/resource.h>
#include <zlib.h>

namespace {

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString archiveFolder()
{
    return documents() + QStringLiteral("/Archive");
}

// Writes the most significant byte first, so 0x10000000 becomes 10 00 00 00. This is why byte 0 of
// a written archive is 0x10.
QByteArray bigEndian(quint32 value)
{
    QByteArray raw(4, '\0');
    raw[0] = char(value >> 24);
    raw[1] = char(value >> 16);
    raw[2] = char(value >> 8);
    raw[3] = char(value);
    return raw;
}

// Emits each UTF-16 code unit low byte first; a character outside the BMP comes out as its two
// surrogate units.
QByteArray utf16le(const QString &text)
{
    QByteArray raw;
    for (const QChar c : text) {
        raw.append(char(c.unicode() & 0xFF));
        raw.append(char(c.unicode() >> 8));
    }
    return raw;
}

// One directory entry of a hand-made archive. Offset and size default to the
// writer's layout (blocks back to back after the directory).
struct RawEntry
{
    QString name;
    QByteArray block;
    // -1 in offset, size or nameLength means use what the writer would store. Any other value is
    // written as given, which is how entries are forged.
    qint64 offset = -1;
    qint64 size = -1;
    // Changes only the declared length field, not the name bytes written nor the offsets worked
    // out for later blocks.
    qint64 nameLength = -1;
};

// count overrides the declared number of entries without changing the entries written; marker is
// the first word.
QByteArray buildArchive(const QList<RawEntry> &entries, qint64 count = -1, quint32 marker = 0x10000000)
{
    // Blocks start right after the directory: 8 head bytes plus 12 + 2 × name length per entry.
    // For example, two nine-character names give 8 + 30 + 30 = 68.
    quint32 position = 8;
    for (const RawEntry &entry : entries)
        position += 12 + 2 * quint32(entry.name.size());
    QByteArray directory = bigEndian(marker) + bigEndian(quint32(count < 0 ? entries.size() : count));
    QByteArray blocks;
    for (const RawEntry &entry : entries) {
        // A forged nameLength changes only the length field, so the reader sees a length that
        // disagrees with the name bytes that follow.
        const qint64 length = entry.nameLength < 0 ? entry.name.size() : entry.nameLength;
        directory += bigEndian(quint32(length)) + utf16le(entry.name);
        // By default each offset is the running position, so blocks lie back to back in entry
        // order.
        directory += bigEndian(quint32(entry.offset < 0 ? position : entry.offset));
        directory += bigEndian(quint32(entry.size < 0 ? entry.block.size() : entry.size));
        blocks += entry.block;
        position += quint32(entry.block.size());
    }
    return directory + blocks;
}

// Returns an empty path unless every byte was written, which hostileArchives checks before using
// the path.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under the home folder except the unpack folders, with a digest
// of its contents: what an archive must never change.
QMap<QString, QByteArray> snapshotOutsideArchive()
{
    QMap<QString, QByteArray> files;
    // The whole home tree is walked, hidden and system entries included. Directories are stored as
    // "dir", so adding or removing a folder also changes the map.
    const QString home = QDir::homePath();
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The prefix test also skips sibling folders such as Archive-2, because their paths begin
        // with the same text.
        if (path.startsWith(archiveFolder()))
            continue;
        const QFileInfo info = it.fileInfo();
        files.insert(path, info.isFile() ? QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1)
                                         : QByteArray("dir"));
    }
    return files;
}

// Returns paths relative to the folder, such as "/image/d.png", sorted for comparison with a
// sorted list. Only files are listed, so an empty subfolder does not show.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

// A zlib stream of `bytes` zero bytes behind a declared size: made in chunks,
// so the test itself stays small.
QByteArray zeroBomb(quint64 bytes, quint32 declared)
{
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    // One zeroed megabyte is fed again and again, so 128 MiB take 128 passes with only this buffer
    // in memory.
    QByteArray zeros(1 << 20, '\0');
    // The output starts with the declared size, as a qCompress block does, so the block's size
    // field disagrees with what the stream inflates to.
    QByteArray out = bigEndian(declared);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    quint64 left = bytes;
    int flush = Z_NO_FLUSH;
    do {
        const quint64 chunk = qMin<quint64>(left, quint64(zeros.size()));
        left -= chunk;
        // Z_FINISH goes only with the last chunk, and the outer loop ends after it. With zero
        // bytes, the first and only pass finishes an empty stream.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(zeros.data());
        stream.avail_in = uInt(chunk);
        // deflate is called again while it fills the output buffer completely, the usual sign that
        // it has more output pending.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            // Only the part of the buffer that deflate filled is appended.
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// ru_maxrss is a high-water mark, in kilobytes on Linux. The difference between two readings shows
// only how far extraction pushed the peak above its earlier level.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class TestUArchive : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts without the default unpack folder, so it sees only what its own extraction
    // did.
    void init() { QDir(archiveFolder()).removeRecursively(); }

    void roundTripGivesIdenticalFiles();
    void writerLaysOutTheFormat();
    void writerNamesAndRefusals();
    void setPathReplacesTheExtension_data();
    void setPathReplacesTheExtension();
    void archiveTest_data();
    void archiveTest();
    void hostileArchives_data();
    void hostileArchives();
    void decompressionBombStaysBounded();
    void sizeCapsPerFileAndArchive();
    void brokenDirectoryKeepsThePreviousArchive();
    void secondArchiveReplacesTheFirst();
    void foreignFolderIsLeftAlone();
    void symbolicLinkIsNeverFollowed();
    void missingDocumentsFolderIsCreated();
    void nameTwoFoldersDeepIsSkipped();
    void findFileMatchesTheNameEnd();
    void fixPath_data();
    void fixPath();
};

void TestUArchive::roundTripGivesIdenticalFiles()
{
    QTemporaryDir sources;
    QByteArray binary(70000, Qt::Uninitialized);
    // A fixed seed makes the noise repeatable; 70000 random bytes barely compress, unlike the
    // 200000 repeated ones.
    QRandomGenerator random(42);
    for (char &c : binary)
        c = char(random.bounded(256));
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("Panel.cpf"), QByteArray("\xFE\xFF\0<\0V\0K\0D\0>", 12)},
        {QStringLiteral("Design.vkp"), QByteArray(200000, 'x')},
        {QStringLiteral("Noise.png"), binary},
        {QStringLiteral("Empty.png"), QByteArray()},
    };
    UArchive writer;
    writer.setPath(sources.filePath(QStringLiteral("Round.cpz")));
    // An empty folder puts the file at the archive's top as "/Panel.cpf"; a folder name puts it
    // under "/project/" or "/image/".
    writer.addFile(writeTemp(sources, files[0].first, files[0].second), QString());
    writer.addFile(writeTemp(sources, files[1].first, files[1].second), QStringLiteral("project"));
    writer.addFile(writeTemp(sources, files[2].first, files[2].second), QStringLiteral("image"));
    // A file URL is accepted as a source, as well as a plain path.
    writer.addFile(QUrl::fromLocalFile(writeTemp(sources, files[3].first, files[3].second)).toString(),
                   QStringLiteral("image"));
    QVERIFY(writer.write());

    UArchive reader;
    QVERIFY(reader.extract(sources.filePath(QStringLiteral("Round.cpz"))));
    const QString folder = reader.getArchiveFolder();
    QCOMPARE(folder, archiveFolder());
    const QStringList names = {QStringLiteral("/Panel.cpf"), QStringLiteral("/project/Design.vkp"),
                               QStringLiteral("/image/Noise.png"), QStringLiteral("/image/Empty.png")};
    // Entries keep the order in which they were added, and each unpacked file must match its
    // source byte for byte, the empty one included.
    QCOMPARE(reader.getHeader().getCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(reader.getHeader().getRecord(i)->getName(), names[i]);
        QFileInfo unpacked(folder + names[i]);
        QVERIFY2(unpacked.isFile(), qPrintable(unpacked.filePath()));
        QCOMPARE(readAll(unpacked.filePath()), files[i].second);
    }
}

void TestUArchive::writerLaysOutTheFormat()
{
    QTemporaryDir sources;
    const QByteArray first("first file");
    const QByteArray second("second, \xC3\xA9 longer file\n");
    UArchive writer;
    writer.setPath(sources.filePath(QStringLiteral("Layout.cpz")));
    writer.addFile(writeTemp(sources, QStringLiteral("A.cpf"), first), QString());
    writer.addFile(writeTemp(sources, QStringLiteral("B\u00e9.png"), second), QStringLiteral("image"));
    QVERIFY(writer.write());

    const QByteArray bytes = readAll(sources.filePath(QStringLiteral("Layout.cpz")));
    const QByteArray block1 = qCompress(first, -1);
    const QByteArray block2 = qCompress(second, -1);
    const QString name1 = QStringLiteral("/A.cpf");
    const QString name2 = QStringLiteral("/image/B\u00e9.png");
    // Names count in UTF-16 units. "/A.cpf" has 6 and "/image/Bé.png" has 13, so the directory
    // ends at 8 + 24 + 38 = 70.
    const quint32 directoryEnd = 8 + (12 + 2 * name1.size()) + (12 + 2 * name2.size());

    // Marker, count 2, then each entry's length, name, offset and size; the second offset lies
    // right after the first block.
    QByteArray expected = bigEndian(0x10000000) + bigEndian(2);
    expected += bigEndian(quint32(name1.size())) + utf16le(name1) + bigEndian(directoryEnd) +
                bigEndian(quint32(block1.size()));
    expected += bigEndian(quint32(name2.size())) + utf16le(name2) +
                bigEndian(directoryEnd + quint32(block1.size())) + bigEndian(quint32(block2.size()));
    // The directory must match byte for byte, and the rest of the file must be exactly the two
    // blocks, with nothing between or after them.
    QCOMPARE(bytes.left(int(directoryEnd)), expected);
    QCOMPARE(bytes.mid(int(directoryEnd)), block1 + block2);
    // A block is the uncompressed size, big-endian, then a zlib stream.
    QCOMPARE(block1.left(4), bigEndian(quint32(first.size())));
    // The two bytes after the size are the start of the zlib stream qCompress writes at its
    // default level.
    QCOMPARE(block1.mid(4, 2), QByteArray("\x78\x9C"));
    QCOMPARE(bytes.at(0), char(0x10));
}

void TestUArchive::writerNamesAndRefusals()
{
    QTemporaryDir sources;
    const QString file = writeTemp(sources, QStringLiteral("Logo.png"), "png");
    UArchive writer;
    writer.setPath(sources.filePath(QStringLiteral("Names.cpz")));
    // addFile returns the path it was given whether or not the file is taken, so only the header
    // count shows which calls added an entry.
    QCOMPARE(writer.addFile(file, QStringLiteral("image")), file);
    QCOMPARE(writer.addFile(file, QString()), file);           // the same source again
    QCOMPARE(writer.addFile(QString(), QString()), QString()); // nothing
    const QString outside = sources.path() + QStringLiteral("/sub/../Logo.png");
    QCOMPARE(writer.addFile(outside, QString()), outside); // "../" is refused
    writer.addFile(QStringLiteral("Bare.cpf"), QString()); // no folder part
    // Of the five calls, two entries remain: Logo.png under image and the bare name. The repeat,
    // the empty path and the "../" path added nothing.
    QCOMPARE(writer.getHeader().getCount(), 2);
    // An entry name is "/" + folder + "/" + file name, or "/" + file name when there is no folder.
    QCOMPARE(writer.getHeader().getRecord(0)->getName(), QStringLiteral("/image/Logo.png"));
    QCOMPARE(writer.getHeader().getRecord(1)->getName(), QStringLiteral("/Bare.cpf"));
    // The length is the directory's size: 8 + (12 + 2 × 15) for "/image/Logo.png" + (12 + 2 × 9)
    // for "/Bare.cpf".
    QCOMPARE(writer.getHeader().getLength(), quint32(8 + 12 + 2 * 15 + 12 + 2 * 9));
    // A source that cannot be read is stored as an empty block.
    QTest::ignoreMessage(QtWarningMsg, "Archive: cannot read \"Bare.cpf\" - it is stored as an empty block.");
    QVERIFY(writer.write());
    UArchive reader;
    QVERIFY(reader.extract(sources.filePath(QStringLiteral("Names.cpz"))));
    QCOMPARE(readAll(reader.getArchiveFolder() + QStringLiteral("/image/Logo.png")), QByteArray("png"));
    // The unreadable source still unpacks, as a file of size 0.
    QVERIFY(QFileInfo(reader.getArchiveFolder() + QStringLiteral("/Bare.cpf")).isFile());
    QCOMPARE(QFileInfo(reader.getArchiveFolder() + QStringLiteral("/Bare.cpf")).size(), 0);

    // cleanup removes the panel file beside the archive.
    const QString panel = writeTemp(sources, QStringLiteral("Names.cpf"), "x");
    // Names.cpf sits beside Names.cpz, the archive path set above. cleanup deletes it and returns
    // true; a second call finds nothing to delete and returns false.
    QVERIFY(writer.cleanup());
    QVERIFY(!QFileInfo::exists(panel));
    QVERIFY(!writer.cleanup());
}

void TestUArchive::setPathReplacesTheExtension_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("panel file") << "/a/b/Panel.cpf"
                                << "/a/b/Panel.cpz";
    QTest::newRow("no extension") << "/a/b/Panel"
                                  << "/a/b/Panel.cpz";
    // Only a dot in the file name starts an extension; a dot in a folder name does not.
    QTest::newRow("dot in a folder only") << "/a/b.c/Panel"
                                          << "/a/b.c/Panel.cpz";
    // An existing .cpz is kept, not doubled.
    QTest::newRow("archive already") << "/a/Panel.cpz"
                                     << "/a/Panel.cpz";
    // A leading dot does not start an extension, so ".cpz" is appended rather than replacing the
    // whole name.
    QTest::newRow("hidden file") << "/a/.panel"
                                 << "/a/.panel.cpz";
}

void TestUArchive::setPathReplacesTheExtension()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    UArchive archive;
    archive.setPath(given);
    QCOMPARE(archive.getPath(), expected);
}

void TestUArchive::archiveTest_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("isArchive");
    // Text files, with or without a byte-order mark, are not archives.
    QTest::newRow("XML") << QByteArray("<?xml version=\"1.0\"?><VKD/>") << false;
    QTest::newRow("XML, UTF-8 mark") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><VKD/>") << false;
    QTest::newRow("XML, UTF-16BE mark") << QByteArray("\xFE\xFF\0<\0?\0x\0m\0l", 12) << false;
    QTest::newRow("XML, UTF-16LE mark") << QByteArray("\xFF\xFE<\0?\0x\0m\0l\0", 12) << false;
    QTest::newRow("XML, UTF-16BE no mark") << QByteArray("\0<\0?\0x\0m\0l", 10) << false;
    QTest::newRow("archive marker") << QByteArray("\x10\0\0\0\0\0\0\0", 8) << true;
    QTest::newRow("0x10 .. 0x00, anything between") << QByteArray("\x10\xFF\xFF\0garbage", 11) << true;
    // Even a first word other than the marker is expected to pass this head check, so extract must
    // still cope with such files, as hostileArchives shows.
    QTest::newRow("another first word") << QByteArray("\x22\x01\x02\x03\0\0\0\0", 8) << true;
    QTest::newRow("three bytes") << QByteArray("\x10\0\0", 3) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestUArchive::archiveTest()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, isArchive);
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("file.bin"), head);
    UArchive archive;
    QCOMPARE(archive.isArchive(path), isArchive);
    if (!isArchive) {
        // A path is set first, so the test can show that a failed extract leaves it unchanged.
        archive.setPath(QStringLiteral("/before/Before.cpz"));
        QVERIFY(!archive.extract(path));
        QCOMPARE(archive.getPath(), QStringLiteral("/before/Before.cpz"));
        // A rejected file must not create the unpack folder at all.
        QVERIFY(!QFileInfo::exists(archiveFolder()));
    }
    // A file that does not exist is not an archive.
    QVERIFY(!archive.isArchive(dir.filePath(QStringLiteral("missing.cpz"))));
}

void TestUArchive::hostileArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("unpacks");
    QTest::addColumn<QStringList>("files"); // every file the unpack folder may hold afterwards
    QTest::addColumn<QString>("warning");   // the diagnostic the archive earns (a pattern)

    // good unpacks to "good" and evil to "escaped". Evil sits under every bad name, so any write
    // of it would show up.
    const QByteArray good = qCompress(QByteArray("good"));
    const QByteArray evil = qCompress(QByteArray("escaped"));
    const RawEntry goodEntry{QStringLiteral("/good.txt"), good};
    const QStringList justGood = {QStringLiteral("/good.txt")};

    // Builds an anchored pattern, so the whole warning must match, with its quotes and dots taken
    // literally.
    const auto exactly = [](const QString &text) {
        return QLatin1Char('^') + QRegularExpression::escape(text) + QLatin1Char('$');
    };
    const auto skipped = [&](const QString &name, const QString &reason) {
        return exactly(QStringLiteral("Archive: the entry \"%1\" is skipped: %2").arg(name, reason));
    };
    const auto unreadable = [&](const QString &reason) {
        return exactly(QStringLiteral("Archive: ") + reason);
    };

    const QString dots = QStringLiteral("the name holds a \".\" or \"..\" component.");
    const QString noSlash = QStringLiteral("the name does not begin with \"/\".");
    const QString emptyPart = QStringLiteral("the name holds an empty component.");
    // Each bad name comes with the reason the reader logs. The entry is skipped while the good
    // entry after it still unpacks, so each of these rows unpacks.
    const QList<QPair<QString, QString>> traversals = {
        {QStringLiteral("/../escape.txt"), dots},
        {QStringLiteral("/image/../../escape.txt"), dots},
        {QStringLiteral("../escape.txt"), noSlash},
        {QStringLiteral("escape.txt"), noSlash},
        {QStringLiteral("/..\\escape.txt"), QStringLiteral("the name holds a backslash.")},
        {QStringLiteral("\\..\\escape.txt"), noSlash},
        {QStringLiteral("/C:/escape.txt"), QStringLiteral("the name holds a colon.")},
        {QStringLiteral("//escape.txt"), emptyPart},
        {QStringLiteral("/./escape.txt"), dots},
        {QStringLiteral("/image/"), emptyPart},
        {QStringLiteral("/.."), dots},
        {QString(), QStringLiteral("the name is empty.")},
        {QStringLiteral("/esc") + QChar(0) + QStringLiteral("ape.txt"),
         QStringLiteral("the name holds a NUL character.")},
        {QStringLiteral("/.VantorRemoteArchive"), QStringLiteral("the name is reserved.")},
    };
    for (const auto &[name, reason] : traversals) {
        QString row = name;
        // qPrintable gives a C string that a NUL would end early, so the NUL is spelled out in the
        // row name.
        row.replace(QChar(0), QStringLiteral("<NUL>"));
        // The log quotes the name with its backslashes and NUL escaped.
        QString logged = name;
        logged.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QChar(0), QStringLiteral("\\u0000"));
        QTest::newRow(qPrintable(QStringLiteral("name ") + (row.isEmpty() ? QStringLiteral("<empty>") : row)))
            << buildArchive({{name, evil}, goodEntry}) << true << justGood << skipped(logged, reason);
    }

    // 2000 characters exceed the 1024 bound. The entry is named by its index 0 rather than quoted,
    // and the next entry still unpacks.
    QTest::newRow("name longer than the bound")
        << buildArchive({{QString(2000, QLatin1Char('a')), evil}, goodEntry}) << true << justGood
        << unreadable(QStringLiteral("entry 0 is skipped: its name has 2000 characters, more than 1024"));
    // A declared length of 0x7FFFFFFF units reaches far past the file, so the whole directory is
    // rejected and nothing unpacks.
    QTest::newRow("name length past the end")
        << buildArchive({{QStringLiteral("/a.txt"), evil, -1, -1, 0x7FFFFFFF}, goodEntry}) << false
        << QStringList() << unreadable(QStringLiteral("the directory runs past the end of the file."));
    const auto tooMany = [&](const char *count) {
        return unreadable(QStringLiteral("the directory declares %1 files, more than the file can hold.")
                              .arg(QLatin1String(count)));
    };
    // 0xFFFFFFFF entries of at least 12 bytes each cannot fit, so the count is refused before any
    // entry is read.
    QTest::newRow("absurd file count")
        << buildArchive({goodEntry}, 0xFFFFFFFF) << false << QStringList() << tooMany("4294967295");
    // 100 entries need at least 8 + 100 × 12 = 1208 bytes, more than this small file holds.
    QTest::newRow("count beyond the file")
        << buildArchive({goodEntry}, 100) << false << QStringList() << tooMany("100");
    // 20 bytes keep the 8-byte head, the 4-byte name length and only 8 of the 18 name bytes of
    // "/good.txt".
    QTest::newRow("directory cut short")
        << buildArchive({goodEntry}).left(20) << false << QStringList()
        << unreadable(QStringLiteral("the directory runs past the end of the file."));
    // Four bytes are fewer than the 8-byte head.
    QTest::newRow("marker only") << QByteArray("\x10\0\0\0", 4) << false << QStringList()
                                 << unreadable(QStringLiteral("the file is too short to hold a directory."));
    // An empty archive still unpacks, leaving only the reader's marker file.
    QTest::newRow("no files") << buildArchive({}) << true << QStringList() << QString();

    // A declared size of 5000 runs past the end of the file.
    QTest::newRow("block past the end")
        << buildArchive({{QStringLiteral("/long.txt"), evil, -1, 5000}, goodEntry}) << true << justGood
        << skipped(QStringLiteral("/long.txt"), QStringLiteral("its block lies outside the file."));
    // 0xFFFFFFF0 + 0x100 overflows 32 bits. The row expects the entry to be judged outside the
    // file, not wrapped round to a small offset.
    QTest::newRow("offset beyond 32-bit wrap")
        << buildArchive({{QStringLiteral("/wrap.txt"), evil, 0xFFFFFFF0, 0x100}, goodEntry}) << true
        << justGood
        << skipped(QStringLiteral("/wrap.txt"), QStringLiteral("its block lies outside the file."));
    // Offset 0 with 40 bytes covers the head and the directory.
    QTest::newRow("block over the directory")
        << buildArchive({{QStringLiteral("/head.txt"), evil, 0, 40}, goodEntry}) << true << justGood
        << skipped(QStringLiteral("/head.txt"), QStringLiteral("its block overlaps the directory."));
    {
        // The second entry points into the first one's block.
        const int directoryEnd = 8 + (12 + 2 * 9) + (12 + 2 * 9);
        // Both names have 9 characters, so the directory ends at 8 + 30 + 30 = 68. The good block
        // starts there, and the twin's offset of 70 lands two bytes into it.
        QTest::newRow("overlapping blocks")
            << buildArchive({goodEntry, {QStringLiteral("/twin.txt"), evil, directoryEnd + 2, good.size()}})
            << true << justGood
            << skipped(QStringLiteral("/twin.txt"),
                       QStringLiteral("its block overlaps the block of an earlier entry."));
    }
    // A size field of 10 followed by bytes that are not a zlib stream yields an empty file, with
    // no skip and no warning.
    QTest::newRow("corrupt stream gives an empty file")
        << buildArchive(
               {{QStringLiteral("/bad.txt"), bigEndian(10) + QByteArray("not zlib at all")}, goodEntry})
        << true << QStringList({QStringLiteral("/bad.txt"), QStringLiteral("/good.txt")}) << QString();
    // The first 12 bytes keep the 4-byte size and 8 bytes of the stream; the truncated stream also
    // yields an empty file.
    QTest::newRow("stream cut short gives an empty file")
        << buildArchive({{QStringLiteral("/cut.txt"), qCompress(QByteArray(5000, 'z')).left(12)}, goodEntry})
        << true << QStringList({QStringLiteral("/cut.txt"), QStringLiteral("/good.txt")}) << QString();

    // A zip head: its bytes 4 to 7, 14 00 00 00, read as the big-endian count 335544320, far more
    // than 210 bytes can hold.
    QByteArray zip("PK\x03\x04\x14\0\0\0\x08\0", 10);
    zip += QByteArray(200, 'z');
    QTest::newRow("zip file") << zip << false << QStringList() << tooMany("335544320");

    // 4096 seeded random bytes. Bytes 0 and 3 are set like the marker rows of archiveTest, and
    // byte 4 starts the count.
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : noise)
        c = char(random.bounded(256));
    noise[0] = 0x10;
    noise[3] = 0;
    noise[4] = char(0x9A); // a count no file of this size can hold
    QTest::newRow("random bytes") << noise << false << QStringList() << tooMany("2598494972");
}

void TestUArchive::hostileArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, unpacks);
    QFETCH(QStringList, files);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("hostile.cpz"), archive);
    QVERIFY(!path.isEmpty());
    // An expected message has to be ignored before the call that logs it.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // A rejected archive also logs the general unpack failure naming its path.
    if (!unpacks)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Archive: could not unpack \"%1\"").arg(path)));
    // Compared with a second snapshot after extract, so any file created, changed or removed
    // outside the unpack folder fails the row.
    const auto before = snapshotOutsideArchive();

    UArchive reader;
    QCOMPARE(reader.extract(path), unpacks);

    QCOMPARE(snapshotOutsideArchive(), before);
    // Direct checks for the escape.txt that the bad names point at, in both Documents and home.
    QVERIFY(!QFileInfo::exists(documents() + QStringLiteral("/escape.txt")));
    QVERIFY(!QFileInfo::exists(QDir::homePath() + QStringLiteral("/escape.txt")));
    if (!unpacks) {
        QVERIFY(!QFileInfo::exists(archiveFolder()));
        return;
    }
    QStringList expected = files;
    // Every unpacking row also expects the reader's marker file in the folder.
    expected << QStringLiteral("/.VantorRemoteArchive");
    expected.sort();
    QCOMPARE(filesIn(archiveFolder()), expected);
    if (files.contains(QStringLiteral("/good.txt")))
        QCOMPARE(readAll(archiveFolder() + QStringLiteral("/good.txt")), QByteArray("good"));
    // Every file besides good.txt must exist with size 0, as corrupt or cut streams unpack to
    // empty files.
    for (const QString &file : files) {
        if (file != QStringLiteral("/good.txt"))
            QCOMPARE(QFileInfo(archiveFolder() + file).size(), 0);
    }
}

void TestUArchive::decompressionBombStaysBounded()
{
    // 128 MiB of zeros that declare 1 KiB: unpacking stops at the lie, with
    // no more than a few chunks in memory and nothing large on disk.
    const quint64 inflated = quint64(128) << 20;
    const QByteArray bomb = zeroBomb(inflated, 1024);
    // Zeros compress so well that 128 MiB fit in less than 1 MiB of archive.
    QVERIFY(bomb.size() < 1 << 20);
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("bomb.cpz"),
                                   buildArchive({{QStringLiteral("/bomb.bin"), bomb},
                                                 {QStringLiteral("/good.txt"), qCompress("good")}}));

    // Memory is measured around extract only.
    const long before = peakResidentKiB();
    UArchive reader;
    QVERIFY(reader.extract(path));
    const long grown = peakResidentKiB() - before;
    // 48 × 1024 KiB is 48 MiB, well under the 128 MiB the stream would inflate to.
    QVERIFY2(grown < 48 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(grown)));
    // The bomb entry ends up as an empty file, and the entry after it still unpacks.
    QCOMPARE(QFileInfo(archiveFolder() + QStringLiteral("/bomb.bin")).size(), 0);
    QCOMPARE(readAll(archiveFolder() + QStringLiteral("/good.txt")), QByteArray("good"));
}

void TestUArchive::sizeCapsPerFileAndArchive()
{
    // Declared sizes are checked before anything is inflated: 300 MiB is over
    // the limit for one file; five files of 250 MiB are over the limit for
    // one archive, so the fifth is skipped.
    const QByteArray junk = QByteArray("\x78\x9C not really a stream");
    // 300 << 20 is 314572800 bytes, above the per-file limit of 268435456, which is 256 MiB.
    QList<RawEntry> entries = {{QStringLiteral("/huge.bin"), bigEndian(300u << 20) + junk}};
    // Four parts of 262144000 bytes total 1048576000, within 1073741824, while a fifth makes
    // 1310720000. With the huge entry counted, part4 would already exceed the limit; it unpacks,
    // so skipped entries do not count.
    for (int i = 1; i <= 5; ++i)
        entries.append({QStringLiteral("/part%1.bin").arg(i), bigEndian(250u << 20) + junk});
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("caps.cpz"), buildArchive(entries));

    UArchive reader;
    QTest::ignoreMessage(
        QtWarningMsg, "Archive: the entry \"/huge.bin\" is skipped: it declares 314572800 bytes, more than "
                      "268435456.");
    QTest::ignoreMessage(QtWarningMsg,
                         "Archive: the entry \"/part5.bin\" is skipped: the archive would unpack to "
                         "more than 1073741824 bytes.");
    QVERIFY(reader.extract(path));
    // The kept parts exist even though their streams are junk; only their names are compared.
    QCOMPARE(filesIn(archiveFolder()),
             QStringList({QStringLiteral("/.VantorRemoteArchive"), QStringLiteral("/part1.bin"),
                          QStringLiteral("/part2.bin"), QStringLiteral("/part3.bin"),
                          QStringLiteral("/part4.bin")}));
    // Skipped entries are left out of the header, so it holds four records.
    QCOMPARE(reader.getHeader().getCount(), 4);
}

void TestUArchive::brokenDirectoryKeepsThePreviousArchive()
{
    QTemporaryDir dir;
    UArchive reader;
    QVERIFY(reader.extract(writeTemp(dir, QStringLiteral("one.cpz"),
                                     buildArchive({{QStringLiteral("/One.cpf"), qCompress("one")}}))));
    const QString panel = reader.findFile(QStringLiteral(".cpf"));
    QVERIFY(!panel.isEmpty());
    // "/Two.cpf" has 8 characters, so its directory needs 8 + 12 + 16 = 36 bytes; cutting the file
    // to 30 breaks it.
    const QString broken = writeTemp(dir, QStringLiteral("broken.cpz"),
                                     buildArchive({{QStringLiteral("/Two.cpf"), qCompress("two")}}).left(30));
    QTest::ignoreMessage(QtWarningMsg, "Archive: the directory runs past the end of the file.");
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Archive: could not unpack \"%1\"").arg(broken)));
    // The failed extract must not empty the folder: findFile still returns the first panel, with
    // its contents.
    QVERIFY(!reader.extract(broken));
    QCOMPARE(reader.findFile(QStringLiteral(".cpf")), panel);
    QCOMPARE(readAll(panel), QByteArray("one"));
}

void TestUArchive::secondArchiveReplacesTheFirst()
{
    QTemporaryDir dir;
    UArchive reader;
    QVERIFY(reader.extract(writeTemp(dir, QStringLiteral("one.cpz"),
                                     buildArchive({{QStringLiteral("/One.cpf"), qCompress("one")},
                                                   {QStringLiteral("/image/a.png"), qCompress("a")}}))));
    QVERIFY(reader.extract(writeTemp(dir, QStringLiteral("two.cpz"),
                                     buildArchive({{QStringLiteral("/Two.cpf"), qCompress("two")}}))));
    // The second unpack empties the folder first, so the first archive's panel and image are gone.
    QCOMPARE(filesIn(archiveFolder()),
             QStringList({QStringLiteral("/.VantorRemoteArchive"), QStringLiteral("/Two.cpf")}));
    QCOMPARE(reader.findFile(QStringLiteral(".cpf")), archiveFolder() + QStringLiteral("/Two.cpf"));
}

void TestUArchive::foreignFolderIsLeftAlone()
{
    // The folder is made by hand, without the marker file the reader leaves in folders it
    // unpacked.
    QVERIFY(QDir().mkpath(archiveFolder()));
    QFile mine(archiveFolder() + QStringLiteral("/mine.txt"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("user data");
    mine.close();
    // Each unpacking passes the folder by.
    const QString leftAlone =
        QStringLiteral("Archive: \"%1\" was not made by Vantor Remote; it is left alone.")
            .arg(archiveFolder());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(leftAlone));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(leftAlone));

    QTemporaryDir dir;
    UArchive reader;
    // Unpacking goes to the sibling folder Archive-2 instead, and mine.txt stays as it was.
    QVERIFY(reader.extract(
        writeTemp(dir, QStringLiteral("a.cpz"), buildArchive({{QStringLiteral("/A.cpf"), qCompress("a")}}))));
    QCOMPARE(readAll(archiveFolder() + QStringLiteral("/mine.txt")), QByteArray("user data"));
    const QString sibling = documents() + QStringLiteral("/Archive-2");
    QCOMPARE(reader.getArchiveFolder(), sibling);
    QCOMPARE(readAll(reader.findFile(QStringLiteral(".cpf"))), QByteArray("a"));
    // The sibling is ours now: the next archive empties it.
    QVERIFY(reader.extract(
        writeTemp(dir, QStringLiteral("b.cpz"), buildArchive({{QStringLiteral("/B.cpf"), qCompress("b")}}))));
    QCOMPARE(reader.getArchiveFolder(), sibling);
    QVERIFY(!QFileInfo::exists(sibling + QStringLiteral("/A.cpf")));
    // init removes only the default folder, so the sibling is removed here.
    QDir(sibling).removeRecursively();
}

void TestUArchive::symbolicLinkIsNeverFollowed()
{
    QTemporaryDir target;
    const QString precious = writeTemp(target, QStringLiteral("precious.txt"), "keep me");
    // Even a marker inside the link's target does not make it ours.
    writeTemp(target, QStringLiteral(".VantorRemoteArchive"), "marker");
    // Archive becomes a symbolic link to the temporary folder that holds precious.txt.
    QVERIFY(QFile::link(target.path(), archiveFolder()));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(
            QStringLiteral("Archive: \"%1\" is a symbolic link; it is left alone.").arg(archiveFolder())));

    QTemporaryDir dir;
    UArchive reader;
    QVERIFY(reader.extract(
        writeTemp(dir, QStringLiteral("a.cpz"),
                  buildArchive({{QStringLiteral("/precious.txt"), qCompress("overwritten")}}))));
    // The entry with the precious file's name did not overwrite it through the link.
    QCOMPARE(readAll(precious), QByteArray("keep me"));
    QVERIFY(reader.getArchiveFolder() != archiveFolder());
    QVERIFY(QFileInfo(archiveFolder()).isSymLink());
    // QFile::remove deletes the link itself; the target is a QTemporaryDir, which is removed when
    // it goes out of scope.
    QFile::remove(archiveFolder());
    QDir(reader.getArchiveFolder()).removeRecursively();
}

void TestUArchive::missingDocumentsFolderIsCreated()
{
    // With Documents gone, extract has to create it along with the Archive folder below it.
    QVERIFY(QDir(documents()).removeRecursively());
    QTemporaryDir dir;
    UArchive reader;
    QVERIFY(reader.extract(
        writeTemp(dir, QStringLiteral("a.cpz"), buildArchive({{QStringLiteral("/A.cpf"), qCompress("a")}}))));
    QCOMPARE(readAll(archiveFolder() + QStringLiteral("/A.cpf")), QByteArray("a"));
}

void TestUArchive::nameTwoFoldersDeepIsSkipped()
{
    QTemporaryDir dir;
    UArchive reader;
    // The test expects this warning for the "/a/b/c.png" entry and that entry to be missing
    // afterwards, while "/image/d.png", one folder deep, unpacks.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^Could not access parent directory of: .*/a/b$")));
    QVERIFY(reader.extract(writeTemp(dir, QStringLiteral("deep.cpz"),
                                     buildArchive({{QStringLiteral("/a/b/c.png"), qCompress("c")},
                                                   {QStringLiteral("/image/d.png"), qCompress("d")}}))));
    QCOMPARE(filesIn(archiveFolder()),
             QStringList({QStringLiteral("/.VantorRemoteArchive"), QStringLiteral("/image/d.png")}));
}

void TestUArchive::findFileMatchesTheNameEnd()
{
    QTemporaryDir dir;
    UArchive reader;
    QVERIFY(
        reader.extract(writeTemp(dir, QStringLiteral("find.cpz"),
                                 buildArchive({{QStringLiteral("/notes.cpf.txt"), qCompress("n")},
                                               {QStringLiteral("/project/First.vkp"), qCompress("1")},
                                               {QStringLiteral("/project/Second.vkp"), qCompress("2")}}))));
    // "/notes.cpf.txt" contains ".cpf" but does not end with it.
    QCOMPARE(reader.findFile(QStringLiteral(".cpf")), QString());
    // Two entries end with ".vkp". The first in directory order is returned, as its unpacked path.
    QCOMPARE(reader.findFile(QStringLiteral(".vkp")), archiveFolder() + QStringLiteral("/project/First.vkp"));
    // The local path does not count, only the entry's name.
    QCOMPARE(reader.findFile(QStringLiteral("Archive")), QString());
}

void TestUArchive::fixPath_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QString>("expected"); // "<unpacked>" + name for the unpacked file's URL
    QTest::addColumn<bool>("refused");     // a path outside the archive is logged

    // A path from the designer's machine whose tail is the entry name "/image/Logo.png" is mapped
    // to the unpacked copy.
    QTest::newRow("designer's full path") << "file:///C:/Users/Designer/Documents/Archive/image/Logo.png"
                                          << true << "<unpacked>/image/Logo.png" << false;
    // A path relative to the archive is matched as well.
    QTest::newRow("relative path") << "image/Logo.png" << true << "<unpacked>/image/Logo.png" << false;
    // The name's case differs from the entry's "Logo.png", so the file is not taken from the
    // archive. A refused path is set to empty and logged.
    QTest::newRow("other case, foreign file") << "file:///C:/Archive/image/logo.png" << false << "" << true;
    QTest::newRow("local file") << "/etc/passwd" << false << "" << true;
    QTest::newRow("remote") << "http://127.0.0.1/image/other.png" << false << "" << true;
    QTest::newRow("windows path") << "C:\\Archive\\image\\Logo.png" << false << "" << true;
    // Built-in images, whether relative or qrc, and a bare name are neither mapped nor logged, and
    // they stay as given.
    QTest::newRow("built-in relative") << "../images/ledOn.png" << false << "../images/ledOn.png" << false;
    QTest::newRow("built-in qrc") << "qrc:/images/default.png" << false << "qrc:/images/default.png" << false;
    QTest::newRow("bare name") << "Logo.png" << false << "Logo.png" << false;
    // An empty path gives false with no warning and stays empty.
    QTest::newRow("empty") << "" << false << "" << false;
}

void TestUArchive::fixPath()
{
    QFETCH(QString, given);
    QFETCH(bool, fixed);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    UArchive reader;
    QVERIFY(reader.extract(writeTemp(dir, QStringLiteral("fix.cpz"),
                                     buildArchive({{QStringLiteral("/Panel.cpf"), qCompress("p")},
                                                   {QStringLiteral("/image/Logo.png"), qCompress("l")}}))));
    // The placeholder becomes the file URL of the unpacked image, which is known only after
    // extract.
    expected.replace(QStringLiteral("<unpacked>/image/Logo.png"),
                     QUrl::fromLocalFile(archiveFolder() + QStringLiteral("/image/Logo.png")).toString());
    QString path = given;
    // Only refused rows expect the "not loaded" warning.
    if (refused)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Archive: the image \".*\" is no file of the panel archive and is "
                                 "not loaded\\.$")));
    QCOMPARE(reader.fixPath(path), fixed);
    QCOMPARE(path, expected);
}

VANTOR_TEST_MAIN(TestUArchive)
#include "tst_UArchive.moc"
