#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

#include "Patience.h"

// Markers that close the window of an absence check ("what would bring it has
// had its turn, and nothing came") without a guessed time. Each says whether
// its marker came within patience().

// Waits until every event already posted to this thread has been delivered:
// a marker posted now is delivered after them, however late the loop runs.
// Events that those events post in turn are not covered.
[[nodiscard]] inline bool waitPastPostedEvents()
{
    bool delivered = false;
    QObject context;
    QMetaObject::invokeMethod(
        &context, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&delivered] { return delivered; }, patience());
}

// Waits until every timer of this thread that is already running with an
// interval of at most `intervalMs` has fired (a periodic one at least once).
// It starts a marker timer due after them (a coarse timer may be late by 5 %)
// and waits for it: the event loop fires due timers in the order they fall
// due, so the marker comes after them on a loaded machine too. A timer that
// something still under way would start later is not covered.
[[nodiscard]] inline bool waitPastTimersDueWithin(int intervalMs)
{
    bool fired = false;
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&marker, &QTimer::timeout, [&fired] { fired = true; });
    marker.start(intervalMs + intervalMs / 20 + 1);
    return QTest::qWaitFor([&fired] { return fired; }, intervalMs + patience());
}
