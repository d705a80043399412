#pragma once

#include "Controls/CControl.h"

#include <QList>

// A stand-in for a composite control: it holds child controls (not owned)
// and searches them by id, so a control under it finds the others.
class FakeControlTree : public CControl
{
public:
    void add(CControl *child)
    {
        child->setParent(this);
        m_children.append(child);
    }

    CControl *findControl(unsigned int id) override
    {
        if (CControl *self = CControl::findControl(id))
            return self;
        for (CControl *child : m_children) {
            if (CControl *found = child->findControl(id))
                return found;
        }
        return nullptr;
    }

private:
    QList<CControl *> m_children;
};
