#pragma once

#include <QObject>
#include <QPointer>

// Knows the root item of the panel scene and the QML object that holds the
// modal state (a message dialog, a popup list, the device status dashboard),
// and can ask that object to close itself.
//
// One instance per process: instance() makes it on first use and it lives
// until the process ends; nothing else deletes it. Both pointers are guarded:
// an object that goes away without clearing itself is simply forgotten.
class VModeManager
{
public:
    static VModeManager *instance();
    // Forgets the canvas and the modal object, as on first use (tests).
    static void resetInstance();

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
    ~VModeManager() = default;
    VModeManager(const VModeManager &) = delete;
    VModeManager &operator=(const VModeManager &) = delete;

    QPointer<QObject> m_canvas;
    QPointer<QObject> m_modalObject;
};
