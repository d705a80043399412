#include "DeviceStatus/DQmlDeviceStatusDialog.h"

#include "DeviceStatus/DeviceStatusInterfaceObject.h"

#include <QDebug>
#include <QQmlContext>

namespace {
const int RefreshIntervalMs = 10000;
}

DQmlDeviceStatusDialog::DQmlDeviceStatusDialog(QObject *parent) : QObject(parent)
{
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshIntervalMs);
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
    qDebug() << "Device Status Dialog DoModal called.";
    m_devices.clear();
    for (DeviceStatusInterfaceObject *device : devices)
        m_devices.append(device);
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

void DQmlDeviceStatusDialog::closeDeviceStatusDialog()
{
    m_refreshTimer.stop();
    m_open = false;
}

void DQmlDeviceStatusDialog::initializeModel()
{
    // The list models of the dashboard view come with the dashboard itself.
}

void DQmlDeviceStatusDialog::initializeUI()
{
    // The dashboard's own QML view comes with the dashboard itself; until then
    // opening it only marks it open.
    m_open = true;
}
