#include "Interface/IComposite.h"

#include <algorithm>

IComposite::IComposite() = default;

IComposite::~IComposite() = default;

// The live members, in list order. A member's operation may report its
// state, and a listener may change the list or delete a transport: every
// fan-out walks this copy and skips a member that went meanwhile.
const QList<IInterface *> IComposite::members() const
{
    QList<IInterface *> live;
    live.reserve(m_Interfaces.size());
    for (const QPointer<IInterface> &member : m_Interfaces) {
        if (member)
            live.append(member.data());
    }
    return live;
}

namespace {

// Runs the operation on every member still alive when its turn comes.
template <typename Operation> void forEachMember(const QList<IInterface *> &members, Operation operation)
{
    QList<QPointer<IInterface>> guarded;
    guarded.reserve(members.size());
    for (IInterface *member : members)
        guarded.append(member);
    for (const QPointer<IInterface> &member : guarded) {
        if (member)
            operation(member.data());
    }
}

} // namespace

bool IComposite::open()
{
    bool all = true;
    forEachMember(members(), [&all](IInterface *member) {
        if (!member->open())
            all = false;
    });
    return all;
}

bool IComposite::close()
{
    bool all = true;
    forEachMember(members(), [&all](IInterface *member) {
        if (!member->close())
            all = false;
    });
    return all;
}

void IComposite::attach()
{
    forEachMember(members(), [](IInterface *member) { member->attach(); });
}

void IComposite::release()
{
    forEachMember(members(), [](IInterface *member) { member->release(); });
}

void IComposite::sendStatus()
{
    forEachMember(members(), [](IInterface *member) { member->sendStatus(); });
}

void IComposite::trace()
{
    forEachMember(members(), [](IInterface *member) { member->trace(); });
}

void IComposite::clearSubscriptions()
{
    forEachMember(members(), [](IInterface *member) { member->clearSubscriptions(); });
}

void IComposite::addInterface(IInterface *transport)
{
    // Compared in place: a copy of the members per added transport made
    // gathering the transports grow with the square of their number.
    if (!transport ||
        std::any_of(m_Interfaces.cbegin(), m_Interfaces.cend(),
                    [transport](const QPointer<IInterface> &member) { return member == transport; }))
        return;
    m_Interfaces.removeIf([](const QPointer<IInterface> &member) { return member.isNull(); });
    m_Interfaces.append(transport);
}

void IComposite::deleteInterface(IInterface *transport)
{
    if (!transport || !members().contains(transport))
        return;
    m_Interfaces.removeAll(transport);
    transport->close();
    delete transport;
}

void IComposite::clearInterfaces(bool deleteMembers)
{
    // Take the list first: a member's close() may report its state, and a
    // listener must not find a member that is about to go.
    const QList<IInterface *> live = members();
    m_Interfaces.clear();
    if (!deleteMembers)
        return;
    forEachMember(live, [](IInterface *member) {
        member->close();
        delete member;
    });
}

int IComposite::getCount() const
{
    return members().size();
}

int IComposite::getActiveCount() const
{
    int active = 0;
    for (IInterface *member : members()) {
        if (member->getStatus())
            ++active;
    }
    return active;
}

IInterface *IComposite::getInterface(int index) const
{
    const QList<IInterface *> live = members();
    if (index < 0 || index >= live.size())
        return nullptr;
    return live.at(index);
}
