// vantor-worstpanel: writes the heaviest panel the panel reader admits, of
// one widget kind.
//
//   vantor-worstpanel --kind KIND [--placement full|ordinary] [--lever LEVER]
//                     [--count N] --demo DEMO_FOLDER --out FOLDER
//   vantor-worstpanel --kinds
//   vantor-worstpanel --levers [--kind KIND]
//   vantor-worstpanel --pictures backgrounds|icons --count N [--size WxH]
//                     --demo DEMO_FOLDER --out FOLDER
//
// Without --count it searches the largest count the application's check
// admits, with the lever's items beside the kind's (WorstPanelGenerator.h).
// FOLDER receives Worst.cpz (the archive), checked as opening checks it, with
// the panel file, design project and pictures beside it. Prints
// "<kind> <placement> count <n> weight <w> pictures <p> <archive> <lever>".
// --levers lists the levers (those that apply to KIND when given).
// --pictures writes a panel of pictures as people make them instead
// (WorstPanelGenerator::PicturePanel): N pages with a background picture of
// their own, or N icons of their own on one page, each picture of WxH
// pixels (1920x1080 unless given); it prints
// "<pictures> count <n> weight <w> pages <p> <archive>".

#include "WorstPanelGenerator.h"

#include "Xml/XPanelFileCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// Handles the --pictures mode on its own. It checks the arguments, writes the picture panel
// through writePicturePanel, then runs the same check that opening runs on the archive, and prints
// one summary line. It returns 2 for bad arguments, 1 when writing fails or the check refuses the
// archive, and 0 on success.
int writePictures(const QCommandLineParser &parser, const QCommandLineOption &picturesOption,
                  const QCommandLineOption &countOption, const QCommandLineOption &sizeOption,
                  const QCommandLineOption &demoOption, const QCommandLineOption &outOption)
{
    const QString pictures = parser.value(picturesOption);
    // The --size value is split on a lower-case 'x', so "1920x1080" gives QSize(1920, 1080). A
    // missing part reads as an empty string and converts to 0, so "1920" gives QSize(1920, 0).
    // That size is empty, and the check below refuses it.
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    const QSize pictureSize(size.value(0).toInt(), size.value(1).toInt());
    // When --count is unset or not a number, toInt gives 0, and the count <= 0 test below refuses
    // it.
    const int count = parser.value(countOption).toInt();
    // Only the exact names "backgrounds" and "icons" pass the test below. Every other value ends
    // with exit code 2.
    const bool backgrounds = pictures == QLatin1String("backgrounds");
    if ((!backgrounds && pictures != QLatin1String("icons")) || count <= 0 || pictureSize.isEmpty() ||
        !parser.isSet(demoOption)) {
        std::fprintf(stderr, "vantor-worstpanel: give --pictures backgrounds or icons, --count, --size WxH "
                             "and --demo\n");
        return 2;
    }
    const auto panel = backgrounds ? WorstPanelGenerator::PicturePanel::Backgrounds
                                   : WorstPanelGenerator::PicturePanel::Icons;
    const QDir out(parser.value(outOption));
    const QString archive = out.absoluteFilePath(QStringLiteral("Worst.cpz"));
    // One error string serves both the write and the check. Whichever fails first reports through
    // it.
    QString error;
    if (!WorstPanelGenerator::writePicturePanel(panel, count, pictureSize, parser.value(demoOption), archive,
                                                out.absolutePath(), &error)) {
        std::fprintf(stderr, "vantor-worstpanel: %s\n", qPrintable(error));
        return 1;
    }
    // An archive that was written but that opening would refuse still counts as a failure. This
    // way a printed line always names an admitted archive.
    if (!XPanelFileCheck::check(archive, &error)) {
        std::fprintf(stderr, "vantor-worstpanel: opening refuses %s: %s\n", qPrintable(archive),
                     qPrintable(error));
        return 1;
    }
    // The weight is computed again from picturePanelText, using the same panel, count and size
    // that were written. The pages column equals the count for backgrounds and is a fixed 2 for
    // icons.
    std::printf(
        "%s count %d weight %d pages %d %s\n", qPrintable(pictures), count,
        WorstPanelGenerator::weightOfText(WorstPanelGenerator::picturePanelText(panel, count, pictureSize)),
        backgrounds ? count : 2, qPrintable(archive));
    return 0;
}

} // namespace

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
    const QCommandLineOption picturesOption(QStringLiteral("pictures"),
                                            QStringLiteral("A panel of pictures: backgrounds or icons."),
                                            QStringLiteral("pictures"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("The pictures' pixel size."),
                                        QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    parser.addOptions({kindOption, kindsOption, leverOption, leversOption, placementOption, countOption,
                       demoOption, outOption, picturesOption, sizeOption});
    parser.process(app);
    // --pictures takes precedence over every other mode. --kind, --lever, --placement, --kinds and
    // --levers are then ignored.
    if (parser.isSet(picturesOption))
        return writePictures(parser, picturesOption, countOption, sizeOption, demoOption, outOption);

    // --kinds is tested before --levers, so when both are given only the kinds are printed.
    if (parser.isSet(kindsOption)) {
        std::printf("%s\n", qPrintable(WorstPanelGenerator::kinds().join(QLatin1Char(' '))));
        return 0;
    }
    const QString kind = parser.value(kindOption);
    // --levers lists the given kind's levers when --kind is set, and every lever otherwise. The
    // kind is not validated in this branch.
    if (parser.isSet(leversOption)) {
        const QStringList levers =
            parser.isSet(kindOption) ? WorstPanelGenerator::leversOf(kind) : WorstPanelGenerator::levers();
        std::printf("%s\n", qPrintable(levers.join(QLatin1Char(' '))));
        return 0;
    }
    const QString placementName = parser.value(placementOption);
    const QString leverName = parser.value(leverOption);
    // The lever is checked before the kind. It must both parse through leverOf and appear in
    // leversOf(kind). The default "none" must therefore also be in that kind's list to pass.
    WorstPanelGenerator::Lever lever = WorstPanelGenerator::Lever::None;
    if (!WorstPanelGenerator::leverOf(leverName, &lever) ||
        !WorstPanelGenerator::leversOf(kind).contains(leverName)) {
        std::fprintf(stderr, "vantor-worstpanel: the levers of %s are: %s\n", qPrintable(kind),
                     qPrintable(WorstPanelGenerator::leversOf(kind).join(QLatin1Char(' '))));
        return 2;
    }
    // Like the lever error above, bad arguments end with exit code 2. Failures during writing or
    // the check end with 1.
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
    // A given --count is used as it stands, and a non-numeric value becomes 0. Without --count,
    // search() looks for the largest count the check admits. In both cases a result of 0 or less
    // stops here with exit code 1.
    const int count = parser.isSet(countOption) ? parser.value(countOption).toInt() : generator.search();
    if (count <= 0) {
        std::fprintf(stderr, "vantor-worstpanel: not even one %s is admitted\n", qPrintable(kind));
        return 1;
    }
    const QDir out(parser.value(outOption));
    const QString archive = out.absoluteFilePath(QStringLiteral("Worst.cpz"));
    // The archive is Worst.cpz inside --out, resolved to an absolute path. The folder's absolute
    // path receives the panel file, design project and pictures.
    if (!generator.write(count, parser.value(demoOption), archive, out.absolutePath())) {
        std::fprintf(stderr, "vantor-worstpanel: %s\n", qPrintable(generator.error()));
        return 1;
    }
    QString reason;
    // This check is repeated after writing even when search() already measured admission. The
    // printed count is thus confirmed on the archive actually written.
    if (!XPanelFileCheck::check(archive, &reason)) {
        std::fprintf(stderr, "vantor-worstpanel: opening refuses %s: %s\n", qPrintable(archive),
                     qPrintable(reason));
        return 1;
    }
    // The weight and the picture count are both derived from the same count that was written.
    std::printf("%s %s count %d weight %d pictures %d %s %s\n", qPrintable(kind), qPrintable(placementName),
                count, generator.weightOf(count), generator.pictureCount(count), qPrintable(archive),
                qPrintable(leverName));
    return 0;
}
