/*
 * Runs one bounded SAX parse of XML and records why the last read failed. parseDevice() builds a
 * reader whose content events pass through DepthGuard, which refuses deep nesting, crowded
 * elements and long texts before the caller's handler sees them. ErrorRecorder keeps the place of
 * the first fatal error and forwards every error, and EntityGuard stops at the first internal
 * entity declaration. parseFile() and parseData() only supply a device, and readAll() fills a
 * buffer under the same byte bound so the same bytes can be parsed more than once.
 */
#include "Xml/XmlParser.h"
#include "Xml/XLog.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QtCore5Compat/QXmlDeclHandler>
#include <QtCore5Compat/QXmlDefaultHandler>
#include <QtCore5Compat/QXmlInputSource>
#include <QtCore5Compat/QXmlSimpleReader>

namespace {

// One process-wide text shared by every read. Each read overwrites it, so lastError() describes
// only the most recent one.
QString &lastErrorText()
{
    static QString text;
    return text;
}

QString tooLongText()
{
    return QStringLiteral("a text or attribute value is longer than %1 characters")
        .arg(XmlParser::MaxTextLength);
}

// Refuses every internal entity declaration before the reader can expand it.
class EntityGuard : public QXmlDeclHandler
{
public:
    // Attribute declarations and external entity declarations are accepted; only internal entity
    // declarations stop the parse.
    bool attributeDecl(const QString &, const QString &, const QString &, const QString &,
                       const QString &) override
    {
        return true;
    }
    bool internalEntityDecl(const QString &name, const QString &) override
    {
        // The name is cut to 64 characters so that a long declared name cannot swell the message.
        m_error = QStringLiteral("the entity declaration \"%1\" is not accepted").arg(name.left(64));
        return false;
    }
    bool externalEntityDecl(const QString &, const QString &, const QString &) override { return true; }
    QString errorString() const override { return m_error; }

private:
    QString m_error;
};

// Keeps the position and message of the first fatal error for the user, and
// passes every error on to the handler.
class ErrorRecorder : public QXmlErrorHandler
{
public:
    explicit ErrorRecorder(QXmlErrorHandler *handler) : m_handler(handler) {}
    bool warning(const QXmlParseException &exception) override { return m_handler->warning(exception); }
    bool error(const QXmlParseException &exception) override { return m_handler->error(exception); }
    bool fatalError(const QXmlParseException &exception) override
    {
        // Only the first fatal error is kept; later calls still reach the handler.
        if (m_message.isEmpty())
            m_message = QStringLiteral("line %1, column %2: %3")
                            .arg(exception.lineNumber())
                            .arg(exception.columnNumber())
                            .arg(exception.message());
        return m_handler->fatalError(exception);
    }
    QString errorString() const override { return m_handler->errorString(); }
    QString message() const { return m_message; }

private:
    QXmlErrorHandler *m_handler;
    QString m_message;
};

// Passes every content event on to the handler, refusing documents nested
// deeper than the bound before the reader's recursion can exhaust the stack.
class DepthGuard : public QXmlContentHandler
{
public:
    explicit DepthGuard(QXmlContentHandler *handler) : m_handler(handler) {}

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
        // This check runs before the level is counted and before the handler sees the element, so
        // a refused element is never opened in the handler. With MaxDepth 128, the 129th nested
        // start tag is refused.
        if (m_depth >= XmlParser::MaxDepth) {
            m_error = QStringLiteral("document nested deeper than %1 levels").arg(XmlParser::MaxDepth);
            return false;
        }
        if (attributes.count() > XmlParser::MaxAttributes) {
            m_error = QStringLiteral("an element has more than %1 attributes").arg(XmlParser::MaxAttributes);
            return false;
        }
        // Each attribute value is bounded on its own; their total is not.
        for (int i = 0; i < attributes.count(); ++i) {
            if (attributes.value(i).size() > XmlParser::MaxTextLength) {
                m_error = tooLongText();
                return false;
            }
        }
        // Each tag starts a new text run, so the length bound applies to the text between two tags
        // and not to the whole element.
        m_textLength = 0;
        ++m_depth;
        return m_handler->startElement(namespaceURI, localName, qName, attributes);
    }
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override
    {
        m_textLength = 0;
        --m_depth;
        return m_handler->endElement(namespaceURI, localName, qName);
    }
    // A text between two tags may arrive in several calls; together they are
    // bounded too.
    bool characters(const QString &text) override
    {
        // Example: with MaxTextLength 65536, runs of 40000 and 30000 characters between the same
        // two tags add up to 70000, so the second call is refused.
        m_textLength += text.size();
        if (m_textLength > XmlParser::MaxTextLength) {
            m_error = tooLongText();
            return false;
        }
        return m_handler->characters(text);
    }
    bool ignorableWhitespace(const QString &text) override { return m_handler->ignorableWhitespace(text); }
    bool processingInstruction(const QString &target, const QString &data) override
    {
        return m_handler->processingInstruction(target, data);
    }
    bool skippedEntity(const QString &name) override { return m_handler->skippedEntity(name); }
    // The guard's own refusal text comes first. The reader uses this text as the message of the
    // fatal error it raises when a content callback returns false, so the text reaches
    // ErrorRecorder.
    QString errorString() const override { return m_error.isEmpty() ? m_handler->errorString() : m_error; }

private:
    QXmlContentHandler *m_handler;
    int m_depth = 0;
    qint64 m_textLength = 0;
    QString m_error;
};

} // namespace

QString XmlParser::lastError()
{
    return lastErrorText();
}

// Builds lastError() in the same "line, column: reason" form as ErrorRecorder, so a refusal found
// by a separate check reads like a parse failure.
bool XmlParser::refuseAt(const QString &sourceName, qint64 line, qint64 column, const QString &reason)
{
    qCWarning(lcXml).nospace() << "Fatal error on line " << line << ", column " << column << ": "
                               << qPrintable(reason);
    setLastError(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(reason));
    qCWarning(lcXml).noquote() << "Could not read"
                               << (sourceName.isEmpty() ? QStringLiteral("XML input") : sourceName);
    return false;
}

void XmlParser::setLastError(const QString &error)
{
    lastErrorText() = error;
}

QString XmlParser::tooLargeText(qint64 bytes, qint64 maxBytes)
{
    // Integer division: the default bounds show as 8 and 32 MB, and a bound under 1 MB would show
    // as 0.
    return QStringLiteral("the file holds %1 bytes, more than the %2 MB a file may hold")
        .arg(bytes)
        .arg(maxBytes / (1024 * 1024));
}

bool XmlParser::parseFile(const QString &path, QXmlDefaultHandler *handler, qint64 maxBytes)
{
    QFile file(path);
    // On failure, lastError() carries the file's own reason; QFile's destructor closes the file
    // when this returns.
    if (!file.open(QIODevice::ReadOnly)) {
        setLastError(QStringLiteral("the file cannot be read: ") + file.errorString());
        qCWarning(lcXml).noquote() << "Cannot open XML file" << path << ":" << file.errorString();
        return false;
    }
    return parseDevice(&file, handler, path, maxBytes);
}

bool XmlParser::parseDevice(QIODevice *device, QXmlDefaultHandler *handler, const QString &sourceName,
                            qint64 maxBytes)
{
    // Cleared first so a success leaves "" and no earlier failure carries over into this read.
    setLastError(QString());
    const QString name = sourceName.isEmpty() ? QStringLiteral("XML input") : sourceName;
    // Refused before a single byte is read: the reader would take memory and
    // time in proportion.
    if (device && !device->isSequential() && device->size() > maxBytes) {
        setLastError(tooLargeText(device->size(), maxBytes));
        qCWarning(lcXml).noquote() << "Could not read" << name << ":" << lastError();
        return false;
    }
    if (!handler || !device || !device->isReadable()) {
        setLastError(QStringLiteral("the file cannot be read"));
        qCWarning(lcXml).noquote() << "Cannot read" << name << ": no handler or unreadable input";
        return false;
    }
    // The guards live on this stack frame and are only registered with the reader, so they last
    // exactly as long as reader.parse() needs them.
    QXmlInputSource source(device);
    DepthGuard guard(handler);
    EntityGuard entities;
    ErrorRecorder errors(handler);
    QXmlSimpleReader reader;
    // Content events pass through DepthGuard first; errors go to ErrorRecorder, which forwards
    // them to the handler.
    reader.setContentHandler(&guard);
    reader.setErrorHandler(&errors);
    reader.setDeclHandler(&entities);
    const bool parsed = reader.parse(&source, false);
    if (!parsed) {
        // ErrorRecorder's message names the place; the generic text covers a failure that raised
        // no fatal-error callback.
        setLastError(errors.message().isEmpty() ? QStringLiteral("the file is no readable XML")
                                                : errors.message());
        qCWarning(lcXml).noquote() << "Could not read" << name;
    }
    return parsed;
}

bool XmlParser::readAll(QIODevice *device, QByteArray *data, const QString &sourceName, qint64 maxBytes)
{
    setLastError(QString());
    const QString name = sourceName.isEmpty() ? QStringLiteral("XML input") : sourceName;
    if (!device || !data || !device->isReadable()) {
        setLastError(QStringLiteral("the file cannot be read"));
        qCWarning(lcXml).noquote() << "Cannot read" << name << ": no data or unreadable input";
        return false;
    }
    if (!device->isSequential() && device->size() > maxBytes) {
        setLastError(tooLargeText(device->size(), maxBytes));
        qCWarning(lcXml).noquote() << "Could not read" << name << ":" << lastError();
        return false;
    }
    // One byte more than the bound tells a stream that is too long.
    *data = device->read(maxBytes + 1);
    // Example: with maxBytes 8388608, up to 8388609 bytes are read. Getting all of them means the
    // stream was longer, so the buffer is cleared, and the message cannot give a total size.
    if (data->size() > maxBytes) {
        data->clear();
        setLastError(QStringLiteral("the file holds more than the %1 MB a file may hold")
                         .arg(maxBytes / (1024 * 1024)));
        qCWarning(lcXml).noquote() << "Could not read" << name << ":" << lastError();
        return false;
    }
    return true;
}

bool XmlParser::parseData(const QByteArray &data, QXmlDefaultHandler *handler, const QString &sourceName,
                          qint64 maxBytes)
{
    // QBuffer takes a non-const array, so the caller's const bytes are read through a local copy
    // that lives until the parse ends.
    QByteArray copy(data);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return parseDevice(&buffer, handler, sourceName, maxBytes);
}
