#pragma once

#include "Interface/IInterface.h"

#include <QList>

// The transport that lists every device transport and fans operations out to
// them. It holds its members without owning them, except that deleteInterface
// and clearInterfaces(true) delete what they remove.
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
    int getCount() const;
    int getActiveCount() const;
    IInterface *getInterface(int index) const;

private:
    const QList<IInterface *> members() const;

    QList<IInterface *> m_Interfaces;
};
