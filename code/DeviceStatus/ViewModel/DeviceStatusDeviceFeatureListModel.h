#pragma once

#include <QAbstractListModel>
#include <QPointer>

class DeviceStatusInterfaceObject;

// The display rows of one device, in the device's sorted order, for the
// device's card. It follows the device's row list as a refresh fills it.
class DeviceStatusDeviceFeatureListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        DisplayTypeRole = Qt::UserRole + 1,
        DisplayNameRole,
        DisplayValueRole,
        IndicatorColorRole,
        ErrorCodeRole,
        ErrorDisplayValueRole
    };

    explicit DeviceStatusDeviceFeatureListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setDeviceStatusInterfaceObject(const DeviceStatusInterfaceObject *device);
    const DeviceStatusInterfaceObject *getDeviceStatusInterfaceObject() const { return m_pDevice.data(); }

private:
    QPointer<const DeviceStatusInterfaceObject> m_pDevice;
    QList<QMetaObject::Connection> m_connections;
};
