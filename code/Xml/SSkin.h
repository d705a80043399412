#pragma once

#include <QList>
#include <QString>

class QIODevice;
class QObject;

// Loads a skin ("Light", "Dark") or an accent ("Blue", ...) from the built-in
// file ":/skins/<name>.xml" into the properties of a target object, the QML
// interface object. Made on the stack for one use.
class SSkin
{
public:
    SSkin();
    ~SSkin();

    void setInterface(QObject *target);

    // Loads the skin or accent of that name into the target. A name without a
    // skin file is corrected in place to "Light". False when no file could be
    // read or its XML is broken (properties before the fault stay set).
    bool loadSkin(QString &name);

    // Replaces a name that has no skin file by "Light".
    void makeValidName(QString &name) const;

    // ":/skins/" + name + ".xml".
    QString getPath(QString name) const;

    // Appends the lines of a list file (one name a line) to the list.
    bool loadSkinList(const QString &path, QList<QString> *list) const;

    // Reads skin XML from an open device into the target.
    bool loadFromDevice(QIODevice &device);

private:
    QObject *m_target = nullptr;
};
