/*
 * Declares the list model that pairs each listed device with the model of its display rows, kept
 * in two lists aligned by row.
 */
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class DeviceStatusDeviceFeatureListModel;
class DeviceStatusInterfaceObject;

// One row per dashboard device: its title, status texts, type, address and
// the model of its display rows. The devices belong to their chassis.
class DeviceStatusDeviceListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Role values start above Qt::UserRole, and roleNames() gives each one the name that views use
    // to ask for that field.
    enum Roles {
        DisplayTitleRole = Qt::UserRole + 1,
        NetworkStateRole,
        EnumNetworkStateRole,
        IsExpandedRole,
        ChildModelRole,
        EnumDeviceTypeRole,
        IpAddressRole,
        StatusMessageRole,
        DeviceStatusImageForSplitViewRole,
        ObjectRole,
        NetworkStatusColorRole,
        SecondaryTextRole
    };

    explicit DeviceStatusDeviceListModel(QObject *parent = nullptr);
    ~DeviceStatusDeviceListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // reset chooses whether the swap is wrapped in a model reset.
    void setDeviceStatusInterfaceObjectList(const QList<DeviceStatusInterfaceObject *> &devices, bool reset);
    void updateDeviceFeatureModelList();
    void updateCollapsePropertyForIndex(const QModelIndex &index);

    QList<DeviceStatusInterfaceObject *> getDeviceList() const;
    DeviceStatusDeviceFeatureListModel *getFeatureModel(int row) const;

private:
    DeviceStatusInterfaceObject *deviceAt(int row) const;

    // Both lists hold QPointers, so a destroyed device or model reads as null rather than
    // dangling.
    QList<QPointer<DeviceStatusInterfaceObject>> m_devices;
    QList<QPointer<DeviceStatusDeviceFeatureListModel>> m_featureModels;
};
