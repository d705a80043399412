/*
 * Builds a 16-slot table of ASCII codes from the hexadecimal set fields, and maps between a slot
 * index and the one-character device text of its code.
 */
#include "Transforms/THexL.h"
#include "Transforms/TLog.h"

#include <QDebug>

THexL::THexL()
{
    m_table.fill(Unfilled);
}

void THexL::init()
{
    TTransform::init();
    if (!m_pAttributes)
        return;
    // The table is cleared again so that a repeated init leaves no entries of an earlier set.
    m_table.fill(Unfilled);
    const QStringList fields = leadingSetFields(TableSize, "codes");
    int position = 0;
    for (const QString &field : fields) {
        bool ok = false;
        const uint code = field.toUInt(&ok, 16);
        // One entry is one byte on the wire: plain ASCII codes only.
        if (ok && code <= 0x7F)
            m_table[position] = static_cast<unsigned char>(code);
        else
            qCWarning(lcTransforms) << "THexL: the set entry" << field
                                    << "is no code from 00 to 7F; it stays unused";
        // The position advances for a refused field too: with "41,zz,43", slot 1 stays unused and
        // "C" stays at slot 2.
        ++position;
    }
}

unsigned char THexL::getEntry(int index) const
{
    return index >= 0 && index < TableSize ? m_table[index] : Unfilled;
}

QString THexL::textAt(unsigned char index) const
{
    const unsigned char code = getEntry(index);
    // Unfilled slots (0xFF) give an empty text.
    return code <= 0x7F ? QString(QChar(code)) : QString();
}

int THexL::positionOf(const QString &text) const
{
    if (text.size() != 1 || text.at(0).unicode() > 0x7F)
        return -1;
    for (int i = 0; i < TableSize; ++i) {
        if (m_table[i] == text.at(0).unicode())
            return i;
    }
    return -1;
}

QString THexL::getType()
{
    return QStringLiteral("HexL");
}
