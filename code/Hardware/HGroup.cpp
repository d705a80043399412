/*
 * A control group node. processProperty records the group type, and completeNode turns that type
 * into the template number. Each assignment either feeds a selector's single target and its entry
 * list, or records member IDs when the chassis is a VXQ. On reload, a group is matched to an
 * existing one by the label-first rule.
 */
#include "Hardware/HGroup.h"

#include "Hardware/HGroupLookup.h"
#include "Hardware/HLog.h"

#include <QDebug>
#include <QStandardItemModel>
#include <QXmlAttributes>

HGroup::HGroup() = default;

void HGroup::processProperty(const QXmlAttributes &attributes)
{
    if (getAttribute("name", attributes) == "groupType") {
        m_groupType = getAttribute("value", attributes);
        return;
    }
    HNode::processProperty(attributes);
}

bool HGroup::completeNode()
{
    HNode::completeNode();
    // An unknown type leaves m_typeNum as it was.
    if (m_groupType == "Level")
        m_typeNum = QStringLiteral("0");
    else if (m_groupType == "Level + Mute")
        m_typeNum = QStringLiteral("1");
    else if (m_groupType == "Mute")
        m_typeNum = QStringLiteral("2");
    else if (m_groupType == "Selector")
        m_typeNum = QStringLiteral("3");
    return true;
}

// "<min>" to "<max>" by step; a range that never ends or would make an absurd
// list is refused or cut, with a warning.
void HGroup::addSelectorRange(const QXmlAttributes &attributes)
{
    bool minOk = false;
    bool maxOk = false;
    bool stepOk = false;
    // The values are held in 64 bits, so value += step cannot wrap near the int limit.
    const qint64 minimum = getAttribute("targetMin", attributes).toInt(&minOk, 10);
    const qint64 maximum = getAttribute("targetMax", attributes).toInt(&maxOk, 10);
    const qint64 step = getAttribute("targetStep", attributes).toInt(&stepOk, 10);
    if (!minOk || !maxOk || !stepOk)
        return;
    // A reversed range with a step that does not advance is empty anyway, so only a forward range
    // warns.
    if (step <= 0) {
        if (minimum <= maximum)
            qCWarning(lcHardware) << "Selector group" << m_label << ": step" << step
                                  << "does not advance; range ignored.";
        return;
    }
    int added = 0;
    // For example, min 1, max 10 and step 4 give <1>, <5>, <9>.
    for (qint64 value = minimum; value <= maximum; value += step) {
        if (added == MaxSelectorEntries) {
            qCWarning(lcHardware) << "Selector group" << m_label << ": range" << minimum << "to" << maximum
                                  << "cut at" << MaxSelectorEntries << "entries.";
            break;
        }
        m_labelList.append("<" + QString::number(value) + ">");
        ++added;
    }
}

bool HGroup::processAssignment(const QXmlAttributes &attributes, bool)
{
    const int target = toNumber(getAttribute("targetID", attributes));
    if (m_groupType == "Selector") {
        // A selector drives one block: assignments to others are ignored.
        if (m_selectorTarget == 0)
            m_selectorTarget = target;
        else if (m_selectorTarget != target)
            return true;
        const QString property = getAttribute("targetProp", attributes);
        if (property.startsWith("name"))
            m_labelList.append(getAttribute("targetValue", attributes));
        else if (property == "selector")
            addSelectorRange(attributes);
    }

    HNode *chassis = getChassisNode();
    if (!chassis) {
        qCWarning(lcHardware) << "No chassis for HGroup found.";
        return true;
    }
    // Every group, selector or not, whose chassis title contains vxq in any case records each
    // target once.
    if (chassis->getTitle().toLower().contains("vxq") && !m_vxqMemberIds.contains(target))
        m_vxqMemberIds.append(target);
    return true;
}

void HGroup::updateFromReload(HNode *) {}

HNode *HGroup::selectChassis(HNode *mainChassis, HNode *)
{
    return mainChassis;
}

QString HGroup::getPlatform()
{
    return QStringLiteral("Vantor");
}

HNode *HGroup::isNodeAlreadyPresent(HNode *parent)
{
    return HGroupLookup::findAlreadyPresent(this, parent, HGroupLookup::Rule::LabelFirst);
}

QString HGroup::getNodeCategory()
{
    // An identifier: written to panel files and compared on lookups.
    return QStringLiteral("Groups");
}

QStandardItem *HGroup::findCategory(QStandardItemModel *model, QString text)
{
    if (!m_parent || !model)
        return nullptr;
    // The match is whole-text and case-insensitive, in column 0; no match or several matches give
    // null.
    const QList<QStandardItem *> found = model->findItems(text, Qt::MatchFixedString | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}
