/*
 * Connects the device list model to the dashboard's QML. The device list and the filter choices
 * come in through the public methods. populateDataForPieChart fills the found flags, counts and
 * slice lists, which are read back through the properties and getters. Both slice properties share
 * the sliceDataChanged signal, so QML reloads both charts together.
 */
#pragma once

#include "DeviceStatus/ViewModel/PieChartSliceData.h"

#include <QList>
#include <QQmlListProperty>
#include <QSharedPointer>
#include <QSortFilterProxyModel>

class DeviceStatusInterfaceObject;

// The dashboard's device list as QML sees it ("deviceStatusListProxyModel"):
// only the chosen family (arrays or amplifiers), ordered by status, most
// severe first and connected last. It also counts the devices of each family
// and keeps the slices of the two status pie charts.
class DeviceStatusProxyListModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool isVXQFound READ getIsVXQFound NOTIFY isVXQFoundChanged)
    Q_PROPERTY(bool isKA24Found READ getIsKA24Found NOTIFY isKA24FoundChanged)
    Q_PROPERTY(QQmlListProperty<PieChartSliceData> vxqSlices READ getVXQSlices NOTIFY sliceDataChanged)
    Q_PROPERTY(QQmlListProperty<PieChartSliceData> ka24Slices READ getKA24Slices NOTIFY sliceDataChanged)

public:
    explicit DeviceStatusProxyListModel(QObject *parent = nullptr);

    void setDeviceStatusInterfaceObjectList(const QList<DeviceStatusInterfaceObject *> &devices, bool reset);
    // Called by setDeviceStatusInterfaceObjectList on a reset or on the first fill.
    void populateDataForPieChart(const QList<DeviceStatusInterfaceObject *> &devices);
    void reloadList();

    Q_INVOKABLE void filterByKA24(bool isSelected);
    Q_INVOKABLE void filterByVXQ(bool isSelected);
    Q_INVOKABLE void updateCollapsePropertyForIndex(QModelIndex index);
    Q_INVOKABLE QString getKA24Count() const;
    Q_INVOKABLE QString getVXQCount() const;

    bool getIsKA24Found() const { return m_isKA24Found; }
    bool getIsVXQFound() const { return m_isVXQFound; }
    QQmlListProperty<PieChartSliceData> getKA24Slices();
    QQmlListProperty<PieChartSliceData> getVXQSlices();
    // These are copies of the lists that share the slice objects, which stay alive as long as a
    // copy holds them.
    QList<QSharedPointer<PieChartSliceData>> ka24SliceList() const { return m_ka24Slices; }
    QList<QSharedPointer<PieChartSliceData>> vxqSliceList() const { return m_vxqSlices; }

signals:
    void isKA24FoundChanged();
    void isVXQFoundChanged();
    void sliceDataChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // These are the QQmlListProperty callbacks. They are static and get the proxy from
    // list->object.
    static qsizetype ka24SlicesCount(QQmlListProperty<PieChartSliceData> *list);
    static PieChartSliceData *ka24SliceAt(QQmlListProperty<PieChartSliceData> *list, qsizetype index);
    static qsizetype vxqSlicesCount(QQmlListProperty<PieChartSliceData> *list);
    static PieChartSliceData *vxqSliceAt(QQmlListProperty<PieChartSliceData> *list, qsizetype index);

    // These are the family filters; filterByKA24 and filterByVXQ keep at most one of them true.
    bool m_isKA24Filter = false;
    bool m_isVXQFilter = false;
    bool m_isVXQFound = false;
    bool m_isKA24Found = false;
    // The number of devices in each family, counted at the last rebuild of the pie data.
    int m_ka24Count = 0;
    int m_vxqCount = 0;
    QList<QSharedPointer<PieChartSliceData>> m_ka24Slices;
    QList<QSharedPointer<PieChartSliceData>> m_vxqSlices;
};
