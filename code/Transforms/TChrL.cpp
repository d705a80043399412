/*
 * Keeps the attribute set as a list, with empty entries included so positions match the set, and
 * maps a device text to its one-byte index and back.
 */
#include "Transforms/TChrL.h"

#include "Controls/CAttributes.h"
#include "Transforms/TLog.h"

#include <QDebug>

TChrL::TChrL() = default;

void TChrL::init()
{
    TTransform::init();
    if (!m_pAttributes)
        return;
    m_choices = m_pAttributes->getSet().split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (m_choices.size() > 256)
        qCWarning(lcTransforms) << "TChrL: the set holds" << m_choices.size()
                                << "entries; only the first 256 can be chosen";
}

int TChrL::positionOf(const QString &text) const
{
    const int position = int(m_choices.indexOf(text));
    // Positions past 255 do not fit the byte index, so they count as not found.
    return position <= 255 ? position : -1;
}

QString TChrL::textAt(unsigned char index) const
{
    return index < m_choices.size() ? m_choices.at(index) : QString();
}

void TChrL::setData(const QString &text)
{
    const int position = text.isEmpty() ? -1 : positionOf(text);
    // An empty or unknown text chooses entry 0.
    m_index = static_cast<unsigned char>(position < 0 ? 0 : position);
}

QString TChrL::getType()
{
    return QStringLiteral("ChrL");
}
