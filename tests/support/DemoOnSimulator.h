#pragma once

#include <QString>

class DemoArchiveBuilder;
class MainWindow;
class MModel;
class QQuickItem;
class QQuickWindow;

// The shared set-up of the tests that run the main window on a panel in the
// user's designs folder: the settings and screen pinning of the test case,
// the panel archive (usually the demo pointed at a simulator's port) written
// where the window opens it, and the folder's removal after each test.
class DemoOnSimulator
{
public:
    // Where the main window looks for "download.cpn" under the test's home.
    static QString designsFolder();
    static QString panelPath();

    // Points the designs setting at the folder above.
    static void useDesignsFolder();
    // A polling tick for tests whose polled devices need only answer sooner
    // (the cadence's own test pins the application's 250 ms).
    static constexpr int ShortPollingTickMs = 100;

    // The folder setting plus a pinned 100 dpi, 4000 x 4000 screen, and the
    // socket errors of absent devices allowed. A polling tick above 0 is the
    // tick of every model made until tearDownTestCase.
    static void setUpTestCase(int pollingTickMs = 0);
    // Until tearDownTestCase, the warnings of devices of the demo that are
    // not there (or go away) are expected: socket errors, the amplifier's
    // WebSocket stream and its missing proxy.
    static void allowAbsentDevices();
    static void tearDownTestCase();
    static void removeDesigns();

    // Replaces the demo processor's port by the given one.
    static void pointAt(DemoArchiveBuilder &builder, quint16 port);
    // Writes the archive as the panel the main window opens.
    static bool install(const DemoArchiveBuilder &builder);
    // The demo with its processor on 127.0.0.1 at the given port, in the
    // given skin.
    static bool installFor(quint16 port, const QString &skin = QStringLiteral("Light"));

    // Shows the window and waits until it is on screen and every device of
    // its panel is connected (the indicator is green).
    static bool showOnline(MainWindow &window);

    // The title of the panel the model shows; empty without one.
    static QString currentPanel(MModel *model);
    // No visible picture below `root` is still loading.
    static bool imagesSettled(QQuickItem *root);
    // Waits until no picture of the view is loading and its screen stays the
    // same for three grabs in a row.
    static bool settle(QQuickWindow *view);
};
