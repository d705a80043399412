#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class DeviceStatusInterfaceObject;
class QQmlContext;

// The device status dashboard: a QML view laid over the panel that lists the
// design's loudspeaker arrays and networked amplifiers. The model holds one
// and opens it with the current device list.
class DQmlDeviceStatusDialog : public QObject
{
    Q_OBJECT

public:
    explicit DQmlDeviceStatusDialog(QObject *parent = nullptr);
    ~DQmlDeviceStatusDialog() override;

    void setPath(const QString &path) { m_path = path; }
    QString getPath() const { return m_path; }
    void setContext(QQmlContext *context);
    QQmlContext *getContext() const;

    // Takes a copy of the list and shows the dashboard; never blocks.
    bool doModal(QList<DeviceStatusInterfaceObject *> &devices);
    QList<DeviceStatusInterfaceObject *> getDeviceList() const;

    Q_INVOKABLE void closeDeviceStatusDialog();

private:
    void initializeModel();
    void initializeUI();

    QString m_path;
    QPointer<QQmlContext> m_pContext;
    // The device objects belong to their chassis.
    QList<QPointer<DeviceStatusInterfaceObject>> m_devices;
    QTimer m_refreshTimer;
    bool m_open = false;
};
