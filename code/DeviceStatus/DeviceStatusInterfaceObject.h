#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class PProtocol;

// One device of the status dashboard: a loudspeaker array or a networked
// amplifier. The model creates one per listed chassis, with the chassis as
// its parent, and fills in how to reach and how to name the device.
class DeviceStatusInterfaceObject : public QObject
{
    Q_OBJECT

public:
    enum DeviceType { DeviceTypeOther = 0, DeviceTypeKA24 = 1, DeviceTypeVXQ = 2 };

    explicit DeviceStatusInterfaceObject(QObject *parent = nullptr);
    ~DeviceStatusInterfaceObject() override;

    // "KA24" gives the loudspeaker array, "VXQ" the networked amplifier, any
    // other text (compared exactly) neither.
    void setDeviceType(QString type);
    int getDeviceType() const { return m_deviceType; }

    void setProtocol(PProtocol *protocol);
    PProtocol *getProtocol() const;

    void setDisplayTitle(QString title) { m_displayTitle = title; }
    QString getDisplayTitle() const { return m_displayTitle; }
    void setIpAddress(QString address) { m_ipAddress = address; }
    QString getIpAddress() const { return m_ipAddress; }

private:
    // The chassis owns the protocol and may drop it first.
    QPointer<PProtocol> m_pProtocol;
    QString m_displayTitle;
    QString m_ipAddress;
    int m_deviceType = DeviceTypeOther;
};
