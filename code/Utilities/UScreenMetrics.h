#pragma once

#include <QSize>

class QWindow;

// The screen figures the panel layout depends on: the physical resolution of
// the window's screen (canvas size in pixels) and the size of the primary
// screen (whether a panel scales by its width or by its height).
//
// Everything that needs them asks here, so tests can pin them to known values
// instead of depending on the machine (or the offscreen platform) they run on.
class UScreenMetrics
{
public:
    // Physical dots per inch of the screen the window is on; 72 for no window
    // or a window without a screen. A pinned value wins.
    static float physicalDotsPerInch(const QWindow *window);
    // Geometry size of the primary screen; an empty size without one. A
    // pinned value wins.
    static QSize primaryScreenSize();

    static bool hasPinnedResolution();
    static float pinnedResolution();

    // Test seams: pin a value, or go back to the real screens.
    static void pinResolution(float dotsPerInch);
    static void pinPrimaryScreenSize(const QSize &size);
    static void unpin();
};
