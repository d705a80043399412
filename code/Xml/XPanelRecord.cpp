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

bool XPanelRecord::read(const QByteArray &data, const QString &sourceName)
{
    clear();
    // The panel reader with nothing to build into: it reads and counts.
    XControlHandler reader;
    Recorder recorder(this, &reader);
    if (XmlParser::parseData(data, &recorder, sourceName))
        return true;
    clear();
    return false;
}

bool XPanelRecord::replay(QXmlContentHandler *handler, const QString &sourceName) const
{
    const char16_t *at = m_events.data();
    const char16_t *const end = at + m_events.size();
    auto takeLength = [&at]() {
        qsizetype length = *at++;
        if (length & 0x8000)
            length = ((length & 0x7fff) << 16) | *at++;
        return length;
    };
    // Names and short texts (indents, small values) come again and again:
    // each is made once and shared, up to a bounded number of them.
    QHash<QStringView, QString> made;
    auto takeString = [&at, &takeLength, &made]() {
        const qsizetype length = takeLength();
        const QStringView view(at, length);
        at += length;
        if (length > MaxSharedLength)
            return view.toString();
        const auto found = made.constFind(view);
        if (found != made.constEnd())
            return found.value();
        const QString text = view.toString();
        if (made.size() < MaxShared)
            made.insert(view, text);
        return text;
    };

    // The names of the open elements, for their end tags.
    QList<std::pair<QString, QString>> open;
    QXmlAttributes attributes;
    bool taken = true;
    while (taken && at < end) {
        const Kind kind = Kind(*at++);
        switch (kind) {
        case Kind::StartDocument:
            taken = handler->startDocument();
            break;
        case Kind::EndDocument:
            taken = handler->endDocument();
            break;
        case Kind::Start:
        case Kind::PrefixedStart: {
            const QString localName = takeString();
            const QString qName = kind == Kind::PrefixedStart ? takeString() : localName;
            attributes.clear();
            const qsizetype count = takeLength();
            for (qsizetype i = 0; i < count; ++i) {
                const bool prefixed = *at++ != 0;
                const QString qualified = takeString();
                const QString local = prefixed ? takeString() : qualified;
                attributes.append(qualified, QString(), local, takeString());
            }
            taken = handler->startElement(QString(), localName, qName, attributes);
            open.append({localName, qName});
            break;
        }
        case Kind::End:
            if (open.isEmpty())
                return XmlParser::refuseAt(sourceName, 0, 0, QStringLiteral("the panel's record is damaged"));
            taken = handler->endElement(QString(), open.last().first, open.last().second);
            open.removeLast();
            break;
        case Kind::Text:
            taken = handler->characters(takeString());
            break;
        }
    }
    if (!taken)
        return XmlParser::refuseAt(sourceName, 0, 0, handler->errorString());
    return true;
}
