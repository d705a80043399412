#pragma once

#include "Xml/XPanelCounter.h"

#include <QString>

#include <vector>

class QByteArray;
class QXmlContentHandler;

// A panel file read once by the panel reader (XControlHandler) with nothing
// to build into, so counted within every bound of XPanelCounter, and every
// event the reader took from the XML parser kept in order: documents,
// elements (local and qualified names, attributes) and texts. Replaying the
// record into a reader that builds hands it the same events as a second read
// of the file would, without parsing the file again; a file the count
// refuses leaves the record empty, so nothing of it is ever built.
//
// The record is one run of UTF-16 code units: each event is a kind, the lengths and
// the characters of its names and texts as the parser handed them on. An end
// tag keeps only its kind (its names are those of its start tag, which the
// parser matched), and a name without a prefix is kept once. Namespace names
// are not kept: the panel reader reads by local names only. Every character
// kept is one the file spells (references only shorten a text, and entity
// declarations are refused), and an event adds at most a few characters of
// its own to the ones its markup takes in the file, so a record takes at most
// about twice the file's own characters, and its buffer's growth at most
// doubles that (the file is within XmlParser::MaxPanelFileBytes); what a
// replay builds is bounded by the counts.
class XPanelRecord
{
public:
    XPanelRecord();
    ~XPanelRecord();
    XPanelRecord(const XPanelRecord &) = delete;
    XPanelRecord &operator=(const XPanelRecord &) = delete;

    // Reads the panel file's bytes, counting and keeping every event, the
    // devices its connections make counted on from `present`. False, with
    // the reason in XmlParser::lastError() and the record empty, when the
    // file is no readable XML or passes a bound.
    bool read(const QByteArray &data, const QString &sourceName,
              const XPanelCounter::DesignDevices &present = XPanelCounter::DesignDevices());
    // Hands every kept event, in order, to `handler`. False, with the
    // handler's reason in XmlParser::lastError(), when the handler stops,
    // or when the record is damaged (a length or kind that does not fit
    // it): then nothing past the damage is handed on.
    bool replay(QXmlContentHandler *handler, const QString &sourceName) const;

    bool isEmpty() const { return m_events.empty(); }
    // Empties the record and gives its memory back.
    void clear() { std::vector<char16_t>().swap(m_events); }

private:
    friend class TestXPanelRecord;
    class Recorder;
    class Reader;
    enum class Kind : char16_t { StartDocument = 1, EndDocument, Start, PrefixedStart, End, Text };

    void putKind(Kind kind) { m_events.push_back(char16_t(kind)); }
    void putLength(qsizetype length);
    void putString(const QString &text);
    static bool refuseDamaged(const QString &sourceName);

    std::vector<char16_t> m_events;
};
