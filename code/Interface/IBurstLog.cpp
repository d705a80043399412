/*
 * Batches counted events: note() raises the count and opens a single-shot window, and flush()
 * reports and resets the count when the window times out or the object is destroyed.
 */
#include "Interface/IBurstLog.h"

#include <limits>

IBurstLog::IBurstLog(Reporter reporter, QObject *parent) : QObject(parent), m_reporter(std::move(reporter))
{
    m_window.setSingleShot(true);
    m_window.setInterval(DefaultWindowMs);
    connect(&m_window, &QTimer::timeout, this, &IBurstLog::flush);
}

IBurstLog::~IBurstLog()
{
    flush();
}

void IBurstLog::note()
{
    // Saturates at INT_MAX instead of overflowing.
    if (m_count < std::numeric_limits<int>::max())
        ++m_count;
    if (!m_window.isActive())
        m_window.start();
}

void IBurstLog::flush()
{
    m_window.stop();
    const int count = m_count;
    m_count = 0;
    if (count > 0 && m_reporter)
        m_reporter(count);
}
