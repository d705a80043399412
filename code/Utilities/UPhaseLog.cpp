/*
 * Prints a phase mark with monotonic time and process CPU time when the phase category's info
 * level is on; by default that category logs only warnings and above.
 */
#include "Utilities/UPhaseLog.h"

#include <QQuickWindow>

#include <atomic>
#include <memory>
#include <time.h>

Q_LOGGING_CATEGORY(lcPhases, "vantor.phases", QtWarningMsg)

qint64 UPhaseLog::monotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 500000 ns give 2000500 microseconds.
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

qint64 UPhaseLog::processCpuMicroseconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

void UPhaseLog::mark(const char *phase)
{
    if (lcPhases().isInfoEnabled())
        qCInfo(lcPhases, "%s %lld %lld", phase, static_cast<long long>(monotonicMicroseconds()),
               static_cast<long long>(processCpuMicroseconds()));
}

void UPhaseLog::markFirstFrame(QQuickWindow *window)
{
    if (!window || !lcPhases().isInfoEnabled())
        return;
    // frameSwapped comes from the render thread: stamp it there, once.
    auto done = std::make_shared<std::atomic_bool>(false);
    // The lambda holds its own connection so it can disconnect itself after the first frame.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [done, connection] {
            // exchange lets only one call through even if two frames arrive before the disconnect.
            if (done->exchange(true))
                return;
            mark("first-frame");
            QObject::disconnect(*connection);
        },
        Qt::DirectConnection);
}
