/*
 * Builds the dashboard's list of device status objects from the chassis nodes the hardware root
 * offers for the health dashboard, and shows that list in the status dialog. Both the tool bar
 * check and the display rebuild the list first, so each sees the hardware tree as it is now.
 * Status objects are made as children of their chassis and are found again on later rebuilds
 * instead of being made twice.
 */
#include "Model/MStatusDashboard.h"

#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Model/MModel.h"
#include "Protocol/PVXQProtocol.h"

#include <QQmlContext>

namespace {

const char *const DashboardView = "qrc:/qml/objects/deviceStatusObjects/QmlDeviceStatusRootView.qml";

} // namespace

MStatusDashboard::MStatusDashboard(MModel &model) : m_model(model) {}

void MStatusDashboard::populateDeviceStatusArrayList()
{
    // Cleared first so that a missing root or a failed node query leaves an empty list, which
    // makes shouldDisplayDeviceStatusDashboard return false.
    m_statusDevices.clear();
    HRoot *root = m_model.getHardwareRoot();
    if (!root)
        return;
    QList<HNode *> nodes;
    if (!root->getNodeListForHealthDashBoard(&nodes))
        return;
    for (HNode *node : nodes) {
        HChassis *chassis = node ? node->asChassis() : nullptr;
        if (!chassis)
            continue;
        // One status object per device for the life of the panel: the tool
        // bar asks again on every rebuild, and a refresh may be running.
        auto *device =
            chassis->findChild<DeviceStatusInterfaceObject *>(QString(), Qt::FindDirectChildrenOnly);
        if (device) {
            m_statusDevices.append(device);
            continue;
        }
        device = new DeviceStatusInterfaceObject(chassis);
        if (chassis->isVxqChassis()) {
            PVXQProtocol *protocol = chassis->getVXQProtocol();
            if (!protocol) {
                // A VXQ chassis without its protocol gets no status object. The one just made is
                // deleted so the next rebuild's findChild does not pick it up half set.
                delete device;
                continue;
            }
            device->setDeviceType(QStringLiteral("VXQ"));
            device->setProtocol(protocol);
        } else {
            device->setDeviceType(chassis->getPlatform());
            device->setProtocol(chassis->getProtocol());
        }
        device->setDisplayTitle(chassis->getLabel());
        device->setIpAddress(chassis->getIPAddress());
        m_statusDevices.append(device);
    }
}

bool MStatusDashboard::shouldDisplayDeviceStatusDashboard()
{
    populateDeviceStatusArrayList();
    return !m_statusDevices.isEmpty();
}

bool MStatusDashboard::displayDeviceStatusDashboard()
{
    populateDeviceStatusArrayList();
    QQmlContext *context = m_model.getContext();
    // Without a context the controller property is not published, but the dialog is still given
    // the path and the null context and run.
    if (context)
        context->setContextProperty(QStringLiteral("deviceStatusController"), &m_statusDialog);
    m_statusDialog.setPath(QString::fromLatin1(DashboardView));
    m_statusDialog.setContext(context);
    return m_statusDialog.doModal(m_statusDevices);
}
