#include "SimArray.h"

SimArray::SimArray(QObject *parent) : QObject(parent) {}

QList<QByteArray> SimArray::queries(const QByteArray &datagram)
{
    QList<QByteArray> result;
    const QList<QByteArray> lines = datagram.split('\r');
    for (const QByteArray &line : lines) {
        const QByteArray query = line.trimmed();
        if (!query.isEmpty())
            result.append(query);
    }
    return result;
}

QByteArray SimArray::answerFor(const QByteArray &query) const
{
    if (query == "REBOOT")
        return query;
    const QByteArray prefix = query.startsWith("VERSION") ? "FW " + query : query;
    return prefix + ' ' + value(query);
}

QByteArray SimArray::handle(const QByteArray &datagram) const
{
    QByteArray answer;
    for (const QByteArray &query : queries(datagram))
        answer += "ACK " + answerFor(query) + '\r';
    return answer;
}

void SimArray::setValue(const QByteArray &query, const QByteArray &value)
{
    m_Values.insert(query.trimmed(), value);
}

QByteArray SimArray::value(const QByteArray &query) const
{
    return m_Values.value(query.trimmed(), m_DefaultValue);
}
