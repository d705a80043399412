/*
 * Finds, for one group id of a project file, the titles of the devices that the group's
 * assignments lead to. getGroupChassis drives the work: parse fills m_doc, and a chain of _find
 * helpers then follows it from the Assignment element through Group, Assign and Property elements
 * to a title. Every search helper goes through walk, an iterative pre-order traversal over the
 * descendants of the node it is given. m_doc is the only shared state, and each parse replaces it,
 * so any node found earlier belongs to the last parsed data.
 */
#include "Xml/xchasisfinder.h"
#include "Xml/XLog.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QXmlStreamReader>

namespace {

// Deeper documents would make the DOM's recursive tear-down overflow the stack.
bool nestedWithin(const QByteArray &data, int maxDepth)
{
    QXmlStreamReader reader(data);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Depth counts open start elements. With MaxDepth 128, the 129th element nested inside the
        // others returns false before any DOM is built.
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // A read error also ends the loop and returns true; setContent then rejects the data and
    // reports the error with its line and column.
    return true;
}

} // namespace

XChasisFinder::XChasisFinder() = default;

bool XChasisFinder::parse(const QByteArray &data)
{
    // Clearing first means a refused input leaves an empty document rather than the previous one.
    m_doc.clear();
    if (!nestedWithin(data, MaxDepth)) {
        qCDebug(lcXml) << "Failed to parse raw XML of vkp file: nested deeper than" << MaxDepth << "levels";
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so tag names are compared as written, prefixes included.
    if (!m_doc.setContent(data, false, &message, &line, &column)) {
        qCDebug(lcXml).nospace() << "Failed to parse raw XML of vkp file at line: " << line
                                 << ", col: " << column << " : " << message;
        m_doc.clear();
        return false;
    }
    return true;
}

void XChasisFinder::setDoc(QByteArray data)
{
    // On failure the document is left empty, and any later search finds only null nodes.
    parse(data);
}

template <typename Visitor> void XChasisFinder::walk(const QDomNode &node, Visitor visit) const
{
    // Iterative pre-order walk: each element before its own descendants.
    QDomNode current = node.firstChild();
    // The start node itself is never visited. A node with no children, or a null node, ends the
    // loop at once.
    while (!current.isNull()) {
        if (current.isElement() && !visit(current))
            return;
        if (current.hasChildNodes()) {
            current = current.firstChild();
            continue;
        }
        // This climbs until an ancestor has a next sibling. It stops on reaching the start node,
        // so the start node's own siblings are never visited.
        while (current.nextSibling().isNull()) {
            current = current.parentNode();
            if (current.isNull() || current == node)
                return;
        }
        current = current.nextSibling();
    }
}

QList<QDomNode> XChasisFinder::_findAllNodesByTag(const QDomNode &node, const QString &tag) const
{
    QList<QDomNode> found;
    // The visitor always returns true, so every match is collected in document order.
    walk(node, [&](const QDomNode &each) {
        if (each.toElement().tagName() == tag)
            found.append(each);
        return true;
    });
    return found;
}

QList<QDomNode> XChasisFinder::_findAllNodesWithAttrVal(const QDomNode &node, const QString &tag,
                                                        const QString &attribute, const QString &value) const
{
    QList<QDomNode> found;
    walk(node, [&](const QDomNode &each) {
        const QDomElement element = each.toElement();
        if (element.tagName() == tag && element.attribute(attribute) == value)
            found.append(each);
        return true;
    });
    return found;
}

QDomNode XChasisFinder::_findFirstNodeByTag(const QDomNode &node, const QString &tag) const
{
    QDomNode found;
    // Returning false at the first match stops the walk; found stays null when nothing matches.
    walk(node, [&](const QDomNode &each) {
        if (each.toElement().tagName() != tag)
            return true;
        found = each;
        return false;
    });
    return found;
}

QDomNode XChasisFinder::_findFirstNodeWithAttrVal(const QDomNode &node, const QString &tag,
                                                  const QString &attribute, const QString &value) const
{
    QDomNode found;
    walk(node, [&](const QDomNode &each) {
        const QDomElement element = each.toElement();
        if (element.tagName() != tag || element.attribute(attribute) != value)
            return true;
        found = each;
        return false;
    });
    return found;
}

QDomNode XChasisFinder::_findAssignmentNode() const
{
    return _findFirstNodeByTag(m_doc.documentElement(), QStringLiteral("Assignment"));
}

QDomNode XChasisFinder::_findGroupAssignmentNode(QDomNode node, QString id) const
{
    // This matches a Group at any depth below node, not only its direct children.
    return _findFirstNodeWithAttrVal(node, QStringLiteral("Group"), QStringLiteral("id"), id);
}

QDomNode XChasisFinder::_findPSetAssignmentNode(QDomNode node, QString id) const
{
    return _findFirstNodeWithAttrVal(node, QStringLiteral("ParameterSet"), QStringLiteral("id"), id);
}

QList<QDomNode> XChasisFinder::_findAllChildAssignNodes(QDomNode node) const
{
    // Assign elements at any depth count, including those inside nested elements of the group.
    return _findAllNodesByTag(node, QStringLiteral("Assign"));
}

QStringList XChasisFinder::_findAllTargetIdAssignments(QList<QDomNode> nodes) const
{
    QStringList ids;
    for (const QDomNode &node : qAsConst(nodes)) {
        const QString id = node.toElement().attribute(QStringLiteral("targetID"));
        // Empty ids are skipped, and later duplicates are dropped, so first-seen order is kept.
        // For example, "3", "", "5", "3" gives "3", "5".
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QDomNode XChasisFinder::_findPropertyNodeByValue(QString value) const
{
    // The search covers the whole document and matches on the value attribute alone, whatever the
    // Property's name attribute is.
    return _findFirstNodeWithAttrVal(m_doc.documentElement(), QStringLiteral("Property"),
                                     QStringLiteral("value"), value);
}

QDomNode XChasisFinder::_findParent(QDomNode node) const
{
    return node.parentNode();
}

QDomNode XChasisFinder::_findSiblingByNameAttr(QDomNode node, QString name) const
{
    // This searches every descendant of the parent in document order, so the result can be the
    // node itself or a deeper Property, not only a direct sibling.
    return _findFirstNodeWithAttrVal(node.parentNode(), QStringLiteral("Property"), QStringLiteral("name"),
                                     name);
}

QString XChasisFinder::_findPropertyValue(QDomNode node) const
{
    // A null or non-element node gives an empty string; so do the next two helpers.
    return node.isElement() ? node.toElement().attribute(QStringLiteral("value")) : QString();
}

QString XChasisFinder::_findPellumNodeIdAttribute(QDomNode node) const
{
    return node.isElement() ? node.toElement().attribute(QStringLiteral("pellumNodeID")) : QString();
}

QString XChasisFinder::_findKorIdAttribute(QDomNode node) const
{
    return node.isElement() ? node.toElement().attribute(QStringLiteral("korNodeID")) : QString();
}

QString XChasisFinder::_debugOutputNode(QDomNode node) const
{
    if (!node.isElement()) {
        qCDebug(lcXml) << "Debug node not an element;";
        return QString();
    }
    const QDomElement element = node.toElement();
    // Values are written unquoted: an element Property with name="title" gives "<Property
    // name=title >".
    QString text = "<" + element.tagName() + " ";
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        text += attribute.name() + "=" + attribute.value() + " ";
    }
    return text + ">";
}

QStringList XChasisFinder::getGroupChassis(QByteArray data, QString groupID)
{
    qCDebug(lcXml) << "Finding group chessis for gorup " << groupID;
    QStringList titles;

    // Dropping this declaration makes the parser read the bytes as UTF-8, its default. The
    // parameter is a copy, so the caller's array is unchanged.
    data.replace(QByteArrayLiteral("encoding=\"Windows-1252\""), QByteArray());
    if (!parse(data))
        return titles;

    // Each step below that finds nothing returns the empty list.
    const QDomNode assignment = _findAssignmentNode();
    if (assignment.isNull()) {
        qCDebug(lcXml) << "Failed to find XML node at /Assignment";
        return titles;
    }
    const QDomNode group = _findGroupAssignmentNode(assignment, groupID);
    if (group.isNull())
        return titles;
    const QList<QDomNode> assigns = _findAllChildAssignNodes(group);
    if (assigns.isEmpty()) {
        qCDebug(lcXml).noquote() << "Failed to find XML nodes at /Assignment/Group[@id=" + groupID +
                                        "]/Assign";
        return titles;
    }
    const QStringList targetIDs = _findAllTargetIdAssignments(assigns);
    if (targetIDs.isEmpty()) {
        qCDebug(lcXml).noquote() << "Failed to find XML attribute values for /Assignment/Group[@id=" +
                                        groupID + "]/Assign[@targetId]";
        return titles;
    }

    // An example chain: Assign targetID="42" leads to a Property with value="42". That Property's
    // grandparent carries pellumNodeID="7". A Property with value="7" then has a Property
    // name="title" value="Amp A" below the same parent, so "Amp A" is appended. Any broken link
    // skips just that target.
    for (const QString &targetID : targetIDs) {
        const QDomNode property = _findPropertyNodeByValue(targetID);
        if (property.isNull()) {
            qCDebug(lcXml).noquote() << "Failed to find XML node at ../Property[@name='nodeId', value=" +
                                            targetID + "]";
            continue;
        }
        const QDomNode parent = _findParent(property);
        if (parent.isNull()) {
            qCDebug(lcXml).noquote() << "Failed to find parent of ../Property[@name='nodeId', value=" +
                                            targetID + "]";
            continue;
        }
        // The element that carries pellumNodeID is the Property's grandparent.
        const QDomNode rootModule = _findParent(parent);
        if (rootModule.isNull()) {
            qCDebug(lcXml).noquote() << "Failed to find rootModule of ../Property[@name='nodeId', value=" +
                                            targetID + "]";
            continue;
        }
        const QString ampNodeID = _findPellumNodeIdAttribute(rootModule);
        // A missing or empty attribute skips the target without a debug line.
        if (ampNodeID.isEmpty())
            continue;
        // This again takes the first Property in the whole document with this value, whichever
        // element holds it.
        const QDomNode ampProperty = _findPropertyNodeByValue(ampNodeID);
        if (ampProperty.isNull()) {
            qCDebug(lcXml).noquote() << "Failed to find VT Amp node " + ampNodeID;
            continue;
        }
        const QDomNode titleNode = _findSiblingByNameAttr(ampProperty, QStringLiteral("title"));
        if (titleNode.isNull()) {
            qCDebug(lcXml).noquote() << "Failed to find VT Amp title Node for " + ampNodeID;
            continue;
        }
        const QString title = _findPropertyValue(titleNode);
        if (title.isEmpty()) {
            qCDebug(lcXml).noquote() << "Failed to find value from title node from VT Amp " + ampNodeID;
            continue;
        }
        // Titles follow the targetID order and are not deduplicated: two targets that reach the
        // same device add its title twice.
        titles.append(title);
    }
    return titles;
}
