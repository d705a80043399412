// Receive mode on a model bound to a stand-in interface: a client on
// 127.0.0.1 plays the design tool, and what the user is told, the panel that
// stays or comes and the polling afterwards are checked.

#include "AllowedWarnings.h"
#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "CostlyTexts.h"
#include "ExpectedDialogs.h"
#include "Interface/ITcpServer.h"
#include "Model/MModel.h"
#include "Model/MReceiveMode.h"
#include "Utilities/USettings.h"
#include "Xml/XPanelCounter.h"
#include "Xml/XmlParser.h"

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "InterfaceStandIn.h"
#include "ModelFixtures.h"
#include "PanelSender.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ModelFixtures;

namespace {
const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");
} // namespace

class TestMReceiveMode : public QObject, private ModelRig
{
    Q_OBJECT

private slots:
    // The models here go online against devices nothing serves, the demo's
    // amplifier among them.
    void initTestCase() { DemoOnSimulator::allowAbsentDevices(); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup()
    {
        USettings::remove(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath));
        MModel::setReceivePort(10056);
        // Called last, after the designs path and receive port have been put back.
        flushDeletions();
    }

    // Rows for receive. "how" picks what the client sends from the receiveWaiting handler.
    // "received" is what receivePanel must return. "popup" is a part of the one dialog text of the
    // expected kind, or empty when none of that kind may show.
    void receive_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("received");
        // Compared with contains, so a row names only the telling part of a longer message.
        QTest::addColumn<QString>("popup"); // what the user is told, "" for nothing
        // Sends next.cpz whole: the panel opens with no message and replaces the shown one.
        QTest::newRow("new archive") << "archive" << true << "";
        // The client connects and sends no bytes at all.
        QTest::newRow("empty transfer") << "empty" << false << "nothing was received";
        // Falls to the last branch of the handler: next.cpz goes out in 997-byte writes with the
        // connection kept open, and the model is told to cancel once the client has written
        // everything; cancelling tells the user nothing.
        QTest::newRow("cancelled transfer") << "cancel" << false << "";
        // Half of next.cpz, then the connection is reset, but only after the model has counted
        // every byte of that half.
        QTest::newRow("reset after part of the file") << "reset" << false << "did not end normally";
        // The client sends 64 * 1024 * 1024 + 1 bytes, one over the limit the message names.
        QTest::newRow("over the size limit") << "huge" << false << "larger than the limit of 64 MB";
        // Told without waiting, as at start-up; the panel opens all the same.
        QTest::newRow("design project that cannot be read")
            << "baddesign" << true << "The design project \"Polled.vkp\" could not be read";
        // 60,000 bytes built by a fixed formula, identical on every run, with the first byte set
        // by hand.
        QTest::newRow("random bytes that pass as an archive")
            << "random" << false << "cannot be opened: the archive's file directory is damaged";
        // The first half of next.cpz, so the archive stops part way through.
        QTest::newRow("truncated archive") << "truncated" << false << "cannot be opened";
        // Only project/Polled.vkp is packed, so nothing ending in .cpf is found.
        QTest::newRow("archive without a panel file") << "nopanel" << false << "holds no .cpf file";
        // Broken.cpf opens VKD, Scenes and Scene and never closes them.
        QTest::newRow("panel file that does not parse")
            << "broken" << false << "cannot be opened: its panel file cannot be read (line";
        // From here on a download.cpn from before is in the designs folder.
        // Every bound that opening applies, over the whole file:
        QTest::newRow("controls over the limit")
            << "controls" << false
            << QStringLiteral("a panel file holds more than %1 controls").arg(XPanelCounter::MaxControls);
        // MaxWeight formatted in the English locale, with group separators, so the number is
        // matched as the message spells it.
        const QString weighsMore = QStringLiteral("the limit is %1")
                                       .arg(QLocale(QLocale::English).toString(XPanelCounter::MaxWeight));
        // 251 dialers with one property each; the comment in receive gives the reason.
        QTest::newRow("dialers over the weight limit") << "dialers" << false << weighsMore;
        // Labels whose text is twice TextPerWeight characters long, built by labelPanel in
        // receive.
        QTest::newRow("long texts over the weight limit") << "texts" << false << weighsMore;
        // 300 labels, each wrapping a dialer; the message names the dialer's child element x.
        QTest::newRow("dialers wrapped in labels")
            << "wrapped" << false << "a widget's key holds the element \"x\" (a widget inside a widget";
        // labelPanel builds MaxPages pages with no controls; the message counts scenes and pages
        // together.
        QTest::newRow("empty pages over the limit")
            << "pages" << false
            << QStringLiteral("a panel file holds more than %1 scenes and pages")
                   .arg(XPanelCounter::MaxPages);
        // Read by the names the panel reader builds by: prefixed names
        // weigh what they build.
        QTest::newRow("prefixed dialers over the weight limit") << "prefixed" << false << weighsMore;
        // What opening refuses, receiving refuses.
        QTest::newRow("a mismatched end tag") << "endtag" << false << "tag mismatch";
        // A shown text refuses nothing: opening shows one too costly to lay
        // out shortened, and receiving takes the file as opening does.
        QTest::newRow("a label of 20 nested tables, a space after <") << "spacedtables" << true << "";
        // The default branch of shownTexts: a 500-vertex region, a 400-item drop list, a 20 x 6
        // table and a 5,000-character note, all of which opening accepts.
        QTest::newRow("long vertex and item lists, tables and notes") << "made" << true << "";
        // Shown within the subset the application writes, or shortened: a
        // table whose cells' spans are spelt with references, and a style
        // sheet matched against every element of 300 nested spans, in three
        // labels and a command button's caption.
        QTest::newRow("hostile markup in labels and a caption") << "hostilemarkup" << true << "";
        // Shown bounded or shortened: a margin written with an exponent,
        // paragraphs spaced far apart and thousands of font families.
        QTest::newRow("a costly layout in labels and a caption") << "hostilelayout" << true << "";
        // Refused and shown shortened: line heights, letter and word
        // spacing that Qt repeats on every line, character and word, spans
        // of 1,150 distinct fonts and 1,000 pictures on one line.
        QTest::newRow("spacing Qt repeats in labels and a caption") << "repeatedspacing" << true << "";
        // One element x carrying 1,000,000 empty attributes a is put first inside the VKD root;
        // the message names MaxAttributes.
        QTest::newRow("an element with a million empty attributes")
            << "attributes" << false
            << QStringLiteral("an element has more than %1 attributes").arg(XmlParser::MaxAttributes);
        // The design project's version, as opening judges it.
        QTest::newRow("design project of version nan")
            << "nanversion" << false
            << "its design project's version \"nan\" is not a version number: the file is damaged";
        // Only the version attribute of the fixture design changes, from 4.2 to 4.1.
        QTest::newRow("design project older than 4.2")
            << "oldversion" << false
            << "its design project was saved in version 4.1, before Vantor Designer 4.2";
        // Archives whose entries would unpack onto each other or not at all:
        // the check reads the panel file that unpacking leaves.
        QTest::newRow("a later entry of the same name that does not parse") << "twice" << true << "";
        // An entry Polled.cpf/x needs a folder where the panel file Polled.cpf already lies; the
        // row still expects the panel to open.
        QTest::newRow("an entry inside a folder named like the panel file") << "folder" << true << "";
        // A name of 300 'p' characters plus .cpf cannot be unpacked, so no .cpf file is left to
        // open.
        QTest::newRow("a panel file name too long to unpack")
            << "longname" << false << "cannot be opened: the archive holds no .cpf file";
    }

    // Controls showing texts, for the received panel's first page: one label
    // of 20 tables nested with a space after each '<' ("spacedtables"), or
    // texts that panels hold ("made"): a region of 500 vertices, a drop list
    // of 400 inline items, a 20 x 6 table with bold cells, a note of 5,000
    // characters.
    static QByteArray shownTexts(const QString &how)
    {
        // Wraps a widget's markup in a control of type Label named Shown. Each '<' of rich text is
        // written as &lt;, so it stays text of the label instead of becoming an element of the
        // panel file.
        const auto control = [](const QByteArray &widget) {
            return "<Control name=\"Shown\" type=\"Label\"><Property name=\"widget\">" + widget +
                   "</Property></Control>";
        };
        // "&lt; table>" puts a space after each '<'. Twenty cells are nested around a single word,
        // and none of them is closed.
        if (how == QLatin1String("spacedtables"))
            return control("<label><text>" + QByteArray("&lt; table>&lt;tr>&lt;td>").repeated(20) +
                           "Deep</text></label>");
        // Four labels and a caption. Two labels hold paragraph margins: one 3e7px margin, and
        // 1,000 paragraphs 10,000px apart. The other two hold 600 font faces and 600 font
        // families. The caption repeats the faces.
        if (how == QLatin1String("hostilelayout")) {
            QByteArray faces;
            QByteArray families;
            // i runs from 0 to 599, so every run names a different font, F0 to F599, and no two
            // spans share one.
            for (int i = 0; i < 600; ++i) {
                faces += "&lt;font face=F" + QByteArray::number(i) + ">x&lt;/font>";
                families += "&lt;span style=\"font-family:F" + QByteArray::number(i) + "\">x&lt;/span>";
            }
            return control("<label><text>&lt;p "
                           "style=\"margin-bottom:3e7px\">x&lt;/p>&lt;p>y&lt;/p></text></label>") +
                   control("<label><text>" +
                           QByteArray("&lt;p style=\"margin-bottom:10000px\">x&lt;/p>").repeated(1000) +
                           "</text></label>") +
                   control("<label><text>" + faces + "</text></label>") +
                   control("<label><text>" + families + "</text></label>") +
                   "<Control name=\"Caption\" type=\"Button\"><Property name=\"widget\"><cmdbutton><title>" +
                   faces + "</title></cmdbutton></Property></Control>";
        }
        if (how == QLatin1String("repeatedspacing")) {
            // CostlyTexts returns the spans as markup; escaping every '<' turns them into label
            // text like the rest.
            const QByteArray sizes = CostlyTexts::distinctFontSpans(1150).toUtf8().replace("<", "&lt;");
            const QByteArray words =
                "&lt;p style=\"word-spacing:10000px\">" + QByteArray("x ").repeated(2000) + "&lt;/p>";
            return control("<label><text>&lt;p style=\"line-height:10000px\">" +
                           QByteArray("x&lt;br>").repeated(1000) + "</text></label>") +
                   control("<label><text>&lt;p style=\"line-height:10000%;font-size:128px\">" +
                           QByteArray("x&lt;br>").repeated(2000) + "</text></label>") +
                   control("<label><text>&lt;p style=\"letter-spacing:10000px\">" + QByteArray(4000, 'x') +
                           "&lt;/p></text></label>") +
                   control("<label><text>" + words + "</text></label>") +
                   control(
                       "<label><text>" +
                       QByteArray("&lt;img src=\"image/pic.png\" width=\"4\" height=\"4\">").repeated(1000) +
                       "</text></label>") +
                   control("<label><text>" + sizes + "</text></label>") +
                   "<Control name=\"Caption\" type=\"Button\"><Property name=\"widget\"><cmdbutton><title>" +
                   words + "</title></cmdbutton></Property></Control>";
        }
        if (how == QLatin1String("hostilemarkup")) {
            // 150 table rows, each opening a cell whose colspan is spelt with numeric character
            // references; no row or cell is closed.
            const QByteArray spans =
                "&lt;table>" + QByteArray("&lt;tr>&lt;td colspan=&amp;#50;&amp;#48;&amp;#52;"
                                          "&amp;#56;&amp;#48;>x")
                                   .repeated(150);
            // The same 150 rows with colspan=20480 written plainly, but the cell's tag name holds
            // a reference.
            const QByteArray named =
                "&lt;table>" + QByteArray("&lt;tr>&lt;t&amp;#100; colspan=20480>x").repeated(150);
            // Ten rules with the descendant selector "zz *", each to be matched against every one
            // of the 300 nested spans, which hold 100 letters.
            const QByteArray sheet = "&lt;style>" + QByteArray("zz *{color:red}").repeated(10) +
                                     "&lt;/style>" + QByteArray("&lt;span>").repeated(300) +
                                     QByteArray(100, 'a');
            // The style-sheet label is repeated three times and its markup reused as the caption.
            return control("<label><text>" + spans + "</text></label>") +
                   control("<label><text>" + named + "</text></label>") +
                   control("<label><text>" + sheet + "</text></label>").repeated(3) +
                   "<Control name=\"Caption\" type=\"Button\"><Property name=\"widget\"><cmdbutton><title>" +
                   sheet + "</title></cmdbutton></Property></Control>";
        }
        // Reached by "made" alone: every other name that receive passes returns above.
        QByteArray vertices;
        QByteArray entries;
        // x cycles from 100 to 189 and y rises by one every third point; for example, i = 95 gives
        // "105.25,231.75".
        for (int i = 0; i < 500; ++i)
            vertices += QByteArray::number(100 + i % 90) + ".25," + QByteArray::number(200 + i / 3) + ".75 ";
        // "Preset number 1," through "Preset number 400,", with a comma after the last entry too.
        for (int i = 1; i <= 400; ++i)
            entries += "Preset number " + QByteArray::number(i) + ",";
        // 20 rows of 6 cells, each cell holding a bold 12.5, escaped as label text.
        const QByteArray table =
            "&lt;table>" +
            ("&lt;tr>" + QByteArray("&lt;td>&lt;b>12.5&lt;/b>&lt;/td>").repeated(6) + "&lt;/tr>")
                .repeated(20) +
            "&lt;/table>";
        // All four controls are of type Label named Shown. The note is 200 copies of a
        // 27-character phrase, 5,400 characters, cut to its first 5,000.
        return control("<region><polygon>" + vertices + "</polygon></region>") +
               control("<droplist><msg>" + entries + "</msg></droplist>") +
               control("<label><text>" + table + "</text></label>") +
               control("<label><text>" + QByteArray("Lorem ipsum dolor sit amet ").repeated(200).left(5000) +
                       "</text></label>");
    }

    // Receive mode end to end: a client on 127.0.0.1 plays the design tool.
    void receive()
    {
        // The diagnostics of the bad input each row feeds in.
        AllowedWarnings allowed;
        // Anchored patterns for the warnings that the bad input of the rows logs; a warning not
        // matched by one of them is not let through.
        allowed.allow(QStringLiteral("^Archive: "));
        allowed.allow(QStringLiteral("^Could not read "));
        allowed.allow(QStringLiteral("^Fatal error on line "));
        allowed.allow(QStringLiteral("^Receive Mode Failure: "));
        allowed.allow(QStringLiteral("^Receive mode: "));
        allowed.allow(QStringLiteral("^The design project \".*\" could not be read: "));
        allowed.allow(QStringLiteral("^Widget text: "));
        QFETCH(QString, how);
        QFETCH(bool, received);
        QFETCH(QString, popup);
        // In these rows a download.cpn copied from first.cpz already lies in the designs folder. A
        // failed receive must leave it byte for byte, and a received panel must replace it.
        const bool previous =
            QStringList{"controls",   "dialers",    "texts", "wrapped", "pages",    "prefixed",  "endtag",
                        "nanversion", "oldversion", "twice", "folder",  "longname", "attributes"}
                .contains(how);

        // Serves the processor that both archives point at through tcpPort.
        DeviceSimulator simulator;
        // A polled device: every polling pass shows on the wire.
        simulator.processor().setSubscriptionsSupported(false);
        QVERIFY(simulator.start());
        // Removed with the archives in it when the test function returns.
        QTemporaryDir folder;
        const QString first = folder.filePath(QStringLiteral("first.cpz"));
        // first.cpz is the panel shown before receiving; its header reads "First Room".
        QVERIFY(writePolledArchive(first, simulator.tcpPort(), QStringLiteral("First Room")));
        const QString next = folder.filePath(QStringLiteral("next.cpz"));
        // next.cpz carries "Received Room", so the header tells which panel is in use afterwards.
        QVERIFY(writePolledArchive(next, simulator.tcpPort(), QStringLiteral("Received Room")));

        // A designs folder two levels deep that does not exist yet.
        USettings::setValue(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath),
                            QStringLiteral("/Receive/") + how + QStringLiteral("/Designs"));
        // With port 0 the system picks a free port, which the handler reads back from
        // listeningReceivePort.
        MModel::setReceivePort(0);
        // Follows the setting just made, so each row writes into a folder of its own.
        const QString downloaded = MModel::getDesignsFolder() + QStringLiteral("/download.cpn");
        if (previous)
            QVERIFY(writeFile(downloaded, fileBytes(first)));
        // The receive box stays up for the transfer; failures come in boxes.
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        // Only rows that name a message expect a second box.
        if (!popup.isEmpty())
            boxes.expect(popup);
        // A notice for what opened in part, a box for what failed.
        const ShownDialog::Kind told = received ? ShownDialog::Notice : ShownDialog::Modal;

        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        // The first panel is opened and taken online, and scene Other is chosen. A failed receive
        // can then be seen to keep the scene as well as the panel, while a received panel shows
        // Main.
        model->openPanel(first);
        goOnline(*model);
        model->selectScene(QStringLiteral("Other"));
        QCOMPARE(standIn.headerTitle, QStringLiteral("First Room"));

        // Declared outside the handler and reset only at the end, so the client outlives
        // receivePanel and the checks.
        std::unique_ptr<PanelSender> sender;
        // Stays empty for rows that create sender themselves; none of those rows is received.
        QByteArray sent; // what replaces download.cpn when it is received
        // All bytes are chosen inside the handler, because the listening port is known only once
        // receive mode waits.
        QObject::connect(model.get(), &MModel::receiveWaiting, model.get(), [&]() {
            // While waiting, the model reports that it is receiving and has stopped polling.
            QVERIFY(model->isReceiving());
            QVERIFY(!model->getPollingTimer()->isActive());
            const quint16 port = model->listeningReceivePort();
            QVERIFY(port != 0);
            // Bytes 1 to 3 stay zero. Byte 0 is set after the loop. The rest follow (i * 7919) %
            // 251, so every run sends the same bytes.
            QByteArray random(60000, '\0');
            for (int i = 4; i < random.size(); ++i)
                random[i] = char((i * 7919) % 251);
            random[0] = '\x10';
            // If writing the archive fails, noPanel stays empty and the row would send nothing.
            QByteArray noPanel;
            const QString noPanelPath = folder.filePath(QStringLiteral("nopanel.cpz"));
            if (writeArchive(noPanelPath, {{"project/Polled.vkp", readFixture("polled.vkp")}}))
                noPanel = fileBytes(noPanelPath);
            const QString brokenPath = folder.filePath(QStringLiteral("broken.cpz"));
            QByteArray broken;
            if (writeArchive(brokenPath, {{"Broken.cpf", "<VKD><Scenes><Scene name=\"Main\">"},
                                          {"project/Polled.vkp", readFixture("polled.vkp")}}))
                broken = fileBytes(brokenPath);
            const QString badDesignPath = folder.filePath(QStringLiteral("baddesign.cpz"));
            QByteArray badDesign;
            // The panel file is valid and points at the simulator, but the design project is
            // entityBomb().
            if (writeArchive(badDesignPath, {{"Polled.cpf", polledFile(QStringLiteral("polled.cpf"),
                                                                       simulator.tcpPort(), "Received Room")},
                                             {"project/Polled.vkp", entityBomb()}}))
                badDesign = fileBytes(badDesignPath);
            // The polled panel pointed at this simulator and titled "Received Room"; several rows
            // build on it.
            const QByteArray panel =
                polledFile(QStringLiteral("polled.cpf"), simulator.tcpPort(), "Received Room");
            const QByteArray design = readFixture("polled.vkp");
            // Rows that set sent are sent in one go after the chain; the others create sender
            // within it.
            if (how == QLatin1String("archive")) {
                sent = fileBytes(next);
            } else if (how == QLatin1String("baddesign")) {
                sent = badDesign;
            } else if (how == QLatin1String("controls") || how == QLatin1String("dialers") ||
                       how == QLatin1String("texts")) {
                // 251 dialers are over the weight, and so are labels of
                // twice the characters of a unit of text (3 each).
                const QByteArray over =
                    how == QLatin1String("controls") ? labelPanel(3, XPanelCounter::MaxControls / 3 + 1, 0)
                    : how == QLatin1String("dialers")
                        ? labelPanel(1, 251, 1, "<dialer><x>1</x></dialer>")
                        : labelPanel(1, 1, XPanelCounter::MaxWeight / 3 + 1,
                                     "<label><text>" + QByteArray(2 * XPanelCounter::TextPerWeight, 't') +
                                         "</text></label>");
                sender = std::make_unique<PanelSender>(
                    port, rawArchive({{"/Over.cpf", over}, {"/project/Polled.vkp", design}}));
            } else if (how == QLatin1String("wrapped") || how == QLatin1String("pages") ||
                       how == QLatin1String("prefixed") || how == QLatin1String("endtag") ||
                       how == QLatin1String("attributes")) {
                // "attributes" puts one huge element first, "wrapped" nests 300 dialers in labels,
                // and "prefixed" declares the prefix v and uses v:dialer 1000 times. "endtag"
                // closes Panel as Panelz, and "pages" builds MaxPages empty pages.
                const QByteArray over =
                    how == QLatin1String("attributes")
                        ? labelPanel(1, 1, 1).replace(
                              "<VKD>", "<VKD><x" + QByteArray(" a=\"\"").repeated(1000000) + "/>")
                    : how == QLatin1String("wrapped")
                        ? labelPanel(1, 300, 1, "<label><dialer><x>1</x></dialer></label>")
                    : how == QLatin1String("prefixed")
                        ? labelPanel(1, 1000, 1, "<v:dialer><x>1</x></v:dialer>")
                              .replace("<VKD>", "<VKD xmlns:v=\"urn:vantor\">")
                    : how == QLatin1String("endtag") ? labelPanel(1, 2, 1).replace("</Panel>", "</Panelz>")
                                                     : labelPanel(XPanelCounter::MaxPages, 0, 0);
                sender = std::make_unique<PanelSender>(
                    port, rawArchive({{"/Over.cpf", over}, {"/project/Polled.vkp", design}}));
            } else if (how == QLatin1String("nanversion") || how == QLatin1String("oldversion")) {
                // A copy of the design, so the fixture bytes stay unchanged for other uses.
                QByteArray old = design;
                old.replace("version=\"4.2\"",
                            how == QLatin1String("nanversion") ? "version=\"nan\"" : "version=\"4.1\"");
                sender = std::make_unique<PanelSender>(
                    port, rawArchive({{"/Polled.cpf", panel}, {"/project/Polled.vkp", old}}));
            } else if (how == QLatin1String("spacedtables") || how == QLatin1String("made") ||
                       how == QLatin1String("hostilemarkup") || how == QLatin1String("hostilelayout") ||
                       how == QLatin1String("repeatedspacing")) {
                // QByteArray::replace changes every occurrence, so the shown texts go in after
                // each <Controls> opening tag the panel holds.
                sent = rawArchive(
                    {{"/Polled.cpf", QByteArray(panel).replace("<Controls>", "<Controls>" + shownTexts(how))},
                     {"/project/Polled.vkp", design}});
            } else if (how == QLatin1String("twice")) {
                // Two entries named Polled.cpf: the later one does not parse, yet the row expects
                // the panel to open.
                sent = rawArchive({{"/Polled.cpf", panel},
                                   {"/Polled.cpf", "<VKD><Scenes><Scene name=\"Main\">"},
                                   {"/project/Polled.vkp", design}});
            } else if (how == QLatin1String("folder")) {
                sent = rawArchive(
                    {{"/Polled.cpf", panel}, {"/Polled.cpf/x", "x"}, {"/project/Polled.vkp", design}});
            } else if (how == QLatin1String("longname")) {
                // A 300-character name plus .cpf.
                sender = std::make_unique<PanelSender>(
                    port,
                    rawArchive({{"/" + QString(300, 'p') + ".cpf", panel}, {"/project/Polled.vkp", design}}));
            } else if (how == QLatin1String("huge")) {
                // One byte over the limit, in large writes.
                sender = std::make_unique<PanelSender>(port, QByteArray(64 * 1024 * 1024 + 1, 'x'), 1 << 20);
            } else if (how == QLatin1String("empty")) {
                // Nothing to send: the client connects and ends the transfer.
                sender = std::make_unique<PanelSender>(port, QByteArray());
            } else if (how == QLatin1String("random")) {
                sender = std::make_unique<PanelSender>(port, random);
            } else if (how == QLatin1String("truncated")) {
                // The first half of next.cpz, read from disk twice.
                sender =
                    std::make_unique<PanelSender>(port, fileBytes(next).left(fileBytes(next).size() / 2));
            } else if (how == QLatin1String("nopanel")) {
                sender = std::make_unique<PanelSender>(port, noPanel);
            } else if (how == QLatin1String("broken")) {
                sender = std::make_unique<PanelSender>(port, broken);
            } else if (how == QLatin1String("reset")) {
                const QByteArray part = fileBytes(next).left(fileBytes(next).size() / 2);
                // Written in 997-byte pieces, and the connection is left open, so the reset rather
                // than a close ends the transfer.
                sender = std::make_unique<PanelSender>(port, part, 997, PanelSender::End::KeepOpen);
                // part is captured by value because the slot runs after this handler has returned;
                // sender and model outlive it and are captured by reference.
                QObject::connect(sender.get(), &PanelSender::finished, model.get(), [&, part]() {
                    // Reset only once the part has arrived whole.
                    QTRY_COMPARE_WITH_TIMEOUT(model->getReceiveServer()->receivedBytes(), qint64(part.size()),
                                              patience());
                    sender->resetConnection();
                });
            } else {
                // The "cancel" row.
                sender =
                    std::make_unique<PanelSender>(port, fileBytes(next), 997, PanelSender::End::KeepOpen);
                // cancelReceive is called with the transfer still open, so the model ends it
                // rather than the client.
                QObject::connect(sender.get(), &PanelSender::finished, model.get(), &MModel::cancelReceive);
            }
            // Rows that filled sent get a client with the default settings; sent is later compared
            // with the bytes of download.cpn.
            if (!sent.isEmpty())
                sender = std::make_unique<PanelSender>(port, sent);
            sender->start();
        });

        // Created before receivePanel, which returns only once receive mode has ended, running the
        // handler meanwhile.
        QSignalSpy indicator(model.get(), &MModel::changedStatusIndicator);
        QCOMPARE(model->receivePanel(), received);
        QVERIFY(!model->isReceiving());
        // Receive mode changes the status indicator at least once.
        QVERIFY(indicator.count() >= 1);
        // Only dialogs of the expected kind are collected: notices for rows that open, modal boxes
        // for failures.
        const QStringList popups = boxes.texts(told);
        if (popup.isEmpty()) {
            QVERIFY2(popups.isEmpty(), qPrintable(popups.join('|')));
        } else {
            QCOMPARE(popups.size(), 1);
            QVERIFY2(popups.first().contains(popup), qPrintable(popups.first()));
        }
        // download.cpn or nothing: no partial or temporary file is left in the folder.
        QCOMPARE(QDir(MModel::getDesignsFolder()).entryList(QDir::Files),
                 received || previous ? QStringList{"download.cpn"} : QStringList());

        if (received) {
            // The stored file equals the bytes sent, and the root takes the stored file's name,
            // not the archive's.
            QCOMPARE(fileBytes(downloaded), sent);
            QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("download.cpn"));
            // The header is not checked for baddesign, whose design project was refused.
            if (how != QLatin1String("baddesign"))
                QCOMPARE(standIn.headerTitle, QStringLiteral("Received Room"));
            QCOMPARE(standIn.sceneTitle, QStringLiteral("Main"));
            QVERIFY(model->getOnline());
        } else {
            // The panel from before stays, byte for byte.
            if (previous)
                QCOMPARE(fileBytes(downloaded), fileBytes(first));
            else
                QVERIFY(!QFile::exists(downloaded));
            // After a failure, the title, header and scene are all as before.
            QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("first.cpz"));
            QCOMPARE(standIn.headerTitle, QStringLiteral("First Room"));
            QCOMPARE(standIn.sceneTitle, QStringLiteral("Other"));
        }
        // Either way the shown panel is polled again; a new one also
        // subscribes anew (an old one may have done so already).
        QVERIFY(model->getPollingTimer()->isActive());
        // With subscriptions off every poll reaches the simulator, so two more log entries after
        // the count is taken show that polling reaches the device.
        if (received && how != QLatin1String("baddesign")) { // without its design, no device
            const int before = simulator.log().size();
            QTRY_VERIFY_WITH_TIMEOUT(simulator.log().size() >= before + 2, patience());
        }

        // The client goes before the model does.
        sender.reset();
        destroyModel(model);
    }

    // Port taken: the user is told, and the old panel stays.
    void receiveReportsATakenPort()
    {
        // What the model reports of the taken port.
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Error 8: Starting listener on port: "));
        allowed.allow(QStringLiteral("^Failed to open receive mode server\\.$"));
        allowed.allow(QStringLiteral("^Receive Control Panel\\.\\.\\.: Receive mode could not start: "));
        // A server on a port the system picks, held for the whole test so that receive mode finds
        // the port taken.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::Any, 0));
        // Receive mode is aimed at the port that is in use.
        MModel::setReceivePort(other.serverPort());
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive mode could not start"));
        designsFolder(QStringLiteral("/Designs"));
        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(DemoArchive);
        QSignalSpy waiting(model.get(), &MModel::receiveWaiting);
        // The failure comes before listening, so receiveWaiting is never emitted.
        QVERIFY(!model->receivePanel());
        QCOMPARE(waiting.count(), 0);
        const QStringList popups = boxes.texts(ShownDialog::Modal);
        QCOMPARE(popups.size(), 1);
        // The message names the taken port.
        QVERIFY2(popups.first().contains(QStringLiteral("port %1 is in use").arg(other.serverPort())),
                 qPrintable(popups.first()));
        // The demo panel opened before is still shown.
        QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("Demo.cpz"));
        destroyModel(model);
    }

    void receiveStopsWhenFolderCannotBeMade()
    {
        // What the model reports of the folder it cannot make.
        AllowedWarnings allowed;
        allowed.allow(QStringLiteral("^Receive Control Panel\\.\\.\\.: Receive mode stopped: "));
        allowed.allow(QStringLiteral("^Receive mode: cannot create the designs folder "));
        // A file stands where the designs folder should be.
        QVERIFY(writeFile(QDir::homePath() + QStringLiteral("/Blocked"), "x"));
        // The designs folder would lie below the file Blocked, so creating it fails.
        USettings::setValue(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath),
                            QStringLiteral("/Blocked/Designs"));
        // Any free port, so only the folder can fail.
        MModel::setReceivePort(0);
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive mode stopped"));

        InterfaceStandIn standIn;
        auto model = makeModel(standIn);
        model->openPanel(DemoArchive);
        model->setPolling(true);
        QSignalSpy waiting(model.get(), &MModel::receiveWaiting);
        QVERIFY(!model->receivePanel());
        QCOMPARE(waiting.count(), 0);
        // Exactly one modal box.
        QCOMPARE(boxes.texts(ShownDialog::Modal).size(), 1);
        QCOMPARE(model->getRootControl()->getTitle(), QStringLiteral("Demo.cpz"));
        // Removed by hand: the file lies in the home folder, not in a temporary one.
        QFile::remove(QDir::homePath() + QStringLiteral("/Blocked"));
        destroyModel(model);
    }
};

VANTOR_TEST_MAIN(TestMReceiveMode)
#include "tst_MReceiveMode.moc"
