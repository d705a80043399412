#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

// A stand-in for a networked amplifier's REST interface: an HTTP server on
// 127.0.0.1 at a port the system picks. It records every request and answers
// through a responder that the test sets (by default an empty JSON object).
class RestTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QString path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    using Responder = std::function<QHttpServerResponse(const QHttpServerRequest &)>;

    RestTestServer();

    quint16 port() const { return m_port; }
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    const QList<Request> &requests() const { return m_requests; }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    Responder m_responder;
    QList<Request> m_requests;
};
