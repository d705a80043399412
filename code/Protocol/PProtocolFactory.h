#pragma once

#include <QString>

class PProtocol;

// Makes the protocol of a chassis from its platform text, and the file
// protocol of receive mode from "File". Holds no state: callers make one
// where they need it. getProtocol is virtual so that tests can hand out
// protocols of their own.
class PProtocolFactory
{
public:
    PProtocolFactory();
    virtual ~PProtocolFactory();

    // A new protocol that the caller owns, or null for an unknown key.
    virtual PProtocol *getProtocol(const QString &key);
};
