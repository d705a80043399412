/*
 * Lists the dashboard devices for the views and gives each row a model of that device's display
 * rows. setDeviceStatusInterfaceObjectList replaces the device list, optionally inside a model
 * reset, and rebuilds a parallel list of row models, so position n in both lists belongs to the
 * same device. Row models are parented to their device and reused across updates.
 */
#include "DeviceStatus/ViewModel/DeviceStatusDeviceListModel.h"

#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "DeviceStatus/ViewModel/DeviceStatusDeviceFeatureListModel.h"

#include <QHash>

DeviceStatusDeviceListModel::DeviceStatusDeviceListModel(QObject *parent) : QAbstractListModel(parent) {}

// Models already destroyed along with their device read as null here, and deleting null does
// nothing.
DeviceStatusDeviceListModel::~DeviceStatusDeviceListModel()
{
    for (const QPointer<DeviceStatusDeviceFeatureListModel> &model : qAsConst(m_featureModels))
        delete model.data();
}

DeviceStatusInterfaceObject *DeviceStatusDeviceListModel::deviceAt(int row) const
{
    // An out-of-range row and a destroyed device both give null, and both callers in this class
    // check for it.
    if (row < 0 || row >= m_devices.size())
        return nullptr;
    return m_devices.at(row).data();
}

int DeviceStatusDeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant DeviceStatusDeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return QVariant();
    DeviceStatusInterfaceObject *device = deviceAt(index.row());
    if (!device)
        return QVariant();
    switch (role) {
    case DisplayTitleRole:
        return device->getDisplayTitle();
    case NetworkStateRole:
        return device->getDeviceConnectionStatusForUI();
    case EnumNetworkStateRole:
        return int(device->getDeviceStatus());
    case IsExpandedRole:
        return device->isExpanded();
    // The row's model is handed out as a QObject pointer, matched to the device by position.
    case ChildModelRole:
        return QVariant::fromValue<QObject *>(getFeatureModel(index.row()));
    case EnumDeviceTypeRole:
        return device->getDeviceType();
    case IpAddressRole:
        return device->getIpAddress();
    case StatusMessageRole:
        return device->getDeviceConnectionStatusForSplitViewUI();
    case DeviceStatusImageForSplitViewRole:
        return device->getDeviceConnectionStatusImagePath();
    case ObjectRole:
        return QVariant::fromValue<const DeviceStatusInterfaceObject *>(device);
    case NetworkStatusColorRole:
        return device->getPieChartColorForCurrentDeviceStatus();
    case SecondaryTextRole: {
        const int modules = int(device->getModuleObjectList().size());
        // Only an array with at least one module object gets a secondary line: three modules give
        // "Module Count: 3". Amplifiers and other types get an empty string.
        if (device->getDeviceType() == DeviceStatusInterfaceObject::DeviceTypeKA24 && modules > 0)
            return QStringLiteral("Module Count: ") + QString::number(modules);
        return QString();
    }
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> DeviceStatusDeviceListModel::roleNames() const
{
    return {{DisplayTitleRole, "displayTitle"},
            {NetworkStateRole, "networkState"},
            {EnumNetworkStateRole, "enumNetworkState"},
            {IsExpandedRole, "isExpanded"},
            {ChildModelRole, "childModel"},
            {EnumDeviceTypeRole, "enumDeviceType"},
            {IpAddressRole, "ipAddress"},
            {StatusMessageRole, "statusMessage"},
            {DeviceStatusImageForSplitViewRole, "deviceStatusImageForSplitView"},
            {ObjectRole, "object"},
            {NetworkStatusColorRole, "networkStatusColor"},
            {SecondaryTextRole, "secondaryText"}};
}

void DeviceStatusDeviceListModel::setDeviceStatusInterfaceObjectList(
    const QList<DeviceStatusInterfaceObject *> &devices, bool reset)
{
    // With reset false, this method sends no model signal of its own about the new list.
    if (reset)
        beginResetModel();
    m_devices.clear();
    for (DeviceStatusInterfaceObject *device : devices)
        m_devices.append(device);
    // The row models are rebuilt before endResetModel, so views reading after the reset already
    // find the new models.
    updateDeviceFeatureModelList();
    if (reset)
        endResetModel();
}

void DeviceStatusDeviceListModel::updateDeviceFeatureModelList()
{
    // A device keeps its model from one list update to the next: the model
    // follows the device's rows by itself, and the list is updated every time
    // a device ends its refresh.
    QHash<const DeviceStatusInterfaceObject *, QPointer<DeviceStatusDeviceFeatureListModel>> previous;
    // Models are indexed by the device they show; a model that has lost its device is left out of
    // reuse.
    for (const QPointer<DeviceStatusDeviceFeatureListModel> &model : qAsConst(m_featureModels)) {
        if (model && model->getDeviceStatusInterfaceObject())
            previous.insert(model->getDeviceStatusInterfaceObject(), model);
    }
    m_featureModels.clear();
    for (const QPointer<DeviceStatusInterfaceObject> &device : qAsConst(m_devices)) {
        // take removes a reused model from previous, so whatever is left there belongs to devices
        // no longer listed. A destroyed device gets a null entry, which keeps both lists aligned
        // by row.
        DeviceStatusDeviceFeatureListModel *model = device ? previous.take(device.data()).data() : nullptr;
        if (device && !model) {
            // The device is the parent, so destroying the device takes the model with it.
            model = new DeviceStatusDeviceFeatureListModel(device.data());
            model->setDeviceStatusInterfaceObject(device.data());
        }
        m_featureModels.append(model);
    }
    // The models of devices no longer listed go once the views have let go
    // of them.
    for (const QPointer<DeviceStatusDeviceFeatureListModel> &model : qAsConst(previous)) {
        if (model)
            model->deleteLater();
    }
}

void DeviceStatusDeviceListModel::updateCollapsePropertyForIndex(const QModelIndex &index)
{
    // Indexes from another model are ignored, because their row could name a different device.
    if (!index.isValid() || index.model() != this)
        return;
    DeviceStatusInterfaceObject *device = deviceAt(index.row());
    if (!device)
        return;
    // Toggles the device's own flag, so the expanded state survives list updates that keep the
    // device.
    device->setExpanded(!device->isExpanded());
    emit dataChanged(index, index);
}

QList<DeviceStatusInterfaceObject *> DeviceStatusDeviceListModel::getDeviceList() const
{
    QList<DeviceStatusInterfaceObject *> list;
    // Destroyed devices come out as null entries, which keeps every device at its row position.
    for (const QPointer<DeviceStatusInterfaceObject> &device : m_devices)
        list.append(device.data());
    return list;
}

DeviceStatusDeviceFeatureListModel *DeviceStatusDeviceListModel::getFeatureModel(int row) const
{
    // Positions match m_devices, because each update appends exactly one model, or null, per
    // device.
    if (row < 0 || row >= m_featureModels.size())
        return nullptr;
    return m_featureModels.at(row).data();
}
