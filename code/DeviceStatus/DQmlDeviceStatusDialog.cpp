#include "DeviceStatus/DQmlDeviceStatusDialog.h"

#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "DeviceStatus/DeviceStatusLog.h"
#include "Utilities/USettings.h"
#include "Views/VModeManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace {
DQmlDeviceStatusDialog::Periods &startPeriods()
{
    static DQmlDeviceStatusDialog::Periods periods;
    return periods;
}
} // namespace

DQmlDeviceStatusDialog::Periods DQmlDeviceStatusDialog::defaultPeriods()
{
    return startPeriods();
}

void DQmlDeviceStatusDialog::setDefaultPeriods(const Periods &periods)
{
    startPeriods() = periods;
}

DQmlDeviceStatusDialog::DQmlDeviceStatusDialog(QObject *parent) : QObject(parent)
{
    const Periods periods = defaultPeriods();
    m_pollingTimer.setSingleShot(true);
    m_pollingTimer.setInterval(periods.pollingMs);
    connect(&m_pollingTimer, &QTimer::timeout, this, &DQmlDeviceStatusDialog::onPollingTimerDispatch);

    // The follow-up after a reboot belongs to the dialog, so closing it
    // cancels the follow-up and a later opening never meets a stale one.
    m_rebootRefreshTimer.setSingleShot(true);
    m_rebootRefreshTimer.setInterval(periods.rebootRefreshMs);
    connect(&m_rebootRefreshTimer, &QTimer::timeout, this, &DQmlDeviceStatusDialog::refreshDataNow);

    m_listUpdate.setSingleShot(true);
    m_listUpdate.setInterval(0);
    connect(&m_listUpdate, &QTimer::timeout, this, [this]() { updateList(getDeviceList()); });
    m_nextFetches.setSingleShot(true);
    m_nextFetches.setInterval(0);
    connect(&m_nextFetches, &QTimer::timeout, this, &DQmlDeviceStatusDialog::fetchNextDevices);
}

DQmlDeviceStatusDialog::~DQmlDeviceStatusDialog()
{
    closeDeviceStatusDialog();
}

void DQmlDeviceStatusDialog::setContext(QQmlContext *context)
{
    m_pContext = context;
}

QQmlContext *DQmlDeviceStatusDialog::getContext() const
{
    return m_pContext.data();
}

bool DQmlDeviceStatusDialog::doModal(QList<DeviceStatusInterfaceObject *> &devices)
{
    qCDebug(lcDashboard) << "Device Status Dialog DoModal called.";
    if (m_open)
        closeDeviceStatusDialog();
    m_devices.clear();
    for (DeviceStatusInterfaceObject *device : devices) {
        if (device)
            m_devices.append(device);
    }
    m_open = true;
    initializeModel();
    initializeUI();
    return true;
}

QList<DeviceStatusInterfaceObject *> DQmlDeviceStatusDialog::getDeviceList() const
{
    QList<DeviceStatusInterfaceObject *> list;
    for (const QPointer<DeviceStatusInterfaceObject> &device : m_devices) {
        if (device)
            list.append(device.data());
    }
    return list;
}

void DQmlDeviceStatusDialog::setIsRebootDialogOpen(bool open)
{
    if (m_isRebootDialogOpen == open)
        return;
    m_isRebootDialogOpen = open;
    emit isRebootDialogOpenChanged();
}

bool DQmlDeviceStatusDialog::getCurrentPollingSwitchState() const
{
    return USettings::value(USettings::Store::Dashboard, QString::fromLatin1(USettings::KeyDashboardPolling),
                            false)
        .toBool();
}

void DQmlDeviceStatusDialog::refreshDataNow()
{
    qCDebug(lcDashboard) << "Device Status dialog ReloadData Requested";
    populateChildItems();
}

void DQmlDeviceStatusDialog::onPollingTimerDispatch()
{
    refreshDataNow();
}

void DQmlDeviceStatusDialog::rebootDevice(DeviceStatusInterfaceObject *object)
{
    // Only a device this dashboard shows can be rebooted from it.
    if (!object || !getDeviceList().contains(object))
        return;
    object->rebootDevice();
}

void DQmlDeviceStatusDialog::closeDeviceStatusDialog()
{
    if (!m_open && !m_qmlObject)
        return;
    for (DeviceStatusInterfaceObject *device : getDeviceList()) {
        disconnect(device, &QObject::destroyed, this, nullptr);
        device->cleanInterfaceObject();
    }
    m_pollingTimer.stop();
    m_rebootRefreshTimer.stop();
    m_listUpdate.stop();
    m_nextFetches.stop();
    m_unfetchedDevices.clear();
    m_isReloading = false;
    m_dataReadyCount = 0;
    m_pendingDevices.clear();

    // The view goes away with its bindings: no one listens to the old view.
    disconnect(this, nullptr, nullptr, nullptr);
    m_isRebootDialogOpen = false;

    if (m_qmlObject) {
        if (auto *item = qobject_cast<QQuickItem *>(m_qmlObject.data()))
            item->setVisible(false);
        m_qmlObject->deleteLater();
        m_qmlObject = nullptr;
        VModeManager::instance()->setObject(nullptr);
    }
    // The models must not keep pointers to devices the panel may delete.
    m_proxyModel.setSourceModel(nullptr);
    m_deviceListModel.setDeviceStatusInterfaceObjectList({}, true);
    m_devices.clear();
    m_open = false;
}

void DQmlDeviceStatusDialog::initializeModel()
{
    if (m_devices.isEmpty())
        return;
    m_proxyModel.setSourceModel(&m_deviceListModel);
    populateChildItems();
}

void DQmlDeviceStatusDialog::initializeUI()
{
    if (!m_pContext || !m_pContext->engine())
        return;
    QQmlEngine *engine = m_pContext->engine();
    if (!m_devices.isEmpty())
        m_pContext->setContextProperty(QStringLiteral("deviceStatusListProxyModel"), &m_proxyModel);

    QQmlComponent component(engine, QUrl(m_path));
    QObject *object = component.create(m_pContext.data());
    m_qmlObject = object;
    if (object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        object->setProperty("visible", true);
        VModeManager *modes = VModeManager::instance();
        if (auto *item = qobject_cast<QQuickItem *>(object))
            item->setParentItem(qobject_cast<QQuickItem *>(modes->getQMLCanvas()));
        modes->setObject(object);
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &DQmlDeviceStatusDialog::closeDeviceStatusDialog, Qt::UniqueConnection);
    }
    qCDebug(lcDashboard) << "component status" << component.status();
    if (component.status() == QQmlComponent::Error)
        qCWarning(lcDashboard) << "Error loading component:" << component.errorString();
}

void DQmlDeviceStatusDialog::populateChildItems()
{
    m_pollingTimer.stop();
    if (!m_open)
        return;
    if (!m_isReloading && !m_isRebootDialogOpen) {
        m_isReloading = true;
        emit isReloadingChanged();
        m_dataReadyCount = 0;
        const QList<DeviceStatusInterfaceObject *> devices = getDeviceList();
        m_pendingDevices.clear();
        m_unfetchedDevices.clear();
        for (DeviceStatusInterfaceObject *device : devices) {
            m_pendingDevices.insert(device);
            m_unfetchedDevices.append(device);
            // A device deleted mid-refresh would otherwise keep the
            // dashboard reloading for ever.
            disconnect(device, &QObject::destroyed, this, nullptr);
            connect(device, &QObject::destroyed, this,
                    [this, device]() { markDeviceFinished(device, true); });
        }
        fetchNextDevices();
        updateList(devices);
        if (devices.isEmpty())
            completeRefresh();
        return;
    }
    // Blocked by a running refresh or the reboot popup: retry later, but
    // only when the switch asks for polling or the popup is in the way.
    if ((getCurrentPollingSwitchState() || m_isRebootDialogOpen) && !m_pollingTimer.isActive())
        m_pollingTimer.start();
}

void DQmlDeviceStatusDialog::fetchNextDevices()
{
    // A few devices a turn: starting a fetch opens a connection (an
    // amplifier's starts a thread of its own), and the largest design would
    // otherwise hold the event loop for all of them at once.
    for (int started = 0; started < FetchesPerTurn && !m_unfetchedDevices.isEmpty(); ++started) {
        DeviceStatusInterfaceObject *device = m_unfetchedDevices.takeFirst();
        if (!device)
            continue;
        device->fetchDataForInterfaceObject();
        connect(device, &DeviceStatusInterfaceObject::interfaceObjectDataReady, this,
                &DQmlDeviceStatusDialog::onInterfaceObjectDataReady, Qt::UniqueConnection);
        connect(device, &DeviceStatusInterfaceObject::deviceRebooted, this,
                &DQmlDeviceStatusDialog::onDeviceRebooted, Qt::UniqueConnection);
    }
    // The devices just started show as connecting.
    if (!m_listUpdate.isActive())
        m_listUpdate.start();
    if (!m_unfetchedDevices.isEmpty())
        m_nextFetches.start();
}

void DQmlDeviceStatusDialog::onInterfaceObjectDataReady()
{
    markDeviceFinished(sender(), false);
}

void DQmlDeviceStatusDialog::markDeviceFinished(QObject *device, bool isGone)
{
    // Each device counts once per refresh, however often it signals.
    if (!m_isReloading || !m_pendingDevices.remove(device))
        return;
    ++m_dataReadyCount;
    if (isGone) {
        // A device being destroyed is a plain QObject by now: compare as
        // one. Its row goes at once, before anything could read it.
        QList<DeviceStatusInterfaceObject *> devices = getDeviceList();
        devices.removeIf([device](DeviceStatusInterfaceObject *entry) { return entry == device; });
        updateList(devices);
    } else if (m_pendingDevices.isEmpty()) {
        updateList(getDeviceList());
    } else if (!m_listUpdate.isActive()) {
        // Devices that end together (unreachable amplifiers, arrays at their
        // deadline) make one update of the list, not one each.
        m_listUpdate.start();
    }
    if (m_pendingDevices.isEmpty())
        completeRefresh();
}

void DQmlDeviceStatusDialog::updateList(const QList<DeviceStatusInterfaceObject *> &devices)
{
    m_listUpdate.stop();
    m_proxyModel.setDeviceStatusInterfaceObjectList(devices, true);
}

void DQmlDeviceStatusDialog::completeRefresh()
{
    qCDebug(lcDashboard) << "Fin!!!";
    m_lastUpdatedTime = QStringLiteral("Last updated at: ") +
                        QDateTime::currentDateTime().toString(QStringLiteral("dd MMM yyyy hh:mm AP"));
    m_isReloading = false;
    emit lastUpdatedTimeChanged();
    emit isReloadingChanged();
    emit deviceListReloadingCompleted();
    if (getCurrentPollingSwitchState())
        m_pollingTimer.start();
}

void DQmlDeviceStatusDialog::onDeviceRebooted(bool isSuccess)
{
    if (isSuccess)
        emit deviceRebootedSuccessfully();
    else
        emit deviceRebootingFailed();
    if (m_open)
        m_rebootRefreshTimer.start();
}
