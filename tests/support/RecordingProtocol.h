#pragma once

#include "Protocol/PProtocol.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A protocol that records what its transport hands it: every reply line with
// its key, every reply time-out and every online change.
class RecordingProtocol : public PProtocol
{
    Q_OBJECT

public:
    bool readData(const QByteArray &reply, QString key) override;
    void checkForSubscriptionResponseTimeout(QString key) override;
    QString getProtocolName() override { return QStringLiteral("Recording"); }
    void clearSubscriptions() override { ++clearCount; }
    bool onOnlineStateChanged(bool online) override;

    QList<QByteArray> replies() const;
    QStringList keys() const;
    void clear();

    QList<QPair<QByteArray, QString>> received;
    QStringList timeouts;
    QList<bool> onlineChanges;
    int clearCount = 0;

signals:
    void replyReceived(const QByteArray &reply, const QString &key);
};
