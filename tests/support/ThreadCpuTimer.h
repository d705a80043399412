#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <time.h>

// A stopwatch of the processor time this thread uses, for bounds on work the
// thread does itself (parsing, refusing, replaying an input). A loaded machine
// makes that work wait for a processor, which this clock does not count; the
// work itself, a quadratic loop or an expansion that runs away, it counts in
// full, however busy the machine.
class ThreadCpuTimer
{
public:
    ThreadCpuTimer() { start(); }

    void start()
    {
        m_nStartCpuNs = cpuNs();
        m_nStartQueuedNs = queuedNs();
    }

    // Milliseconds of processor time since the start.
    qint64 elapsed() const { return (cpuNs() - m_nStartCpuNs) / 1000000; }
    // Milliseconds since the start that the thread was ready to run but had
    // no processor (0 where the scheduler's statistics cannot be read).
    qint64 queued() const { return (queuedNs() - m_nStartQueuedNs) / 1000000; }

    static qint64 cpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    static qint64 queuedNs()
    {
        QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stats.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stats.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
    }

private:
    qint64 m_nStartCpuNs = 0;
    qint64 m_nStartQueuedNs = 0;
};
