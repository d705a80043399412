/*
 * Maps a transform name to a new transform of the matching kind, and keeps the shared control list
 * in a function-local static, so every factory object reads and changes the same list.
 */
#include "Transforms/TTransformFactory.h"

#include "Transforms/TBin8.h"
#include "Transforms/TChrL.h"
#include "Transforms/TGrpV.h"
#include "Transforms/THexL.h"
#include "Transforms/TPassThrough.h"
#include "Transforms/TStrL.h"
#include "Transforms/TStrV.h"
#include "Transforms/TText.h"

namespace {
QList<CControl *> &controlList()
{
    static QList<CControl *> list;
    return list;
}
} // namespace

TTransformFactory::TTransformFactory() = default;

TTransformFactory::~TTransformFactory() = default;

TTransform *TTransformFactory::getTransform(QString &name)
{
    // Both "bin8" and "idx8" give a TBin8; a name that matches none of the checks gives null.
    if (name == QLatin1String("bin8") || name == QLatin1String("idx8"))
        return new TBin8();
    if (name == QLatin1String("strV"))
        return new TStrV();
    if (name == QLatin1String("grpV"))
        return new TGrpV();
    if (name == QLatin1String("chrL"))
        return new TChrL();
    if (name == QLatin1String("hexL"))
        return new THexL();
    if (name == QLatin1String("strL"))
        return new TStrL();
    if (name == QLatin1String("text"))
        return new TText();
    if (name == QLatin1String("passThrough"))
        return new TPassThrough();
    return nullptr;
}

void TTransformFactory::updateControlList(CControl *control)
{
    // The same control can be appended more than once, and removeControlFromList() then drops only
    // its first entry.
    if (control)
        controlList().append(control);
}

QList<CControl *> TTransformFactory::getControlList() const
{
    // Returns the list by value, so a caller's changes to the result do not reach the shared list.
    return controlList();
}

bool TTransformFactory::removeControlFromList(CControl *control)
{
    return controlList().removeOne(control);
}
