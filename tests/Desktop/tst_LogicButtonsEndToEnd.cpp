// The "Set all" and "Reset all" buttons of the demo's Buttons panel through
// the whole application: the main window reads the demo archive (design
// project, then the panel's controls and their widgets, in the reader's
// order) against the device simulator, and a click on each button must drive
// the logic block's own set and reset channels, which follow its channels
// (the block's control count + 1 and + 2), and nothing else.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Hardware/HNode.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"

#include <QQuickItem>
#include <QtTest>

namespace {

// The demo's logic block has four channels.
constexpr int LogicChannels = 4;

void collectButtons(QQuickItem *item, QList<WButton *> &buttons)
{
    if (!item)
        return;
    if (auto *button = qobject_cast<WButton *>(item))
        buttons.append(button);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectButtons(child, buttons);
}

// The shown panel's button of the control with that name.
WButton *button(MainWindow &window, const QString &control)
{
    QList<WButton *> buttons;
    collectButtons(window.getView() ? window.getView()->rootObject() : nullptr, buttons);
    for (WButton *candidate : buttons) {
        if (candidate->getParentControl() && candidate->getParentControl()->getTitle() == control)
            return candidate;
    }
    return nullptr;
}

QString currentPanel(MModel *model)
{
    return model->getCurrentPanel() ? model->getCurrentPanel()->getTitle() : QString();
}

// The set commands the simulator received from the given index of its TCP
// log on.
QList<QByteArray> setCommandsFrom(DeviceSimulator &sim, int first)
{
    QList<QByteArray> sets;
    const QList<QByteArray> commands = sim.log().commands(QStringLiteral("tcp")).mid(first);
    for (const QByteArray &command : commands) {
        if (command.startsWith("SA ") || command.startsWith("S "))
            sets.append(command);
    }
    return sets;
}

QByteArray joined(const QList<QByteArray> &commands)
{
    QByteArray text;
    for (const QByteArray &command : commands)
        text += command + '\n';
    return text;
}

} // namespace

class TestLogicButtonsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(DemoOnSimulator::ShortPollingTickMs); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }
    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void setAndResetAllDriveTheBlocksOwnChannels_data();
    void setAndResetAllDriveTheBlocksOwnChannels();
};

void TestLogicButtonsEndToEnd::setAndResetAllDriveTheBlocksOwnChannels_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("channel");
    QTest::newRow("Set all") << "Set all Button" << LogicChannels + 1;
    QTest::newRow("Reset all") << "Reset all Button" << LogicChannels + 2;
}

// A click is a press and a release: the momentary button sends 1, then 0,
// on its channel and on no other.
void TestLogicButtonsEndToEnd::setAndResetAllDriveTheBlocksOwnChannels()
{
    QFETCH(QString, control);
    QFETCH(int, channel);
    DeviceSimulator sim;
    sim.loadDemoValues();
    QVERIFY(sim.start());
    QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
    MModel *model = window.getModel();
    QVERIFY(model);
    QTRY_VERIFY_WITH_TIMEOUT(MModel::getLastConnectionIndicatorPath().contains(QLatin1String("grn")),
                             patience());
    QStringList visited;
    while (currentPanel(model) != QLatin1String("Buttons") && !visited.contains(currentPanel(model))) {
        visited << currentPanel(model);
        model->changePanel(1);
    }
    QCOMPARE(currentPanel(model), QStringLiteral("Buttons"));

    WButton *pressed = button(window, control);
    QVERIFY(pressed);
    auto *item = qobject_cast<QQuickItem *>(pressed->getWidget());
    QVERIFY(item);
    QTRY_VERIFY_WITH_TIMEOUT(item->isVisible() && item->width() > 0 && item->height() > 0, patience());

    const int before = int(sim.log().commands(QStringLiteral("tcp")).size());
    QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    const QByteArray address = "SA \"Door Logic\">1>" + QByteArray::number(channel);
    const QList<QByteArray> expected{address + "=1", address + "=0"};
    QTRY_VERIFY2_WITH_TIMEOUT(setCommandsFrom(sim, before).size() >= expected.size(),
                              joined(setCommandsFrom(sim, before)).constData(), patience());
    QCOMPARE(setCommandsFrom(sim, before), expected);
    QVERIFY(!pressed->isChecked());
    // The button's node is the block of the design, which knows its channels.
    QVERIFY(pressed->getNode());
    QCOMPARE(pressed->getNode()->getControlCount(), LogicChannels);
}

VANTOR_TEST_MAIN(TestLogicButtonsEndToEnd)
#include "tst_LogicButtonsEndToEnd.moc"
