// The whole application over loopback: the main window starts the model on a
// demo archive whose processor is the device simulator on 127.0.0.1, polls the
// panel, carries a press on the panel to the wire and a pushed value to the
// widget, and follows the device going away. Opening, closing and opening
// again must leave nothing behind (the sanitizer build checks the memory).

#include "DemoArchiveBuilder.h"
#include "DeviceSimulator.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"

#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int Patience = 10000;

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

// The demo's one device button, "Program Mute".
WButton *muteButton(VQmlFrame *view)
{
    QList<WButton *> buttons;
    collectButtons(view ? view->rootObject() : nullptr, buttons);
    for (WButton *button : buttons) {
        if (button->getNode())
            return button;
    }
    return nullptr;
}

int setCommands(DeviceSimulator &sim)
{
    int count = 0;
    const auto commands = sim.log().commands(QStringLiteral("tcp"));
    for (const QByteArray &command : commands) {
        if (command.startsWith("SA ") || command.startsWith("S "))
            ++count;
    }
    return count;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    QString designsFolder() const { return QDir::homePath() + QStringLiteral("/Designs"); }

    bool installPanelFor(const DeviceSimulator &sim)
    {
        QDir().mkpath(designsFolder());
        DemoArchiveBuilder builder;
        const QString port = QString::number(sim.tcpPort());
        builder.replace(QStringLiteral("\"10055\""), QLatin1Char('"') + port + QLatin1Char('"'));
        builder.replace(QStringLiteral(">10055<"), QLatin1Char('>') + port + QLatin1Char('<'));
        QTemporaryDir work;
        return builder.write(designsFolder() + QStringLiteral("/download.cpn"), work.path());
    }

private slots:
    void initTestCase()
    {
        USettings::setValue(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath),
                            QStringLiteral("Designs"));
        UScreenMetrics::pinResolution(100.0f);
        UScreenMetrics::pinPrimaryScreenSize(QSize(4000, 4000));
    }

    void cleanupTestCase() { UScreenMetrics::unpin(); }

    void cleanup() { QDir(designsFolder()).removeRecursively(); }

    void panelRunsAgainstTheSimulator_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("device takes subscriptions") << true;
        QTest::newRow("device is polled") << false;
    }

    void panelRunsAgainstTheSimulator()
    {
        QFETCH(bool, subscriptions);
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(subscriptions);
        QVERIFY(sim.start());
        QVERIFY(installPanelFor(sim));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MModel *model = window.getModel();
        QVERIFY(model);

        // The probe follows the connection.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB") >= 1, Patience);

        // The shown panel's device button: subscribed once, or polled on the walk again and again.
        const QByteArray query = "GA\"Program\">2";
        if (subscriptions) {
            QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("SUB \"" + query + "\""), 1, Patience);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(query) >= 3, Patience);
        }

        WButton *button = muteButton(window.getView());
        QVERIFY(button);
        QTRY_COMPARE_WITH_TIMEOUT(model->getInterfaceProperty("connectInd").isValid(), true, Patience);
        const QVariant connected = model->getInterfaceProperty("connectInd");

        // A value the device pushes (or answers the next poll with) reaches the widget.
        QVERIFY(!button->isChecked());
        QVERIFY(sim.processor().setValue(query, "1"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isChecked(), Patience);

        // A press on the panel, delivered to the view window, reaches the wire.
        const int setsBefore = setCommands(sim);
        auto *item = qobject_cast<QQuickItem *>(button->getWidget());
        QVERIFY(item);
        QVERIFY(item->width() > 0 && item->height() > 0);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(setCommands(sim) > setsBefore, Patience);

        // The device goes away: the indicator changes.
        sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd") != connected, Patience);
    }

    void openCloseOpen()
    {
        DeviceSimulator sim;
        QVERIFY(sim.start());
        QVERIFY(installPanelFor(sim));
        for (int round = 0; round < 2; ++round) {
            const int probes = sim.log().count("SUB");
            {
                MainWindow window;
                window.show();
                QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB") > probes, Patience);
                QTest::qWait(600); // a few polling ticks
            }
        }
    }
};

VANTOR_TEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
