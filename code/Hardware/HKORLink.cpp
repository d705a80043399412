/*
 * A digital link card whose properties add channel labels and gain limits; each channel's public
 * label is prefixed with the card's label.
 */
#include "Hardware/HKORLink.h"
#include "Hardware/HLog.h"

#include <QDebug>
#include <QXmlAttributes>

HKORLink::HKORLink()
{
    m_direction = IoLink;
    // Unlike the Dante card's class name, this one goes through tr.
    m_cardClass = tr("Digital I/O");
}

void HKORLink::setChannelLabel(const QString &label)
{
    m_channelLabels.append(label);
}

void HKORLink::processProperty(const QXmlAttributes &attributes)
{
    const QString name = getAttribute("name", attributes);
    const QString value = getAttribute("value", attributes);
    if (name == "label")
        setLabel(value);
    else if (name.startsWith("label"))
        setChannelLabel(value);
    else if (name.startsWith("level"))
        storeGainLevels(name, attributes);
    else
        HNode::processProperty(attributes);
}

void HKORLink::updateFromReload(HNode *) {}

void HKORLink::trace()
{
    qCDebug(lcHardware) << "==================";
    qCDebug(lcHardware) << m_label;
    for (int i = 0; i < m_channelLabels.size(); ++i)
        qCDebug(lcHardware) << getChannelLabel(i);
}

QString HKORLink::getChannelLabel(int index)
{
    if (index < 0 || index >= m_channelLabels.size())
        return QString();
    // For example, card KORLink and channel In3 give KORLink-In3.
    return m_label + "-" + m_channelLabels.at(index);
}

QString HKORLink::getPath(const QString &)
{
    return ":/data/" + getPlatform() + "/KORLink_0.xml";
}

void HKORLink::setParent(HNode *parent)
{
    HNode::setParent(parent);
    // The Hexar line names its link card "OxLink".
    if (parent && parent->isHexar())
        setLabel(QStringLiteral("OxLink"));
}

int HKORLink::getChannelCount()
{
    return m_channelLabels.size();
}

int HKORLink::getChannelIndex(QString label)
{
    // Matches the stored channel labels, not the prefixed form that getChannelLabel returns.
    return m_channelLabels.indexOf(label);
}
