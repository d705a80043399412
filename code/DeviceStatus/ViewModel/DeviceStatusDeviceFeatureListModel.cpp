/*
 * Shows one device's display rows to the views, row by row in the device's sorted order.
 * setDeviceStatusInterfaceObject resets the model and maps the device's before and after
 * list-change signals onto a full model reset. Every change to the row list, and the device's
 * destruction, therefore reaches the views as a reset.
 */
#include "DeviceStatus/ViewModel/DeviceStatusDeviceFeatureListModel.h"

#include "DeviceStatus/DeviceStatusInterfaceObject.h"

DeviceStatusDeviceFeatureListModel::DeviceStatusDeviceFeatureListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int DeviceStatusDeviceFeatureListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_pDevice)
        return 0;
    return int(m_pDevice->getDisplayItemList().size());
}

QVariant DeviceStatusDeviceFeatureListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_pDevice || index.column() != 0)
        return QVariant();
    // The sorted list is fetched anew on every call, for each row and role, because the model
    // keeps no copy of the rows.
    const QList<DeviceStatusInterfaceFeatureDisplayObject *> rows = m_pDevice->getSortedDisplayItemList();
    if (index.row() < 0 || index.row() >= rows.size())
        return QVariant();
    const DeviceStatusInterfaceFeatureDisplayObject *row = rows.at(index.row());
    switch (role) {
    case DisplayTypeRole:
        return row->getItemDisplayType();
    case DisplayNameRole:
        return row->getDisplayName();
    case DisplayValueRole:
        return row->getDisplayValue();
    case IndicatorColorRole:
        return row->getIndicatorColorValue();
    case ErrorCodeRole:
        return row->getErrorCode();
    case ErrorDisplayValueRole:
        return row->getErrorDisplayValue();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> DeviceStatusDeviceFeatureListModel::roleNames() const
{
    return {{DisplayTypeRole, "displayType"},   {DisplayNameRole, "displayName"},
            {DisplayValueRole, "displayValue"}, {IndicatorColorRole, "indicatorColor"},
            {ErrorCodeRole, "errorCode"},       {ErrorDisplayValueRole, "errorDisplayValue"}};
}

void DeviceStatusDeviceFeatureListModel::setDeviceStatusInterfaceObject(
    const DeviceStatusInterfaceObject *device)
{
    // The reset spans the disconnect and the reconnect, so views never read the old device's rows
    // under the new device's count.
    beginResetModel();
    // Cuts the links to a previous device so that its row changes no longer reset this model.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pDevice = device;
    if (device) {
        // Rows come in the middle of a refresh and take their sorted place.
        m_connections << connect(device, &DeviceStatusInterfaceObject::displayItemListAboutToChange, this,
                                 &DeviceStatusDeviceFeatureListModel::beginResetModel);
        m_connections << connect(device, &DeviceStatusInterfaceObject::displayItemListChanged, this,
                                 &DeviceStatusDeviceFeatureListModel::endResetModel);
        // The QPointer would empty itself anyway, but only this reset tells the views that the
        // rows are gone.
        m_connections << connect(device, &QObject::destroyed, this, [this]() {
            beginResetModel();
            m_pDevice = nullptr;
            endResetModel();
        });
    }
    endResetModel();
}
