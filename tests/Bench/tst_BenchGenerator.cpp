// The benchmark's panel generator: the archive it writes opens through the
// application's own archive reader and XML readers, with the controls of each
// kind, every bound control on a block of the design (none made up on the
// fly), and the processors at their loopback addresses.

#include "BenchPanelGenerator.h"
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Hardware/HChassis.h"
#include "Hardware/HComposite.h"
#include "Hardware/HRoot.h"
#include "Model/MProject.h"
#include "TestEnvironment.h"
#include "Utilities/UArchive.h"

#include <QApplication>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Builds benchmark archives of several sizes in a temporary folder and opens each one with
// UArchive, HRoot::loadModel and CComposite::readPanelFile, then counts what was read against what
// the generator was asked for.
class TestBenchGenerator : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one archiveOpensWithItsControlsAndDevices run, with the requested control and
    // device counts.
    void archiveOpensWithItsControlsAndDevices_data()
    {
        QTest::addColumn<int>("controls");
        QTest::addColumn<int>("devices");
        QTest::newRow("one panel, one device") << 40 << 1;
        QTest::newRow("three panels, seven devices") << 450 << 7;
        // The largest size the benchmark measures stays within the panel
        // file's weight.
        QTest::newRow("2,000 controls, 40 devices") << 2000 << 40;
    }

    void archiveOpensWithItsControlsAndDevices()
    {
        QFETCH(int, controls);
        QFETCH(int, devices);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString archivePath = work.filePath(QStringLiteral("Bench.cpz"));
        BenchPanelGenerator generator(controls, devices);
        // When write() fails, its error() text becomes the failure message.
        QVERIFY2(generator.write(archivePath, work.filePath(QStringLiteral("sources"))),
                 qPrintable(generator.error()));

        UArchive archive;
        QVERIFY(archive.isArchive(archivePath));
        QVERIFY(archive.extract(archivePath));
        const QString design = archive.findFile(QStringLiteral(".vkp"));
        const QString panel = archive.findFile(QStringLiteral(".cpf"));
        QVERIFY(!design.isEmpty());
        QVERIFY(!panel.isEmpty());

        HRoot hardware;
        MProject project;
        QVERIFY(hardware.loadModel(design, &project, false));
        QList<HNode *> chassisNodes;
        hardware.getNodeList(QStringLiteral("Chassis"), &chassisNodes);
        QSet<QString> addresses;
        // Every chassis must carry the generator's processor port. The addresses are compared as a
        // set, so their order does not matter, but two chassis sharing an address would shrink the
        // set and fail the compare.
        for (HNode *node : qAsConst(chassisNodes)) {
            HChassis *chassis = node->asChassis();
            QVERIFY(chassis);
            QCOMPARE(chassis->getIPPort(), QString::number(BenchPanelGenerator::ProcessorPort));
            addresses.insert(chassis->getIPAddress());
        }
        QSet<QString> expectedAddresses;
        for (int device = 0; device < devices; ++device)
            expectedAddresses.insert(BenchPanelGenerator::deviceAddress(device));
        QCOMPARE(addresses, expectedAddresses);
        // The node count is taken before the panel is read, so the recount afterwards catches any
        // block the reader had to create for a control.
        const int designNodes = countNodes(&hardware);

        CComposite root;
        QVERIFY(root.readPanelFile(panel, &hardware, nullptr, QString(), &project, nullptr));
        QList<CControl *> leaves;
        // Only leaves are tallied: the scene and page composites are walked through but not
        // counted as controls.
        collectLeaves(&root, &leaves);
        QMap<QString, int> kinds;
        QSet<HChassis *> usedChassis;
        for (CControl *control : qAsConst(leaves)) {
            ++kinds[control->getType()];
            // Unbound controls such as labels are skipped. For each bound control, its block must
            // have a node ID above 0, and its chassis is collected so that every device can be
            // required to carry at least one control.
            if (control->getNode()) {
                QVERIFY2(
                    control->getNode()->getNodeID() > 0,
                    qPrintable(control->getTitle() + QStringLiteral(" is bound to no block of the design")));
                usedChassis.insert(control->getNode()->getChassisObj());
            }
        }
        // A control whose block the design lacks would have added one.
        QCOMPARE(countNodes(&hardware), designNodes);

        // countsFor() splits the requested total into kinds, and the parts must add back up to
        // exactly that total.
        const BenchPanelGenerator::Counts counts = BenchPanelGenerator::countsFor(controls);
        QCOMPARE(counts.total(), controls);
        QCOMPARE(kinds.value(QStringLiteral("Label")), counts.labels);
        QCOMPARE(kinds.value(QStringLiteral("Button")), counts.buttons);
        QCOMPARE(kinds.value(QStringLiteral("Slider")), counts.faders);
        QCOMPARE(kinds.value(QStringLiteral("Meter")), counts.meters);
        QCOMPARE(kinds.value(QStringLiteral("Frame")), 2); // the two markers
        // One Bounds item per panel the generator wrote.
        QCOMPARE(kinds.value(QStringLiteral("Bounds")), generator.panelCount());
        QCOMPARE(int(usedChassis.size()), devices);
        // The root's first child is the scene, which holds one composite per panel.
        auto *scene = qobject_cast<CComposite *>(root.getControl(0));
        QVERIFY(scene);
        QCOMPARE(scene->getCount(), generator.panelCount());
    }

    // The mix stays close to the intended proportions at every size.
    void proportions()
    {
        // At 2,000 controls the split is 40% labels, 25% buttons, 20% faders and 15% meters.
        const BenchPanelGenerator::Counts counts = BenchPanelGenerator::countsFor(2000);
        QCOMPARE(counts.labels, 800);
        QCOMPARE(counts.buttons, 500);
        QCOMPARE(counts.faders, 400);
        QCOMPARE(counts.meters, 300);
    }

    void refusesSizesOutOfRange_data()
    {
        QTest::addColumn<int>("controls");
        QTest::addColumn<int>("devices");
        // Zero devices, one device above MaxDevices, and a single control are each refused.
        QTest::newRow("no devices") << 100 << 0;
        QTest::newRow("too many devices") << 100 << BenchPanelGenerator::MaxDevices + 1;
        QTest::newRow("one control") << 1 << 4;
    }

    void refusesSizesOutOfRange()
    {
        QFETCH(int, controls);
        QFETCH(int, devices);
        QTemporaryDir work;
        BenchPanelGenerator generator(controls, devices);
        // A refused size makes write() return false, set an error text, and leave no archive at
        // the target path.
        QVERIFY(!generator.write(work.filePath(QStringLiteral("Bench.cpz")), work.path()));
        QVERIFY(!generator.error().isEmpty());
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("Bench.cpz"))));
    }

private:
    // Depth-first, in child order: a composite's children are appended in place of the composite
    // itself.
    static void collectLeaves(CComposite *composite, QList<CControl *> *leaves)
    {
        for (int i = 0; i < composite->getCount(); ++i) {
            CControl *child = composite->getControl(i);
            if (auto *inner = qobject_cast<CComposite *>(child))
                collectLeaves(inner, leaves);
            else
                leaves->append(child);
        }
    }

    // Counts the node itself plus all of its descendants. For example, a root holding two chassis
    // of three blocks each counts 1 + 2 × (1 + 3) = 9.
    static int countNodes(HNode *node)
    {
        int count = 1;
        if (auto *composite = qobject_cast<HComposite *>(node)) {
            for (int i = 0; i < composite->getCount(); ++i)
                count += countNodes(composite->getNode(i));
        }
        return count;
    }
};

VANTOR_TEST_MAIN(TestBenchGenerator)
#include "tst_BenchGenerator.moc"
