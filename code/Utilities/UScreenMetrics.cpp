/*
 * Answers screen resolution and primary screen size from the screens unless a value has been
 * pinned. Each pin is held in a function-local static and lasts until unpin, and the two pins are
 * independent.
 */
#include "Utilities/UScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <optional>

namespace {
std::optional<float> &pinnedDpi()
{
    static std::optional<float> value;
    return value;
}

std::optional<QSize> &pinnedScreenSize()
{
    static std::optional<QSize> value;
    return value;
}
} // namespace

float UScreenMetrics::physicalDotsPerInch(const QWindow *window)
{
    if (pinnedDpi())
        return *pinnedDpi();
    if (!window || !window->screen())
        return 72.0f;
    return float(window->screen()->physicalDotsPerInch());
}

QSize UScreenMetrics::primaryScreenSize()
{
    if (pinnedScreenSize())
        return *pinnedScreenSize();
    // Without a QGuiApplication, as in a QCoreApplication-only process, there are no screens to
    // ask.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

bool UScreenMetrics::hasPinnedResolution()
{
    return pinnedDpi().has_value();
}

float UScreenMetrics::pinnedResolution()
{
    // 0 when nothing is pinned.
    return pinnedDpi().value_or(0.0f);
}

void UScreenMetrics::pinResolution(float dotsPerInch)
{
    pinnedDpi() = dotsPerInch;
}

void UScreenMetrics::pinPrimaryScreenSize(const QSize &size)
{
    pinnedScreenSize() = size;
}

void UScreenMetrics::unpin()
{
    pinnedDpi().reset();
    // Clears both pins at once.
    pinnedScreenSize().reset();
}
