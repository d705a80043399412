#pragma once

#include <QObject>
#include <QPointer>

// Knows the root item of the panel scene and the QML object that holds the
// modal state (a message dialog, a popup list, the device status dashboard),
// and can ask that object to close itself.
//
// One instance per process, made by instance(); deleting it resets the
// singleton, so a later instance() starts afresh instead of handing out a
// dead object. Both pointers are guarded: an object that goes away without
// clearing itself is simply forgotten.
class VModeManager
{
public:
    static VModeManager *instance();
    virtual ~VModeManager();

    void setQMLCanvas(QObject *canvas);
    QObject *getQMLCanvas() const;

    // Registers the current modal object; null clears it.
    void setObject(QObject *object);
    QObject *getObject() const;

    // Sets the modal object's "cancel" property to true; a QML object reacts
    // by closing itself and clearing its registration.
    void cancelObject();

private:
    VModeManager() = default;
    VModeManager(const VModeManager &) = delete;
    VModeManager &operator=(const VModeManager &) = delete;

    QPointer<QObject> m_canvas;
    QPointer<QObject> m_modalObject;

    static VModeManager *s_instance;
};
