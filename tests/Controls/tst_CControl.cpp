/*
 * Tests CControl in Qt Test, usually with controls placed in a CComposite and widgets made by a
 * fake factory that init hands to the WDelegate singleton and cleanup takes back. Widgets are
 * built by feeding keyword, key and value triples to processWidget and closing them with
 * terminateWidget. Transforms are chosen through "range" attributes and then loaded. Links,
 * children and refused rings are resolved by the composite's init or by reading a panel file.
 * After each test, cleanup runs deferred deletes and checks that the transform factory has no
 * controls left.
 */
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "FakeWidgets.h"
#include "MessageLog.h"
#include "QueryRecordingProtocol.h"
#include "RecordingInterface.h"
#include "TestBlockNode.h"
#include "TestEnvironment.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"
#include "Widgets/WDelegate.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

// One control: reading its widgets, the three kinds of widget links, the
// transform link phases with refused rings, a poll step, and giving up a
// shared transform.
class TestCControl : public QObject
{
    Q_OBJECT

private:
    // Set anew by init; tests that clear the delegate's factory also null this, so it never names
    // a factory the delegate no longer holds.
    FakeWidgetFactory *m_factory = nullptr;

    // Adds a widget of the keyword to the control with the given id and link.
    static RecordingWidget *addWidget(CControl *control, const QString &keyword, unsigned id, unsigned link)
    {
        // processWidget is given these local copies, not the caller's const strings.
        QString word = keyword;
        QString idKey = QStringLiteral("id");
        QString linkKey = QStringLiteral("link");
        control->processWidget(word, idKey, QString::number(id));
        control->processWidget(word, linkKey, QString::number(link));
        // The new widget is found by comparing the widget list before and after terminateWidget,
        // and it is taken to be the last entry. An unknown keyword, or a widget that is not a
        // RecordingWidget, gives null.
        const QList<WWidget *> before = control->getWidgets();
        control->terminateWidget(keyword);
        const QList<WWidget *> after = control->getWidgets();
        return after.size() > before.size() ? qobject_cast<RecordingWidget *>(after.last()) : nullptr;
    }

    static void setAttribute(CControl *control, const QString &key, const QString &value)
    {
        // Every attribute is routed through the "range" keyword, whatever its key.
        QString keyword = QStringLiteral("range");
        QString name = key;
        control->processAttributes(keyword, name, value);
    }

    static QString fixture(const QString &name)
    {
        // The prefix is a compile-time macro joined to the literal, so fixtures are read from the
        // source tree, not the build directory.
        return QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Xml/fixtures/panels/") + name;
    }

private slots:
    void init()
    {
        // Each test gets a fresh factory, so recorded calls never carry over between tests.
        m_factory = new FakeWidgetFactory();
        WDelegate::instance()->setFactory(m_factory);
    }

    void cleanup()
    {
        WDelegate::instance()->setFactory(nullptr);
        m_factory = nullptr;
        // Deferred deletes must run before the check, or controls queued with deleteLater would
        // still be listed by the transform factory.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(TTransformFactory().getControlList().isEmpty());
    }

    void newControlsTakeConsecutiveIds()
    {
        CControl first;
        CControl second;
        // IDs come from a running counter: if first gets n, second gets n + 1.
        QCOMPARE(second.getID(), first.getID() + 1);
        QCOMPARE(first.getAttributes()->getControl(), &first);
    }

    void setFunctionNamesComposites_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        // For "Scene" and "Panel", setFunction replaces both the type and the title; for
        // "Control", the Knob type and Gain title set beforehand are kept.
        QTest::newRow("scene") << "Scene"
                               << "Panels"
                               << "Scene";
        QTest::newRow("panel") << "Panel"
                               << "Controls"
                               << "Panel";
        QTest::newRow("control") << "Control"
                                 << "Knob"
                                 << "Gain";
    }

    void setFunctionNamesComposites()
    {
        QFETCH(QString, section);
        QFETCH(QString, type);
        QFETCH(QString, title);
        CControl control;
        // Type and title are set before setFunction, so each row shows whether the section
        // overrides them.
        control.setType(QStringLiteral("Knob"));
        control.setTitle(QStringLiteral("Gain"));
        control.setFunction(section);
        QCOMPARE(control.getType(), type);
        QCOMPARE(control.getTitle(), title);
        QCOMPARE(control.getSection(), section);
    }

    void unknownKeywordOrNoFactoryMakesNoWidget()
    {
        CControl control;
        QString keyword = QStringLiteral("Slider"); // keywords are case-sensitive
        QString key = QStringLiteral("x");
        // Both pairs are refused, and terminateWidget on the unknown keyword still adds nothing.
        QVERIFY(!control.processWidget(keyword, key, QStringLiteral("1")));
        QVERIFY(!control.processWidget(keyword, key, QStringLiteral("2")));
        control.terminateWidget(keyword);
        QVERIFY(control.getWidgets().isEmpty());

        // Without a factory, even a known keyword such as "label" makes no widget.
        WDelegate::instance()->setFactory(nullptr);
        m_factory = nullptr;
        QString label = QStringLiteral("label");
        QVERIFY(!control.processWidget(label, key, QStringLiteral("1")));
        QVERIFY(control.getWidgets().isEmpty());
    }

    void widgetLinks_data()
    {
        QTest::addColumn<unsigned>("id");
        QTest::addColumn<unsigned>("link");
        QTest::addColumn<QString>("linkedTo"); // "own", "peer", "zero" or "" for none
        // The slider has id 1; the link value picks the target. 2 is the label inside the same
        // control; 0 is the frame with no id; 32769 is above 32768, so it reaches the sibling's
        // button; 5 exists only in the sibling and stays unmatched; a link to its own id, or a
        // widget with id 0, links nothing.
        QTest::newRow("inside the control") << 1u << 2u << "own";
        QTest::newRow("link 0 finds the widget without id") << 1u << 0u << "zero";
        QTest::newRow("32768 links nothing") << 1u << 32768u << "";
        QTest::newRow("above 32768: anywhere under the parent") << 1u << 32769u << "peer";
        QTest::newRow("below 32768 stays inside the control") << 1u << 5u << "";
        QTest::newRow("itself") << 1u << 1u << "";
        QTest::newRow("no id, no link") << 0u << 2u << "";
    }

    void widgetLinks()
    {
        QFETCH(unsigned, id);
        QFETCH(unsigned, link);
        QFETCH(QString, linkedTo);
        CComposite panel;
        auto *control = new CControl();
        auto *sibling = new CControl();
        // Both controls are added to the panel before their widgets, so at init the sibling's
        // widgets are under the same parent.
        panel.addControl(control);
        panel.addControl(sibling);
        RecordingWidget *widget = addWidget(control, QStringLiteral("slider"), id, link);
        RecordingWidget *own = addWidget(control, QStringLiteral("label"), 2, 0);
        RecordingWidget *zero = addWidget(control, QStringLiteral("frame"), 0, 0);
        // The sibling's label with id 5 proves that a link below 32768 does not cross into another
        // control.
        addWidget(sibling, QStringLiteral("label"), 5, 0);
        RecordingWidget *peer = addWidget(sibling, QStringLiteral("button"), 32769, 0);
        QVERIFY(widget && own && zero && peer);
        // Links are resolved by the composite's init, not while the widgets are added.
        panel.init();

        WWidget *expected = nullptr;
        if (linkedTo == QLatin1String("own"))
            expected = own;
        else if (linkedTo == QLatin1String("zero"))
            expected = zero;
        else if (linkedTo == QLatin1String("peer"))
            expected = peer;
        QCOMPARE(widget->getLinkedWidget(), expected);
    }

    void widgetWhoseIdIsAControlIdHoldsThatControl()
    {
        CComposite panel;
        auto *holder = new CControl();
        auto *held = new CControl();
        held->setTitle(QStringLiteral("Held"));
        panel.addControl(holder);
        panel.addControl(held);
        // The drop site's id equals held's control ID; link 32768 keeps any widget link out of the
        // way.
        RecordingWidget *site = addWidget(holder, QStringLiteral("dropsite"), held->getID(), 32768);
        RecordingWidget *other = addWidget(holder, QStringLiteral("label"), 9, 32768);
        panel.init();
        QCOMPARE(site->child, held);
        // Id 9 matches no control, so this widget holds no child.
        QVERIFY(!other->child);
        // Initialisation order: links, attributes, protocol, state, first update.
        QCOMPARE(site->calls.mid(site->calls.indexOf("setChild:Held")),
                 QStringList({"setChild:Held", "setTransform", "configure", "initialUpdate"}));
    }

    void linkRingsAreRefused()
    {
        CComposite root;
        MessageLog log;
        // The MessageLog collects messages while the fixture is read, so refused links can be
        // counted afterwards.
        QVERIFY(root.readPanelFile(fixture("links.cpf"), nullptr, nullptr, QString(), nullptr, nullptr));
        auto transformOf = [&root](const char *title) {
            CControl *control = root.findControl(QString::fromLatin1(title));
            return control ? control->getTransform() : nullptr;
        };
        // A and B name each other, C, D and E form a ring of three, F names itself.
        QCOMPARE(log.count(QStringLiteral("leads back to itself")), 6);
        for (const char *title : {"A", "B", "C", "D", "E", "F"}) {
            CControl *control = root.findControl(QString::fromLatin1(title));
            QVERIFY2(control->isLinkRefused(), title);
            // A refused control keeps its transform, but that transform has no link.
            QVERIFY2(!control->getTransform()->getLink(), title);
        }
        // G leads into the ring and keeps its link; following it ends.
        QCOMPARE(transformOf("G")->getLink(), transformOf("A"));
        // findRoot from A stops at G instead of circling the broken ring.
        QCOMPARE(transformOf("A")->findRoot(), transformOf("G"));
        // H, I and J are a chain with H at its head.
        QCOMPARE(transformOf("H")->getLink(), transformOf("I"));
        QCOMPARE(transformOf("I")->getLink(), transformOf("J"));
        // Each transform in the chain reports the head, H, as its root, and H's own link is not
        // refused.
        for (const char *title : {"H", "I", "J"})
            QCOMPARE(transformOf(title)->getRoot(), transformOf("H"));
        QVERIFY(!root.findControl(QStringLiteral("H"))->isLinkRefused());
    }

    void pollStep_data()
    {
        QTest::addColumn<bool>("withNode");
        QTest::addColumn<bool>("withProtocol");
        QTest::addColumn<bool>("doNotPoll");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<int>("queries"); // over nine steps
        // With node, protocol and polling all present, nine steps give queries on steps 1, 5 and
        // 9, so 3; doNotPoll, a missing node, a missing protocol or a level-meter struct value of
        // "10" give none.
        QTest::newRow("every fourth visit") << true << true << false << "" << 3;
        QTest::newRow("doNotPoll") << true << true << true << "" << 0;
        QTest::newRow("no node") << false << true << false << "" << 0;
        QTest::newRow("no protocol") << true << false << false << "" << 0;
        // A level meter asks by its own timers, never on the walk's visits.
        QTest::newRow("level meter") << true << true << false << "10" << 0;
    }

    void pollStep()
    {
        QFETCH(bool, withNode);
        QFETCH(bool, withProtocol);
        QFETCH(bool, doNotPoll);
        QFETCH(QString, structure);
        QFETCH(int, queries);
        QueryRecordingProtocol protocol;
        TestBlockNode node(QStringLiteral("Mixer"), QStringLiteral("Blocks"), 1);
        if (withProtocol)
            node.setProtocol(&protocol);
        CControl control;
        if (withNode)
            control.setNode(&node);
        // The transform attribute must be set before loadTransform, which builds the transform
        // from the attributes.
        setAttribute(&control, QStringLiteral("transform"), QStringLiteral("grpV"));
        if (!structure.isEmpty())
            setAttribute(&control, QStringLiteral("struct"), structure);
        if (doNotPoll)
            setAttribute(&control, QStringLiteral("doNotPoll"), QStringLiteral("1"));
        control.loadTransform();
        QVERIFY(control.getTransform());
        int mayAsk = 0;
        for (int step = 0; step < 9; ++step) {
            // mayQueryOnNextVisit is sampled before each getState, so it covers exactly the visit
            // that follows.
            mayAsk += control.mayQueryOnNextVisit() ? 1 : 0;
            QVERIFY(control.getState());
        }
        QCOMPARE(protocol.queries.size(), queries);
        // The walk waits for a device only for visits that may ask it.
        QVERIFY(mayAsk >= queries);
        // When everything is present but nothing is asked (the level meter), no visit may claim it
        // could ask, or the walk would wait for the device for nothing.
        if (withNode && withProtocol && !doNotPoll && queries == 0)
            QCOMPARE(mayAsk, 0);
        // Each recorded query carries this control's transform.
        for (const auto &query : protocol.queries)
            QCOMPARE(query.transform, control.getTransform());
    }

    // A poll that falls due while the device cannot be reached is asked on
    // the first visit the device can be: the control's visit at start-up
    // comes before the panel is online. Reachable visits are 'o', others
    // '.'; a query reaching the protocol is 'Q'.
    void missedPollIsAskedOnceTheDeviceIsReachable_data()
    {
        QTest::addColumn<QString>("reachable");
        QTest::addColumn<QString>("queries");
        // Polls fall due every fourth visit and a missed one is asked at the next reachable visit;
        // the schedule then counts from there. In "device away and back", visit 5 is due while
        // away, so the query moves to 9 and then 13. In "away between two due visits", visits 3
        // and 4 are unreachable but not due, so nothing shifts.
        QTest::newRow("reachable throughout") << "ooooooooo"
                                              << "Q...Q...Q";
        QTest::newRow("first visit before going online") << ".oooooooo"
                                                         << ".Q...Q...";
        QTest::newRow("reachable a while later") << "...oooooo"
                                                 << "...Q...Q.";
        QTest::newRow("device away and back") << "oooo....ooooo"
                                              << "Q.......Q...Q";
        QTest::newRow("away between two due visits") << "oo..ooooo"
                                                     << "Q...Q...Q";
        QTest::newRow("never reachable") << "........."
                                         << ".........";
    }

    void missedPollIsAskedOnceTheDeviceIsReachable()
    {
        QFETCH(QString, reachable);
        QFETCH(QString, queries);

        // Asks only while its transport is up, as the processor protocol does.
        struct ReachableProtocol : QueryRecordingProtocol
        {
            // While the interface is down, nothing is recorded and false is returned, as for a
            // query that did not reach the device.
            bool receive(TTransform *transform) override
            {
                return getInterfaceStatus() && QueryRecordingProtocol::receive(transform);
            }
        } protocol;
        RecordingInterface transport;
        protocol.setInterface(&transport);
        TestBlockNode node(QStringLiteral("Mixer"), QStringLiteral("Blocks"), 1);
        node.setProtocol(&protocol);
        CControl control;
        control.setNode(&node);
        setAttribute(&control, QStringLiteral("transform"), QStringLiteral("grpV"));
        control.loadTransform();
        QVERIFY(control.getTransform());

        QString asked;
        for (const QChar visit : reachable) {
            // The transport status is set before each visit, so getState sees this visit's
            // reachability.
            transport.setStatus(visit == QLatin1Char('o'));
            const qsizetype before = protocol.queries.size();
            QVERIFY(control.getState());
            // A visit is marked 'Q' only if the query list grew during it.
            asked += protocol.queries.size() > before ? QLatin1Char('Q') : QLatin1Char('.');
        }
        QCOMPARE(asked, queries);
        // Locals are destroyed in reverse order, so the transport goes before the protocol;
        // detaching it here keeps the protocol from holding a pointer to it.
        protocol.setInterface(nullptr);
    }

    void sharedTransformOutlivesTheControlsThatGo()
    {
        TestBlockNode node(QStringLiteral("Mixer"), QStringLiteral("Blocks"), 1);
        // Each control uses the same node, title, type and transform keyword, which makes all
        // three share one transform.
        auto make = [&node] {
            auto *control = new CControl();
            control->setNode(&node);
            control->setTitle(QStringLiteral("Gain"));
            control->setType(QStringLiteral("Slider"));
            setAttribute(control, QStringLiteral("transform"), QStringLiteral("grpV"));
            control->loadTransform();
            return control;
        };
        CControl *a = make();
        CControl *b = make();
        CControl *c = make();
        QPointer<TTransform> shared = a->getTransform();
        QCOMPARE(b->getTransform(), shared.data());
        QCOMPARE(c->getTransform(), shared.data());
        // Three controls hold the transform, and its attributes are those of c, the last one to
        // take it.
        QCOMPARE(shared->getReferenceCount(), 3);
        QCOMPARE(shared->getAttributes(), c->getAttributes()); // the last one to take it

        // The order matters: the maker goes first, then the control whose attributes the transform
        // points at, so the transform must move its attributes to b.
        delete a; // the maker goes first
        delete c; // then the one whose block the transform points at
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shared);
        QCOMPARE(shared->getReferenceCount(), 1);
        QCOMPARE(shared->getAttributes(), b->getAttributes());

        delete b;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Releasing the last reference deletes the transform, and the QPointer then reads as null.
        QVERIFY(!shared);
    }

    // A control taken out of its composite (and out of the count) must not
    // take the transform away from the control still using it.
    void removedControlDoesNotReleaseTwice()
    {
        TestBlockNode node(QStringLiteral("Mixer"), QStringLiteral("Blocks"), 1);
        CComposite panel;
        CControl *kept = nullptr;
        CControl *taken = nullptr;
        // Both controls share node, title and bin8 transform, so after init they hold one
        // transform with two references.
        for (CControl **slot : {&kept, &taken}) {
            auto *control = new CControl();
            control->setNode(&node);
            control->setTitle(QStringLiteral("Mute"));
            setAttribute(control, QStringLiteral("transform"), QStringLiteral("bin8"));
            panel.addControl(control);
            *slot = control;
        }
        panel.init();
        QPointer<TTransform> shared = kept->getTransform();
        QCOMPARE(taken->getTransform(), shared.data());
        QCOMPARE(shared->getReferenceCount(), 2);

        // Removal drops one reference; the second call on a control that is no longer a child
        // changes nothing.
        panel.removeControl(taken, false);
        QCOMPARE(shared->getReferenceCount(), 1);
        panel.removeControl(taken, false); // not a child any more: nothing
        QCOMPARE(shared->getReferenceCount(), 1);
        // Deleting the removed control must not release again: the count stays 1, the attributes
        // point at kept, and the transform stays active.
        delete taken;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shared);
        QCOMPARE(shared->getAttributes(), kept->getAttributes());
        QVERIFY(shared->getTransformActive());
    }

    void termReleasesWidgetsAndNode()
    {
        // The node is parented to a Chassis node and marked as in the panel; term is expected to
        // clear that flag.
        TestBlockNode chassisStandIn(QStringLiteral("Rack"), QStringLiteral("Chassis"), 1);
        TestBlockNode node(QStringLiteral("Mixer"), QStringLiteral("Blocks"), 2);
        node.setParent(&chassisStandIn);
        node.setInPanel(true);
        CControl control;
        control.setNode(&node);
        RecordingWidget *widget = addWidget(&control, QStringLiteral("label"), 1, 0);
        // A QPointer on the widget's item shows whether the item is actually deleted after term.
        QPointer<QObject> item = widget->getWidget();
        control.term();
        QVERIFY(!node.getFlag(HNode::FlagInPanel));
        QVERIFY(control.getWidgets().isEmpty());
        // term disconnects each widget and empties the widget list; the items themselves go with
        // the deferred deletes.
        QVERIFY(widget->calls.contains("disconnect"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!item); // the item went, and the widget with it
    }

    // The scene may delete widget items before their control goes.
    void widgetsDeletedByTheSceneAreForgotten()
    {
        CControl control;
        addWidget(&control, QStringLiteral("label"), 1, 0);
        addWidget(&control, QStringLiteral("button"), 2, 0);
        WDelegate::instance()->setFactory(nullptr); // takes the scene and its items
        m_factory = nullptr;
        // The control drops widgets whose items were deleted, so lookups and bounds come back
        // empty, and setVisible and term touch no deleted item.
        QVERIFY(control.getWidgets().isEmpty());
        QVERIFY(!control.findWidget(1u));
        QCOMPARE(control.getBounds(), QRectF());
        control.setVisible(true);
        control.term();
    }

    void geometryGoesToEveryWidget()
    {
        CControl control;
        control.setType(QStringLiteral("Label"));
        QString label = QStringLiteral("label");
        // All four geometry keys go to one label widget, and the control's bounds follow from it.
        const QList<QPair<QString, QString>> keys{{"x", "10"}, {"y", "5"}, {"width", "40"}, {"height", "20"}};
        for (const auto &[key, value] : keys) {
            QString name = key;
            control.processWidget(label, name, value);
        }
        control.terminateWidget(label);
        QCOMPARE(control.getBounds(), QRectF(10, 5, 40, 20));
        // Centred in 100: the bounds' centre moves to 50.
        QVERIFY(!control.centerHorizontal(QStringLiteral("Button"), 100));
        QVERIFY(control.centerHorizontal(QStringLiteral("Label"), 100));
        QCOMPARE(control.getBounds(), QRectF(30, 5, 40, 20));
        // While a drop site holds it, offsets move nothing.
        CControl site;
        // While a drop site holds the control, offsetControl is ignored but moveControl still
        // applies: (30, 5) moves by (5, 5) to (35, 10).
        control.setDropSite(&site);
        control.offsetControl(QPointF(5, 5));
        QCOMPARE(control.getBounds(), QRectF(30, 5, 40, 20));
        control.moveControl(QPointF(5, 5));
        QCOMPARE(control.getBounds(), QRectF(35, 10, 40, 20));
    }
};

// The test class is declared in this .cpp, so its moc output is included at the end of the file.
VANTOR_TEST_MAIN(TestCControl)
#include "tst_CControl.moc"
