/*
 * Turns a skin file's parse events into QObject::setProperty calls on the object given to
 * setInterface, which must be set before the parse or nothing is written. Three states are kept:
 * Outside, InSkin once a "Skin" element has started, and InType inside the element named after a
 * value type. Text reaches m_text through characters() only while a property element is open. It
 * is flushed into processProp at the next start or end of a property element, so several text
 * pieces are set as one value.
 */
#include "Xml/XSkinHandler.h"
#include "Xml/XLog.h"

#include <QDebug>
#include <QObject>
#include <QVariant>
#include <cstring>

namespace {
constexpr int PropertyNameBufferSize = 64;
}

XSkinHandler::XSkinHandler() = default;

XSkinHandler::~XSkinHandler() = default;

void XSkinHandler::setInterface(QObject *target)
{
    m_target = target;
}

bool XSkinHandler::startDocument()
{
    return true;
}

bool XSkinHandler::endDocument()
{
    return true;
}

// Only the state picks the step. A first element that is not "Skin" leaves the state Outside, so a
// later element can still be taken as the root.
bool XSkinHandler::startElement(const QString &, const QString &, const QString &qName,
                                const QXmlAttributes &)
{
    switch (m_state) {
    case Outside:
        startSkin(qName);
        break;
    case InSkin:
        startType(qName);
        break;
    default:
        startProp(qName);
        break;
    }
    return true;
}

// The type element's own end tag arrives in InType and goes to endProp. endProp returns the state
// to InSkin when that name equals the type's name.
bool XSkinHandler::endElement(const QString &, const QString &, const QString &qName)
{
    switch (m_state) {
    case Outside:
        endSkin(qName);
        break;
    case InSkin:
        endType(qName);
        break;
    default:
        endProp(qName);
        break;
    }
    return true;
}

bool XSkinHandler::characters(const QString &text)
{
    // Text outside a property element (white space between elements) is
    // dropped; a value delivered in several calls is gathered whole and set
    // when its element ends.
    if (m_state == InType && !m_propertyName.isEmpty())
        m_text += text;
    return true;
}

bool XSkinHandler::processingInstruction(const QString &, const QString &)
{
    return true;
}

bool XSkinHandler::fatalError(const QXmlParseException &exception)
{
    qCWarning(lcXml) << "Fatal error on line" << exception.lineNumber() << ", column"
                     << exception.columnNumber() << ":" << exception.message();
    m_failed = true;
    // Returning false stops the parser, and failed() reports the stop afterwards.
    return false;
}

void XSkinHandler::startSkin(const QString &name)
{
    if (name == QLatin1String("Skin"))
        m_state = InSkin;
}

void XSkinHandler::startType(const QString &name)
{
    m_typeName = name;
    m_state = InType;
}

void XSkinHandler::startProp(const QString &name)
{
    flushText();
    m_propertyName = name;
}

void XSkinHandler::endSkin(const QString &)
{
    // The end of "Skin" arrives in state 1; nothing to do outside it.
}

void XSkinHandler::endType(const QString &)
{
    m_typeName.clear();
}

void XSkinHandler::endProp(const QString &name)
{
    flushText();
    m_propertyName.clear();
    if (name == m_typeName)
        m_state = InSkin;
}

void XSkinHandler::flushText()
{
    // Empty text sets nothing, so an empty property element leaves the target's property as it
    // was.
    if (m_text.isEmpty())
        return;
    const QString text = m_text;
    m_text.clear();
    processProp(text);
}

void XSkinHandler::processProp(const QString &text)
{
    if (m_propertyName.isEmpty())
        return;
    // Only the "string" type writes anything. "int" goes to a no-op, and every other type name is
    // dropped.
    if (m_typeName == QLatin1String("string"))
        processString(text);
    else if (m_typeName == QLatin1String("int"))
        processInt(text);
}

void XSkinHandler::processString(const QString &text)
{
    if (!m_target)
        return;
    // A name of up to 63 characters fits with its terminating zero. For example, "color" fills
    // five bytes and the rest stay zero.
    char name[PropertyNameBufferSize];
    if (!getPropertyName(name, PropertyNameBufferSize)) {
        qCWarning(lcXml) << "Skin property name not usable, skipped:"
                         << m_propertyName.left(PropertyNameBufferSize);
        return;
    }
    m_target->setProperty(name, QVariant(text));
}

void XSkinHandler::processInt(const QString &)
{
    // Integer properties are not used by any skin.
}

bool XSkinHandler::getPropertyName(char *buffer, int size) const
{
    if (!buffer || size <= 0)
        return false;
    std::memset(buffer, 0, size_t(size));
    // A name as long as the buffer is refused, so the last byte is always the terminator. With 64
    // bytes, a 64-character name fails.
    if (m_propertyName.size() >= size)
        return false;
    for (int i = 0; i < m_propertyName.size(); ++i) {
        const char16_t unit = m_propertyName.at(i).unicode();
        if (unit > 0xFF) {
            std::memset(buffer, 0, size_t(size));
            return false;
        }
        buffer[i] = char(unit);
    }
    return true;
}
