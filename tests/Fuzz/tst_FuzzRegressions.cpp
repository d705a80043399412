#include "AllowedWarnings.h"
#include "FuzzEntries.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
const QString FuzzFolder = QStringLiteral(VANTOR_SOURCE_DIR "/fuzz");

// An input slower than this on a loaded machine, in this sanitized debug
// build, is a hang in the making (the fuzzers allow one second).
constexpr qint64 SlowInputMs = 20000;

// The diagnostics a target's inputs log, as many times as an input asks for:
// a panel file's links that lead in a circle.
QStringList diagnosticsOf(const QString &target)
{
    if (target == QLatin1String("panel_file"))
        return {QStringLiteral(
            "^Control \".*\" \\(id \\d+\\): its \"link\" \\d+ leads back to itself; the link is refused$")};
    if (target == QLatin1String("skin"))
        return {QStringLiteral("^Fatal error on line \\d+ , column \\d+ : ")};
    // A received panel that is not well-formed is refused, with its reasons.
    if (target == QLatin1String("receive_transfer"))
        return {QStringLiteral("^Fatal error on line \\d+, column \\d+: "),
                QStringLiteral("^Could not read .*received\\.cpnt$"),
                QStringLiteral("^Receive Mode Failure: the received file cannot be opened: ")};
    // An entry whose folder cannot be reached is not unpacked, with a warning.
    if (target == QLatin1String("panel_archive"))
        return {QStringLiteral("^Could not access parent directory of: ")};
    return {};
}
} // namespace

// Replays every checked-in input of the fuzz targets through the entries the
// targets call: the seeds, which must pass cleanly, and every input that once
// crashed, leaked, hung or blew up memory (fuzz/regressions/<target>), which
// must now pass too. A fault shows as a sanitizer report or an assertion.
class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void replay_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        const QList<FuzzEntries::Target> targets = FuzzEntries::targets();
        for (int i = 0; i < targets.size(); ++i) {
            const QString name = QLatin1String(targets.at(i).name);
            int seeds = 0;
            for (const char *folder : {"corpus", "regressions"}) {
                const QDir dir(FuzzFolder + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') +
                               name);
                const QStringList files = dir.entryList(QDir::Files, QDir::Name);
                for (const QString &file : files) {
                    const QString tag =
                        name + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + file;
                    QTest::newRow(qPrintable(tag)) << i << dir.filePath(file);
                    if (qstrcmp(folder, "corpus") == 0)
                        ++seeds;
                }
            }
            // Every target keeps a seed corpus.
            QVERIFY2(seeds > 0, qPrintable(name + QStringLiteral(" has no seeds")));
        }
    }

    void replay()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        AllowedWarnings diagnostics;
        for (const QString &pattern : diagnosticsOf(QLatin1String(FuzzEntries::targets().at(target).name)))
            diagnostics.allow(pattern);
        // Processor time of this thread: a busy machine does not stretch it,
        // an input that sends a target into a long loop does.
        ThreadCpuTimer cpu;
        const int result = FuzzEntries::targets().at(target).entry(
            reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        QCOMPARE(result, 0);
        QVERIFY2(cpu.elapsed() < patience(SlowInputMs), qPrintable(QString::number(cpu.elapsed()) + " ms"));
    }

    // The transport targets read the first byte as the chunk size.
    void chunks_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::newRow("empty") << QByteArray() << QList<QByteArray>();
        QTest::newRow("size byte only") << QByteArray(1, '\0') << QList<QByteArray>();
        QTest::newRow("one byte a chunk") << QByteArray("\0abc", 4) << QList<QByteArray>{"a", "b", "c"};
        QTest::newRow("last chunk short") << QByteArray("\x01"
                                                        "abcde")
                                          << QList<QByteArray>{"ab", "cd", "e"};
        QTest::newRow("256 bytes") << QByteArray("\xff"
                                                 "xy")
                                   << QList<QByteArray>{"xy"};
    }

    void chunks()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, chunks);
        QCOMPARE(
            FuzzEntries::chunksOf(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size())),
            chunks);
    }
};

VANTOR_TEST_MAIN(TestFuzzRegressions)
#include "tst_FuzzRegressions.moc"
