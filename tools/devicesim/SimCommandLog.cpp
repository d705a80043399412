/*
 * Keeps an in-memory, ordered list of everything the simulator receives. record stamps each entry
 * with three clocks, appends it, optionally echoes it to standard output and emits commandLogged.
 * The query methods filter the list by channel or by exact command bytes, and format and printable
 * render an entry as one readable line.
 */
#include "SimCommandLog.h"

#include <cstdio>
#include <time.h>

SimCommandLog::SimCommandLog(QObject *parent) : QObject(parent)
{
    m_Clock.start();
}

void SimCommandLog::record(const QString &channel, quint16 peerPort, const QByteArray &command)
{
    SimLogEntry entry;
    // There are three clocks: milliseconds since construction, the system monotonic clock in
    // microseconds, and wall-clock time for display.
    entry.elapsedMs = m_Clock.elapsed();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, tv_sec 12 and tv_nsec 345678901 give 12345678 microseconds.
    entry.monotonicUs = qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    entry.time = QDateTime::currentDateTime();
    entry.channel = channel;
    entry.peerPort = peerPort;
    entry.command = command;
    m_Entries.append(entry);
    if (m_bEcho) {
        std::fprintf(stdout, "%s\n", qPrintable(format(entry)));
        // Flushing makes each echoed line appear at once, even when stdout is a pipe.
        std::fflush(stdout);
    }
    emit commandLogged(command);
}

QList<QByteArray> SimCommandLog::commands(const QString &channel) const
{
    QList<QByteArray> result;
    for (const SimLogEntry &entry : m_Entries) {
        // An empty channel selects every entry.
        if (channel.isEmpty() || entry.channel == channel)
            result.append(entry.command);
    }
    return result;
}

int SimCommandLog::count(const QByteArray &command) const
{
    return int(entriesOf(command).size());
}

QList<SimLogEntry> SimCommandLog::entriesOf(const QByteArray &command) const
{
    QList<SimLogEntry> result;
    for (const SimLogEntry &entry : m_Entries) {
        // The match is on exact bytes, so "GCP" and "GCP " are different commands.
        if (entry.command == command)
            result.append(entry);
    }
    return result;
}

void SimCommandLog::clear()
{
    m_Entries.clear();
}

QString SimCommandLog::format(const SimLogEntry &entry)
{
    return entry.time.toString(QStringLiteral("H:mm:ss.zzz")) + QLatin1Char(' ') + entry.channel +
           QLatin1Char(':') + QString::number(entry.peerPort) + QStringLiteral(" <- ") +
           printable(entry.command);
}

QString SimCommandLog::printable(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        // For example, the bytes A, CR, 0x01 print as A\r\x01; backslashes are doubled so the
        // escapes stay unambiguous.
        if (c == '\r')
            text += QStringLiteral("\\r");
        else if (c == '\n')
            text += QStringLiteral("\\n");
        else if (c == '\\')
            text += QStringLiteral("\\\\");
        else if (u < 0x20 || u >= 0x7f)
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            text += QLatin1Char(c);
    }
    return text;
}
