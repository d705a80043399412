/*
 * Stores the outgoing value and the device's reply as text, converting each to int, float or byte
 * when read. A reply is kept only when it reads as a finite number, and is announced either way.
 * The link text is formatted from a float with the attribute precision and an optional percent
 * sign.
 */
#include "Transforms/TStrV.h"

#include "Controls/CAttributes.h"
#include "Transforms/TLog.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
int intOf(const QString &text)
{
    // Reads integer text only: "2.5" or a non-number gives 0.
    return text.toInt();
}

float floatOf(const QString &text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    // An infinite or unreadable text reads as 0.
    return ok && std::isfinite(value) ? value : 0.0f;
}

unsigned char byteOf(const QString &text)
{
    // Only the low byte is kept: "300" gives 44, and a text that is no unsigned number gives 0.
    return static_cast<unsigned char>(text.toUInt() & 0xFF);
}

bool readsAsNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}
} // namespace

TStrV::TStrV() = default;

void TStrV::init()
{
    TTransform::init();
    if (!m_pAttributes)
        return;
    m_precision = m_pAttributes->getFormatPrecision();
    m_unitsArePercent = m_pAttributes->getUnits() == QLatin1String("pct");
}

void TStrV::setData(int &value)
{
    m_value = QString::number(value);
}

void TStrV::setData(float &value)
{
    if (!std::isfinite(value)) {
        qCWarning(lcTransforms) << "TStrV::setData: no finite number; the value stays" << m_value;
        return;
    }
    // Keeps one decimal place: 2.46 becomes "2.5".
    m_value = QString::number(value, 'f', 1);
}

void TStrV::setData(unsigned char &value)
{
    qCDebug(lcTransforms).nospace() << "TStrV::setData(" << int(value) << ")";
    m_value = QString::number(value);
}

void TStrV::setData(const QString &text)
{
    m_value = text;
}

void TStrV::setReplyData(QString &text)
{
    if (readsAsNumber(text))
        m_reply = text;
    else
        qCWarning(lcTransforms) << "TStrV: the reply" << text << "is no number; keeping" << m_reply;
    emit replyValueReady();
}

void TStrV::getData(int &value)
{
    value = intOf(m_value);
}

void TStrV::getData(float &value)
{
    value = floatOf(m_value);
}

void TStrV::getData(unsigned char &value)
{
    value = byteOf(m_value);
}

void TStrV::getData(QString &text)
{
    text = m_value;
}

void TStrV::getReplyData(int &value)
{
    value = intOf(m_reply);
}

void TStrV::getReplyData(float &value)
{
    value = floatOf(m_reply);
}

void TStrV::getReplyData(unsigned char &value)
{
    value = byteOf(m_reply);
}

void TStrV::getReplyData(QString &text)
{
    text = m_reply;
}

void TStrV::replyData(QString &text)
{
    setReplyData(text);
}

QString TStrV::getLinkData()
{
    return m_unitsArePercent ? m_linkText + QLatin1Char('%') : m_linkText;
}

void TStrV::setLinkData(float value)
{
    // A negative precision counts as 0: 3.14159 with precision 2 gives "3.14", shown as "3.14%"
    // for percent units.
    m_linkText = QString::number(value, 'f', std::max(0, m_precision));
}

int TStrV::getLength()
{
    // Counts the characters sent: "12.5" counts 4.
    return int(m_value.size());
}

QString TStrV::getType()
{
    return QStringLiteral("StrV");
}
