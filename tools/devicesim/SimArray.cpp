/*
 * Answers query datagrams for a simulated loudspeaker array without doing any I/O. handle splits a
 * datagram into queries and takes each query's configured fault first, counting it down; it then
 * decides whether the whole datagram is silent or busy, and otherwise builds one ACK or NACK line
 * per query from answerFor. answerFor reads the value table, keyed by trimmed query text, which
 * setValue and loadTypicalValues fill.
 */
#include "SimArray.h"

SimArray::SimArray(QObject *parent) : QObject(parent) {}

QList<QByteArray> SimArray::queries(const QByteArray &datagram)
{
    QList<QByteArray> result;
    // For example, "GCP\r ARRAY \r\r" yields ["GCP", "ARRAY"]; blank pieces, including the one
    // after the last CR, are dropped.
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
    // REBOOT echoes only itself, with no value.
    if (query == "REBOOT")
        return query;
    // For example, "VERSION 2" gives "FW VERSION 2 1.62 build 7" and "GCP" gives "GCP 3"; an
    // unknown query gets the default value "0".
    const QByteArray prefix = query.startsWith("VERSION") ? "FW " + query : query;
    return prefix + ' ' + value(query);
}

QByteArray SimArray::handle(const QByteArray &datagram)
{
    const QList<QByteArray> asked = queries(datagram);
    QList<QueryFault> faults;
    bool silent = false;
    bool busy = false;
    // Every query's fault is taken before deciding, so a silent or busy datagram still counts down
    // each limited fault; a query repeated in one datagram counts down twice.
    for (const QByteArray &query : asked) {
        faults.append(takeFault(query));
        silent = silent || faults.last() == QueryFault::Silent;
        busy = busy || faults.last() == QueryFault::NackBusy;
    }
    // A silent query outranks a busy one in the same datagram.
    if (silent)
        return QByteArray();
    if (busy)
        return QByteArrayLiteral("NACK BUSY\r");

    QList<QByteArray> lines;
    for (int i = 0; i < asked.size(); ++i) {
        const QByteArray &query = asked.at(i);
        // A reboot is counted and signalled only when the datagram is actually answered.
        if (query == "REBOOT") {
            ++m_nReboots;
            emit rebooted();
        }
        lines.append((faults.at(i) == QueryFault::Nack ? "NACK " : "ACK ") + answerFor(query));
    }
    // A datagram with a single query is answered in full even in partial mode.
    if (m_bPartialBatch && lines.size() > 1)
        lines.removeLast();
    QByteArray answer;
    for (const QByteArray &line : std::as_const(lines))
        answer += line + '\r';
    return answer;
}

void SimArray::setQueryFault(const QByteArray &query, QueryFault fault, int count)
{
    // Keys are trimmed to match the trimmed queries; a count of 0 or less is stored as 0, meaning
    // the fault never runs out.
    if (fault == QueryFault::None)
        m_QueryFaults.remove(query.trimmed());
    else
        m_QueryFaults.insert(query.trimmed(), FaultEntry{fault, count > 0 ? count : 0});
}

SimArray::QueryFault SimArray::takeFault(const QByteArray &query)
{
    auto found = m_QueryFaults.find(query);
    if (found == m_QueryFaults.end())
        return QueryFault::None;
    const QueryFault fault = found->fault;
    // With count 2, the first datagram takes remaining from 2 to 1 and the second from 1 to 0,
    // which erases the entry; a remaining of 0 is never decremented.
    if (found->remaining > 0 && --found->remaining == 0)
        m_QueryFaults.erase(found);
    return fault;
}

void SimArray::loadTypicalValues()
{
    setValue("ARRAY", "3");
    setValue("AUDIOLEVEL", "1");
    setValue("QINMODE", "ANALOG");
    setValue("GBKSTG", "SIGNAL");
    setValue("GINPUT", "DANTE");
    setValue("GETSBST", "0");
    setValue("GETSBTIME", "30");
    setValue("GCP", "3");
    // Indexed [module - 1][amplifier - 1]; for example, "TEMPERATURE 2 3" answers "46".
    const QByteArray temperatures[3][4] = {
        {"41", "43", "42", "44"}, {"45", "47", "46", "44"}, {"39", "40", "41", "40"}};
    for (int module = 1; module <= 3; ++module) {
        const QByteArray m = QByteArray::number(module);
        setValue("STATUS " + m + " 1", "0");
        setValue("STATUS " + m + " 0", "0");
        setValue("DRIVERFAULTS " + m, "0x00000000");
        setValue("VERSION " + m, "1.62 build 7");
        for (int amplifier = 1; amplifier <= 4; ++amplifier)
            setValue("TEMPERATURE " + m + ' ' + QByteArray::number(amplifier),
                     temperatures[module - 1][amplifier - 1]);
        // For example, module 2, preset 5 gives "MDN2:MDC3:BEAM5:TILT-2".
        for (int preset = 0; preset <= 9; ++preset)
            setValue("GDATA " + m + ' ' + QByteArray::number(preset),
                     "MDN" + m + ":MDC3:BEAM" + QByteArray::number(preset) + ":TILT-2");
    }
    // Preset descriptions exist only for module 1.
    for (int preset = 0; preset <= 9; ++preset)
        setValue("GDESC 1 " + QByteArray::number(preset),
                 preset == 3 ? "Main Hall" : "Preset " + QByteArray::number(preset));
}

void SimArray::setValue(const QByteArray &query, const QByteArray &value)
{
    m_Values.insert(query.trimmed(), value);
}

QByteArray SimArray::value(const QByteArray &query) const
{
    return m_Values.value(query.trimmed(), m_DefaultValue);
}
