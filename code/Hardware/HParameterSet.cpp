/*
 * A parameter-set node that reads nothing from its XML attributes, normalises its title and type
 * number on completion and attaches to the main chassis. Its duplicate test, findTwin, is shared
 * with the parameter-set list and searches the parent's expanded list of nodes of the same
 * category. getPath swaps the title for a moment, so that a parameter of the set other than the
 * set itself resolves through the list template.
 */
#include "Hardware/HParameterSet.h"

HParameterSet::HParameterSet() = default;

bool HParameterSet::processAssignment(const QXmlAttributes &, bool reload)
{
    // The result is the reload flag itself; no attribute is read.
    return reload;
}

void HParameterSet::cleanTitleAndType(QString &title, QString &typeNum)
{
    // For example a title "Preset 1.A" becomes "Preset1A".
    title.remove('.');
    title.remove(' ');
    typeNum = QStringLiteral("0");
}

bool HParameterSet::completeNode()
{
    // The base completion runs first, so the cleaning applies to whatever title it leaves.
    HNode::completeNode();
    cleanTitleAndType(m_title, m_typeNum);
    return true;
}

void HParameterSet::updateFromReload(HNode *) {}

void HParameterSet::adjustFilter(QString &filter)
{
    filter.clear();
}

HNode *HParameterSet::selectChassis(HNode *mainChassis, HNode *)
{
    return mainChassis;
}

QString HParameterSet::getPath(const QString &control)
{
    if (!findParameter(control))
        return QString();
    if (control == m_label)
        return HNode::getPath(control);
    // A parameter of the set other than the set itself uses the list template.
    const QString title = m_title;
    // The base path is built from m_title, so the title is swapped in and then restored before
    // returning, and the node keeps its own title.
    m_title = QStringLiteral("ParamList");
    const QString path = HNode::getPath(control);
    m_title = title;
    return path;
}

QString HParameterSet::getPlatform()
{
    return QStringLiteral("Vantor");
}

HNode *HParameterSet::findTwin(HNode *self, HNode *parent)
{
    if (!parent)
        return nullptr;
    QList<HNode *> candidates;
    parent->getExpandedNodeList(self->getNodeCategory(), &candidates);
    HNode *found = nullptr;
    for (HNode *candidate : qAsConst(candidates)) {
        // Only other nodes with the same title count.
        if (!candidate || candidate == self || candidate->getTitle() != self->getTitle())
            continue;
        // A node with an id of 0 or less matches by label, and the first such candidate wins; a
        // node with a positive id matches by id, and the last such candidate wins.
        if (self->getNodeID() < 1) {
            if (candidate->getLabel() == self->getLabel())
                return candidate; // the first one
        } else if (candidate->getNodeID() == self->getNodeID()) {
            found = candidate; // the last one
        }
    }
    return found;
}

HNode *HParameterSet::isNodeAlreadyPresent(HNode *parent)
{
    return findTwin(this, parent);
}

// An identifier, written to panel files and compared on lookups: never
// translated.
QString HParameterSet::getNodeCategory()
{
    return QStringLiteral("ParameterSets");
}
