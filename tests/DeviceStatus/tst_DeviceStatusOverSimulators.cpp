/*
 * Drives full dashboard refreshes against simulated devices over local sockets and checks the
 * display rows, the requests sent and the final status. ArrayRig wires the array protocol to a UDP
 * transport aimed at the simulator. AmplifierRig serves a simulated amplifier's REST API and
 * stream on one local HTTP server and pushes canned readings into the protocol. Models puts the
 * list, proxy and per-row feature models under QAbstractItemModelTester and is updated when a
 * refresh starts and on each interfaceObjectDataReady, as the dialog does.
 */
#include "DeviceSimulator.h"
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "DeviceStatus/ViewModel/DeviceStatusDeviceFeatureListModel.h"
#include "DeviceStatus/ViewModel/DeviceStatusDeviceListModel.h"
#include "DeviceStatus/ViewModel/DeviceStatusProxyListModel.h"
#include "Interface/IRestAPIClient.h"
#include "Interface/IUDPClient.h"
#include "Interface/IWebSocketClient.h"
#include "Patience.h"
#include "Protocol/PKA24Protocol.h"
#include "Protocol/PVXQProtocol.h"
#include "RewritingTranslator.h"
#include "SimAmplifierRest.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHttpServer>
#include <QWebSocket>
#include <QtTest>

#include <memory>
#include <vector>

using Device = DeviceStatusInterfaceObject;
using Row = DeviceStatusInterfaceFeatureDisplayObject;

namespace {
// Deadline given to each device's refresh and to the tests' waits for its ready signal.
const int RefreshTimeoutMs = patience(30000);

// One string per row, joined with '|': display type and name, then the value, then the colour (for
// indicator and error rows only), then the error code and the error text. Each part is skipped
// when empty.
QStringList describe(const QList<Row *> &rows)
{
    QStringList lines;
    for (const Row *row : rows) {
        QString line = row->getItemDisplayType() + '|' + row->getDisplayName();
        if (!row->getDisplayValue().isEmpty())
            line += '|' + row->getDisplayValue();
        if (row->getDisplayType() == Row::TypeIndicator || row->getDisplayType() == Row::TypeError)
            line += '|' + row->getIndicatorColorValue();
        if (!row->getErrorCode().isEmpty())
            line += '|' + row->getErrorCode();
        if (!row->getErrorDisplayValue().isEmpty())
            line += '|' + row->getErrorDisplayValue();
        lines.append(line);
    }
    return lines;
}

// The array protocol on its UDP transport, talking to the simulated array,
// and the dashboard device that uses it.
struct ArrayRig
{
    ArrayRig()
    {
        // The simulator starts first so its UDP port exists before the transport is aimed at it.
        // The test checks started for a failed start.
        started = sim.start();
        sim.array().loadTypicalValues();
        // Transport and protocol point at each other, and onOnlineStateChanged(true) marks the
        // protocol online before any refresh.
        transport.setProtocol(&protocol);
        transport.setAddress(QHostAddress(QHostAddress::LocalHost));
        transport.setPort(sim.udpPort());
        protocol.setInterface(&transport);
        protocol.onOnlineStateChanged(true);
        device.setDeviceType("KA24");
        device.setProtocol(&protocol);
        device.setDisplayTitle("Array");
        device.setIpAddress("127.0.0.1");
        device.setRefreshDeadline(RefreshTimeoutMs);
    }
    // Marks the protocol offline before the members are destroyed, in reverse order of
    // declaration: device, transport, protocol, then the simulator.
    ~ArrayRig() { protocol.onOnlineStateChanged(false); }

    // The first sends on the wire, in order (a held-up reply may cause a resend).
    QList<QByteArray> wire()
    {
        QList<QByteArray> commands;
        // Keeps the first occurrence of each command in the simulator's udp log, so resends don't
        // change the list; a command sent twice on purpose also appears once.
        for (const QByteArray &command : sim.log().commands(QStringLiteral("udp"))) {
            if (!commands.contains(command))
                commands.append(command);
        }
        return commands;
    }

    DeviceSimulator sim;
    PKA24Protocol protocol;
    IUDPClient transport;
    bool started = false;
    Device device;
};

// Canned stream frame with meter readings for four source selections and four output channels,
// sent unchanged to the amplifier protocol.
const QString MetersFrame = QStringLiteral(
    R"(42["readings",{"payload":{"readings":{"meters":{)"
    R"("source_selection":[)"
    R"({"meter_peak_0":40.0,"selected_backup":1,"signal_clipping_active":false,"signal_presence_active":true},)"
    R"({"meter_peak_0":0.01,"selected_backup":0,"signal_clipping_active":false,"signal_presence_active":true},)"
    R"({"meter_peak_0":0,"selected_backup":7,"signal_clipping_active":false,"signal_presence_active":false},)"
    R"({"meter_peak_0":1.0,"selected_backup":0,"signal_clipping_active":false,"signal_presence_active":true}],)"
    R"("dsp_tskmgr":{"dsp_load_avg":37.5},)"
    R"("output_process":[)"
    R"({"meter_v_post_rms":40.0,"signal_clipping":0,"signal_presence":1,"user_gain_reduction_total":1.0,"meter_headroom":1.0},)"
    R"({"meter_v_post_rms":2.0,"signal_clipping":0,"signal_presence":1,"user_gain_reduction_total":1.0,"meter_headroom":2.0},)"
    R"({"meter_v_post_rms":0,"signal_clipping":1,"signal_presence":0,"user_gain_reduction_total":1.0,"meter_headroom":0.5},)"
    R"({"meter_v_post_rms":0,"signal_clipping":0,"signal_presence":0,"user_gain_reduction_total":1.0,"meter_headroom":0.5}])"
    R"(}}}}])");

// Canned stream frame with slow readings: hardware state, per-channel protection flags, amplifier
// temperatures, system usage and impedance detection.
const QString SlowsFrame = QStringLiteral(
    R"(42["readings",{"payload":{"readings":{"slows":{)"
    R"("ext_state":{"standby":0,"mains":1,"fan":2,"generic_hw_fault":0,"power_supply":0,"output_channels":[)"
    R"({"protection_thermal_limiting":true,"protection":false,"protection_unrecoverable":false,"pilot_tone_voltage":true,"load_monitor":true},)"
    R"({"protection_thermal_limiting":false,"protection":false,"protection_unrecoverable":false,"pilot_tone_voltage":false,"load_monitor":false}]},)"
    R"("arm_info_slow":{"cpu_usage":12,"memory_usage":40,"memory_free_mb":512.5,"disk_usage":7,"disk_free_mb":2048.25},)"
    R"("ampli":[{"temp_ch_a_peak":40.6,"temp_ch_b_peak":41.0},{"temp_ch_a_peak":50,"temp_ch_b_peak":52}],)"
    R"("conf_slow":{"dip_switch_energy_save":false},)"
    R"("output_process":[{"pilot_tone_detection_impedence_rms":8.24,"detection_nominal_impedence_rms":7.96,)"
    R"("pilot_tone_detection_rms":1.05,"detected_nominal_impedence":true}])"
    R"(}}}}])");

// The simulated amplifier (REST and stream on one port) and the protocol of
// its chassis, as in the application.
struct AmplifierRig
{
    AmplifierRig()
    {
        // The REST simulator registers its routes on the server. /socket.io gets a handler that
        // does nothing, and stream connections are collected from newWebSocketConnection.
        rest.install(&server);
        server.route("/socket.io", [](const QHttpServerRequest &, QHttpServerResponder &&) {});
        QObject::connect(&server, &QAbstractHttpServer::newWebSocketConnection, &server, [this]() {
            // streams takes ownership of each server-side socket, and sendReadings writes the
            // frames through them.
            while (server.hasPendingWebSocketConnections())
                streams.push_back(server.nextPendingWebSocketConnection());
        });
        // Port 0 asks for any free port. listen returns 0 on failure, which the test checks.
        port = server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        protocol = std::make_unique<PVXQProtocol>();
        protocol->setAddress(QStringLiteral("127.0.0.1"));
        protocol->getRestApiClient()->setPort(port);
        protocol->getRestApiClient()->setTimeout(2000);
        stream.setPort(port);
        stream.open(QStringLiteral("127.0.0.1"));
        protocol->connectWithWebsocketInstance(&stream);
        device.setDeviceType("VXQ");
        device.setProtocol(protocol.get());
        device.setDisplayTitle("Amp");
        device.setIpAddress("127.0.0.1");
        device.setRefreshDeadline(RefreshTimeoutMs);
    }
    bool sendReadings()
    {
        // Waits for exactly one incoming stream and a running client, so there is a socket to send
        // through; returns false if that doesn't happen in time.
        if (!QTest::qWaitFor([this]() { return streams.size() == 1 && stream.getIsRunning(); }, patience()))
            return false;
        for (const auto &socket : streams) {
            socket->sendTextMessage(MetersFrame);
            socket->sendTextMessage(SlowsFrame);
        }
        // Then waits up to 10 s for the protocol to report both the meters and the slows frames as
        // received.
        return QTest::qWaitFor(
            [this]() { return protocol->isMetersReceived() && protocol->isSlowsReceived(); }, 10000);
    }

    QHttpServer server;
    SimAmplifierRest rest;
    std::vector<std::unique_ptr<QWebSocket>> streams;
    quint16 port = 0;
    IWebSocketClient stream;
    std::unique_ptr<PVXQProtocol> protocol;
    Device device;
};

// The dashboard's models over some devices, checked by the model testers
// while the refreshes run, updated as the dialog does: at the start and at
// the end of every device's refresh.
struct Models
{
    // Sets the source first, then the KA24 filter, then fills the models, so the proxy shows KA24
    // rows from the start; tests that need VXQ switch to it themselves.
    explicit Models(const QList<Device *> &devices) : devices(devices)
    {
        proxy.setSourceModel(&list);
        proxy.filterByKA24(true);
        update();
    }
    void update()
    {
        // Passing the list through the proxy updates its source model too.
        proxy.setDeviceStatusInterfaceObjectList(devices, true);
        // Old feature testers are dropped, and one is made for each current row's feature model,
        // so every row present after this update is checked.
        featureTesters.clear();
        for (int row = 0; row < list.rowCount(); ++row)
            featureTesters.push_back(std::make_unique<QAbstractItemModelTester>(
                list.getFeatureModel(row), QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    void watch(Device *device)
    {
        // Each ready signal runs update again. The proxy is the context object, so the connection
        // ends with it. Each call to watch adds a further connection.
        QObject::connect(device, &Device::interfaceObjectDataReady, &proxy, [this]() { update(); });
    }

    QList<Device *> devices;
    DeviceStatusDeviceListModel list;
    DeviceStatusProxyListModel proxy;
    // The testers are declared after the models, so they are built after them and destroyed before
    // them. featureTesters, declared last, is destroyed first.
    QAbstractItemModelTester listTester{&list, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> featureTesters;
};
} // namespace

class TestDeviceStatusOverSimulators : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A warm array: the request order on the wire, the warning row in
    // Celsius and Fahrenheit, and the warning status; the models hold up
    // while the refresh fills them.
    void arrayRefreshAgainstTheSimulator()
    {
        ArrayRig rig;
        QVERIFY(rig.started);
        // Module 1's second temperature reads 85, which gives the 85C / 185F row (85 × 1.8 + 32)
        // and the warning row with code 20.
        rig.sim.array().setValue("TEMPERATURE 1 2", "85");
        Models models({&rig.device});

        // Calling update right after the fetch stands for the dialog's update at the start of a
        // refresh; watch adds the one at its end.
        rig.device.fetchDataForInterfaceObject();
        models.update();
        models.watch(&rig.device);
        QSignalSpy ready(&rig.device, &Device::interfaceObjectDataReady);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, RefreshTimeoutMs);

        QCOMPARE(rig.device.getDeviceStatus(), Device::WarningDetected);
        const QStringList rows = describe(rig.device.getSortedDisplayItemList());
        QCOMPARE(
            rows,
            QStringList(
                {"typeText|Firmware Version|1.62", "typeIndicator|Standby Status|gray",
                 "typeText|Auto-Standby|Enabled", "typeText|Currently Active Preset|Main Hall",
                 "typeText|Backup strategy Input Mode|Signal presence",
                 "typeText|Active Input Priority|DANTE", "typeIndicator|Signal Presence|green",
                 "typeIndicator|Amplifier Clip|gray", "typeIndicator|Amplifier Limit|gray",
                 "typeText|Module 1 Temperature|85C / 185F", "typeText|Module 2 Temperature|47C / 116.6F",
                 "typeText|Module 3 Temperature|41C / 105.8F", "typeIndicator|Fault|green",
                 "typeError|Warning at Module: 1|yellow|20|Temperature Warning (80-95 degree Celsius)",
                 "typeIndicator|Driver Faults|green"}));
        // Module by module: two STATUS queries, DRIVERFAULTS, VERSION for module 1 only, and four
        // TEMPERATURE queries. Then come the device-wide queries and one GDATA per module.
        QCOMPARE(rig.wire(), (QList<QByteArray>{"ARRAY",
                                                "STATUS 1 1",
                                                "STATUS 1 0",
                                                "DRIVERFAULTS 1",
                                                "VERSION 1",
                                                "TEMPERATURE 1 1",
                                                "TEMPERATURE 1 2",
                                                "TEMPERATURE 1 3",
                                                "TEMPERATURE 1 4",
                                                "STATUS 2 1",
                                                "STATUS 2 0",
                                                "DRIVERFAULTS 2",
                                                "TEMPERATURE 2 1",
                                                "TEMPERATURE 2 2",
                                                "TEMPERATURE 2 3",
                                                "TEMPERATURE 2 4",
                                                "STATUS 3 1",
                                                "STATUS 3 0",
                                                "DRIVERFAULTS 3",
                                                "TEMPERATURE 3 1",
                                                "TEMPERATURE 3 2",
                                                "TEMPERATURE 3 3",
                                                "TEMPERATURE 3 4",
                                                "GBKSTG",
                                                "GINPUT",
                                                "AUDIOLEVEL",
                                                "GETSBST",
                                                "GETSBTIME",
                                                "GCP",
                                                "GDESC 1 3",
                                                "GDATA 1 3",
                                                "GDATA 2 3",
                                                "GDATA 3 3"}));

        // What the dashboard shows of it.
        QCOMPARE(models.proxy.rowCount(), 1);
        const QModelIndex card = models.proxy.index(0, 0);
        QCOMPARE(card.data(DeviceStatusDeviceListModel::NetworkStateRole).toString(),
                 QString("Warning Detected"));
        QCOMPARE(card.data(DeviceStatusDeviceListModel::SecondaryTextRole).toString(),
                 QString("Module Count: 3"));
        // The card's feature model has one row per display item described above.
        QCOMPARE(models.list.getFeatureModel(0)->rowCount(), rows.size());
        QCOMPARE(models.proxy.ka24SliceList().size(), 1);
        QCOMPARE(models.proxy.ka24SliceList().at(0)->getLabel(), QString("Warning Detected"));

        // A second refresh runs the same way and forgets the first one's rows.
        rig.sim.array().setValue("TEMPERATURE 1 2", "43");
        rig.device.fetchDataForInterfaceObject();
        models.update();
        // A second watch adds another connection, so update runs twice when this refresh ends.
        models.watch(&rig.device);
        QSignalSpy again(&rig.device, &Device::interfaceObjectDataReady);
        QTRY_COMPARE_WITH_TIMEOUT(again.count(), 1, RefreshTimeoutMs);
        QCOMPARE(rig.device.getDeviceStatus(), Device::Connected);
        QVERIFY(describe(rig.device.getDisplayItemList()).contains("typeIndicator|Warning|green"));
    }

    // An array that never answers ends unreachable, once, when its transport
    // gives up (long before the refresh deadline), with or without a
    // translation installed: error keys are never translated.
    void silentArrayEndsUnreachableOnce_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::newRow("untranslated") << false;
        QTest::newRow("translated") << true;
    }
    void silentArrayEndsUnreachableOnce()
    {
        QFETCH(bool, translated);
        // Declared before the rig, so it is destroyed after it; QTranslator's destructor removes
        // an installed translator.
        RewritingTranslator translator;
        if (translated)
            QCoreApplication::installTranslator(&translator);
        ArrayRig rig;
        QVERIFY(rig.started);
        // The array never answers the first query, ARRAY, so no module is learnt.
        rig.sim.array().setQueryFault("ARRAY", SimArray::QueryFault::Silent);
        rig.device.fetchDataForInterfaceObject();
        QSignalSpy ready(&rig.device, &Device::interfaceObjectDataReady);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, RefreshTimeoutMs);
        // With or without the translator, the status text is the untranslated one.
        QCOMPARE(rig.device.getDeviceStatus(), Device::DeviceUnreachable);
        QCOMPARE(rig.device.getDeviceConnectionStatusForUI(), QString("Device Unreachable"));
        QVERIFY(rig.device.getModuleObjectList().isEmpty());
        // Answered by the protocol, not ended by the deadline: no routing
        // entry is left behind.
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
        // No second ready signal may come within 1.5 s after the first.
        QVERIFY(!ready.wait(1500));
    }

    // Batches answered without their last line: the array answered its
    // module count, then failed: it needs a restart.
    void partialBatchesNeedARestart()
    {
        ArrayRig rig;
        QVERIFY(rig.started);
        // Every batch reply lacks its last line. The module count is still learnt (3 modules), but
        // the status becomes RestartRequired.
        rig.sim.array().setPartialBatch(true);
        rig.device.fetchDataForInterfaceObject();
        QSignalSpy ready(&rig.device, &Device::interfaceObjectDataReady);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, RefreshTimeoutMs);
        QCOMPARE(rig.device.getDeviceStatus(), Device::RestartRequired);
        QCOMPARE(rig.device.getModuleObjectList().size(), 3);
        QVERIFY(!rig.device.getDeviceConnectionStatusForSplitViewUI().isEmpty());
    }

    // An amplifier's fetch: temperatures, strategies and faults as rows.
    void amplifierRowsAgainstTheSimulator()
    {
        AmplifierRig rig;
        QVERIFY(rig.port != 0);
        // The readings are pushed before the refresh, so the protocol already holds meters and
        // slows when the fetch builds its rows.
        QVERIFY(rig.sendReadings());
        Models models({&rig.device});
        // filterByVXQ replaces the KA24 filter that Models set.
        models.proxy.filterByVXQ(true);

        rig.device.fetchDataForInterfaceObject();
        models.update();
        models.watch(&rig.device);
        QSignalSpy ready(&rig.device, &Device::interfaceObjectDataReady);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, RefreshTimeoutMs);

        const QStringList rows = describe(rig.device.getSortedDisplayItemList());
        // Temperature peaks of 40.6 and 41.0 appear as 40C, and 50 and 52 as 51C, with F = C × 1.8
        // + 32 (104 and 123.8).
        const QStringList expected{"typeText|Amp Temp. CH 1 and CH 2|40C / 104F",
                                   "typeText|Amp Temp. CH 3 and CH 4|51C / 123.8F",
                                   "typeError|Warning: Power Supply |yellow|power-supply operating near to "
                                   "overvoltage or overvoltage area",
                                   "typeError|Warning: Fan |yellow|fan is stuck",
                                   "typeError|Fault: Thermal Limiter|red|channel thermal limiter engaged, "
                                   "channel mute could be applied",
                                   "typeText|Backup Strategy|SignalPresence",
                                   "typeText|Backup Strategy|PilotTone",
                                   "typeText|Backup Strategy|Force",
                                   "typeText|Active Source|Dante 1",
                                   "typeIndicator|Amplifier clip|red",
                                   "typeHeader|Output Channel: 4"};
        // Checked by membership, not by order; a miss prints the missing row and the full list.
        for (const QString &row : expected)
            QVERIFY2(rows.contains(row), qPrintable(row + "\n in \n" + rows.join('\n')));
        // The thermal limiter of output 1 is a fault of the device.
        QVERIFY(
            !rows.mid(0, rows.indexOf("typeHeader|Output Channel: 1")).contains("typeIndicator|Fault|green"));
        QCOMPARE(rig.device.getDeviceStatus(), Device::FaultDetected);
        QCOMPARE(rig.rest.clientIds().size(), 4);
        QCOMPARE(models.proxy.rowCount(), 1);
        // The pie's VXQ slice counts the amplifier under Fault Detected.
        QCOMPARE(models.proxy.vxqSliceList().at(0)->getLabel(), QString("Fault Detected"));
    }
};

VANTOR_TEST_MAIN(TestDeviceStatusOverSimulators)
#include "tst_DeviceStatusOverSimulators.moc"
