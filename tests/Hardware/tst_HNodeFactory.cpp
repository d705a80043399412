// The node factory's type table.

#include "TestEnvironment.h"

#include "Hardware/HAudioIO.h"
#include "Hardware/HChassis.h"
#include "Hardware/HNodeFactory.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// Checks that HNodeFactory::getNode maps each type string to the node class each row names, that
// chassis types carry their default port, platform and dashboard flag, and that audio card types
// get their direction and module type.
class HNodeFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    // Delivers pending deferred deletions after each test so objects queued with deleteLater are
    // gone before the next row.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void types_data();
    void types();
    void chassisDefaults_data();
    void chassisDefaults();
    void audioCards_data();
    void audioCards();
};

void HNodeFactoryTest::types_data()
{
    QTest::addColumn<QString>("type");
    // An empty class name means getNode is expected to return no node.
    QTest::addColumn<QString>("className"); // empty: no node

    QTest::newRow("empty") << ""
                           << "";
    for (const char *chassis : {"KOR", "HexarKor", "Pellum", "Zarn", "Zq3300", "Zq33NC", "Zq550k"})
        QTest::newRow(chassis) << chassis << "HChassis";
    for (const char *card : {"Input", "Output", "PstnRx", "PstnTx", "VoipRx", "VoipTx", "UsbRx", "UsbTx"})
        QTest::newRow(card) << card << "HAudioIO";
    QTest::newRow("KORLinkTx") << "KORLinkTx"
                               << "HKORLink";
    QTest::newRow("OxLink") << "OxLink"
                            << "HKORLink";
    QTest::newRow("DanteRx") << "DanteRx"
                             << "HDante";
    QTest::newRow("DanteTx") << "DanteTx"
                             << "HDante";
    // These types are expected to give no node at all, not a block.
    for (const char *none : {"Trevik", "Serialin", "Serialout", "GPO", "GPI", "DeviceNode"})
        QTest::newRow(none) << none << "";
    QTest::newRow("Group") << "Group"
                           << "HGroup";
    QTest::newRow("RCGroup") << "RCGroup"
                             << "HRCGroup";
    QTest::newRow("RCRoom") << "RCRoom"
                            << "HRCRoom";
    QTest::newRow("ParameterSet") << "ParameterSet"
                                  << "HParameterSet";
    QTest::newRow("PanelList") << "PanelList"
                               << "HParameterSetList";
    // Unlisted types are expected to fall back to HBlock. Because matching is case-sensitive,
    // "kor" and "gpi" become blocks, not a chassis or no node.
    QTest::newRow("Gain is a block") << "Gain"
                                     << "HBlock";
    QTest::newRow("lower-case kor is a block") << "kor"
                                               << "HBlock";
    QTest::newRow("gpi is a block") << "gpi"
                                    << "HBlock";
}

void HNodeFactoryTest::types()
{
    QFETCH(QString, type);
    QFETCH(QString, className);
    HNodeFactory factory;
    std::unique_ptr<HNode> node(factory.getNode(type, QString()));
    // Compares the exact runtime class name, so a subclass would not pass. No node compares as an
    // empty string, which matches the empty column.
    QCOMPARE(node ? QString(node->metaObject()->className()) : QString(), className);
    if (node)
        QVERIFY(node->getEmpty()); // a new node is empty until the reader fills it
}

void HNodeFactoryTest::chassisDefaults_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("dashboard");
    // KOR and Zq550k share port 10055, platform KOR and no dashboard, while Zarn differs in all
    // three.
    QTest::newRow("KOR") << "KOR"
                         << "10055"
                         << "KOR" << false;
    QTest::newRow("Zq550k") << "Zq550k"
                            << "10055"
                            << "KOR" << false;
    QTest::newRow("Zarn") << "Zarn"
                          << "49494"
                          << "KA24" << true;
}

void HNodeFactoryTest::chassisDefaults()
{
    QFETCH(QString, type);
    HNodeFactory factory;
    std::unique_ptr<HNode> node(factory.getNode(type, QString()));
    // A null node goes straight to the QVERIFY failure instead of being dereferenced.
    HChassis *chassis = node ? node->asChassis() : nullptr;
    QVERIFY(chassis);
    QVERIFY(chassis->isChassis());
    // QTEST fetches the named column itself, so port, platform and dashboard need no QFETCH.
    QTEST(chassis->getSerialPort(), "port");
    QTEST(chassis->getPlatform(), "platform");
    QTEST(chassis->isNodeForHealthDashboard(), "dashboard");
}

void HNodeFactoryTest::audioCards_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("direction");
    // The direction is stored as an int so the enum compares as a plain column value. Input, Rx
    // and DanteTx rows show that Rx is input and Tx is output.
    QTest::newRow("Input") << "Input" << int(HAudioIO::IoInput);
    QTest::newRow("Output") << "Output" << int(HAudioIO::IoOutput);
    QTest::newRow("PstnRx") << "PstnRx" << int(HAudioIO::IoInput);
    QTest::newRow("VoipTx") << "VoipTx" << int(HAudioIO::IoOutput);
    QTest::newRow("UsbRx") << "UsbRx" << int(HAudioIO::IoInput);
    QTest::newRow("DanteTx") << "DanteTx" << int(HAudioIO::IoOutput);
}

void HNodeFactoryTest::audioCards()
{
    QFETCH(QString, type);
    QFETCH(int, direction);
    HNodeFactory factory;
    // The second argument is expected back unchanged from getModuleType.
    std::unique_ptr<HNode> node(factory.getNode(type, "4ch Mic/Line Input"));
    // qobject_cast gives null for any other class, so a wrong type fails the QVERIFY instead of
    // crashing.
    auto *card = qobject_cast<HAudioIO *>(node.get());
    QVERIFY(card);
    QCOMPARE(int(card->getIoType()), direction);
    QCOMPARE(card->getModuleType(), QString("4ch Mic/Line Input"));
}

VANTOR_TEST_MAIN(HNodeFactoryTest)
#include "tst_HNodeFactory.moc"
