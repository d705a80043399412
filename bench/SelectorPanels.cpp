// vantor-selectorpanels: writes a panel archive of combination selectors.
//
//   vantor-selectorpanels --selectors N [--size panel|WxH] [--page KINDS]
//                         --out FOLDER
//
// One page of N combination selectors (unbound: each shows the seven default
// swatches), every one as large as the panel (--size panel, the default) or
// WxH, laid out in rows. --page adds the benchmark generator's controls
// (letters L, B, F, M as for vantor-benchgen) on the same page, beneath and
// between the selectors. FOLDER receives Bench.cpz, Bench.cpf and
// project/Bench.vkp.

#include "BenchPanelGenerator.h"

#include "Utilities/UArchive.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>

#include <cstdio>

namespace {

// Builds one unbound ComboSelector control as raw text, its id in both the name and the id field,
// with its rectangle and z 1; it is spliced into text from BenchPanelGenerator, so it carries no
// indentation.
QString selectorControl(int id, const QRect &rect)
{
    return QStringLiteral("<Control name=\"Combinations %1\" type=\"ComboSelector\">\n"
                          "<id>%1</id>\n"
                          "<Property name=\"widget\">\n"
                          "<comboselector>\n"
                          "<x>%2</x>\n<y>%3</y>\n<width>%4</width>\n<height>%5</height>\n<z>1</z>\n"
                          "<sideMargins>4</sideMargins>\n"
                          "</comboselector>\n"
                          "</Property>\n"
                          "</Control>\n")
        .arg(id)
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Truncates any earlier file and returns false unless every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a panel archive of combination selectors."));
    parser.addHelpOption();
    const QCommandLineOption selectorsOption(QStringLiteral("selectors"),
                                             QStringLiteral("Number of selectors."), QStringLiteral("n"),
                                             QStringLiteral("100"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("panel, or WxH"),
                                        QStringLiteral("size"), QStringLiteral("panel"));
    const QCommandLineOption pageOption(QStringLiteral("page"),
                                        QStringLiteral("Other controls, as benchgen."),
                                        QStringLiteral("kinds"), QStringLiteral("L"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."),
                                       QStringLiteral("folder"), QStringLiteral("."));
    parser.addOptions({selectorsOption, sizeOption, pageOption, outOption});
    // process() handles --help and unknown options itself and ends the program.
    parser.process(app);

    // toInt yields 0 for text that is not a number, and the range check below refuses 0.
    const int selectors = parser.value(selectorsOption).toInt();
    QSize size(BenchPanelGenerator::CanvasWidth, BenchPanelGenerator::CanvasHeight);
    // Anything but digits, x, digits (the default "panel" included) keeps the canvas size;
    // "300x200" gives 300 by 200.
    const QRegularExpressionMatch given =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(sizeOption));
    if (given.hasMatch())
        size = QSize(given.captured(1).toInt(), given.captured(2).toInt());
    // isEmpty refuses a zero width or height, such as 0x40.
    if (selectors < 1 || selectors > 100000 || size.isEmpty()) {
        std::fprintf(stderr, "vantor-selectorpanels: 1..100000 selectors of a size that is not empty\n");
        return 1;
    }

    // The benchmark generator's page, with the selectors added to it.
    BenchPanelGenerator generator(1, 1);
    // setPage makes the page's letters the whole control list on one panel; write()'s letter check
    // is not run here, so panelText writes letters other than L, B and F as meters.
    generator.setPage(parser.value(pageOption).toLatin1());
    QString panel = generator.panelText();
    QString added;
    // Selectors tile the canvas in whole cells: 300x200 gives 4 columns and 4 rows, so selector 16
    // wraps back to the top-left; at the default panel size every selector shares the one cell.
    const int columns = qMax(1, BenchPanelGenerator::CanvasWidth / size.width());
    const int rows = qMax(1, BenchPanelGenerator::CanvasHeight / size.height());
    for (int i = 0; i < selectors; ++i) {
        const int cell = i % (columns * rows);
        // Ids count up from 100000, while the generator numbers its own controls from 1.
        added += selectorControl(
            100000 + i,
            QRect(QPoint((cell % columns) * size.width(), (cell / columns) * size.height()), size));
    }
    // The page has a single panel, so the first closing Controls tag ends it and the selectors
    // follow the generator's controls; without that tag nothing is written.
    const int end = int(panel.indexOf(QStringLiteral("</Controls>")));
    if (end < 0)
        return 1;
    panel.insert(end, added);

    const QDir out(parser.value(outOption));
    if (!out.mkpath(QStringLiteral("project")))
        return 1;
    const QString panelPath = out.absoluteFilePath(QStringLiteral("Bench.cpf"));
    const QString designPath = out.absoluteFilePath(QStringLiteral("project/Bench.vkp"));
    QStringEncoder toUtf16(QStringEncoder::Utf16BE);
    // Encoded as in BenchPanelGenerator::write: UTF-16 big-endian behind a byte-order mark for the
    // panel, Latin-1 for the design project, which declares one device, the page's gain blocks and
    // its inputs.
    if (!writeFile(panelPath, QByteArray("\xFE\xFF", 2) + QByteArray(toUtf16(panel))) ||
        !writeFile(designPath, generator.designText().toLatin1()))
        return 1;
    UArchive archive;
    const QString archivePath = out.absoluteFilePath(QStringLiteral("Bench.cpz"));
    archive.setPath(archivePath);
    archive.addFile(panelPath, QString());
    archive.addFile(designPath, QStringLiteral("project"));
    // Every failure after the argument check exits with 1 and no message.
    if (!archive.write())
        return 1;
    std::printf("%s: %d selectors of %dx%d\n", qPrintable(archivePath), selectors, size.width(),
                size.height());
    return 0;
}
