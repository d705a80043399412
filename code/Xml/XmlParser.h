#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class QXmlDefaultHandler;

// Runs one SAX parse of untrusted XML with a handler as content and error
// handler, the safe way:
// - no entity resolver, DTD or lexical handler is installed, so an external
//   entity is skipped and never opens a file or URL;
// - internal entity declarations are refused: the files of the design tool
//   use none, and one large entity used many times would otherwise expand
//   without bound;
// - the input may hold at most a given number of bytes (MaxPanelFileBytes
//   unless the caller names another bound), and every text and attribute
//   value at most MaxTextLength characters, and every element at most
//   MaxAttributes attributes;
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
    // Far above any real panel file or design project.
    static constexpr qint64 MaxPanelFileBytes = qint64(8) * 1024 * 1024;
    static constexpr qint64 MaxDesignFileBytes = qint64(32) * 1024 * 1024;
    static constexpr int MaxTextLength = 64 * 1024;
    // The files of the design tool give an element a handful of attributes.
    static constexpr int MaxAttributes = 256;

    static bool parseFile(const QString &path, QXmlDefaultHandler *handler,
                          qint64 maxBytes = MaxPanelFileBytes);
    // `device` must be open for reading.
    static bool parseDevice(QIODevice *device, QXmlDefaultHandler *handler,
                            const QString &sourceName = QString(), qint64 maxBytes = MaxPanelFileBytes);
    static bool parseData(const QByteArray &data, QXmlDefaultHandler *handler,
                          const QString &sourceName = QString(), qint64 maxBytes = MaxPanelFileBytes);

    // Reads the whole input into `data` for one or more parses of the same
    // bytes, refusing more than `maxBytes` before reading them. False, with
    // lastError() set, when the input cannot be read or is too large.
    static bool readAll(QIODevice *device, QByteArray *data, const QString &sourceName = QString(),
                        qint64 maxBytes = MaxPanelFileBytes);

    // Why the last parse failed, in words for the user ("" after a success).
    static QString lastError();
    // Ends a read of the source that a check refused at a place in it, as a
    // parse whose handler refused there ends: the same warnings, and
    // lastError() names the place and the reason. Returns false.
    static bool refuseAt(const QString &sourceName, qint64 line, qint64 column, const QString &reason);
    // The text for a file of `bytes` bytes over the bound `maxBytes`.
    static QString tooLargeText(qint64 bytes, qint64 maxBytes);

private:
    static void setLastError(const QString &error);
};
