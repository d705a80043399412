/*
 * Builds controls, scenes, pages and hardware nodes from a panel file's SAX events while counting
 * the same events in m_counter. startElement() pushes the section, lets the counter see the
 * element first, then dispatches by name to the start methods, which create the objects and
 * remember them as the active scene, panel, control or connection. processText() cleans each text
 * and sends it by textDestination(), either to handOn() or to processBlockKey(). endElement() pops
 * the section, closes widgets and attribute blocks, and drops the active pointers. Every setter,
 * including setDevicesPresent(), must be called before the parse, since startDocument() resets the
 * state and the count from them.
 */
#include "Xml/XControlHandler.h"

#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Hardware/HBlock.h"
#include "Hardware/HChassis.h"
#include "Hardware/HComposite.h"
#include "Hardware/HNode.h"
#include "Model/MProject.h"

#include <QDebug>

#include "Model/MPanelHost.h"
#include "Xml/XLog.h"

namespace {
// A reference such as "Chassis|||4" names a node by its id; any other text names it by its label.
const QString ReferenceSeparator = QStringLiteral("|||");

// Whether a text holds nothing but spaces, tabs and line breaks (blank), and
// whether it holds any white space at all.
struct Spacing
{
    // Starts true, so an empty text counts as blank.
    bool blank = true;
    // Also set by other Unicode spaces (c.isSpace()), which do not count as blank.
    bool anySpace = false;
};

Spacing spacingOf(const QString &text)
{
    Spacing spacing;
    for (const QChar c : text) {
        const bool blankCharacter = c == QLatin1Char(' ') || c == QLatin1Char('\n') ||
                                    c == QLatin1Char('\t') || c == QLatin1Char('\r');
        // For example, "\n  \t" stays blank, while "a b" clears blank and sets anySpace.
        spacing.blank = spacing.blank && blankCharacter;
        spacing.anySpace = spacing.anySpace || blankCharacter || c.isSpace();
    }
    return spacing;
}
} // namespace

const QString XControlHandler::ChassisType = QStringLiteral("Chassis");

XControlHandler::XControlHandler() = default;

XControlHandler::~XControlHandler() = default;

QString XControlHandler::cleanText(const QString &text)
{
    // Most texts of a panel file are the line breaks and indents between its
    // elements, or values without any white space.
    const Spacing spacing = spacingOf(text);
    // Returns an empty string both for an empty text and for layout white space between elements.
    if (spacing.blank)
        return QString();
    if (!spacing.anySpace)
        return text;
    const QString simplified = text.simplified();
    // Spaces count as content only in a value that has some.
    const bool keepSpaces = text.contains(QLatin1Char(' ')) && !simplified.isEmpty();
    if (!keepSpaces)
        return simplified;

    QString clean;
    clean.reserve(text.size());
    bool pendingRun = false;
    for (const QChar c : text) {
        // Plain spaces are always kept as they are; every other white-space character only marks a
        // run.
        const bool collapses = c.isSpace() && c != QLatin1Char(' ');
        if (collapses) {
            pendingRun = true;
            continue;
        }
        // A run between two kept characters becomes one space; runs at the
        // ends go.
        if (pendingRun && !clean.isEmpty())
            clean.append(QLatin1Char(' '));
        pendingRun = false;
        // Traced on "Main  Hall\n\tLeft": both spaces are appended, "\n\t" sets pendingRun, and
        // 'L' adds one space first, giving "Main  Hall Left". A trailing run is never appended.
        clean.append(c);
    }
    return clean;
}

// With the property at depth 4: depths up to 4 are Property, 5 is Widget, 6 is Key, and 7 or more
// is Nested.
XControlHandler::WidgetLevel XControlHandler::widgetLevel(int depth, int propertyDepth)
{
    if (depth <= propertyDepth)
        return WidgetLevel::Property;
    if (depth == propertyDepth + 1)
        return WidgetLevel::Widget;
    return depth == propertyDepth + 2 ? WidgetLevel::Key : WidgetLevel::Nested;
}

bool XControlHandler::startDocument()
{
    XmlHandler::startDocument();
    m_pActiveControl = nullptr;
    m_inControl = false;
    m_pActiveConnection = nullptr;
    // Outside any Scene, panels are placed in the root panel; outside any Panel, controls are
    // placed in the active scene or root.
    m_pActiveScene = m_pRootPanel;
    m_pActivePanel = m_pRootPanel;
    m_property = Property::None;
    m_currentElement.clear();
    // Restarts the count from the devices given to setDevicesPresent(), so that setter must
    // precede the parse.
    m_counter.reset(m_devicesPresent);
    return true;
}

bool XControlHandler::endDocument()
{
    // What the widgets draw is weighed once the panel's extent is known.
    if (!m_counted && !m_counter.finish()) {
        setErrorString(m_counter.errorString());
        return false;
    }
    return XmlHandler::endDocument();
}

bool XControlHandler::startElement(const QString &, const QString &localName, const QString &,
                                   const QXmlAttributes &attributes)
{
    // A false here stops the parse before anything is counted or made.
    if (!pushSection(localName))
        return false;
    // Counted before anything of it is made.
    if (!m_counted && !m_counter.startElement(localName, attributes)) {
        setErrorString(m_counter.errorString());
        return false;
    }

    // Control, Scene, Panel and Connection check their parent section; Version, Project and Canvas
    // are taken wherever they appear.
    if (localName == QLatin1String("Control")) {
        startControl(attributes);
    } else if (localName == QLatin1String("Version")) {
        beginElement(localName);
    } else if (localName == QLatin1String("Scene")) {
        startScene(attributes);
    } else if (localName == QLatin1String("Panel")) {
        startPanel(attributes);
    } else if (localName == QLatin1String("Connection")) {
        startConnection(attributes);
    } else if (localName == QLatin1String("Project")) {
        beginElement(localName);
    } else if (localName == QLatin1String("Canvas")) {
        beginElement(localName);
        if (m_pCanvas)
            m_pCanvas->setToDefault();
    } else if (localName == QLatin1String("Property")) {
        startProperty(attributes);
    }
    return true;
}

void XControlHandler::beginElement(const QString &name)
{
    // processText() ignores every text while this is false.
    m_inElement = true;
    m_currentElement = name;
    // A property of the element before does not reach into this one.
    m_property = Property::None;
}

void XControlHandler::startProperty(const QXmlAttributes &attributes)
{
    // A Property outside an opened element gives its texts no owner.
    if (!m_inElement) {
        m_property = Property::None;
        return;
    }
    const QString name = getAttribute(QStringLiteral("name"), attributes);
    // For example, name="widget" selects Widget, name="attributes" selects Attributes, any other
    // name selects Other, and a missing name selects None.
    m_property = name.isEmpty()                        ? Property::None
                 : name == QLatin1String("widget")     ? Property::Widget
                 : name == QLatin1String("attributes") ? Property::Attributes
                                                       : Property::Other;
    // The depth of the Property element itself, which widgetLevel() measures from.
    m_propertyDepth = sectionDepth();
}

void XControlHandler::startControl(const QXmlAttributes &attributes)
{
    const QString name = getAttribute(QStringLiteral("name"), attributes);
    // A control whose name differs from a non-empty filter is not opened, so its texts are
    // dropped.
    if (!m_filter.isEmpty() && m_filter != name)
        return;
    // When building, a control also needs an active panel; otherwise its texts are dropped as
    // well.
    if (parentSection() != QLatin1String("Controls") || (buildsAnything() && !m_pActivePanel))
        return;

    // Counting alone, the control is only opened: the blocks its keys name
    // are counted as the build would make them.
    beginElement(QStringLiteral("Control"));
    m_inControl = true;
    if (!buildsAnything())
        return;
    auto *control = new CControl();
    m_pActiveControl = control;
    // The model is null when the reader builds only into hardware, a project or a canvas.
    control->setModel(m_pRootPanel ? m_pRootPanel->getModel() : nullptr);
    control->setFunction(QStringLiteral("Control"));
    control->setTitle(name);
    control->setType(getAttribute(QStringLiteral("type"), attributes));
    // Only a default: a later "connection" key replaces it in assignBlock().
    if (m_pSourceNode)
        control->setNode(m_pSourceNode);
    m_pActivePanel->addControl(control);
}

void XControlHandler::startScene(const QXmlAttributes &attributes)
{
    if (parentSection() != QLatin1String("Scenes") || !m_pRootPanel)
        return;
    m_pRootPanel->setType(QStringLiteral("Scenes"));
    auto *scene = new CComposite();
    // Later panels go into this scene until its end tag restores the root panel.
    m_pActiveScene = scene;
    scene->setFunction(QStringLiteral("Scene"));
    scene->setTitle(getAttribute(QStringLiteral("name"), attributes));
    m_pRootPanel->addControl(scene);
}

void XControlHandler::startPanel(const QXmlAttributes &attributes)
{
    // Without a root panel the active scene is null, so no page is made.
    if (parentSection() != QLatin1String("Panels") || !m_pActiveScene)
        return;
    auto *panel = new CComposite();
    m_pActivePanel = panel;
    panel->setFunction(QStringLiteral("Panel"));
    panel->setTitle(getAttribute(QStringLiteral("name"), attributes));
    panel->setPanelType(getAttribute(QStringLiteral("type"), attributes));
    m_pActiveScene->addControl(panel);
}

void XControlHandler::startConnection(const QXmlAttributes &attributes)
{
    if (parentSection() != QLatin1String("Connections"))
        return;
    // Opened even without a hardware root, so texts of this connection cannot reach the previous
    // element.
    beginElement(QStringLiteral("Connection"));
    if (!m_pRootNode)
        return;
    const QString reference = getAttribute(QStringLiteral("name"), attributes);
    HNode *chassis = findNode(ChassisType, reference);
    if (!chassis) {
        // Only a composite root can own a new chassis.
        auto *root = qobject_cast<HComposite *>(m_pRootNode);
        if (!root) {
            qCWarning(lcXml) << "Panel file: no chassis" << reference
                             << "and the hardware root cannot hold one";
            return;
        }
        // The chassis is labelled with the reference exactly as written, so a later connection
        // using the same text finds it by label.
        chassis = new HChassis();
        root->addNode(chassis);
        chassis->setLabel(reference);
    }
    m_pActiveConnection = chassis;
}

bool XControlHandler::endElement(const QString &, const QString &localName, const QString &)
{
    if (!popSection())
        return false;
    // Kept in step with the push in startElement(), before any pointer is reset.
    if (!m_counted)
        m_counter.endElement();

    if (localName == QLatin1String("Scene")) {
        m_pActiveScene = m_pRootPanel;
    } else if (localName == QLatin1String("Panel")) {
        m_pActivePanel = m_pActiveScene;
    } else if (localName == m_currentElement) {
        m_inElement = false;
        m_currentElement.clear();
        m_property = Property::None;
        m_pActiveControl = nullptr;
        m_inControl = false;
        m_pActiveConnection = nullptr;
    } else if (innermostSection() == QLatin1String("Property")) {
        if (m_property == Property::Widget) {
            if (m_pActiveControl)
                m_pActiveControl->terminateWidget(localName);
        } else if (m_property == Property::Attributes) {
            if (m_currentElement == QLatin1String("Control")) {
                if (m_pActiveControl)
                    m_pActiveControl->terminateAttributes(localName);
            } else if (m_currentElement == QLatin1String("Connection")) {
                if (m_pActiveConnection)
                    m_pActiveConnection->terminateAttributes(localName);
            } else if (m_currentElement == QLatin1String("Canvas")) {
                if (m_pCanvas)
                    m_pCanvas->terminateAttributes(localName);
            }
        }
    }
    // Texts after a property are no longer its own.
    if (localName == QLatin1String("Property"))
        m_property = Property::None;
    return true;
}

bool XControlHandler::processingInstruction(const QString &, const QString &)
{
    // Processing instructions are ignored and the parse goes on.
    return true;
}

bool XControlHandler::fatalError(const QXmlParseException &exception)
{
    return XmlHandler::fatalError(exception);
}

bool XControlHandler::processText(const QString &text)
{
    // The counter sees every text, including white space and texts outside any element.
    if (!m_counted && !m_counter.countText(text)) {
        setErrorString(m_counter.errorString());
        return false;
    }
    if (!m_inElement)
        return true;
    // Counting alone, only a control's block keys are taken: a block is
    // counted where the build would make it.
    if (!buildsAnything()) {
        // Of the block keys, only a connection makes a block.
        if (!m_inControl || textDestination() != Destination::BlockKey ||
            innermostSection() != QLatin1String("connection"))
            return true;
        const QString clean = cleanText(text);
        // In a counting-only read, this reaches assignBlock(), which counts the block and then
        // returns because there is no active control.
        return clean.isEmpty() || processBlockKey(innermostSection(), clean);
    }
    const QString clean = cleanText(text);
    if (clean.isEmpty())
        return true;
    const Destination destination = textDestination();
    if (destination == Destination::BlockKey)
        return processBlockKey(innermostSection(), clean);
    handOn(destination, clean);
    return true;
}

XControlHandler::Destination XControlHandler::textDestination() const
{
    if (m_property == Property::Widget)
        return Destination::Widget;
    if (m_property == Property::Attributes)
        return m_currentElement == QLatin1String("Version") ? Destination::Version : Destination::Attributes;
    // For example, a "block" key directly in a Control with no open property is a BlockKey; any
    // text in Version goes to processVersion().
    return m_currentElement == QLatin1String("Version") ? Destination::Version : Destination::BlockKey;
}

// The text belongs to the innermost open element (the key); its parent is the
// widget keyword, the attribute block or the project section.
void XControlHandler::handOn(Destination destination, const QString &text)
{
    QString key = innermostSection();
    QString parent = parentSection();

    switch (destination) {
    case Destination::Widget:
        // Only a key's text makes or feeds a widget, of the kind its parent
        // names: a text outside a key, or inside an element of a key, none.
        if (widgetLevel(sectionDepth(), m_propertyDepth) != WidgetLevel::Key)
            return;
        if (m_pActiveControl)
            m_pActiveControl->processWidget(parent, key, text);
        else
            qCDebug(lcXml) << "m_pActiveControl not defined while trying to processWidget( " << text << ")";
        return;
    case Destination::Attributes:
        if (m_currentElement == QLatin1String("Control")) {
            if (m_pActiveControl)
                m_pActiveControl->processAttributes(parent, key, text);
        } else if (m_currentElement == QLatin1String("Connection")) {
            if (m_pActiveConnection)
                m_pActiveConnection->processAttributes(key, text);
        } else if (m_currentElement == QLatin1String("Canvas")) {
            if (m_pCanvas)
                m_pCanvas->processAttributes(key, text);
        } else if (m_currentElement == QLatin1String("Project")) {
            if (m_pProject)
                m_pProject->processAttributes(parent, key, text);
        }
        return;
    case Destination::Version:
        processVersion(key, text);
        return;
    case Destination::BlockKey:
        return;
    }
}

void XControlHandler::processVersion(const QString &key, const QString &text)
{
    // Only the fileVersion key is taken, and only when the root panel has a model.
    if (key != QLatin1String("fileVersion") || !m_pRootPanel || !m_pRootPanel->getModel())
        return;
    m_pRootPanel->getModel()->setFileVersion(text);
}

bool XControlHandler::processBlockKey(const QString &key, const QString &text)
{
    if (key == QLatin1String("block")) {
        m_blockName = text;
        // A new "block" clears the id and category so values of the previous block do not carry
        // over; the block, nodeID and nodeCategory keys must come before "connection" to be used.
        m_blockNodeID = -1;
        m_blockNodeCategory.clear();
    } else if (key == QLatin1String("nodeID")) {
        bool ok = false;
        const int id = text.toInt(&ok, 10);
        // "x" becomes 0 and "-3" stays -3; assignBlock() looks up by id only above 0.
        m_blockNodeID = ok ? id : 0;
    } else if (key == QLatin1String("nodeCategory")) {
        m_blockNodeCategory = text;
    } else if (key == QLatin1String("id")) {
        if (m_pActiveControl) {
            bool ok = false;
            const unsigned int id = text.toUInt(&ok, 10);
            m_pActiveControl->setID(ok ? id : 0);
        }
    } else if (key == QLatin1String("connection")) {
        return assignBlock(text);
    }
    return true;
}

bool XControlHandler::assignBlock(const QString &reference)
{
    // A "connection" key outside a control is neither counted nor assigned.
    if (!m_inControl)
        return true;
    // Every assignment may make a block: each is counted before one is made.
    if (!m_counted && !m_counter.countBlock()) {
        setErrorString(m_counter.errorString());
        return false;
    }
    if (!m_pActiveControl || !m_pRootNode)
        return true;
    HNode *chassis = findNode(ChassisType, reference);
    // Blocks are never made under a missing chassis; only startConnection() makes chassis.
    if (!chassis)
        return true;

    HNode *node = nullptr;
    // The lookup goes by category and id, then by label, and finally makes a block. Without any
    // "block" key the label is "uninitialized", or the previous block's name.
    if (m_blockNodeID > 0 && !m_blockNodeCategory.isEmpty())
        node = chassis->findNode(m_blockNodeCategory, m_blockNodeID);
    if (!node)
        node = chassis->findNode(QStringLiteral("label"), m_blockName);
    if (!node) {
        node = new HBlock();
        node->setLabel(m_blockName);
        chassis->addNode(node);
    }

    m_pActiveControl->setNode(node);
    // A node found with title "Group" and type number "3" takes the file's block name as its
    // label.
    if (node->getTitle() == QLatin1String("Group") && node->getTypeNum() == QLatin1String("3"))
        node->setLabel(m_blockName);
    node->setInPanel(true);
    node->completeNode();
    return true;
}

std::optional<int> XControlHandler::referencedID(const QString &type, const QString &reference)
{
    // "Chassis|||" gives an empty id part and returns 0; "Chassis|||4|||5" or "Device|||4" return
    // nothing and are looked up by label.
    const QStringList parts = reference.split(ReferenceSeparator, Qt::KeepEmptyParts);
    if (parts.size() != 2 || parts.first() != type)
        return std::nullopt;
    bool ok = false;
    const int nodeID = parts.at(1).toInt(&ok, 10);
    return ok ? nodeID : 0;
}

HNode *XControlHandler::findNode(const QString &type, const QString &reference)
{
    if (!m_pRootNode)
        return nullptr;
    // An id of 0 still holds a value, so it is looked up by id rather than by label.
    if (const std::optional<int> nodeID = referencedID(type, reference))
        return m_pRootNode->findNode(type, *nodeID);
    return m_pRootNode->findNode(type, QStringLiteral("label"), reference);
}
