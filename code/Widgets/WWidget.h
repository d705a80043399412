#pragma once

#include "RichText/WTextPictures.h"

#include <QByteArray>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class CAttributes;
class CControl;
class HChassis;
class HNode;
class MPanelHost;
class PProtocol;
class TTransform;
class VxqModelRepository;
class WTextBudget;
class XmlWriter;

// Base of every widget item of a panel. A control kind's QML file holds one
// item of a WWidget subclass named "widget"; the factory hands it the file's
// root item, and from then on the widget carries the behaviour behind what
// the root item draws:
// - it pushes state into the root item by setting its properties by name;
// - QML calls its slots when the user acts, and it turns the action into a
//   device command through the control's transform and the node's protocol;
// - a device reply reaches setState() through the transform's
//   replyValueReady(), which moves the root item with the send-enabled flag
//   cleared, so that nothing is sent back.
//
// The widget item itself draws nothing and owns none of the objects it points
// to. It is a child of its root item and dies with it.
class WWidget : public QQuickItem
{
    Q_OBJECT

public:
    explicit WWidget(QQuickItem *parent = nullptr);
    ~WWidget() override;

    // Called by the factory right after the root item was attached; every
    // subclass calls the base first.
    virtual void initialize();
    // Settings from the control's attribute block, right after setTransform.
    virtual void configure(CAttributes *attributes);
    // The first refresh, last step of the control's initialisation.
    virtual void initialUpdate();
    // Called once after creation with the factory's parent item.
    virtual void load(QQuickItem *parent);
    // One key and value of the widget's panel-file element; true when taken.
    // The base takes the rectangle, data and fraction keys and "title".
    virtual bool process(QString &key, const QString &value);
    // y and height are multiplied by factor; x and width are multiplied by it
    // when multiply is set, else divided by it. The item's text follows its
    // height, and the lengths of its texts' markup follow too.
    virtual void scale(float factor, bool multiply);
    virtual void offset(QPointF distance);
    virtual void setTitle(QString title);
    virtual void setChild(CControl *control);
    virtual void setParent(CControl *control);
    virtual void setNode(HNode *node);
    virtual void setTransform(TTransform *transform);
    // Shows or hides the root item ("visible").
    virtual void setVisible(bool visible);
    virtual QRectF getWidgetBounds();
    virtual bool isWidget(const QString &keyword);
    virtual void doCommand(QString command);
    virtual void trace();
    virtual void traceLinks();
    virtual void connectModelSignalSlots(MPanelHost *model);
    virtual void disconnectNodeSignalSlots();
    // Takes over the value of the widget whose link names this one.
    virtual void linkValue(WWidget *source);

    // Hooks of the control tree with neutral answers in the base.
    virtual bool hasProperties();
    virtual void setProperties(CAttributes *attributes);
    virtual bool hasAttributes();
    virtual bool write(XmlWriter *writer);
    virtual void autoResize(QRectF bounds);
    virtual void resize(QRectF bounds, QRectF current);
    virtual void reshape(QPointF point, int handle, bool constrain);
    virtual void setLink(CControl *control);

    void setWidget(QObject *item);
    QObject *getWidget() const { return m_pWidget.data(); }
    void setType(const QString &keyword) { m_type = keyword; }
    QString getType() const { return m_type; }
    unsigned int getID() const { return m_id; }
    unsigned int getLink() const { return m_link; }
    void setLink(WWidget *widget) { m_pLink = widget; }
    WWidget *getLinkedWidget() const { return m_pLink.data(); }
    void setProtocol(PProtocol *protocol);
    void showWidget() {}

    TTransform *getTransform() const;
    PProtocol *getProtocol() const;
    HNode *getNode() const;
    CControl *getParentControl() const;
    MPanelHost *getModel() const;
    CAttributes *getAttributes() const;

    // The root item's properties, by name. Without a root item writes are
    // skipped and reads give an invalid value.
    void setProperty(const char *name, const QVariant &value);
    QVariant getProperty(const char *name) const;
    void setColor(const char *name, const QString &color);
    QString getText() const;
    void setBounds(QRectF bounds);
    QRectF getBounds() const;

    // The tool-tip title: the node's label, empty without a node.
    QString getPropertiesTitle() const;

    // Rich text with every image tag removed whose source is not a built-in
    // or relative one: texts come from panel files, and QML must never fetch
    // a remote URL.
    static QString withoutRemoteImages(const QString &text);

    // Shows `text` in the root item's property `name`, which a QML Text draws
    // in `format`: without remote pictures, and with its data: pictures held
    // within the picture budget while it is shown (a refused or unreadable
    // one shows the placeholder until there is room). A property the root
    // item does not have is set as it is: nothing draws it.
    //
    // A text that differs from its panel file's text (a placeholder replaced
    // by a node's label, a caption another widget writes) books what it
    // weighs beyond that file text in the panel's room of such texts
    // (WTextBudget); without room it is shown as plain text cut to the file
    // text's length, with one warning.
    void setShownText(const char *name, const QString &text, WTextPictures::Format format);
    // The same, for `text` made of the panel file's text `fileText` of the
    // property (which the panel reader has weighed): later texts of the
    // property are weighed against it too.
    void setShownText(const char *name, const QString &text, WTextPictures::Format format,
                      const QString &fileText);
    // The text last given to setShownText() for `name`, else the property.
    QString shownTextOf(const char *name) const;
    // The panel file's text last given for `name`; empty without one.
    QString fileTextOf(const char *name) const;
    // The format (a Qt::TextFormat: rich or plain text) that a QML Text
    // showing `shown`, the text last shown by one of the widget's
    // properties, is to have: the format it was measured in. Plain text for
    // any other text.
    Q_INVOKABLE int textFormatOf(const QString &shown) const;

    bool processRect(QString &key, const QString &value);
    bool processData(QString &key, const QString &value);
    bool processGeometry(QString &key, const QString &value);

    // Lookups of the meters on networked amplifiers.
    HNode *_getTransformNode();
    HChassis *_getParentChassis();
    bool _isThisVxqWidget();
    int getMeterIndex(HNode *node);
    VxqModelRepository *getVxqWebSocketRepository(HChassis *chassis);
    bool isInputMeter(HNode *node);
    bool isOutputMeter(HNode *node);

    bool isUpdating() const { return m_updating; }
    bool isSendEnabled() const { return m_sendEnabled; }

public slots:
    virtual void setState();
    virtual void onOnlineStateChanged(bool online);
    virtual void outputValue(int value);
    virtual void outputChecked(bool state);
    virtual void outputCurrentIndex(int index);
    virtual void outputCurrentText(QString text);
    virtual void onTextChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

    QPointer<QObject> m_pWidget;
    QString m_type;
    unsigned int m_id = 0;
    unsigned int m_link = 0;
    bool m_updating = false;
    bool m_sendEnabled = true;
    QPointer<WWidget> m_pLink;
    QPointer<TTransform> m_pTransform;
    QPointer<PProtocol> m_pProtocol;
    QPointer<HNode> m_pNode;
    QPointer<CControl> m_pParentControl;

private slots:
    void onTextRoomFreed();
    void showRefusedTexts();

private:
    struct ShownSlot;
    // Books what `text` weighs beyond the slot's file text; false, with a
    // warning once, when the panel's room of such texts is used up.
    bool fitsBeside(ShownSlot &shownSlot, const QString &text, WTextPictures::Format format);
    // The lengths the markup of the widget's texts is drawn at: the panel's
    // scale of the widget, on its window's device pixels.
    WMarkupWriter::Lengths textLengths() const;
    // Shows again every text whose markup is drawn otherwise at the current
    // lengths.
    void followTextLengths();

    QPointer<HChassis> m_pParentChassis;
    // The shown texts with pictures, by property name.
    std::map<QByteArray, std::unique_ptr<WTextPictures>> m_shownTexts;
    // Every shown text by property name: what it shows and in which format,
    // the panel file's text it was made of, and what it weighs beyond it.
    struct ShownSlot
    {
        QString shown;
        bool richText = false;
        QString fileText;
        qint64 beyondFile = 0;
    };
    std::map<QByteArray, ShownSlot> m_shownSlots;
    bool m_textsPending = false;
    // The factors the panel scaled the widget's height by, together (its
    // text's size follows its height).
    qreal m_lengthScale = 1.0;
    // The room of the panel this widget was made for (WTextBudget).
    std::shared_ptr<WTextBudget> m_textRoom;
};
