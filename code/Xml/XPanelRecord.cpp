#include "Xml/XPanelRecord.h"

#include "Xml/XControlHandler.h"
#include "Xml/XmlParser.h"

#include <QHash>
#include <QList>
#include <QtCore5Compat/QXmlAttributes>
#include <QtCore5Compat/QXmlDefaultHandler>

#include <utility>

namespace {
// How long a name or text may be to be shared on replay, and how many are.
constexpr qsizetype MaxSharedLength = 32;
constexpr qsizetype MaxShared = 4096;
} // namespace

// Hands every event to the counting reader first and keeps it only when the
// reader took it.
class XPanelRecord::Recorder : public QXmlDefaultHandler
{
public:
    Recorder(XPanelRecord *record, XControlHandler *reader) : m_record(record), m_reader(reader) {}

    bool startDocument() override
    {
        m_record->putKind(Kind::StartDocument);
        return m_reader->startDocument();
    }
    bool endDocument() override
    {
        m_record->putKind(Kind::EndDocument);
        return m_reader->endDocument();
    }
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        if (!m_reader->startElement(namespaceURI, localName, qName, attributes))
            return false;
        const bool prefixed = qName != localName;
        m_record->putKind(prefixed ? Kind::PrefixedStart : Kind::Start);
        m_record->putString(localName);
        if (prefixed)
            m_record->putString(qName);
        m_record->putLength(attributes.count());
        for (int i = 0; i < attributes.count(); ++i) {
            const QString qualified = attributes.qName(i);
            const QString local = attributes.localName(i);
            const bool prefixedAttribute = qualified != local;
            m_record->m_events.push_back(prefixedAttribute ? 1 : 0);
            m_record->putString(qualified);
            if (prefixedAttribute)
                m_record->putString(local);
            m_record->putString(attributes.value(i));
        }
        return true;
    }
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override
    {
        if (!m_reader->endElement(namespaceURI, localName, qName))
            return false;
        m_record->putKind(Kind::End);
        return true;
    }
    bool characters(const QString &text) override
    {
        if (!m_reader->characters(text))
            return false;
        m_record->putKind(Kind::Text);
        m_record->putString(text);
        return true;
    }
    bool fatalError(const QXmlParseException &exception) override { return m_reader->fatalError(exception); }
    QString errorString() const override { return m_reader->errorString(); }

private:
    XPanelRecord *m_record;
    XControlHandler *m_reader;
};

XPanelRecord::XPanelRecord() = default;

XPanelRecord::~XPanelRecord() = default;

// One character for a length below 0x8000, two otherwise (the first with its
// high bit set): names and texts are short, a file's length is far below
// 2^31.
void XPanelRecord::putLength(qsizetype length)
{
    Q_ASSERT(length >= 0 && length < (qsizetype(1) << 31));
    if (length < 0x8000) {
        m_events.push_back(char16_t(length));
        return;
    }
    m_events.push_back(char16_t(0x8000 | (length >> 16)));
    m_events.push_back(char16_t(length & 0xffff));
}

void XPanelRecord::putString(const QString &text)
{
    putLength(text.size());
    const char16_t *const characters = QStringView(text).utf16();
    m_events.insert(m_events.end(), characters, characters + text.size());
}

bool XPanelRecord::read(const QByteArray &data, const QString &sourceName,
                        const XPanelCounter::DesignDevices &present)
{
    clear();
    // The panel reader with nothing to build into: it reads and counts.
    XControlHandler reader;
    reader.setDevicesPresent(present);
    Recorder recorder(this, &reader);
    if (XmlParser::parseData(data, &recorder, sourceName))
        return true;
    clear();
    return false;
}

// Reads the record back, refusing what runs past its end: a damaged length
// or kind ends the replay instead of reading beyond the record.
class XPanelRecord::Reader
{
public:
    explicit Reader(const std::vector<char16_t> &events)
        : m_at(events.data()), m_end(events.data() + events.size())
    {
    }

    bool atEnd() const { return m_at >= m_end; }
    bool damaged() const { return m_damaged; }

    char16_t takeCharacter()
    {
        if (atEnd()) {
            m_damaged = true;
            return 0;
        }
        return *m_at++;
    }
    qsizetype takeLength()
    {
        qsizetype length = takeCharacter();
        if (length & 0x8000)
            length = ((length & 0x7fff) << 16) | takeCharacter();
        return length;
    }
    // Names and short texts (indents, small values) come again and again:
    // each is made once and shared, up to a bounded number of them.
    QString takeString()
    {
        const qsizetype length = takeLength();
        if (m_damaged || length > m_end - m_at) {
            m_damaged = true;
            return QString();
        }
        const QStringView view(m_at, length);
        m_at += length;
        if (length > MaxSharedLength)
            return view.toString();
        const auto found = m_made.constFind(view);
        if (found != m_made.constEnd())
            return found.value();
        const QString text = view.toString();
        if (m_made.size() < MaxShared)
            m_made.insert(view, text);
        return text;
    }

private:
    const char16_t *m_at;
    const char16_t *const m_end;
    bool m_damaged = false;
    QHash<QStringView, QString> m_made;
};

bool XPanelRecord::replay(QXmlContentHandler *handler, const QString &sourceName) const
{
    Reader reader(m_events);
    // The names of the open elements, for their end tags.
    QList<std::pair<QString, QString>> open;
    QXmlAttributes attributes;
    bool taken = true;
    while (taken && !reader.atEnd()) {
        const Kind kind = Kind(reader.takeCharacter());
        switch (kind) {
        case Kind::StartDocument:
            taken = handler->startDocument();
            break;
        case Kind::EndDocument:
            taken = handler->endDocument();
            break;
        case Kind::Start:
        case Kind::PrefixedStart: {
            const QString localName = reader.takeString();
            const QString qName = kind == Kind::PrefixedStart ? reader.takeString() : localName;
            attributes.clear();
            const qsizetype count = reader.takeLength();
            // Each attribute takes characters of the record: a damaged count
            // ends at the record's end.
            for (qsizetype i = 0; i < count && !reader.damaged(); ++i) {
                const bool prefixed = reader.takeCharacter() != 0;
                const QString qualified = reader.takeString();
                const QString local = prefixed ? reader.takeString() : qualified;
                attributes.append(qualified, QString(), local, reader.takeString());
            }
            if (reader.damaged())
                return refuseDamaged(sourceName);
            taken = handler->startElement(QString(), localName, qName, attributes);
            open.append({localName, qName});
            break;
        }
        case Kind::End:
            if (open.isEmpty())
                return refuseDamaged(sourceName);
            taken = handler->endElement(QString(), open.last().first, open.last().second);
            open.removeLast();
            break;
        case Kind::Text: {
            const QString text = reader.takeString();
            if (reader.damaged())
                return refuseDamaged(sourceName);
            taken = handler->characters(text);
            break;
        }
        default:
            return refuseDamaged(sourceName);
        }
    }
    if (!taken)
        return XmlParser::refuseAt(sourceName, 0, 0, handler->errorString());
    return true;
}

bool XPanelRecord::refuseDamaged(const QString &sourceName)
{
    return XmlParser::refuseAt(sourceName, 0, 0, QStringLiteral("the panel's record is damaged"));
}
