// The libFuzzer side of one fuzz target: an application object on the
// offscreen platform, a home folder of its own, Qt's messages silenced (set
// VANTOR_FUZZ_VERBOSE to see them), then every input to the target's entry.
#include "FuzzEntries.h"

#include "Utilities/USettings.h"

#include <QByteArray>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHostInfo>
#include <QTemporaryDir>

#include <cstdlib>

#ifndef VANTOR_FUZZ_ENTRY
#error "VANTOR_FUZZ_ENTRY names the entry function of the target"
#endif

namespace {
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QGuiApplication *application = nullptr;

// Qt's host name lookups run on a pool owned by an object that lives as long
// as the application object. When the process ends with the application
// object still there, that object goes with the other statics, and a lookup
// the pool starts meanwhile finds it gone and crashes (an input naming an
// amplifier by a host name starts such lookups). Ending the application object
// first lets the pool finish its lookups while the owner is still whole.
void endApplicationBeforeStatics()
{
    delete application;
    application = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QTemporaryDir home(QStringLiteral("/tmp/vantor-fuzz-home-XXXXXX"));
    const QByteArray homePath = home.path().toLocal8Bit();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("VANTOR_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    // Settings beside the program stay untouched.
    USettings::setApplicationFolder(home.path());
    // libFuzzer exits without returning: the application object ends in an
    // exit handler. The lookup pool's owner is made first, so that its own
    // end comes after that handler (exit handlers and statics end in reverse
    // order of their making).
    application = new QGuiApplication(*argc, *argv);
    QHostInfo::abortHostLookup(-1);
    // Qt keeps the main thread's font engines in storage made at the first
    // engine loaded, and frees them when the application object ends. Storage
    // made by an input would end before that handler and drop the engines
    // unfreed (a border in ex units is the first text measured with a font):
    // one engine loaded here makes that storage outlast the handler.
    QFontMetricsF(QFont()).xHeight();
    std::atexit(endApplicationBeforeStatics);
    FuzzEntries::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzEntries::VANTOR_FUZZ_ENTRY(data, size);
}
