// vantor-richtextpanel: writes a panel of one item whose shown text is one of
// the rich text shapes that are costliest to lay out, for measuring what the
// application takes to show it (bench/rich-text.sh).
//
//   vantor-richtextpanel --shape SHAPE --carrier CARRIER --demo DEMO_FOLDER --out FOLDER
//   vantor-richtextpanel --shapes
//   vantor-richtextpanel --carriers
//
// The carriers are the items that show a text of the file: a label, a
// command button's title ("caption"), a text link and a panel link. The
// shape "plain" is a plain text, the baseline. FOLDER receives Worst.cpz,
// checked as opening and receiving check it (WorstPanelGenerator writes it).
// Prints "<shape> <carrier> characters <n> check <ms> <archive>", the check's
// processor time in ms.

#include "WorstPanelGenerator.h"

#include "Xml/XPanelFileCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

struct Carrier
{
    const char *name;
    const char *kind;
};

const Carrier Carriers[] = {
    {"label", "label"},
    {"caption", "cmdbutton"},
    {"textlink", "textlink"},
    {"panellink", "panellink"},
};

const char PictureName[] = "pic.png";
constexpr int PictureSide = 512;

QString repeated(int count, const std::function<QString(int)> &piece)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece(i);
    return text;
}

QString faces(int count)
{
    return repeated(count, [](int i) { return QStringLiteral("<font face=f%1>x").arg(i); });
}

struct Shape
{
    const char *name;
    std::function<QString()> text;
};

const Shape Shapes[] = {
    {"plain", [] { return QStringLiteral("Zone 1"); }},
    // One paragraph of a line height on each of its 1,000 lines.
    {"lineheight",
     [] {
         return QStringLiteral("<p style=\"line-height:10000px\">") +
                repeated(1000, [](int) { return QStringLiteral("x<br>"); }) + QStringLiteral("</p>");
     }},
    {"lineheightpercent",
     [] {
         return QStringLiteral("<p style=\"line-height:10000%;font-size:128px\">") +
                repeated(2000, [](int) { return QStringLiteral("x<br>"); }) + QStringLiteral("</p>");
     }},
    {"letterspacing",
     [] {
         return QStringLiteral("<p style=\"letter-spacing:10000px\">") + QString(4000, QLatin1Char('x')) +
                QStringLiteral("</p>");
     }},
    {"wordspacing",
     [] {
         return QStringLiteral("<p style=\"word-spacing:10000px\">") +
                repeated(2000, [](int) { return QStringLiteral("x "); }) + QStringLiteral("</p>");
     }},
    // One picture of the archive, drawn small many times.
    {"picture",
     [] {
         return repeated(1000, [](int) {
             return QStringLiteral("<img src=\"image/%1\" width=\"4\" height=\"4\">")
                 .arg(QLatin1String(PictureName));
         });
     }},
    // Spans of distinct size and weight: a font each.
    {"fonts",
     [] {
         return repeated(1150, [](int i) {
             return QStringLiteral("<span style=\"font-size:%1px;font-weight:%2\">x</span>")
                 .arg(8 + i / 9)
                 .arg(100 * (1 + i % 9));
         });
     }},
    {"margin", [] { return QStringLiteral("<p style=\"margin:3e7px\">x</p>"); }},
    {"margins",
     [] {
         return repeated(1000, [](int) { return QStringLiteral("<p style=\"margin-top:10000px\">x</p>"); });
     }},
    // Font faces that the machine has not: each looked up.
    {"faces", [] { return faces(2600); }},
    // As many as a received panel's earlier measure held.
    {"faces600", [] { return faces(600); }},
};

const Shape *shapeOf(const QString &name)
{
    for (const Shape &shape : Shapes) {
        if (name == QLatin1String(shape.name))
            return &shape;
    }
    return nullptr;
}

const Carrier *carrierOf(const QString &name)
{
    for (const Carrier &carrier : Carriers) {
        if (name == QLatin1String(carrier.name))
            return &carrier;
    }
    return nullptr;
}

template <typename T, size_t N> QString namesOf(const T (&list)[N])
{
    QStringList names;
    for (const T &entry : list)
        names << QLatin1String(entry.name);
    return names.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a panel of one item showing a rich text shape."));
    parser.addHelpOption();
    const QCommandLineOption shapeOption(QStringLiteral("shape"), QStringLiteral("The shape (see --shapes)."),
                                         QStringLiteral("shape"));
    const QCommandLineOption carrierOption(QStringLiteral("carrier"),
                                           QStringLiteral("The item that shows it (see --carriers)."),
                                           QStringLiteral("carrier"));
    const QCommandLineOption shapesOption(QStringLiteral("shapes"), QStringLiteral("Lists the shapes."));
    const QCommandLineOption carriersOption(QStringLiteral("carriers"),
                                            QStringLiteral("Lists the carriers."));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("The demo folder (its design project is used)."),
                                        QStringLiteral("folder"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."),
                                       QStringLiteral("folder"), QStringLiteral("."));
    parser.addOptions({shapeOption, carrierOption, shapesOption, carriersOption, demoOption, outOption});
    parser.process(app);

    if (parser.isSet(shapesOption) || parser.isSet(carriersOption)) {
        const QString names = parser.isSet(shapesOption) ? namesOf(Shapes) : namesOf(Carriers);
        std::printf("%s\n", qPrintable(names));
        return 0;
    }
    const Shape *shape = shapeOf(parser.value(shapeOption));
    const Carrier *carrier = carrierOf(parser.value(carrierOption));
    if (!shape || !carrier || !parser.isSet(demoOption)) {
        std::fprintf(stderr, "vantor-richtextpanel: give --demo, a --shape of: %s, and a --carrier of: %s\n",
                     qPrintable(namesOf(Shapes)), qPrintable(namesOf(Carriers)));
        return 2;
    }
    WorstPanelGenerator generator(QLatin1String(carrier->kind), WorstPanelGenerator::Placement::Full);
    const QString text = shape->text();
    generator.setText(text);
    generator.addPicture(QLatin1String(PictureName), QSize(PictureSide, PictureSide));
    const QDir out(parser.value(outOption));
    const QString archive = out.absoluteFilePath(QStringLiteral("Worst.cpz"));
    if (!generator.write(1, parser.value(demoOption), archive, out.absolutePath())) {
        std::fprintf(stderr, "vantor-richtextpanel: %s\n", qPrintable(generator.error()));
        return 1;
    }
    // The check a received panel passes before it replaces the working one
    // (opening runs it too), on this thread's processor clock.
    QString reason;
    timespec before{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    const bool admitted = XPanelFileCheck::check(archive, &reason);
    timespec after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const long long checkMs =
        (after.tv_sec - before.tv_sec) * 1000LL + (after.tv_nsec - before.tv_nsec) / 1000000;
    if (!admitted) {
        std::fprintf(stderr, "vantor-richtextpanel: opening refuses %s: %s\n", qPrintable(archive),
                     qPrintable(reason));
        return 1;
    }
    std::printf("%s %s characters %lld check %lld %s\n", shape->name, carrier->name,
                static_cast<long long>(text.size()), checkMs, qPrintable(archive));
    return 0;
}
