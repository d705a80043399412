#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "EventMarkers.h"
#include "FakeWidgets.h"
#include "Interface/IInterface.h"
#include "MessageLog.h"
#include "Patience.h"
#include "QueryRecordingProtocol.h"
#include "TestBlockNode.h"
#include "TestEnvironment.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"
#include "Utilities/UScreenMetrics.h"
#include "Widgets/WDelegate.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// A leaf whose poll answer a test chooses; it counts its visits.
class GateControl : public CControl
{
    Q_OBJECT

public:
    bool getState() override
    {
        ++visits;
        return open;
    }
    bool open = true;
    int visits = 0;
};

// A control that tells the recording protocol when its visit begins: on a
// busy machine the query may be written well after that.
class VisitMarkingControl : public CControl
{
public:
    explicit VisitMarkingControl(QueryRecordingProtocol *protocol) : m_protocol(protocol) {}
    bool getState() override
    {
        m_protocol->markVisitStart();
        return CControl::getState();
    }

private:
    QueryRecordingProtocol *m_protocol;
};

// A transport queue counted as a real one counts it: what was handed over
// and what has left. The test takes messages out itself.
class CountedQueueInterface : public IInterface
{
    Q_OBJECT

public:
    int getQueuedMessageCount() const override { return queued; }
    quint64 getMessagesTaken() const override { return taken; }
    void add(int messages) { queued += messages; }
    // The oldest message leaves the queue, as the dispatch worker takes it.
    void takeOne()
    {
        --queued;
        ++taken;
        emit queuedMessageTaken();
    }
    int queued = 0;
    quint64 taken = 0;
};

// A protocol that writes nothing when asked, as for a subscribed value.
class SubscribedProtocol : public PProtocol
{
    Q_OBJECT

public:
    bool receive(TTransform *) override
    {
        ++asked;
        return true;
    }
    int asked = 0;
};

// Composite controls: the polling walk's cadence, selecting scenes, panels and
// controls by type, title and path, panel types, bounds and scaling.
class TestCComposite : public QObject
{
    Q_OBJECT

private:
    FakeWidgetFactory *m_factory = nullptr;

    // A panel of `count` controls on one node whose protocol records queries;
    // every control polls on every visit.
    struct PolledPanel
    {
        QueryRecordingProtocol protocol;
        TestBlockNode node{QStringLiteral("Mixer"), QStringLiteral("Blocks"), 1};
        CComposite panel;

        explicit PolledPanel(int count, int interval = 1) : PolledPanel(QList<int>(count, interval)) {}

        // One child per poll interval; 0 makes a label, which has no transform.
        explicit PolledPanel(const QList<int> &intervals)
        {
            node.setProtocol(&protocol);
            panel.setFunction(QStringLiteral("Panel"));
            for (int i = 0; i < intervals.size(); ++i) {
                auto *control = new VisitMarkingControl(&protocol);
                control->setTitle(QStringLiteral("Control %1").arg(i));
                panel.addControl(control);
                if (intervals.at(i) > 0)
                    addTransform(control, &node, intervals.at(i));
            }
            protocol.restartClock();
        }
        static void addTransform(CControl *control, HNode *node, int interval)
        {
            control->setNode(node);
            QString keyword = QStringLiteral("range");
            QString key = QStringLiteral("transform");
            control->processAttributes(keyword, key, QStringLiteral("grpV"));
            control->loadTransform();
            control->getTransform()->setPollIntervalCount(interval);
        }
        TTransform *transform(int index) { return panel.getControl(index)->getTransform(); }
        // One polling tick: the walk, then the turns of the children that had
        // to wait for their step.
        bool tick()
        {
            panel.getState();
            return QTest::qWaitFor([this] { return panel.getWaitingCount() == 0; }, patience());
        }
        // The queries since the clock was restarted, as child indexes.
        QList<int> askedSince(qsizetype first)
        {
            QList<int> asked;
            for (qsizetype q = first; q < protocol.queries.size(); ++q) {
                for (int i = 0; i < panel.getCount(); ++i) {
                    if (transform(i) && protocol.queries.at(q).transform == transform(i)) {
                        asked << i;
                        break;
                    }
                }
            }
            return asked;
        }
        // The visits of consecutive queries begin at least a step apart.
        bool queriesSpacedOut() const
        {
            for (qsizetype q = 1; q < protocol.queries.size(); ++q) {
                if (protocol.queries.at(q).visitNs - protocol.queries.at(q - 1).visitNs <
                    qint64(CComposite::WalkStepMs) * 1000000)
                    return false;
            }
            return true;
        }
    };

    // A leaf control with one "label" widget at the given place.
    CControl *placedControl(const QRectF &bounds, const QString &type = QStringLiteral("Label"),
                            const QString &keyword = QStringLiteral("label"))
    {
        auto *control = new CControl();
        control->setType(type);
        QString word = keyword;
        const QList<QPair<QString, qreal>> keys{
            {"x", bounds.x()}, {"y", bounds.y()}, {"width", bounds.width()}, {"height", bounds.height()}};
        for (const auto &[key, value] : keys) {
            QString name = key;
            control->processWidget(word, name, QString::number(value));
        }
        control->terminateWidget(word);
        return control;
    }

    // Root "Scenes" > scenes "Main" and "Second" > panels > leaf controls.
    static void buildTree(CComposite &root)
    {
        root.setType(QStringLiteral("Scenes"));
        const QList<QPair<QString, QStringList>> scenes{{"Main", {"Levels", "Extras"}}, {"Second", {"Only"}}};
        for (const auto &[sceneTitle, panels] : scenes) {
            auto *scene = new CComposite();
            scene->setFunction(QStringLiteral("Scene"));
            scene->setTitle(sceneTitle);
            root.addControl(scene);
            for (const QString &panelTitle : panels) {
                auto *panel = new CComposite();
                panel->setFunction(QStringLiteral("Panel"));
                panel->setTitle(panelTitle);
                scene->addControl(panel);
                for (const char *title : {"Gain", "Mute"}) {
                    auto *control = new CControl();
                    control->setTitle(QString::fromLatin1(title));
                    control->setType(QStringLiteral("Slider"));
                    panel->addControl(control);
                }
            }
        }
    }

    // A panel of `count` children whose walk, begun by a tick, waits after
    // its first query. A visit that itself takes a step (a slow build on a
    // busy machine) lets the walk go on inside the call: such a panel is made
    // again. Null if none waited.
    static std::unique_ptr<PolledPanel> walkWaitingAfterItsFirstQuery(int count)
    {
        std::unique_ptr<PolledPanel> made;
        const bool waiting = QTest::qWaitFor(
            [&]() {
                made = std::make_unique<PolledPanel>(count);
                return made->panel.getState() && made->protocol.queries.size() == 1;
            },
            patience());
        return waiting ? std::move(made) : nullptr;
    }

private slots:
    void init()
    {
        m_factory = new FakeWidgetFactory();
        WDelegate::instance()->setFactory(m_factory);
    }

    void cleanup()
    {
        WDelegate::instance()->setFactory(nullptr);
        m_factory = nullptr;
        UScreenMetrics::unpin();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(TTransformFactory().getControlList().isEmpty());
    }

    void walkVisitsOneChildEvery5Ms()
    {
        const std::unique_ptr<PolledPanel> made = walkWaitingAfterItsFirstQuery(3);
        QVERIFY(made);
        PolledPanel &polled = *made;
        // The first child at once, inside the call.
        QCOMPARE(polled.protocol.queries.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(polled.protocol.queries.size(), 3, patience(5000));
        const auto &queries = polled.protocol.queries;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(queries.at(i).transform, polled.transform(i));
        // Timers never fire early (a coarse timer may by 5 %); the upper bound
        // is generous for slow builds.
        QVERIFY2(queries.at(1).atMs - queries.at(0).atMs >= 4, "second visit came too early");
        QVERIFY2(queries.at(2).atMs - queries.at(1).atMs >= 4, "third visit came too early");
        QVERIFY(queries.at(2).atMs - queries.at(0).atMs < 2000);
        // The walk is over: nothing more until the next tick, which starts at
        // the first child again (no step of the walk is left to fire).
        QCOMPARE(polled.panel.getWalkIndex(), 3);
        QVERIFY(waitPastTimersDueWithin(CComposite::WalkStepMs));
        QCOMPARE(polled.protocol.queries.size(), 3);
        QCOMPARE(polled.panel.getWalkIndex(), 3);
        polled.panel.getState();
        QCOMPARE(polled.protocol.queries.size(), 4);
        QCOMPARE(polled.protocol.queries.last().transform, polled.transform(0));
    }

    void countdownQueriesOnFirstAndEveryFourthVisit()
    {
        PolledPanel polled(2, 4);
        for (int tick = 0; tick < 9; ++tick)
            QVERIFY(polled.tick());
        // Ticks 1, 5 and 9 query, for each child.
        QCOMPARE(polled.protocol.queries.size(), 6);
    }

    // A visit that asks nothing (a label, a countdown not run down) costs no
    // time: only a child that may ask waits, and only until a step has
    // passed since its device's last query. Queries keep child order and lie
    // a step apart. Poll intervals per child (0: a label); the walks'
    // queries as child indexes.
    void onlyQueriesCostAStep_data()
    {
        QTest::addColumn<QList<int>>("intervals");
        QTest::addColumn<QList<QList<int>>>("queriesPerWalk");
        QTest::newRow("every fourth walk")
            << QList<int>{4, 4, 4, 4, 4, 4}
            << QList<QList<int>>{{0, 1, 2, 3, 4, 5}, {}, {}, {}, {0, 1, 2, 3, 4, 5}};
        QTest::newRow("some every walk") << QList<int>{1, 4, 4, 1, 4, 4, 1, 4}
                                         << QList<QList<int>>{{0, 1, 2, 3, 4, 5, 6, 7}, {0, 3, 6}, {0, 3, 6}};
        QTest::newRow("labels between") << QList<int>{0, 0, 1, 0, 0, 0, 4, 0, 0, 1, 0}
                                        << QList<QList<int>>{{2, 6, 9}, {2, 9}, {2, 9}, {2, 9}, {2, 6, 9}};
        QTest::newRow("last child asks")
            << QList<int>{4, 4, 4, 1} << QList<QList<int>>{{0, 1, 2, 3}, {3}, {3}};
    }

    void onlyQueriesCostAStep()
    {
        QFETCH(QList<int>, intervals);
        QFETCH(QList<QList<int>>, queriesPerWalk);
        PolledPanel polled(intervals);
        const int count = int(intervals.size());
        for (int walk = 0; walk < queriesPerWalk.size(); ++walk) {
            const qsizetype before = polled.protocol.queries.size();
            const int wakeUpsBefore = polled.panel.getWalkWakeUps();
            polled.panel.getState();
            // Every child visited or waiting its turn, inside the call.
            QCOMPARE(polled.panel.getWalkIndex(), count);
            QVERIFY(polled.panel.getWaitingCount() <= queriesPerWalk.at(walk).size());
            QTRY_COMPARE_WITH_TIMEOUT(polled.panel.getWaitingCount(), 0, patience());
            QCOMPARE(polled.askedSince(before), queriesPerWalk.at(walk));
            // The walk woke up only to let a query's step pass.
            QVERIFY(polled.panel.getWalkWakeUps() - wakeUpsBefore <= queriesPerWalk.at(walk).size());
        }
        QVERIFY(polled.queriesSpacedOut());
    }

    // A device's turn waits for the walk's own last query to leave the
    // transport queue, not for the queue to empty: meter requests queued
    // behind that query (by the meters' own timers) do not hold the walk up.
    void meterRequestsBehindTheWalksQueryDoNotHoldItUp()
    {
        CountedQueueInterface transport;
        PolledPanel polled(3);
        polled.protocol.setInterface(&transport);
        connect(&polled.protocol, &QueryRecordingProtocol::queried, &transport,
                [&transport] { transport.add(1); });
        polled.panel.getState();
        QCOMPARE(polled.protocol.queries.size(), 1);
        QCOMPARE(polled.panel.getWaitingCount(), 2);
        const auto askedNext = [&polled](int child) {
            return QTest::qWaitFor([&] { return polled.protocol.queries.size() == child + 1; }, patience()) &&
                   polled.askedSince(0).last() == child;
        };
        // Meter requests come behind the first query: once that query has
        // left, the next child asks, though they still wait.
        transport.add(5);
        QVERIFY(waitPastTimersDueWithin(CComposite::WalkStepMs));
        QCOMPARE(polled.protocol.queries.size(), 1);
        transport.takeOne();
        QVERIFY2(askedNext(1), "the walk waited for the meter requests queued behind its query");
        // More come behind the second query; the five before it leave first.
        transport.add(5);
        for (int i = 0; i < 5; ++i)
            transport.takeOne();
        QVERIFY(waitPastTimersDueWithin(CComposite::WalkStepMs));
        QCOMPARE(polled.protocol.queries.size(), 2);
        transport.takeOne();
        QVERIFY2(askedNext(2), "the walk waited for the meter requests queued behind its query");
        QCOMPARE(transport.queued, 6);
        QCOMPARE(polled.panel.getWaitingCount(), 0);
        polled.protocol.setInterface(nullptr);
    }

    // A control whose protocol writes nothing although its turn came (a
    // subscribed value) costs no time either.
    void subscribedValuesCostNoStep()
    {
        SubscribedProtocol subscribed;
        TestBlockNode node(QStringLiteral("Mixer 2"), QStringLiteral("Blocks"), 2);
        node.setProtocol(&subscribed);
        PolledPanel polled(QList<int>{1}); // goes before the node it uses
        for (int i = 0; i < 20; ++i) {
            auto *control = new CControl();
            polled.panel.addControl(control);
            PolledPanel::addTransform(control, &node, 1);
        }
        for (int walk = 0; walk < 3; ++walk) {
            const int wakeUpsBefore = polled.panel.getWalkWakeUps();
            QVERIFY(polled.tick());
            QCOMPARE(polled.panel.getWalkIndex(), 21);
            QCOMPARE(polled.protocol.queries.size(), walk + 1);
            QCOMPARE(subscribed.asked, 20 * (walk + 1));
            // At most one wait, for the step of the query: the twenty visits
            // that wrote nothing went by together.
            QVERIFY(polled.panel.getWalkWakeUps() - wakeUpsBefore <= 1);
        }
        QVERIFY(polled.queriesSpacedOut());
    }

    // A tick that comes while children wait for their step is not lost: a
    // waiting child stays due and is asked once, on its turn, and the others
    // take the tick as their own visit, joining the turns behind the waiting
    // ones.
    void tickWhileChildrenWaitCountsForTheOthers()
    {
        const std::unique_ptr<PolledPanel> made = walkWaitingAfterItsFirstQuery(3);
        QVERIFY(made);
        PolledPanel &polled = *made;
        QCOMPARE(polled.protocol.queries.size(), 1);
        QCOMPARE(polled.panel.getWaitingCount(), 2);
        polled.panel.getState();
        // (A step may have passed already: then the turns began inside the call.)
        QCOMPARE(polled.protocol.queries.size() + polled.panel.getWaitingCount(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(polled.panel.getWaitingCount(), 0, patience());
        QCOMPARE(polled.askedSince(0), (QList<int>{0, 1, 2, 0}));
        // One wake-up for each query after the first at most (none where a
        // step had already passed).
        QVERIFY(polled.panel.getWalkWakeUps() <= 3);
        QVERIFY(polled.queriesSpacedOut());
    }

    // Two children on one transform: the visit of the first uses up the
    // countdown the second one sees, so the second asks on the next walk, a
    // step after the query before it.
    void sharedTransformKeepsItsTurns()
    {
        PolledPanel polled(2, 1);
        auto *twin = new VisitMarkingControl(&polled.protocol);
        twin->setNode(&polled.node);
        twin->setTitle(QStringLiteral("Control 1"));
        QString keyword = QStringLiteral("range");
        QString key = QStringLiteral("transform");
        twin->processAttributes(keyword, key, QStringLiteral("grpV"));
        polled.panel.addControl(twin);
        polled.panel.addControl(new CControl());
        twin->loadTransform();
        TTransform *shared = polled.transform(1);
        QCOMPARE(twin->getTransform(), shared);
        shared->setPollIntervalCount(3);

        for (int walk = 0; walk < 2; ++walk)
            QVERIFY(polled.tick());
        QList<TTransform *> asked;
        for (const auto &query : qAsConst(polled.protocol.queries))
            asked << query.transform;
        QCOMPARE(asked, (QList<TTransform *>{polled.transform(0), shared, polled.transform(0), shared}));
        QVERIFY(polled.queriesSpacedOut());
    }

    // A control is held once: added twice, added to itself, removed and added
    // again, and cleared.
    void aControlIsHeldOnce()
    {
        CComposite panel;
        auto *first = new CControl();
        auto *second = new CControl();
        panel.addControl(first);
        panel.addControl(second);
        panel.addControl(first);
        panel.addControl(&panel);
        QCOMPARE(panel.getCount(), 2);
        QVERIFY(panel.findControl(first));
        QVERIFY(!panel.findControl(&panel));

        panel.removeControl(first, false);
        QCOMPARE(panel.getCount(), 1);
        QVERIFY(!panel.findControl(first));
        panel.removeControl(first, false);
        QCOMPARE(panel.getCount(), 1);
        panel.addControl(first);
        QCOMPARE(panel.getCount(), 2);
        QCOMPARE(panel.getControl(1), first);
        QVERIFY(panel.findControl(first));

        panel.clearControls();
        QCOMPARE(panel.getCount(), 0);
        auto *third = new CControl();
        panel.addControl(third);
        QCOMPARE(panel.getCount(), 1);
        QVERIFY(panel.findControl(third));
    }

    void disabledPollingHaltsTheWalk()
    {
        {
            PolledPanel polled(3);
            polled.panel.setIsPollingEnabled(false);
            QVERIFY(polled.panel.getState());
            QVERIFY(waitPastTimersDueWithin(CComposite::WalkStepMs));
            QVERIFY(polled.protocol.queries.isEmpty());
        }

        // Switched off while children wait for their step, none of them asks.
        const std::unique_ptr<PolledPanel> made = walkWaitingAfterItsFirstQuery(3);
        QVERIFY(made);
        PolledPanel &polled = *made;
        QCOMPARE(polled.panel.getWaitingCount(), 2);
        polled.panel.setIsPollingEnabled(false);
        // The step the waiting children wait for comes and finds polling off.
        QVERIFY(waitPastTimersDueWithin(CComposite::WalkStepMs));
        QCOMPARE(polled.protocol.queries.size(), 1);
        QCOMPARE(polled.panel.getWaitingCount(), 2);
        // The next tick asks the waiting children first, then the first
        // child, whose turn that tick is.
        polled.panel.setIsPollingEnabled(true);
        polled.panel.getState();
        QCOMPARE(polled.protocol.queries.last().transform, polled.transform(1));
        QTRY_COMPARE_WITH_TIMEOUT(polled.panel.getWaitingCount(), 0, patience());
        QCOMPARE(polled.askedSince(0), (QList<int>{0, 1, 2, 0}));
    }

    // A child that answers false holds the walk at itself; the next tick
    // retries the same child at once and the walk goes on from there.
    void walkHaltsAtAChildThatAnswersFalse()
    {
        CComposite panel;
        QList<GateControl *> gates;
        for (int i = 0; i < 5; ++i) {
            gates << new GateControl();
            panel.addControl(gates.last());
        }
        gates[2]->open = false;
        panel.getState();
        QTRY_COMPARE_WITH_TIMEOUT(gates[2]->visits, 1, patience(5000));
        QVERIFY(waitPastTimersDueWithin(CComposite::WalkStepMs));
        QCOMPARE(panel.getWalkIndex(), 2);
        QCOMPARE(gates[3]->visits, 0);

        gates[2]->open = true;
        panel.getState();
        QCOMPARE(gates[2]->visits, 2); // at once, inside the call
        QCOMPARE(gates[0]->visits, 1);
        QTRY_COMPARE_WITH_TIMEOUT(gates[4]->visits, 1, patience(5000));
        QCOMPARE(panel.getWalkIndex(), 5);
    }

    void nestedCompositeRunsItsOwnWalk()
    {
        CComposite outer;
        auto *first = new GateControl();
        auto *inner = new CComposite();
        auto *innerChild = new GateControl();
        auto *innerSecond = new GateControl();
        inner->addControl(innerChild);
        inner->addControl(innerSecond);
        outer.addControl(first);
        outer.addControl(inner);
        outer.getState();
        QTRY_COMPARE_WITH_TIMEOUT(innerSecond->visits, 1, patience(5000));
        QCOMPARE(first->visits, 1);
        QCOMPARE(innerChild->visits, 1);
    }

    void activeControlByType()
    {
        CComposite root;
        buildTree(root);
        auto *main = qobject_cast<CComposite *>(root.getControl(0));
        main->setActiveIndex(1);
        QCOMPARE(root.getActiveControl(QStringLiteral("Scenes")), main);
        QCOMPARE(root.getActiveControl(QStringLiteral("Panels"))->getTitle(), QStringLiteral("Extras"));
        QCOMPARE(root.getActiveControl(QStringLiteral("Controls"))->getTitle(), QStringLiteral("Gain"));
        main->setActiveIndex(5);
        QVERIFY(!root.getActiveControl(QStringLiteral("Panels")));

        // By type and title: a title no child of that type has goes on searching.
        QVERIFY(root.setActiveControl(QStringLiteral("Scenes"), QStringLiteral("Second")));
        QCOMPARE(root.getActiveIndex(), 1);
        QVERIFY(root.setActiveControl(QStringLiteral("Panels"), QStringLiteral("Extras")));
        QCOMPARE(main->getActiveIndex(), 1);
        QVERIFY(root.setActiveControl(QStringLiteral("Controls"), QStringLiteral("Mute")));
        QCOMPARE(qobject_cast<CComposite *>(main->getControl(0))->getActiveIndex(), 1);
        QVERIFY(!root.setActiveControl(QStringLiteral("Controls"), QStringLiteral("Nowhere")));
    }

    void activeControlByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("panel");
        QTest::newRow("root only") << ".." << true << 0 << 0;
        QTest::newRow("scene and panel") << "..\\Second\\Only" << true << 1 << 0;
        QTest::newRow("second panel") << "..\\Main\\Extras" << true << 0 << 1;
        QTest::newRow("a control") << "..\\Main\\Extras\\Mute" << true << 0 << 1;
        QTest::newRow("panel of another scene") << "..\\Main\\Only" << false << 0 << 0;
        QTest::newRow("not from the root") << "Main\\Levels" << false << 0 << 0;
        QTest::newRow("case differs") << "..\\main\\Levels" << false << 0 << 0;
    }

    void activeControlByPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        QFETCH(int, scene);
        QFETCH(int, panel);
        CComposite root;
        buildTree(root);
        QString rest = path;
        QCOMPARE(root.setActiveControl(rest), found);
        if (!found)
            return;
        QVERIFY(rest.isEmpty());
        QCOMPARE(root.getActiveIndex(), scene);
        QCOMPARE(qobject_cast<CComposite *>(root.getControl(scene))->getActiveIndex(), panel);
    }

    void searchesAndPaths()
    {
        CComposite root;
        buildTree(root);
        CControl *mute = root.findControl(QStringLiteral("Mute"));
        QVERIFY(mute);
        QCOMPARE(root.getPath(mute), QStringLiteral("..\\Main\\Levels\\Mute"));
        QVERIFY(!root.findControl(mute)); // not a direct child
        QVERIFY(root.findControl(mute->getID()) == mute);
        QVERIFY(!root.findControl(0u));
        QVERIFY(!root.findControl(&root));
        auto *levels = qobject_cast<CComposite *>(mute->getParent());
        QVERIFY(!levels->validTitle(QStringLiteral("Gain"), mute));
        QVERIFY(levels->validTitle(QStringLiteral("Mute"), mute));
        QVERIFY(mute->validTitle(QStringLiteral("Solo"), nullptr));
        QCOMPARE(root.getActiveCount(), 0);
        QCOMPARE(levels->getToolTip(), QString());
    }

    void panelType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("children");
        QTest::addColumn<bool>("dropSite");
        QTest::addColumn<QString>("type");
        QTest::newRow("complete") << "complete" << 0 << false << "complete";
        QTest::newRow("template") << "template" << 0 << false << "template";
        QTest::newRow("custom") << "custom" << 0 << false << "custom";
        QTest::newRow("other text keeps the type") << "Custom" << 0 << false << "";
        QTest::newRow("empty, no children") << "" << 0 << false << "complete";
        QTest::newRow("empty, one child") << "" << 1 << false << "custom";
        QTest::newRow("empty, two children") << "" << 2 << false << "complete";
        QTest::newRow("empty, with a drop site") << "" << 1 << true << "template";
    }

    void panelType()
    {
        QFETCH(QString, text);
        QFETCH(int, children);
        QFETCH(bool, dropSite);
        QFETCH(QString, type);
        CComposite panel;
        panel.setFunction(QStringLiteral("Panel"));
        for (int i = 0; i < children; ++i)
            panel.addControl(
                placedControl(QRectF(0, 0, 10, 10), QStringLiteral("Label"),
                              i == 0 && dropSite ? QStringLiteral("dropsite") : QStringLiteral("label")));
        panel.setPanelType(text);
        QCOMPARE(panel.getPanelType(), type);

        CComposite scene; // only panels have a type
        scene.setFunction(QStringLiteral("Scene"));
        scene.setPanelType(QStringLiteral("custom"));
        QCOMPARE(scene.getPanelType(), QString());
    }

    void boundsOfAPanel()
    {
        CComposite panel;
        panel.addControl(placedControl(QRectF(10, 10, 20, 20)));
        panel.addControl(placedControl(QRectF(50, 40, 30, 10)));
        QCOMPARE(panel.getBounds(), QRectF(10, 10, 70, 40));
        QCOMPARE(panel.getControlBounds(), QRectF(10, 10, 70, 40));
        // A "bounds" widget anywhere below gives the bounds.
        panel.addControl(
            placedControl(QRectF(0, 0, 300, 200), QStringLiteral("Frame"), QStringLiteral("bounds")));
        QCOMPARE(panel.getBounds(), QRectF(0, 0, 300, 200));
        // The control bounds leave it out, and combo selectors only stretch them
        // vertically.
        panel.addControl(placedControl(QRectF(0, 100, 500, 20), QStringLiteral("comboSelector")));
        QCOMPARE(panel.getControlBounds(), QRectF(10, 10, 70, 110));
    }

    void controlBoundsOfComboAndBoundsOnlyHaveNoWidth()
    {
        CComposite panel;
        panel.addControl(placedControl(QRectF(0, 100, 500, 20), QStringLiteral("ComboSelector")));
        panel.addControl(
            placedControl(QRectF(0, 0, 300, 200), QStringLiteral("Frame"), QStringLiteral("bounds")));
        const QRectF bounds = panel.getControlBounds();
        QCOMPARE(bounds.width(), 0.0);
        QVERIFY(bounds.isEmpty());
    }

    void scalePanelByHeightOrWidth_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("multiply");
        QTest::addColumn<QRectF>("scaled");
        // Panel bounds 40 wide and 200 high, size 400.
        QTest::newRow("landscape screen: by height") << QSize(1920, 1080) << true << QRectF(20, 40, 80, 400);
        QTest::newRow("screen twice as high as wide: by width")
            << QSize(600, 1300) << true << QRectF(100, 200, 400, 2000);
        QTest::newRow("divide x and width") << QSize(1920, 1080) << false << QRectF(5, 40, 20, 400);
    }

    void scalePanelByHeightOrWidth()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, multiply);
        QFETCH(QRectF, scaled);
        UScreenMetrics::pinPrimaryScreenSize(screen);
        CComposite root;
        auto *panel = new CComposite();
        panel->setFunction(QStringLiteral("Panel"));
        root.addControl(panel);
        CControl *control = placedControl(QRectF(10, 20, 40, 200));
        panel->addControl(control);
        root.scaleControl(1.0f, 400.0f, multiply);
        QCOMPARE(control->getBounds(), scaled);
    }

    void scalingWithoutASizeIsSkipped_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<float>("size");
        QTest::newRow("panel of height 0") << QRectF(10, 20, 40, 0) << 400.0f;
        QTest::newRow("canvas size 0") << QRectF(10, 20, 40, 200) << 0.0f;
    }

    void scalingWithoutASizeIsSkipped()
    {
        QFETCH(QRectF, bounds);
        QFETCH(float, size);
        UScreenMetrics::pinPrimaryScreenSize(QSize(1920, 1080));
        CComposite panel;
        panel.setFunction(QStringLiteral("Panel"));
        CControl *control = placedControl(bounds);
        panel.addControl(control);
        panel.scaleControl(1.0f, size, false);
        QCOMPARE(control->getBounds(), bounds);
    }

    // Many pages without a size are told once for the tree, not once a page.
    void pagesWithoutASizeAreToldOnce()
    {
        UScreenMetrics::pinPrimaryScreenSize(QSize(1920, 1080));
        MessageLog log;
        CComposite root;
        auto *scene = new CComposite();
        root.addControl(scene);
        for (int i = 0; i < 50; ++i) {
            auto *panel = new CComposite();
            panel->setFunction(QStringLiteral("Panel"));
            scene->addControl(panel);
        }
        root.scaleControl(1.0f, 400.0f, false);
        QCOMPARE(log.count(QStringLiteral("not scaled")), 1);
        QVERIFY(log.contains(QStringLiteral("50 page(s)")));
    }

    void centringPanels()
    {
        CComposite root;
        root.setType(QStringLiteral("Scenes"));
        auto *scene = new CComposite();
        scene->setFunction(QStringLiteral("Scene"));
        root.addControl(scene);
        auto *panel = new CComposite();
        panel->setFunction(QStringLiteral("Panel"));
        scene->addControl(panel);
        CControl *control = placedControl(QRectF(10, 0, 40, 20));
        panel->addControl(control);
        QVERIFY(!root.centerHorizontal(QStringLiteral("Controls"), 0.0f));
        QVERIFY(!root.centerHorizontal(QStringLiteral("Controls"), 200.0f));
        QCOMPARE(control->getBounds(), QRectF(80, 0, 40, 20));
        // A custom panel is justified through the canvas instead; without one
        // nothing moves.
        panel->setPanelType(QStringLiteral("custom"));
        QVERIFY(panel->centerHorizontal(QStringLiteral("Controls"), 400.0f));
        QCOMPARE(control->getBounds(), QRectF(80, 0, 40, 20));
    }

    void removeAndClear()
    {
        CComposite root;
        buildTree(root);
        auto *main = qobject_cast<CComposite *>(root.getControl(0));
        main->setActiveIndex(1);
        QPointer<CControl> levels = main->getControl(0);
        main->removeControl(levels, true);
        QCOMPARE(main->getActiveIndex(), 0);
        QCOMPARE(main->getCount(), 1);
        QVERIFY(levels); // deferred
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!levels);

        QPointer<CControl> second = root.getControl(1);
        root.clearControls();
        QCOMPARE(root.getCount(), 0);
        QVERIFY(!second);
        root.getState(); // nothing to walk
        QCOMPARE(root.getControl(0), nullptr);
        QCOMPARE(root.getControl(-1), nullptr);
    }

    void addingTwiceOrItselfIsIgnored()
    {
        CComposite panel;
        auto *control = new CControl();
        panel.addControl(control);
        panel.addControl(control);
        panel.addControl(&panel);
        panel.addControl(nullptr);
        QCOMPARE(panel.getCount(), 1);
        QCOMPARE(control->getParent(), &panel);
        QCOMPARE(panel.controlIndex(control), 0);
    }
};

VANTOR_TEST_MAIN(TestCComposite)
#include "tst_CComposite.moc"
