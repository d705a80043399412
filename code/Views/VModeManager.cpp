/*
 * A process-wide holder of the panel's root QML item and of the current modal object. Both are
 * kept through QPointer, so a destroyed object reads back as null.
 */
#include "Views/VModeManager.h"

#include <QVariant>

VModeManager *VModeManager::instance()
{
    static VModeManager manager;
    return &manager;
}

void VModeManager::resetInstance()
{
    // Clears the fields of the one static instance; that instance is never recreated.
    VModeManager *manager = instance();
    manager->m_canvas.clear();
    manager->m_modalObject.clear();
}

void VModeManager::setQMLCanvas(QObject *canvas)
{
    m_canvas = canvas;
}

QObject *VModeManager::getQMLCanvas() const
{
    return m_canvas.data();
}

void VModeManager::setObject(QObject *object)
{
    m_modalObject = object;
}

QObject *VModeManager::getObject() const
{
    return m_modalObject.data();
}

void VModeManager::cancelObject()
{
    // The object stays registered until it closes and clears itself.
    if (QObject *object = m_modalObject.data())
        object->setProperty("cancel", true);
}
