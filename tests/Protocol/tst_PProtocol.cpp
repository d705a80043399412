/*
 * Checks that the base protocol does nothing on its own: every send, receive and read reports
 * false, the name is "----", subscriptions are unsupported, and online changes return false
 * without emitting onlineStateChanged. The remaining calls must return without effect even on null
 * input. Interface status and address are read through whichever transport has been set.
 */
#include "Protocol/PProtocol.h"

#include "RecordingInterface.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

class TestPProtocol : public QObject
{
    Q_OBJECT

private slots:
    void baseOperationsDoNothing()
    {
        PProtocol protocol;
        QSignalSpy online(&protocol, &PProtocol::onlineStateChanged);
        // The cast picks the transform-pointer overload, since a bare nullptr could also convert
        // to a QString.
        QVERIFY(!protocol.send(static_cast<TTransform *>(nullptr)));
        QVERIFY(!protocol.receive(static_cast<TTransform *>(nullptr)));
        QVERIFY(!protocol.send(QList<TTransform *>{}));
        QVERIFY(!protocol.send(QStringLiteral("/tmp/panel")));
        QVERIFY(!protocol.receive(QStringLiteral("/tmp/panel")));
        QVERIFY(!protocol.readData("GA\"Mixer 1\">3=-10.5", QString()));
        QCOMPARE(protocol.getProtocolName(), QStringLiteral("----"));
        QVERIFY(!protocol.isSubscriptionSupported());
        QVERIFY(!protocol.onOnlineStateChanged(true));
        QVERIFY(!protocol.onOnlineStateChanged(false));
        QCOMPARE(online.count(), 0);
        protocol.checkForSubscriptionResponseTimeout(QStringLiteral("SUB"));
        protocol.clearSubscriptions();
        protocol.getMeterStatus(nullptr);
        protocol.trace();
    }

    void interfaceStatusFollowsTheTransport()
    {
        PProtocol protocol;
        // With no interface set, the status is false and the address is empty.
        QVERIFY(!protocol.getInterfaceStatus());
        QCOMPARE(protocol.getInterfaceAddress(), QString());

        RecordingInterface transport;
        protocol.setInterface(&transport);
        QCOMPARE(protocol.getInterface(), &transport);
        QVERIFY(!protocol.getInterfaceStatus());
        transport.setStatus(true);
        QVERIFY(protocol.getInterfaceStatus());
        transport.setStatus(false);
        QVERIFY(!protocol.getInterfaceStatus());
        // The address comes from the transport even while its status is false.
        QCOMPARE(protocol.getInterfaceAddress(), QStringLiteral("127.0.0.1"));
    }

    void disablePollingWithoutModelDoesNothing()
    {
        PProtocol protocol;
        QCOMPARE(protocol.getModel(), nullptr);
        // Called once without a model and once with the model explicitly set to null; neither call
        // may fail.
        protocol.disablePolling();
        protocol.setModel(nullptr);
        protocol.disablePolling();
    }
};

VANTOR_TEST_MAIN(TestPProtocol)
#include "tst_PProtocol.moc"
