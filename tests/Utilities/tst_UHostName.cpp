/*
 * Checks which host strings UHostName accepts and builds URLs from. The table-driven `hosts` test
 * requires `isValidHost` and `buildUrl` to agree on every row. `urlsAreBuiltPartByPart` pins the
 * exact text of built URLs, and the empty result for a port out of range.
 */
#include "TestEnvironment.h"
#include "Utilities/UHostName.h"

#include <QApplication>
#include <QtTest>

class TestUHostName : public QObject
{
    Q_OBJECT

private slots:
    void hosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("valid");
        QTest::newRow("IPv4") << "127.0.0.1" << true;
        QTest::newRow("IPv6") << "::1" << true;
        QTest::newRow("host name") << "amp-01.local" << true;
        QTest::newRow("single label") << "localhost" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading dash") << "-oProxyCommand" << false;
        QTest::newRow("trailing dash") << "amp-" << false;
        QTest::newRow("empty label") << "a..b" << false;
        QTest::newRow("underscore") << "a_b" << false;
        QTest::newRow("port") << "127.0.0.1:80" << false;
        QTest::newRow("scoped IPv6") << "fe80::1%eth0" << false;
        QTest::newRow("blank") << "127.0.0.1 " << false;
        // A single label of 64 characters is expected to be rejected, while the shorter labels
        // above pass.
        QTest::newRow("label too long") << QString(64, 'a') << false;
        QTest::newRow("unspecified IPv4") << "0.0.0.0" << false;
        QTest::newRow("this network") << "0.1.2.3" << false;
        QTest::newRow("unspecified IPv6") << "::" << false;
        QTest::newRow("mapped unspecified") << "::ffff:0.0.0.0" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
        QTest::newRow("multicast IPv4") << "239.1.2.3" << false;
        QTest::newRow("multicast IPv6") << "ff02::1" << false;
        // Each of the 127 characters becomes "a.", giving 254 characters of one-letter labels with
        // a trailing dot, which must be rejected as a whole name.
        QTest::newRow("name too long")
            << QString(127, 'a').replace(QRegularExpression("(.)"), "\\1.") << false;
    }

    void hosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, valid);
        QCOMPARE(UHostName::isValidHost(host), valid);
        // `buildUrl` must fail on exactly the hosts `isValidHost` rejects, so an invalid host can
        // never reach a usable URL.
        QCOMPARE(UHostName::buildUrl("http", host, 80, "/am").isValid(), valid);
    }

    void urlsAreBuiltPartByPart()
    {
        QCOMPARE(UHostName::buildUrl("http", "127.0.0.1", 80, "/am").toString(),
                 QString("http://127.0.0.1:80/am"));
        // Port 0 is left out of the text, and the IPv6 host gets square brackets.
        QCOMPARE(UHostName::buildUrl("ws", "::1", 0, "/socket.io").toString(),
                 QString("ws://[::1]/socket.io"));
        // 70000 is above 65535, so no URL is built and the result is empty.
        QVERIFY(UHostName::buildUrl("http", "127.0.0.1", 70000, "/am").isEmpty());
    }
};

VANTOR_TEST_MAIN(TestUHostName)
#include "tst_UHostName.moc"
