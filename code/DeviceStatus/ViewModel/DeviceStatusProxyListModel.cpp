/*
 * Filters, sorts and summarizes the dashboard's device list. setDeviceStatusInterfaceObjectList
 * rebuilds the per-family counts and pie slices, then forwards the devices to the source list
 * model. filterByKA24 and filterByVXQ set the flags that filterAcceptsRow reads, and lessThan
 * orders the rows that pass. QML reads the slices through read-only list properties; their static
 * count and at functions find the proxy through the list's object.
 */
#include "DeviceStatus/ViewModel/DeviceStatusProxyListModel.h"

#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "DeviceStatus/DeviceStatusLog.h"
#include "DeviceStatus/ViewModel/DeviceStatusDeviceListModel.h"

#include <QDebug>
#include <QMap>

DeviceStatusProxyListModel::DeviceStatusProxyListModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    sort(0, Qt::AscendingOrder);
}

void DeviceStatusProxyListModel::setDeviceStatusInterfaceObjectList(
    const QList<DeviceStatusInterfaceObject *> &devices, bool reset)
{
    for (DeviceStatusInterfaceObject *device : devices) {
        if (device)
            device->setExpanded(false);
    }
    // The pie data is rebuilt only on a reset or while both slice lists are still empty; a plain
    // update keeps the earlier counts and slices.
    if (reset || (m_ka24Slices.isEmpty() && m_vxqSlices.isEmpty()))
        populateDataForPieChart(devices);
    // With a source other than a DeviceStatusDeviceListModel, or none, the devices go no further.
    if (auto *list = qobject_cast<DeviceStatusDeviceListModel *>(sourceModel()))
        list->setDeviceStatusInterfaceObjectList(devices, reset);
}

// Groups each family's devices by status text into one slice per text, coloured as the first
// device seen with that text; devices of other types are not counted. For example, three KA24
// devices with the texts Connected, Offline, Connected give a count of 3 and two slices, Connected
// with 2 and Offline with 1.
void DeviceStatusProxyListModel::populateDataForPieChart(const QList<DeviceStatusInterfaceObject *> &devices)
{
    // Everything starts over on each call, so an empty list leaves both families not found and
    // both counts at 0.
    m_isKA24Found = false;
    m_isVXQFound = false;
    m_ka24Count = 0;
    m_vxqCount = 0;
    QMap<QString, QSharedPointer<PieChartSliceData>> ka24;
    QMap<QString, QSharedPointer<PieChartSliceData>> vxq;
    for (const DeviceStatusInterfaceObject *device : devices) {
        if (!device)
            continue;
        QMap<QString, QSharedPointer<PieChartSliceData>> *slices = nullptr;
        if (device->getDeviceType() == DeviceStatusInterfaceObject::DeviceTypeKA24) {
            m_isKA24Found = true;
            ++m_ka24Count;
            slices = &ka24;
        } else if (device->getDeviceType() == DeviceStatusInterfaceObject::DeviceTypeVXQ) {
            m_isVXQFound = true;
            ++m_vxqCount;
            slices = &vxq;
        } else {
            continue;
        }
        const QString text = device->getDeviceConnectionStatusForUI();
        auto found = slices->find(text);
        if (found != slices->end()) {
            (*found)->setValue(int((*found)->getValue()) + 1);
        } else {
            QSharedPointer<PieChartSliceData> slice(new PieChartSliceData);
            slice->setLabel(text);
            slice->setColor(device->getPieChartColorForCurrentDeviceStatus());
            slice->setValue(1);
            slices->insert(text, slice);
        }
    }
    // QMap keeps its keys in text order.
    m_ka24Slices = ka24.values();
    // Both lists are replaced whole; sliceDataChanged then makes QML read the slice properties
    // again.
    m_vxqSlices = vxq.values();
    emit sliceDataChanged();
}

void DeviceStatusProxyListModel::reloadList()
{
    // An empty reset makes the views read every row again, so filterAcceptsRow runs anew with the
    // current flags.
    beginResetModel();
    endResetModel();
}

void DeviceStatusProxyListModel::filterByKA24(bool isSelected)
{
    qCDebug(lcDashboard) << "Applying filterByKA24 with isSelected:" << isSelected;
    // At most one family filter is on at a time; deselecting leaves both off, which hides every
    // row.
    m_isVXQFilter = false;
    m_isKA24Filter = isSelected;
    reloadList();
}

void DeviceStatusProxyListModel::filterByVXQ(bool isSelected)
{
    m_isKA24Filter = false;
    m_isVXQFilter = isSelected;
    reloadList();
}

void DeviceStatusProxyListModel::updateCollapsePropertyForIndex(QModelIndex index)
{
    auto *list = qobject_cast<DeviceStatusDeviceListModel *>(sourceModel());
    // An invalid index, an index from another model or a source of another type is ignored.
    if (!list || !index.isValid() || index.model() != this)
        return;
    list->updateCollapsePropertyForIndex(mapToSource(index));
    // Announced on the proxy index so that views of this proxy redraw that row.
    emit dataChanged(index, index, {DeviceStatusDeviceListModel::IsExpandedRole});
}

QString DeviceStatusProxyListModel::getKA24Count() const
{
    return QString::number(m_ka24Count);
}

QString DeviceStatusProxyListModel::getVXQCount() const
{
    return QString::number(m_vxqCount);
}

// A KA24 row passes only while the KA24 filter is on, and a VXQ row only while the VXQ filter is
// on. Rows of any other type, and all rows when there is no source, are hidden.
bool DeviceStatusProxyListModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!index.isValid()) {
        qCDebug(lcDashboard) << "Invalid index at sourceRow:" << sourceRow;
        return false;
    }
    const int type = index.data(DeviceStatusDeviceListModel::EnumDeviceTypeRole).toInt();
    if (type == DeviceStatusInterfaceObject::DeviceTypeKA24)
        return m_isKA24Filter;
    if (type == DeviceStatusInterfaceObject::DeviceTypeVXQ)
        return m_isVXQFilter;
    return false;
}

// Smaller network-state values come first, because the constructor sets an ascending sort on
// column 0.
bool DeviceStatusProxyListModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return left.data(DeviceStatusDeviceListModel::EnumNetworkStateRole).toInt() <
           right.data(DeviceStatusDeviceListModel::EnumNetworkStateRole).toInt();
}

QQmlListProperty<PieChartSliceData> DeviceStatusProxyListModel::getKA24Slices()
{
    return QQmlListProperty<PieChartSliceData>(this, nullptr, &DeviceStatusProxyListModel::ka24SlicesCount,
                                               &DeviceStatusProxyListModel::ka24SliceAt);
}

QQmlListProperty<PieChartSliceData> DeviceStatusProxyListModel::getVXQSlices()
{
    return QQmlListProperty<PieChartSliceData>(this, nullptr, &DeviceStatusProxyListModel::vxqSlicesCount,
                                               &DeviceStatusProxyListModel::vxqSliceAt);
}

qsizetype DeviceStatusProxyListModel::ka24SlicesCount(QQmlListProperty<PieChartSliceData> *list)
{
    auto *proxy = qobject_cast<DeviceStatusProxyListModel *>(list ? list->object : nullptr);
    return proxy ? proxy->m_ka24Slices.size() : 0;
}

PieChartSliceData *DeviceStatusProxyListModel::ka24SliceAt(QQmlListProperty<PieChartSliceData> *list,
                                                           qsizetype index)
{
    auto *proxy = qobject_cast<DeviceStatusProxyListModel *>(list ? list->object : nullptr);
    // An index out of range gives null. The returned object is owned by the list's shared pointers
    // and can be released by the next rebuild.
    if (!proxy || index < 0 || index >= proxy->m_ka24Slices.size())
        return nullptr;
    return proxy->m_ka24Slices.at(index).data();
}

qsizetype DeviceStatusProxyListModel::vxqSlicesCount(QQmlListProperty<PieChartSliceData> *list)
{
    auto *proxy = qobject_cast<DeviceStatusProxyListModel *>(list ? list->object : nullptr);
    return proxy ? proxy->m_vxqSlices.size() : 0;
}

PieChartSliceData *DeviceStatusProxyListModel::vxqSliceAt(QQmlListProperty<PieChartSliceData> *list,
                                                          qsizetype index)
{
    auto *proxy = qobject_cast<DeviceStatusProxyListModel *>(list ? list->object : nullptr);
    if (!proxy || index < 0 || index >= proxy->m_vxqSlices.size())
        return nullptr;
    return proxy->m_vxqSlices.at(index).data();
}
