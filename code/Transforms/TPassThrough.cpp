#include "Transforms/TPassThrough.h"

#include "Hardware/HNode.h"

TPassThrough::TPassThrough() = default;

bool TPassThrough::isTimeToPoll()
{
    // The countdown is used up either way: a turn that falls while the
    // node's own query runs waits a whole period.
    const bool due = TTransform::isTimeToPoll();
    if (due && m_pNode)
        return !m_pNode->isQueryActive();
    return due;
}

QString TPassThrough::getQueryMessage()
{
    return m_pNode ? m_pNode->getQueryMessage() : QString();
}

void TPassThrough::setData(const QString &text)
{
    m_data = text;
}

void TPassThrough::getData(QString &text)
{
    text = m_data;
}

void TPassThrough::setReplyData(QString &text)
{
    if (!m_pNode)
        return;
    m_pNode->setQueryResponse(text);
    emit replyValueReady();
}

void TPassThrough::getReplyData(QString &text)
{
    text = m_pNode ? m_pNode->getQueryResponse() : QString();
}

QString TPassThrough::getType()
{
    return QStringLiteral("PassThrough");
}
