#pragma once

#include <QtGlobal>

class QObject;

// Qt's hooks for debugging tools (qhooks_p.h, not installed): slot 3 is
// called with every object made, slot 4 with every object going.
extern Q_CORE_EXPORT quintptr qtHookData[];

// Counts the objects alive beyond those alive when it was made, while it
// lives: what a step keeps, independent of time. One counter at a time.
class ObjectCount
{
public:
    ObjectCount()
    {
        s_alive = 0;
        qtHookData[AddObject] = reinterpret_cast<quintptr>(&made);
        qtHookData[RemoveObject] = reinterpret_cast<quintptr>(&gone);
    }
    ~ObjectCount()
    {
        qtHookData[AddObject] = 0;
        qtHookData[RemoveObject] = 0;
    }
    ObjectCount(const ObjectCount &) = delete;
    ObjectCount &operator=(const ObjectCount &) = delete;
    int alive() const { return s_alive; }

private:
    enum { AddObject = 3, RemoveObject = 4 };
    static void made(QObject *) { ++s_alive; }
    static void gone(QObject *) { --s_alive; }
    static inline int s_alive = 0;
};
