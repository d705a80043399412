/*
 * A Dante card node. Its properties fill two parallel lists, channel labels and card pins, in the
 * order they appear, and channel i's label and pin are paired by position alone.
 */
#include "Hardware/HDante.h"
#include "Hardware/HLog.h"

#include <QDebug>
#include <QXmlAttributes>

HDante::HDante()
{
    m_cardClass = QStringLiteral("Dante I/O");
}

HDante::HDante(const QString &moduleType, iotype direction)
{
    m_moduleType = moduleType;
    m_direction = direction;
    m_cardClass = QStringLiteral("Dante I/O");
}

void HDante::setChannelLabel(const QString &label)
{
    m_channelLabels.append(label);
}

void HDante::setCardPin(int pin)
{
    m_cardPins.append(pin);
}

void HDante::buildModel(QStandardItemModel *) {}

void HDante::processProperty(const QXmlAttributes &attributes)
{
    const QString name = getAttribute("name", attributes);
    const QString value = getAttribute("value", attributes);
    // A name that is exactly label sets the card's own label; any other name starting with label,
    // such as label1, adds a channel label.
    if (name == "label")
        setLabel(value);
    else if (name.startsWith("label"))
        setChannelLabel(value);
    else if (name.startsWith("cardPin"))
        setCardPin(toNumber(value));
    else
        HNode::processProperty(attributes);
}

void HDante::updateFromReload(HNode *) {}

void HDante::trace()
{
    qCDebug(lcHardware) << "==================";
    qCDebug(lcHardware) << m_label;
    for (int i = 0; i < m_channelLabels.size(); ++i)
        qCDebug(lcHardware) << getChannelLabel(i);
}

QString HDante::getChannelLabel(int index)
{
    return index >= 0 && index < m_channelLabels.size() ? m_channelLabels.at(index) : QString();
}

int HDante::getCardPin(int index)
{
    // An index out of range gives -1, the same answer as for a card without pins.
    return index >= 0 && index < m_cardPins.size() ? m_cardPins.at(index) : -1;
}

QString HDante::getPath(const QString &)
{
    // Every control gets the same template: the control argument is ignored.
    return ":/data/" + getPlatform() + "/Dante_0.xml";
}

void HDante::setParent(HNode *parent)
{
    HNode::setParent(parent);
}

int HDante::getChannelIndex(QString label)
{
    // Gives -1 when no channel has exactly this label.
    return m_channelLabels.indexOf(label);
}

int HDante::getChannelLabelCount()
{
    return m_channelLabels.size();
}

int HDante::getCardPinCount()
{
    return m_cardPins.size();
}
