#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

// One command the simulator received, with when and from where.
struct SimLogEntry
{
    qint64 elapsedMs = 0; // since the log was created (monotonic)
    // The system's monotonic clock (CLOCK_MONOTONIC) in microseconds, to set
    // against time stamps taken in other processes.
    qint64 monotonicUs = 0;
    QDateTime time;
    QString channel; // "tcp" or "udp"
    quint16 peerPort = 0;
    QByteArray command; // without its terminator
};

// Every command the simulated devices receive, in order, time-stamped, so that
// tests can check what went on the wire and when.
class SimCommandLog : public QObject
{
    Q_OBJECT

public:
    explicit SimCommandLog(QObject *parent = nullptr);

    void record(const QString &channel, quint16 peerPort, const QByteArray &command);

    QList<SimLogEntry> entries() const { return m_Entries; }
    // The commands alone, optionally of one channel.
    QList<QByteArray> commands(const QString &channel = QString()) const;
    // How often exactly this command arrived.
    int count(const QByteArray &command) const;
    // The entries of exactly this command.
    QList<SimLogEntry> entriesOf(const QByteArray &command) const;
    int size() const { return int(m_Entries.size()); }
    void clear();

    // Prints each entry to standard output as it arrives.
    void setEcho(bool echo) { m_bEcho = echo; }
    static QString format(const SimLogEntry &entry);
    // The bytes as readable text: control bytes and quotes escaped.
    static QString printable(const QByteArray &bytes);

signals:
    void commandLogged(const QByteArray &command);

private:
    QElapsedTimer m_Clock;
    QList<SimLogEntry> m_Entries;
    bool m_bEcho = false;
};
