/*
 * Feeds platform texts to the protocol factory and checks which protocol class comes back, if any,
 * and that the caller owns each result. The rows show that matching is case-sensitive and anchored
 * at the start. A model suffix after a family name still matches, while a leading letter or space,
 * a lower-case form or a plural gives no protocol. Each call builds a new object.
 */
#include "Protocol/PFileProtocol.h"
#include "Protocol/PKA24Protocol.h"
#include "Protocol/PProtocolFactory.h"
#include "Protocol/PVKDProtocol.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// Every chassis platform text yields its protocol: the processor protocol for
// the processor and amplifier families, the array protocol for the KA24, the
// file protocol for receive mode, nothing for anything else.
class TestPProtocolFactory : public QObject
{
    Q_OBJECT

private slots:
    void platformTextToProtocolKind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind"); // the protocol's name; empty: none

        // Each row that yields a protocol gives that protocol's name in kind; receive mode matches
        // its text exactly.
        QTest::newRow("chassis default") << "KOR"
                                         << "VKD";
        QTest::newRow("processor model") << "KOR-310"
                                         << "VKD";
        QTest::newRow("conferencing processor title") << "KOR-ZQ3300"
                                                      << "VKD";
        QTest::newRow("family name") << "Vantor"
                                     << "VKD";
        QTest::newRow("family name, more") << "Vantor Designer 4"
                                           << "VKD";
        QTest::newRow("DV amplifier") << "DV-4100"
                                      << "VKD";
        QTest::newRow("VT amplifier") << "VT2"
                                      << "VKD";
        QTest::newRow("loudspeaker array") << "KA24"
                                           << "KA24";
        QTest::newRow("loudspeaker array model") << "KA24-8"
                                                 << "KA24";
        QTest::newRow("receive mode") << "File"
                                      << "File";
        QTest::newRow("file, lower case") << "file" << QString();
        QTest::newRow("files") << "Files" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("lower-case family") << "kor" << QString();
        QTest::newRow("family word inside") << "XKOR" << QString();
        QTest::newRow("array word inside") << " KA24" << QString();
        QTest::newRow("networked amplifier") << "VXQ" << QString();
        QTest::newRow("unknown") << "Zarn" << QString();
    }

    void platformTextToProtocolKind()
    {
        QFETCH(QString, key);
        QFETCH(QString, kind);

        PProtocolFactory factory;
        // The result has no parent (checked below), so the unique_ptr is its only owner and
        // deletes it when the row ends; holding a null result is fine.
        std::unique_ptr<PProtocol> protocol(factory.getProtocol(key));
        if (kind.isEmpty()) {
            // No protocol for this text, so nothing more is checked.
            QCOMPARE(protocol.get(), nullptr);
            return;
        }
        QVERIFY(protocol);
        // The name alone does not prove the class, so the class is also checked with qobject_cast.
        QCOMPARE(protocol->getProtocolName(), kind);
        QVERIFY(!protocol->parent());
        if (kind == QLatin1String("VKD"))
            QVERIFY(qobject_cast<PVKDProtocol *>(protocol.get()));
        else if (kind == QLatin1String("KA24"))
            QVERIFY(qobject_cast<PKA24Protocol *>(protocol.get()));
        else
            QVERIFY(qobject_cast<PFileProtocol *>(protocol.get()));
    }

    void everyCallMakesANewProtocol()
    {
        PProtocolFactory factory;
        std::unique_ptr<PProtocol> first(factory.getProtocol(QStringLiteral("KOR")));
        std::unique_ptr<PProtocol> second(factory.getProtocol(QStringLiteral("KOR")));
        QVERIFY(first && second);
        // The same text twice gives two distinct objects, so the factory keeps no shared instance.
        QVERIFY(first != second);
    }
};

VANTOR_TEST_MAIN(TestPProtocolFactory)
#include "tst_PProtocolFactory.moc"
