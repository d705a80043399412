#pragma once

#include "Interface/IInterface.h"

#include <QList>
#include <QPointer>

// The transport that lists every device transport and fans operations out to
// them. It holds its members without owning them: each chassis owns its own
// transport and may replace or delete it at any time, so members are guarded
// and one that is deleted simply drops out of the list. Only deleteInterface
// and clearInterfaces(true) delete what they remove; the application never
// calls them on transports a chassis owns.
class IComposite : public IInterface
{
    Q_OBJECT

public:
    IComposite();
    ~IComposite() override;

    bool open() override;
    bool close() override;
    void attach() override;
    void release() override;
    void sendStatus() override;
    void trace() override;
    void clearSubscriptions() override;

    void addInterface(IInterface *transport);
    void deleteInterface(IInterface *transport);
    void clearInterfaces(bool deleteMembers);
    // The members still alive, in list order.
    int getCount() const;
    int getActiveCount() const;
    IInterface *getInterface(int index) const;
    // A copy of the live members: a caller that visits them all walks this
    // once instead of asking for each index.
    const QList<IInterface *> members() const;

private:
    QList<QPointer<IInterface>> m_Interfaces;
};
