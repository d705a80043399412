#pragma once

#include "ServerThread.h"

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

// A stand-in for a networked amplifier's REST interface: an HTTP server on
// 127.0.0.1 at a port the system picks. It records every request and answers
// through a responder that the test sets (by default an empty JSON object).
// It runs in a thread of its own, so that it answers while the test's thread
// is busy (the client's time-out then measures the client): the responder is
// called in that thread.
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
    ~RestTestServer() override;

    quint16 port() const { return m_port; }
    void setResponder(Responder responder);
    // The requests received so far, as they stand now (the list stays as it
    // is until the next call).
    const QList<Request> &requests() const;

private:
    // What the server's thread and the test's share.
    struct Shared
    {
        QMutex mutex;
        Responder responder;
        QList<Request> requests;
    };

    std::shared_ptr<Shared> m_shared;
    ServerThread<QHttpServer> m_server;
    quint16 m_port = 0;
    mutable QList<Request> m_requestsSeen;
};
