#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

// The REST side of a simulated networked amplifier: "POST /am" with HTTP
// Basic authentication, JSON READ requests answered from a table of device
// paths that starts with a typical configuration (source 0 signal presence,
// 1 pilot tone, 2 forced, 3 signal presence; each output fed by its own
// input; monitoring enabled on outputs 1 and 2).
//
// It installs its route on an HTTP server it is given and does not own, so
// that the amplifier's WebSocket stream (taken through the same server's
// upgrade) can share the one port, as on the device:
//
//     QHttpServer server;
//     SimAmplifierRest rest;
//     rest.install(&server);
//     const quint16 port = server.listen(QHostAddress::LocalHost, 0);
class SimAmplifierRest : public QObject
{
    Q_OBJECT

public:
    enum class Fault {
        None,
        Unauthorized,  // every request is answered 401
        EmptyBody,     // 200 with an empty body
        WrongClientId, // the answer names another client id
        JsonArray,     // the answer is a JSON array instead of an object
        Hang,          // the request is taken and never answered
        Reset,         // the connection is reset when a request arrives
        FirstClientId, // every answer names the client id of the first request received
        NextClientId   // each step of a status fetch is answered with the next step's id
    };

    static constexpr const char *DefaultAccount = "kelvinmax";

    explicit SimAmplifierRest(QObject *parent = nullptr);
    ~SimAmplifierRest() override;

    // Adds the "/am" route to the server (before it listens).
    void install(QHttpServer *server);

    void setAccount(const QString &user, const QString &password);
    void setFault(Fault fault) { m_fault = fault; }
    Fault fault() const { return m_fault; }
    // Every answer is written this long after its request (0: at once).
    void setResponseDelay(int milliseconds) { m_responseDelayMs = milliseconds; }
    int responseDelay() const { return m_responseDelayMs; }
    // While held, every answer is kept back (a device busy elsewhere);
    // letting go writes the kept ones, each after the response delay.
    void setHoldingAnswers(bool holding);
    bool isHoldingAnswers() const { return m_holdingAnswers; }
    int heldAnswerCount() const { return int(m_heldAnswers.size()); }
    // Every answer carries a member "padding" of this many bytes (0: none).
    void setAnswerPadding(int bytes) { m_answerPadding = bytes; }

    // The three enables of backup strategy k (0 to 3): all false is "Force",
    // enable + custom threshold "SignalPresence", enable + pilot tone
    // "PilotTone".
    void setBackupStrategy(int strategy, bool enable, bool pilotTone, bool customThreshold);
    // Routing source id of priority `source` (0 to 3) of routing channel k.
    void setPrioritySource(int channel, int source, int id);
    void setMatrixMute(int channel, int mute, bool muted);
    // Output monitoring; leaf is "PilotToneGenerator", "PilotTone",
    // "LoadMonitor" or "NominalImpedance".
    void setOutputEnable(int channel, const QString &leaf, bool enabled);
    // Any path: the "data" object its READ answers with.
    void setData(const QString &path, const QJsonObject &data);
    QJsonObject data(const QString &path) const { return m_values.value(path); }

    // Bodies of the requests received (valid JSON objects), in order.
    QList<QJsonObject> requests() const { return m_requests; }
    // Client ids of the requests received, in order.
    QStringList clientIds() const;
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }

    // The answer to one request body (without the faults).
    QJsonObject answerFor(const QJsonObject &request) const;

signals:
    void requestReceived(const QString &clientId);

private:
    struct PendingAnswer
    {
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
        QByteArray bytes;
    };

    // Writes the answer after the delay, unless the client has gone by then.
    void answerLater(const PendingAnswer &answer, int delayMs);
    void handle(const QHttpServerRequest &request, QHttpServerResponder &responder);
    bool isAuthorized(const QHttpServerRequest &request) const;
    void loadTypicalConfiguration();

    QString m_user = QString::fromLatin1(DefaultAccount);
    QString m_password = QString::fromLatin1(DefaultAccount);
    Fault m_fault = Fault::None;
    int m_responseDelayMs = 0;
    bool m_holdingAnswers = false;
    QList<PendingAnswer> m_heldAnswers;
    int m_answerPadding = 0;
    QHash<QString, QJsonObject> m_values;
    QList<QJsonObject> m_requests;
};
