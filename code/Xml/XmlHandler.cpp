/*
 * Base SAX handler that tracks open elements on a bounded name stack and gathers split text into
 * one processText() call per run. Every tag passes through pushSection() or popSection(), which
 * flush the gathered text first, so a reader sees each text while its own element is still
 * innermost. startDocument() resets the stack, and endDocument() flushes any text left after the
 * last tag.
 */
#include "Xml/XmlHandler.h"
#include "Xml/XLog.h"

#include <QDebug>
#include <QStringList>

XmlHandler::XmlHandler() = default;

XmlHandler::~XmlHandler() = default;

bool XmlHandler::startDocument()
{
    m_inElement = false;
    resetSections();
    return true;
}

// Text after the last tag has no later tag to flush it, so it is handed on here.
bool XmlHandler::endDocument()
{
    return flushText();
}

bool XmlHandler::startElement(const QString &, const QString &localName, const QString &,
                              const QXmlAttributes &)
{
    return pushSection(localName);
}

bool XmlHandler::endElement(const QString &, const QString &, const QString &)
{
    if (!popSection())
        return false;
    m_inElement = false;
    return true;
}

bool XmlHandler::characters(const QString &text)
{
    m_pendingText += text;
    return true;
}

bool XmlHandler::processingInstruction(const QString &, const QString &)
{
    return true;
}

// Returning false stops the parse once the position has been logged.
bool XmlHandler::fatalError(const QXmlParseException &exception)
{
    qCWarning(lcXml).nospace() << "Fatal error on line " << exception.lineNumber() << ", column "
                               << exception.columnNumber() << ": " << qPrintable(exception.message());
    return false;
}

QString XmlHandler::errorString() const
{
    return m_error.isEmpty() ? QXmlDefaultHandler::errorString() : m_error;
}

// The flush comes before the push, so the text belongs to the enclosing element and not to the one
// now opening. Beyond SectionSlots a level is counted but not named: at depth 12 the thirteenth
// level opens with no stored name.
bool XmlHandler::pushSection(const QString &name)
{
    if (!flushText())
        return false;
    if (m_sectionDepth >= MaxDepth) {
        m_error = QStringLiteral("document nested deeper than %1 levels").arg(MaxDepth);
        return false;
    }
    if (m_sectionDepth < SectionSlots)
        m_sections[m_sectionDepth] = name;
    ++m_sectionDepth;
    return true;
}

bool XmlHandler::popSection()
{
    if (!flushText())
        return false;
    // An unbalanced close is logged and tolerated rather than ending the parse.
    if (m_sectionDepth <= 0) {
        qCWarning(lcXml) << "XmlHandler: closing a level while none is open";
        return true;
    }
    --m_sectionDepth;
    return true;
}

QString XmlHandler::getAttribute(const QString &name, const QXmlAttributes &attributes)
{
    // This matches the local name, so a namespace prefix on the attribute is ignored.
    for (int i = 0; i < attributes.count(); ++i) {
        if (attributes.localName(i) == name)
            return attributes.value(i);
    }
    return QString();
}

void XmlHandler::traceSection(const QString &first, const QString &second) const
{
    QStringList levels;
    for (int level = 0; level < m_sectionDepth - 1 && level < SectionSlots; ++level)
        levels << m_sections[level];
    qCDebug(lcXml).noquote() << second << "level:" << m_sectionDepth << levels.join(QStringLiteral(" : "))
                             << "{" << first << "}";
}

QString XmlHandler::sectionAt(int level) const
{
    if (level < 0 || level >= m_sectionDepth || level >= SectionSlots)
        return QString();
    return m_sections[level];
}

bool XmlHandler::processText(const QString &)
{
    return true;
}

bool XmlHandler::flushText()
{
    if (m_pendingText.isEmpty())
        return true;
    // Taken out first: processText may itself open and close levels.
    const QString text = std::move(m_pendingText);
    m_pendingText = QString();
    return processText(text);
}

void XmlHandler::resetSections()
{
    m_sectionDepth = 0;
    for (QString &slot : m_sections)
        slot.clear();
    m_pendingText.clear();
    m_error.clear();
}
