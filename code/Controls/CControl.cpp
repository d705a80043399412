#include "Controls/CControl.h"

#include "Hardware/HNode.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"

CControl::CControl() : QObject(nullptr)
{
    m_attributes.setControl(this);
}

CControl::~CControl()
{
    releaseTransform();
}

void CControl::processAttributes(QString &keyword, QString &key, const QString &value)
{
    m_attributes.process(keyword, key, value);
}

void CControl::terminateAttributes(const QString &keyword)
{
    m_attributes.terminate(keyword);
}

CControl *CControl::getRoot()
{
    CControl *control = this;
    while (control->m_pParent)
        control = control->m_pParent;
    return control;
}

CControl *CControl::findControl(unsigned int id)
{
    if (id == 0)
        return nullptr;
    return m_id == id ? this : nullptr;
}

void CControl::loadTransform()
{
    if (m_pTransform || m_attributes.getTransform().isEmpty())
        return;

    bool newNeeded = true;
    TTransformFactory factory;
    const QList<CControl *> owners = factory.getControlList();
    for (CControl *owner : owners) {
        if (owner->getNode() != m_pNode || owner->getTitle() != m_title || owner->getType() != m_type)
            continue;
        m_pTransform = owner->getTransform();
        newNeeded = !m_pTransform;
        // A node with several channels gives every control its own transform.
        if (m_pNode && m_pNode->getIsNodeWithMultipleChannels())
            newNeeded = true;
    }

    if (newNeeded) {
        QString name = m_attributes.getTransform();
        m_pTransform = factory.getTransform(name);
    }
    if (!m_pTransform)
        return;

    m_pTransform->incrementReference();
    m_pTransform->setAttributes(&m_attributes);
    m_pTransform->setNode(m_pNode);
    m_pTransform->init();
    if (newNeeded)
        factory.updateControlList(this);
}

void CControl::link(linkphase phase)
{
    if (m_pTransform)
        m_pTransform->link(int(phase));
}

void CControl::incrementTransformReferenceCount()
{
    if (!m_pTransform)
        return;
    m_pTransform->setTransformActive(true);
    m_pTransform->incrementReference();
}

void CControl::decrementTransformReferenceCount()
{
    if (!m_pTransform)
        return;
    m_pTransform->decrementReference();
    if (m_pTransform->getReferenceCount() == 0) {
        TTransformFactory().removeControlFromList(this);
        m_pTransform->setTransformActive(false);
    }
}

void CControl::releaseTransform()
{
    TTransformFactory factory;
    // The factory's list must never keep a control that is gone.
    while (factory.removeControlFromList(this)) { }
    if (!m_pTransform)
        return;

    TTransform *transform = m_pTransform;
    m_pTransform = nullptr;
    if (transform->getReferenceCount() >= 2) {
        transform->decrementReference();
        // A shared transform must not keep pointing at this control's block.
        if (transform->getAttributes() == &m_attributes) {
            CAttributes *other = nullptr;
            for (CControl *owner : factory.getControlList()) {
                if (owner->getTransform() == transform) {
                    other = owner->getAttributes();
                    break;
                }
            }
            transform->setAttributes(other);
        }
        return;
    }
    transform->deleteLater();
}
