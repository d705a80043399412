#include "Protocol/PVXQProtocol.h"

#include "Interface/IRestAPIClient.h"
#include "Interface/IWebSocketClient.h"
#include "Transforms/TTransform.h"

#include <QDebug>

namespace {
// Enough of an untrusted frame to recognise it in the log.
QString excerpt(const QString &text)
{
    constexpr int limit = 512;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("...");
}
} // namespace

PVXQProtocol::PVXQProtocol()
    : m_pRestApiClient(new IRestAPIClient())
{
}

PVXQProtocol::~PVXQProtocol()
{
    // The stream may outlive us: it must not call back into a deleted protocol.
    if (m_pWebSocketClient) {
        m_pWebSocketClient->setFirstSuccessCallBack({});
        m_pWebSocketClient->setFirstErrorCallBack({});
    }
    // Our REST client never touches itself after handing over an answer, so
    // it can go at once even when an answer is what deletes us.
    delete m_pRestApiClient;
}

QString PVXQProtocol::getProtocolName()
{
    return QStringLiteral("VXQProtocol");
}

void PVXQProtocol::setInterface(IInterface *) {}

void PVXQProtocol::setModel(MModel *) {}

void PVXQProtocol::setAddress(QString address)
{
    m_address = address;
}

bool PVXQProtocol::send(TTransform *transform)
{
    // Every request wakes a stream that is not running.
    if (m_pWebSocketClient && !m_pWebSocketClient->getIsRunning())
        m_pWebSocketClient->restart();
    if (!transform || transform->getType() != QLatin1String("Text"))
        return false;
    qDebug() << "VXQ: the status fetch is not available; request refused.";
    return false;
}

void PVXQProtocol::connectWithWebsocketInstance(IWebSocketClient *client)
{
    if (!client)
        return;
    if (m_pWebSocketClient)
        disconnect(m_pWebSocketClient, nullptr, this, nullptr);
    m_pWebSocketClient = client;
    client->setFirstSuccessCallBack(
            [this](const QString &message) { onReceiveWebsocketDataSuccess(message); });
    client->setFirstErrorCallBack(
            [](const QString &text) { qWarning().noquote() << "VXQ WebSocket stream error: " + text; });
    connect(client, &IWebSocketClient::websocketDisconnected, this, &PVXQProtocol::onWebsocketDisconnect);
}

QJsonDocument PVXQProtocol::createJsonEnvelope(const QString &clientId, const QJsonArray &values,
                                               APIType type)
{
    const QJsonObject action{
            {QStringLiteral("type"), type == READ ? QStringLiteral("READ") : QStringLiteral("WRITE")},
            {QStringLiteral("values"), values}};
    const QJsonObject payload{{QStringLiteral("type"), QStringLiteral("ACTION")},
                              {QStringLiteral("action"), action}};
    return QJsonDocument(
            QJsonObject{{QStringLiteral("clientId"), clientId}, {QStringLiteral("payload"), payload}});
}

QJsonDocument PVXQProtocol::createJsonReadRequest(const QJsonArray &values, APIType type, const QString &name)
{
    return createJsonEnvelope(QStringLiteral("VNZ-") + name, values, type);
}

QString PVXQProtocol::extractJsonFromWebsocketMessage(QString message)
{
    if (message.startsWith(QLatin1String("42[")))
        return message.mid(2);
    return QString();
}

void PVXQProtocol::onReceiveWebsocketDataSuccess(QString message)
{
    const QString json = extractJsonFromWebsocketMessage(message);
    if (json.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray()) {
        qWarning().noquote() << "Invalid JSON Received from WebSocket: " + excerpt(json);
        return;
    }
    const QJsonArray frame = document.array();
    if (frame.size() < 2 || !frame.at(1).isObject()) {
        qWarning().noquote() << "Unexpected JSON structure obtained from WebSocket: " + excerpt(json);
        return;
    }
    const QJsonObject event = frame.at(1).toObject();
    if (!event.contains(QLatin1String("payload"))) {
        qWarning().noquote() << "WebSocket JSON does not have payload member: " + excerpt(json);
        return;
    }
    if (!event.value(QLatin1String("payload")).isObject()) {
        qWarning().noquote() << "WebSocket payload member is not an object: " + excerpt(json);
        return;
    }
    const QJsonObject payload = event.value(QLatin1String("payload")).toObject();
    if (!payload.contains(QLatin1String("readings"))) {
        qWarning().noquote() << "WebSocket payload does not contain readings member: " + excerpt(json);
        return;
    }
    if (!payload.value(QLatin1String("readings")).isObject()) {
        qWarning().noquote() << "WebSocket readings member is not an object. " + excerpt(json);
        return;
    }
    m_isWaitingForFirstReadings = false;
    const QJsonObject readings = payload.value(QLatin1String("readings")).toObject();
    if (readings.contains(QLatin1String("meters"))) {
        m_lastMeters = readings.value(QLatin1String("meters")).toObject();
        m_isMetersReceived = true;
    } else if (readings.contains(QLatin1String("slows"))) {
        m_lastSlows = readings.value(QLatin1String("slows")).toObject();
        m_isSlowsReceived = true;
    }
}

void PVXQProtocol::onWebsocketDisconnect()
{
    m_isMetersReceived = false;
    m_isSlowsReceived = false;
    m_lastMeters = QJsonObject();
    m_lastSlows = QJsonObject();
    emit websocketDisconnect();
}
