#pragma once

#include <QString>

class IInterface;

// Makes the transport of a chassis from its key: the loudspeaker arrays get
// UDP, everything else TCP. The caller owns the result.
class IInterfaceFactory
{
public:
    virtual ~IInterfaceFactory();

    IInterface *getInterface(const QString &key);
};
