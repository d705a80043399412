#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

// Elapsed time as this thread's event loop lives it, for upper bounds on a
// delay made of this thread's own timers and loop turns. A precise periodic
// timer counts its ticks: it never fires early, and a loop that comes round
// late fires it once, not once per period it missed. So ticks times the
// period never exceeds the wall clock, and falls behind it as far as a loaded
// machine holds the loop up. A delay that really is too long (the loop kept
// its pace all along) still reads too long; a machine too busy to keep the
// pace does not make a right delay read long. Lower bounds stay on the wall
// clock, which a loaded machine only lengthens.
class LoopClock
{
public:
    explicit LoopClock(int periodMs = 20) : m_nPeriodMs(periodMs)
    {
        m_Timer.setTimerType(Qt::PreciseTimer);
        m_Timer.setInterval(periodMs);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { ++m_nTicks; });
        m_Timer.start();
    }

    void restart()
    {
        m_nTicks = 0;
        m_Timer.start();
    }

    // Milliseconds at the loop's pace since the start: at most the wall time.
    qint64 elapsed() const { return qint64(m_nTicks) * m_nPeriodMs; }

private:
    QTimer m_Timer;
    int m_nPeriodMs;
    int m_nTicks = 0;
};
