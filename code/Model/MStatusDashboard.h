#pragma once

#include "DeviceStatus/DQmlDeviceStatusDialog.h"

#include <QList>
#include <QString>

class DeviceStatusInterfaceObject;
class MModel;

// The device status dashboard of the model: one status object for every
// device the dashboard lists, and the dialog that shows them. The model owns
// it and offers its operations under their own names.
class MStatusDashboard
{
public:
    explicit MStatusDashboard(MModel &model);

    // Lists the status objects of the devices of the hardware tree that the
    // dashboard shows, making those not made yet.
    void populateDeviceStatusArrayList();
    // Whether any device is shown (the tool bar's dashboard icon).
    bool shouldDisplayDeviceStatusDashboard();
    // Shows the dashboard over the model's QML context.
    bool displayDeviceStatusDashboard();
    // Forgets the listed devices (their hardware tree goes).
    void clear() { m_statusDevices.clear(); }

    QList<DeviceStatusInterfaceObject *> getDeviceStatusList() const { return m_statusDevices; }
    DQmlDeviceStatusDialog *getStatusDialog() { return &m_statusDialog; }

private:
    MModel &m_model;
    QList<DeviceStatusInterfaceObject *> m_statusDevices;
    DQmlDeviceStatusDialog m_statusDialog;
};
