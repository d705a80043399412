#pragma once

#include "Protocol/PProtocol.h"
#include "Rest/VxqDetailedModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

class IRestAPIClient;
class IWebSocketClient;
class TText;

// The protocol of a networked amplifier as the device status dashboard sees
// it. It keeps no transport and no model: it reads the amplifier through its
// own REST client and takes the readings of the chassis's WebSocket stream
// (meters and slows, the latest of each kind).
//
// A fetch (a text request of type 1) reads the amplifier's configuration in a
// chain of four REST reads ("BackupStategyMode", "InputPriorities",
// "MatrixSelection", "PilotToneFaults"), each posted from the answer of the
// one before, then waits for the stream's readings and merges them. The wait
// runs on timers, never in a nested event loop. The request is answered once,
// from the event loop: an empty reply whose error text is empty on success.
// getLastUpdatedModel() then gives the filled model.
//
// One fetch runs at a time; a request that arrives meanwhile waits for it and
// gets the same answer. An answer that names another step of the chain than
// the one asked ends the fetch with ClientIdMismatchError, so a fetch posts
// at most its four requests. send() takes over every text it is given and
// releases it after answering; a request still running when the protocol goes
// is released unanswered (its requester goes with the chassis too).
class PVXQProtocol : public PProtocol
{
    Q_OBJECT

public:
    enum APIType { WRITE = 0, READ = 1 };

    static constexpr int FetchRequestType = 1;
    static constexpr int ReadingsCheckIntervalMs = 100;
    static constexpr int ReadingsWaitLimitMs = 5000;
    static const QString ClientIdMismatchError;
    static const QString WaitingForMeterDataError;

    PVXQProtocol();
    ~PVXQProtocol() override;

    // The readings wait of the protocols made from now on (a test's
    // shorter wait); zero or less restores ReadingsWaitLimitMs.
    static void setDefaultReadingsWaitLimit(int ms);
    static int defaultReadingsWaitLimit();
    // This protocol's readings wait, taken at construction.
    int readingsWaitLimitMs() const { return m_readingsLimitTimer.interval(); }

    // Starts a fetch, or joins the running one. True when the request will be
    // answered; false for a transform that is no text (left with its caller)
    // and for another request type (taken over and released).
    bool send(TTransform *transform) override;
    QString getProtocolName() override;
    // The amplifier protocol keeps neither a transport nor a model.
    void setInterface(IInterface *transport) override;
    void setModel(MPanelHost *model) override;

    // The amplifier's address; every REST request goes to it.
    void setAddress(QString address);
    QString getAddress() const { return m_address; }
    // Takes the chassis's stream: its first callbacks and its disconnection.
    void connectWithWebsocketInstance(IWebSocketClient *client);

    // A copy of the model of the last fetch (empty lists before the first).
    VxqDetailedModel getLastUpdatedModel() const { return m_detailedModel; }
    bool isFetchRunning() const { return !m_pRequest.isNull(); }
    // The longest a fetch can take before it is answered: every REST step
    // at its time limit, then the whole readings wait.
    int longestFetchMs() const;

    // The request envelope of the amplifier's REST interface, with the client
    // id "VNZ-" + name.
    static QJsonDocument createJsonReadRequest(const QJsonArray &values, APIType type, const QString &name);
    // The same envelope with any client id.
    static QJsonDocument createJsonEnvelope(const QString &clientId, const QJsonArray &values, APIType type);

    // The value lists of the four reads; the priorities depend on the
    // strategies already read into the model.
    static QJsonArray buildRequestForBackupStrategyModeForSource();
    QJsonArray buildRequestForInputPriorityDefinationsForSource() const;
    static QJsonArray buildRequestForMatrixDefinations();
    static QJsonArray buildRequestForPilotToneFaultActiveStatus();

    // Reading a reply into the model.
    bool parseApiResponse(const QJsonDocument &reply, const QString &name);
    static QJsonArray stripAPIResponseAndGetValues(const QJsonDocument &reply);
    static bool findBoolValueById(const QJsonArray &values, const QString &id);
    static int findIntValueById(const QJsonArray &values, const QString &id);
    static SignalSourceObject createAndSetBackupStrategyForSignalSource(bool enable, bool pilotTone,
                                                                        bool customThreshold);
    static PriorityObject createAndGetPriorityObjectForID(int id);
    static bool isObjectContainsMember(const QJsonObject &object, const QString &name);
    static bool isObjectContainsValidObject(const QJsonObject &object, const QString &name);
    static bool isObjectContainsValidList(const QJsonObject &object, const QString &name);

    // The JSON array text of a socket.io event frame ("42[...]"), else "".
    static QString extractJsonFromWebsocketMessage(QString message);
    // Takes one frame of the stream and keeps its readings.
    void onReceiveWebsocketDataSuccess(QString message);
    // Apply one kept readings object to the model.
    void processWebsocketMessageForMeters(const QJsonObject &meters);
    void processWebsocketMessageForSlows(const QJsonObject &slows);

    // RMS to dBFS (40.0 is 0 dBFS, 0.01 is -60 dBFS) and to 0..1.
    static double _rmsToDbfs(double rms);
    static double _normalizeDbfs(double dbfs);
    static double _rmsToNormalizedValue(double rms);

    bool isWaitingForFirstReadings() const { return m_isWaitingForFirstReadings; }
    bool isMetersReceived() const { return m_isMetersReceived; }
    bool isSlowsReceived() const { return m_isSlowsReceived; }
    bool isWaitingForReadings() const { return m_readingsLimitTimer.isActive(); }
    QJsonObject getLastMeters() const { return m_lastMeters; }
    QJsonObject getLastSlows() const { return m_lastSlows; }
    IRestAPIClient *getRestApiClient() const { return m_pRestApiClient; }

signals:
    void websocketDisconnect();

public slots:
    void onWebsocketDisconnect();

private:
    void sendRequestForBackupStrategyModeForSource();
    void sendRequestForInputPriorityDefinationsForSource();
    void sendRequestForForMatrixDefinations();
    void sendRequestForPilotToneFaultActiveStatus();
    void enqueueCommandForNetworking(const QJsonDocument &request);
    void onApiReply(quint64 fetchId, const QJsonDocument &reply);
    void onApiFailure(quint64 fetchId, const QString &text);

    void applyBackupStrategies(const QJsonArray &values);
    void applyInputPriorities(const QJsonArray &values);
    void applyMatrixSelection(const QJsonArray &values);
    void applyPilotToneFaults(const QJsonArray &values);

    // The last step of a fetch: waits (on timers) until a meters and a slows
    // object are kept, merges them and answers.
    void addWebsocketDataForCurrentDeviceStatusModel();
    void onReadingsCheck();
    void onReadingsWaitLimit();
    void processFinalReplyForDeviceStatusDashboard(bool ok, const QString &message);

    QString m_address;
    QPointer<IWebSocketClient> m_pWebSocketClient;
    IRestAPIClient *m_pRestApiClient = nullptr;
    VxqDetailedModel m_detailedModel;
    QPointer<TText> m_pRequest; // the running fetch's request, a child of ours
    // Requests that came while the fetch ran; answered with it (children too).
    QList<QPointer<TText>> m_waitingRequests;
    QString m_expectedClientId; // the client id of the step posted last
    quint64 m_fetchId = 0;      // answers of an ended fetch are dropped
    QTimer m_readingsCheckTimer;
    QTimer m_readingsLimitTimer;
    bool m_isWaitingForFirstReadings = true;
    bool m_isMetersReceived = false;
    bool m_isSlowsReceived = false;
    QJsonObject m_lastMeters;
    QJsonObject m_lastSlows;
};
