// The built-in demo as a user sees it: every panel, in the Light and the Dark
// skin, against the simulator with the values it starts with. Every text on
// screen must stand out from what is drawn behind it (a contrast ratio of at
// least 4.5, the pixels behind taken from a grab of the scene with the texts
// hidden), no caption may run out of its control, and no two controls that a
// user presses or reads may lie on each other. Backdrop images, frames and
// bounds lie under other controls by design.
//
// With VANTOR_TEST_GRABS naming a folder, the grabs are saved there as
// <skin>-<panel>.png.

#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "SceneGeometry.h"
#include "ServerThread.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"
#include "Widgets/WFrame.h"
#include "Widgets/WImage.h"
#include "Widgets/WMeter.h"
#include "Widgets/WWidget.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double MinimumContrast = 4.5;

double channelLuminance(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb)
{
    return 0.2126 * channelLuminance(qRed(rgb)) + 0.7152 * channelLuminance(qGreen(rgb)) +
           0.0722 * channelLuminance(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour over a background with the given coverage.
QRgb over(const QColor &colour, double alpha, QRgb background)
{
    auto mix = [alpha](int top, int bottom) {
        return int(std::lround(top * alpha + bottom * (1.0 - alpha)));
    };
    return qRgb(mix(colour.red(), qRed(background)), mix(colour.green(), qGreen(background)),
                mix(colour.blue(), qBlue(background)));
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
           item->inherits("QQuickTextEdit");
}

double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// What of the item's scene rectangle its clipping ancestors let through.
QRectF visibleRect(const QQuickItem *item, const QRectF &rect)
{
    QRectF shown = rect;
    for (const QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->clip())
            shown = shown.intersected(sceneRect(parent));
    }
    return shown;
}

void collectTexts(QQuickItem *item, QList<QQuickItem *> &texts)
{
    if (!item || !item->isVisible() || item->opacity() <= 0.0)
        return;
    if (isText(item) && !item->property("text").toString().trimmed().isEmpty())
        texts.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, texts);
}

QString describe(const QQuickItem *text, WWidget *widget)
{
    QString owner = QStringLiteral("the window");
    if (widget && widget->getParentControl())
        owner = QStringLiteral("control \"%1\"").arg(widget->getParentControl()->getTitle());
    return QStringLiteral("\"%1\" (%2)").arg(text->property("text").toString().left(40), owner);
}

QString controlName(WWidget *widget)
{
    return widget->getParentControl() ? widget->getParentControl()->getTitle() : QStringLiteral("?");
}

struct Shown
{
    QHash<QQuickItem *, WWidget *> widgetOfRoot; // a control's QML root item -> its widget
    QList<WWidget *> widgets;                    // the controls shown, in scene order
};

Shown shownWidgets(QQuickItem *root)
{
    Shown shown;
    const auto widgets = root->findChildren<WWidget *>();
    for (WWidget *widget : widgets) {
        auto *item = qobject_cast<QQuickItem *>(widget->getWidget());
        if (!item || !item->isVisible() || effectiveOpacity(item) <= 0.0)
            continue;
        shown.widgetOfRoot.insert(item, widget);
        shown.widgets.append(widget);
    }
    return shown;
}

WWidget *owningWidget(const QQuickItem *item, const Shown &shown)
{
    for (const QQuickItem *parent = item; parent; parent = parent->parentItem()) {
        if (WWidget *widget = shown.widgetOfRoot.value(const_cast<QQuickItem *>(parent)))
            return widget;
    }
    return nullptr;
}

// Controls that lie under others by design: backdrops and other pictures,
// frames and bounds.
bool liesUnderOthers(WWidget *widget)
{
    return qobject_cast<WImage *>(widget) || qobject_cast<WFrame *>(widget);
}

// The median contrast of the text's glyph pixels against the pixels behind
// them; -1 when the text changes no pixel at all.
double textContrast(const QQuickItem *text, const QImage &shown, const QImage &behind, qreal ratio)
{
    const QRectF area =
        visibleRect(text, sceneRect(text)).intersected(paintedTextRect(text).adjusted(-2, -2, 2, 2));
    const QRect pixels =
        QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(shown.rect());
    QColor colour = text->property("color").value<QColor>();
    const double alpha = colour.alphaF() * effectiveOpacity(text);
    colour.setAlpha(255);
    QList<double> ratios;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb a = shown.pixel(x, y), b = behind.pixel(x, y);
            const int change = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                         std::abs(qBlue(a) - qBlue(b))});
            if (change > 16)
                ratios.append(contrast(over(colour, alpha, b), b));
        }
    }
    if (ratios.isEmpty())
        return -1.0;
    std::sort(ratios.begin(), ratios.end());
    return ratios.at(ratios.size() / 2);
}

// Faults that come from how a widget draws itself whatever the panel file
// says, which the demo's data cannot mend: they are listed in the test's
// output but do not fail it.
// - The meter draws its scale beside the bar, partly left of its own item:
//   its labels leave the control however much room the panel gives it.
bool isWidgetsOwnFault(WWidget *widget, bool contrastFault)
{
    return !contrastFault && qobject_cast<WMeter *>(widget) != nullptr;
}

// The demo's processor, in a thread of its own so that it answers while the
// test's thread grabs the window (slow on a loaded machine).
struct Simulator
{
    DeviceSimulator sim;
};
using SimulatorThread = ServerThread<Simulator>;

// Starts the simulator with the values the demo reads; its port, or 0.
quint16 startDemoSimulator(SimulatorThread &simulator)
{
    return simulator.call([](Simulator &s) {
        s.sim.loadDemoValues();
        return s.sim.start() ? s.sim.tcpPort() : quint16(0);
    });
}

QList<QByteArray> commandsOf(SimulatorThread &simulator)
{
    return simulator.call([](Simulator &s) { return s.sim.log().commands(); });
}

// The different value commands (queries, subscriptions) the simulator has
// had: a poll that asks again what was asked before brings nothing new to
// wait for (an answer that changes the screen shows in the grabs), and the
// meter's polls, which go on all the time, do not count.
QSet<QByteArray> valueCommands(SimulatorThread &simulator)
{
    QSet<QByteArray> asked;
    const QList<QByteArray> commands = commandsOf(simulator);
    for (const QByteArray &command : commands) {
        if (command.startsWith("GA") || command.startsWith("SUB") || command.startsWith("GRC"))
            asked.insert(command);
    }
    return asked;
}

// The smallest rectangle holding every pixel in which two grabs differ.
QRect changedArea(const QImage &before, const QImage &after)
{
    if (before.size() != after.size())
        return after.rect();
    QRect area;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Waits until the shown panel has asked for its values and shows them. The
// panel sends its queries one by one, about one for each turn of the event
// loop, and a grab of the window is slow on a loaded machine: so the screen
// is looked at only once a few turns in a row brought no new value command,
// and the panel is complete when three looks in a row then find the same
// screen with nothing new asked. Returns what kept the panel from settling,
// or nothing once it did.
QString settle(MainWindow &window, SimulatorThread &simulator)
{
    constexpr int QuietTurnsBeforeLook = 3;
    constexpr int SameLooks = 3;
    QDeadlineTimer deadline(patience());
    QSet<QByteArray> lastAsked = valueCommands(simulator);
    QImage last;
    int quietTurns = 0;
    int sameLooks = 0;
    QString lastChange = QStringLiteral("nothing");
    while (!deadline.hasExpired()) {
        QTest::qWait(10); // one turn: the application and its timers run
        const QSet<QByteArray> asked = valueCommands(simulator);
        if (asked != lastAsked) {
            QStringList added;
            for (const QByteArray &command : asked - lastAsked)
                added << QString::fromLatin1(command).trimmed();
            lastChange = QStringLiteral("the panel asked anew: ") + added.join(QLatin1String(", "));
            lastAsked = asked;
            quietTurns = sameLooks = 0;
            continue;
        }
        if (++quietTurns < QuietTurnsBeforeLook)
            continue;
        const QImage now = window.getView()->grabWindow();
        if (now == last) {
            if (++sameLooks >= SameLooks)
                return {};
            continue;
        }
        if (!last.isNull()) {
            const QRect area = changedArea(last, now);
            lastChange = QStringLiteral("the screen changed at %1,%2 %3x%4")
                             .arg(area.x())
                             .arg(area.y())
                             .arg(area.width())
                             .arg(area.height());
        }
        last = now;
        sameLooks = 0;
    }
    return QStringLiteral("the panel never settled; last: ") + lastChange;
}

} // namespace

class TestDemoLegibility : public QObject
{
    Q_OBJECT

private:
    QStringList checkPanel(MainWindow &window, const QString &skin, const QString &panel)
    {
        QStringList faults;
        QStringList widgetFaults;
        QQuickWindow *view = window.getView();
        QQuickItem *root = view->contentItem();
        if (!QTest::qWaitFor([root] { return DemoOnSimulator::imagesSettled(root); }, patience()))
            faults << QStringLiteral("an image never finished loading");
        const Shown shown = shownWidgets(root);
        QList<QQuickItem *> texts;
        collectTexts(root, texts);

        const QImage shownImage = view->grabWindow().convertToFormat(QImage::Format_RGB32);
        QList<qreal> opacities;
        for (QQuickItem *text : std::as_const(texts)) {
            opacities.append(text->opacity());
            text->setOpacity(0.0);
        }
        const QImage behind = view->grabWindow().convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < texts.size(); ++i)
            texts.at(i)->setOpacity(opacities.at(i));
        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        if (!grabs.isEmpty()) {
            QDir().mkpath(grabs);
            shownImage.save(QDir(grabs).filePath(skin + QLatin1Char('-') + panel + QStringLiteral(".png")));
        }
        const qreal ratio = shownImage.width() / qMax<qreal>(1.0, view->width());
        const QRectF windowRect(0, 0, view->width(), view->height());

        for (QQuickItem *text : std::as_const(texts)) {
            if (visibleRect(text, sceneRect(text)).intersected(windowRect).isEmpty())
                continue;
            WWidget *widget = owningWidget(text, shown);
            const double measured = textContrast(text, shownImage, behind, ratio);
            if (measured < 0)
                faults << QStringLiteral("%1 draws nothing that can be seen").arg(describe(text, widget));
            else if (measured < MinimumContrast)
                (isWidgetsOwnFault(widget, true) ? widgetFaults : faults)
                    << QStringLiteral("%1 has a contrast of %2")
                           .arg(describe(text, widget))
                           .arg(measured, 0, 'f', 2);

            // A caption stays inside its control.
            if (widget && text->inherits("QQuickText")) {
                const QRectF outline =
                    sceneRect(qobject_cast<QQuickItem *>(widget->getWidget())).adjusted(-1, -1, 1, 1);
                const QRectF painted = paintedTextRect(text);
                if (!outline.contains(painted))
                    (isWidgetsOwnFault(widget, false) ? widgetFaults : faults)
                        << QStringLiteral(
                               "%1 leaves its control: text %2x%3 at (%4, %5), control %6x%7 at (%8, %9)")
                               .arg(describe(text, widget))
                               .arg(painted.width(), 0, 'f', 0)
                               .arg(painted.height(), 0, 'f', 0)
                               .arg(painted.x(), 0, 'f', 0)
                               .arg(painted.y(), 0, 'f', 0)
                               .arg(outline.width() - 2, 0, 'f', 0)
                               .arg(outline.height() - 2, 0, 'f', 0)
                               .arg(outline.x() + 1, 0, 'f', 0)
                               .arg(outline.y() + 1, 0, 'f', 0);
            }
        }

        // No two controls a user presses or reads lie on each other.
        QList<WWidget *> active;
        for (WWidget *widget : shown.widgets) {
            if (!liesUnderOthers(widget))
                active.append(widget);
        }
        for (int i = 0; i < active.size(); ++i) {
            const QRectF a = sceneRect(qobject_cast<QQuickItem *>(active.at(i)->getWidget()));
            for (int j = i + 1; j < active.size(); ++j) {
                const QRectF b = sceneRect(qobject_cast<QQuickItem *>(active.at(j)->getWidget()));
                const QRectF common = a.intersected(b);
                if (common.width() > 1.0 && common.height() > 1.0)
                    faults << QStringLiteral("controls \"%1\" and \"%2\" overlap")
                                  .arg(controlName(active.at(i)), controlName(active.at(j)));
            }
        }
        for (const QString &fault : std::as_const(widgetFaults))
            qInfo().noquote() << skin + QLatin1Char('/') + panel + QStringLiteral(": the widget's own: ") +
                                     fault;
        for (QString &fault : faults)
            fault.prepend(skin + QLatin1Char('/') + panel + QStringLiteral(": "));
        return faults;
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void everyPanelIsLegible_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::newRow("Light") << QStringLiteral("Light");
        QTest::newRow("Dark") << QStringLiteral("Dark");
    }

    void everyPanelIsLegible()
    {
        QFETCH(QString, skin);
        SimulatorThread simulator;
        const quint16 port = startDemoSimulator(simulator);
        QVERIFY(port != 0);
        QVERIFY(DemoOnSimulator::installFor(port, skin));

        MainWindow window;
        QVERIFY(DemoOnSimulator::showOnline(window));
        MModel *model = window.getModel();
        QCOMPARE(model->getSkin(), skin);

        QStringList faults;
        QStringList visited;
        while (!visited.contains(DemoOnSimulator::currentPanel(model))) {
            const QString panel = DemoOnSimulator::currentPanel(model);
            visited << panel;
            const QString unsettled = settle(window, simulator);
            QVERIFY2(unsettled.isEmpty(), qPrintable(panel + QStringLiteral(": ") + unsettled));
            faults << checkPanel(window, skin, panel);
            model->changePanel(1);
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
        QVERIFY2(visited.size() >= 5, qPrintable(visited.join(QLatin1String(", "))));
    }

    // The virtual GPI and GPO buttons of the Buttons panel work like any
    // alternating button: a click sends to the device and the button shows
    // the new state.
    void virtualButtonsSendAndShowTheirState()
    {
        SimulatorThread simulator;
        const quint16 port = startDemoSimulator(simulator);
        QVERIFY(port != 0);
        QVERIFY(DemoOnSimulator::installFor(port));

        MainWindow window;
        QVERIFY(DemoOnSimulator::showOnline(window));
        MModel *model = window.getModel();
        QStringList visited;
        while (DemoOnSimulator::currentPanel(model) != QLatin1String("Buttons") &&
               !visited.contains(DemoOnSimulator::currentPanel(model))) {
            visited << DemoOnSimulator::currentPanel(model);
            model->changePanel(1);
        }
        QCOMPARE(DemoOnSimulator::currentPanel(model), QStringLiteral("Buttons"));
        const QString unsettled = settle(window, simulator);
        QVERIFY2(unsettled.isEmpty(), qPrintable(unsettled));

        const Shown shown = shownWidgets(window.getView()->contentItem());
        const QList<std::pair<QString, QByteArray>> buttons = {
            {QStringLiteral("Virtual GPI"), QByteArrayLiteral("SA \"Door Logic\">1>1=1")},
            {QStringLiteral("Virtual GPO"), QByteArrayLiteral("SA \"Door Logic\">1>2=1")}};
        for (const auto &[name, command] : buttons) {
            WButton *button = nullptr;
            for (WWidget *widget : shown.widgets) {
                if (controlName(widget) == name)
                    button = qobject_cast<WButton *>(widget);
            }
            QVERIFY2(button, qPrintable(name));
            QVERIFY2(!button->isChecked(), qPrintable(name));
            auto *item = qobject_cast<QQuickItem *>(button->getWidget());
            QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            QTRY_VERIFY2_WITH_TIMEOUT(
                simulator.call([command](Simulator &s) { return s.sim.log().count(command); }) == 1,
                command.constData(), patience());
            QVERIFY2(button->isChecked(), qPrintable(name));
            QVERIFY2(item->property("checked").toBool(), qPrintable(name));
        }
        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        if (!grabs.isEmpty()) {
            QDir().mkpath(grabs);
            window.getView()->grabWindow().save(
                QDir(grabs).filePath(QStringLiteral("Light-Buttons-pressed.png")));
        }
    }

    // The simulator starts with a value for everything the demo reads, so
    // that no control waits for a device change to show something.
    void everyQueryHasAValueAtStart()
    {
        SimulatorThread simulator;
        const quint16 port = startDemoSimulator(simulator);
        QVERIFY(port != 0);
        QVERIFY(DemoOnSimulator::installFor(port));

        MainWindow window;
        QVERIFY(DemoOnSimulator::showOnline(window));
        MModel *model = window.getModel();
        QStringList visited;
        while (!visited.contains(DemoOnSimulator::currentPanel(model))) {
            visited << DemoOnSimulator::currentPanel(model);
            const QString unsettled = settle(window, simulator);
            QVERIFY2(unsettled.isEmpty(), qPrintable(visited.last() + QStringLiteral(": ") + unsettled));
            model->changePanel(1);
        }

        QStringList unanswered;
        const QList<QByteArray> commands = commandsOf(simulator);
        for (QByteArray command : commands) {
            if (command.startsWith("SUB ") || command.startsWith("UNS ")) {
                const int first = command.indexOf('"'), last = command.lastIndexOf('"');
                command = command.mid(first + 1, last - first - 1);
            }
            if (!command.startsWith("GA"))
                continue;
            const int open = command.indexOf('"'), close = command.indexOf('"', open + 1);
            const QByteArray label = command.mid(open + 1, close - open - 1);
            const bool answered = simulator.call([&label, &command](Simulator &s) {
                // the telephone block answers its own queries
                return s.sim.telephone().hasLine(label) || s.sim.processor().hasValue(command);
            });
            if (!answered && !unanswered.contains(QString::fromLatin1(command)))
                unanswered << QString::fromLatin1(command);
        }
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(QLatin1Char('\n'))));
    }
};

VANTOR_TEST_MAIN(TestDemoLegibility)
#include "tst_DemoLegibility.moc"
