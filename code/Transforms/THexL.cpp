#include "Transforms/THexL.h"

#include "Controls/CAttributes.h"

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
    m_table.fill(Unfilled);
    const QStringList fields = m_pAttributes->getSet().split(QLatin1Char(','), Qt::KeepEmptyParts);
    int position = 0;
    for (const QString &field : fields) {
        // The first empty field ends the table.
        if (field.isEmpty())
            break;
        if (position >= TableSize) {
            qWarning() << "THexL: the set holds more than" << TableSize << "codes; the rest is ignored";
            break;
        }
        bool ok = false;
        const uint code = field.toUInt(&ok, 16);
        // One entry is one byte on the wire: plain ASCII codes only.
        if (ok && code <= 0x7F)
            m_table[position] = static_cast<unsigned char>(code);
        else
            qWarning() << "THexL: the set entry" << field << "is no code from 00 to 7F; it stays unused";
        ++position;
    }
}

unsigned char THexL::getEntry(int index) const
{
    return index >= 0 && index < TableSize ? m_table[index] : Unfilled;
}

QString THexL::characterAt(unsigned char index) const
{
    const unsigned char code = getEntry(index);
    return code <= 0x7F ? QString(QChar(code)) : QString();
}

void THexL::setData(unsigned char &value)
{
    qDebug().nospace() << "THexL::setData(" << int(value) << ")";
    m_index = value;
}

void THexL::setReplyData(QString &text)
{
    int position = -1;
    if (text.size() == 1 && text.at(0).unicode() <= 0x7F) {
        for (int i = 0; i < TableSize && position < 0; ++i) {
            if (m_table[i] == text.at(0).unicode())
                position = i;
        }
    }
    if (position >= 0)
        m_replyIndex = static_cast<unsigned char>(position);
    else
        qWarning() << "THexL: the reply" << text << "is no code of the set; keeping index"
                   << int(m_replyIndex);
    emit replyValueReady();
}

void THexL::getData(unsigned char &value)
{
    value = getEntry(m_index);
}

void THexL::getData(QString &text)
{
    text = characterAt(m_index);
}

void THexL::getReplyData(unsigned char &value)
{
    value = m_replyIndex;
}

void THexL::getReplyData(QString &text)
{
    text = characterAt(m_replyIndex);
}

void THexL::replyData(QString &text)
{
    setReplyData(text);
}

int THexL::getLength()
{
    return 1;
}

QString THexL::getType()
{
    return QStringLiteral("HexL");
}
