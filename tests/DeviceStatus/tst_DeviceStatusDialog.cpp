#include "DataPictureUrl.h"
#include "DeviceStatus/DQmlDeviceStatusDialog.h"
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "EventMarkers.h"
#include "ItemSearch.h"
#include "Protocol/PProtocol.h"
#include "TestEnvironment.h"
#include "Transforms/TText.h"
#include "Utilities/USettings.h"
#include "Views/VModeManager.h"

#include <QApplication>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <cmath>

#include <memory>
#include <vector>

using Device = DeviceStatusInterfaceObject;

namespace {
const int WaitMs = patience(10000);
constexpr int ShortMs = 200;

// An array protocol that keeps every request until the test answers it, so
// the test decides when each device ends its refresh.
class HeldProtocol : public PProtocol
{
public:
    bool send(TTransform *transform) override
    {
        hold(qobject_cast<TText *>(transform));
        return true;
    }
    bool send(QList<TTransform *> transforms) override
    {
        for (TTransform *transform : transforms)
            hold(qobject_cast<TText *>(transform));
        return true;
    }
    QString getProtocolName() override { return QStringLiteral("KA24"); }

    int sentOfType(int type) const { return sentTypes.count(type); }

    // Answers every held request of `type` from the event loop; a network
    // error on the module count ends the device's refresh.
    void answer(int type, const QString &errorText)
    {
        for (const QPointer<TText> &text : qAsConst(held)) {
            if (!text || text->getRequestType() != type)
                continue;
            QPointer<TText> guard = text;
            QTimer::singleShot(0, [guard, errorText]() {
                if (!guard)
                    return;
                guard->setReplyPrefix(QString());
                guard->setErrorText(errorText);
                QString reply =
                    errorText.isEmpty() ? QStringLiteral("OK") : QStringLiteral("Timeout occoured");
                guard->setReplyData(reply);
            });
        }
    }
    void endRefresh() { answer(1, QStringLiteral("IDS_NETWORK_ERROR")); }

    QList<int> sentTypes;
    QList<QPointer<TText>> held;

private:
    void hold(TText *text)
    {
        if (!text)
            return;
        // An amplifier's fetch text belongs to its protocol, as it does to
        // the real one.
        if (!text->parent())
            text->setParent(this);
        sentTypes.append(text->getRequestType());
        held.append(text);
    }
};

// Arrays on held protocols, as the model hands them to the dashboard.
struct Arrays
{
    explicit Arrays(int count)
    {
        for (int i = 0; i < count; ++i) {
            protocols.push_back(std::make_unique<HeldProtocol>());
            auto device = std::make_unique<Device>();
            device->setDeviceType("KA24");
            device->setProtocol(protocols.back().get());
            device->setDisplayTitle(QStringLiteral("Array %1").arg(i + 1));
            device->setIpAddress(QStringLiteral("127.0.0.%1").arg(i + 2));
            list.append(device.get());
            devices.push_back(std::move(device));
        }
    }
    int fetches(int index) const { return protocols[index]->sentOfType(1); }
    void endAll()
    {
        for (auto &protocol : protocols)
            protocol->endRefresh();
    }
    std::vector<std::unique_ptr<HeldProtocol>> protocols;
    std::vector<std::unique_ptr<Device>> devices;
    QList<Device *> list;
};

// The skin colours the dashboard takes from the interface object.
class SkinColours : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor statusBarColor MEMBER statusBarColor CONSTANT)
    Q_PROPERTY(QColor statusBarShadow MEMBER statusBarShadow CONSTANT)
    Q_PROPERTY(QColor statusBarTextColor MEMBER statusBarTextColor CONSTANT)

public:
    QColor statusBarColor{"#F3F3F3"};
    QColor statusBarShadow{"#19231F20"};
    QColor statusBarTextColor{"#000000"};
};

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double contrastRatio(const QColor &first, const QColor &second)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

void setPollingSwitch(bool on)
{
    USettings::setValue(USettings::Store::Dashboard, QString::fromLatin1(USettings::KeyDashboardPolling), on);
}

// A dialog with short waits in place of the 10 s poll and the 6 s follow-up.
std::unique_ptr<DQmlDeviceStatusDialog> shortDialog()
{
    auto dialog = std::make_unique<DQmlDeviceStatusDialog>();
    dialog->setPollingInterval(ShortMs);
    dialog->setRebootRefreshDelay(ShortMs);
    return dialog;
}

bool openAndComplete(DQmlDeviceStatusDialog &dialog, Arrays &arrays)
{
    dialog.doModal(arrays.list);
    QSignalSpy completed(&dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
    arrays.endAll();
    return completed.wait(WaitMs) && !dialog.getIsReloading();
}
} // namespace

class TestDeviceStatusDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { setPollingSwitch(false); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void qmlInterfaceAndDefaults()
    {
        DQmlDeviceStatusDialog dialog;
        // The application's periods: the 10 s auto-refresh and the 6 s
        // follow-up after a reboot.
        QCOMPARE(dialog.pollingInterval(), 10000);
        QCOMPARE(dialog.rebootRefreshDelay(), 6000);

        // What the QML reads and writes, through the property system as the
        // QML does: the popup flag is written, changes once per change.
        QSignalSpy popup(&dialog, &DQmlDeviceStatusDialog::isRebootDialogOpenChanged);
        QVERIFY(dialog.setProperty("isRebootDialogOpen", true));
        QVERIFY(dialog.setProperty("isRebootDialogOpen", true));
        QVERIFY(dialog.getIsRebootDialogOpen());
        QVERIFY(dialog.setProperty("isRebootDialogOpen", false));
        QCOMPARE(popup.count(), 2);
        QCOMPARE(dialog.property("m_isReloading"), QVariant(false));
        QVERIFY(!dialog.setProperty("m_isReloading", true)); // only the dialog changes it
        QVERIFY(!dialog.getIsReloading());

        // The switch is read from the store, default off, as the QML asks for it.
        bool on = true;
        QVERIFY(QMetaObject::invokeMethod(&dialog, "getCurrentPollingSwitchState", Q_RETURN_ARG(bool, on)));
        QVERIFY(!on);
        setPollingSwitch(true);
        QVERIFY(QMetaObject::invokeMethod(&dialog, "getCurrentPollingSwitchState", Q_RETURN_ARG(bool, on)));
        QVERIFY(on);
    }

    void openRefreshesEveryDeviceAndCompletesOnce()
    {
        Arrays arrays(2);
        DQmlDeviceStatusDialog dialog;
        QSignalSpy reloading(&dialog, &DQmlDeviceStatusDialog::isReloadingChanged);
        QSignalSpy completed(&dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QSignalSpy updated(&dialog, &DQmlDeviceStatusDialog::lastUpdatedTimeChanged);
        QVERIFY(dialog.doModal(arrays.list));
        QVERIFY(dialog.getIsReloading());
        QCOMPARE(reloading.count(), 1);
        QCOMPARE(arrays.fetches(0), 1);
        QCOMPARE(arrays.fetches(1), 1);
        QCOMPARE(dialog.getProxyModel()->sourceModel()->rowCount(), 2);

        arrays.protocols[0]->endRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(arrays.devices[0]->getDeviceStatus(), Device::DeviceUnreachable, WaitMs);
        QVERIFY(dialog.getIsReloading());
        QCOMPARE(completed.count(), 0);

        arrays.protocols[1]->endRefresh();
        QVERIFY(completed.wait(WaitMs));
        QVERIFY(!dialog.getIsReloading());
        QCOMPARE(reloading.count(), 2);
        QCOMPARE(updated.count(), 1);
        QVERIFY(dialog.getLastUpdatedTime().startsWith("Last updated at: "));
        // Switch off: no auto-refresh is scheduled.
        QVERIFY(!dialog.isPollingTimerActive());
        QCoreApplication::processEvents();
        QCOMPARE(completed.count(), 1);
    }

    void blockedRefresh_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("popupOpen");
        QTest::addColumn<bool>("retried");
        QTest::newRow("switch off, no popup: dropped") << false << false << false;
        QTest::newRow("switch on: retried") << true << false << true;
        QTest::newRow("popup open: retried") << false << true << true;
    }

    // A refresh asked for while one runs (or while the reboot popup is open)
    // sends nothing; it is retried later only when the switch or popup asks.
    void blockedRefresh()
    {
        QFETCH(bool, switchOn);
        QFETCH(bool, popupOpen);
        QFETCH(bool, retried);
        setPollingSwitch(switchOn);
        Arrays arrays(1);
        auto dialog = shortDialog();
        dialog->doModal(arrays.list);
        if (popupOpen) {
            QSignalSpy completed(dialog.get(), &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
            arrays.endAll();
            QVERIFY(completed.wait(WaitMs));
            dialog->setIsRebootDialogOpen(true);
        }
        dialog->refreshDataNow();
        QCOMPARE(arrays.fetches(0), 1);
        QCOMPARE(dialog->isPollingTimerActive(), retried);
        if (popupOpen) {
            // Closing the popup lets the retry through.
            dialog->setIsRebootDialogOpen(false);
            QTRY_COMPARE_WITH_TIMEOUT(arrays.fetches(0), 2, WaitMs);
        }
    }

    void autoRefreshFollowsTheStoredSwitch()
    {
        setPollingSwitch(true);
        Arrays arrays(1);
        auto dialog = shortDialog();
        QVERIFY(openAndComplete(*dialog, arrays));
        QVERIFY(dialog->isPollingTimerActive());
        QTRY_COMPARE_WITH_TIMEOUT(arrays.fetches(0), 2, WaitMs);
        QVERIFY(dialog->getIsReloading());

        // Switched off in the store: the running refresh completes and no
        // further refresh is scheduled.
        setPollingSwitch(false);
        QSignalSpy completed(dialog.get(), &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        arrays.endAll();
        QVERIFY(completed.wait(WaitMs));
        QVERIFY(!dialog->isPollingTimerActive());
    }

    void rebootSendsOneRequestAndRefreshesAfterwards_data()
    {
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<bool>("success");
        QTest::newRow("answered") << QString() << true;
        QTest::newRow("network error") << QString("IDS_NETWORK_ERROR") << false;
    }

    void rebootSendsOneRequestAndRefreshesAfterwards()
    {
        QFETCH(QString, errorText);
        QFETCH(bool, success);
        Arrays arrays(2);
        auto dialog = shortDialog();
        QVERIFY(openAndComplete(*dialog, arrays));
        QSignalSpy succeeded(dialog.get(), &DQmlDeviceStatusDialog::deviceRebootedSuccessfully);
        QSignalSpy failed(dialog.get(), &DQmlDeviceStatusDialog::deviceRebootingFailed);

        dialog->rebootDevice(arrays.devices[1].get());
        QCOMPARE(arrays.protocols[1]->sentOfType(34), 1);
        QCOMPARE(arrays.protocols[0]->sentOfType(34), 0);
        arrays.protocols[1]->answer(34, errorText);
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count() + failed.count(), 1, WaitMs);
        QCOMPARE(succeeded.count(), success ? 1 : 0);
        QCOMPARE(failed.count(), success ? 0 : 1);

        // The follow-up refresh reaches every device once.
        QTRY_COMPARE_WITH_TIMEOUT(arrays.fetches(0), 2, WaitMs);
        QCOMPARE(arrays.fetches(1), 2);
        QCOMPARE(arrays.protocols[1]->sentOfType(34), 1);
    }

    void rebootOfAForeignDeviceIsIgnored()
    {
        Arrays shown(1);
        Arrays other(1);
        DQmlDeviceStatusDialog dialog;
        dialog.doModal(shown.list);
        dialog.rebootDevice(other.devices[0].get());
        dialog.rebootDevice(nullptr);
        QCOMPARE(other.protocols[0]->sentOfType(34), 0);
    }

    // Closing within the follow-up wait cancels it; reopening starts clean.
    void closeDuringFollowUpAndReopen()
    {
        Arrays arrays(1);
        auto dialog = shortDialog();
        dialog->setRebootRefreshDelay(3 * ShortMs);
        QVERIFY(openAndComplete(*dialog, arrays));
        dialog->rebootDevice(arrays.devices[0].get());
        QSignalSpy succeeded(dialog.get(), &DQmlDeviceStatusDialog::deviceRebootedSuccessfully);
        arrays.protocols[0]->answer(34, QString());
        QVERIFY(succeeded.wait(WaitMs));
        QVERIFY(dialog->isRebootRefreshPending());

        dialog->closeDeviceStatusDialog();
        QVERIFY(!dialog->isOpen());
        QVERIFY(!dialog->isRebootRefreshPending());
        QVERIFY(!dialog->getIsReloading());
        QVERIFY(dialog->getDeviceList().isEmpty());

        // Reopened while a refresh of the last opening was still running.
        QVERIFY(dialog->doModal(arrays.list));
        QCOMPARE(arrays.fetches(0), 2);
        QVERIFY(dialog->getIsReloading());
        dialog->closeDeviceStatusDialog();
        QVERIFY(openAndComplete(*dialog, arrays));
        QCOMPARE(arrays.fetches(0), 3);
        // The cancelled follow-up never comes: its timer is off, and any
        // timer of the dialog as long as the follow-up delay has had its turn.
        QVERIFY(!dialog->isRebootRefreshPending());
        QVERIFY(waitPastTimersDueWithin(dialog->rebootRefreshDelay()));
        QCOMPARE(arrays.fetches(0), 3);
        QVERIFY(!dialog->getIsReloading());
    }

    void refreshEndsWithoutDevices()
    {
        Arrays arrays(2);
        DQmlDeviceStatusDialog dialog;
        dialog.doModal(arrays.list);
        QSignalSpy completed(&dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        // A device that goes away mid-refresh counts as ended.
        arrays.list.clear();
        arrays.devices[1].reset();
        arrays.protocols[0]->endRefresh();
        QVERIFY(completed.wait(WaitMs));
        QCOMPARE(dialog.getDeviceList().size(), 1);

        // An empty list never leaves the dashboard reloading.
        QList<Device *> none;
        dialog.doModal(none);
        QSignalSpy completedEmpty(&dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        dialog.refreshDataNow();
        QCOMPARE(completedEmpty.count(), 1);
        QVERIFY(!dialog.getIsReloading());
    }

    // A fault row explains itself in red, a warning row in the warning colour.
    void errorRowTextColours_data()
    {
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<QColor>("textColour");
        QTest::newRow("fault") << "red" << QColor("#cf000f");
        QTest::newRow("warning") << "yellow" << QColor("#f5c122");
    }
    void errorRowTextColours()
    {
        QFETCH(QString, indicator);
        QTest::failOnWarning(QRegularExpression(".*"));
        QQmlEngine engine;
        QQmlComponent component(
            &engine, QUrl("qrc:/qml/objects/deviceStatusObjects/QmlDeviceFeaturesRowTypeErrorIndicator.qml"));
        std::unique_ptr<QObject> row(component.createWithInitialProperties(
            {{"displayName", "Warning at Module: 1"},
             {"errorDisplayValue", "Temperature Warning (80-95 degree Celsius)"},
             {"indicatorColor", indicator}}));
        QVERIFY2(row, qPrintable(component.errorString()));
        auto *text = row->findChild<QQuickItem *>("errorText");
        QVERIFY(text);
        QTEST(text->property("color").value<QColor>(), "textColour");
    }

    // The root view in a real engine: the family card with its doughnut,
    // the refresh state, the detail page in its two layouts (the devices are
    // unreachable, so the split view shows their message and picture) and
    // closing through its own button.
    void rootViewFollowsTheRefresh_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("list");
        QTest::newRow("list layout") << 768 << "deviceList";
        QTest::newRow("split layout") << 1024 << "splitDeviceList";
    }

    void rootViewFollowsTheRefresh()
    {
        QFETCH(int, width);
        QFETCH(QString, list);
        QTest::failOnWarning(QRegularExpression(".*"));
        QQmlEngine engine;
        QQuickItem canvas;
        canvas.setSize(QSizeF(width, 700));
        VModeManager::instance()->setQMLCanvas(&canvas);
        SkinColours skin;
        engine.rootContext()->setContextProperty("intrf", &skin);
        Arrays arrays(2);
        DQmlDeviceStatusDialog dialog;
        engine.rootContext()->setContextProperty("deviceStatusController", &dialog);
        dialog.setPath("qrc:/qml/objects/deviceStatusObjects/QmlDeviceStatusRootView.qml");
        dialog.setContext(engine.rootContext());
        dialog.doModal(arrays.list);
        QPointer<QObject> view = dialog.getQmlObject();
        QVERIFY(view);
        QCOMPARE(VModeManager::instance()->getObject(), view.data());
        QCOMPARE(view->property("visible").toBool(), true);
        auto *card = view->findChild<QQuickItem *>("ka24Card");
        QVERIFY(card && card->isVisible());
        QVERIFY(!view->findChild<QQuickItem *>("vxqCard")->isVisible());
        QCOMPARE(card->findChild<QObject *>("countText")->property("text").toString(),
                 QString("2 arrays discovered"));
        auto *refresh = view->findChild<QObject *>("refreshButton");
        QVERIFY(refresh);
        QCOMPARE(refresh->property("visible").toBool(), false);
        QCOMPARE(view->findChild<QObject *>("busyIndicator")->property("visible").toBool(), true);

        QSignalSpy completed(&dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        arrays.endAll();
        QVERIFY(completed.wait(WaitMs));
        QCOMPARE(refresh->property("visible").toBool(), true);
        QVERIFY(view->findChild<QObject *>("lastUpdatedLabel")
                    ->property("text")
                    .toString()
                    .startsWith("Last updated at: "));
        auto *legend = card->findChild<QQuickItem *>("legendLines");
        QVERIFY(legend);
        QCOMPARE(legend->property("count").toInt(), 1);

        // The family's detail page.
        QVERIFY(QMetaObject::invokeMethod(view, "showDetails", Q_ARG(QVariant, "KA24"),
                                          Q_ARG(QVariant, "KA24 Details")));
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QQuickItem *>(list), WaitMs);
        auto *devices = view->findChild<QQuickItem *>(list);
        QTRY_COMPARE_WITH_TIMEOUT(devices->property("count").toInt(), 2, WaitMs);
        QCOMPARE(view->findChild<QObject *>("closeButton")->property("text").toString(), QString("Back"));
        QCOMPARE(dialog.getProxyModel()->rowCount(), 2);
        // Every card's status text reads on its header, selected or not.
        auto *cards = devices->property("contentItem").value<QQuickItem *>();
        QVERIFY(cards);
        int checked = 0;
        for (QQuickItem *card : cards->childItems()) {
            auto *state = card->findChild<QQuickItem *>("cardNetworkState");
            auto *header = card->findChild<QQuickItem *>("cardHeader");
            if (!state || !header)
                continue;
            const double ratio = contrastRatio(state->property("color").value<QColor>(),
                                               header->property("color").value<QColor>());
            QVERIFY2(ratio >= 4.5,
                     qPrintable(state->property("text").toString() + " " + QString::number(ratio)));
            ++checked;
        }
        QCOMPARE(checked, 2);
        if (list == "splitDeviceList") {
            auto *message = view->findChild<QQuickItem *>("splitMessageText");
            QVERIFY(message && message->isVisible());
            QCOMPARE(
                message->property("text").toString(),
                QString("Unable to connect to the device. Please check network settings or try again later"));
            auto *image = view->findChild<QQuickItem *>("splitMessageImage");
            QCOMPARE(image->property("source").toUrl(), QUrl("qrc:/images/warning.png"));
            QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, patience()); // Image.Ready

            // The selected card's status ("Device Unreachable", light grey
            // like "Restart Required") reads on the selection colour.
            auto *selected = devices->property("currentItem").value<QQuickItem *>();
            QVERIFY(selected && selected->property("isSelected").toBool());
            auto *header = selected->findChild<QQuickItem *>("cardHeader");
            auto *state = selected->findChild<QQuickItem *>("cardNetworkState");
            QCOMPARE(state->property("text").toString(), QString("Device Unreachable"));
            const QColor background = header->property("color").value<QColor>();
            QCOMPARE(background, QColor("#d6ecfa"));
            const double ratio = contrastRatio(state->property("color").value<QColor>(), background);
            QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        }

        // Back to the families, then Close.
        QMetaObject::invokeMethod(view->findChild<QObject *>("closeButton"), "clicked");
        QCOMPARE(view->findChild<QObject *>("closeButton")->property("text").toString(), QString("Close"));
        QMetaObject::invokeMethod(view->findChild<QObject *>("closeButton"), "clicked");
        QVERIFY(!dialog.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!view, WaitMs);
        QVERIFY(!VModeManager::instance()->getObject());
        VModeManager::instance()->setQMLCanvas(nullptr);
    }

    // The most devices a design holds beside its processor (128 arrays and
    // 127 amplifiers), in the root view in a real engine: the opening starts
    // a few fetches in its own turn and the rest in the turns after it, each
    // device's once; devices that end their refresh together (all
    // unreachable at once) update the list and its doughnuts once, not once
    // per device, and every device keeps the row model its card shows.
    void largestDesignOpensAFewDevicesATurn()
    {
        QTest::failOnWarning(QRegularExpression(".*"));
        QQmlEngine engine;
        QQuickItem canvas;
        canvas.setSize(QSizeF(768, 700));
        VModeManager::instance()->setQMLCanvas(&canvas);
        SkinColours skin;
        engine.rootContext()->setContextProperty("intrf", &skin);
        Arrays arrays(255);
        for (int i = 128; i < 255; ++i)
            arrays.devices[i]->setDeviceType("VXQ");
        DQmlDeviceStatusDialog dialog;
        engine.rootContext()->setContextProperty("deviceStatusController", &dialog);
        dialog.setPath("qrc:/qml/objects/deviceStatusObjects/QmlDeviceStatusRootView.qml");
        dialog.setContext(engine.rootContext());
        DeviceStatusProxyListModel *proxy = dialog.getProxyModel();
        QSignalSpy resets(proxy, &QAbstractItemModel::modelReset);
        QSignalSpy slices(proxy, &DeviceStatusProxyListModel::sliceDataChanged);
        QVERIFY(dialog.doModal(arrays.list));
        QVERIFY(dialog.getQmlObject());
        const auto fetched = [&arrays]() {
            int devices = 0;
            for (int i = 0; i < 255; ++i)
                devices += arrays.fetches(i) == 1 ? 1 : 0;
            return devices;
        };
        // At most 16 in the opening's own turn.
        QVERIFY2(fetched() <= 16, qPrintable(QString::number(fetched())));
        QCOMPARE(arrays.fetches(0), 1);
        QTRY_COMPARE_WITH_TIMEOUT(fetched(), 255, WaitMs);
        // The list update that shows the last of them as connecting.
        QVERIFY(waitPastTimersDueWithin(0));
        QVERIFY(resets.count() >= 1);
        QVERIFY(slices.count() >= 1);
        resets.clear();
        slices.clear();
        auto *list = qobject_cast<DeviceStatusDeviceListModel *>(proxy->sourceModel());
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 255);
        QList<QObject *> rowModels;
        for (int row = 0; row < 255; ++row)
            rowModels.append(
                list->index(row, 0).data(DeviceStatusDeviceListModel::ChildModelRole).value<QObject *>());

        // Every answer comes in the same turn of the event loop.
        QSignalSpy completed(&dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        arrays.endAll();
        QVERIFY(completed.wait(WaitMs));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(slices.count(), 1);
        auto *card = dialog.getQmlObject()->findChild<QQuickItem *>("ka24Card");
        QVERIFY(card);
        QCOMPARE(card->findChild<QQuickItem *>("legendLines")->property("count").toInt(), 1);
        int kept = 0;
        for (int row = 0; row < 255; ++row) {
            QObject *model =
                list->index(row, 0).data(DeviceStatusDeviceListModel::ChildModelRole).value<QObject *>();
            kept += model && model == rowModels.at(row) ? 1 : 0;
        }
        QCOMPARE(kept, 255);
        QPointer<QObject> view = dialog.getQmlObject();
        dialog.closeDeviceStatusDialog();
        QTRY_VERIFY_WITH_TIMEOUT(!view, WaitMs);
        VModeManager::instance()->setQMLCanvas(nullptr);
    }

    void chassisLabelsShowAsNames_data() { rootViewFollowsTheRefresh_data(); }

    // A chassis label is a name from the design project: the cards show it
    // as it is written, markup and pictures included, never as styled text
    // that decodes a picture it names.
    void chassisLabelsShowAsNames()
    {
        QFETCH(int, width);
        QFETCH(QString, list);
        QTest::failOnWarning(QRegularExpression(".*"));
        QQmlEngine engine;
        QQuickItem canvas;
        canvas.setSize(QSizeF(width, 700));
        VModeManager::instance()->setQMLCanvas(&canvas);
        SkinColours skin;
        engine.rootContext()->setContextProperty("intrf", &skin);
        Arrays arrays(2);
        const QString picture = QStringLiteral("<img src=\"%1\" width=\"600\" height=\"400\">")
                                    .arg(dataPictureUrl(Qt::red, QSize(60, 40)));
        const QString label = picture + QStringLiteral("<b>Stage</b>");
        for (Device *device : arrays.list)
            device->setDisplayTitle(label);
        DQmlDeviceStatusDialog dialog;
        engine.rootContext()->setContextProperty("deviceStatusController", &dialog);
        dialog.setPath("qrc:/qml/objects/deviceStatusObjects/QmlDeviceStatusRootView.qml");
        dialog.setContext(engine.rootContext());
        QVERIFY(openAndComplete(dialog, arrays));
        QPointer<QObject> view = dialog.getQmlObject();
        QVERIFY(view);
        QVERIFY(QMetaObject::invokeMethod(view, "showDetails", Q_ARG(QVariant, "KA24"),
                                          Q_ARG(QVariant, "KA24 Details")));
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QQuickItem *>(list), WaitMs);
        auto *devices = view->findChild<QQuickItem *>(list);
        QTRY_COMPARE_WITH_TIMEOUT(devices->property("count").toInt(), 2, WaitMs);
        auto *cards = devices->property("contentItem").value<QQuickItem *>();
        QVERIFY(cards);
        QList<QQuickItem *> titles;
        for (QQuickItem *card : cards->childItems()) {
            if (QQuickItem *title = findItem(card, "cardTitle"))
                titles.append(title);
        }
        QCOMPARE(titles.size(), 2);
        if (list == "splitDeviceList") {
            titles.append(findItemInTrees(view, "splitTitle"));
            QVERIFY(titles.last());
        }
        for (QQuickItem *title : titles) {
            QCOMPARE(title->property("text").toString(), label);
            // One line of text, not a picture 400 pixels high.
            QVERIFY2(title->implicitHeight() < 100, qPrintable(QString::number(title->implicitHeight())));
        }
        dialog.closeDeviceStatusDialog();
        QTRY_VERIFY_WITH_TIMEOUT(!view, WaitMs);
        VModeManager::instance()->setQMLCanvas(nullptr);
    }
};

VANTOR_TEST_MAIN(TestDeviceStatusDialog)
#include "tst_DeviceStatusDialog.moc"
