/*
 * Tests IComposite, which holds a list of IInterface members and passes open, close, status and
 * subscription calls on to each of them. It also checks the do-nothing behaviour of the base
 * IInterface and the transport IInterfaceFactory picks for a key. RecordingInterface members count
 * the calls they receive and can be told to fail opening. Members on the stack are removed with
 * clearInterfaces(false) before they go out of scope, while heap members watched through QPointer
 * show which calls delete them.
 */
#include "Interface/IComposite.h"
#include "Interface/IInterfaceFactory.h"
#include "Interface/ITcpClient.h"
#include "Interface/IUDPClient.h"

#include "RecordingInterface.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

class TestIComposite : public QObject
{
    Q_OBJECT

private slots:
    // An empty composite opens and closes successfully.
    void openAndCloseReachEveryMember()
    {
        IComposite composite;
        QVERIFY(composite.open());
        QVERIFY(composite.close());

        RecordingInterface first, failing, last;
        failing.openResult = false;
        composite.addInterface(&first);
        composite.addInterface(&failing);
        composite.addInterface(&last);
        // One failing member makes open() fail, but every member, including the one after the
        // failure, is still opened once.
        QVERIFY(!composite.open());
        QCOMPARE(first.opens, 1);
        QCOMPARE(failing.opens, 1);
        QCOMPARE(last.opens, 1);
        QVERIFY(composite.close());
        QCOMPARE(last.closes, 1);
    }

    void listStaysFreeOfNullsAndDuplicates()
    {
        IComposite composite;
        RecordingInterface member;
        composite.addInterface(&member);
        // The second add of the same member and the null add are both ignored. Indexes outside
        // 0..count-1 give nullptr.
        composite.addInterface(&member);
        composite.addInterface(nullptr);
        QCOMPARE(composite.getCount(), 1);
        QCOMPARE(composite.getInterface(0), &member);
        QCOMPARE(composite.getInterface(-1), nullptr);
        QCOMPARE(composite.getInterface(composite.getCount()), nullptr);
        composite.clearInterfaces(false);
    }

    void clearingKeepsOrDeletesMembers()
    {
        IComposite composite;
        QPointer<RecordingInterface> kept = new RecordingInterface;
        composite.addInterface(kept);
        // false only drops the member from the list: it is neither deleted nor closed.
        composite.clearInterfaces(false);
        QCOMPARE(composite.getCount(), 0);
        QVERIFY(kept);
        QCOMPARE(kept->closes, 0);

        QPointer<RecordingInterface> a = new RecordingInterface;
        QPointer<RecordingInterface> b = new RecordingInterface;
        composite.addInterface(kept);
        composite.addInterface(a);
        composite.addInterface(b);
        // Neither null nor a non-member changes the list. Deleting a real member destroys it and
        // removes it.
        composite.deleteInterface(nullptr);
        RecordingInterface stranger;
        composite.deleteInterface(&stranger);
        QCOMPARE(composite.getCount(), 3);
        composite.deleteInterface(kept);
        QVERIFY(!kept);
        QCOMPARE(composite.getCount(), 2);
        composite.clearInterfaces(true);
        QVERIFY(!a);
        QVERIFY(!b);
        QCOMPARE(composite.getCount(), 0);
    }

    void statusAndSubscriptionsFanOut()
    {
        IComposite composite;
        RecordingInterface online, offline;
        IUDPClient udp;
        online.setStatus(true);
        online.supportKnown = true;
        composite.addInterface(&online);
        composite.addInterface(&offline);
        composite.addInterface(&udp);
        // Only the member whose status is true counts as active: one of the three.
        QCOMPARE(composite.getActiveCount(), 1);

        QSignalSpy onlineSpy(&online, &IInterface::interfaceStateChanged);
        QSignalSpy udpSpy(&udp, &IInterface::interfaceStateChanged);
        // Each member reports its own status through interfaceStateChanged.
        composite.sendStatus();
        QCOMPARE(onlineSpy.count(), 1);
        QCOMPARE(onlineSpy.at(0).at(0).toBool(), true);
        QCOMPARE(udpSpy.count(), 1);
        QCOMPARE(udpSpy.at(0).at(0).toBool(), false);

        composite.clearSubscriptions();
        QVERIFY(!online.supportKnown);
        // The members live on the stack and are destroyed before the composite, so the list is
        // emptied without deleting them.
        composite.clearInterfaces(false);
    }

    void nullTransportDoesNothing()
    {
        // The base class is a do-nothing transport: open and close return false, writeData sends 0
        // bytes, and it names itself "Null Interface".
        IInterface transport;
        QCOMPARE(transport.getInterfaceName(), QStringLiteral("Null Interface"));
        QVERIFY(!transport.getStatus());
        QCOMPARE(transport.getStatusLabel(), QStringLiteral("?"));
        QVERIFY(!transport.open());
        QVERIFY(!transport.close());
        QCOMPARE(transport.writeData("SUB\r", 4, SendImmediate, "SUB", 200), 0);
        QCOMPARE(transport.getAddressString(), QString());
        QCOMPARE(transport.getConnectTimeout(), 100);
    }

    void factoryChoosesByExactKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("udp");
        // Only the exact key gives a UDP client. A change of case, a trailing blank, an empty key
        // or another key each gives a TCP client.
        QTest::newRow("array") << "KA24" << true;
        QTest::newRow("array lower case") << "ka24" << false;
        QTest::newRow("array trailing blank") << "KA24 " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("networked amplifier") << "VXQ" << false;
        QTest::newRow("processor") << "KOR" << false;
    }

    void factoryChoosesByExactKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, udp);
        IInterfaceFactory factory;
        // The caller owns the returned transport, so it is held in a unique_ptr.
        std::unique_ptr<IInterface> transport(factory.getInterface(key));
        QVERIFY(transport);
        QCOMPARE(qobject_cast<IUDPClient *>(transport.get()) != nullptr, udp);
        QCOMPARE(qobject_cast<ITcpClient *>(transport.get()) != nullptr, !udp);
        QCOMPARE(transport->getInterfaceName(),
                 udp ? QStringLiteral("UDPClient Interface") : QStringLiteral("TcpClient Interface"));
    }
};

VANTOR_TEST_MAIN(TestIComposite)
#include "tst_IComposite.moc"
