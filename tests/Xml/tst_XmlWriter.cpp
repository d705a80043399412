/*
 * Tests XmlWriter by writing a small document into a byte array or a file in each encoding,
 * parsing it back with XmlParser into EventReader, and comparing the flattened events with
 * sampleEvents. EventReader turns every start tag, non-layout text and end tag into one string, so
 * attribute order, escaping and dropped characters all show up in one list comparison. Other tests
 * compare exact bytes for indentation and the UTF-16 header, call escape directly, and check that
 * bad names, out-of-order closes and a writer without a stream are refused without writing
 * anything.
 */
#include "TestEnvironment.h"
#include "Xml/XmlHandler.h"
#include "Xml/XmlParser.h"
#include "Xml/XmlWriter.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads a document back as one line per event: "<name a=v ...>", the text, "</name>".
class EventReader : public XmlHandler
{
public:
    // Filled in document order; each attribute is appended as " name=value" with the value already
    // unescaped by the parser.
    QStringList events;

    bool startElement(const QString &uri, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        // The base handler runs first; when it rejects the element, false is returned and nothing
        // is recorded.
        if (!XmlHandler::startElement(uri, localName, qName, attributes))
            return false;
        QString line = "<" + localName;
        for (int i = 0; i < attributes.count(); ++i)
            line += " " + attributes.localName(i) + "=" + attributes.value(i);
        events << line + ">";
        return true;
    }
    bool endElement(const QString &uri, const QString &localName, const QString &qName) override
    {
        if (!XmlHandler::endElement(uri, localName, qName))
            return false;
        events << "</" + localName + ">";
        return true;
    }

protected:
    // Text that is empty or made only of tabs and newlines is skipped, so an empty element adds no
    // text event; text of spaces alone would still be recorded.
    bool processText(const QString &text) override
    {
        // Indentation between elements is layout, not content.
        if (!text.contains(QRegularExpression("[^\\t\\n]")))
            return true;
        events << text;
        return true;
    }
};

const QString awkwardText()
{
    // Leading and trailing spaces, markup characters, a literal reference, characters above
    // Latin-1 including one outside the BMP, a tab and CRLF; sampleEvents expects it back
    // unchanged both as an attribute and as element text.
    return QString::fromUtf8("  Lobby & \"Hall\" <A> &#38; 'x' caf\u00e9 \u20ac \U0001F3B5\ttab\r\nnext  ");
}

// Writes one small panel-like document with every kind of line.
void writeSample(XmlWriter &writer)
{
    QVERIFY(writer.writeHeader());
    QVERIFY(writer.openSection("VKD"));
    QVERIFY(writer.openSection("Scene", awkwardText()));
    QVERIFY(writer.openSection("Panel", "Page\t1\n", "complete"));
    // The expected events show that a non-zero index makes the name attribute "Chassis|||12" and
    // leaves the label out, while index 0 at the next open makes the label the name.
    QVERIFY(writer.openSection("Connection", "Chassis", "KOR label", 12));
    QVERIFY(writer.closeSection("Connection"));
    QVERIFY(writer.openSection("Connection", "Chassis", "KOR & label", 0));
    QVERIFY(writer.writeValue("skin", awkwardText()));
    // U+0001, U+0000, U+FFFE and a lone high surrogate cannot appear in XML; the writer leaves out
    // all four, giving "abc" and the "left out 4 characters" warning expected by the round-trip
    // test.
    const QString control
        = QString("a") + QChar(0x1) + "b" + QChar(0x0) + "c" + QChar(0xFFFE) + QChar(0xD800);
    QVERIFY(writer.writeValue("control", control));
    // The largest 32-bit unsigned value must come back as "4294967295", not as a negative number.
    QVERIFY(writer.writeValue("id", 4294967295u));
    QVERIFY(writer.writeValue("offset", -7));
    // Read back as "1.23457", six significant digits.
    QVERIFY(writer.writeValue("gain", 1.23456789f));
    QVERIFY(writer.writeValue("empty", QString()));
    QVERIFY(writer.closeSection("Connection"));
    QVERIFY(writer.closeSection("Panel"));
    QVERIFY(writer.closeSection("Scene"));
    QVERIFY(writer.closeSection("VKD"));
    // Tests read the output only after flush.
    writer.flush();
}

const QStringList sampleEvents()
{
    return {"<VKD>",
            "<Scene name=" + awkwardText() + ">",
            "<Panel name=Page\t1\n type=complete>",
            "<Connection name=Chassis|||12>",
            "</Connection>",
            "<Connection name=KOR & label>",
            "<skin>",
            awkwardText(),
            "</skin>",
            "<control>",
            "abc",
            "</control>",
            "<id>",
            "4294967295",
            "</id>",
            "<offset>",
            "-7",
            "</offset>",
            "<gain>",
            "1.23457",
            "</gain>",
            "<empty>",
            "</empty>",
            "</Connection>",
            "</Panel>",
            "</Scene>",
            "</VKD>"};
}

} // namespace

class TestXmlWriter : public QObject
{
    Q_OBJECT

private slots:
    // The system encoding is tried only with a byte array.
    void roundTripThroughTheReader_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("UTF-8, byte array") << int(XmlWriter::EncodingUtf8) << false;
        QTest::newRow("UTF-16, byte array") << int(XmlWriter::EncodingUtf16) << false;
        QTest::newRow("system, byte array") << int(XmlWriter::EncodingSystem) << false;
        QTest::newRow("UTF-8, file") << int(XmlWriter::EncodingUtf8) << true;
        QTest::newRow("UTF-16, file") << int(XmlWriter::EncodingUtf16) << true;
    }

    void roundTripThroughTheReader()
    {
        QFETCH(int, encoding);
        QFETCH(bool, toFile);
        // Declared outside the block so the bytes outlive the writer, file and temporary
        // directory, which are all destroyed before parsing.
        QByteArray written;
        {
            QTemporaryDir dir;
            QFile file(dir.filePath("out.cpf"));
            XmlWriter writer;
            if (toFile) {
                QVERIFY(file.open(QIODevice::WriteOnly));
                writer.setFile(&file);
            } else {
                writer.setByteArray(&written);
            }
            writer.setEncoding(XmlWriter::encoding(encoding));
            // Registered before writing; the control value in writeSample produces the warning
            // once per row.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out 4 characters"));
            writeSample(writer);
            if (toFile) {
                file.close();
                QVERIFY(file.open(QIODevice::ReadOnly));
                written = file.readAll();
            }
        }
        EventReader reader;
        // On a parse failure the raw bytes are printed.
        QVERIFY2(XmlParser::parseData(written, &reader), written.constData());
        QCOMPARE(reader.events, sampleEvents());
        // Only UTF-16 output starts with the big-endian byte order mark FE FF; UTF-8 and system
        // output carry none.
        QCOMPARE(written.startsWith("\xFE\xFF"), encoding == XmlWriter::EncodingUtf16);
        // Every character outside ASCII must have been written as a numeric reference.
        if (encoding == XmlWriter::EncodingSystem) {
            for (char c : written)
                QVERIFY2(uchar(c) < 0x80, "system encoding output is plain ASCII");
        }
    }

    void linesAreIndentedOnePerElement()
    {
        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        writer.setEncoding(XmlWriter::EncodingUtf8);
        QVERIFY(writer.writeHeader());
        QVERIFY(writer.openSection("Canvas"));
        QVERIFY(writer.writeValue("skin", "Light"));
        QVERIFY(writer.closeSection("Canvas"));
        writer.flush();
        // One tab per level of depth, a newline after each line, and the header first.
        QCOMPARE(written, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<Canvas>\n"
                                     "\t<skin>Light</skin>\n"
                                     "</Canvas>\n"));
    }

    void utf16HeaderAndByteOrderMark()
    {
        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        writer.setEncoding(XmlWriter::EncodingUtf16);
        QVERIFY(writer.writeHeader());
        writer.flush();
        const QString header = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
        // Two bytes of byte order mark, then two bytes per UTF-16 unit; the header is ASCII, so
        // one unit per character.
        QCOMPARE(written.size(), 2 + 2 * header.size());
        // Big-endian: the zero high byte comes before each ASCII character.
        QVERIFY(written.startsWith("\xFE\xFF\x00<\x00?"));
        QCOMPARE(QStringDecoder(QStringDecoder::Utf16BE).decode(written.mid(2)).operator QString(), header);
    }

    void escapeWritesReferences_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const int utf8 = XmlWriter::EncodingUtf8;
        const int system = XmlWriter::EncodingSystem;
        // Characters are escaped as decimal references (34 for the quote, 38 for the ampersand),
        // not named entities.
        QTest::newRow("quote and ampersand") << utf8 << "say \"a&b\""
                                             << "say &#34;a&#38;b&#34;";
        // An existing reference is not recognised: only its ampersand is replaced, so escaping
        // twice changes the text.
        QTest::newRow("reference escaped once") << utf8 << "&#38;"
                                                << "&#38;#38;";
        QTest::newRow("angle brackets") << utf8 << "<x>"
                                        << "&#60;x&#62;";
        // Tab, CR and LF become 9, 13 and 10 references, so attribute-value normalisation in a
        // parser cannot turn them into spaces.
        QTest::newRow("white space in values") << utf8 << "a\tb\r\nc"
                                               << "a&#9;b&#13;&#10;c";
        // The apostrophe is left as it stands.
        QTest::newRow("plain text unchanged") << utf8 << "Main 'one'"
                                              << "Main 'one'";
        QTest::newRow("non-ASCII kept in UTF-8")
            << utf8 << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("caf\u00e9");
        // é becomes 233, and the character outside the BMP becomes one reference for its whole
        // code point, 127925, rather than two for its surrogate halves.
        QTest::newRow("non-ASCII as references in the system encoding")
            << system << QString::fromUtf8("caf\u00e9 \U0001F3B5") << "caf&#233; &#127925;";
    }

    void escapeWritesReferences()
    {
        QFETCH(int, encoding);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        writer.setEncoding(XmlWriter::encoding(encoding));
        // escape needs no write; only the encoding changes its result.
        QCOMPARE(writer.escape(text), expected);
    }

    void namesThatAreNoXmlNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blank inside") << "a b";
        QTest::newRow("leading digit") << "1st";
        QTest::newRow("markup") << "a><b";
        QTest::newRow("quote") << "a\"";
        // A colon is refused too, so prefixed names cannot be written.
        QTest::newRow("prefix") << "ns:name";
    }

    void namesThatAreNoXmlNamesAreRefused()
    {
        QFETCH(QString, name);
        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        QVERIFY(writer.openSection("VKD"));
        writer.flush();
        // Taken after flush, so any byte written by a refused call would show in the final
        // comparison.
        const QByteArray before = written;
        // Each refused call logs one warning, so an ignored message is registered before every
        // call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the element name"));
        QVERIFY(!writer.openSection(name));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the element name"));
        QVERIFY(!writer.openSection(name, "v"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the element name"));
        QVERIFY(!writer.openSection(name, "v", "t"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the element name"));
        QVERIFY(!writer.openSection(name, "Chassis", "l", 3));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the element name"));
        QVERIFY(!writer.writeValue(name, "x"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the element name"));
        QVERIFY(!writer.writeValue(name, 1));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the element name"));
        QVERIFY(!writer.closeSection(name));
        // Nothing written and the indent unchanged.
        QVERIFY(writer.writeValue("skin", "Light"));
        writer.flush();
        // One tab shows the depth is still one after the refused openSection and closeSection
        // calls.
        QCOMPARE(written, before + "\t<skin>Light</skin>\n");
    }

    void sectionsCloseInOrder()
    {
        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing to close Panel while no section"));
        // Closing with no open section is refused.
        QVERIFY(!writer.closeSection("Panel"));
        QVERIFY(writer.openSection("Scene"));
        QVERIFY(writer.openSection("Panel"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing to close Scene while Panel"));
        // Closing an outer section while an inner one is open is refused and leaves the open
        // sections as they were, so Panel and then Scene still close.
        QVERIFY(!writer.closeSection("Scene"));
        QVERIFY(writer.closeSection("Panel"));
        QVERIFY(writer.closeSection("Scene"));
        writer.flush();
        // An empty section is written as open and close tags on separate lines.
        QCOMPARE(written, QByteArray("<Scene>\n\t<Panel>\n\t</Panel>\n</Scene>\n"));
    }

    void nothingIsWrittenWithoutAStream()
    {
        XmlWriter writer;
        // With both targets cleared every write returns false, while escape and archiveFile still
        // answer; archiveFile returns the path unchanged here.
        writer.setFile(nullptr);
        writer.setByteArray(nullptr);
        writer.setEncoding(XmlWriter::EncodingUtf16);
        QVERIFY(!writer.writeHeader());
        QVERIFY(!writer.openSection("VKD"));
        QVERIFY(!writer.openSection("Scene", "Main", "complete"));
        QVERIFY(!writer.writeValue("skin", "Light"));
        QVERIFY(!writer.writeValue("gain", 1.0f));
        QVERIFY(!writer.closeSection("VKD"));
        writer.flush();
        QCOMPARE(writer.escape("a&b"), QString("a&#38;b"));
        QCOMPARE(writer.archiveFile("images/logo.png", "ignored"), QString("images/logo.png"));
    }
};

VANTOR_TEST_MAIN(TestXmlWriter)
#include "tst_XmlWriter.moc"
