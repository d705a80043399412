/*
 * Runs an HTTP server inside a ServerThread, whose single route "/<arg>" records each request into
 * the Shared block and answers through the current responder. The test's thread and the server's
 * thread meet only in Shared, under its mutex. Construction blocks until listen() has returned the
 * port the system chose.
 */
#include "RestTestServer.h"

#include <QJsonObject>
#include <QMetaEnum>
#include <QMutexLocker>

RestTestServer::RestTestServer() : m_shared(std::make_shared<Shared>())
{
    m_shared->responder = [](const QHttpServerRequest &) { return QHttpServerResponse(QJsonObject()); };
    // The route captures the shared_ptr, not this, so Shared lives as long as the server keeps the
    // route.
    m_port = m_server.call([shared = m_shared](QHttpServer &server) {
        server.route("/<arg>", [shared](const QString &name, const QHttpServerRequest &request) {
            Request record;
            record.method =
                QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
            record.path = QLatin1Char('/') + name;
            // Names are lower-cased so lookups ignore the client's casing; with a repeated name
            // only the last value stays, since insert replaces.
            for (const auto &header : request.headers())
                record.headers.insert(header.first.toLower(), header.second);
            record.body = request.body();
            Responder responder;
            {
                QMutexLocker lock(&shared->mutex);
                shared->requests.append(record);
                // The responder is copied under the lock and called after it is released, so a
                // slow responder does not hold up setResponder() or requests().
                responder = shared->responder;
            }
            return responder(request);
        });
        // Port 0 lets the system pick a free port; listen() gives 0 on failure, which the assert
        // below catches in debug builds.
        return server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    });
    Q_ASSERT(m_port != 0);
}

RestTestServer::~RestTestServer() = default;

void RestTestServer::setResponder(Responder responder)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->responder = std::move(responder);
}

const QList<RestTestServer::Request> &RestTestServer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    // The copy is kept in a member so the returned reference outlives the lock; the next call
    // overwrites it.
    m_requestsSeen = m_shared->requests;
    return m_requestsSeen;
}
