#include "TestEnvironment.h"

#include "ExpectedDialogs.h"
#include "Utilities/USettings.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <QtTest>

int TestEnvironment::run(QObject *testObject, int argc, char **argv)
{
    QTest::qInit(testObject, argc, argv);
    StrictDialogPresenter::install();
    const int result = QTest::qRun();
    StrictDialogPresenter::remove();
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
    if (dirs.open(QIODevice::WriteOnly | QIODevice::Truncate))
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");

    USettings::setApplicationFolder(applicationFolder());
}

TestEnvironment::~TestEnvironment()
{
    USettings::setApplicationFolder(QString());
    for (auto it = m_previous.cbegin(); it != m_previous.cend(); ++it) {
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
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
}

void TestEnvironment::setVariable(const char *name, const QByteArray &value)
{
    if (!m_previous.contains(name)) {
        m_wasSet.insert(name, qEnvironmentVariableIsSet(name));
        m_previous.insert(name, qgetenv(name));
    }
    qputenv(name, value);
}
