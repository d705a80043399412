#include "Interface/IRestAPIClient.h"

#include "Interface/ILog.h"
#include "Utilities/UHostName.h"
#include "Utilities/USettings.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

// One request in flight. The first outcome answers it; later ones only log.
struct IRestAPIClient::Pending
{
    IRestAPIClient::SuccessCallback onSuccess;
    IRestAPIClient::ErrorCallback onError;
    bool answered = false;
    QString abortReason;         // set when we cut the request ourselves
    bool answerTooLarge = false; // cut for the device's fault, not the network's
};

namespace {
// Error keys that the protocol and the dashboard match: never translated.
const QString NetworkErrorKey = QStringLiteral("IDS_NETWORK_ERROR");
const QString JsonParsingErrorKey = QStringLiteral("IDS_JSON_PARSING_ERROR_RECEIVED");

// The key, then the reason: readers match the key at the front.
QString networkFailure(const QString &reason)
{
    return NetworkErrorKey + QStringLiteral(": ") + reason;
}

// Enough of an untrusted answer to recognise it in the log.
QByteArray logExcerpt(const QByteArray &body)
{
    constexpr int limit = 512;
    return body.size() <= limit ? body : body.left(limit) + "...";
}
} // namespace

IRestAPIClient::IRestAPIClient() : m_pManager(new QNetworkAccessManager(this))
{
    // Amplifiers sit on the local network; never hand their credential to a proxy.
    m_pManager->setProxy(QNetworkProxy::NoProxy);
}

IRestAPIClient::~IRestAPIClient() = default;

QByteArray IRestAPIClient::authorizationHeader()
{
    const QString credential = USettings::vxqRestUser() + QLatin1Char(':') + USettings::vxqRestPassword();
    return QByteArrayLiteral("Basic ") + credential.toLocal8Bit().toBase64();
}

QNetworkRequest IRestAPIClient::buildRequest(const QString &ipAddress, int port)
{
    QNetworkRequest request(
        UHostName::buildUrl(QStringLiteral("http"), ipAddress, port, QStringLiteral("/am")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), authorizationHeader());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void IRestAPIClient::postJson(const QString &ipAddress, const QJsonDocument &request,
                              SuccessCallback onSuccess, ErrorCallback onError)
{
    auto pending = std::make_shared<Pending>();
    pending->onSuccess = std::move(onSuccess);
    pending->onError = std::move(onError);

    const QNetworkRequest networkRequest = buildRequest(ipAddress, m_port);
    if (networkRequest.url().isEmpty()) {
        qCWarning(lcInterface)
            << "Refusing a REST request to an address that is neither an IP address nor a host name.";
        answerFailure(pending, networkFailure(tr("Invalid device address.")));
        return;
    }

    QNetworkReply *reply = m_pManager->post(networkRequest, request.toJson(QJsonDocument::Indented));

    connect(reply, &QNetworkReply::errorOccurred, this,
            [this, reply, pending]() { onReplyError(reply, pending); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, pending]() { onReplyFinished(reply, pending); });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, pending](qint64 received, qint64) {
        if (received > MaxReplyBytes && pending->abortReason.isEmpty()) {
            pending->abortReason = tr("Reply too large.");
            pending->answerTooLarge = true;
            reply->abort();
        }
    });

    // A whole-request limit: a device that answers a byte at a time must not
    // keep a request open for ever. It times the device, not this thread: the
    // access manager starts the request from this thread's queue, so a busy
    // thread would spend the limit before the request had left. The limit
    // starts behind that start.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(m_timeoutMs);
    connect(timer, &QTimer::timeout, reply, [reply, pending]() {
        if (reply->isRunning()) {
            pending->abortReason = tr("Request timed out.");
            reply->abort();
        }
    });
    QMetaObject::invokeMethod(timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void IRestAPIClient::onReplyError(QNetworkReply *reply, const std::shared_ptr<Pending> &pending)
{
    const QString reason = pending->abortReason.isEmpty() ? reply->errorString() : pending->abortReason;
    answerFailure(pending, networkFailure(reason));
    qCDebug(lcInterface).noquote() << "Network Reply Error: " + reason;
}

void IRestAPIClient::onReplyFinished(QNetworkReply *reply, const std::shared_ptr<Pending> &pending)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = pending->abortReason.isEmpty() ? reply->errorString() : pending->abortReason;
        const QString failure = networkFailure(reason);
        answerFailure(pending, failure);
        // A refused, unreachable or silent device is a normal event of the
        // network; an answer the device got wrong is a warning.
        if (reply->error() <= QNetworkReply::UnknownNetworkError && !pending->answerTooLarge)
            qCInfo(lcInterface).noquote() << "API Error Response: " + failure;
        else
            qCWarning(lcInterface).noquote() << "API Error Response: " + failure;
        return;
    }

    // Redirects are not followed, and a redirect is no answer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299)) {
        const QString reason = tr("Unexpected HTTP status %1.").arg(status);
        answerFailure(pending, networkFailure(reason));
        qCWarning(lcInterface).noquote() << "API Error Response: " + networkFailure(reason);
        return;
    }

    const QByteArray body = reply->readAll();
    // An answer that arrived whole before its progress was seen is held to
    // the same limit.
    if (body.size() > MaxReplyBytes) {
        const QString reason = tr("Reply too large.");
        answerFailure(pending, networkFailure(reason));
        qCWarning(lcInterface).noquote() << "API Error Response: " + networkFailure(reason);
        return;
    }
    const QJsonDocument answer = QJsonDocument::fromJson(body);
    if (!answer.isObject()) {
        qCWarning(lcInterface).noquote()
            << "Invalid JSON Response from VXQ API: " + QString::fromUtf8(logExcerpt(body));
        answerFailure(pending, JsonParsingErrorKey);
        return;
    }
    answerSuccess(pending, answer);
}

void IRestAPIClient::answerFailure(const std::shared_ptr<Pending> &pending, const QString &text)
{
    if (pending->answered)
        return;
    pending->answered = true;
    // Delivered from the event loop, after the reply's own signal has returned,
    // so a callback may delete this client safely.
    QMetaObject::invokeMethod(
        this,
        [this, pending, text]() {
            QPointer<IRestAPIClient> self(this);
            emit apiCallFailed(text);
            if (self && pending->onError)
                pending->onError(text);
        },
        Qt::QueuedConnection);
}

void IRestAPIClient::answerSuccess(const std::shared_ptr<Pending> &pending, const QJsonDocument &answer)
{
    if (pending->answered)
        return;
    pending->answered = true;
    QMetaObject::invokeMethod(
        this,
        [this, pending, answer]() {
            QPointer<IRestAPIClient> self(this);
            if (pending->onSuccess)
                pending->onSuccess(answer);
            if (self)
                emit apiCallSuccess(answer);
        },
        Qt::QueuedConnection);
}
