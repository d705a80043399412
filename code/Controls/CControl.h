#pragma once

#include "Controls/CAttributes.h"

#include <QObject>
#include <QString>

class HNode;
class TTransform;

// One control of a panel: its hardware node, its attribute block and its
// value transform (shared by reference count with the controls of the same
// node, title and type). This form holds what the attributes and transforms
// need; widgets, reading and the tree operations join it later.
class CControl : public QObject
{
    Q_OBJECT

public:
    enum linkphase { LinkForward = 0, LinkRoot = 1 };

    CControl();
    ~CControl() override;

    HNode *getNode() const { return m_pNode; }
    virtual void setNode(HNode *node) { m_pNode = node; }
    CControl *getParent() const { return m_pParent; }
    void setParent(CControl *parent) { m_pParent = parent; }
    QString getTitle() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString getType() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    unsigned int getID() const { return m_id; }
    void setID(unsigned int id) { m_id = id; }
    TTransform *getTransform() const { return m_pTransform; }
    CAttributes *getAttributes() { return &m_attributes; }
    void setIndex(int index) { m_attributes.setIndex1(index); }

    void processAttributes(QString &keyword, QString &key, const QString &value);
    void terminateAttributes(const QString &keyword);

    // Follows the parents to the control without one.
    CControl *getRoot();
    // A leaf finds only itself; 0 never matches.
    virtual CControl *findControl(unsigned int id);

    // Takes the transform of a listed control with the same node, title and
    // type, or makes a new one from the attribute "transform".
    void loadTransform();
    virtual void link(linkphase phase);

    void incrementTransformReferenceCount();
    void decrementTransformReferenceCount();

private:
    void releaseTransform();

    HNode *m_pNode = nullptr;
    CControl *m_pParent = nullptr;
    QString m_title;
    QString m_type;
    unsigned int m_id = 0;
    CAttributes m_attributes;
    TTransform *m_pTransform = nullptr;
};
