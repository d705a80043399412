#pragma once

#include <QByteArray>
#include <QList>

// An extension of a simulated device's command language (room combining, for
// example). The device asks its handlers first, in the order they were added.
class SimCommandHandler
{
public:
    virtual ~SimCommandHandler() = default;

    // Takes one command (without its terminator) from the given session.
    // Returns true when it handled the command; its answers go to replies,
    // each complete with its terminator.
    virtual bool handle(int session, const QByteArray &command, QList<QByteArray> &replies) = 0;
};
