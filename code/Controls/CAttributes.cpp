/*
 * Parses, holds and writes back the attribute block of one control. process receives each key of
 * the block in turn and stores it with sanitizing. Numbers fall back to 0 when they cannot be
 * parsed, and command-bound text is stripped by cleanCommandText. terminate runs after the last
 * key and derives the format precision from m_format. A channel label or card pin can be looked up
 * on the control's node through index1, so those depend on setControl and on index1 having been
 * read. write emits a "list" or "range" section, chosen by the first keyword seen.
 */
#include "Controls/CAttributes.h"

#include "Controls/CControl.h"
#include "Controls/CLog.h"
#include "Hardware/HNode.h"
#include "Transforms/TTransform.h"
#include "Xml/XmlWriter.h"

#include <QDebug>

#include <cmath>

CAttributes::CAttributes() = default;

CAttributes::~CAttributes() = default;

// Copies every character except CR, LF, NUL and the double quote. A removal is detected by
// comparing lengths, for example "a\"b" (3) against "ab" (2), which triggers a warning. Empty
// input returns empty without a warning.
QString CAttributes::cleanCommandText(const QString &text, const QString &key)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0) || c == QLatin1Char('"'))
            continue;
        clean.append(c);
    }
    if (clean.size() != text.size())
        qCWarning(lcControls) << "Attribute" << key << ": removed line breaks, NUL or double quotes from"
                              << text;
    return clean;
}

// Text that does not parse returns 0 without a warning. A parsed value that is not finite also
// returns 0, but with a warning naming the key.
float CAttributes::toFloat(const QString &text, const QString &key)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok)
        return 0.0f;
    if (!std::isfinite(value)) {
        qCWarning(lcControls) << "Attribute" << key << ": the value" << text
                              << "is no finite number; using 0";
        return 0.0f;
    }
    return value;
}

// "0x1F" is read as hexadecimal 1F, which is 31, and "31" as decimal 31. "0X1F" does not match the
// lower-case prefix, fails as decimal, and gives 0.
unsigned int CAttributes::getUInt(const QString &text)
{
    bool ok = false;
    unsigned int value = 0;
    if (text.startsWith(QLatin1String("0x")))
        value = text.mid(2).toUInt(&ok, 16);
    else
        value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

// Gives true only for a decimal unsigned number other than 0. "2" gives true, while "0", "yes" and
// "" give false.
static bool unsignedFlag(const QString &text)
{
    bool ok = false;
    const unsigned int value = text.toUInt(&ok, 10);
    return ok && value != 0;
}

// Only the first keyword sets the block type. Keys are matched exactly and case-sensitively, and a
// repeated key overwrites the earlier value. index1 and index2 use toInt, so text that is not a
// number gives 0.
bool CAttributes::process(QString &keyword, QString &key, const QString &value)
{
    if (m_attributeType.isEmpty())
        m_attributeType = keyword;

    if (key == QLatin1String("index1")) {
        m_index1 = value.toInt();
    } else if (key == QLatin1String("index2")) {
        m_index2 = value.toInt();
    } else if (key == QLatin1String("link")) {
        m_link = getUInt(value);
    } else if (key == QLatin1String("set")) {
        m_set = cleanCommandText(value, key);
    } else if (key == QLatin1String("format")) {
        m_format = cleanCommandText(value, key);
    } else if (key == QLatin1String("units")) {
        m_units = cleanCommandText(value, key);
    } else if (key == QLatin1String("minimum")) {
        m_minimum = toFloat(value, key);
    } else if (key == QLatin1String("maximum")) {
        m_maximum = toFloat(value, key);
    } else if (key == QLatin1String("step")) {
        m_step = toFloat(value, key);
    } else if (key == QLatin1String("transform")) {
        m_transform = cleanCommandText(value, key);
    } else if (key == QLatin1String("field")) {
        m_field = getUInt(value);
    } else if (key == QLatin1String("struct")) {
        m_struct = getUInt(value);
    } else if (key == QLatin1String("minLimit")) {
        m_minLimit = toFloat(value, key);
    } else if (key == QLatin1String("maxLimit")) {
        m_maxLimit = toFloat(value, key);
    } else if (key == QLatin1String("enableEdit")) {
        m_enableEdit = unsignedFlag(value);
    } else if (key == QLatin1String("channelLabel")) {
        // These two may consult the node by m_index1. They therefore see index1 only when it came
        // earlier in the block.
        setChannelLabel(value);
    } else if (key == QLatin1String("cardPin")) {
        setCardPin(value.toInt());
    } else if (key == QLatin1String("callType")) {
        m_callType = cleanCommandText(value, key);
    } else if (key == QLatin1String("action")) {
        if (value == QLatin1String("SET"))
            m_actionSet = true;
        else if (value == QLatin1String("RESET"))
            m_actionReset = true;
    } else if (key == QLatin1String("doNotPoll")) {
        m_doNotPoll = unsignedFlag(value);
    }
    return true;
}

// Counts the characters after the first '.' in m_format. "%.2f" has its point at 1 and size 4,
// giving 4 - 1 - 1 = 2. A format without a point gives 0.
void CAttributes::terminate(const QString &)
{
    const int point = m_format.indexOf(QLatin1Char('.'));
    m_formatPrecision = point < 0 ? 0 : int(m_format.size()) - point - 1;
}

// A label of two or more characters is used as given, after cleaning. A shorter one, including an
// empty one, asks the node for channel index1 - 1. Without a control or node, the label is left
// unchanged.
void CAttributes::setChannelLabel(const QString &label)
{
    if (label.size() >= 2) {
        m_channelLabel = cleanCommandText(label, QStringLiteral("channelLabel"));
        return;
    }
    // A short text asks the node for the label of the channel index1 names.
    HNode *node = m_pControl ? m_pControl->getNode() : nullptr;
    if (node)
        m_channelLabel =
            cleanCommandText(node->getChannelLabel(m_index1 - 1), QStringLiteral("channelLabel"));
}

// A pin of 0 or more is kept as given. A negative pin asks the node by index1 - 1. Without a node,
// m_cardPin keeps its previous value, which starts at -1.
void CAttributes::setCardPin(int pin)
{
    if (pin >= 0) {
        m_cardPin = pin;
        return;
    }
    HNode *node = m_pControl ? m_pControl->getNode() : nullptr;
    if (node)
        m_cardPin = node->getCardPin(m_index1 - 1);
}

// Fills index1 only while it is still 0, so a value from the panel file wins. swapIndex1 replaces
// the value unconditionally and returns the old one.
void CAttributes::setIndex1(int index)
{
    if (m_index1 == 0)
        m_index1 = index;
}

void CAttributes::setIndex2(int index)
{
    if (m_index2 == 0)
        m_index2 = index;
}

int CAttributes::swapIndex1(int index)
{
    const int previous = m_index1;
    m_index1 = index;
    return previous;
}

int CAttributes::swapIndex2(int index)
{
    const int previous = m_index2;
    m_index2 = index;
    return previous;
}

// Re-initialises the control's transform, when there is one, after the precision changes.
void CAttributes::setFormatPrecision(int precision)
{
    m_formatPrecision = precision;
    if (m_pControl && m_pControl->getTransform())
        m_pControl->getTransform()->init();
}

// A link of 0 means none. The id is looked up among the controls under the control's root.
TTransform *CAttributes::getTransformLink() const
{
    if (!m_pControl || m_link == 0)
        return nullptr;
    CControl *linked = m_pControl->getRoot()->findControl(m_link);
    return linked ? linked->getTransform() : nullptr;
}

void CAttributes::trace() const
{
    qCDebug(lcControls).nospace().noquote()
        << "Attributes " << m_attributeType << " index1 " << m_index1 << " index2 " << m_index2 << " set \""
        << m_set << "\" format \"" << m_format << "\" units \"" << m_units << "\" minimum " << m_minimum
        << " maximum " << m_maximum << " step " << m_step;
    qCDebug(lcControls) << "----------------------------------------";
}

// Returns false for a null writer, and for any type other than "list" or "range", including an
// empty type when process never ran.
bool CAttributes::write(XmlWriter *writer)
{
    if (!writer)
        return false;
    if (m_attributeType == QLatin1String("list"))
        writeList(writer);
    else if (m_attributeType == QLatin1String("range"))
        writeRange(writer);
    else
        return false;
    return true;
}

// Indexes are written only when positive and struct only when non-zero. enableEdit, set, format,
// transform and cardPin are always written. SET takes precedence over RESET.
void CAttributes::writeList(XmlWriter *writer)
{
    writer->openSection(m_attributeType);
    if (m_index1 > 0)
        writer->writeValue(QStringLiteral("index1"), m_index1);
    if (m_index2 > 0)
        writer->writeValue(QStringLiteral("index2"), m_index2);
    if (m_struct != 0)
        writer->writeValue(QStringLiteral("struct"), m_struct);
    writer->writeValue(QStringLiteral("enableEdit"), m_enableEdit ? 1 : 0);
    writer->writeValue(QStringLiteral("set"), m_set);
    writer->writeValue(QStringLiteral("format"), m_format);
    writer->writeValue(QStringLiteral("transform"), m_transform);
    if (!m_channelLabel.isEmpty())
        writer->writeValue(QStringLiteral("channelLabel"), m_channelLabel);
    writer->writeValue(QStringLiteral("cardPin"), m_cardPin);
    if (m_actionSet)
        writer->writeValue(QStringLiteral("action"), QStringLiteral("SET"));
    else if (m_actionReset)
        writer->writeValue(QStringLiteral("action"), QStringLiteral("RESET"));
    if (m_doNotPoll)
        writer->writeValue(QStringLiteral("doNotPoll"), 1);
    writer->closeSection(m_attributeType);
}

// The range numbers, units, format, transform and cardPin are always written. set and callType are
// written only when non-empty. action and doNotPoll are not written in a range.
void CAttributes::writeRange(XmlWriter *writer)
{
    writer->openSection(m_attributeType);
    if (m_index1 > 0)
        writer->writeValue(QStringLiteral("index1"), m_index1);
    if (m_index2 > 0)
        writer->writeValue(QStringLiteral("index2"), m_index2);
    if (m_struct != 0)
        writer->writeValue(QStringLiteral("struct"), m_struct);
    writer->writeValue(QStringLiteral("enableEdit"), m_enableEdit ? 1 : 0);
    writer->writeValue(QStringLiteral("minimum"), m_minimum);
    writer->writeValue(QStringLiteral("minLimit"), m_minLimit);
    writer->writeValue(QStringLiteral("maximum"), m_maximum);
    writer->writeValue(QStringLiteral("maxLimit"), m_maxLimit);
    writer->writeValue(QStringLiteral("step"), m_step);
    writer->writeValue(QStringLiteral("units"), m_units);
    writer->writeValue(QStringLiteral("format"), m_format);
    writer->writeValue(QStringLiteral("transform"), m_transform);
    if (!m_channelLabel.isEmpty())
        writer->writeValue(QStringLiteral("channelLabel"), m_channelLabel);
    writer->writeValue(QStringLiteral("cardPin"), m_cardPin);
    if (!m_set.isEmpty())
        writer->writeValue(QStringLiteral("set"), m_set);
    if (!m_callType.isEmpty())
        writer->writeValue(QStringLiteral("callType"), m_callType);
    writer->closeSection(m_attributeType);
}
