#include "Transforms/TText.h"

TText::TText() = default;

void TText::setData(const QString &text)
{
    m_text = text;
}

void TText::setReplyData(QString &text)
{
    // Free text: every reply is one, an empty one included (a failed
    // request answers with an empty reply and its error text).
    m_reply = text;
    emit replyValueReady();
}

void TText::getData(QString &text)
{
    text = m_text;
}

void TText::getReplyData(QString &text)
{
    text = m_reply;
}

void TText::replyData(QString &text)
{
    setReplyData(text);
}

int TText::getLength()
{
    return int(m_text.size());
}

QString TText::getType()
{
    return QStringLiteral("Text");
}

void TText::setRequestType(int type)
{
    m_requestType = type;
}

int TText::getRequestType()
{
    return m_requestType;
}

void TText::setCommandText(const QString &text)
{
    m_commandText = text;
}

QString TText::getCommandText()
{
    return m_commandText;
}

void TText::setErrorText(const QString &text)
{
    m_errorText = text;
}

QString TText::getErrorText()
{
    return m_errorText;
}

void TText::setReplyPrefix(const QString &prefix)
{
    m_commandText = prefix;
}

QString TText::getReplyPrefix()
{
    return m_commandText;
}
