#pragma once

#include "DeviceStatus/ViewModel/DeviceStatusDeviceListModel.h"
#include "DeviceStatus/ViewModel/DeviceStatusProxyListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

class DeviceStatusInterfaceObject;
class QQmlContext;

// The device status dashboard: a QML view laid over the panel that lists the
// design's loudspeaker arrays and networked amplifiers. The model holds one
// and opens it with the current device list. Opening starts a refresh of
// every device; the dashboard refreshes again on request, 6 s after a reboot
// answer and, while the stored auto-refresh switch is on, 10 s after every
// completed refresh. Nothing here blocks: devices answer through signals.
class DQmlDeviceStatusDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString m_lastUpdatedTime READ getLastUpdatedTime NOTIFY lastUpdatedTimeChanged)
    Q_PROPERTY(bool m_isReloading READ getIsReloading NOTIFY isReloadingChanged)
    Q_PROPERTY(bool isRebootDialogOpen READ getIsRebootDialogOpen WRITE setIsRebootDialogOpen NOTIFY
                   isRebootDialogOpenChanged)

public:
    static const int PollingIntervalMs = 10000;
    static const int RebootRefreshDelayMs = 6000;
    // How many devices a refresh starts in one turn of the event loop.
    static const int FetchesPerTurn = 16;

    // The periods a new dashboard starts with. The application keeps the
    // ones above; an end-to-end test shortens them for every dashboard the
    // application makes.
    struct Periods
    {
        int pollingMs = PollingIntervalMs;
        int rebootRefreshMs = RebootRefreshDelayMs;
    };
    static Periods defaultPeriods();
    static void setDefaultPeriods(const Periods &periods);

    explicit DQmlDeviceStatusDialog(QObject *parent = nullptr);
    ~DQmlDeviceStatusDialog() override;

    void setPath(const QString &path) { m_path = path; }
    QString getPath() const { return m_path; }
    void setContext(QQmlContext *context);
    QQmlContext *getContext() const;

    // Takes a copy of the list and shows the dashboard; never blocks.
    bool doModal(QList<DeviceStatusInterfaceObject *> &devices);
    QList<DeviceStatusInterfaceObject *> getDeviceList() const;

    QString getLastUpdatedTime() const { return m_lastUpdatedTime; }
    bool getIsReloading() const { return m_isReloading; }
    bool getIsRebootDialogOpen() const { return m_isRebootDialogOpen; }
    void setIsRebootDialogOpen(bool open);

    bool isOpen() const { return m_open; }
    QObject *getQmlObject() const { return m_qmlObject.data(); }
    DeviceStatusProxyListModel *getProxyModel() { return &m_proxyModel; }
    bool isPollingTimerActive() const { return m_pollingTimer.isActive(); }
    bool isRebootRefreshPending() const { return m_rebootRefreshTimer.isActive(); }

    // Test seams: shorter waits than the 10 s poll and the 6 s reboot follow-up.
    void setPollingInterval(int ms) { m_pollingTimer.setInterval(ms); }
    int pollingInterval() const { return m_pollingTimer.interval(); }
    void setRebootRefreshDelay(int ms) { m_rebootRefreshTimer.setInterval(ms); }
    int rebootRefreshDelay() const { return m_rebootRefreshTimer.interval(); }

    Q_INVOKABLE void closeDeviceStatusDialog();
    Q_INVOKABLE void refreshDataNow();
    Q_INVOKABLE void rebootDevice(DeviceStatusInterfaceObject *object);
    Q_INVOKABLE bool getCurrentPollingSwitchState() const;

public slots:
    void onInterfaceObjectDataReady();
    void onDeviceRebooted(bool isSuccess);
    void onPollingTimerDispatch();

signals:
    void lastUpdatedTimeChanged();
    void isReloadingChanged();
    void deviceListReloadingCompleted();
    void deviceRebootedSuccessfully();
    void deviceRebootingFailed();
    void isRebootDialogOpenChanged();

private:
    void initializeModel();
    void initializeUI();
    void populateChildItems();
    void markDeviceFinished(QObject *device, bool isGone);
    void updateList(const QList<DeviceStatusInterfaceObject *> &devices);
    void fetchNextDevices();
    void completeRefresh();

    QPointer<QObject> m_qmlObject;
    QString m_path;
    QPointer<QQmlContext> m_pContext;
    int m_dataReadyCount = 0;
    // The device objects belong to their chassis.
    QList<QPointer<DeviceStatusInterfaceObject>> m_devices;
    // Devices that have not yet ended the running refresh.
    QSet<QObject *> m_pendingDevices;
    DeviceStatusDeviceListModel m_deviceListModel;
    DeviceStatusProxyListModel m_proxyModel;
    QTimer m_pollingTimer;
    QTimer m_rebootRefreshTimer;
    // The list update that follows devices ending their refresh.
    QTimer m_listUpdate;
    // The devices whose fetch of the running refresh has not started yet,
    // and the turn that starts the next of them.
    QList<QPointer<DeviceStatusInterfaceObject>> m_unfetchedDevices;
    QTimer m_nextFetches;
    bool m_isRebootDialogOpen = false;
    QString m_lastUpdatedTime;
    bool m_isReloading = false;
    bool m_open = false;
};
