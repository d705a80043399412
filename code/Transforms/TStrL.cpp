#include "Transforms/TStrL.h"

#include "Controls/CAttributes.h"

#include <QDebug>

TStrL::TStrL() = default;

void TStrL::init()
{
    TTransform::init();
    if (!m_pAttributes)
        return;
    m_table.fill(QString());
    const QStringList fields = m_pAttributes->getSet().split(QLatin1Char(','), Qt::KeepEmptyParts);
    int position = 0;
    for (const QString &field : fields) {
        if (field.isEmpty())
            break;
        if (position >= TableSize) {
            qWarning() << "TStrL: the set holds more than" << TableSize << "texts; the rest is ignored";
            break;
        }
        m_table[position++] = field;
    }
}

int TStrL::positionOf(const QString &text) const
{
    // Every slot takes part, the unfilled ones too.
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

void TStrL::setData(unsigned char &value)
{
    qDebug().nospace() << "TStrL::setData(" << int(value) << ")";
    m_index = value;
}

void TStrL::setData(const QString &text)
{
    const int position = positionOf(text);
    m_index = static_cast<unsigned char>(position < 0 ? 0 : position);
}

void TStrL::setReplyData(QString &text)
{
    const int position = text.isEmpty() ? -1 : positionOf(text);
    if (position >= 0)
        m_replyIndex = static_cast<unsigned char>(position);
    else
        qWarning() << "TStrL: the reply" << text << "is not in the set; keeping index" << int(m_replyIndex);
    emit replyValueReady();
}

void TStrL::getData(unsigned char &value)
{
    value = m_index;
}

void TStrL::getData(QString &text)
{
    text = textAt(m_index);
}

void TStrL::getReplyData(unsigned char &value)
{
    value = m_replyIndex;
}

void TStrL::getReplyData(QString &text)
{
    text = textAt(m_replyIndex);
}

void TStrL::replyData(QString &text)
{
    setReplyData(text);
}

int TStrL::getLength()
{
    return 1;
}

QString TStrL::getType()
{
    return QStringLiteral("StrL");
}
