// The polling cadence alone: its ticks, the pause a sending protocol asks for,
// and the shown panel it lets poll.

#include "Controls/CControl.h"
#include "Model/MPollingCadence.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// A shown panel that counts how often it is asked for its state.
class CountingPanel : public CControl
{
    Q_OBJECT

public:
    bool getState() override
    {
        ++asked;
        return true;
    }
    int asked = 0;
};

} // namespace

class TestMPollingCadence : public QObject
{
    Q_OBJECT

private slots:
    // The real tick is 250 ms; a shortened default reaches only the cadences
    // made after it, and 0 restores the real one.
    void shortenedTickReachesNewCadencesOnly()
    {
        QCOMPARE(MPollingCadence::IntervalMs, 250);
        QCOMPARE(MPollingCadence::defaultInterval(), 250);
        MPollingCadence before({});
        MPollingCadence::setDefaultInterval(40);
        const auto restore = qScopeGuard([] { MPollingCadence::setDefaultInterval(0); });
        MPollingCadence after({});
        QCOMPARE(before.getPollingTimer()->interval(), 250);
        QCOMPARE(after.getPollingTimer()->interval(), 40);

        // The pause holds the shortened tick off by its own interval, too.
        after.setPolling(true);
        after.setPollingEnable(false);
        QCOMPARE(after.getPollingTimer()->interval(), 40);
        QSignalSpy tick(after.getPollingTimer(), &QTimer::timeout);
        QVERIFY(tick.wait(patience()));
        QVERIFY(after.getIsPollingEnabled());
        after.setPolling(false);

        MPollingCadence::setDefaultInterval(0);
        QCOMPARE(MPollingCadence::defaultInterval(), 250);
        QCOMPARE(MPollingCadence({}).getPollingTimer()->interval(), 250);
    }

    void pollingPausesWhileSending()
    {
        MPollingCadence cadence({});
        cadence.setPolling(true);
        QTRY_VERIFY_WITH_TIMEOUT(cadence.getPollingTimer()->remainingTime() < 150, patience(2000));
        cadence.setPollingEnable(false);
        QVERIFY(cadence.getPollingTimer()->isActive());
        QVERIFY(cadence.getPollingTimer()->remainingTime() > 200);
        QVERIFY(!cadence.getIsPollingEnabled());
        cadence.setPolling(false);
    }

    // A tick asks the shown panel (when there is one) and ends a pause; the
    // panel shown follows whether polling is on.
    void tickAsksTheShownPanel_data()
    {
        QTest::addColumn<bool>("withPanel");
        QTest::newRow("a panel shown") << true;
        QTest::newRow("no panel shown") << false;
    }

    void tickAsksTheShownPanel()
    {
        QFETCH(bool, withPanel);
        CountingPanel panel;
        MPollingCadence cadence([&] { return withPanel ? &panel : nullptr; });
        QCOMPARE(cadence.getPollingTimer()->objectName(), QStringLiteral("polling"));
        QCOMPARE(cadence.getPollingTimer()->interval(), 250);

        // A panel that is not shown keeps its own flag.
        const bool untouched = panel.getIsPollingEnabled();
        const auto panelFlag = [&](bool enabled) { return withPanel ? enabled : untouched; };

        cadence.setPolling(true);
        QCOMPARE(panel.getIsPollingEnabled(), panelFlag(true));
        cadence.setPollingEnable(false);
        QCOMPARE(panel.getIsPollingEnabled(), panelFlag(false));
        QCOMPARE(panel.asked, 0);

        QSignalSpy tick(cadence.getPollingTimer(), &QTimer::timeout);
        QVERIFY(tick.wait(patience()));
        QVERIFY(cadence.getIsPollingEnabled());
        QCOMPARE(panel.getIsPollingEnabled(), panelFlag(true));
        QCOMPARE(panel.asked, withPanel ? 1 : 0);

        cadence.setPolling(false);
        QVERIFY(!cadence.getPollingTimer()->isActive());
        QVERIFY(!cadence.getIsPollingEnabled());
        QCOMPARE(panel.getIsPollingEnabled(), panelFlag(false));
    }
};

VANTOR_TEST_MAIN(TestMPollingCadence)
#include "tst_MPollingCadence.moc"
