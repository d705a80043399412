/*
 * Checks the mode manager singleton, which holds one canvas and one modal object. It forgets both
 * when they are destroyed or when resetInstance runs, and cancelObject sets the modal object's
 * cancel property to true. The object itself decides whether to close: a plain QObject only gains
 * a dynamic property and stays registered, while SelfClosingHolder and a QML item react to the
 * change. cleanup resets the instance after every test, so a registration from one test never
 * reaches the next.
 */
#include "TestEnvironment.h"
#include "Views/VModeManager.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

// A modal holder that closes itself when cancelled, as the QML objects do.
class SelfClosingHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool cancel READ cancel WRITE setCancel NOTIFY cancelChanged)

public:
    bool cancel() const { return m_cancel; }
    // Emits before unregistering, so a listener still sees the holder as the registered object. It
    // unregisters only while it is still the registered object, which leaves a newer registration
    // in place.
    void setCancel(bool cancel)
    {
        m_cancel = cancel;
        emit cancelChanged();
        if (cancel && VModeManager::instance()->getObject() == this)
            VModeManager::instance()->setObject(nullptr);
    }

signals:
    void cancelChanged();

private:
    bool m_cancel = false;
};

class TestVModeManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VModeManager::resetInstance(); }

    void isOneInstanceUntilReset()
    {
        VModeManager *first = VModeManager::instance();
        QCOMPARE(VModeManager::instance(), first);
        QObject canvas;
        first->setQMLCanvas(&canvas);
        QCOMPARE(first->getQMLCanvas(), &canvas);

        // The reset keeps the same object, so pointers to it stay valid, but it clears both
        // references.
        VModeManager::resetInstance();
        VModeManager *second = VModeManager::instance();
        QCOMPARE(second, first);
        QCOMPARE(second->getQMLCanvas(), nullptr);
        QCOMPARE(second->getObject(), nullptr);
    }

    void cancelWithoutModalObjectDoesNothing()
    {
        VModeManager::instance()->cancelObject();
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
    }

    void cancelAsksTheObjectToClose()
    {
        // A plain object is only flagged and stays registered.
        QObject plain;
        VModeManager::instance()->setObject(&plain);
        VModeManager::instance()->cancelObject();
        // QObject has no declared cancel property, so the manager's write creates a dynamic
        // property that property() then reads back as true.
        QCOMPARE(plain.property("cancel"), QVariant(true));
        QCOMPARE(VModeManager::instance()->getObject(), &plain);

        // A holder that reacts clears itself.
        SelfClosingHolder holder;
        VModeManager::instance()->setObject(&holder);
        QSignalSpy cancelled(&holder, &SelfClosingHolder::cancelChanged);
        VModeManager::instance()->cancelObject();
        // Exactly one change signal, so the manager writes the property only once.
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(holder.cancel());
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
    }

    void cancelReachesAQmlObject()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The handler counts each change to true. A count of 1 shows the write went through the
        // QML property and its handler ran once.
        component.setData("import QtQuick\nItem { property bool cancel: false; property int closes: 0;"
                          " onCancelChanged: if (cancel) closes++ }",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        VModeManager::instance()->setObject(item.get());
        VModeManager::instance()->cancelObject();
        QCOMPARE(item->property("cancel"), QVariant(true));
        QCOMPARE(item->property("closes"), QVariant(1));
    }

    void newerRegistrationReplacesAndNullClears()
    {
        QObject first;
        QObject second;
        VModeManager::instance()->setObject(&first);
        VModeManager::instance()->setObject(&second);
        QCOMPARE(VModeManager::instance()->getObject(), &second);
        VModeManager::instance()->setObject(nullptr);
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
    }

    void forgetsObjectsThatGoAway()
    {
        // Both objects are deleted while still registered. The manager must then report null for
        // them rather than the addresses of freed objects.
        auto modal = std::make_unique<QObject>();
        auto canvas = std::make_unique<QObject>();
        VModeManager::instance()->setObject(modal.get());
        VModeManager::instance()->setQMLCanvas(canvas.get());
        modal.reset();
        canvas.reset();
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
        QCOMPARE(VModeManager::instance()->getQMLCanvas(), nullptr);
        VModeManager::instance()->cancelObject(); // must not touch freed memory
    }
};

VANTOR_TEST_MAIN(TestVModeManager)
#include "tst_VModeManager.moc"
