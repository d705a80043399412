/*
 * Tests how MProject reads a design project's "ProjectInfo" section and a panel file's "Project"
 * section, builds its dialog text, and writes the section back. Two small XmlHandler readers feed
 * the fixtures to the project: the design reader passes element attributes, and the panel reader
 * passes the trimmed text of "attributes" properties. The exit PIN is static and shared by every
 * MProject, so init() empties it before each test, and the tests check which section order keeps
 * or clears it.
 */
#include "Model/MProject.h"
#include "RichText/WTextBounds.h"
#include "TestEnvironment.h"
#include "Xml/XmlHandler.h"
#include "Xml/XmlParser.h"
#include "Xml/XmlWriter.h"

#include <QApplication>
#include <QtTest>

namespace {

QString fixture(const QString &name)
{
    // Fixtures are read from the source tree, whose directory is fixed when the tests are
    // compiled.
    return QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Model/fixtures/") + name;
}

// Hands the elements of a design project's "ProjectInfo" section to the
// project, as the design project reader does.
class DesignSectionReader : public XmlHandler
{
public:
    explicit DesignSectionReader(MProject *project) : m_project(project) {}

    // Elements outside ProjectInfo are accepted and skipped. Inside it, each element's attributes
    // go to the project, and a false result from the project stops the parse.
    bool startElement(const QString &uri, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        if (!XmlHandler::startElement(uri, localName, qName, attributes))
            return false;
        if (qName == QLatin1String("ProjectInfo")) {
            m_currentElement = qName;
            return true;
        }
        return m_currentElement.isEmpty() || m_project->processAttributes(qName, attributes);
    }
    // Leaving the ProjectInfo end tag clears the marker, so later elements are skipped again.
    bool endElement(const QString &uri, const QString &localName, const QString &qName) override
    {
        if (!XmlHandler::endElement(uri, localName, qName))
            return false;
        if (qName == m_currentElement)
            m_currentElement.clear();
        return true;
    }

private:
    MProject *m_project;
};

// Hands the key texts of a panel file's "Project" section to the project
// (section, key, value), as the panel file reader does.
class PanelSectionReader : public XmlHandler
{
public:
    explicit PanelSectionReader(MProject *project) : m_project(project) {}

    // A "Project" element opens the section. A "Property" inside it records its name attribute,
    // and processText then uses that name to decide whether its text is handed over.
    bool startElement(const QString &uri, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        if (!XmlHandler::startElement(uri, localName, qName, attributes))
            return false;
        if (localName == QLatin1String("Project")) {
            m_inElement = true;
            m_currentElement = localName;
        } else if (localName == QLatin1String("Property") && m_inElement) {
            m_property = getAttribute(QStringLiteral("name"), attributes);
        }
        return true;
    }
    bool endElement(const QString &, const QString &localName, const QString &) override
    {
        // Unlike the base, the in-element flag lasts until the section's own end tag.
        if (!popSection())
            return false;
        // Only the section's own end tag closes it and forgets the last property name.
        if (localName == m_currentElement) {
            m_inElement = false;
            m_currentElement.clear();
            m_property.clear();
        }
        return true;
    }

protected:
    // Whitespace-only text is skipped. The enclosing and innermost element names are passed as the
    // section and key that the text belongs to.
    bool processText(const QString &text) override
    {
        const QString value = text.trimmed();
        if (m_inElement && m_property == QLatin1String("attributes") && !value.isEmpty())
            m_project->processAttributes(parentSection(), innermostSection(), value);
        return true;
    }

private:
    MProject *m_project;
    QString m_property;
};

bool readDesign(MProject &project, const QString &file)
{
    DesignSectionReader reader(&project);
    return XmlParser::parseFile(fixture(file), &reader);
}

bool readPanel(MProject &project, const QString &file)
{
    PanelSectionReader reader(&project);
    return XmlParser::parseFile(fixture(file), &reader);
}

bool readPanelData(MProject &project, const QByteArray &data)
{
    PanelSectionReader reader(&project);
    return XmlParser::parseData(data, &reader);
}

// Starts every test from a known exit PIN (it is shared by the class).
void clearExitPin()
{
    MProject scratch;
    scratch.processFacility(QStringLiteral("name"), QStringLiteral("x"));
    QVERIFY(MProject::getExitPIN().isEmpty());
}

// Filled by captureMessage while exitPinNeverReachesTheLog has it installed as the message
// handler.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

} // namespace

class TestMProject : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearExitPin(); }

    // Each heading is followed by one line per field and then a blank line. Customer has five
    // field lines (name, address, email, telephone, blank), while Business Manager and Engineer
    // have four, so empty fields show as runs of newlines.
    void nothingReadGivesTheSiteNameOnly()
    {
        MProject project;
        QCOMPARE(project.getFacilityName(), QString("SITE NAME"));
        QCOMPARE(project.getDialogString(), QString("Facility\nSITE NAME\n\n"
                                                    "Business Manager\n\n\n\n\n"
                                                    "Engineer\n\n\n\n\n"
                                                    "Customer\n\n\n\n\n\n"));
    }

    void designProjectSection()
    {
        MProject project;
        QVERIFY(readDesign(project, "project.vkp"));
        QCOMPARE(project.getFacilityName(), QString::fromUtf8("Caf\u00e9 & Conference Hall"));
        QCOMPARE(project.getBusinessName(), QString("Ann Baker")); // "BusinessManager" is not read
        QCOMPARE(project.getBusinessEmail(), QString("ann@example.com"));
        QCOMPARE(project.getBusinessTel(), QString("555-0100"));
        QCOMPARE(project.getEngineerName(), QString("Eli Cole"));
        QCOMPARE(project.getCustomerName(), QString("Dana Fox"));
        QCOMPARE(project.getCustomerAddress(), QString());
        QCOMPARE(project.getComment(1), QString("Main hall"));
        QCOMPARE(project.getComment(2), QString());
        QCOMPARE(project.getComment(3), QString("Line \"3\""));
        QCOMPARE(project.getComment(6), QString("Six"));
        QCOMPARE(project.getComment(7), QString());
        QCOMPARE(MProject::getExitPIN(), QString("4711"));
    }

    void panelFileSection()
    {
        MProject project;
        QVERIFY(readPanel(project, "project.cpf"));
        QCOMPARE(project.getFacilityName(), QString("Grand Ballroom"));
        QCOMPARE(project.getBusinessName(), QString("Bea Marsh"));
        QCOMPARE(project.getEngineerTel(), QString("555-0201"));
        QCOMPARE(project.getCustomerAddress(), QString("1 Stage Road & Co"));
        QCOMPARE(project.getComment(1), QString("Panel one"));
        QCOMPARE(project.getComment(2), QString());
        QCOMPARE(project.getComment(6), QString("Panel six"));
        QCOMPARE(MProject::getExitPIN(), QString("2468"));
    }

    void bothSectionsShownAsOneText()
    {
        // As an archive is opened: the design project first, then the panel file.
        MProject project;
        QVERIFY(readDesign(project, "project.vkp"));
        QVERIFY(readPanel(project, "project.cpf"));
        // The panel file's PIN replaces the one the design project set.
        QCOMPARE(MProject::getExitPIN(), QString("2468"));
        QCOMPARE(project.getComment(3), QString("Line \"3\"")); // the panel file does not carry it
        QCOMPARE(project.getDialogString(),
                 QString("Facility\nGrand Ballroom\n\n"
                         "Business Manager\nBea Marsh\nbea@example.com\n555-0200\n\n"
                         "Engineer\nGil Hart\ngil@example.com\n555-0201\n\n"
                         "Customer\nIvy Jones\n1 Stage Road & Co\nivy@example.com\n"
                         "555-0202\n\n"));

        // A later design project overrides what it carries; a missing attribute empties its field.
        QVERIFY(readDesign(project, "project.vkp"));
        QCOMPARE(project.getCustomerName(), QString("Dana Fox"));
        QCOMPARE(project.getCustomerAddress(), QString());
        QCOMPARE(MProject::getExitPIN(), QString("4711"));
        QVERIFY(project.getDialogString().startsWith(
            QString::fromUtf8("Facility\nCaf\u00e9 & Conference Hall\n\n")));
    }

    // The files allow texts far longer than a name or an address: a field
    // that its text item could not lay out in time shows shortened, and the
    // other fields as they are.
    void fieldsTooCostlyToLayOutShowShortened_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("64,000 letters") << QString(64000, QLatin1Char('a'));
        QTest::newRow("two writing directions, no break")
            << QString::fromUtf8("ab\u05d0\u05d1").repeated(4000);
        QTest::newRow("a run of combining marks") << QLatin1String("a") + QString(3000, QChar(0x0301));
    }

    void fieldsTooCostlyToLayOutShowShortened()
    {
        QFETCH(QString, value);
        MProject project;
        project.processFacility(QStringLiteral("name"), QStringLiteral("Grand Ballroom"));
        project.processCustomer(QStringLiteral("address"), value);
        // QTest fails if this warning is not logged, so the test also proves that shortening was
        // reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Project information: .* - shown shortened$"));
        const QStringList lines = project.getDialogString().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(1), QStringLiteral("Grand Ballroom"));
        // The address is the second line after the "Customer" heading; the customer name comes
        // first.
        const int address = lines.indexOf(QStringLiteral("Customer")) + 2;
        // The shortened text is at most ShortenedCharacters long plus one ellipsis character, and
        // what comes before the ellipsis is the start of the original value.
        QVERIFY(lines.value(address).size() <= WTextBounds::ShortenedCharacters + 1);
        QVERIFY(lines.value(address).endsWith(QChar(0x2026)));
        QVERIFY(value.startsWith(lines.value(address).chopped(1)));
    }

    void exitPinFollowsTheSectionOrder_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("facility");
        QTest::addColumn<QString>("pin");
        // A PIN followed by a facility name is kept. A facility name that comes after the PIN
        // empties it. The design file's key spelling inside a panel leaves both the facility name
        // and the PIN empty.
        QTest::newRow("facility then exit code") << "project.cpf"
                                                 << "Grand Ballroom"
                                                 << "2468";
        QTest::newRow("exit code then facility") << "exitcode-first.cpf"
                                                 << "Grand Ballroom"
                                                 << "";
        QTest::newRow("design key spelling in a panel") << "exitcode-wrong-key.cpf"
                                                        << ""
                                                        << "";
    }

    void exitPinFollowsTheSectionOrder()
    {
        QFETCH(QString, panel);
        QFETCH(QString, facility);
        QFETCH(QString, pin);
        MProject project;
        QVERIFY(readDesign(project, "project.vkp"));
        // The design read sets a PIN first, so each row shows whether the panel keeps, replaces or
        // clears it.
        QCOMPARE(MProject::getExitPIN(), QString("4711"));
        QVERIFY(readPanel(project, panel));
        QCOMPARE(project.getFacilityName(), facility);
        QCOMPARE(MProject::getExitPIN(), pin);
    }

    void exitPinIsSharedAndOutlivesReset()
    {
        {
            MProject first;
            QVERIFY(readDesign(first, "project.vkp"));
        }
        MProject second;
        // reset() restores the default site name but leaves the static PIN that the destroyed
        // project read.
        second.reset();
        QCOMPARE(second.getFacilityName(), QString("SITE NAME"));
        QCOMPARE(MProject::getExitPIN(), QString("4711"));
    }

    void exitPinNeverReachesTheLog()
    {
        capturedMessages.clear();
        // The previous handler is restored before any QVERIFY, because a failed check returns
        // early and would leave captureMessage installed. Results are kept in locals until then.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        MProject project;
        const bool design = readDesign(project, "project.vkp");
        const QString designPin = MProject::getExitPIN();
        const bool panel = readPanel(project, "project.cpf");
        project.trace();
        project.getDialogString();
        qInstallMessageHandler(previous);
        QVERIFY(design && panel);
        QCOMPARE(designPin, QString("4711"));
        QVERIFY(!capturedMessages.isEmpty()); // trace() did log
        for (const QString &message : std::as_const(capturedMessages)) {
            // Neither fixture's PIN may appear in any logged message.
            QVERIFY2(!message.contains("4711") && !message.contains("2468"), qPrintable(message));
        }
        QVERIFY(!project.getDialogString().contains("2468"));
    }

    void writtenSectionReadsBack_data()
    {
        QTest::addColumn<QString>("facility");
        QTest::addColumn<QString>("pin");
        QTest::newRow("full") << "Grand Ballroom"
                              << "2468";
        QTest::newRow("empty facility and no pin") << ""
                                                   << "";
    }

    void writtenSectionReadsBack()
    {
        QFETCH(QString, facility);
        QFETCH(QString, pin);
        MProject original;
        QVERIFY(readPanel(original, "project.cpf"));
        // An empty facility row writes "None" as the name. The read-back below expects an empty
        // facility name from it.
        original.processFacility(QStringLiteral("name"),
                                 facility.isEmpty() ? QStringLiteral("None") : facility);
        original.processExitCode(QStringLiteral("exitPIN"), pin);

        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        // UTF-16 output starts with the big-endian byte order mark FE FF. The text is decoded
        // after skipping those two bytes.
        writer.setEncoding(XmlWriter::EncodingUtf16);
        QVERIFY(writer.writeHeader());
        QVERIFY(writer.openSection(QStringLiteral("VKD")));
        QVERIFY(original.write(&writer));
        QVERIFY(writer.closeSection(QStringLiteral("VKD")));
        writer.flush();
        QVERIFY(written.startsWith("\xFE\xFF"));
        const QString text = QStringDecoder(QStringDecoder::Utf16BE).decode(written.mid(2));
        QCOMPARE(text.contains("<name>None</name>"), facility.isEmpty());
        QCOMPARE(text.contains("<exitPIN>"), !pin.isEmpty());
        // The ExitCode section and empty comment elements are written even when they carry
        // nothing.
        QVERIFY(text.contains("<ExitCode>\n"));
        QVERIFY(text.contains("<comment2></comment2>"));

        // Emptying the shared PIN before the read-back proves that the compared PIN came from the
        // written bytes.
        clearExitPin();
        MProject copy;
        QVERIFY(readPanelData(copy, written));
        QCOMPARE(copy.getDialogString(), original.getDialogString());
        for (int number = 1; number <= MProject::CommentCount; ++number)
            QCOMPARE(copy.getComment(number), original.getComment(number));
        QCOMPARE(copy.getFacilityName(), facility);
        QCOMPARE(MProject::getExitPIN(), pin);
    }

    void writeWithoutAWriterFails()
    {
        MProject project;
        // Writing fails both with no writer and with a writer that has no byte array set.
        QVERIFY(!project.write(nullptr));
        XmlWriter streamless;
        QVERIFY(!project.write(&streamless));
    }
};

VANTOR_TEST_MAIN(TestMProject)
#include "tst_MProject.moc"
