/*
 * Tests the XmlHandler base and the XmlParser entry points on broken, deep, wide, oversized,
 * hostile and differently encoded input. RecordingHandler subclasses XmlHandler and calls the base
 * first in startElement and endElement, then logs the section stack. Its processText keeps every
 * non-blank text together with the path of open levels. Several tests call the handler's SAX
 * methods by hand, in the order a reader would, to check that text is gathered until the next tag
 * and that startDocument clears leftover state. Failed parses log a positioned fatal error and a
 * "Could not read" line, which the tests register with QTest::ignoreMessage.
 */
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"
#include "Xml/XmlHandler.h"
#include "Xml/XmlParser.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The process's peak resident memory in kB (VmHWM), 0 when unknown.
qint64 peakMemoryKb()
{
    // Works only on Linux; elsewhere the open fails and 0 is returned, so the memory check below
    // compares 0 with 0 and passes.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    // A file without a VmHWM line also counts as unknown.
    return 0;
}

// One internal entity of `entityLength` characters used `uses` times.
QByteArray oneLargeEntity(int entityLength, int uses)
{
    // The entity is declared in an internal DTD subset and used inside comment1.
    QByteArray data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE VKD [\n<!ENTITY big \"";
    data += QByteArray(entityLength, 'x');
    data += "\">\n]>\n<VKD><Project><comment1>";
    // Expanded in full, 100000 characters used 6000 times would come to 600 million characters.
    for (int i = 0; i < uses; ++i)
        data += "&big;";
    data += "</comment1></Project></VKD>\n";
    return data;
}

QString fixture(const QString &name)
{
    // The source directory macro is a string literal, so it is joined with the fixture folder at
    // compile time.
    return QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Xml/fixtures/") + name;
}

// Records what a reader built on the base sees: every non-blank text with the
// path of open levels, and the stack as seen at every start and end tag.
class RecordingHandler : public XmlHandler
{
public:
    struct Text
    {
        QString path;
        QString text;
    };
    QList<Text> texts;
    int textCalls = 0;
    int maxDepth = 0;
    // Holds the last slot and the one after it at every start tag, showing whether a level past
    // the slots is ever stored.
    QStringList slotElevenAtStart;
    QList<int> depthAfterEnd;
    QStringList parentAtStart;
    QStringList grandparentAtStart;
    QString refuseText; // processText answers false for this text

    bool startElement(const QString &uri, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        // The base runs first, so the stack already includes the new level when it is inspected; a
        // refusal from the base is passed on unchanged.
        if (!XmlHandler::startElement(uri, localName, qName, attributes))
            return false;
        // The depth counts every open level, even those past the named slots, e.g. 13 in deep.xml.
        maxDepth = qMax(maxDepth, sectionDepth());
        slotElevenAtStart << sectionAt(SectionSlots - 1) + "|" + sectionAt(SectionSlots);
        parentAtStart << parentSection();
        grandparentAtStart << grandparentSection();
        return true;
    }
    bool endElement(const QString &uri, const QString &localName, const QString &qName) override
    {
        if (!XmlHandler::endElement(uri, localName, qName))
            return false;
        depthAfterEnd << sectionDepth();
        return true;
    }

protected:
    bool processText(const QString &text) override
    {
        ++textCalls;
        // This is checked before the blank test, so even a blank text could be refused;
        // setErrorString supplies the reason shown in the fatal error.
        if (!refuseText.isEmpty() && text == refuseText) {
            setErrorString(QStringLiteral("value refused"));
            return false;
        }
        // Blank texts, such as line breaks between tags, are counted in textCalls but not kept.
        if (text.trimmed().isEmpty())
            return true;
        QStringList path;
        // Levels past the named slots read as empty, which is why a text at level 13 gets a path
        // ending in "l12/".
        for (int level = 0; level < sectionDepth(); ++level)
            path << sectionAt(level);
        texts << Text{path.join('/'), text};
        return true;
    }
};

QByteArray nested(int levels, const QByteArray &inner = QByteArray())
{
    return "<?xml version=\"1.0\"?>\n" + QByteArray("<n>").repeated(levels) + inner +
           QByteArray("</n>").repeated(levels);
}

} // namespace

class TestXmlHandler : public QObject
{
    Q_OBJECT

private slots:
    void brokenFilesFailWithPosition_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // Line and column are where the parser reports the error in each fixture; -1 marks a file
        // that cannot be opened at all.
        QTest::newRow("mismatched end tag") << "malformed.xml" << 6 << 11;
        QTest::newRow("truncated inside a value") << "truncated.xml" << 6 << 1;
        QTest::newRow("unquoted attribute") << "unquoted-attribute.xml" << 3 << 7;
        QTest::newRow("missing file") << "no-such-file.xml" << -1 << -1;
    }

    void brokenFilesFailWithPosition()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(int, column);
        RecordingHandler handler;
        // Only a parse reports a position; a missing file is refused before parsing, with its own
        // message.
        if (line > 0) {
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(
                    QStringLiteral("^Fatal error on line %1, column %2: .+").arg(line).arg(column)));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read .*" + file));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot open XML file .*" + file));
        }
        QVERIFY(!XmlParser::parseFile(fixture(file), &handler));
    }

    void brokenDataFails_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Every row is not well-formed: empty, blank or binary data, more than one root, trailing
        // text, and cuts at various points.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray(" \n\t ");
        // The length 14 is given explicitly because the data holds null bytes: 3 + 2 + 2 + 7
        // characters.
        QTest::newRow("not xml") << QByteArray("\x00\x01\x02PK\x03\x04 binary", 14);
        QTest::newRow("two roots") << QByteArray("<a/><b/>");
        QTest::newRow("text outside root") << QByteArray("<a/>tail");
        QTest::newRow("unclosed root") << QByteArray("<a><b>x</b>");
        QTest::newRow("cut in a tag") << QByteArray("<a><b att=\"1");
        // 9 bytes: a byte-order mark, the units of "<a>", and half of one more unit.
        QTest::newRow("cut utf-16") << QByteArray("\xFE\xFF\x00<\x00"
                                                  "a\x00>\x00",
                                                  9);
    }

    void brokenDataFails()
    {
        QFETCH(QByteArray, data);
        RecordingHandler handler;
        // Any position and reason are accepted; only the failure matters.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+: .+"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read broken data"));
        QVERIFY(!XmlParser::parseData(data, &handler, QStringLiteral("broken data")));
    }

    void deepFileKeepsStackInBounds()
    {
        RecordingHandler handler;
        QVERIFY(XmlParser::parseFile(fixture("deep.xml"), &handler));
        QCOMPARE(handler.maxDepth, 13);
        // Start tags 1 to 13: slot 11 holds level 12 from there on, level 12 is never named.
        QCOMPARE(handler.slotElevenAtStart.first(), QString("|"));
        QCOMPARE(handler.slotElevenAtStart.at(11), QString("l12|"));
        QCOMPARE(handler.slotElevenAtStart.at(12), QString("l12|"));
        // Above the root nothing is named; the parent of level 13 is beyond the stack.
        QCOMPARE(handler.parentAtStart.first(), QString());
        QCOMPARE(handler.grandparentAtStart.at(1), QString());
        QCOMPARE(handler.parentAtStart.at(1), QString("l1"));
        QCOMPARE(handler.parentAtStart.at(12), QString("l12"));
        QCOMPARE(handler.grandparentAtStart.at(12), QString("l11"));
        // End tags: 13 returns to 12, the root's end tag to 0.
        QCOMPARE(handler.depthAfterEnd.first(), 12);
        QCOMPARE(handler.depthAfterEnd.last(), 0);
        // After the whole parse the handler is back at an empty stack.
        QCOMPARE(handler.sectionDepth(), 0);
        QCOMPARE(handler.innermostSection(), QString());
        // The text of level 13 is read with the 12 named levels.
        QCOMPARE(handler.texts.size(), 1);
        QCOMPARE(handler.texts.first().text, QString("deepest"));
        QCOMPARE(handler.texts.first().path, QString("l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/l11/l12/"));
    }

    void nestingIsBounded_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("accepted");
        // Exactly MaxDepth levels are read, because the bound is inclusive.
        QTest::newRow("at the bound") << XmlParser::MaxDepth << true;
        QTest::newRow("one beyond") << XmlParser::MaxDepth + 1 << false;
        // Far past the bound the parse must still fail, and the recorded depth must still stop at
        // MaxDepth.
        QTest::newRow("far beyond") << 200000 << false;
    }

    void nestingIsBounded()
    {
        QFETCH(int, levels);
        QFETCH(bool, accepted);
        // Both a reader on the base and a bare handler are protected.
        RecordingHandler handler;
        QXmlDefaultHandler bare;
        if (!accepted) {
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("^Fatal error on line 2, column \\d+: document nested deeper"));
            // Each failing parse logs its own "Could not read" line; there are two parses, so
            // there are two messages.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read deep"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read deep"));
        }
        QCOMPARE(XmlParser::parseData(nested(levels), &handler, QStringLiteral("deep")), accepted);
        QCOMPARE(XmlParser::parseData(nested(levels), &bare, QStringLiteral("deep")), accepted);
        // The reader never sees a level past MaxDepth: for MaxDepth + 1 or 200000 levels, its
        // deepest recorded depth is still MaxDepth.
        QCOMPARE(handler.maxDepth, qMin(levels, XmlParser::MaxDepth));
    }

    void attributesAreBounded_data()
    {
        QTest::addColumn<int>("attributes");
        QTest::addColumn<bool>("accepted");
        // Counted out, not taken from the bound: a looser bound fails here.
        QTest::newRow("256") << 256 << true;
        QTest::newRow("257") << 257 << false;
    }

    // An element may have 256 attributes, whoever reads it.
    void attributesAreBounded()
    {
        QFETCH(int, attributes);
        QFETCH(bool, accepted);
        QByteArray element = "<VKD>\n<a";
        for (int i = 0; i < attributes; ++i)
            element += " b" + QByteArray::number(i) + "=\"\"";
        element += "/></VKD>";
        RecordingHandler handler;
        QXmlDefaultHandler bare;
        if (!accepted) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line 2, column \\d+: an "
                                                                  "element has more than 256 attributes$"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read wide"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read wide"));
        }
        const QString refusal = QStringLiteral("an element has more than 256 attributes");
        QCOMPARE(XmlParser::parseData(element, &handler, QStringLiteral("wide")), accepted);
        // The reason remains as the last error for both handlers, so the bound is enforced for a
        // bare QXmlDefaultHandler too.
        QCOMPARE(XmlParser::lastError().contains(refusal), !accepted);
        QCOMPARE(XmlParser::parseData(element, &bare, QStringLiteral("wide")), accepted);
        QCOMPARE(XmlParser::lastError().contains(refusal), !accepted);
    }

    void baseRefusesLevelsBeyondItsBound()
    {
        // Also without the parse helper's guard, e.g. text levels a reader pushes itself.
        RecordingHandler handler;
        // startDocument gives an empty stack to push on.
        QVERIFY(handler.startDocument());
        for (int level = 0; level < XmlHandler::MaxDepth; ++level)
            QVERIFY(handler.pushSection(QStringLiteral("n")));
        // The push past MaxDepth fails, leaves the depth unchanged and sets the nested-deeper
        // reason.
        QVERIFY(!handler.pushSection(QStringLiteral("text")));
        QCOMPARE(handler.sectionDepth(), XmlHandler::MaxDepth);
        QVERIFY(handler.errorString().contains("nested deeper"));
        // The stack is still usable, since a pop after the refusal succeeds.
        QVERIFY(handler.popSection());
        QCOMPARE(handler.sectionDepth(), XmlHandler::MaxDepth - 1);
    }

    void textSplitByTheReaderIsHandedOnWhole()
    {
        RecordingHandler handler;
        QVERIFY(XmlParser::parseFile(fixture("long-text.xml"), &handler));
        // Each chunk holds escaped markup characters, a character beyond Latin-1 and quotes,
        // repeated 100 times to make a long value.
        const QString chunk = QString("Lobby & Hall <A> &%1 \"zone\" ").arg(QChar(0x263A)).repeated(100);
        const QString expected = chunk + chunk + " raw <text> & more " + chunk + chunk;
        // Only comment1 and comment2 carry non-blank text, and comment1 must arrive as one
        // processText call holding the whole value.
        QCOMPARE(handler.texts.size(), 2);
        QCOMPARE(handler.texts.at(0).path, QString("VKD/Project/comment1"));
        QCOMPARE(handler.texts.at(0).text.size(), expected.size());
        QCOMPARE(handler.texts.at(0).text, expected);
        QCOMPARE(handler.texts.at(1).path, QString("VKD/Project/comment2"));
        QCOMPARE(handler.texts.at(1).text, QString("short"));
    }

    void textDeliveredInChunksIsGatheredUntilTheNextTag()
    {
        // As another reader (or a slow input) may deliver it: one value in many calls.
        RecordingHandler handler;
        QXmlAttributes none;
        QVERIFY(handler.startDocument());
        QVERIFY(handler.startElement(QString(), "VKD", "VKD", none));
        QVERIFY(handler.startElement(QString(), "label", "label", none));
        for (const char *chunk : {"Con", "f", "erence &", " Room", " 2"})
            QVERIFY(handler.characters(chunk));
        // Nothing is handed on while text is still arriving, because the value is only complete at
        // the next tag.
        QCOMPARE(handler.textCalls, 0);
        QVERIFY(handler.endElement(QString(), "label", "label"));
        // A blank text between elements still reaches processText, at the start of mixed.
        QVERIFY(handler.characters("\n"));
        QVERIFY(handler.startElement(QString(), "mixed", "mixed", none));
        QVERIFY(handler.characters("before"));
        // The start of inner closes the text before it, so mixed yields two separate values.
        QVERIFY(handler.startElement(QString(), "inner", "inner", none));
        QVERIFY(handler.endElement(QString(), "inner", "inner"));
        QVERIFY(handler.characters("af"));
        // "af" and "ter" are joined and handed on at the end of mixed.
        QVERIFY(handler.characters("ter"));
        QVERIFY(handler.endElement(QString(), "mixed", "mixed"));
        QVERIFY(handler.endElement(QString(), "VKD", "VKD"));
        QVERIFY(handler.endDocument());

        QCOMPARE(handler.texts.size(), 3);
        QCOMPARE(handler.texts.at(0).path, QString("VKD/label"));
        QCOMPARE(handler.texts.at(0).text, QString("Conference & Room 2"));
        QCOMPARE(handler.texts.at(1).path, QString("VKD/mixed"));
        QCOMPARE(handler.texts.at(1).text, QString("before"));
        QCOMPARE(handler.texts.at(2).path, QString("VKD/mixed"));
        QCOMPARE(handler.texts.at(2).text, QString("after"));
        QCOMPARE(handler.textCalls, 4); // the three values and the line break
    }

    void refusedTextStopsTheParse()
    {
        RecordingHandler handler;
        handler.refuseText = QStringLiteral("bad");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fatal error on line 3, column \\d+: value refused"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read refusal"));
        QVERIFY(!XmlParser::parseData("<VKD>\n<a>good</a>\n<b>bad</b>\n<c>never</c>\n</VKD>", &handler,
                                      QStringLiteral("refusal")));
        // The parse stops at the refusal, and the text of c after it is never reached.
        QCOMPARE(handler.texts.size(), 1);
        QCOMPARE(handler.texts.first().text, QString("good"));
    }

    void externalEntitiesAreNeverOpened()
    {
        RecordingHandler handler;
        QVERIFY(XmlParser::parseFile(fixture("external-entity.xml"), &handler));
        QCOMPARE(handler.texts.size(), 1);
        QVERIFY(!handler.texts.first().text.contains("SECRET"));
        // The parse succeeds and the reference yields no text, leaving the two spaces around it.
        QCOMPARE(handler.texts.first().text, QString("before  after"));
    }

    void entityExpansionIsCapped()
    {
        RecordingHandler handler;
        // Processor time of this thread: a busy machine does not stretch it,
        // an expansion that runs on does.
        ThreadCpuTimer cpu;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fatal error on line \\d+, column \\d+: .*entity"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read .*entity-expansion.xml"));
        QVERIFY(!XmlParser::parseFile(fixture("entity-expansion.xml"), &handler));
        QVERIFY(handler.texts.isEmpty());
        QVERIFY2(cpu.elapsed() < patience(10000), "expansion must stop early");
    }

    // Hostile or absurd input is refused at once, in little time and memory,
    // with a reason for the user.
    void hostileInputIsRefusedQuickly_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        QTest::newRow("one large entity used many times")
            << oneLargeEntity(100000, 6000) << "entity declaration \"big\" is not accepted";
        QTest::newRow("file over the size bound")
            << "<VKD><v>" + QByteArray(int(XmlParser::MaxPanelFileBytes), 'x') + "</v></VKD>"
            << "more than the 8 MB";
        QTest::newRow("overlong text")
            << "<VKD><v>" + QByteArray(XmlParser::MaxTextLength + 1, 'x') + "</v></VKD>"
            << "longer than 65536 characters";
        QTest::newRow("overlong text split by markup")
            << "<VKD><v>" + QByteArray(XmlParser::MaxTextLength / 2 + 1, 'x') + "<!-- split -->" +
                   QByteArray(XmlParser::MaxTextLength / 2 + 1, 'x') + "</v></VKD>"
            << "longer than 65536 characters";
        QTest::newRow("overlong attribute")
            << "<VKD><v name=\"" + QByteArray(XmlParser::MaxTextLength + 1, 'x') + "\"/></VKD>"
            << "longer than 65536 characters";
    }

    void hostileInputIsRefusedQuickly()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not read hostile"));
        if (!reason.contains("MB")) // a file too large is refused unread
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line"));
        RecordingHandler handler;
        // Peak memory is a high-water mark, so the difference shows only how far this parse raises
        // it above anything earlier in the process.
        const qint64 before = peakMemoryKb();
        ThreadCpuTimer cpu; // see entityExpansionIsCapped
        QVERIFY(!XmlParser::parseData(data, &handler, QStringLiteral("hostile")));
        QVERIFY2(cpu.elapsed() < patience(2000), qPrintable(QString::number(cpu.elapsed())));
        // 200 * 1024 kB is 200 MB.
        QVERIFY2(peakMemoryKb() - before < 200 * 1024, "more than 200 MB over the baseline");
        QVERIFY2(XmlParser::lastError().contains(reason), qPrintable(XmlParser::lastError()));
        QVERIFY(handler.texts.isEmpty());
    }

    void textsUpToTheBoundAreRead()
    {
        RecordingHandler handler;
        // Exactly MaxTextLength characters, used both as an attribute value and as text; both are
        // within the bound.
        const QByteArray text(XmlParser::MaxTextLength, 'x');
        QVERIFY(XmlParser::parseData("<VKD><v a=\"" + text + "\">" + text + "</v></VKD>", &handler));
        QCOMPARE(handler.texts.size(), 1);
        QCOMPARE(handler.texts.first().text.size(), XmlParser::MaxTextLength);
        // A successful parse leaves the last error empty.
        QVERIFY(XmlParser::lastError().isEmpty());
    }

    void encodingsAreDecodedFromTheInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QString text =
            QString("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<VKD><v>caf%1 %2</v></VKD>")
                .arg(QChar(0xE9))
                .arg(QChar(0x20AC));
        // Big-endian UTF-16: the FE FF mark, then each character's high byte before its low byte.
        QByteArray utf16("\xFE\xFF", 2);
        for (QChar c : text)
            utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
        QTest::newRow("UTF-16 with byte-order mark") << utf16;
        // A single-byte encoding with CRLF line ends; the expected text requires these bytes to
        // decode to the same two characters as the other rows.
        QTest::newRow("Windows-1252") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n<VKD><v>caf\xE9 \x80</v></VKD>");
        // UTF-8, using a two-byte and a three-byte sequence for the same characters.
        QTest::newRow("UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VKD><v>caf\xC3\xA9 "
                                             "\xE2\x82\xAC</v></VKD>");
    }

    void encodingsAreDecodedFromTheInput()
    {
        QFETCH(QByteArray, data);
        RecordingHandler handler;
        QVERIFY(XmlParser::parseData(data, &handler));
        QCOMPARE(handler.texts.size(), 1);
        // Every row must decode to the same value, whatever the input encoding.
        QCOMPARE(handler.texts.first().text, QString("caf%1 %2").arg(QChar(0xE9)).arg(QChar(0x20AC)));
    }

    void getAttributeMatchesTheLocalNameExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The rows are an exact match, the first of two equal names, a case mismatch, a present
        // but empty value and a missing name; the last three all give an empty string.
        QTest::newRow("present") << "name"
                                 << "Main";
        QTest::newRow("first of two") << "type"
                                      << "complete";
        QTest::newRow("other case") << "Name"
                                    << "";
        QTest::newRow("empty value") << "empty"
                                     << "";
        QTest::newRow("absent") << "missing"
                                << "";
    }

    void getAttributeMatchesTheLocalNameExactly()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QXmlAttributes attributes;
        attributes.append("name", QString(), "name", "Main");
        attributes.append("empty", QString(), "empty", "");
        attributes.append("type", QString(), "type", "complete");
        // This is a second "type" attribute, and the first one found wins.
        attributes.append("type", QString(), "type", "template");
        const QString value = XmlHandler::getAttribute(name, attributes);
        QCOMPARE(value, expected);
        QVERIFY(!value.isNull() || expected.isEmpty());
    }

    void startDocumentResetsTheStack()
    {
        RecordingHandler handler;
        QXmlAttributes none;
        // Elements and text are fed without startDocument, which leaves two open levels and
        // pending text.
        QVERIFY(handler.startElement(QString(), "a", "a", none));
        QVERIFY(handler.startElement(QString(), "b", "b", none));
        QVERIFY(handler.characters("left over"));
        // startDocument empties the stack and drops the pending text.
        QVERIFY(handler.startDocument());
        QCOMPARE(handler.sectionDepth(), 0);
        QCOMPARE(handler.sectionAt(0), QString());
        QVERIFY(handler.endDocument());
        // The dropped text never reached processText, not even at endDocument.
        QCOMPARE(handler.textCalls, 0);
    }
};

VANTOR_TEST_MAIN(TestXmlHandler)
#include "tst_XmlHandler.moc"
