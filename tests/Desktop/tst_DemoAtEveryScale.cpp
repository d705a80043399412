// The built-in demo at the device pixel ratio the test runs at (ctest runs it
// at 1, 1.25, 1.5, 2, 2.5 and 3 through QT_SCALE_FACTOR, and at 1.5 through
// the screen's logical resolution, see tst_DemoAtEveryScale.cmake), on every
// panel in the Light and the Dark skin, with the screen's own resolution as a
// user's machine gives it:
// - the whole panel shows: every control, the tool bar and the status bar lie
//   inside the window, with a margin of 2 device pixels (within one) around
//   them, as at ratio 1;
// - the level buttons' caption lies inside its control, and the outline of a
//   room tile or a region runs into no other control's text;
// - a press at each pressable control's centre and just inside each of its
//   edges reaches that control, not a neighbour that reaches over it;
// - a press just beyond a region, where no other control takes presses,
//   still reaches the region.
//
// With VANTOR_TEST_GRABS naming a folder, each panel's window grab is saved
// there as <ratio>-<skin>-<panel>.png.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "SceneGeometry.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"
#include "Widgets/WCmdButton.h"
#include "Widgets/WLevelButtons.h"
#include "Widgets/WPanelLink.h"
#include "Widgets/WRegion.h"
#include "Widgets/WTextLink.h"
#include "Widgets/WWidget.h"

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>
#include <QtTest>

#include <algorithm>

namespace {

// How far inside an edge the edge presses land, in logical pixels.
constexpr qreal EdgeInset = 1.0;
// How far beyond a region a press still reaches it, where nothing else is,
// in pixels of a screen at ratio 1 (the reach is 10 of them).
constexpr qreal ReachProbe = 6.0;
// Rounding of a rectangle's sides, in logical pixels.
constexpr qreal Tolerance = 0.5;

QString controlName(const WWidget *widget)
{
    return widget->getParentControl() ? widget->getParentControl()->getTitle() : QStringLiteral("?");
}

QQuickItem *rootOf(const WWidget *widget)
{
    return qobject_cast<QQuickItem *>(widget->getWidget());
}

bool isShown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    }
    return true;
}

// The controls whose whole rectangle a user presses.
bool isPressable(const WWidget *widget)
{
    return qobject_cast<const WButton *>(widget) || qobject_cast<const WCmdButton *>(widget) ||
           qobject_cast<const WPanelLink *>(widget) || qobject_cast<const WTextLink *>(widget) ||
           qobject_cast<const WRegion *>(widget);
}

bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

// Whether the item or an item inside it takes left-button presses.
bool takesPresses(const QQuickItem *item)
{
    if (!item->isVisible() || !item->property("enabled").toBool())
        return false;
    if (item->acceptedMouseButtons() & Qt::LeftButton)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [](const QQuickItem *child) { return takesPresses(child); });
}

// Whether the object is the given one or was made inside it (a QML object
// may show elsewhere in the scene than where it was declared).
bool belongsTo(const QObject *object, const QObject *owner)
{
    for (; object; object = object->parent()) {
        if (object == owner)
            return true;
    }
    return false;
}

// Notes the first item of the scene a press is delivered to and keeps the
// press (and its release) from it: the item is found by the scene's own
// delivery, which honours stacking, containment masks and accepted buttons,
// and no control acts on the test's presses.
class PressCatcher : public QObject
{
public:
    QPointer<QQuickItem> receiver;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        // A switched-off mouse area passes the press on (its own "enabled"
        // is not the item's).
        auto *item = qobject_cast<QQuickItem *>(watched);
        if (!item || !item->property("enabled").toBool())
            return false;
        if (event->type() == QEvent::MouseButtonPress && !receiver)
            receiver = item;
        return true;
    }
};

} // namespace

class TestDemoAtEveryScale : public QObject
{
    Q_OBJECT

private:
    // The window's client area in the view's coordinates.
    static QRectF windowInView(MainWindow &window, QQuickWindow *view)
    {
        const QPoint origin = view->mapFromGlobal(window.mapToGlobal(QPoint(0, 0)));
        return QRectF(origin, QSizeF(window.width(), window.height()));
    }

    // What the window shows: the view's grab where the view lies in the
    // window, cut at the window's edges (a grab of the window itself leaves
    // the view out).
    static QImage shownInWindow(MainWindow &window)
    {
        QQuickWindow *view = window.getView();
        QImage grab = view->grabWindow();
        const qreal ratio = view->effectiveDevicePixelRatio();
        grab.setDevicePixelRatio(ratio);
        QImage shown(window.size() * ratio, QImage::Format_RGB32);
        shown.setDevicePixelRatio(ratio);
        shown.fill(window.palette().window().color());
        QPainter painter(&shown);
        painter.drawImage(QPointF(window.mapFromGlobal(view->mapToGlobal(QPoint(0, 0)))), grab);
        painter.end();
        return shown;
    }

    // Everything a user sees of the panel and its bars lies inside the
    // window and inside the view.
    static QStringList checkInsideWindow(MainWindow &window, const QString &panel)
    {
        QStringList faults;
        QQuickWindow *view = window.getView();
        const QRectF shownArea = windowInView(window, view)
                                     .intersected(QRectF(0, 0, view->width(), view->height()))
                                     .adjusted(-Tolerance, -Tolerance, Tolerance, Tolerance);
        auto check = [&](const QString &what, const QRectF &rect) {
            if (!rect.isEmpty() && !shownArea.contains(rect))
                faults << QStringLiteral("%1: %2 %3 is not inside the window's %4")
                              .arg(panel, what, describeRect(rect), describeRect(shownArea));
        };
        QQuickItem *root = view->contentItem();
        for (const char *row : {"topRegion", "bottomRegion"}) {
            const auto regions = root->findChildren<QQuickItem *>(QLatin1String(row));
            for (QQuickItem *region : regions)
                check(QLatin1String(row), sceneRectOf(region));
        }
        const auto widgets = root->findChildren<WWidget *>();
        for (WWidget *widget : widgets) {
            QQuickItem *item = rootOf(widget);
            if (item && isShown(item))
                check(QStringLiteral("control \"%1\"").arg(controlName(widget)), sceneRectOf(item));
        }
        return faults;
    }

    // The window's margin around the panel is 2 pixels of a ratio-1 screen
    // on every side, within one device pixel: the window keeps its physical
    // size, so it shows what it shows at ratio 1.
    static QStringList checkMargin(MainWindow &window)
    {
        QStringList faults;
        QQuickWindow *view = window.getView();
        const qreal ratio = view->effectiveDevicePixelRatio();
        const QPoint origin = window.mapFromGlobal(view->mapToGlobal(QPoint(0, 0)));
        const QList<std::pair<const char *, int>> sides = {
            {"left", origin.x()},
            {"top", origin.y()},
            {"right", window.width() - origin.x() - view->width()},
            {"bottom", window.height() - origin.y() - view->height()}};
        for (const auto &[side, logical] : sides) {
            if (std::abs(logical * ratio - MainWindow::Margin) > 1.0)
                faults << QStringLiteral("the window's margin %1 of the panel is %2 device px")
                              .arg(QLatin1String(side))
                              .arg(logical * ratio);
        }
        return faults;
    }

    // The texts shown in the view: visible, not see-through, not empty.
    static QList<QQuickItem *> shownTexts(QQuickItem *root)
    {
        QList<QQuickItem *> texts;
        const auto items = root->findChildren<QQuickItem *>();
        for (QQuickItem *item : items) {
            if (item->inherits("QQuickText") && isShown(item) && !item->property("text").toString().isEmpty())
                texts << item;
        }
        return texts;
    }

    // The level buttons' caption lies inside its control, and the outline of
    // a room tile or a region (its vertices, and half its line beyond them)
    // runs into no text of another control.
    static QStringList checkCaptionsAndOutlines(QQuickWindow *view, const QString &panel)
    {
        QStringList faults;
        QQuickItem *root = view->contentItem();
        const QList<QQuickItem *> texts = shownTexts(root);
        const auto widgets = root->findChildren<WWidget *>();
        for (WWidget *widget : widgets) {
            QQuickItem *item = rootOf(widget);
            if (!item || !isShown(item))
                continue;
            const QRectF control = sceneRectOf(item).adjusted(-Tolerance, -Tolerance, Tolerance, Tolerance);
            // The caption: the text that starts with the control's name.
            const QString name = item->property("text").toString();
            if (qobject_cast<WLevelButtons *>(widget) && !name.isEmpty()) {
                for (QQuickItem *caption : texts) {
                    if (isInside(caption, item) && caption->property("text").toString().startsWith(name) &&
                        !control.contains(paintedTextRect(caption)))
                        faults << QStringLiteral("%1: the caption of control \"%2\" (%3) runs out of it (%4)")
                                      .arg(panel, controlName(widget), describeRect(paintedTextRect(caption)),
                                           describeRect(sceneRectOf(item)));
                }
            }
            // The outline: the item of the vertices, with the path that draws them.
            QQuickItem *outline = nullptr;
            const auto children = item->childItems();
            for (QQuickItem *child : children) {
                if (child->property("vertices").isValid())
                    outline = child;
            }
            const QVariantList vertices = outline ? outline->property("vertices").toList() : QVariantList();
            const auto paths = outline ? outline->findChildren<QObject *>() : QList<QObject *>();
            const auto path = std::find_if(paths.cbegin(), paths.cend(), [](const QObject *object) {
                return object->property("strokeWidth").isValid();
            });
            if (vertices.isEmpty() || path == paths.cend())
                continue;
            QPolygonF polygon;
            for (const QVariant &vertex : vertices)
                polygon << vertex.toPointF();
            const qreal half = (*path)->property("strokeWidth").toReal() / 2;
            // The shape draws the vertices through its own scale (a rescale
            // scales what is drawn instead of drawing it again).
            const QQuickItem *shape = outline->findChild<QQuickItem *>(QStringLiteral("outlineShape"));
            const QRectF drawn =
                (shape ? shape : outline)
                    ->mapRectToScene(polygon.boundingRect().adjusted(-half, -half, half, half));
            for (QQuickItem *text : texts) {
                if (isInside(text, item))
                    continue;
                const QRectF painted = paintedTextRect(text);
                if (drawn.intersects(painted))
                    faults << QStringLiteral(
                                  "%1: the outline of control \"%2\" (%3) runs into the text \"%4\" (%5)")
                                  .arg(panel, controlName(widget), describeRect(drawn),
                                       text->property("text").toString(), describeRect(painted));
            }
        }
        return faults;
    }

    // The item of the scene a press at the point reaches; null for none.
    static QQuickItem *pressReceiver(QQuickWindow *view, PressCatcher &catcher, const QPointF &point)
    {
        catcher.receiver = nullptr;
        QMouseEvent press(QEvent::MouseButtonPress, point, point, view->mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, point, view->mapToGlobal(point),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &release);
        return catcher.receiver;
    }

    static QString takerOf(QQuickWindow *view, QQuickItem *receiver)
    {
        if (!receiver)
            return QStringLiteral("nothing");
        QString taker = QString::fromLatin1(receiver->metaObject()->className());
        const auto others = view->contentItem()->findChildren<WWidget *>();
        for (WWidget *other : others) {
            if (rootOf(other) && belongsTo(receiver, rootOf(other)))
                taker = QStringLiteral("control \"%1\"").arg(controlName(other));
        }
        return taker;
    }

    // A press at the centre and just inside each edge of every pressable
    // control reaches that control.
    static QStringList checkPresses(QQuickWindow *view, const QString &panel)
    {
        QStringList faults;
        PressCatcher catcher;
        qApp->installEventFilter(&catcher);
        const auto widgets = view->contentItem()->findChildren<WWidget *>();
        for (WWidget *widget : widgets) {
            QQuickItem *item = rootOf(widget);
            if (!item || !isShown(item) || !isPressable(widget))
                continue;
            const QRectF rect = sceneRectOf(item);
            const QList<std::pair<const char *, QPointF>> points = {
                {"centre", rect.center()},
                {"left edge", QPointF(rect.left() + EdgeInset, rect.center().y())},
                {"right edge", QPointF(rect.right() - EdgeInset, rect.center().y())},
                {"top edge", QPointF(rect.center().x(), rect.top() + EdgeInset)},
                {"bottom edge", QPointF(rect.center().x(), rect.bottom() - EdgeInset)}};
            for (const auto &[where, point] : points) {
                QQuickItem *receiver = pressReceiver(view, catcher, point);
                if (!receiver || !isInside(receiver, item))
                    faults << QStringLiteral(
                                  "%1: a press at the %2 of control \"%3\" (%4, %5 in %6) reaches %7")
                                  .arg(panel, QLatin1String(where), controlName(widget))
                                  .arg(point.x(), 0, 'f', 1)
                                  .arg(point.y(), 0, 'f', 1)
                                  .arg(describeRect(rect), takerOf(view, receiver));
            }
            if (qobject_cast<WRegion *>(widget))
                faults << checkRegionReach(view, catcher, widget, panel);
        }
        qApp->removeEventFilter(&catcher);
        return faults;
    }

    // Around a region, where no other control takes presses, a press up to
    // 10 pixels of a ratio-1 screen beyond it still reaches the region.
    static QStringList checkRegionReach(QQuickWindow *view, PressCatcher &catcher, WWidget *region,
                                        const QString &panel)
    {
        QStringList faults;
        QQuickItem *item = rootOf(region);
        const QRectF rect = sceneRectOf(item);
        const qreal probe = ReachProbe / view->effectiveDevicePixelRatio();
        const QList<std::pair<const char *, QPointF>> points = {
            {"left", QPointF(rect.left() - probe, rect.center().y())},
            {"right", QPointF(rect.right() + probe, rect.center().y())},
            {"top", QPointF(rect.center().x(), rect.top() - probe)},
            {"bottom", QPointF(rect.center().x(), rect.bottom() + probe)}};
        const auto widgets = view->contentItem()->findChildren<WWidget *>();
        const QRectF panelArea = sceneRectOf(item->parentItem());
        for (const auto &[side, point] : points) {
            if (!panelArea.contains(point))
                continue;
            const bool taken = std::any_of(widgets.cbegin(), widgets.cend(), [&](WWidget *other) {
                QQuickItem *otherItem = rootOf(other);
                return other != region && otherItem && isShown(otherItem) &&
                       sceneRectOf(otherItem).contains(point) && takesPresses(otherItem);
            });
            if (taken)
                continue;
            QQuickItem *receiver = pressReceiver(view, catcher, point);
            if (!receiver || !belongsTo(receiver, item))
                faults << QStringLiteral("%1: a press %2 px %3 of region \"%4\" reaches %5")
                              .arg(panel)
                              .arg(probe)
                              .arg(QLatin1String(side), controlName(region), takerOf(view, receiver));
        }
        return faults;
    }

private slots:
    void initTestCase()
    {
        // The screen's own resolution and size, as on a user's machine: the
        // window's size follows them.
        DemoOnSimulator::allowAbsentDevices();
        DemoOnSimulator::useDesignsFolder();
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        qInfo().noquote() << QStringLiteral(
                                 "screen %1x%2, device pixel ratio %3, %4 dpi logical, %5 dpi physical")
                                 .arg(screen->size().width())
                                 .arg(screen->size().height())
                                 .arg(screen->devicePixelRatio())
                                 .arg(screen->logicalDotsPerInch())
                                 .arg(screen->physicalDotsPerInch());
    }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void wholePanelShowsAndTakesPresses_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::newRow("Light") << QStringLiteral("Light");
        QTest::newRow("Dark") << QStringLiteral("Dark");
    }

    void wholePanelShowsAndTakesPresses()
    {
        QFETCH(QString, skin);
        DeviceSimulator sim;
        sim.loadDemoValues();
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort(), skin));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        QQuickWindow *view = window.getView();
        QVERIFY(QTest::qWaitForWindowExposed(view, patience()));
        MModel *model = window.getModel();
        const qreal ratio = view->effectiveDevicePixelRatio();
        qInfo().noquote() << QStringLiteral("ratio %1: window %2x%3, view %4x%5")
                                 .arg(ratio)
                                 .arg(window.width())
                                 .arg(window.height())
                                 .arg(view->width())
                                 .arg(view->height());

        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        QStringList faults;
        QStringList visited;
        while (!visited.contains(DemoOnSimulator::currentPanel(model))) {
            const QString panel = DemoOnSimulator::currentPanel(model);
            visited << panel;
            QVERIFY2(DemoOnSimulator::settle(view), qPrintable(panel));
            const QString name = skin + QLatin1Char('/') + panel;
            faults << checkInsideWindow(window, name);
            if (visited.size() == 1)
                faults << checkMargin(window);
            faults << checkCaptionsAndOutlines(view, name);
            faults << checkPresses(view, name);
            QCOMPARE(DemoOnSimulator::currentPanel(model), panel);
            if (!grabs.isEmpty()) {
                QDir().mkpath(grabs);
                shownInWindow(window).save(
                    QDir(grabs).filePath(QStringLiteral("%1-%2-%3.png").arg(ratio).arg(skin, panel)));
            }
            model->changePanel(1);
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << "FAULT" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
        QVERIFY2(visited.size() >= 5, qPrintable(visited.join(QLatin1String(", "))));
    }
};

VANTOR_TEST_MAIN(TestDemoAtEveryScale)
#include "tst_DemoAtEveryScale.moc"
