// The libFuzzer side of one fuzz target: an application object on the
// offscreen platform, a home folder of its own, Qt's messages silenced (set
// VANTOR_FUZZ_VERBOSE to see them), then every input to the target's entry.
#include "FuzzEntries.h"

#include "Utilities/USettings.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

#ifndef VANTOR_FUZZ_ENTRY
#error "VANTOR_FUZZ_ENTRY names the entry function of the target"
#endif

namespace {
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}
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
    // Kept to the end of the process, as libFuzzer exits without returning.
    static QGuiApplication *application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
    FuzzEntries::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzEntries::VANTOR_FUZZ_ENTRY(data, size);
}
