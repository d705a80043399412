/*
 * Keeps, in arrival order, what a transport passes up: replies with their keys in `received`,
 * time-out keys, and online changes. replies() and keys() split `received` into two parallel lists
 * with the same indexes. clear() empties all of it between a test's steps.
 */
#include "RecordingProtocol.h"

bool RecordingProtocol::readData(const QByteArray &reply, QString key)
{
    received.append({reply, key});
    // The signal lets a test wait for a reply instead of polling `received`.
    emit replyReceived(reply, key);
    return true;
}

void RecordingProtocol::checkForSubscriptionResponseTimeout(QString key)
{
    timeouts.append(key);
}

bool RecordingProtocol::onOnlineStateChanged(bool online)
{
    onlineChanges.append(online);
    emit onlineStateChanged(online);
    // Every change is answered with false.
    return false;
}

QList<QByteArray> RecordingProtocol::replies() const
{
    QList<QByteArray> result;
    for (const auto &entry : received)
        result.append(entry.first);
    return result;
}

QStringList RecordingProtocol::keys() const
{
    QStringList result;
    for (const auto &entry : received)
        result.append(entry.second);
    return result;
}

void RecordingProtocol::clear()
{
    received.clear();
    timeouts.clear();
    onlineChanges.clear();
    // clearCount restarts too, so counts of clearSubscriptions() run from zero after clear().
    clearCount = 0;
}
