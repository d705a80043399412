/*
 * Keeps an outgoing value and the last device reply as plain ints, set from ints, bytes, or
 * decimal or 0x-prefixed hexadecimal texts; bytes are read back as the low eight bits, and each
 * reply, readable or not, is announced with replyValueReady.
 */
#include "Transforms/TBin8.h"

#include "Hardware/HNode.h"
#include "Transforms/TLog.h"

#include <QDebug>

TBin8::TBin8() = default;

bool TBin8::readNumber(const QString &text, int &number)
{
    bool ok = false;
    long long value = 0;
    if (text.startsWith(QLatin1String("0x")))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    // Outside -32768..32767 the text is refused: "40000" or "0x10000" fail, while "0x1F" gives 31.
    if (!ok || value < -32768 || value > 32767)
        return false;
    number = int(value);
    return true;
}

void TBin8::setData(int &value)
{
    m_value = value;
}

void TBin8::setData(unsigned char &value)
{
    qCDebug(lcTransforms).nospace() << "T8in8::setData(" << int(value) << ")";
    m_value = value;
}

void TBin8::setData(const QString &text)
{
    // An empty text leaves the value as it was.
    if (text.isEmpty())
        return;
    int number = 0;
    // An unreadable text resets the value to 0, whereas a bad reply keeps the last one.
    m_value = readNumber(text, number) ? number : 0;
}

void TBin8::setReplyData(QString &text)
{
    if (text.isEmpty())
        return;
    int number = 0;
    if (readNumber(text, number))
        m_reply = number;
    else
        qCWarning(lcTransforms) << "TBin8: the reply" << text << "is no number; keeping" << m_reply;
    emit replyValueReady();
}

void TBin8::getData(int &value)
{
    value = m_value;
}

void TBin8::getData(unsigned char &value)
{
    // Only the low byte is given: 300 gives 44, -1 gives 255.
    value = static_cast<unsigned char>(m_value & 0xFF);
}

void TBin8::getData(QString &text)
{
    // A background-music source's 0 is its "none" entry.
    if (m_pNode && m_pNode->getIsBGMSourceNode() && m_value == 0)
        text = QStringLiteral("N");
    else
        text = QString::number(m_value);
}

void TBin8::getReplyData(int &value)
{
    value = m_reply;
}

void TBin8::getReplyData(unsigned char &value)
{
    value = static_cast<unsigned char>(m_reply & 0xFF);
}

void TBin8::getReplyData(QString &text)
{
    text = QString::number(m_reply);
}

void TBin8::replyData(QString &text)
{
    setReplyData(text);
}

int TBin8::getLength()
{
    return 1;
}

QString TBin8::getType()
{
    return QStringLiteral("Bin8");
}
