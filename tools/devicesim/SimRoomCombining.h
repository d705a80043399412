#pragma once

#include "SimCommandHandler.h"

#include <QList>
#include <QMap>

// The room-combining commands of a simulated processor. Each group holds a
// list of combinations (lists of room numbers):
//   GRC g                  answers "GRC g," and each combination of two or
//                          more rooms as "[a,b,...]", e.g. GRC 1,[1,2][3,4]
//   SRC g,[a,b][c,d]...    replaces the combinations of the group (ACK)
//   SRC g,                 splits every combination of the group (ACK)
//   SRC g,a,b,J            joins room b to the combination of room a (ACK)
//   SRC g,a,b,S            takes room b out of its combination (ACK)
// Anything else that starts with GRC or SRC is answered with NAK.
// A fault makes the device ignore SRC commands (ACK, nothing changes) or
// refuse them (NAK, nothing changes).
class SimRoomCombining : public SimCommandHandler
{
public:
    using Combos = QList<QList<int>>;
    enum class SrcFault { None, Ignore, Refuse };

    void setSrcFault(SrcFault fault) { m_SrcFault = fault; }
    SrcFault srcFault() const { return m_SrcFault; }
    // The arguments of an SRC command, applied whatever the fault.
    bool apply(const QByteArray &arguments) { return applySet(arguments); }

    bool handle(int session, const QByteArray &command, QList<QByteArray> &replies) override;

    void setCombos(int group, const Combos &combos) { m_Groups.insert(group, combos); }
    Combos combos(int group) const { return m_Groups.value(group); }
    // The reply to "GRC g" without its CR.
    QByteArray stateOf(int group) const;

private:
    bool applySet(const QByteArray &arguments);
    void join(Combos &combos, int partner, int room);
    void split(Combos &combos, int room);

    QMap<int, Combos> m_Groups;
    SrcFault m_SrcFault = SrcFault::None;
};
