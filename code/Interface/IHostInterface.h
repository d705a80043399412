#pragma once

#include "Interface/IInterface.h"

#include <QHostAddress>

// A transport that talks to one device at a host address and port (the TCP
// and UDP clients): it keeps the device's address and port and traces them.
class IHostInterface : public IInterface
{
    Q_OBJECT

public:
    void trace() override;
    QString getAddressString() override;
    void setAddress(const QHostAddress &address) override;
    void setPort(uint port) override;

    QHostAddress getAddress() const { return m_HostAddress; }
    uint getPort() const { return m_nPort; }

protected:
    QHostAddress m_HostAddress;
    uint m_nPort = 0;
};
