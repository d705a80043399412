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
    // The answer datagram, empty when there is nothing to answer. The
    // per-query faults below bend it.
    QByteArray handle(const QByteArray &datagram);
    // The reply line of one query, without "ACK" and without its CR.
    QByteArray answerFor(const QByteArray &query) const;

    // Values are addressed by the query text, e.g. "STATUS 1 1" or "GCP".
    void setValue(const QByteArray &query, const QByteArray &value);
    QByteArray value(const QByteArray &query) const;
    void setDefaultValue(const QByteArray &value) { m_DefaultValue = value; }

    // Values an installed array reports: three modules, firmware 1.62,
    // moderate temperatures, no faults, preset 3 "Main Hall", and so on.
    void loadTypicalValues();

    // Faults of single queries, e.g. setQueryFault("GCP", QueryFault::Silent).
    // A datagram holding a silent query is not answered; one holding a busy
    // query is answered "NACK BUSY"; a NACK query's line is "NACK ..." instead
    // of "ACK ...". count > 0 limits the fault to that many datagrams.
    enum class QueryFault { None, Silent, NackBusy, Nack };
    void setQueryFault(const QByteArray &query, QueryFault fault, int count = 0);
    void clearQueryFaults() { m_QueryFaults.clear(); }
    // A datagram of several queries is answered without its last line.
    void setPartialBatch(bool partial) { m_bPartialBatch = partial; }
    // How often "REBOOT" was taken.
    int rebootCount() const { return m_nReboots; }

signals:
    void rebooted();

private:
    struct FaultEntry
    {
        QueryFault fault = QueryFault::None;
        int remaining = 0; // 0: for ever
    };
    // The fault of the query for this datagram, counting it down.
    QueryFault takeFault(const QByteArray &query);

    QHash<QByteArray, QByteArray> m_Values;
    QHash<QByteArray, FaultEntry> m_QueryFaults;
    bool m_bPartialBatch = false;
    int m_nReboots = 0;
    QByteArray m_DefaultValue = "0";
};
