/*
 * Builds, sends and counts one array module's status requests. refreshModuleData makes one text
 * per request type of the module's index, ties each reply to the counter and sends them all as one
 * batch. The module signals once every text has answered. Populating appends to the text list
 * rather than replacing it, so a reset must come between refreshes.
 */
#include "DeviceStatus/Model/DeviceStatusInterfaceKA24ModuleObject.h"

#include "Protocol/PProtocol.h"
#include "Transforms/TText.h"

DeviceStatusInterfaceKA24ModuleObject::DeviceStatusInterfaceKA24ModuleObject(int moduleIndex, QObject *parent)
    : QObject(parent), m_moduleIndex(moduleIndex)
{
}

DeviceStatusInterfaceKA24ModuleObject::~DeviceStatusInterfaceKA24ModuleObject()
{
    // Never reached from inside a text's own signal: the module goes by
    // deferred deletion or with its device, so its texts can go at once.
    for (const QPointer<TText> &text : qAsConst(m_transforms))
        delete text.data();
    m_transforms.clear();
}

void DeviceStatusInterfaceKA24ModuleObject::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
}

// Module 1 asks eight types and modules 2 and 3 seven each. Any other index gets none, so its
// refresh sends nothing and never signals ready.
QList<int> DeviceStatusInterfaceKA24ModuleObject::requestTypesForModule(int moduleIndex)
{
    switch (moduleIndex) {
    case 1:
        return {9, 12, 15, 18, 21, 22, 23, 24};
    case 2:
        return {10, 13, 16, 25, 26, 27, 28};
    case 3:
        return {11, 14, 17, 29, 30, 31, 32};
    default:
        return {};
    }
}

void DeviceStatusInterfaceKA24ModuleObject::populateTransformListForKA24ForCurrentKA24ModuleIndex()
{
    for (int type : requestTypesForModule(m_moduleIndex)) {
        auto *text = new TText;
        text->setRequestType(type);
        m_transforms.append(text);
    }
}

void DeviceStatusInterfaceKA24ModuleObject::refreshModuleData()
{
    populateTransformListForKA24ForCurrentKA24ModuleIndex();
    QList<TTransform *> batch;
    for (const QPointer<TText> &text : qAsConst(m_transforms)) {
        connect(text.data(), &TTransform::replyValueReady, this,
                &DeviceStatusInterfaceKA24ModuleObject::responseReceivedForTransform);
        batch.append(text.data());
    }
    // Without a protocol the texts stay unsent, so the ready signal cannot come.
    if (m_pProtocol && !batch.isEmpty())
        m_pProtocol->send(batch);
}

void DeviceStatusInterfaceKA24ModuleObject::responseReceivedForTransform()
{
    ++m_replyCount;
    // Replies are counted, not matched to texts. For module 1 the eighth reply, from any text,
    // emits the signal.
    if (m_replyCount == m_transforms.size())
        emit moduleObjectDataReady();
}

void DeviceStatusInterfaceKA24ModuleObject::resetAndCleanModuleObject()
{
    m_replyCount = 0;
    for (const QPointer<TText> &text : qAsConst(m_transforms)) {
        if (!text)
            continue;
        // Disconnecting first keeps a reply that arrives before the deferred deletion from raising
        // the freshly zeroed count.
        text->disconnect(this);
        text->deleteLater();
    }
    // Drops every listener of the ready signal, so whoever waits on this module has to connect
    // again after a reset.
    disconnect(this, &DeviceStatusInterfaceKA24ModuleObject::moduleObjectDataReady, nullptr, nullptr);
    m_transforms.clear();
}

QList<TText *> DeviceStatusInterfaceKA24ModuleObject::getTransformList() const
{
    QList<TText *> list;
    for (const QPointer<TText> &text : m_transforms) {
        if (text)
            list.append(text.data());
    }
    return list;
}
