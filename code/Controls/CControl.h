#pragma once

#include "Controls/CAttributes.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

class HNode;
class MPanelHost;
class PProtocol;
class QByteArray;
class QStandardItem;
class QTreeView;
class TTransform;
class WWidget;
class XmlWriter;

// One control of a panel: it binds one hardware node, one attribute block,
// one value transform (shared by reference count with the controls of the
// same node, title and type) and the ordered list of its widgets.
//
// It is the root of the control class tree: CComposite overrides most of the
// virtual operations, so the base gives the answers of a leaf (no children, no
// active control). Controls are made by the panel file reader, fed with their
// widget and attribute keys while the file is read, owned by their composite,
// then initialised, linked and polled.
//
// A control never deletes a hardware node: the hardware tree owns them all.
class CControl : public QObject
{
    Q_OBJECT

public:
    enum linkphase { LinkForward = 0, LinkRoot = 1 };
    enum dataParam { DataTitle = 0, DataLabel, DataType, DataX, DataY, DataWidth, DataHeight };

    CControl();
    ~CControl() override;

    // --- Virtual operations ----------------------------------------------------

    virtual void init();
    virtual void term();
    virtual bool write(XmlWriter *writer);
    virtual bool getState();
    // Whether the next getState() may ask the device: false only when that
    // visit surely asks nothing, so that the polling walk need not wait for
    // it. A class that overrides getState() overrides this too.
    virtual bool mayQueryOnNextVisit() const;
    // Whether the last getState() handed a query to the device's transport;
    // only such a visit costs the polling walk a step.
    virtual bool lastVisitQueried() const { return m_lastVisitQueried; }
    // The protocol of the device this control asks, or null: the polling walk
    // gives each device its turns.
    PProtocol *getPollingDevice() const;
    virtual QRectF getBounds();
    virtual void setVisible(bool visible);
    virtual void scaleControl(float factor, float size, bool multiply);
    virtual void offsetControl(QPointF offset);
    virtual bool centerHorizontal(const QString &type, float width);
    virtual void link(linkphase phase);
    virtual WWidget *findWidget(unsigned int id);
    virtual WWidget *findWidget(const QString &keyword);
    virtual CControl *findControl(QString title);
    virtual CControl *findControl(unsigned int id);
    virtual bool findControl(CControl *control);
    virtual void addControl(CControl *control);
    virtual void removeControl(CControl *control, bool destroy);
    virtual void clearControls();
    virtual bool validTitle(const QString &title, CControl *control);
    virtual CControl *getActiveControl(const QString &type);
    virtual bool setActiveControl(const QString &type, const QString &title);
    virtual bool setActiveControl(QString &path);
    virtual int getActiveCount();
    virtual CControl *loadControl(HNode *rootNode, HNode *node, QString filter, QPointF position);
    virtual CControl *readControl(HNode *rootNode, QByteArray &text);
    virtual CControl *loadGraphic(QString name, QPointF position);
    virtual CControl *loadLink(CControl *control, QPointF position);
    virtual void buildModel(QStandardItem *parentItem, QTreeView *view);
    virtual QString getToolTip();
    virtual QString getPath(CControl *control);
    virtual void trace();
    virtual void setNode(HNode *node);
    virtual void setModel(MPanelHost *model);

    // --- Accessors ---------------------------------------------------------------

    HNode *getNode() const { return m_pNode; }
    CControl *getParent() const { return m_pParent; }
    void setParent(CControl *parent) { m_pParent = parent; }
    MPanelHost *getModel() const { return m_pModel; }
    QString getTitle() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString getType() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    QString getSection() const { return m_section; }
    void setSection(const QString &section) { m_section = section; }
    unsigned int getID() const { return m_id; }
    void setID(unsigned int id) { m_id = id; }
    CControl *getDropSite() const { return m_pDropSite.data(); }
    void setDropSite(CControl *dropSite) { m_pDropSite = dropSite; }
    TTransform *getTransform() const { return m_pTransform; }
    CAttributes *getAttributes() { return &m_attributes; }
    void setIndex(int index) { m_attributes.setIndex1(index); }
    // The node's label, empty without a node.
    QString getLabel() const;
    // The widgets whose items are still there, in file order.
    QList<WWidget *> getWidgets() const { return liveWidgets(); }
    bool getIsPollingEnabled() const { return m_pollingEnabled; }
    virtual void setIsPollingEnabled(bool enabled) { m_pollingEnabled = enabled; }
    void setSuppressSizeHint(bool suppress) { m_suppressSizeHint = suppress; }
    void updateMinimumWidthAndHeight(int width, int height);

    // --- Reading -------------------------------------------------------------------

    // "Scene" and "Panel" give the composite types "Panels" and "Controls".
    void setFunction(const QString &section);
    bool processWidget(QString &keyword, QString &key, const QString &value);
    void terminateWidget(const QString &keyword);
    void addWidget(WWidget *widget);
    void processAttributes(QString &keyword, QString &key, const QString &value);
    void terminateAttributes(const QString &keyword);

    // --- Tree and layout -------------------------------------------------------------

    CControl *getRoot();
    QString getPartialPath() const;
    void moveControl(QPointF offset);

    // --- Transform -------------------------------------------------------------------

    // Takes the transform of a listed control with the same node, title and
    // type, or makes a new one from the attribute "transform".
    void loadTransform();
    bool loadControlState();
    // Whether the control's widgets ask the device themselves (level meters),
    // so that neither the walk nor the first state asks it.
    bool asksByItsOwnTimers() const;
    void incrementTransformReferenceCount();
    void decrementTransformReferenceCount();
    // Whether following the "link" attributes from this control's transform
    // comes back to it. Such a control takes no part in the link phases once
    // refuseLinkRing() marked it.
    bool isOnLinkRing() const;
    void refuseLinkRing();
    bool isLinkRefused() const { return m_linkRefused; }

    // --- Drop sites and properties ------------------------------------------------------

    bool enableProperties();
    void setProperties();
    void setDropSiteVisible(bool visible);

    // --- Rarely used: data access, editor layout, debugging -------------------------------

    QString getData(dataParam param);
    void setData(dataParam param, QString value);
    void autoResize(QRectF bounds);
    void resize(QRectF bounds);
    void reshape(QPointF point, int handle, bool done);
    void connectModelSignalSlots(MPanelHost *model);
    void traceLinks();

protected:
    void configureAttributes();
    void configureProtocol();
    QList<WWidget *> liveWidgets() const;
    // Consumes this control's own part of a path and shows its own widgets.
    bool consumePathPart(QString &path);

    HNode *m_pNode = nullptr;
    CControl *m_pParent = nullptr;
    MPanelHost *m_pModel = nullptr;
    QString m_title;
    QString m_type;
    QString m_section;
    unsigned int m_id = 0;
    // Guarded: the QML scene may delete widget items (and a drop site its
    // control) before this control goes.
    QPointer<CControl> m_pDropSite;
    QPointer<WWidget> m_pWidgetBeingRead;
    CAttributes m_attributes;
    TTransform *m_pTransform = nullptr;
    QList<QPointer<WWidget>> m_widgets;
    bool m_pollingEnabled = true;
    bool m_suppressSizeHint = false;
    int m_minimumHeight = 15;
    int m_minimumWidth = 15;

private:
    void releaseTransform();
    static TTransform *nextLinkedTransform(const TTransform *transform);

    bool m_transformReferenced = false;
    bool m_linkRefused = false;
    bool m_lastVisitQueried = false;
};
