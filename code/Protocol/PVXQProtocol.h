#pragma once

#include "Protocol/PProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

class IRestAPIClient;
class IWebSocketClient;

// The protocol of a networked amplifier as the device status dashboard sees
// it. It keeps no transport and no model: it reads the amplifier through its
// own REST client and takes the readings of the chassis's WebSocket stream
// (meters and slows, the latest of each kind).
//
// First form: the stream side and the request envelope. The dashboard's fetch
// (the chain of REST reads merged with the readings) comes with the dashboard;
// until then send() answers false and leaves the request with its caller.
class PVXQProtocol : public PProtocol
{
    Q_OBJECT

public:
    enum APIType { WRITE = 0, READ = 1 };

    PVXQProtocol();
    ~PVXQProtocol() override;

    bool send(TTransform *transform) override;
    QString getProtocolName() override;
    // The amplifier protocol keeps neither a transport nor a model.
    void setInterface(IInterface *transport) override;
    void setModel(MModel *model) override;

    // The amplifier's address; every REST request goes to it.
    void setAddress(QString address);
    QString getAddress() const { return m_address; }
    // Takes the chassis's stream: its first callbacks and its disconnection.
    void connectWithWebsocketInstance(IWebSocketClient *client);

    // The request envelope of the amplifier's REST interface, with the client
    // id "VNZ-" + name.
    static QJsonDocument createJsonReadRequest(const QJsonArray &values, APIType type, const QString &name);
    // The same envelope with any client id.
    static QJsonDocument createJsonEnvelope(const QString &clientId, const QJsonArray &values, APIType type);

    // The JSON array text of a socket.io event frame ("42[...]"), else "".
    static QString extractJsonFromWebsocketMessage(QString message);
    // Takes one frame of the stream and keeps its readings.
    void onReceiveWebsocketDataSuccess(QString message);

    bool isWaitingForFirstReadings() const { return m_isWaitingForFirstReadings; }
    bool isMetersReceived() const { return m_isMetersReceived; }
    bool isSlowsReceived() const { return m_isSlowsReceived; }
    QJsonObject getLastMeters() const { return m_lastMeters; }
    QJsonObject getLastSlows() const { return m_lastSlows; }
    IRestAPIClient *getRestApiClient() const { return m_pRestApiClient; }

signals:
    void websocketDisconnect();

public slots:
    void onWebsocketDisconnect();

private:
    QString m_address;
    QPointer<IWebSocketClient> m_pWebSocketClient;
    IRestAPIClient *m_pRestApiClient = nullptr;
    bool m_isWaitingForFirstReadings = true;
    bool m_isMetersReceived = false;
    bool m_isSlowsReceived = false;
    QJsonObject m_lastMeters;
    QJsonObject m_lastSlows;
};
