// vantor-benchgen: writes a benchmark panel archive.
//
//   vantor-benchgen --controls N --devices D --out FOLDER
//
// FOLDER receives Bench.cpz (the archive), Bench.cpf and project/Bench.vkp.
// Prints the archive path and the control counts.

#include "BenchPanelGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Turns the command line into one BenchPanelGenerator run. A non-empty --page string, read as
// Latin-1 so that each letter is one byte, sets the control count to its length and overrides
// --controls: --page LBFM gives 4 controls whatever --controls says. A --controls or --devices
// value that toInt() cannot read, such as "many", becomes 0. The meter rate is always handed over,
// "1x/s" when not given. The archive path and the work folder both come from --out made absolute.
// A failed write prints the generator's error to stderr and exits with 1; otherwise the counts are
// read and printed after the write.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a benchmark panel archive."));
    parser.addHelpOption();
    const QCommandLineOption controlsOption(QStringLiteral("controls"), QStringLiteral("Number of controls."),
                                            QStringLiteral("n"), QStringLiteral("2000"));
    const QCommandLineOption devicesOption(QStringLiteral("devices"), QStringLiteral("Number of processors."),
                                           QStringLiteral("d"), QStringLiteral("40"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."),
                                       QStringLiteral("folder"), QStringLiteral("."));
    const QCommandLineOption pageOption(
        QStringLiteral("page"),
        QStringLiteral("Instead of the mix, one page of these controls in this order, a letter each "
                       "(L label, B button, F fader, M meter); --controls is then its length."),
        QStringLiteral("kinds"));
    const QCommandLineOption meterRateOption(QStringLiteral("meter-rate"),
                                             QStringLiteral("Refresh rate of every meter, 1x/s to 5x/s."),
                                             QStringLiteral("rate"), QStringLiteral("1x/s"));
    parser.addOptions({controlsOption, devicesOption, outOption, pageOption, meterRateOption});
    parser.process(app);

    const QByteArray page = parser.value(pageOption).toLatin1();
    const int controls = page.isEmpty() ? parser.value(controlsOption).toInt() : int(page.size());
    const int devices = parser.value(devicesOption).toInt();
    const QDir out(parser.value(outOption));
    BenchPanelGenerator generator(controls, devices);
    if (!page.isEmpty())
        generator.setPage(page);
    generator.setMeterRate(parser.value(meterRateOption));
    const QString archive = out.absoluteFilePath(QStringLiteral("Bench.cpz"));
    if (!generator.write(archive, out.absolutePath())) {
        std::fprintf(stderr, "vantor-benchgen: %s\n", qPrintable(generator.error()));
        return 1;
    }
    const BenchPanelGenerator::Counts counts = generator.counts();
    std::printf("%s: %d controls (%d labels, %d buttons, %d faders, %d meters) on %d panels, %d devices\n",
                qPrintable(archive), counts.total(), counts.labels, counts.buttons, counts.faders,
                counts.meters, generator.panelCount(), devices);
    return 0;
}
