#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

// A simulated loudspeaker array: the device side of the array's query
// language. A datagram holds one query per CR-terminated line; the answer is
// one datagram with one line per query: "ACK", the query (the version queries
// answer "FW VERSION n") and the value the array keeps for it.
//
// It does no I/O: a server hands it datagrams and sends what it answers.
class SimArray : public QObject
{
    Q_OBJECT

public:
    explicit SimArray(QObject *parent = nullptr);

    // The queries of one datagram, split at CR, blanks trimmed.
    static QList<QByteArray> queries(const QByteArray &datagram);
    // The answer datagram, empty when there is nothing to answer.
    QByteArray handle(const QByteArray &datagram) const;
    // The reply line of one query, without "ACK" and without its CR.
    QByteArray answerFor(const QByteArray &query) const;

    // Values are addressed by the query text, e.g. "STATUS 1 1" or "GCP".
    void setValue(const QByteArray &query, const QByteArray &value);
    QByteArray value(const QByteArray &query) const;
    void setDefaultValue(const QByteArray &value) { m_DefaultValue = value; }

private:
    QHash<QByteArray, QByteArray> m_Values;
    QByteArray m_DefaultValue = "0";
};
