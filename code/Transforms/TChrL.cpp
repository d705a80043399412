#include "Transforms/TChrL.h"

#include "Controls/CAttributes.h"

#include <QDebug>

TChrL::TChrL() = default;

void TChrL::init()
{
    TTransform::init();
    if (!m_pAttributes)
        return;
    m_choices = m_pAttributes->getSet().split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (m_choices.size() > 256)
        qWarning() << "TChrL: the set holds" << m_choices.size()
                   << "entries; only the first 256 can be chosen";
}

int TChrL::positionOf(const QString &text) const
{
    const int position = int(m_choices.indexOf(text));
    return position <= 255 ? position : -1;
}

QString TChrL::entryAt(unsigned char index) const
{
    return index < m_choices.size() ? m_choices.at(index) : QString();
}

void TChrL::setData(unsigned char &value)
{
    qDebug().nospace() << "TChrL::setData(" << int(value) << ")";
    m_index = value;
}

void TChrL::setData(const QString &text)
{
    const int position = text.isEmpty() ? -1 : positionOf(text);
    m_index = static_cast<unsigned char>(position < 0 ? 0 : position);
}

void TChrL::setReplyData(QString &text)
{
    const int position = text.isEmpty() ? -1 : positionOf(text);
    if (position >= 0)
        m_replyIndex = static_cast<unsigned char>(position);
    else
        qWarning() << "TChrL: the reply" << text << "is not in the set; keeping index" << int(m_replyIndex);
    emit replyValueReady();
}

void TChrL::getData(unsigned char &value)
{
    value = m_index;
}

void TChrL::getData(QString &text)
{
    text = entryAt(m_index);
}

void TChrL::getReplyData(unsigned char &value)
{
    value = m_replyIndex;
}

void TChrL::getReplyData(QString &text)
{
    text = entryAt(m_replyIndex);
}

void TChrL::replyData(QString &text)
{
    setReplyData(text);
}

int TChrL::getLength()
{
    return 1;
}

QString TChrL::getType()
{
    return QStringLiteral("ChrL");
}
