#include "Interface/IComposite.h"

IComposite::IComposite() = default;

// A member's operation may report its state, and a listener may change the
// list: every fan-out walks a copy.
const QList<IInterface *> IComposite::members() const
{
    return m_Interfaces;
}

IComposite::~IComposite() = default;

bool IComposite::open()
{
    bool all = true;
    for (IInterface *member : members()) {
        if (member && !member->open())
            all = false;
    }
    return all;
}

bool IComposite::close()
{
    bool all = true;
    for (IInterface *member : members()) {
        if (member && !member->close())
            all = false;
    }
    return all;
}

void IComposite::attach()
{
    for (IInterface *member : members()) {
        if (member)
            member->attach();
    }
}

void IComposite::release()
{
    for (IInterface *member : members()) {
        if (member)
            member->release();
    }
}

void IComposite::sendStatus()
{
    for (IInterface *member : members()) {
        if (member)
            member->sendStatus();
    }
}

void IComposite::trace()
{
    for (IInterface *member : members()) {
        if (member)
            member->trace();
    }
}

void IComposite::clearSubscriptions()
{
    for (IInterface *member : members()) {
        if (member)
            member->clearSubscriptions();
    }
}

void IComposite::addInterface(IInterface *transport)
{
    if (transport && !m_Interfaces.contains(transport))
        m_Interfaces.append(transport);
}

void IComposite::deleteInterface(IInterface *transport)
{
    if (!transport || !m_Interfaces.contains(transport))
        return;
    m_Interfaces.removeAll(transport);
    transport->close();
    delete transport;
}

void IComposite::clearInterfaces(bool deleteMembers)
{
    if (deleteMembers) {
        // Take the list first: a member's close() may report its state, and a
        // listener must not find a member that is about to go.
        const QList<IInterface *> members = m_Interfaces;
        m_Interfaces.clear();
        for (IInterface *member : members) {
            if (member) {
                member->close();
                delete member;
            }
        }
    }
    m_Interfaces.clear();
}

int IComposite::getCount() const
{
    return m_Interfaces.size();
}

int IComposite::getActiveCount() const
{
    int active = 0;
    for (IInterface *member : m_Interfaces) {
        if (member && member->getStatus())
            ++active;
    }
    return active;
}

IInterface *IComposite::getInterface(int index) const
{
    if (index < 0 || index >= m_Interfaces.size())
        return nullptr;
    return m_Interfaces.at(index);
}
