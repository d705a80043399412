/*
 * Converts between decibel levels and group level codes. Setters pack a level into a code and
 * store its text; getters read the stored text back as a code and then as a level. Selector
 * groups, told apart by the node's type number, keep plain numbers instead. A reply is stored only
 * when it reads as a code, and the link text is formatted from a float with the attribute
 * precision and an optional percent sign.
 */
#include "Transforms/TGrpV.h"

#include "Controls/CAttributes.h"
#include "Hardware/HNode.h"
#include "Transforms/TLog.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
const int ZeroDbCode = 120;

int levelOf(int code)
{
    // Integer division truncates toward zero: the floor code -1 gives -60, and code 144 gives 12.
    return int((static_cast<long long>(code) - ZeroDbCode) / 2);
}

float floatLevelOf(int code)
{
    // Keeps the half decibel: code -1 gives -60.5, and code 125 gives 2.5.
    return float((static_cast<double>(code) - ZeroDbCode) / 2.0);
}

unsigned char byteLevelOf(int code)
{
    // Levels below 0 dB have no byte form; they read as 0 instead of wrapping.
    return static_cast<unsigned char>(std::clamp(levelOf(code), 0, 255));
}

bool readsAsCode(const QString &text)
{
    if (text.compare(QLatin1String("FF"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    text.toInt(&ok, 16);
    return ok;
}
} // namespace

TGrpV::TGrpV() = default;

int TGrpV::codeOf(const QString &text)
{
    if (text.compare(QLatin1String("FF"), Qt::CaseInsensitive) == 0)
        return FloorCode;
    bool ok = false;
    const int code = text.toInt(&ok, 16);
    return ok ? code : 0;
}

QString TGrpV::textOf(long long code)
{
    // Codes are clamped first: 2 x -100 + 120 = -80 becomes "FF", and 200 becomes "90".
    code = std::clamp<long long>(code, FloorCode, TopCode);
    if (code == FloorCode)
        return QStringLiteral("FF");
    return QString::number(code, 16);
}

bool TGrpV::usesLevelCodes() const
{
    // Selector groups (type number "3") carry plain numbers, not levels.
    return m_pNode && m_pNode->getTypeNum() != QLatin1String("3");
}

void TGrpV::init()
{
    TTransform::init();
    if (!m_pAttributes)
        return;
    m_precision = m_pAttributes->getFormatPrecision();
    m_unitsArePercent = m_pAttributes->getUnits() == QLatin1String("pct");
}

void TGrpV::setData(int &value)
{
    if (usesLevelCodes())
        m_value = textOf(2LL * value + ZeroDbCode);
    else
        m_value = QString::number(value);
}

void TGrpV::setData(float &value)
{
    if (std::isnan(value)) {
        qCWarning(lcTransforms) << "TGrpV::setData: not a number; the value stays" << m_value;
        return;
    }
    // Far outside the range every value ends at the floor or the top anyway.
    const double v = std::clamp(double(value), -1000.0, 1000.0);
    // The level is cut toward zero to a half-decibel step. 2.7 gives a = 124 and b = 126, so a
    // becomes 125 (2.5 dB). 2.3 gives a = b = 124 (2 dB). -2.5 gives a = 116 and b = 114, so a
    // becomes 115 (-2.5 dB).
    long long a = 2 * static_cast<long long>(std::trunc(v)) + ZeroDbCode;
    const long long b = 2 * static_cast<long long>(std::round(v)) + ZeroDbCode;
    if (a > b)
        --a;
    else if (a < b)
        ++a;
    m_value = textOf(a);
}

void TGrpV::setData(unsigned char &value)
{
    m_value = textOf(2LL * value + ZeroDbCode);
}

void TGrpV::setData(const QString &text)
{
    if (text.compare(QLatin1String("FF"), Qt::CaseInsensitive) == 0) {
        m_value = textOf(FloorCode);
        return;
    }
    bool ok = false;
    const int level = text.toInt(&ok);
    // The text is read as decimal decibels: "3" gives code 126, written "7e", and an unreadable
    // text gives 0 dB, written "78".
    m_value = textOf(2LL * (ok ? level : 0) + ZeroDbCode);
}

void TGrpV::setReplyData(QString &text)
{
    if (readsAsCode(text))
        m_reply = text;
    else
        qCWarning(lcTransforms) << "TGrpV: the reply" << text << "is no level code; keeping" << m_reply;
    emit replyValueReady();
}

void TGrpV::getData(int &value)
{
    value = levelOf(codeOf(m_value));
}

void TGrpV::getData(float &value)
{
    value = floatLevelOf(codeOf(m_value));
}

void TGrpV::getData(unsigned char &value)
{
    value = byteLevelOf(codeOf(m_value));
}

void TGrpV::getData(QString &text)
{
    text = m_value;
}

void TGrpV::getReplyData(int &value)
{
    const int code = codeOf(m_reply);
    // Selector groups get the raw code, not a level.
    value = usesLevelCodes() ? levelOf(code) : code;
}

void TGrpV::getReplyData(float &value)
{
    value = floatLevelOf(codeOf(m_reply));
}

void TGrpV::getReplyData(unsigned char &value)
{
    value = byteLevelOf(codeOf(m_reply));
}

void TGrpV::getReplyData(QString &text)
{
    text = m_reply;
}

void TGrpV::replyData(QString &text)
{
    setReplyData(text);
}

QString TGrpV::getLinkData()
{
    return m_unitsArePercent ? m_linkText + QLatin1Char('%') : m_linkText;
}

void TGrpV::setLinkData(float value)
{
    m_linkText = QString::number(value, 'f', std::max(0, m_precision));
}

int TGrpV::getLength()
{
    return int(m_value.size());
}

QString TGrpV::getType()
{
    return QStringLiteral("GrpV");
}
