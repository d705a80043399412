#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariant>

class CAttributes;
class CControl;
class HNode;
class MModel;
class PProtocol;
class TTransform;
class XmlWriter;

// Base of every widget item of a panel. A control's QML file holds one item of
// a WWidget subclass named "widget"; the factory binds it to the file's root
// item (the QML item), and from then on the widget carries the control's
// behaviour: it holds its control, the control's node and transform and the
// node's protocol, pushes state into the QML item by property name, sends the
// user's values through the transform and protocol, and shows device replies.
//
// The base answers the control tree's calls with neutral behaviour: it stores
// what it is given, consumes the shared geometry and link keys, moves and
// scales its QML item, and has no properties panel. Widget kinds override what
// they need.
class WWidget : public QQuickItem
{
    Q_OBJECT

public:
    explicit WWidget(QQuickItem *parent = nullptr);
    ~WWidget() override;

    // --- Virtual operations --------------------------------------------------

    virtual void initialize();
    virtual void configure(CAttributes *attributes);
    virtual void initialUpdate();
    // Called once after creation with the factory's parent item.
    virtual void load(QQuickItem *parent);
    // One key of the widget's panel-file element; true when it was consumed.
    virtual bool process(QString &key, const QString &value);
    virtual void scale(float factor, bool multiply);
    virtual void offset(QPointF distance);
    virtual void setState();
    virtual void setTitle(QString title);
    virtual void setChild(CControl *control);
    virtual void setParent(CControl *control);
    virtual void setNode(HNode *node);
    virtual void setTransform(TTransform *transform);
    virtual void setVisible(bool visible);
    virtual QRectF getWidgetBounds();
    virtual bool isWidget(const QString &keyword);
    virtual void doCommand(QString command);
    virtual void trace();
    virtual void connectModelSignalSlots(MModel *model);
    virtual void disconnectNodeSignalSlots();
    virtual void linkValue(WWidget *source);

    // The properties panel of a drop site: the base has none.
    virtual bool hasProperties();
    virtual void setProperties(CAttributes *attributes);
    virtual bool hasAttributes();
    // Layout operations of an editor; the base leaves its item as it is.
    virtual void autoResize(QRectF bounds);
    virtual void resize(QRectF bounds, QRectF current);
    virtual void reshape(QPointF point, int handle, bool done);
    virtual bool write(XmlWriter *writer);

    // --- Non-virtual operations ------------------------------------------------

    void setWidget(QObject *item) { m_pWidget = item; }
    QObject *getWidget() const { return m_pWidget; }
    void setType(QString keyword) { m_type = keyword; }
    QString getType() const { return m_type; }
    unsigned int getID() const { return m_id; }
    unsigned int getLink() const { return m_link; }
    void setLink(WWidget *widget) { m_pLinkedWidget = widget; }
    WWidget *getLinkedWidget() const { return m_pLinkedWidget; }
    // Stores the protocol and follows its online state.
    void setProtocol(PProtocol *protocol);
    void showWidget();

    CControl *getParentControl() const { return m_pParentControl; }
    HNode *getNode() const { return m_pNode; }
    TTransform *getTransform() const { return m_pTransform; }
    PProtocol *getProtocol() const { return m_pProtocol; }
    MModel *getModel() const;
    CAttributes *getAttributes() const;

    // QML item access by property name; nothing (or an empty value) without one.
    void setProperty(const char *name, const QVariant &value);
    QVariant getProperty(const char *name) const;
    QString getText() const;
    void setBounds(QRectF bounds);
    QRectF getBounds() const;
    // The tool-tip title: the node's label, empty without a node.
    QString getPropertiesTitle() const;

    // Shared key handlers of process().
    bool processRect(QString &key, const QString &value);
    bool processData(QString &key, const QString &value);
    bool processGeometry(QString &key, const QString &value);

public slots:
    virtual void onOnlineStateChanged(bool online);

protected:
    QObject *m_pWidget = nullptr; // the QML item; it owns this widget
    QString m_type;
    unsigned int m_id = 0;
    unsigned int m_link = 0;
    bool m_updating = false;
    bool m_sendEnabled = true;
    WWidget *m_pLinkedWidget = nullptr;
    TTransform *m_pTransform = nullptr;
    PProtocol *m_pProtocol = nullptr;
    HNode *m_pNode = nullptr;
    CControl *m_pParentControl = nullptr;
};
