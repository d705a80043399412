/*
 * Checks how controls get their transforms from TTransformFactory. makeControl builds a control on
 * a node, passes a transform name through processAttributes and calls loadTransform. Each test
 * then compares the transforms of two controls, their reference counts, and whether each control
 * is in the factory's control list. cleanup runs pending deferred deletions and requires that list
 * to be empty. The release tests destroy the controls in either order and watch the transform
 * through a QPointer.
 */
#include "Controls/CControl.h"
#include "FakeHardwareNode.h"
#include "TestEnvironment.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

// Controls of one node, title and type share one transform by reference
// count; the factory's list of owners never keeps a control that is gone.
class TestTransformSharing : public QObject
{
    Q_OBJECT

private:
    // The name arrives as the "transform" key of the "range" keyword. Node, title and type are set
    // before loadTransform because the sharing rows below vary exactly those three.
    static std::unique_ptr<CControl> makeControl(HNode *node, const QString &title, const QString &type,
                                                 const QString &transform)
    {
        auto control = std::make_unique<CControl>();
        control->setNode(node);
        control->setTitle(title);
        control->setType(type);
        QString keyword = QStringLiteral("range");
        QString key = QStringLiteral("transform");
        control->processAttributes(keyword, key, transform);
        control->loadTransform();
        return control;
    }

    // A temporary factory is built on each call, so these tests rely on its control list being
    // state that all factory objects share.
    static bool listed(CControl *control) { return TTransformFactory().getControlList().contains(control); }

private slots:
    void cleanup()
    {
        // A transform whose last control is gone is only queued for deletion (see releaseOrder),
        // so queued deletions are flushed before the list is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(TTransformFactory().getControlList().isEmpty());
    }

    // Each row sets up a second control beside a "Gain" "Slider" on "Mixer 1". Only the first row
    // shares: same node, title and type, on a node without several channels.
    void sharingRules_data()
    {
        QTest::addColumn<QString>("secondTitle");
        QTest::addColumn<QString>("secondType");
        QTest::addColumn<bool>("multipleChannels");
        QTest::addColumn<bool>("sameNode");
        QTest::addColumn<bool>("shared");
        QTest::newRow("same node, title and type") << "Gain"
                                                   << "Slider" << false << true << true;
        QTest::newRow("another type") << "Gain"
                                      << "Button" << false << true << false;
        QTest::newRow("another title") << "Mute"
                                       << "Slider" << false << true << false;
        QTest::newRow("another node") << "Gain"
                                      << "Slider" << false << false << false;
        QTest::newRow("node with several channels") << "Gain"
                                                    << "Slider" << true << true << false;
    }

    void sharingRules()
    {
        QFETCH(QString, secondTitle);
        QFETCH(QString, secondType);
        QFETCH(bool, multipleChannels);
        QFETCH(bool, sameNode);
        QFETCH(bool, shared);
        FakeHardwareNode node(QStringLiteral("Mixer 1"));
        FakeHardwareNode other(QStringLiteral("Mixer 2"));
        // Only the first node can be given several channels. The second control uses it only when
        // sameNode is set.
        node.setMultipleChannels(multipleChannels);
        auto first =
            makeControl(&node, QStringLiteral("Gain"), QStringLiteral("Slider"), QStringLiteral("grpV"));
        auto second = makeControl(sameNode ? &node : &other, secondTitle, secondType, QStringLiteral("grpV"));
        QVERIFY(first->getTransform());
        QVERIFY(second->getTransform());
        QCOMPARE(first->getTransform() == second->getTransform(), shared);
        // Shared controls point at one object counted twice. Otherwise each control has its own
        // transform with a count of 1.
        QCOMPARE(first->getTransform()->getReferenceCount(), shared ? 2 : 1);
        QVERIFY(listed(first.get()));
        // Only the creator of a transform is listed. For example, in the first row first is listed
        // and second is not.
        QCOMPARE(listed(second.get()), !shared);
        // The last control that took the transform lends it its block and node.
        QCOMPARE(second->getTransform()->getAttributes(), second->getAttributes());
        QCOMPARE(second->getTransform()->getNode(), second->getNode());
    }

    void unknownOrMissingNameGivesNone_data()
    {
        QTest::addColumn<QString>("name");
        // This differs from the "grpV" used above only in letter case, and must still give no
        // transform.
        QTest::newRow("unknown") << "GrpV";
        QTest::newRow("empty") << "";
    }

    void unknownOrMissingNameGivesNone()
    {
        QFETCH(QString, name);
        auto control = makeControl(nullptr, QStringLiteral("Gain"), QStringLiteral("Slider"), name);
        QVERIFY(!control->getTransform());
        QVERIFY(!listed(control.get()));
        // With no transform, both count calls must do nothing harmful. cleanup then confirms that
        // no control was listed.
        control->incrementTransformReferenceCount(); // nothing to count
        control->decrementTransformReferenceCount();
    }

    // The first of two sharing controls only gives up its reference; the
    // last one hands the transform to deferred deletion.
    void releaseOrder_data()
    {
        QTest::addColumn<bool>("creatorFirst");
        QTest::newRow("creator goes first") << true;
        QTest::newRow("sharer goes first") << false;
    }

    void releaseOrder()
    {
        QFETCH(bool, creatorFirst);
        FakeHardwareNode node(QStringLiteral("Mixer 1"));
        auto creator =
            makeControl(&node, QStringLiteral("Gain"), QStringLiteral("Slider"), QStringLiteral("strV"));
        auto sharer =
            makeControl(&node, QStringLiteral("Gain"), QStringLiteral("Slider"), QStringLiteral("strV"));
        // QPointer clears itself when the transform is deleted, which lets the end of the test
        // observe the deferred deletion.
        QPointer<TTransform> transform = creator->getTransform();
        QCOMPARE(transform->getReferenceCount(), 2);

        // These are references to the unique_ptrs themselves, so reset destroys the chosen
        // control.
        std::unique_ptr<CControl> &goesFirst = creatorFirst ? creator : sharer;
        std::unique_ptr<CControl> &stays = creatorFirst ? sharer : creator;
        // The departing control's attribute block is kept only as an address. The transform must
        // stop pointing at it.
        CAttributes *goneBlock = goesFirst->getAttributes();
        goesFirst.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(transform);
        QCOMPARE(transform->getReferenceCount(), 1);
        QVERIFY(transform->getAttributes() != goneBlock);
        if (!creatorFirst)
            QCOMPARE(transform->getAttributes(), stays->getAttributes());
        // Removing a control must take out its entry, not leave a null pointer in the list.
        QVERIFY(!TTransformFactory().getControlList().contains(nullptr));

        stays.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!transform);
    }

    void referenceCountMarksActivity()
    {
        FakeHardwareNode node(QStringLiteral("Mixer 1"));
        auto control =
            makeControl(&node, QStringLiteral("Gain"), QStringLiteral("Slider"), QStringLiteral("bin8"));
        TTransform *transform = control->getTransform();
        // Dropping to a count of zero deactivates and unlists the transform without deleting it.
        // Incrementing again makes it active.
        control->decrementTransformReferenceCount();
        QCOMPARE(transform->getReferenceCount(), 0);
        QVERIFY(!transform->getTransformActive());
        QVERIFY(!listed(control.get()));
        control->incrementTransformReferenceCount();
        QCOMPARE(transform->getReferenceCount(), 1);
        QVERIFY(transform->getTransformActive());
    }
};

VANTOR_TEST_MAIN(TestTransformSharing)
#include "tst_TransformSharing.moc"
