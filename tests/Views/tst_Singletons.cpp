#include "Model/MModel.h"
#include "TestEnvironment.h"
#include "Utilities/UArchive.h"
#include "Utilities/UTesselator.h"
#include "Views/VModeManager.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QObject>
#include <QWidget>
#include <QtTest>

#include <memory>

// The process-wide services own themselves: a model fetches them and hands
// the delegate a factory, but nothing the model does at its end may delete
// them (the main window and the widgets still use them), and a reset gives
// tests a fresh state without a new object.
class TestSingletons : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        VModeManager::resetInstance();
        WDelegate::resetInstance();
    }

    void modelEndLeavesTheSingletonsAlive();
    void modeManagerResetForgetsItsObjects();
    void delegateResetDropsFactoryAndPath();
    void delegateForgetsAMainWindowThatWent();
    void tesselatorIsOneInstance();
    void archiveStartsAfresh();
};

void TestSingletons::modelEndLeavesTheSingletonsAlive()
{
    VModeManager *modes = VModeManager::instance();
    WDelegate *delegate = WDelegate::instance();
    UTesselator *tesselator = UTesselator::instance();
    QObject canvas;
    modes->setQMLCanvas(&canvas);

    auto model = std::make_unique<MModel>();
    model->initModel();
    QVERIFY(delegate->getFactory());
    QCOMPARE(delegate->getFactory()->getModel(), model.get());
    model.reset();

    // Same objects, still working; the factory that pointed at the model went
    // with it.
    QCOMPARE(VModeManager::instance(), modes);
    QCOMPARE(WDelegate::instance(), delegate);
    QCOMPARE(UTesselator::instance(), tesselator);
    QCOMPARE(modes->getQMLCanvas(), &canvas);
    QVERIFY(!delegate->getFactory());
    modes->cancelObject();
    const QList<QPointF> square({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)});
    QCOMPARE(tesselator->area(square), 1.0f);

    // A factory a later model set is not the earlier model's to drop.
    auto first = std::make_unique<MModel>();
    first->initModel();
    auto second = std::make_unique<MModel>();
    second->initModel();
    first.reset();
    QVERIFY(delegate->getFactory());
    QCOMPARE(delegate->getFactory()->getModel(), second.get());
    second.reset();
    QVERIFY(!delegate->getFactory());
}

void TestSingletons::modeManagerResetForgetsItsObjects()
{
    QObject canvas, modal;
    VModeManager *modes = VModeManager::instance();
    modes->setQMLCanvas(&canvas);
    modes->setObject(&modal);
    VModeManager::resetInstance();
    QCOMPARE(VModeManager::instance(), modes);
    QVERIFY(!modes->getQMLCanvas());
    QVERIFY(!modes->getObject());
    modes->cancelObject();
    QVERIFY(!modal.property("cancel").isValid());
}

void TestSingletons::delegateResetDropsFactoryAndPath()
{
    WDelegate *delegate = WDelegate::instance();
    delegate->setPath(QStringLiteral("/panels/a.cpf"));
    delegate->setFactory(new WWidgetFactory);
    const unsigned int id = delegate->getNewID();
    WDelegate::resetInstance();
    QCOMPARE(WDelegate::instance(), delegate);
    QVERIFY(delegate->getPath().isEmpty());
    QVERIFY(!delegate->getFactory());
    // Ids stay unique across a reset.
    QCOMPARE(delegate->getNewID(), id + 1);
}

void TestSingletons::delegateForgetsAMainWindowThatWent()
{
    auto *window = new QWidget;
    WDelegate::instance()->setMainWindow(window);
    QCOMPARE(WDelegate::instance()->getMainWindow(), window);
    delete window;
    QVERIFY(!WDelegate::instance()->getMainWindow());
}

void TestSingletons::tesselatorIsOneInstance()
{
    QCOMPARE(UTesselator::instance(), UTesselator::instance());
}

void TestSingletons::archiveStartsAfresh()
{
    UArchive *first = UArchive::instance();
    QCOMPARE(UArchive::instance(), first);
    delete first;
    QVERIFY(UArchive::instance()->findFile(QStringLiteral(".cpf")).isEmpty());
    QVERIFY(UArchive::instance()->getPath().isEmpty());

    // A separate archive object leaves the application's one alone.
    UArchive *current = UArchive::instance();
    delete new UArchive;
    QCOMPARE(UArchive::instance(), current);
    delete UArchive::instance();
}

VANTOR_TEST_MAIN(TestSingletons)
#include "tst_Singletons.moc"
