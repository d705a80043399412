// vantor-benchparse: reading a design project and a panel file into the
// hardware tree and the control tree through the application's own readers,
// timed side by side with a bare QXmlStreamReader scan of the same files.
//
//   vantor-benchparse DESIGN.vkp PANEL.cpf [REPEATS]
//
// Prints "parse <microseconds>" and "scan <microseconds>" once per repeat,
// taking turns at going first. The control tree is read without a QML view:
// its widgets are the start-up measurement's part.

#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "Hardware/HRoot.h"
#include "Model/MProject.h"
#include "Utilities/UPhaseLog.h"

#include <QApplication>
#include <QFile>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

bool readTrees(const QString &design, const QString &panel)
{
    HRoot hardware;
    MProject project;
    CCanvas canvas;
    if (!hardware.loadModel(design, &project, false))
        return false;
    CComposite controls;
    return controls.readPanelFile(panel, &hardware, nullptr, QString(), &project, &canvas);
}

// Every token of the file, with the element names and texts touched so that
// nothing is skipped.
bool scan(const QString &path, qint64 *sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            *sink += reader.name().size() + reader.attributes().size();
            break;
        case QXmlStreamReader::Characters:
            *sink += reader.text().size();
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vantor-benchparse DESIGN.vkp PANEL.cpf [REPEATS]\n");
        return 2;
    }
    // The readers talk a lot on the debug channel; the times are wanted here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QString design = QString::fromLocal8Bit(argv[1]);
    const QString panel = QString::fromLocal8Bit(argv[2]);
    const int repeats = argc > 3 ? qMax(1, atoi(argv[3])) : 5;
    qint64 sink = 0;
    for (int i = 0; i < repeats; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool real = (turn == 0) == (i % 2 == 0);
            const qint64 start = UPhaseLog::monotonicMicroseconds();
            const bool ok = real ? readTrees(design, panel) : (scan(design, &sink) && scan(panel, &sink));
            const qint64 spent = UPhaseLog::monotonicMicroseconds() - start;
            if (!ok) {
                std::fprintf(stderr, "vantor-benchparse: %s failed\n",
                             real ? "reading the trees" : "the scan");
                return 1;
            }
            std::printf("%s %lld\n", real ? "parse" : "scan", static_cast<long long>(spent));
            std::fflush(stdout);
        }
    }
    return sink >= 0 ? 0 : 1;
}
