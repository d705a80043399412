/*
 * Keeps an amplifier address and a repeating poll timer. On each tick the poll builds two READ
 * envelopes and stores each as a request with an indented JSON body in m_lastPoll. startRestPoll
 * runs one poll at once and then starts the timer. Each poll first empties m_lastPoll, so the list
 * holds only the latest poll's requests.
 */
#include "Rest/VxqRestApiRepository.h"

#include "Interface/IRestAPIClient.h"
#include "Protocol/PVXQProtocol.h"
#include "Rest/RestLog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

VxqRestApiRepository::VxqRestApiRepository(QObject *parent) : QObject(parent)
{
    // The timer exists from construction on, so setPollInterval takes effect even before the poll
    // starts.
    _initRestPoll(DefaultPollIntervalMs);
}

VxqRestApiRepository::~VxqRestApiRepository()
{
    delete m_pPollTimer;
}

void VxqRestApiRepository::_initRestPoll(int interval)
{
    // Stops a second call from creating a second timer with its own connection.
    if (m_bPollPrepared)
        return;
    m_pPollTimer = new QTimer(this);
    m_pPollTimer->setInterval(interval);
    m_pPollTimer->setSingleShot(false);
    connect(m_pPollTimer, &QTimer::timeout, this, &VxqRestApiRepository::onPollLoopTimeout);
    m_bPollPrepared = true;
}

void VxqRestApiRepository::setPollInterval(int milliseconds)
{
    if (m_pPollTimer)
        m_pPollTimer->setInterval(milliseconds);
}

void VxqRestApiRepository::setVxqIpAddress(QString address)
{
    m_address = address;
}

void VxqRestApiRepository::startRestPoll()
{
    if (!m_bPollPrepared)
        return;
    // The first poll runs at once rather than after a full interval; starting an active timer
    // restarts its interval.
    onPollLoopTimeout();
    m_pPollTimer->start();
}

void VxqRestApiRepository::stopRestPoll()
{
    if (m_pPollTimer && m_pPollTimer->isActive())
        m_pPollTimer->stop();
}

bool VxqRestApiRepository::isPollRunning() const
{
    return m_pPollTimer && m_pPollTimer->isActive();
}

void VxqRestApiRepository::onPollLoopTimeout()
{
    ++m_nPollCount;
    // Cleared before polling, so a poll whose requests cannot be prepared leaves fewer than two
    // entries.
    m_lastPoll.clear();
    _sendPoll();
}

void VxqRestApiRepository::_sendPoll()
{
    _multiPoll();
    _pollInputMutes();
}

void VxqRestApiRepository::_multiPoll()
{
    _postVxqRestRequest(
        _createPollReadPayload(QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/")));
}

void VxqRestApiRepository::_pollInputMutes()
{
    _postVxqRestRequest(_createPollReadPayload(QStringLiteral("/Device/Audio/Presets/Live/InputMatrix")));
}

QJsonDocument VxqRestApiRepository::_createPollReadPayload(QString path) const
{
    const QJsonArray values{QJsonObject{{QStringLiteral("id"), path}}};
    return PVXQProtocol::createJsonEnvelope(QStringLiteral("x8-panel"), values, PVXQProtocol::READ);
}

void VxqRestApiRepository::_postVxqRestRequest(QJsonDocument document)
{
    // With no address, or one that buildRequest cannot turn into a URL, this request is logged and
    // not kept.
    if (m_address.isEmpty()) {
        qCWarning(lcRest) << "Trying to POST while VXQ IP is not set.";
        return;
    }
    PreparedRequest prepared;
    prepared.request = IRestAPIClient::buildRequest(m_address);
    if (prepared.request.url().isEmpty()) {
        qCWarning(lcRest)
            << "VXQ REST poll: the amplifier's address is neither an IP address nor a host name.";
        return;
    }
    prepared.body = document.toJson(QJsonDocument::Indented);
    // Prepared only: nothing in the system reads the amplifier through this poll.
    m_lastPoll.append(prepared);
}
