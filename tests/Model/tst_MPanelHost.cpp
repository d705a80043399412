// The canvas and the widgets reach the model only through MPanelHost: a
// recording stand-in in the model's place shows each request arriving, in
// order, and nothing arriving once no model is set.

#include "EventMarkers.h"
#include "FakePanelHost.h"
#include "QmlCanvasStandIn.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CCanvas.h"
#include "Controls/CControl.h"
#include "Utilities/UScreenMetrics.h"
#include "Views/VModeManager.h"
#include "Widgets/WButton.h"
#include "Widgets/WPanelLink.h"
#include "Widgets/WRegion.h"

#include <QApplication>
#include <QQuickItem>
#include <QtTest>

#include <memory>

class TestMPanelHost : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QmlCanvasStandIn> m_qmlCanvas;

    static void process(WWidget *widget, const QString &key, const QString &value)
    {
        QString name = key;
        widget->process(name, value);
    }

private slots:
    void init() { m_qmlCanvas = std::make_unique<QmlCanvasStandIn>(); }

    void cleanup()
    {
        m_qmlCanvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The canvas's section of a panel file ends with "orientation": the skin,
    // then the accent, go to the controls, and the QML canvas reloads. A
    // reset asks the QML canvas to reset, then to reload.
    void canvasAsksTheHost()
    {
        FakePanelHost host;
        CCanvas canvas;
        canvas.setModel(&host);
        for (const auto &entry : QList<QPair<QString, QString>>{{"skin", "Dark"}, {"accent", "Red"}}) {
            QString key = entry.first;
            canvas.processAttributes(key, entry.second);
        }
        canvas.terminateAttributes(QStringLiteral("orientation"));
        QCOMPARE(host.calls, QStringList({"skin Dark", "skin Red", "updateSkin", "reloadCanvas"}));

        host.calls.clear();
        canvas.reset();
        QCOMPARE(host.calls, QStringList({"resetCanvas", "reloadCanvas"}));

        host.calls.clear();
        canvas.setModel(nullptr);
        canvas.reset();
        canvas.doSkin();
        canvas.reload();
        QVERIFY(host.calls.isEmpty());
    }

    // A panel link's jump and a press inside a region ask the host for the
    // linked panel, once, after the jump delay.
    void linksSelectTheirPanel_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("panel link") << "panellink";
        QTest::newRow("region") << "region";
    }

    void linksSelectTheirPanel()
    {
        QFETCH(QString, keyword);
        FakePanelHost host;
        WidgetScene scene;
        CControl control;
        control.setModel(&host);
        WWidget *widget = scene.create(keyword);
        QVERIFY(widget);
        widget->setParent(&control);
        widget->setType(keyword);
        for (const auto &entry : QList<QPair<QString, QString>>{
                 {"x", "0"}, {"y", "0"}, {"width", "100"}, {"height", "80"}, {"path", "..\\Demo\\Mixer"}})
            process(widget, entry.first, entry.second);
        if (keyword == QLatin1String("region"))
            process(widget, QStringLiteral("polygon"), QStringLiteral("0,0 200,0 200,200 0,200"));

        if (auto *link = qobject_cast<WPanelLink *>(widget)) {
            link->selectPanel();
        } else {
            auto *region = qobject_cast<WRegion *>(widget);
            QVERIFY(region);
            QVERIFY(region->outputPressed(50, 40));
        }
        const QStringList expected{QStringLiteral("select ..\\Demo\\Mixer")};
        QTRY_COMPARE_WITH_TIMEOUT(host.calls, expected, patience());
        // The jump timer has fired and is not running again: no second call.
        if (auto *link = qobject_cast<WPanelLink *>(widget))
            QVERIFY(!link->isJumpPending());
        else
            QVERIFY(!qobject_cast<WRegion *>(widget)->isJumpPending());
        QVERIFY(waitPastTimersDueWithin(qMax(WPanelLink::JumpInterval, WRegion::JumpInterval)));
        QCOMPARE(host.calls, expected);
    }

    // A connection-status button shows the host's indicator at once and again
    // on every change the host announces.
    void statusButtonFollowsTheHostsIndicator()
    {
        FakePanelHost host;
        host.indicatorPath = QStringLiteral("../../images/skins/Light/indicator_ylw.png");
        WidgetScene scene;
        CControl control;
        control.setModel(&host);
        auto *button = qobject_cast<WButton *>(scene.create(QStringLiteral("button")));
        QVERIFY(button);
        button->setParent(&control);
        process(button, QStringLiteral("action"), QStringLiteral("showConnectionStatus"));
        auto *root = qobject_cast<QQuickItem *>(button->getWidget());
        QVERIFY(root);

        button->connectModelSignalSlots(&host);
        QVERIFY(root->property("isPartialStateActive").toBool());
        QVERIFY(!root->property("checked").toBool());

        host.indicatorPath = QStringLiteral("../../images/skins/Light/indicator_grn.png");
        emit host.changedStatusIndicator();
        QVERIFY(!root->property("isPartialStateActive").toBool());
        QVERIFY(root->property("checked").toBool());

        // Without a model the button keeps what it shows.
        control.setModel(nullptr);
        host.indicatorPath = QStringLiteral("../../images/skins/Light/indicator_red.png");
        emit host.changedStatusIndicator();
        QVERIFY(root->property("checked").toBool());
    }
};

VANTOR_TEST_MAIN(TestMPanelHost)
#include "tst_MPanelHost.moc"
