/*
 * Checks that `ULogger` hands out one shared instance and that its logging calls write no log file
 * into the documents folder.
 */
#include "TestEnvironment.h"
#include "Utilities/ULogger.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtTest>

class TestULogger : public QObject
{
    Q_OBJECT

private slots:
    void logsNothingToDisk()
    {
        ULogger *logger = ULogger::instance();
        QVERIFY(ULogger::instance() == logger);
        logger->logInfo(QStringLiteral("info"));
        logger->log(QStringLiteral("line"));
        logger->logStringData(QStringLiteral("title"), QStringLiteral("data"));
        logger->logByteData(QStringLiteral("title"), QByteArray("\x01\x02", 2));
        const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // None of the info, line, string-data or byte-data calls may create this file.
        QVERIFY(!documents.exists(QStringLiteral("vnzlog.txt")));
    }
};

VANTOR_TEST_MAIN(TestULogger)
#include "tst_ULogger.moc"
