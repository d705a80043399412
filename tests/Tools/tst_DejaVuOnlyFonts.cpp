// tools/dejavu-only-fonts.sh, with which tools/test.sh runs the tests of
// pictures and text sizes a second time: the fontconfig file it writes shows
// programs the machine's DejaVu fonts and nothing else, so that "Helvetica"
// falls back to DejaVu Sans whatever else the machine has; on a machine
// without DejaVu fonts it refuses, and says why.

#include "Patience.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int status = -1;
    QString output;
};

// A program with FONTCONFIG_FILE set to `fontsConf` (none: the machine's own).
Run run(const QString &program, const QStringList &arguments, const QString &fontsConf = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FONTCONFIG_FILE"));
    if (!fontsConf.isEmpty())
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), fontsConf);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(patience(60000)) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

Run writeFonts(const QString &folder, const QString &fontsConf = QString())
{
    return run(QStringLiteral("bash"),
               {QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/../tools/dejavu-only-fonts.sh"), folder}, fontsConf);
}

// The font files fontconfig offers, one a line.
QStringList fontFiles(const QString &fontsConf = QString())
{
    return run(QStringLiteral("fc-list"), {QStringLiteral("-f"), QStringLiteral("%{file}\\n")}, fontsConf)
        .output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString folderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

} // namespace

class TestDejaVuOnlyFonts : public QObject
{
    Q_OBJECT

private slots:
    // Of the machine's fonts, only those in the folders of its DejaVu fonts
    // are offered; "Helvetica" is drawn with DejaVu Sans.
    void onlyTheDejaVuFolders()
    {
        // The folders of the fonts of a DejaVu family, as the machine's own
        // configuration finds them.
        static const QRegularExpression dejaVu(QStringLiteral("(^|,)DejaVu "));
        QSet<QString> dejaVuFolders;
        const Run listed =
            run(QStringLiteral("fc-list"), {QStringLiteral("-f"), QStringLiteral("%{family}\\t%{file}\\n")});
        for (const QString &line : listed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() == 2 && fields.at(0).contains(dejaVu))
                dejaVuFolders.insert(folderOf(fields.at(1)));
        }
        QVERIFY2(!dejaVuFolders.isEmpty(), "this machine has no DejaVu fonts (fonts-dejavu-core)");

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString folder = work.filePath(QStringLiteral("fonts & more"));
        const Run written = writeFonts(folder);
        QVERIFY2(written.status == 0, qPrintable(written.output));
        QVERIFY2(written.output.contains(QLatin1String("\"Helvetica\" is drawn with DejaVu Sans")),
                 qPrintable(written.output));
        const QString fontsConf = folder + QStringLiteral("/fonts.conf");

        const QStringList offered = fontFiles(fontsConf);
        QVERIFY(!offered.isEmpty());
        for (const QString &file : offered)
            QVERIFY2(dejaVuFolders.contains(folderOf(file)), qPrintable(file));
        // All of them: every DejaVu font of the machine is there.
        QStringList dejaVuFiles;
        for (const QString &file : fontFiles()) {
            if (dejaVuFolders.contains(folderOf(file)))
                dejaVuFiles << file;
        }
        QCOMPARE(QSet<QString>(offered.cbegin(), offered.cend()),
                 QSet<QString>(dejaVuFiles.cbegin(), dejaVuFiles.cend()));
        const Run helvetica = run(
            QStringLiteral("fc-match"),
            {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), QStringLiteral("Helvetica")}, fontsConf);
        QCOMPARE(helvetica.output, QStringLiteral("DejaVu Sans"));
        // Its own cache, filled before any test starts.
        QVERIFY(!QDir(folder + QStringLiteral("/cache")).isEmpty(QDir::Files));
    }

    // Where fontconfig finds no DejaVu font, nothing is written and the
    // reason is given.
    void refusedWithoutDejaVu()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // A machine without fonts: a fontconfig file that names no folder.
        const QString empty = work.filePath(QStringLiteral("empty.conf"));
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                   "<fontconfig><cachedir>" +
                   work.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir></fontconfig>\n");
        file.close();
        QVERIFY(fontFiles(empty).isEmpty());

        const QString folder = work.filePath(QStringLiteral("fonts"));
        const Run written = writeFonts(folder, empty);
        QVERIFY2(written.status == 1, qPrintable(written.output));
        QVERIFY2(written.output.contains(QLatin1String("finds no DejaVu font")), qPrintable(written.output));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/fonts.conf")));
    }
};

VANTOR_TEST_MAIN(TestDejaVuOnlyFonts)
#include "tst_DejaVuOnlyFonts.moc"
