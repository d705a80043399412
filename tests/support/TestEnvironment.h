#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

class QObject;

// Points HOME, XDG_CONFIG_HOME, the Documents folder and the application
// folder ("settings.plist") at a fresh temporary folder, and selects the
// offscreen platform. Create it before the application object: Qt reads some
// of these once. The previous values come back when it goes.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString home() const;
    QString documents() const;
    QString configHome() const;
    QString applicationFolder() const;

    // Empties the Documents and application folders (between test functions).
    void clearUserFolders() const;

    // Runs the test object's functions (as QTest::qExec) under the guards
    // every test has: a message box nobody declared fails the test (see
    // ExpectedDialogs), and so does a warning or critical message that the
    // test does not declare with QTest::ignoreMessage.
    static int run(QObject *testObject, int argc, char **argv);

private:
    void setVariable(const char *name, const QByteArray &value);

    QTemporaryDir m_root;
    QMap<QByteArray, QByteArray> m_previous;
    QMap<QByteArray, bool> m_wasSet;
};

// main() for a Qt Test class: the guard, an application object (QApplication,
// so that widgets and charts work), then the tests.
#define VANTOR_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        TestEnvironment testEnvironment;                                                                     \
        QApplication app(argc, argv);                                                                        \
        TestClass testObject;                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return TestEnvironment::run(&testObject, argc, argv);                                                \
    }
