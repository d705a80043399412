#include "TestEnvironment.h"
#include "Utilities/UArchive.h"
#include "Utilities/UTesselator.h"
#include "Views/VModeManager.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QObject>
#include <QtTest>

// The model deletes the process-wide services it fetched when it goes; the
// next use must get a fresh, working object, never the deleted one (the
// sanitizers would report a use after free).
class TestSingletons : public QObject
{
    Q_OBJECT

private slots:
    void modeManagerStartsAfresh();
    void delegateStartsAfresh();
    void tesselatorStartsAfresh();
    void archiveStartsAfresh();
};

void TestSingletons::modeManagerStartsAfresh()
{
    QObject canvas, modal;
    VModeManager::instance()->setQMLCanvas(&canvas);
    VModeManager::instance()->setObject(&modal);
    delete VModeManager::instance();
    QVERIFY(!VModeManager::instance()->getQMLCanvas());
    QVERIFY(!VModeManager::instance()->getObject());
    VModeManager::instance()->cancelObject();
    delete VModeManager::instance();
}

void TestSingletons::delegateStartsAfresh()
{
    WDelegate::instance()->setPath(QStringLiteral("/panels/a.cpf"));
    WDelegate::instance()->setFactory(new WWidgetFactory);
    delete WDelegate::instance();
    QVERIFY(WDelegate::instance()->getPath().isEmpty());
    QVERIFY(!WDelegate::instance()->getFactory());
    delete WDelegate::instance();
}

void TestSingletons::tesselatorStartsAfresh()
{
    delete UTesselator::instance();
    const QList<QPointF> square({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)});
    QCOMPARE(UTesselator::instance()->area(square), 1.0f);
    delete UTesselator::instance();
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
