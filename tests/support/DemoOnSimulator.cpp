/*
 * Prepares and drives the tests that open the main window on a demo panel. Set-up pins the polling
 * tick, screen metrics and designs setting, and registers the warnings of absent devices.
 * Installing writes a demo archive, with the simulator's port and the skin swapped in, as
 * download.cpn under the home designs folder. The wait helpers poll until the window is online or
 * its rendering stops changing. The allowed warnings live in a file-level pointer that
 * allowAbsentDevices replaces and tearDownTestCase releases.
 */
#include "DemoOnSimulator.h"

#include "AllowedWarnings.h"
#include "DemoArchiveBuilder.h"
#include "Patience.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Model/MPollingCadence.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

QString DemoOnSimulator::designsFolder()
{
    return QDir::homePath() + QStringLiteral("/Designs");
}

QString DemoOnSimulator::panelPath()
{
    return designsFolder() + QStringLiteral("/download.cpn");
}

void DemoOnSimulator::useDesignsFolder()
{
    // Stores only the relative name "Designs", the same name designsFolder builds under the home
    // path.
    USettings::setValue(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath),
                        QStringLiteral("Designs"));
}

namespace {
// Holds the allowed warnings for the whole test case: assigning a new set drops the earlier one,
// and resetting it ends the allowance.
std::unique_ptr<AllowedWarnings> g_absentDevices;
}

void DemoOnSimulator::allowAbsentDevices()
{
    // The first pattern goes to the constructor and further ones are added with allow; each is
    // anchored at the start of the message.
    g_absentDevices = std::make_unique<AllowedWarnings>(QStringLiteral("^Socket error "));
    // The demo's networked amplifier streams over a WebSocket that nothing
    // serves here.
    g_absentDevices->allow(QStringLiteral("^WebSocket (Client )?Error: "));
    g_absentDevices->allow(QStringLiteral("^VXQ WebSocket stream error: "));
    // The demo names no proxy for that amplifier: it stays offline, and says so
    // every time the panel loads.
    g_absentDevices->allow(
        QStringLiteral("^Warning: There is no Proxy configured for the VXQ to communicate with\\.$"));
}

void DemoOnSimulator::setUpTestCase(int pollingTickMs)
{
    // The default tick is 0, and tearDownTestCase sets the interval back to 0.
    MPollingCadence::setDefaultInterval(pollingTickMs);
    allowAbsentDevices();
    useDesignsFolder();
    // These metrics stay pinned until tearDownTestCase calls unpin.
    UScreenMetrics::pinResolution(100.0f);
    UScreenMetrics::pinPrimaryScreenSize(QSize(4000, 4000));
}

void DemoOnSimulator::tearDownTestCase()
{
    g_absentDevices.reset();
    UScreenMetrics::unpin();
    MPollingCadence::setDefaultInterval(0);
}

void DemoOnSimulator::removeDesigns()
{
    QDir(designsFolder()).removeRecursively();
}

void DemoOnSimulator::pointAt(DemoArchiveBuilder &builder, quint16 port)
{
    const QString text = QString::number(port);
    // Both textual forms of the port are replaced: for port 4242, "10055" in quotes becomes "4242"
    // and >10055< becomes >4242<.
    builder.replace(QStringLiteral("\"10055\""), QLatin1Char('"') + text + QLatin1Char('"'));
    builder.replace(QStringLiteral(">10055<"), QLatin1Char('>') + text + QLatin1Char('<'));
}

bool DemoOnSimulator::install(const DemoArchiveBuilder &builder)
{
    // The designs folder must exist before the archive is copied into it. The temporary work
    // folder is deleted when work goes out of scope, after write has returned.
    QDir().mkpath(designsFolder());
    QTemporaryDir work;
    return builder.write(panelPath(), work.path());
}

bool DemoOnSimulator::installFor(quint16 port, const QString &skin)
{
    DemoArchiveBuilder builder;
    pointAt(builder, port);
    // Light is the skin the demo already names, so it needs no replacement.
    if (skin != QLatin1String("Light"))
        builder.replace(QStringLiteral("<skin>Light</skin>"), QStringLiteral("<skin>%1</skin>").arg(skin));
    return install(builder);
}

QString DemoOnSimulator::currentPanel(MModel *model)
{
    return model->getCurrentPanel() ? model->getCurrentPanel()->getTitle() : QString();
}

bool DemoOnSimulator::imagesSettled(QQuickItem *root)
{
    const auto items = root->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        // Only visible items derived from the Qt Quick image base are checked. Their status is
        // read through the property system.
        if (item->isVisible() && item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
            return false; // Image.Loading
    }
    return true;
}

bool DemoOnSimulator::showOnline(MainWindow &window)
{
    window.show();
    // Both waits get the full patience. The second polls a static path on the model, and a path
    // containing "grn" counts as connected.
    return QTest::qWaitForWindowExposed(&window, patience()) &&
           QTest::qWaitFor(
               [] { return MModel::getLastConnectionIndicatorPath().contains(QLatin1String("grn")); },
               patience());
}

bool DemoOnSimulator::settle(QQuickWindow *view)
{
    QImage last;
    int quietTurns = 0;
    return QTest::qWaitFor(
        [&] {
            const QImage now = view->grabWindow();
            // The counter rises only when this grab equals the previous one and no picture is
            // loading; any change resets it to 0. The first grab is compared with an empty image,
            // so at least four grabs are needed: one to set last and three that match.
            quietTurns = now == last && imagesSettled(view->contentItem()) ? quietTurns + 1 : 0;
            last = now;
            return quietTurns >= 3;
        },
        patience());
}
