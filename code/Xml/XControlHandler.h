#pragma once

#include "Xml/XPanelCounter.h"
#include "Xml/XmlHandler.h"

#include <QString>

#include <optional>

class CCanvas;
class CComposite;
class CControl;
class HNode;
class MProject;

// Reads a panel file (".cpf") or a module template into the control tree of
// one composite: scenes, panels and controls, each control bound to its block
// node in the hardware tree (the chassis of a connection and the block are
// made when the tree has none). Every text goes to its owner: widget keys to
// the control, attribute-block keys to its attribute block, connection keys
// to the chassis, canvas keys to the canvas, project keys to the project and
// the file version to the model.
//
// The reader owns nothing it makes: controls belong to their composite,
// chassis and blocks to the hardware tree. It counts as it reads
// (XPanelCounter): every element and text goes to the count before anything
// is made of it, and a count over its bound stops the read. It makes a scene
// only for a "Scene" directly under "Scenes", a page for a "Panel" directly
// under "Panels", a control for a "Control" directly under "Controls", and at
// most one widget for each element directly under the widget property that
// is open, of the kind that element names (widgetLevel()), and at most one
// block for each "connection" key of an open control: what the count
// bounds. With nothing to read into (no root panel, hardware root, project
// or canvas) it builds nothing and only counts: XPanelCounter::check() reads
// a whole file that way before it is taken, and XPanelRecord before it is
// built from the record.
class XControlHandler : public XmlHandler
{
public:
    XControlHandler();
    ~XControlHandler() override;

    void setRootPanel(CComposite *panel) { m_pRootPanel = panel; }
    void setRootNode(HNode *node) { m_pRootNode = node; }
    void setSourceNode(HNode *node) { m_pSourceNode = node; }
    void setFilter(QString filter) { m_filter = filter; }
    void setProject(MProject *project) { m_pProject = project; }
    void setCanvas(CCanvas *canvas) { m_pCanvas = canvas; }
    // The events come from a reading that this reader has counted already
    // (XPanelRecord): they are built without being counted again.
    void setCounted(bool counted) { m_counted = counted; }
    // Devices there are before the file's connections (a design project's):
    // the count of devices goes on from them.
    void setDevicesPresent(const XPanelCounter::DesignDevices &devices) { m_devicesPresent = devices; }
    // The count of the last reading.
    const XPanelCounter &counter() const { return m_counter; }

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool processingInstruction(const QString &target, const QString &data) override;
    bool fatalError(const QXmlParseException &exception) override;

    // Where an element or text at the level `depth` (sectionDepth()) stands
    // inside the widget property open at the level `propertyDepth`: the
    // property itself, a widget (the element directly under the property,
    // whose name is the widget's kind), one of the widget's keys (the
    // elements directly inside it, whose texts are the key values), or
    // deeper, inside a key, which no panel file has. The panel counter
    // weighs and the reader builds by this one rule.
    enum class WidgetLevel { Property, Widget, Key, Nested };
    static WidgetLevel widgetLevel(int depth, int propertyDepth);

    // The node type the reader looks a connection's device up as.
    static const QString ChassisType;
    // The node id a reference of the form "<type>|||<id>" names (0 when <id>
    // is no number), or nothing when the reference names a node of `type`
    // by its label (findNode()).
    static std::optional<int> referencedID(const QString &type, const QString &reference);

    // Collapses the white space around and inside a value the way the panel
    // file needs it: spaces inside a value that has content all stay (leading
    // and trailing ones too); every other run of white space (line breaks,
    // tabs) becomes one space and is dropped at the ends. A text of white
    // space only becomes empty.
    static QString cleanText(const QString &text);

protected:
    bool processText(const QString &text) override;

private:
    void startControl(const QXmlAttributes &attributes);
    void startProperty(const QXmlAttributes &attributes);
    // A control, connection or section whose texts the reader takes begins.
    void beginElement(const QString &name);
    void startScene(const QXmlAttributes &attributes);
    void startPanel(const QXmlAttributes &attributes);
    void startConnection(const QXmlAttributes &attributes);
    // Where a text inside a control, connection or section goes, by the
    // property and element open.
    enum class Destination { Widget, Attributes, Version, BlockKey };
    Destination textDestination() const;
    void handOn(Destination destination, const QString &text);
    bool buildsAnything() const { return m_pRootPanel || m_pRootNode || m_pProject || m_pCanvas; }
    void processVersion(const QString &key, const QString &text);
    // False, with the error text, when a block passes the count.
    bool processBlockKey(const QString &key, const QString &text);
    bool assignBlock(const QString &reference);
    HNode *findNode(const QString &type, const QString &reference);

    HNode *m_pRootNode = nullptr;
    HNode *m_pSourceNode = nullptr;
    CComposite *m_pRootPanel = nullptr;
    CControl *m_pActiveControl = nullptr;
    // A control is open (made, when the reader builds).
    bool m_inControl = false;
    HNode *m_pActiveConnection = nullptr;
    CComposite *m_pActiveScene = nullptr;
    CComposite *m_pActivePanel = nullptr;
    QString m_filter;
    // The property last opened in the current element, by its name, while
    // it is open; its level (sectionDepth() inside it).
    enum class Property : quint8 { None, Widget, Attributes, Other };
    Property m_property = Property::None;
    int m_propertyDepth = 0;
    QString m_blockName = QStringLiteral("uninitialized");
    int m_blockNodeID = -1;
    QString m_blockNodeCategory;
    MProject *m_pProject = nullptr;
    CCanvas *m_pCanvas = nullptr;
    XPanelCounter m_counter;
    bool m_counted = false;
    XPanelCounter::DesignDevices m_devicesPresent;
};
