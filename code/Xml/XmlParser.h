#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class QXmlDefaultHandler;

// Runs one SAX parse of untrusted XML with a handler as content and error
// handler, the safe way:
// - no entity resolver, DTD or lexical handler is installed, so an external
//   entity is skipped and never opens a file or URL (internal entity expansion
//   is capped by the reader itself);
// - nesting is bounded at MaxDepth levels, whatever the handler does (the
//   reader recurses once per level);
// - files are read in binary mode and decoded by the XML input (byte-order
//   mark and declared encoding);
// - a malformed document gives the handler's fatalError (line, column and
//   message), a warning naming the source, and false.
class XmlParser
{
public:
    static constexpr int MaxDepth = 128;

    static bool parseFile(const QString &path, QXmlDefaultHandler *handler);
    // `device` must be open for reading.
    static bool parseDevice(QIODevice *device, QXmlDefaultHandler *handler,
                            const QString &sourceName = QString());
    static bool parseData(const QByteArray &data, QXmlDefaultHandler *handler,
                          const QString &sourceName = QString());
};
