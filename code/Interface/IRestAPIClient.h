#pragma once

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Carries JSON requests to the REST interface of a networked amplifier: one
// HTTP POST to "http://<address>:80/am" with Basic authentication per request.
// It knows nothing of the bodies; the caller builds the request and reads the
// answer. Every request is answered exactly once, later, on the GUI thread:
// the success callback with the answer (always a JSON object) or the error
// callback with a text that begins with a key (never translated: others match
// it): "IDS_NETWORK_ERROR", then ": " and the reason, or
// "IDS_JSON_PARSING_ERROR_RECEIVED" alone. Destroying the client drops the
// answers of the requests still in flight.
class IRestAPIClient : public QObject
{
    Q_OBJECT

public:
    using SuccessCallback = std::function<void(QJsonDocument)>;
    using ErrorCallback = std::function<void(QString)>;

    static constexpr int DefaultPort = 80;
    static constexpr int DefaultTimeoutMs = 5000;
    // An amplifier's answers are a few kilobytes; anything near this is not one.
    static constexpr qint64 MaxReplyBytes = 8 * 1024 * 1024;

    // The client has no parent: whoever makes it owns and deletes it.
    IRestAPIClient();
    ~IRestAPIClient() override;

    // Sends one request and returns at once. Either callback may be empty.
    void postJson(const QString &ipAddress, const QJsonDocument &request, SuccessCallback onSuccess,
                  ErrorCallback onError);

    // The request every amplifier call uses: URL, content type, authorization,
    // no redirects. The URL is empty when the address is neither an IP address
    // nor a plain host name.
    static QNetworkRequest buildRequest(const QString &ipAddress, int port = DefaultPort);
    // "Basic " and the Base64 form of the stored user name and password.
    static QByteArray authorizationHeader();

    // Test seams: the amplifier's port (80) and the time limit of a request.
    void setPort(int port) { m_port = port; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

signals:
    void apiCallSuccess(QJsonDocument jsonResponse);
    void apiCallFailed(QString errorString);

private:
    struct Pending;

    void onReplyError(QNetworkReply *reply, const std::shared_ptr<Pending> &pending);
    void onReplyFinished(QNetworkReply *reply, const std::shared_ptr<Pending> &pending);
    void answerFailure(const std::shared_ptr<Pending> &pending, const QString &text);
    void answerSuccess(const std::shared_ptr<Pending> &pending, const QJsonDocument &answer);

    QNetworkAccessManager *m_pManager = nullptr;
    int m_port = DefaultPort;
    int m_timeoutMs = DefaultTimeoutMs;
};
