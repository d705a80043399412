// The verdicts of tests/run-in-netns.sh, the runner CTest starts every test
// through: small stand-in programs (shell lines that print what a Qt test
// prints, end as a test ends, write a sanitizer report as a child process
// does, or crash) are run through it, and its status and its words are
// checked. Its output is kept out of this test's own (a stand-in's "FAIL!"
// line would fail this test in the runner that runs it).

#include "Patience.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

class TestTestRunner : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data()
    {
        QTest::addColumn<QString>("standIn");
        QTest::addColumn<QString>("expectedSkip"); // empty: none declared
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // in the runner's words; empty: nothing in particular

        const QString skip = QStringLiteral("echo 'SKIP   : Test::case() no device here'; ");
        const QString fail =
            QStringLiteral("echo 'FAIL!  : Test::case() Compared values are not the same'; ");
        // A sanitizer writes its report to its log_path, suffixed with the
        // process id; the runner gives every process of the test the same one.
        const QString report = QStringLiteral("log=\"${ASAN_OPTIONS##*log_path=}\"; log=\"${log%%:*}\"; "
                                              "printf '%s\\n' '%1' > \"$log.4242\"; ");

        QTest::newRow("pass") << "echo 'PASS   : Test::case()'; exit 0" << QString() << 0 << QString();
        QTest::newRow("failure by status") << "exit 3" << QString() << 3 << "ended with status 3";
        QTest::newRow("failure by its line, status 0")
            << fail + "exit 0" << QString() << 1 << "reported a failure";
        QTest::newRow("undeclared skip")
            << skip + "exit 0" << QString() << 1 << "a skip not declared expected";
        QTest::newRow("declared skip") << skip + "exit 0"
                                       << "no device here" << 77 << QString();
        QTest::newRow("declared skip beside an undeclared one")
            << skip + "echo 'SKIP   : Test::other() not built'; exit 0"
            << "no device here" << 1 << "a skip not declared expected";
        QTest::newRow("failure beside a declared skip") << skip + fail + "exit 1"
                                                        << "no device here" << 1 << "ended with status 1";
        QTest::newRow("failure line beside a declared skip, status 0")
            << skip + fail + "exit 0"
            << "no device here" << 1 << "reported a failure";
        QTest::newRow("skip with an invalid expected-skip expression")
            << skip + "exit 0"
            << "no (device" << 1 << "not a valid extended regular expression";
        QTest::newRow("pass with an invalid expected-skip expression")
            << "exit 0"
            << "[" << 1 << "not a valid extended regular expression";
        QTest::newRow("a child's sanitizer report")
            << report.arg(QStringLiteral("==4242==ERROR: AddressSanitizer: heap-use-after-free")) + "exit 0"
            << QString() << 1 << "(pid 4242) has a sanitizer report";
        QTest::newRow("a child's undefined behaviour")
            << report.arg(QStringLiteral("x.cpp:3:5: runtime error: signed integer overflow")) + "exit 0"
            << QString() << 1 << "has a sanitizer report";
        QTest::newRow("a sanitizer's note that is no error")
            << report.arg(QStringLiteral("Suppressions used:")) + "exit 0" << QString() << 0 << QString();
        QTest::newRow("crash") << "kill -SEGV $$" << QString() << 128 + 11 << "crashed: killed by signal 11";
        QTest::newRow("crash beside a declared skip") << skip + "kill -ABRT $$"
                                                      << "no device here" << 128 + 6 << "killed by signal 6";
    }

    void verdicts()
    {
        QFETCH(QString, standIn);
        QFETCH(QString, expectedSkip);
        QFETCH(int, status);
        QFETCH(QString, said);

        QProcess runner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("VANTOR_TEST_EXPECTED_SKIP"));
        if (!expectedSkip.isEmpty())
            environment.insert(QStringLiteral("VANTOR_TEST_EXPECTED_SKIP"), expectedSkip);
        runner.setProcessEnvironment(environment);
        runner.setProcessChannelMode(QProcess::MergedChannels);
        runner.start(QStringLiteral("bash"), {QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/run-in-netns.sh"),
                                              QStringLiteral("sh"), QStringLiteral("-c"), standIn});
        QVERIFY(runner.waitForFinished(patience(30000)));
        // Shown indented, so that no line of it reads as this test's own.
        const QString output = QString::fromUtf8(runner.readAll());
        const QString shown =
            QStringLiteral("\n    | ") + output.trimmed().replace('\n', QStringLiteral("\n    | "));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QVERIFY2(
            runner.exitCode() == status,
            qPrintable(QStringLiteral("status %1, not %2:%3").arg(runner.exitCode()).arg(status).arg(shown)));
        QVERIFY2(said.isEmpty() || output.contains(said),
                 qPrintable(QStringLiteral("\"%1\" not said:%2").arg(said, shown)));
        if (status == 0 || status == 77)
            QVERIFY2(!output.contains(QLatin1String("run-in-netns.sh: the test") + QLatin1String(" ")) &&
                         !output.contains(QLatin1String("sanitizer report")),
                     qPrintable(shown));
    }
};

VANTOR_TEST_MAIN(TestTestRunner)
#include "tst_TestRunner.moc"
