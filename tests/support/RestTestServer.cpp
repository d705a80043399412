#include "RestTestServer.h"

#include <QJsonObject>
#include <QMetaEnum>

RestTestServer::RestTestServer()
{
    m_responder = [](const QHttpServerRequest &) { return QHttpServerResponse(QJsonObject()); };
    m_server.route("/<arg>", [this](const QString &name, const QHttpServerRequest &request) {
        Request record;
        record.method = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
        record.path = QLatin1Char('/') + name;
        for (const auto &header : request.headers())
            record.headers.insert(header.first.toLower(), header.second);
        record.body = request.body();
        m_requests.append(record);
        return m_responder(request);
    });
    m_port = m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    Q_ASSERT(m_port != 0);
}
