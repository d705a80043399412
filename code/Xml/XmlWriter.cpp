/*
 * Writes indented XML through a QTextStream that the writer creates and owns over a caller's file
 * or byte array. setFile() or setByteArray() replaces the stream and forgets all open sections.
 * writeHeader() then declares the encoding chosen by setEncoding(), and each open must be matched
 * by closeSection() with the same name, innermost first. Every element write checks its name with
 * canWrite(), and escape() makes text and attribute values fit XML 1.0 in the chosen encoding.
 */
#include "Xml/XmlWriter.h"
#include "Xml/XLog.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QStringConverter>
#include <QTextStream>

namespace {

// Characters XML 1.0 allows at all (as themselves or as references).
bool isXmlChar(char32_t code)
{
    // Excludes NUL, the other C0 controls except tab, line feed and carriage return, the surrogate
    // range, and U+FFFE and U+FFFF.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

QString reference(char32_t code)
{
    // A decimal character reference: a tab (9) becomes "&#9;".
    return QStringLiteral("&#%1;").arg(uint(code));
}

} // namespace

XmlWriter::XmlWriter() = default;

XmlWriter::~XmlWriter()
{
    // Only the stream is owned; the file or byte array stays the caller's.
    delete m_stream;
}

void XmlWriter::setFile(QFile *file)
{
    if (!file)
        return;
    m_file = file;
    createStream(new QTextStream(file));
}

void XmlWriter::setByteArray(QByteArray *array)
{
    if (!array)
        return;
    m_byteArray = array;
    createStream(new QTextStream(array, QIODevice::ReadWrite));
}

void XmlWriter::createStream(QTextStream *stream)
{
    delete m_stream;
    m_stream = stream;
    m_stream->setGenerateByteOrderMark(false); // the header writes its own
    // A new target starts at column zero with no open sections.
    m_indent.clear();
    m_openSections.clear();
    applyEncoding();
}

void XmlWriter::setEncoding(encoding value)
{
    m_encoding = value;
    if (m_stream)
        applyEncoding();
}

void XmlWriter::applyEncoding()
{
    if (!m_stream)
        return;
    switch (m_encoding) {
    case EncodingUtf8:
        m_stream->setEncoding(QStringConverter::Utf8);
        m_encodingName = QStringLiteral("UTF-8");
        break;
    case EncodingUtf16:
        // Big-endian, to match the FE FF byte-order mark that writeHeader() writes.
        m_stream->setEncoding(QStringConverter::Utf16BE);
        m_encodingName = QStringLiteral("UTF-16");
        break;
    default:
        // The system encoding: texts are written as ASCII with references
        // (escape), which reads the same under any 8-bit name, but not under
        // a UTF-16 header left from before.
        m_stream->setEncoding(QStringConverter::System);
        m_encoding = EncodingSystem;
        if (m_encodingName == QLatin1String("UTF-16"))
            m_encodingName = QStringLiteral("UTF-8");
        break;
    }
}

bool XmlWriter::writeHeader()
{
    if (!m_stream)
        return false;
    // Flushing first keeps the bytes in order: text already given to the stream is written before
    // the mark.
    if (m_encoding == EncodingUtf16 && m_stream->device()) {
        m_stream->flush();
        m_stream->device()->write("\xFE\xFF", 2);
    }
    *m_stream << "<?xml version=\"1.0\" encoding=\"" << m_encodingName << "\"?>\n";
    return true;
}

bool XmlWriter::openSection(const QString &name)
{
    return openLine(name, QString());
}

bool XmlWriter::openSection(const QString &name, const QString &value)
{
    return openLine(name, QStringLiteral(" name=\"%1\"").arg(escape(value)));
}

bool XmlWriter::openSection(const QString &name, const QString &value, const QString &type)
{
    return openLine(name, QStringLiteral(" name=\"%1\" type=\"%2\"").arg(escape(value), escape(type)));
}

bool XmlWriter::openSection(const QString &name, const QString &category, const QString &label, int id)
{
    // Example: category "Amp" with id 5 gives the name "Amp|||5"; an empty category, or an id of 0
    // or less, falls back to the label.
    const QString value =
        (!category.isEmpty() && id > 0) ? QStringLiteral("%1|||%2").arg(category).arg(id) : label;
    return openSection(name, value);
}

bool XmlWriter::openLine(const QString &name, const QString &attributes)
{
    if (!canWrite(name))
        return false;
    *m_stream << m_indent << '<' << name << attributes << ">\n";
    // One tab per open level; closeSection() chops it back.
    m_indent += QLatin1Char('\t');
    m_openSections << name;
    return true;
}

bool XmlWriter::closeSection(const QString &name)
{
    if (!canWrite(name))
        return false;
    // A mismatched close writes nothing and leaves the open stack and indent unchanged, so a later
    // correct close still balances.
    if (m_openSections.isEmpty() || m_openSections.last() != name) {
        qCWarning(lcXml).noquote() << "XmlWriter: refusing to close" << name << "while"
                                   << (m_openSections.isEmpty() ? QStringLiteral("no section")
                                                                : m_openSections.last())
                                   << "is open";
        return false;
    }
    m_openSections.removeLast();
    m_indent.chop(1);
    *m_stream << m_indent << "</" << name << ">\n";
    return true;
}

bool XmlWriter::writeValue(const QString &name, const QString &text)
{
    if (!canWrite(name))
        return false;
    *m_stream << m_indent << '<' << name << '>' << escape(text) << "</" << name << ">\n";
    return true;
}

template <typename Number> bool XmlWriter::writeNumber(const QString &name, Number value)
{
    if (!canWrite(name))
        return false;
    *m_stream << m_indent << '<' << name << '>' << value << "</" << name << ">\n";
    return true;
}

bool XmlWriter::writeValue(const QString &name, unsigned int value)
{
    return writeNumber(name, value);
}

bool XmlWriter::writeValue(const QString &name, int value)
{
    return writeNumber(name, value);
}

bool XmlWriter::writeValue(const QString &name, float value)
{
    return writeNumber(name, value);
}

bool XmlWriter::canWrite(const QString &name) const
{
    if (!m_stream)
        return false;
    if (!isValidName(name)) {
        qCWarning(lcXml).noquote() << "XmlWriter: refusing the element name"
                                   << (name.isEmpty() ? "(empty)" : name);
        return false;
    }
    return true;
}

QString XmlWriter::escape(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    int dropped = 0;
    for (int i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        // A valid surrogate pair is read as one code point; a lone surrogate stays in the
        // surrogate range and is dropped below.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!isXmlChar(code)) {
            ++dropped; // NUL, most control characters, lone surrogates, U+FFFE/U+FFFF
            continue;
        }
        switch (code) {
        case '&':
        case '<':
        case '>':
        case '"':
        case '\t': // tabs and line ends would be normalised away in attributes
        case '\n':
        case '\r':
            out += reference(code);
            continue;
        default:
            break;
        }
        // Under the system encoding, anything beyond ASCII becomes a reference, so "é" is written
        // as "&#233;" and reads the same under whatever 8-bit encoding the header names; U+1F600
        // likewise becomes "&#128512;".
        if (code >= 0x80 && m_encoding == EncodingSystem)
            out += reference(code);
        else
            out += QString::fromUcs4(&code, 1);
    }
    // One warning per call, with the count, rather than one per character.
    if (dropped > 0)
        qCWarning(lcXml) << "XmlWriter: left out" << dropped << "characters that XML cannot hold";
    return out;
}

QString XmlWriter::archiveFile(const QString &path, const QString &) const
{
    // Returns the path unchanged.
    return path;
}

void XmlWriter::flush()
{
    if (m_stream)
        m_stream->flush();
}

bool XmlWriter::isValidName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    // No colon: the reader treats one as a namespace prefix.
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    // The first character is checked again here. After it, digits, combining marks, '-' and '.'
    // are also allowed, so "a:b" and "1x" are refused.
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
            c == QLatin1Char('.'))
            continue;
        return false;
    }
    return true;
}
