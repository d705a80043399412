/*
 * Holds up to eight set texts in fixed slots, and maps a device text to the slot holding it and
 * back.
 */
#include "Transforms/TStrL.h"

TStrL::TStrL() = default;

void TStrL::init()
{
    TTransform::init();
    if (!m_pAttributes)
        return;
    m_table.fill(QString());
    const QStringList fields = leadingSetFields(TableSize, "texts");
    for (int position = 0; position < fields.size(); ++position)
        m_table[position] = fields.at(position);
}

int TStrL::positionOf(const QString &text) const
{
    // Unfilled slots hold empty texts: with the set "A,B", an empty text finds slot 2.
    for (int i = 0; i < TableSize; ++i) {
        if (m_table[i] == text)
            return i;
    }
    return -1;
}

QString TStrL::textAt(unsigned char index) const
{
    return index < TableSize ? m_table[index] : QString();
}

void TStrL::setData(const QString &text)
{
    const int position = positionOf(text);
    // An unknown text chooses slot 0.
    m_index = static_cast<unsigned char>(position < 0 ? 0 : position);
}

QString TStrL::getType()
{
    return QStringLiteral("StrL");
}
