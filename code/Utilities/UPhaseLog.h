#pragma once

#include <QLoggingCategory>

class QQuickWindow;

Q_DECLARE_LOGGING_CATEGORY(lcPhases)

// Start-up phases for measuring the application: one line per phase on the
// logging category "vantor.phases" (off by default; on with
// QT_LOGGING_RULES="vantor.phases.info=true"), "<phase> <microseconds>
// <cpu microseconds>": the time on the system's monotonic clock, so that a
// runner can set it against its own time stamps, and the processor time the
// process has used so far (all threads). Phases: "main", "design-read",
// "panel-read", "online" and "first-frame".
class UPhaseLog
{
public:
    static void mark(const char *phase);
    // Marks "first-frame" when the window shows its first frame; nothing
    // is connected while the category is off.
    static void markFirstFrame(QQuickWindow *window);
    static qint64 monotonicMicroseconds();
    static qint64 processCpuMicroseconds();
};
