#include "Xml/XmlParser.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QtCore5Compat/QXmlDefaultHandler>
#include <QtCore5Compat/QXmlInputSource>
#include <QtCore5Compat/QXmlSimpleReader>

namespace {

// Passes every content event on to the handler, refusing documents nested
// deeper than the bound before the reader's recursion can exhaust the stack.
class DepthGuard : public QXmlContentHandler
{
public:
    explicit DepthGuard(QXmlContentHandler *handler)
        : m_handler(handler)
    {
    }

    void setDocumentLocator(QXmlLocator *locator) override { m_handler->setDocumentLocator(locator); }
    bool startDocument() override
    {
        m_depth = 0;
        m_error.clear();
        return m_handler->startDocument();
    }
    bool endDocument() override { return m_handler->endDocument(); }
    bool startPrefixMapping(const QString &prefix, const QString &uri) override
    {
        return m_handler->startPrefixMapping(prefix, uri);
    }
    bool endPrefixMapping(const QString &prefix) override { return m_handler->endPrefixMapping(prefix); }
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        if (m_depth >= XmlParser::MaxDepth) {
            m_error = QStringLiteral("document nested deeper than %1 levels").arg(XmlParser::MaxDepth);
            return false;
        }
        ++m_depth;
        return m_handler->startElement(namespaceURI, localName, qName, attributes);
    }
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override
    {
        --m_depth;
        return m_handler->endElement(namespaceURI, localName, qName);
    }
    bool characters(const QString &text) override { return m_handler->characters(text); }
    bool ignorableWhitespace(const QString &text) override { return m_handler->ignorableWhitespace(text); }
    bool processingInstruction(const QString &target, const QString &data) override
    {
        return m_handler->processingInstruction(target, data);
    }
    bool skippedEntity(const QString &name) override { return m_handler->skippedEntity(name); }
    QString errorString() const override { return m_error.isEmpty() ? m_handler->errorString() : m_error; }

private:
    QXmlContentHandler *m_handler;
    int m_depth = 0;
    QString m_error;
};

} // namespace

bool XmlParser::parseFile(const QString &path, QXmlDefaultHandler *handler)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Cannot open XML file" << path << ":" << file.errorString();
        return false;
    }
    return parseDevice(&file, handler, path);
}

bool XmlParser::parseDevice(QIODevice *device, QXmlDefaultHandler *handler, const QString &sourceName)
{
    const QString name = sourceName.isEmpty() ? QStringLiteral("XML input") : sourceName;
    if (!handler || !device || !device->isReadable()) {
        qWarning().noquote() << "Cannot read" << name << ": no handler or unreadable input";
        return false;
    }
    QXmlInputSource source(device);
    DepthGuard guard(handler);
    QXmlSimpleReader reader;
    reader.setContentHandler(&guard);
    reader.setErrorHandler(handler);
    const bool parsed = reader.parse(&source, false);
    if (!parsed)
        qWarning().noquote() << "Could not read" << name;
    return parsed;
}

bool XmlParser::parseData(const QByteArray &data, QXmlDefaultHandler *handler, const QString &sourceName)
{
    QByteArray copy(data);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return parseDevice(&buffer, handler, sourceName);
}
