/*
 * Serves GRC and SRC for the simulated processor and passes every other command on by returning
 * false. Each group keeps a list of room lists. SRC either replaces the whole list or applies one
 * join or split step, and GRC reports only the lists of two or more rooms.
 */
#include "SimRoomCombining.h"

#include <algorithm>

namespace {
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;

bool toNumber(const QByteArray &text, int *number)
{
    bool ok = false;
    *number = text.trimmed().toInt(&ok);
    return ok;
}
} // namespace

bool SimRoomCombining::handle(int, const QByteArray &command, QList<QByteArray> &replies)
{
    if (command.startsWith("GRC")) {
        int group = 0;
        // A size under 5 means nothing follows "GRC "; the number is trimmed, so extra spaces are
        // accepted.
        if (command.size() < 5 || command.at(3) != ' ' || !toNumber(command.mid(4), &group)) {
            replies.append(QByteArray(1, Nak));
            return true;
        }
        replies.append(stateOf(group) + '\r');
        return true;
    }
    if (command.startsWith("SRC")) {
        // The fault is checked before parsing, so under Ignore even a malformed SRC is
        // acknowledged.
        if (m_SrcFault != SrcFault::None) {
            replies.append(QByteArray(1, m_SrcFault == SrcFault::Ignore ? Ack : Nak));
            return true;
        }
        const bool ok = command.size() > 4 && command.at(3) == ' ' && applySet(command.mid(4));
        replies.append(QByteArray(1, ok ? Ack : Nak));
        return true;
    }
    return false;
}

QByteArray SimRoomCombining::stateOf(int group) const
{
    QByteArray state = "GRC " + QByteArray::number(group) + ',';
    for (const QList<int> &combo : m_Groups.value(group)) {
        if (combo.size() < 2)
            continue;
        QList<QByteArray> rooms;
        for (int room : combo)
            rooms.append(QByteArray::number(room));
        state += '[' + rooms.join(',') + ']';
    }
    return state;
}

bool SimRoomCombining::applySet(const QByteArray &arguments)
{
    const int comma = arguments.indexOf(',');
    int group = 0;
    if (comma <= 0 || !toNumber(arguments.left(comma), &group))
        return false;
    const QByteArray rest = arguments.mid(comma + 1);
    Combos &combos = m_Groups[group];

    // Whole state: "[a,b][c,d]", or nothing at all.
    if (rest.isEmpty() || rest.startsWith('[')) {
        Combos state;
        for (const QByteArray &piece : rest.split('[')) {
            if (piece.isEmpty())
                continue;
            if (!piece.endsWith(']'))
                return false;
            QList<int> combo;
            for (const QByteArray &room : piece.chopped(1).split(',')) {
                int number = 0;
                if (!toNumber(room, &number))
                    return false;
                combo.append(number);
            }
            state.append(combo);
        }
        combos = state;
        return true;
    }

    // One step: "partner,room,J" or "partner,room,S".
    const QList<QByteArray> parts = rest.split(',');
    int partner = 0;
    int room = 0;
    if (parts.size() != 3 || !toNumber(parts.at(0), &partner) || !toNumber(parts.at(1), &room))
        return false;
    if (parts.at(2) == "J")
        join(combos, partner, room);
    else if (parts.at(2) == "S")
        split(combos, room);
    else
        return false;
    return true;
}

void SimRoomCombining::join(Combos &combos, int partner, int room)
{
    // Taking the room out first keeps it in at most one combination: [[1,2]] joined with partner
    // 2, room 3 gives [[1,2,3]], and a partner found in no combination starts the pair [partner,
    // room].
    split(combos, room);
    for (QList<int> &combo : combos) {
        if (combo.contains(partner)) {
            combo.append(room);
            return;
        }
    }
    combos.append({partner, room});
}

void SimRoomCombining::split(Combos &combos, int room)
{
    for (QList<int> &combo : combos)
        combo.removeAll(room);
    // Combinations left with fewer than two rooms are dropped: splitting 2 from [[1,2]] leaves
    // none.
    combos.erase(std::remove_if(combos.begin(), combos.end(),
                                [](const QList<int> &combo) { return combo.size() < 2; }),
                 combos.end());
}
