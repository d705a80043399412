#include "Views/VModeManager.h"

#include <QVariant>

VModeManager *VModeManager::s_instance = nullptr;

VModeManager *VModeManager::instance()
{
    if (!s_instance)
        s_instance = new VModeManager;
    return s_instance;
}

VModeManager::~VModeManager()
{
    if (s_instance == this)
        s_instance = nullptr;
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
