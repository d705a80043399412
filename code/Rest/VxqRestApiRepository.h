#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QTimer;

// The REST poller of one networked amplifier: the amplifier's address and a
// repeating 5-second poll. Each poll prepares two READ requests (the output
// channels and the input matrix) and sends neither: the amplifier protocol is
// the one that reads the amplifier, and nothing reads results from here.
class VxqRestApiRepository : public QObject
{
    Q_OBJECT

public:
    // One prepared request: what would go on the wire.
    struct PreparedRequest
    {
        QNetworkRequest request;
        QByteArray body;
    };

    static constexpr int DefaultPollIntervalMs = 5000;

    explicit VxqRestApiRepository(QObject *parent = nullptr);
    ~VxqRestApiRepository() override;

    void setVxqIpAddress(QString address);
    QString getVxqIpAddress() const { return m_address; }
    // Polls at once, then every interval; a running poll starts over.
    void startRestPoll();
    void stopRestPoll();
    bool isPollRunning() const;

    // What the polls have prepared so far, and how many polls ran.
    int pollCount() const { return m_nPollCount; }
    QList<PreparedRequest> lastPoll() const { return m_lastPoll; }
    // Test seam: the poll period.
    void setPollInterval(int milliseconds);

public slots:
    void onPollLoopTimeout();

private:
    void _initRestPoll(int interval);
    void _sendPoll();
    void _multiPoll();
    void _pollInputMutes();
    QJsonDocument _createPollReadPayload(QString path) const;
    void _postVxqRestRequest(QJsonDocument document);

    QString m_address;
    QTimer *m_pPollTimer = nullptr;
    bool m_bPollPrepared = false;
    int m_nPollCount = 0;
    QList<PreparedRequest> m_lastPoll;
};
