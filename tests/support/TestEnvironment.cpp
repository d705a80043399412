/*
 * Implements the harness every test runs under. A message handler sits in front of Qt Test's and
 * makes each warning fail unless ignored or allowed. It consults a registry of AllowedWarnings
 * pattern lists. TestEnvironment points the user folders at a temporary tree. run() installs the
 * handler and the dialog guard around QTest::qRun() and removes them before cleanup; the anonymous
 * namespace holds the state the handler and AllowedWarnings share.
 */
#include "TestEnvironment.h"

#include "AllowedWarnings.h"
#include "ExpectedDialogs.h"
#include "Utilities/USettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QtGlobal>
#include <QtTest>

namespace {

// The handler that was installed before guardHandler, set by run(); guardHandler passes every
// message on to it.
QtMessageHandler g_testlibHandler = nullptr;
// Test function and data tag for which failOnWarning was last requested, such as "testFoo/row1".
QByteArray g_armedFor;
// An AllowedWarnings object adds its pattern list here on its first allow() and takes it out in
// its destructor.
QList<const QList<AllowedWarnings::Pattern> *> g_allowed;

// What the offscreen platform says of every real dialog it shows: noise of
// the test platform, not of the application.
const char *const PlatformNoise[] = {
    "This plugin does not support propagateSizeHints()",
};

bool isPlatformNoise(const QString &message)
{
    for (const char *noise : PlatformNoise) {
        if (message == QLatin1String(noise))
            return true;
    }
    return false;
}

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Sits in front of the test library's handler. On the first message of every
// test function (and data row) it asks the library to fail on any warning,
// a request that lasts one test function; the library then honours
// QTest::ignoreMessage as usual. A critical message fails the test too.
void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Platform noise is dropped before the test library sees it, so it is neither logged nor
    // failed.
    if (type == QtWarningMsg && isPlatformNoise(message))
        return;
    // An allowed warning or critical message becomes info, which failOnWarning ignores and which
    // also skips the critical failure below.
    if ((type == QtWarningMsg || type == QtCriticalMsg) && AllowedWarnings::allows(message, context.category))
        type = QtInfoMsg;
    // The current test function is read only on the main thread. Messages from other threads, or
    // from outside a test function, neither arm the guard nor fail a critical message.
    const char *function = onMainThread() ? QTest::currentTestFunction() : nullptr;
    if (function) {
        const QByteArray test = QByteArray(function) + '/' + QTest::currentDataTag();
        if (test != g_armedFor) {
            g_armedFor = test;
            // failOnWarning lasts one test function, so it is asked again whenever the function
            // and tag pair changes. ".*" matches any warning.
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        }
    }
    // Forwarded after arming, so the very first warning of a test already fails.
    g_testlibHandler(type, context, message);
    if (function && type == QtCriticalMsg)
        QTest::qFail(qPrintable(QStringLiteral("Unexpected critical message: ") + message), __FILE__,
                     __LINE__);
}

} // namespace

AllowedWarnings::~AllowedWarnings()
{
    // A list that was never registered, because allow() was never called, is simply not found.
    g_allowed.removeOne(&m_patterns);
}

void AllowedWarnings::allow(const QString &pattern)
{
    allow(QString(), pattern);
}

void AllowedWarnings::allow(const QString &category, const QString &pattern)
{
    // Registers only with the first pattern; later patterns join the list that is already
    // registered.
    if (m_patterns.isEmpty())
        g_allowed.append(&m_patterns);
    m_patterns.append({category, QRegularExpression(pattern)});
}

bool AllowedWarnings::allows(const QString &message, const char *category)
{
    for (const QList<Pattern> *patterns : std::as_const(g_allowed)) {
        for (const Pattern &pattern : *patterns) {
            // A message without a category, or a pattern without one, matches in any category;
            // otherwise the names must be equal.
            const bool inCategory =
                !category || pattern.category.isEmpty() || pattern.category == QLatin1String(category);
            if (inCategory && pattern.expression.match(message).hasMatch())
                return true;
        }
    }
    return false;
}

int TestEnvironment::run(QObject *testObject, int argc, char **argv)
{
    QTest::qInit(testObject, argc, argv);
    // Tests whose expected warnings are not declared yet run without the
    // warning guard (tests/CMakeLists.txt lists them).
    const bool guardWarnings = !qEnvironmentVariableIsSet("VANTOR_WARNINGS_UNCHECKED");
    // With VANTOR_WARNINGS_UNCHECKED set, the test library's handler stays alone and warnings do
    // not fail the test.
    if (guardWarnings)
        g_testlibHandler = qInstallMessageHandler(guardHandler);
    StrictDialogPresenter::install();
    const int result = QTest::qRun();
    StrictDialogPresenter::remove();
    if (guardWarnings)
        qInstallMessageHandler(g_testlibHandler);
    QTest::qCleanup();
    return result;
}

TestEnvironment::TestEnvironment()
{
    Q_ASSERT(m_root.isValid());
    QDir root(m_root.path());
    root.mkpath(QStringLiteral("home/Documents"));
    root.mkpath(QStringLiteral("home/.config"));
    root.mkpath(QStringLiteral("home/.local/share"));
    root.mkpath(QStringLiteral("home/.cache"));
    root.mkpath(QStringLiteral("app"));
    root.mkpath(QStringLiteral("runtime"));
    // Owner-only access (mode 0700), which the XDG base directory rules require of a runtime
    // directory.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    setVariable("HOME", home().toLocal8Bit());
    setVariable("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    setVariable("XDG_DATA_HOME", root.filePath(QStringLiteral("home/.local/share")).toLocal8Bit());
    setVariable("XDG_CACHE_HOME", root.filePath(QStringLiteral("home/.cache")).toLocal8Bit());
    setVariable("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")).toLocal8Bit());
    setVariable("QT_QPA_PLATFORM", "offscreen");

    // The Documents folder comes from user-dirs.dirs when it exists.
    QFile dirs(QDir(configHome()).filePath(QStringLiteral("user-dirs.dirs")));
    // The file points the Documents folder at home/Documents; if it cannot be written, the system
    // default stays.
    if (dirs.open(QIODevice::WriteOnly | QIODevice::Truncate))
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");

    USettings::setApplicationFolder(applicationFolder());
}

TestEnvironment::~TestEnvironment()
{
    // Unset first, while the temporary folder still exists; m_root is destroyed only after this
    // body.
    USettings::setApplicationFolder(QString());
    for (auto it = m_previous.cbegin(); it != m_previous.cend(); ++it) {
        // A variable that was unset before is unset again, not set to empty; the saved value alone
        // cannot tell those apart.
        if (m_wasSet.value(it.key()))
            qputenv(it.key().constData(), it.value());
        else
            qunsetenv(it.key().constData());
    }
}

QString TestEnvironment::home() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("home"));
}

QString TestEnvironment::documents() const
{
    return QDir(home()).filePath(QStringLiteral("Documents"));
}

QString TestEnvironment::configHome() const
{
    return QDir(home()).filePath(QStringLiteral(".config"));
}

QString TestEnvironment::applicationFolder() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("app"));
}

void TestEnvironment::clearUserFolders() const
{
    for (const QString &path : {documents(), applicationFolder()}) {
        QDir dir(path);
        // Removed and then recreated, so the folder exists and is empty afterwards, even if it was
        // missing.
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
}

void TestEnvironment::setVariable(const char *name, const QByteArray &value)
{
    // Only the first value is saved, so setting a variable twice still restores the value from
    // before the environment.
    if (!m_previous.contains(name)) {
        m_wasSet.insert(name, qEnvironmentVariableIsSet(name));
        m_previous.insert(name, qgetenv(name));
    }
    qputenv(name, value);
}
