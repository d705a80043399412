#include "Interface/IRestAPIClient.h"
#include "Interface/IWebSocketClient.h"
#include "Patience.h"
#include "Protocol/PVXQProtocol.h"
#include "SimAmplifierRest.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"
#include "Transforms/TText.h"

#include <QApplication>
#include <QHttpServer>
#include <QJsonArray>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {
const int AnswerTimeoutMs = patience(20000);
// The readings wait of the tests that run it out.
constexpr int ShortReadingsWaitMs = 1000;
// The REST client's limit per request, and the one for an amplifier that hangs.
constexpr int RestLimitMs = 2000;
constexpr int HangLimitMs = 600;

const QString MetersFrame = QStringLiteral(
    R"(42["readings",{"payload":{"readings":{"meters":{)"
    R"("source_selection":[)"
    R"({"meter_peak_0":40.0,"selected_backup":1,"signal_clipping_active":false,"signal_presence_active":true},)"
    R"({"meter_peak_0":0.01,"selected_backup":0,"signal_clipping_active":true,"signal_presence_active":true},)"
    R"({"meter_peak_0":0,"selected_backup":7,"signal_clipping_active":false,"signal_presence_active":false},)"
    R"({"meter_peak_0":1.0,"selected_backup":0,"signal_clipping_active":false,"signal_presence_active":true}],)"
    R"("dsp_tskmgr":{"dsp_load_avg":37.5},)"
    R"("output_process":[)"
    R"({"meter_v_post_rms":40.0,"signal_clipping":0,"signal_presence":1,"user_gain_reduction_total":0.5,"meter_headroom":1.0},)"
    R"({"meter_v_post_rms":2.0,"signal_clipping":0,"signal_presence":1,"user_gain_reduction_total":1.0,"meter_headroom":2.0},)"
    R"({"meter_v_post_rms":0,"signal_clipping":1,"signal_presence":0,"user_gain_reduction_total":1.0,"meter_headroom":0.5},)"
    R"({"meter_v_post_rms":0,"signal_clipping":0,"signal_presence":0,"user_gain_reduction_total":1.0,"meter_headroom":0.5}])"
    R"(}}}}])");

const QString SlowsFrame = QStringLiteral(
    R"(42["readings",{"payload":{"readings":{"slows":{)"
    R"("ext_state":{"standby":0,"mains":1,"fan":2,"generic_hw_fault":0,"power_supply":1,"output_channels":[)"
    R"({"protection_thermal_limiting":true,"protection":false,"protection_unrecoverable":false,"pilot_tone_voltage":true,"load_monitor":true},)"
    R"({"protection_thermal_limiting":false,"protection":true,"protection_unrecoverable":true,"pilot_tone_voltage":false,"load_monitor":false}]},)"
    R"("arm_info_slow":{"cpu_usage":12,"memory_usage":40,"memory_free_mb":512.5,"disk_usage":7,"disk_free_mb":2048.25},)"
    R"("ampli":[{"temp_ch_a_peak":40.6,"temp_ch_b_peak":41.0},{"temp_ch_a_peak":50,"temp_ch_b_peak":52}],)"
    R"("conf_slow":{"dip_switch_energy_save":true},)"
    R"("output_process":[{"pilot_tone_detection_impedence_rms":8.24,"detection_nominal_impedence_rms":7.96,)"
    R"("pilot_tone_detection_rms":1.05,"detected_nominal_impedence":true}])"
    R"(}}}}])");

QStringList namesOf(const QList<PriorityObject> &priorities)
{
    QStringList names;
    for (const PriorityObject &priority : priorities)
        names.append(priority.name);
    return names;
}

QList<int> routedIndexes(const VxqDetailedModel &model, const OutputObject &output)
{
    QList<int> indexes;
    for (const SignalSourceObject *source : model.routedSources(output))
        indexes.append(source->index);
    return indexes;
}

QStringList idsOf(const QJsonObject &request)
{
    QStringList ids;
    const QJsonArray values =
        request.value("payload").toObject().value("action").toObject().value("values").toArray();
    for (const QJsonValue &value : values)
        ids.append(value.toObject().value("id").toString());
    return ids;
}

// A fetch request as the dashboard makes it; the protocol takes it over, so
// the test only watches it.
struct Fetch
{
    Fetch()
    {
        text->setRequestType(1);
        QObject::connect(text, &TTransform::replyValueReady, text, [this]() {
            ++answers;
            error = text->getErrorText();
            QString data;
            text->getReplyData(data);
            reply = data;
        });
    }
    TText *text = new TText;
    QPointer<TText> guard{text};
    int answers = 0;
    QString error;
    QString reply = QStringLiteral("unset");
};

// The amplifier on one port, as on the device: its REST side and its stream
// (taken through the HTTP server's WebSocket upgrade) share one HTTP server;
// the protocol of its chassis is wired to both.
struct Rig
{
    Rig()
    {
        rest.install(&server);
        // Qt 6.4 hands an upgrade request to newWebSocketConnection only when
        // a route has taken it; this route leaves the rest to the upgrade.
        server.route("/socket.io", [](const QHttpServerRequest &, QHttpServerResponder &&) {});
        QObject::connect(&server, &QAbstractHttpServer::newWebSocketConnection, &server, [this]() {
            while (server.hasPendingWebSocketConnections())
                streams.push_back(server.nextPendingWebSocketConnection());
        });
        port = server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        protocol = std::make_unique<PVXQProtocol>();
        protocol->setAddress(QStringLiteral("127.0.0.1"));
        protocol->getRestApiClient()->setPort(port);
        protocol->getRestApiClient()->setTimeout(RestLimitMs);
        stream.setPort(port);
        stream.open(QStringLiteral("127.0.0.1"));
        protocol->connectWithWebsocketInstance(&stream);
    }

    bool streamConnected()
    {
        return QTest::qWaitFor([this]() { return streams.size() == 1 && stream.getIsRunning(); }, patience());
    }
    void sendText(const QString &frame)
    {
        for (const auto &socket : streams)
            socket->sendTextMessage(frame);
    }
    bool sendReadings(bool meters, bool slows)
    {
        if (meters)
            sendText(MetersFrame);
        if (slows)
            sendText(SlowsFrame);
        return QTest::qWaitFor(
            [&]() {
                return (!meters || protocol->isMetersReceived()) && (!slows || protocol->isSlowsReceived());
            },
            patience());
    }

    QHttpServer server;
    SimAmplifierRest rest;
    std::vector<std::unique_ptr<QWebSocket>> streams;
    quint16 port = 0;
    IWebSocketClient stream;
    std::unique_ptr<PVXQProtocol> protocol;
};
} // namespace

class TestPVXQProtocolFetch : public QObject
{
    Q_OBJECT

private slots:
    void fetchReadsTheAmplifierAndMergesTheReadings()
    {
        Rig rig;
        QVERIFY(rig.port != 0);
        QVERIFY(rig.streamConnected());
        QVERIFY(rig.sendReadings(true, true));

        // A timer of the test keeps firing while the fetch waits for the
        // readings: the GUI thread is not held.
        int ticksWhileWaiting = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&]() {
            if (rig.protocol->isWaitingForReadings())
                ++ticksWhileWaiting;
        });
        ticker.start(10);

        Fetch fetch;
        QVERIFY(rig.protocol->send(fetch.text));
        QTRY_COMPARE_WITH_TIMEOUT(fetch.answers, 1, AnswerTimeoutMs);
        QCOMPARE(fetch.error, QString());
        QCOMPARE(fetch.reply, QString());
        QVERIFY2(ticksWhileWaiting >= 2, qPrintable(QString::number(ticksWhileWaiting)));
        QTRY_VERIFY_WITH_TIMEOUT(fetch.guard.isNull(), patience()); // released after the answer

        // Four POSTs with the catalogue's ids; source 2 is forced, so the
        // priorities are 4 + 4 + 1 + 4 = 13.
        QCOMPARE(rig.rest.clientIds(), QStringList({"VNZ-BackupStategyMode", "VNZ-InputPriorities",
                                                    "VNZ-MatrixSelection", "VNZ-PilotToneFaults"}));
        const QList<QJsonObject> requests = rig.rest.requests();
        const QString live = "/Device/Audio/Presets/Live";
        const QStringList strategyIds = idsOf(requests[0]);
        QCOMPARE(strategyIds.size(), 12);
        QCOMPARE(strategyIds[0], live + "/SourceSelection/BackupStrategy/BackupStrategy-0/Enable/Value");
        QCOMPARE(strategyIds[4],
                 live + "/SourceSelection/BackupStrategy/BackupStrategy-1/PilotTone/Enable/Value");
        QCOMPARE(
            strategyIds[11],
            live +
                "/SourceSelection/BackupStrategy/BackupStrategy-3/CustomThresholdSignalDetect/Enable/Value");
        const QStringList priorityIds = idsOf(requests[1]);
        QCOMPARE(priorityIds.size(), 13);
        QCOMPARE(priorityIds[8], live + "/SourceSelection/RoutingChannel-2/Src-0/Value");
        QCOMPARE(priorityIds[9], live + "/SourceSelection/RoutingChannel-3/Src-0/Value");
        const QStringList muteIds = idsOf(requests[2]);
        QCOMPARE(muteIds.size(), 16);
        QCOMPARE(muteIds[1], live + "/InputMatrix/Channels/Channel-1/Mute-0/Value");
        QCOMPARE(muteIds[4], live + "/InputMatrix/Channels/Channel-0/Mute-1/Value");
        const QStringList enableIds = idsOf(requests[3]);
        QCOMPARE(enableIds.size(), 16);
        QCOMPARE(enableIds[0], live + "/OutputProcess/Channels/Channel-0/PilotToneGenerator/Enable/Value");
        QCOMPARE(enableIds[5], live + "/OutputProcess/Channels/Channel-1/PilotTone/Enable/Value");
        QCOMPARE(enableIds[15], live + "/OutputProcess/Channels/Channel-3/NominalImpedance/Enable/Value");
        for (const QJsonObject &request : requests)
            QCOMPARE(request.value("payload").toObject().value("action").toObject().value("type").toString(),
                     QString("READ"));

        const VxqDetailedModel model = rig.protocol->getLastUpdatedModel();
        QCOMPARE(model.signalSources.size(), 4);
        QStringList strategies;
        for (const SignalSourceObject &source : model.signalSources)
            strategies.append(source.backupStrategyName);
        QCOMPARE(strategies, QStringList({"SignalPresence", "PilotTone", "Force", "SignalPresence"}));
        QCOMPARE(model.signalSources[2].backupStrategy, 1);
        QCOMPARE(namesOf(model.signalSources[0].priorities),
                 QStringList({"Analog 1", "Dante 1", "None", "None"}));
        QCOMPARE(namesOf(model.signalSources[2].priorities),
                 QStringList({"Analog 3", "None", "None", "None"}));
        QCOMPARE(model.signalSources[3].priorities[1].id, 14);

        // Readings: the selected priority, levels and presence of the sources.
        QVERIFY(model.signalSources[0].pSelectedPriority());
        QCOMPARE(model.signalSources[0].pSelectedPriority()->name, QString("Dante 1"));
        QVERIFY(model.signalSources[0].priorities[1].isSelected);
        QVERIFY(!model.signalSources[2].pSelectedPriority()); // 7 is outside the list
        QCOMPARE(model.signalSources[0].normalizedLevel, 1.0f);
        QCOMPARE(model.signalSources[1].normalizedLevel, 0.0f);
        QVERIFY(model.signalSources[1].isSignalClipping);
        QVERIFY(!model.signalSources[2].isSignalPresent);

        QCOMPARE(model.outputs.size(), 4);
        for (int channel = 0; channel < 4; ++channel)
            QCOMPARE(routedIndexes(model, model.outputs[channel]), QList<int>{channel});
        QVERIFY(model.outputs[0].isPilotToneGeneratorEnabled && model.outputs[0].isNominalImpedanceEnabled);
        QVERIFY(model.outputs[1].isLoadMonitorEnabled && !model.outputs[1].isNominalImpedanceEnabled);
        QVERIFY(!model.outputs[3].isPilotToneEnabled);
        QVERIFY(model.outputs[0].isClipping && model.outputs[0].isLimiting);
        QVERIFY(!model.outputs[1].isClipping && !model.outputs[1].isLimiting);
        QVERIFY(model.outputs[2].isClipping && model.outputs[2].isLimiting);
        QVERIFY(!model.outputs[3].isClipping && model.outputs[3].isLimiting);
        QVERIFY(model.outputs[1].isGainReductionTotalAtUnity);
        QVERIFY(model.outputs[0].isThermalLimiting && !model.outputs[0].isPilotToneVoltageAlarm);
        QVERIFY(model.outputs[1].isProtectionUnrecoverable && model.outputs[1].isLoadMonitorAlarm);
        QVERIFY(!model.outputs[2].isLoadMonitorAlarm); // no entry for it: left as it was
        QCOMPARE(model.outputs[0].pilotToneDetectionImpedance, QString("8.2"));
        QCOMPARE(model.outputs[0].detectionNominalImpedance, QString("8.0"));
        QVERIFY(!model.outputs[0].isNominalImpedanceAlarm);
        QCOMPARE(model.dspLoadAverage, 37.5);
        QCOMPARE(model.fan, 2);
        QCOMPARE(model.cpuUsage, 12.0);
        QCOMPARE(model.diskFreeMb, 2048.25);
        QCOMPARE(model.temperatureCh1Ch2, 40);
        QCOMPARE(model.temperatureCh3Ch4, 51);
        QVERIFY(model.isEnergySaveEnabled);
    }

    // Every fault of the REST side ends the fetch with one error answer.
    void restFaultsGiveOneErrorAnswer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("wrongAccount");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning"); // what the REST client logs, a regular expression
        // A silent or closing device is logged as information, a wrong answer as a warning.
        QTest::addColumn<bool>("networkEvent");
        using Fault = SimAmplifierRest::Fault;
        const QString network = "^API Error Response: IDS_NETWORK_ERROR: ";
        const QString parsing = "^Invalid JSON Response from VXQ API: ";
        QTest::newRow("401") << int(Fault::Unauthorized) << false << "IDS_NETWORK_ERROR"
                             << network + "Host requires authentication$" << false;
        QTest::newRow("wrong account") << int(Fault::None) << true << "IDS_NETWORK_ERROR"
                                       << network + "Host requires authentication$" << false;
        QTest::newRow("empty body") << int(Fault::EmptyBody) << false << "IDS_JSON_PARSING_ERROR_RECEIVED"
                                    << parsing + "$" << false;
        QTest::newRow("wrong client id")
            << int(Fault::WrongClientId) << false << "Error decoding JSON" << QString() << false;
        QTest::newRow("JSON array") << int(Fault::JsonArray) << false << "IDS_JSON_PARSING_ERROR_RECEIVED"
                                    << parsing + "\\[" << false;
        QTest::newRow("hang") << int(Fault::Hang) << false << "IDS_NETWORK_ERROR"
                              << network + "Request timed out\\.$" << true;
        // How the network layer words a reset depends on when it comes.
        QTest::newRow("reset") << int(Fault::Reset) << false << "IDS_NETWORK_ERROR" << network << true;
    }

    void restFaultsGiveOneErrorAnswer()
    {
        QFETCH(int, fault);
        QFETCH(bool, wrongAccount);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        QFETCH(bool, networkEvent);
        Rig rig;
        QVERIFY(rig.streamConnected());
        QVERIFY(rig.sendReadings(true, true));
        rig.rest.setFault(SimAmplifierRest::Fault(fault));
        if (!warning.isEmpty())
            QTest::ignoreMessage(networkEvent ? QtInfoMsg : QtWarningMsg, QRegularExpression(warning));
        if (wrongAccount)
            rig.rest.setAccount("someone", "else");
        // A hanging amplifier is waited for up to the client's limit: a
        // shorter one, still ample for the request to reach it.
        if (fault == int(SimAmplifierRest::Fault::Hang))
            rig.protocol->getRestApiClient()->setTimeout(HangLimitMs);

        Fetch fetch;
        QVERIFY(rig.protocol->send(fetch.text));
        QTRY_COMPARE_WITH_TIMEOUT(fetch.answers, 1, AnswerTimeoutMs);
        QVERIFY2(fetch.error.startsWith(error), qPrintable(fetch.error));
        // The chain stopped at its first step (after a reset the network
        // layer itself may post that step once more).
        const int asked = rig.rest.requestCount();
        QVERIFY2(asked == 1 || (asked == 2 && fault == int(SimAmplifierRest::Fault::Reset)),
                 qPrintable(rig.rest.clientIds().join(' ')));
        QCOMPARE(rig.rest.clientIds().last(), QString("VNZ-BackupStategyMode"));
        QVERIFY(!rig.protocol->isFetchRunning());

        // The amplifier recovers: the next fetch runs the whole chain.
        rig.rest.setFault(SimAmplifierRest::Fault::None);
        rig.rest.setAccount(SimAmplifierRest::DefaultAccount, SimAmplifierRest::DefaultAccount);
        rig.protocol->getRestApiClient()->setTimeout(RestLimitMs);
        Fetch next;
        QVERIFY(rig.protocol->send(next.text));
        QTRY_COMPARE_WITH_TIMEOUT(next.answers, 1, AnswerTimeoutMs);
        QCOMPARE(next.error, QString());
        QCOMPARE(fetch.answers, 1);
        QCOMPARE(rig.rest.requestCount(), asked + 4);
    }

    // One fetch at a time: a request made while a fetch runs waits for it
    // and gets its answer, never an error of its own.
    void secondFetchGetsTheRunningFetchsAnswer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("answered") << int(SimAmplifierRest::Fault::None) << QString();
        QTest::newRow("failed") << int(SimAmplifierRest::Fault::WrongClientId) << "Error decoding JSON";
    }
    void secondFetchGetsTheRunningFetchsAnswer()
    {
        QFETCH(int, fault);
        QFETCH(QString, error);
        Rig rig;
        QVERIFY(rig.streamConnected());
        QVERIFY(rig.sendReadings(true, true));
        rig.rest.setFault(SimAmplifierRest::Fault(fault));
        // The first answer is held back, and the second request is made as
        // soon as the first step is at the amplifier: the fetch is running.
        rig.rest.setResponseDelay(100);
        QSignalSpy posted(&rig.rest, &SimAmplifierRest::requestReceived);
        Fetch first;
        Fetch second;
        QVERIFY(rig.protocol->send(first.text));
        QVERIFY(posted.wait(AnswerTimeoutMs));
        QCOMPARE(rig.rest.requestCount(), 1);
        QVERIFY(rig.protocol->isFetchRunning());
        QVERIFY(rig.protocol->send(second.text));
        QCOMPARE(second.answers, 0);
        rig.rest.setResponseDelay(0); // the later steps need no holding back
        QTRY_COMPARE_WITH_TIMEOUT(first.answers, 1, AnswerTimeoutMs);
        QCOMPARE(second.answers, 1);
        QCOMPARE(first.error, error);
        QCOMPARE(second.error, error);
        QTRY_VERIFY_WITH_TIMEOUT(second.guard.isNull(), patience()); // released after the answer
        QCOMPARE(rig.rest.requestCount(), error.isEmpty() ? 4 : 1);
        QVERIFY(!rig.protocol->isFetchRunning());
    }

    // An answer that names another step than the one asked ends the fetch
    // with one error (one warning): a fetch posts at most its four requests,
    // whatever the amplifier answers, and large answers never hold the GUI
    // thread.
    void mismatchedAnswersEndTheFetch_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("error");
        using Fault = SimAmplifierRest::Fault;
        const int large = 4 * 1024 * 1024;
        const QString mismatch = PVXQProtocol::ClientIdMismatchError;
        QTest::newRow("second step answered with the first's id")
            << int(Fault::FirstClientId) << 0 << 2 << mismatch;
        QTest::newRow("second step answered with the first's id, 4 MB")
            << int(Fault::FirstClientId) << large << 2 << mismatch;
        QTest::newRow("each step answered with the next one's id")
            << int(Fault::NextClientId) << 0 << 1 << mismatch;
        QTest::newRow("each step answered with the next one's id, 4 MB")
            << int(Fault::NextClientId) << large << 1 << mismatch;
        QTest::newRow("4 MB answers, ids right") << int(Fault::None) << large << 4 << QString();
    }
    void mismatchedAnswersEndTheFetch()
    {
        QFETCH(int, fault);
        QFETCH(int, padding);
        QFETCH(int, posts);
        QFETCH(QString, error);
        Rig rig;
        QVERIFY(rig.streamConnected());
        QVERIFY(rig.sendReadings(true, true));
        rig.rest.setFault(SimAmplifierRest::Fault(fault));
        rig.rest.setAnswerPadding(padding);
        // A large answer takes a while to read in a sanitizer build.
        rig.protocol->getRestApiClient()->setTimeout(patience(20000));
        if (!error.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^VXQ: the amplifier answered VNZ-\\w+ with the client id "
                                                 "VNZ-\\w+; the status fetch ends\\.$"));

        // The longest stretch the GUI thread goes without serving a timer,
        // less the time it waited for a processor meanwhile: a loaded machine
        // stretches every step that copies and parses a 4 MB answer (here
        // both the simulator's and the transport's) by its waits for a
        // processor, which say nothing of the step. A step that holds the
        // thread, working or blocked, counts in full.
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 lastQueuedNs = ThreadCpuTimer::queuedNs();
        qint64 longestGap = 0;
        qint64 longestWallGap = 0;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&]() {
            const qint64 queuedNs = ThreadCpuTimer::queuedNs();
            const qint64 wallGap = clock.elapsed() - lastTick;
            longestWallGap = std::max(longestWallGap, wallGap);
            longestGap = std::max(longestGap, wallGap - (queuedNs - lastQueuedNs) / 1000000);
            lastTick = clock.elapsed();
            lastQueuedNs = queuedNs;
            ++ticks;
        });
        clock.start();
        ticker.start(10);

        Fetch fetch;
        QVERIFY(rig.protocol->send(fetch.text));
        QTRY_COMPARE_WITH_TIMEOUT(fetch.answers, 1, AnswerTimeoutMs);
        QCOMPARE(fetch.error, error);
        // Nothing more is posted after the answer, and the GUI thread is free:
        // the test's timer keeps ticking.
        const int ticksAtAnswer = ticks;
        QSignalSpy posted(&rig.rest, &SimAmplifierRest::requestReceived);
        QVERIFY(!posted.wait(500));
        QCOMPARE(rig.rest.requestCount(), posts);
        QCOMPARE(fetch.answers, 1);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= ticksAtAnswer + 2, patience());
        // Reading a large answer takes a while in a sanitizer build, but no
        // step holds the thread for long.
        const QString gaps = QStringLiteral("longest gap %1 ms, %2 ms with the waits for a processor")
                                 .arg(longestGap)
                                 .arg(longestWallGap);
        qInfo().noquote() << gaps;
        QVERIFY2(longestGap < patience(5000), qPrintable(gaps));
    }

    void readingsThatDoNotCome_data()
    {
        QTest::addColumn<bool>("anyFrame");
        QTest::addColumn<int>("minimumMs");
        // Before any readings the fetch fails at its last step without a wait.
        QTest::newRow("no readings yet") << false << 0;
        // Meters but no slows: the wait runs to its limit (a coarse timer
        // may end it up to 5 % early).
        QTest::newRow("only meters") << true << ShortReadingsWaitMs * 9 / 10;
    }

    void readingsThatDoNotCome()
    {
        QFETCH(bool, anyFrame);
        QFETCH(int, minimumMs);
        // The protocol's own wait, shortened: the real five seconds are
        // pinned by the protocol's unit test.
        PVXQProtocol::setDefaultReadingsWaitLimit(ShortReadingsWaitMs);
        const auto restore = qScopeGuard([] { PVXQProtocol::setDefaultReadingsWaitLimit(0); });
        Rig rig;
        QCOMPARE(rig.protocol->readingsWaitLimitMs(), ShortReadingsWaitMs);
        QVERIFY(rig.streamConnected());
        if (anyFrame)
            QVERIFY(rig.sendReadings(true, false));
        QElapsedTimer clock;
        Fetch fetch;
        QSignalSpy posted(&rig.rest, &SimAmplifierRest::requestReceived);
        QVERIFY(rig.protocol->send(fetch.text));
        // The clock starts as the last step reaches the amplifier, before
        // its answer can start the wait.
        while (rig.rest.requestCount() < 4)
            QVERIFY(posted.wait(AnswerTimeoutMs));
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(fetch.answers, 1, AnswerTimeoutMs);
        QCOMPARE(fetch.error, QString("Waiting for meter Data"));
        QVERIFY2(clock.elapsed() >= minimumMs, qPrintable(QString::number(clock.elapsed())));
        // The REST values are kept without readings.
        const VxqDetailedModel model = rig.protocol->getLastUpdatedModel();
        QCOMPARE(model.outputs.size(), 4);
        QCOMPARE(model.outputs[0].rmsLevel, 0.0f);
    }

    // The panel closes (the chassis and its protocol go) while a fetch waits
    // for readings: the wait ends quietly.
    void protocolGoesDuringTheWait()
    {
        Rig rig;
        QVERIFY(rig.streamConnected());
        QVERIFY(rig.sendReadings(true, false));
        Fetch fetch;
        QVERIFY(rig.protocol->send(fetch.text));
        QTRY_VERIFY_WITH_TIMEOUT(rig.protocol->isWaitingForReadings(), AnswerTimeoutMs);
        rig.protocol.reset();
        QVERIFY(fetch.guard.isNull()); // the request went with it, unanswered
        QCOMPARE(fetch.answers, 0);
        // Readings arriving afterwards reach nobody: the stream hands them
        // to its first consumer (the protocol's, gone) and then to a second
        // one, which marks their arrival.
        int arrived = 0;
        rig.stream.setSecondSuccessCallBack([&arrived](const QString &) { ++arrived; });
        rig.sendText(SlowsFrame);
        QTRY_COMPARE_WITH_TIMEOUT(arrived, 1, patience());
        QCOMPARE(fetch.answers, 0);
    }
};

VANTOR_TEST_MAIN(TestPVXQProtocolFetch)
#include "tst_PVXQProtocolFetch.moc"
