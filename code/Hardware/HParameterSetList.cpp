/*
 * A node listing parameter sets for one drop list: it completes like a parameter set, shares its
 * duplicate test, and collects ids and labels as addParameterSet is called.
 */
#include "Hardware/HParameterSetList.h"

#include "Hardware/HParameterSet.h"

HParameterSetList::HParameterSetList() = default;

bool HParameterSetList::processAssignment(const QXmlAttributes &, bool reload)
{
    return reload;
}

bool HParameterSetList::completeNode()
{
    HNode::completeNode();
    HParameterSet::cleanTitleAndType(m_title, m_typeNum);
    return true;
}

void HParameterSetList::updateFromReload(HNode *) {}

void HParameterSetList::adjustFilter(QString &filter)
{
    filter.clear();
}

HNode *HParameterSetList::selectChassis(HNode *mainChassis, HNode *)
{
    return mainChassis;
}

QString HParameterSetList::getPlatform()
{
    return QStringLiteral("Vantor");
}

HNode *HParameterSetList::isNodeAlreadyPresent(HNode *parent)
{
    return HParameterSet::findTwin(this, parent);
}

// An identifier, written to panel files and compared on lookups: never
// translated.
QString HParameterSetList::getNodeCategory()
{
    return QStringLiteral("ParameterSetLists");
}

bool HParameterSetList::getItemandIndexLists(QList<QString> &items, QList<int> &indexes)
{
    // Both lists are copied out whole; they line up only where each id matched exactly one set,
    // since addParameterSet adds one id but zero or several labels.
    items = m_itemLabels;
    indexes = m_parameterSetIds;
    return true;
}

void HParameterSetList::addParameterSet(QString id)
{
    // The id is appended even when no set carries it; without a parent no labels are looked for,
    // so the id gets no label.
    m_parameterSetIds.append(toNumber(id));
    if (!m_parent)
        return;
    QList<HNode *> sets;
    m_parent->getExpandedNodeList(QStringLiteral("ParameterSets"), &sets);
    for (HNode *set : qAsConst(sets)) {
        // Every set of the parent's expanded list whose id matches adds its label.
        if (set && set->getID() == id)
            m_itemLabels.append(set->getLabel());
    }
}
