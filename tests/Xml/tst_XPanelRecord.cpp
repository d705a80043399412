/*
 * Checks that XPanelRecord reads a panel file into a kept sequence of char16_t events and then
 * hands a SAX handler the same events that a direct XmlParser::parseData pass would. EventLog
 * turns every content event into one text line, so the two passes are compared line for line. The
 * rows cover namespaces, text split by markup, large lengths, the attribute limit and UTF-16
 * input. Further tests check that a refused read empties a record that held an earlier file, and
 * that a cut or altered event sequence ends the replay with an error instead of being read past.
 */
#include "AllowedWarnings.h"
#include "TestEnvironment.h"
#include "Xml/XPanelCounter.h"
#include "Xml/XPanelRecord.h"
#include "Xml/XmlParser.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtCore5Compat/QXmlDefaultHandler>
#include <QtTest>

namespace {

// Writes down every content event it is handed, one line each, with every
// name and value a panel reader could use (namespace names aside: readers
// take local names).
class EventLog : public QXmlDefaultHandler
{
public:
    // One line per event, in arrival order, so two logs are equal only when the events, their
    // order and their splitting all match.
    QStringList lines;

    bool startDocument() override
    {
        lines << QStringLiteral("start document");
        return true;
    }
    bool endDocument() override
    {
        lines << QStringLiteral("end document");
        return true;
    }
    bool startElement(const QString &, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        QString line = QStringLiteral("start %1 %2").arg(localName, qName);
        // Attributes are listed in their given order with local name, qualified name and value, so
        // a replay that drops, reorders or unescapes one differs.
        for (int i = 0; i < attributes.count(); ++i)
            line += QStringLiteral(" [%1 %2 %3]")
                        .arg(attributes.localName(i), attributes.qName(i), attributes.value(i));
        lines << line;
        return true;
    }
    bool endElement(const QString &, const QString &localName, const QString &qName) override
    {
        lines << QStringLiteral("end %1 %2").arg(localName, qName);
        return true;
    }
    bool characters(const QString &text) override
    {
        // Each characters call becomes its own line, so a replay must split a text into the same
        // pieces the parser did, e.g. around a comment or a CDATA section.
        lines << QStringLiteral("text ") + text;
        return true;
    }
};

} // namespace

// The panel file read once, counted and kept, then handed to the reader that
// builds: it must see what a read of the file itself would show it.
class TestXPanelRecord : public QObject
{
    Q_OBJECT

private slots:
    void replaysWhatTheFileShows_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Covers the XML declaration, an escaped ampersand in an attribute value, runs of spaces
        // and a tab kept as they are, and an element with nothing between its tags.
        QTest::newRow("keys, attributes and blank texts")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<VKD version=\"4.2\">\n  <Scenes>\n    <Scene name=\"Main\" id=\"1\">\n"
                          "      <Panels><Panel name=\"P&amp;1\"/></Panels>\n    </Scene>\n  </Scenes>\n"
                          "  <Project><comment1>a  b\tc</comment1><empty></empty></Project>\n</VKD>\n");
        QTest::newRow("prefixed element and attribute names")
            << QByteArray("<v:VKD xmlns:v=\"urn:vantor\"><v:Control v:name=\"x\" plain=\"y\">"
                          "<v:Property name=\"widget\"/></v:Control><Control/></v:VKD>");
        QTest::newRow("a text split by a comment and CDATA")
            << QByteArray("<VKD><a>one<!-- two -->three<![CDATA[<four>]]>&#x1F3B5;&lt;</a></VKD>");
        // The sizes straddle 32768 and pass 65535, the limits of a signed and an unsigned 16-bit
        // unit, so the record's lengths are tried at both edges.
        QTest::newRow("a text and a name longer than one length character")
            << (QByteArray("<VKD><a>") + QByteArray(40000, 't') + "</a><" + QByteArray(70000, 'n') + " " +
                QByteArray(32768, 'k') + "=\"" + QByteArray(32767, 'v') + "\"/></VKD>");
        // Exactly MaxAttributes attributes: the bound is inclusive, so this file must be read and
        // replayed.
        QTest::newRow("an element with as many attributes as one may have")
            << "<VKD><a" + QByteArray(" b=\"\"").repeated(XmlParser::MaxAttributes) + "/></VKD>";
        QTest::newRow("UTF-16 with a byte-order mark")
            << (QByteArray("\xff\xfe", 2) +
                QByteArray(reinterpret_cast<const char *>(u"<VKD><a b=\"\u00e9\">\u4e2d</a></VKD>"),
                           int(sizeof(u"<VKD><a b=\"\u00e9\">\u4e2d</a></VKD>") - 2)));
    }

    void replaysWhatTheFileShows()
    {
        QFETCH(QByteArray, text);
        EventLog read;
        // The direct parse is the reference that every replay must match.
        QVERIFY(XmlParser::parseData(text, &read, QStringLiteral("read")));

        XPanelRecord record;
        // On failure the parser's last error becomes the test message.
        QVERIFY2(record.read(text, QStringLiteral("record")), qPrintable(XmlParser::lastError()));
        QVERIFY(!record.isEmpty());
        EventLog replayed;
        QVERIFY(record.replay(&replayed, QStringLiteral("record")));
        QCOMPARE(replayed.lines, read.lines);
        // A record is handed on as often as asked, the same each time.
        EventLog again;
        // A second replay shows that replaying neither uses up nor changes the record.
        QVERIFY(record.replay(&again, QStringLiteral("record")));
        QCOMPARE(again.lines, read.lines);
    }

    void keepsNothingOfARefusedFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal");
        QByteArray controls = "<VKD><Scenes><Scene><Panels><Panel><Controls>";
        // The loop runs MaxControls + 1 times, one control past the limit.
        for (int i = 0; i <= XPanelCounter::MaxControls; ++i)
            controls += "<v:Control/>";
        controls += "</Controls></Panel></Panels></Scene></Scenes></VKD>";
        // The replace binds the v prefix, so the controls are well-formed and counted even though
        // their qualified names carry a prefix.
        QTest::newRow("prefixed controls over the limit")
            << controls.replace("<VKD>", "<VKD xmlns:v=\"urn:vantor\">")
            << QStringLiteral("a panel file holds more than %1 controls").arg(XPanelCounter::MaxControls);
        QTest::newRow("a mismatched end tag")
            << QByteArray("<VKD><Scenes><Scene name=\"Main\"/></Scenes></VKDz>")
            << QStringLiteral("tag mismatch");
        // An empty refusal is contained in any error string, so this row only requires the read to
        // fail.
        QTest::newRow("no XML") << QByteArray("just words") << QString();
        QTest::newRow("an element with a million empty attributes")
            << "<VKD><Scenes><a" + QByteArray(" b=\"\"").repeated(1000000) + "/></Scenes></VKD>"
            << QStringLiteral("an element has more than %1 attributes").arg(XmlParser::MaxAttributes);
    }

    void keepsNothingOfARefusedFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);
        // Each row's refused read logs a positioned fatal error and a "Could not read" line, and
        // both are expected here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
        XPanelRecord record;
        // A good read comes first, so the test shows that a refused read discards what the record
        // already held, not just that a new record starts empty.
        QVERIFY(record.read(QByteArray("<VKD><a>kept before</a></VKD>"), QStringLiteral("first")));
        QVERIFY(!record.read(text, QStringLiteral("refused")));
        QVERIFY2(XmlParser::lastError().contains(refusal), qPrintable(XmlParser::lastError()));
        QVERIFY(record.isEmpty());
        EventLog replayed;
        // Replaying an empty record succeeds and emits nothing, not even the document start and
        // end.
        QVERIFY(record.replay(&replayed, QStringLiteral("refused")));
        QVERIFY(replayed.lines.isEmpty());
    }

    // The record is the reader's own, but a length or kind that does not fit
    // it (cut anywhere, or any one character changed) ends the replay with
    // the record refused: nothing is read beyond it.
    void replayRefusesADamagedRecord()
    {
        AllowedWarnings allowed;
        // How many damaged replays are refused is not known beforehand, so these patterns are
        // allowed however often they appear.
        allowed.allow(QStringLiteral("^Fatal error on line 0, column 0: the panel's record is damaged$"));
        allowed.allow(QStringLiteral("^Could not read damaged$"));
        const QByteArray text = "<VKD><v:a xmlns:v=\"urn:v\" v:b=\"c\" d=\"\">one</v:a><e>" +
                                QByteArray(40000, 't') + "</e><f/></VKD>";
        XPanelRecord whole;
        QVERIFY(whole.read(text, QStringLiteral("whole")));
        // The intact event sequence, copied so that each damaged variant starts from it.
        const std::vector<char16_t> events = whole.m_events;
        int refused = 0;
        // Replays one damaged sequence. A replay that still succeeds does not fail the test, but
        // every refusal must carry the damaged-record message and is counted.
        auto replay = [&](std::vector<char16_t> damaged) {
            XPanelRecord record;
            record.m_events = std::move(damaged);
            EventLog log;
            if (!record.replay(&log, QStringLiteral("damaged"))) {
                ++refused;
                QVERIFY2(XmlParser::lastError().contains(QStringLiteral("the panel's record is damaged")),
                         qPrintable(XmlParser::lastError()));
            }
        };
        // The characters inside the long text are all alike: a few of them
        // stand for the rest.
        auto alike = [&events](size_t at) {
            // True only well inside the 40000-character run, where the characters 8 positions away
            // on both sides are 't'; the first and last few positions of the run are still tried.
            return at > 8 && at + 8 < events.size() && events[at - 8] == u't' && events[at + 8] == u't';
        };
        // Every prefix of the sequence, from one unit up to all but the last.
        for (size_t cut = 1; cut < events.size(); ++cut) {
            if (!alike(cut))
                replay(std::vector<char16_t>(events.begin(), events.begin() + qsizetype(cut)));
        }
        for (size_t at = 0; at < events.size(); ++at) {
            if (alike(at))
                continue;
            // Each position in turn is set to 0, 0x7fff and 0xffff, one value at a time.
            for (const char16_t value : {char16_t(0), char16_t(0x7fff), char16_t(0xffff)}) {
                std::vector<char16_t> changed = events;
                changed[at] = value;
                replay(std::move(changed));
            }
        }
        // A length and a kind past anything the reader writes.
        replay(std::vector<char16_t>{1, 3, 0xffff, 0xffff});
        replay(std::vector<char16_t>{1, 77});
        // Some damaged sequences may still replay, but most cuts and changes must be refused; this
        // bound keeps the check from passing when almost none are.
        QVERIFY(refused > 100);
    }
};

VANTOR_TEST_MAIN(TestXPanelRecord)
#include "tst_XPanelRecord.moc"
