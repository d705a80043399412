// The generator of the heaviest admitted panels: what it writes is the
// largest panel the application's own check admits (one item more is
// refused), opening admits the archive, and the worst panel of dialers,
// built through the real reader and widget factory, keeps a bounded number
// of objects per dialer.

#include "WorstPanelGenerator.h"

#include "DemoArchiveBuilder.h"
#include "ObjectCount.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Hardware/HRoot.h"
#include "Model/MProject.h"
#include "Utilities/UArchive.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidgetFactory.h"
#include "Xml/XPanelCounter.h"
#include "Xml/XPanelFileCheck.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int countControls(CComposite *composite, const QString &type)
{
    int count = 0;
    for (int i = 0; i < composite->getCount(); ++i) {
        CControl *child = composite->getControl(i);
        if (auto *inner = qobject_cast<CComposite *>(child))
            count += countControls(inner, type);
        else if (child->getType() == type)
            ++count;
    }
    return count;
}

} // namespace

class TestWorstPanels : public QObject
{
    Q_OBJECT

private slots:
    // The search reads refused files on its way: the reader says why each
    // is refused, which is no fault here.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("vantor.xml.warning=false")); }

    // With or without a lever, the count found is the largest admitted; the
    // lever's items do not change what one item of the kind is.
    void largestAdmitted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("lever");
        QTest::newRow("dialers at their size") << QStringLiteral("dialer") << false << QStringLiteral("none");
        QTest::newRow("level buttons over the panel")
            << QStringLiteral("levelbutton") << true << QStringLiteral("none");
        QTest::newRow("dialers, a far label on the second page")
            << QStringLiteral("dialer") << true << QStringLiteral("farlabel");
        QTest::newRow("faders, a tall background picture")
            << QStringLiteral("fader") << true << QStringLiteral("tallpicture");
        QTest::newRow("outlines without width and height")
            << QStringLiteral("outline") << true << QStringLiteral("nosize");
        QTest::newRow("level buttons, a far frame beside the bounds item")
            << QStringLiteral("levelbutton") << true << QStringLiteral("farframe");
    }

    void largestAdmitted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, full);
        QFETCH(QString, lever);
        WorstPanelGenerator::Lever leverKind = WorstPanelGenerator::Lever::None;
        QVERIFY(WorstPanelGenerator::leverOf(lever, &leverKind));
        QVERIFY(WorstPanelGenerator::leversOf(kind).contains(lever));
        const WorstPanelGenerator generator(
            kind, full ? WorstPanelGenerator::Placement::Full : WorstPanelGenerator::Placement::Ordinary,
            leverKind);
        const int count = generator.search();
        QVERIFY(count > 1);
        QVERIFY(generator.admits(count));
        QVERIFY(!generator.admits(count + 1));
        QVERIFY(generator.weightOf(count) <= XPanelCounter::MaxWeight);
        // Without a lever, the weight of one item more passes the bound.
        if (leverKind == WorstPanelGenerator::Lever::None)
            QVERIFY(generator.weightOf(count + 1) > XPanelCounter::MaxWeight);
    }

    // Sizeless outlines apply only to the kinds that draw outlines.
    void leversOfAKind()
    {
        QVERIFY(
            WorstPanelGenerator::leversOf(QStringLiteral("roomselector")).contains(QStringLiteral("nosize")));
        QVERIFY(WorstPanelGenerator::leversOf(QStringLiteral("mixed")).contains(QStringLiteral("nosize")));
        QVERIFY(!WorstPanelGenerator::leversOf(QStringLiteral("fader")).contains(QStringLiteral("nosize")));
        QCOMPARE(WorstPanelGenerator::leversOf(QStringLiteral("fader")).size(),
                 WorstPanelGenerator::levers().size() - 1);
        WorstPanelGenerator::Lever lever;
        QVERIFY(!WorstPanelGenerator::leverOf(QStringLiteral("far"), &lever));
    }

    // A page of many kinds at once (two regions of 4,096 vertices, 80 tall
    // meters, 20 dialers, 100 combo selectors, 150 level buttons, 30
    // faders, 100 labels and a drop list of 127 names of 512 characters),
    // which draws in 2.5 to 4 s and under 400 MB, is admitted: the weights
    // add up to what such a page costs.
    void mixedPanelIsAdmitted()
    {
        const WorstPanelGenerator generator(QStringLiteral("mixed"), WorstPanelGenerator::Placement::Full);
        QCOMPARE(generator.search(), 1);
        const int weight = generator.weightOf(1);
        QVERIFY2(weight <= 12000, qPrintable(QStringLiteral("weighs %1").arg(weight)));
    }

    // The archive opens as the start-up panel would; built, the panel's
    // dialers keep few objects each.
    void worstDialerPanel()
    {
        QmlMessageGuard guard;
        WorstPanelGenerator generator(QStringLiteral("dialer"), WorstPanelGenerator::Placement::Ordinary);
        const int count = generator.search();
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString archivePath = work.filePath(QStringLiteral("Worst.cpz"));
        QVERIFY2(generator.write(count, DemoArchiveBuilder::demoFolder(), archivePath,
                                 work.filePath(QStringLiteral("sources"))),
                 qPrintable(generator.error()));
        QString reason;
        QVERIFY2(XPanelFileCheck::check(archivePath, &reason), qPrintable(reason));

        UArchive archive;
        QVERIFY(archive.extract(archivePath));
        HRoot hardware;
        MProject project;
        QVERIFY(hardware.loadModel(archive.findFile(QStringLiteral(".vkp")), &project, false));

        WidgetScene scene;
        auto *factory = new WWidgetFactory;
        factory->setContext(scene.engine()->rootContext());
        factory->setParent(scene.container());
        WDelegate::instance()->setFactory(factory);
        int alive = 0;
        int dialers = 0;
        {
            ObjectCount objects;
            CComposite root;
            QVERIFY(root.readPanelFile(archive.findFile(QStringLiteral(".cpf")), &hardware, nullptr,
                                       QString(), &project, nullptr));
            dialers = countControls(&root, QStringLiteral("Dialer"));
            alive = objects.alive();
        }
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(dialers, count);
        // A dialer with its control, its keys and its share of the panel:
        // fewer than 560 objects (about 715 when every key made its texts
        // and its own states and transitions).
        QVERIFY2(alive < dialers * 560,
                 qPrintable(QStringLiteral("%1 objects for %2 dialers").arg(alive).arg(dialers)));
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join(QLatin1Char('\n'))));
    }
};

VANTOR_TEST_MAIN(TestWorstPanels)
#include "tst_WorstPanels.moc"
