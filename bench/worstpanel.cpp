// vantor-worstpanel: writes the heaviest panel the panel reader admits, of
// one widget kind.
//
//   vantor-worstpanel --kind KIND [--placement full|ordinary] [--lever LEVER]
//                     [--count N] --demo DEMO_FOLDER --out FOLDER
//   vantor-worstpanel --kinds
//   vantor-worstpanel --levers [--kind KIND]
//
// Without --count it searches the largest count the application's check
// admits, with the lever's items beside the kind's (WorstPanelGenerator.h).
// FOLDER receives Worst.cpz (the archive), checked as opening checks it, with
// the panel file, design project and pictures beside it. Prints
// "<kind> <placement> count <n> weight <w> pictures <p> <archive> <lever>".
// --levers lists the levers (those that apply to KIND when given).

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
    const QCommandLineOption leversOption(QStringLiteral("levers"), QStringLiteral("Lists the levers."));
    const QCommandLineOption leverOption(QStringLiteral("lever"),
                                         QStringLiteral("What the panel holds beside the items to look "
                                                        "larger than it draws (see --levers)."),
                                         QStringLiteral("lever"), QStringLiteral("none"));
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
    parser.addOptions({kindOption, kindsOption, leverOption, leversOption, placementOption, countOption,
                       demoOption, outOption});
    parser.process(app);

    if (parser.isSet(kindsOption)) {
        std::printf("%s\n", qPrintable(WorstPanelGenerator::kinds().join(QLatin1Char(' '))));
        return 0;
    }
    const QString kind = parser.value(kindOption);
    if (parser.isSet(leversOption)) {
        const QStringList levers =
            parser.isSet(kindOption) ? WorstPanelGenerator::leversOf(kind) : WorstPanelGenerator::levers();
        std::printf("%s\n", qPrintable(levers.join(QLatin1Char(' '))));
        return 0;
    }
    const QString placementName = parser.value(placementOption);
    const QString leverName = parser.value(leverOption);
    WorstPanelGenerator::Lever lever = WorstPanelGenerator::Lever::None;
    if (!WorstPanelGenerator::leverOf(leverName, &lever) ||
        !WorstPanelGenerator::leversOf(kind).contains(leverName)) {
        std::fprintf(stderr, "vantor-worstpanel: the levers of %s are: %s\n", qPrintable(kind),
                     qPrintable(WorstPanelGenerator::leversOf(kind).join(QLatin1Char(' '))));
        return 2;
    }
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
    WorstPanelGenerator generator(kind, placement, lever);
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
    std::printf("%s %s count %d weight %d pictures %d %s %s\n", qPrintable(kind), qPrintable(placementName),
                count, generator.weightOf(count), generator.pictureCount(count), qPrintable(archive),
                qPrintable(leverName));
    return 0;
}
