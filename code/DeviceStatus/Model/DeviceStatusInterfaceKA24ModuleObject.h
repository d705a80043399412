#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class PProtocol;
class TText;

// One module (1 to 3) of a loudspeaker array during a refresh: it asks the
// array for the module's fault, warning and driver status, its amplifier
// temperatures and (module 1 only) the firmware version, and says when every
// request has been answered. The texts are its own until the next reset.
class DeviceStatusInterfaceKA24ModuleObject : public QObject
{
    Q_OBJECT

public:
    explicit DeviceStatusInterfaceKA24ModuleObject(int moduleIndex = 0, QObject *parent = nullptr);
    ~DeviceStatusInterfaceKA24ModuleObject() override;

    int getModuleIndex() const { return m_moduleIndex; }
    void setModuleIndex(int index) { m_moduleIndex = index; }
    void setProtocol(PProtocol *protocol);
    int getReplyCount() const { return m_replyCount; }

    // The request types of this module (none for an index outside 1 to 3).
    static QList<int> requestTypesForModule(int moduleIndex);
    void populateTransformListForKA24ForCurrentKA24ModuleIndex();
    // Builds the requests and sends them as one batch.
    void refreshModuleData();
    void resetAndCleanModuleObject();
    QList<TText *> getTransformList() const;

signals:
    void moduleObjectDataReady();

public slots:
    void responseReceivedForTransform();

private:
    int m_moduleIndex = 0;
    QPointer<PProtocol> m_pProtocol;
    int m_replyCount = 0;
    QList<QPointer<TText>> m_transforms;
};
