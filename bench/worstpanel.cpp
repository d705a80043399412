// vantor-worstpanel: writes the heaviest panel the panel reader admits, of
// one widget kind.
//
//   vantor-worstpanel --kind KIND [--placement full|ordinary] [--count N]
//                     --demo DEMO_FOLDER --out FOLDER
//   vantor-worstpanel --kinds
//
// Without --count it searches the largest count the application's check
// admits. FOLDER receives Worst.cpz (the archive), checked as opening checks
// it, with the panel file, design project and pictures beside it. Prints
// "<kind> <placement> count <n> weight <w> pictures <p> <archive>".

#include "WorstPanelGenerator.h"

#include "Xml/XPanelFileCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the heaviest admitted panel of a widget kind."));
    parser.addHelpOption();
    const QCommandLineOption kindOption(
        QStringLiteral("kind"), QStringLiteral("The widget kind (see --kinds)."), QStringLiteral("kind"));
    const QCommandLineOption kindsOption(QStringLiteral("kinds"), QStringLiteral("Lists the kinds."));
    const QCommandLineOption placementOption(
        QStringLiteral("placement"),
        QStringLiteral("full: every item covers the canvas; ordinary: items at their ordinary size."),
        QStringLiteral("placement"), QStringLiteral("full"));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("This many items instead of the largest admitted."),
                                         QStringLiteral("n"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("The demo folder (its design project is used)."),
                                        QStringLiteral("folder"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."),
                                       QStringLiteral("folder"), QStringLiteral("."));
    parser.addOptions({kindOption, kindsOption, placementOption, countOption, demoOption, outOption});
    parser.process(app);

    if (parser.isSet(kindsOption)) {
        std::printf("%s\n", qPrintable(WorstPanelGenerator::kinds().join(QLatin1Char(' '))));
        return 0;
    }
    const QString kind = parser.value(kindOption);
    const QString placementName = parser.value(placementOption);
    if (!WorstPanelGenerator::isKind(kind) ||
        (placementName != QLatin1String("full") && placementName != QLatin1String("ordinary")) ||
        !parser.isSet(demoOption)) {
        std::fprintf(stderr,
                     "vantor-worstpanel: give --demo, a --kind of: %s, and --placement full or ordinary\n",
                     qPrintable(WorstPanelGenerator::kinds().join(QLatin1Char(' '))));
        return 2;
    }
    const WorstPanelGenerator::Placement placement = placementName == QLatin1String("full")
                                                         ? WorstPanelGenerator::Placement::Full
                                                         : WorstPanelGenerator::Placement::Ordinary;
    WorstPanelGenerator generator(kind, placement);
    const int count = parser.isSet(countOption) ? parser.value(countOption).toInt() : generator.search();
    if (count <= 0) {
        std::fprintf(stderr, "vantor-worstpanel: not even one %s is admitted\n", qPrintable(kind));
        return 1;
    }
    const QDir out(parser.value(outOption));
    const QString archive = out.absoluteFilePath(QStringLiteral("Worst.cpz"));
    if (!generator.write(count, parser.value(demoOption), archive, out.absolutePath())) {
        std::fprintf(stderr, "vantor-worstpanel: %s\n", qPrintable(generator.error()));
        return 1;
    }
    QString reason;
    if (!XPanelFileCheck::check(archive, &reason)) {
        std::fprintf(stderr, "vantor-worstpanel: opening refuses %s: %s\n", qPrintable(archive),
                     qPrintable(reason));
        return 1;
    }
    std::printf("%s %s count %d weight %d pictures %d %s\n", qPrintable(kind), qPrintable(placementName),
                count, generator.weightOf(count), generator.pictureCount(count), qPrintable(archive));
    return 0;
}
