#pragma once

#include <QList>
#include <QString>

class CControl;
class TTransform;

// Makes a transform from the attribute "transform" and keeps the one
// process-wide list of controls that made a transform, which controls search
// to share a transform. Callers make a factory on the stack when they need one.
class TTransformFactory
{
public:
    TTransformFactory();
    virtual ~TTransformFactory();

    // A new transform for the name (compared case-sensitively), or null. The
    // caller owns it.
    TTransform *getTransform(QString &name);

    void updateControlList(CControl *control);
    QList<CControl *> getControlList() const;
    bool removeControlFromList(CControl *control);
};
