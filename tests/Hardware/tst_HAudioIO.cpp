/*
 * Tests the audio card nodes: which control dictionary and category a card gets for its platform,
 * module type and direction, and how cards answer requests for expanded node lists. It also covers
 * how link and Dante cards read channel labels, pins and slider limits from XML properties, the
 * echo canceller's category search, and the platforms' chassis lists. Cards are attached to a
 * TestChassis, a composite that reports a chosen platform, because path and category are only
 * found once a card has that parent. Several checks run with a RewritingTranslator installed to
 * show that categories are keys, not translated texts.
 */
#include "TestEnvironment.h"

#include "Hardware/HAudioIO.h"
#include "Hardware/HComposite.h"
#include "Hardware/HDante.h"
#include "Hardware/HEchoCanel.h"
#include "Hardware/HKORLink.h"
#include "RewritingTranslator.h"

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QXmlAttributes>
#include <QtTest>

namespace {

// Builds the attributes of a <Property name=... value=...> element as processProperty receives
// them: qualified and local names are the same, with no namespace.
QXmlAttributes xmlProperty(const QString &name, const QString &value)
{
    QXmlAttributes attributes;
    attributes.append("name", QString(), "name", name);
    attributes.append("value", QString(), "value", value);
    return attributes;
}

// A device of a given platform; the Hexar line can be switched on.
class TestChassis : public HComposite
{
    Q_OBJECT

public:
    // The chassis flag is set, and getPlatform and isHexar report the values given here.
    explicit TestChassis(const QString &platform, bool hexar = false) : m_platform(platform), m_hexar(hexar)
    {
        setFlag(FlagChassis);
    }

    QString getPlatform() override { return m_platform; }
    bool isHexar() const override { return m_hexar; }

private:
    QString m_platform;
    bool m_hexar;
};

} // namespace

class TestHAudioIO : public QObject
{
    Q_OBJECT

private slots:
    // Rows give the platform, module type and direction as an int, then the expected dictionary
    // path and category; rows with an empty path show that a type matching no line falls back to
    // "Analog I/O".
    void moduleDictionaries_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("moduleType");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("category");

        QTest::newRow("analog input") << "KOR"
                                      << "4ch Mic/Line Input" << 1 << ":/data/KOR/Input_2.xml"
                                      << "Analog I/O";
        QTest::newRow("longer name, own entry") << "KOR"
                                                << "4ch Mic/Line Input II" << 1 << ":/data/KOR/Input_2.xml"
                                                << "Analog I/O";
        QTest::newRow("digital input") << "KOR"
                                       << "8ch AES3 In" << 1 << ":/data/KOR/In_0.xml"
                                       << "Digital I/O";
        QTest::newRow("PSTN input") << "KOR"
                                    << "PSTN" << 1 << ":/data/KOR/PstnIn.xml"
                                    << "PSTN I/O";
        // Upper-case "VOIP 2ch" reads as VOIP and takes the VoIP dictionary entry.
        QTest::newRow("VOIP 2ch reads as VOIP") << "KOR"
                                                << "VOIP 2ch" << 1 << ":/data/KOR/VoipIn.xml"
                                                << "VoIP I/O";
        // "Voip 2ch" keeps its text and matches no line: the rewrite is case-sensitive.
        QTest::newRow("Voip 2ch keeps its text") << "KOR"
                                                 << "Voip 2ch" << 1 << ""
                                                 << "Analog I/O";
        QTest::newRow("USB output") << "KOR"
                                    << "USB" << 2 << ":/data/KOR/UsbIn.xml"
                                    << "USB I/O";
        QTest::newRow("VOIP output") << "KOR"
                                     << "VOIP" << 2 << ":/data/KOR/TelephonyOut.xml"
                                     << "VoIP I/O";
        QTest::newRow("link output") << "KOR"
                                     << "KORLink Output" << 2 << ":/data/KOR/Out_0.xml"
                                     << "Digital I/O";
        QTest::newRow("SDR output") << "KOR"
                                    << "4ch SDR Output" << 2 << ":/data/KOR/Output_2.xml"
                                    << "Analog I/O";
        // An input type in the output dictionary finds nothing: each direction has its own
        // dictionary.
        QTest::newRow("input type in output dictionary") << "KOR"
                                                         << "8ch AES3 In" << 2 << ""
                                                         << "Analog I/O";
        QTest::newRow("Dante line matches nothing") << "KOR"
                                                    << "Dante 64In64Out" << 1 << ""
                                                    << "Analog I/O";
        QTest::newRow("keys are case-sensitive") << "KOR"
                                                 << "usb" << 1 << ""
                                                 << "Analog I/O";
        // A key carrying the tab and file name matches nothing: the key is the first column alone.
        QTest::newRow("key is the whole first column") << "KOR"
                                                       << "USB\tUsbIn.xml" << 1 << ""
                                                       << "Analog I/O";
        QTest::newRow("DV amplifier input") << "DV"
                                            << "4x4 Mic/Line" << 1 << ":/data/DV/Amp_In_1.xml"
                                            << "Amp I/O";
        QTest::newRow("DV amplifier output") << "DV"
                                             << "4x4 Mic/Line" << 2 << ":/data/DV/Amp_1.xml"
                                             << "Amp I/O";
        QTest::newRow("VT digital input") << "VT"
                                          << "4ch EDR Input" << 1 << ":/data/VT/Amp_In_1.xml"
                                          << "Digital I/O";
        QTest::newRow("VT output") << "VT"
                                   << "4x4 Mic/Line" << 2 << ":/data/VT/Amp_1.xml"
                                   << "Amp I/O";
        // Directions other than 1 and 2 get no path.
        QTest::newRow("direction 3 has no path") << "KOR"
                                                 << "USB" << 3 << ""
                                                 << "Analog I/O";
        QTest::newRow("direction 0 has no path") << "KOR"
                                                 << "USB" << 0 << ""
                                                 << "Analog I/O";
        QTest::newRow("platform without dictionaries") << "KA24"
                                                       << "USB" << 1 << ""
                                                       << "Analog I/O";
        // A platform holding "../" gets no path, like a platform with no dictionaries.
        QTest::newRow("platform that leaves the folder") << "../KOR"
                                                         << "USB" << 1 << ""
                                                         << "Analog I/O";
        // An empty module type does not match a blank dictionary line.
        QTest::newRow("empty module type matches no blank line") << "KOR"
                                                                 << "" << 1 << ""
                                                                 << "Analog I/O";
        QTest::newRow("no platform") << ""
                                     << "USB" << 1 << ""
                                     << "Analog I/O";
    }

    void moduleDictionaries()
    {
        QFETCH(QString, platform);
        QFETCH(QString, moduleType);
        QFETCH(int, direction);

        // The category is a key other nodes match: a translation changes nothing.
        for (const bool translated : {false, true}) {
            // Each iteration's translator is destroyed, and so uninstalled, at the end of that
            // iteration, so the untranslated pass is not affected.
            RewritingTranslator translator;
            if (translated)
                QCoreApplication::installTranslator(&translator);
            TestChassis chassis(platform);
            auto *card = new HAudioIO(moduleType, HAudioIO::iotype(direction));
            chassis.addNode(card);
            // Path and category are found once the card has a chassis parent; QTEST compares with
            // the row's column of that name.
            QTEST(card->getPath("control"), "path");
            QTEST(card->getNodeCategory(), "category");
            // getIoType returns the direction unchanged, even 0 and 3.
            QCOMPARE(int(card->getIoType()), direction);
        }
    }

    void nodeWithoutParentHasNoPath()
    {
        // Without a parent even a known type gets no path.
        HAudioIO card("USB", HAudioIO::IoInput);
        QCOMPARE(card.getPath("control"), QString());
        // A default-constructed card has empty category and module type and direction 0.
        HAudioIO blank;
        QCOMPARE(blank.getNodeCategory(), QString());
        QCOMPARE(int(blank.getIoType()), 0);
        QCOMPARE(blank.getModuleType(), QString());
    }

    void expandedNodeLists_data()
    {
        QTest::addColumn<QString>("moduleType");
        QTest::addColumn<bool>("dante");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("translated");

        // The rows are listed once and added twice, plain and with ", translated" appended to the
        // tag.
        struct Row
        {
            const char *name;
            const char *moduleType;
            bool dante;
            const char *category;
            bool listed;
        };
        const Row rows[] = {
            {"analog lists analog", "4ch Mic/Line Input", false, "Analog I/O", true},
            {"analog lists digital", "8ch AES3 In", false, "Analog I/O", true},
            {"analog lists USB", "USB", false, "Analog I/O", true},
            {"analog lists Dante", "Dante 64In64Out", true, "Analog I/O", true},
            {"digital lists digital", "8ch AES3 In", false, "Digital I/O", true},
            {"digital skips analog", "4ch Mic/Line Input", false, "Digital I/O", false},
            {"digital skips PSTN", "PSTN", false, "Digital I/O", false},
            {"Dante lists Dante", "Dante 64In64Out", true, "Dante I/O", true},
            {"any Dante prefix", "Dante 64In64Out", true, "Dante", true},
            {"Dante skips analog", "4ch Mic/Line Input", false, "Dante I/O", false},
            {"own category is no request", "PSTN", false, "PSTN I/O", false},
        };
        for (const bool translated : {false, true}) {
            for (const Row &row : rows)
                QTest::addRow("%s%s", row.name, translated ? ", translated" : "")
                    << row.moduleType << row.dante << row.category << row.listed << translated;
        }
    }

    void expandedNodeLists()
    {
        QFETCH(QString, moduleType);
        QFETCH(bool, dante);
        QFETCH(QString, category);
        QFETCH(bool, listed);

        // Categories are keys: a translation installed changes no answer.
        RewritingTranslator translator;
        QFETCH(bool, translated);
        if (translated)
            QCoreApplication::installTranslator(&translator);
        TestChassis chassis("KOR");
        HAudioIO *card =
            dante ? new HDante(moduleType, HAudioIO::IoInput) : new HAudioIO(moduleType, HAudioIO::IoInput);
        chassis.addNode(card);
        card->getPath("control"); // the dictionary sets the card class

        HNode other;
        QList<HNode *> list{&other};
        // The return tells whether the card answers the category; when it does, the card is
        // appended to a list that already holds one node.
        QCOMPARE(card->getExpandedNodeList(category, &list), listed);
        QCOMPARE(list.size(), listed ? 2 : 1); // appended, never emptied
        // A null list gives false for every row.
        QVERIFY(!card->getExpandedNodeList(category, nullptr));

        // Through the chassis: the list is emptied and filled with the cards.
        QCOMPARE(chassis.getExpandedNodeList(category, &list), listed);
        // Through the chassis the one-card result replaces the earlier contents, leaving 1 entry,
        // or 0.
        QCOMPARE(list.size(), listed ? 1 : 0);
    }

    void linkCardChannels()
    {
        TestChassis chassis("KOR");
        auto *link = new HKORLink;
        // "label" names the card; "label1" and "labelB" each add a channel, giving two.
        link->processProperty(xmlProperty("label", "Link A"));
        link->processProperty(xmlProperty("label1", "Ch 1"));
        link->processProperty(xmlProperty("labelB", "Ch 2"));
        // A level property also carries max and min attributes; getSliderLimits reports them as
        // "max,min", here "12,-60".
        QXmlAttributes level = xmlProperty("level3", "0");
        level.append("max", QString(), "max", "12");
        level.append("min", QString(), "min", "-60");
        link->processProperty(level);
        link->processProperty(xmlProperty("nodeID", "9"));
        chassis.addNode(link);

        QCOMPARE(link->getLabel(), QString("Link A"));
        QCOMPARE(link->getChannelCount(), 2);
        // Channel labels put the card label and a hyphen before the channel text; index 2 or -1
        // gives an empty string.
        QCOMPARE(link->getChannelLabel(0), QString("Link A-Ch 1"));
        QCOMPARE(link->getChannelLabel(1), QString("Link A-Ch 2"));
        QCOMPARE(link->getChannelLabel(2), QString());
        QCOMPARE(link->getChannelLabel(-1), QString());
        // getChannelIndex matches the bare channel text only; the prefixed label gives -1.
        QCOMPARE(link->getChannelIndex("Ch 2"), 1);
        QCOMPARE(link->getChannelIndex("Link A-Ch 2"), -1);
        QCOMPARE(link->getSliderLimits("level3"), QString("12,-60"));
        QCOMPARE(link->getNodeID(), 9);
        // A link card reports io type 3 and the digital category.
        QCOMPARE(int(link->getIoType()), 3);
        QCOMPARE(link->getNodeCategory(), QString("Digital I/O"));
        QCOMPARE(link->getPath("control"), QString(":/data/KOR/KORLink_0.xml"));
    }

    void linkCardOnTheHexarLine()
    {
        TestChassis hexar("KOR", true);
        auto *link = new HKORLink;
        link->processProperty(xmlProperty("label", "KORLink"));
        hexar.addNode(link);
        // On a Hexar chassis the label "KORLink" reads as "OxLink" once the card is attached.
        QCOMPARE(link->getLabel(), QString("OxLink"));
        link->processProperty(xmlProperty("label", "Renamed")); // a later label wins again
        QCOMPARE(link->getLabel(), QString("Renamed"));

        TestChassis plain("KOR", false);
        auto *other = new HKORLink;
        other->processProperty(xmlProperty("label", "KORLink"));
        plain.addNode(other);
        // On a chassis off the Hexar line the label stays as read.
        QCOMPARE(other->getLabel(), QString("KORLink"));
    }

    void danteCardChannelsAndPins()
    {
        TestChassis chassis("KOR");
        auto *dante = new HDante("Dante 64In64Out", HAudioIO::IoOutput);
        dante->processProperty(xmlProperty("label", "Dante"));
        dante->processProperty(xmlProperty("label1", "Stage L"));
        dante->processProperty(xmlProperty("label2", "Stage R"));
        // A pin that is no number, "x", reads as 0; all three pins count.
        dante->processProperty(xmlProperty("cardPin1", "17"));
        dante->processProperty(xmlProperty("cardPin2", "x"));
        dante->processProperty(xmlProperty("cardPin3", "33"));
        chassis.addNode(dante);

        QCOMPARE(dante->getLabel(), QString("Dante"));
        // Dante channel labels carry no card prefix, and getChannelCount stays 0 although two
        // labels were read.
        QCOMPARE(dante->getChannelLabelCount(), 2);
        QCOMPARE(dante->getChannelLabel(1), QString("Stage R"));
        QCOMPARE(dante->getChannelLabel(2), QString());
        QCOMPARE(dante->getChannelIndex("Stage R"), 1);
        QCOMPARE(dante->getCardPinCount(), 3);
        QCOMPARE(dante->getCardPin(0), 17);
        QCOMPARE(dante->getCardPin(1), 0);
        // Indices outside the pin list give -1.
        QCOMPARE(dante->getCardPin(5), -1);
        QCOMPARE(dante->getCardPin(-1), -1);
        QCOMPARE(dante->getChannelCount(), 0);
        QCOMPARE(dante->getModuleType(), QString("Dante 64In64Out"));
        QCOMPARE(dante->getNodeCategory(), QString("Dante I/O"));
        QCOMPARE(dante->getPath("control"), QString(":/data/KOR/Dante_0.xml"));

        // A default Dante card has io type 0 but still the "Dante I/O" category.
        HDante plain;
        QCOMPARE(int(plain.getIoType()), 0);
        QCOMPARE(plain.getNodeCategory(), QString("Dante I/O"));
        HDante voip("VOIP 2ch", HAudioIO::IoInput); // no VOIP rule for Dante
        QCOMPARE(voip.getModuleType(), QString("VOIP 2ch"));
    }

    void echoCanceller()
    {
        // A plain composite as parent: the canceller's category needs no platform.
        HComposite chassis;
        auto *canceller = new HEchoCanel;
        QStandardItemModel model;
        auto *top = new QStandardItem("Echo");
        top->appendRow(new QStandardItem("AEC 1"));
        model.appendRow(top);
        model.appendRow(new QStandardItem("AEC 2"));
        // "AEC 2" appears twice at top level, to show that more than one hit finds nothing.
        model.appendRow(new QStandardItem("AEC 2"));
        // Without a parent the search finds nothing, even for a matching text.
        QCOMPARE(canceller->findCategory(&model, "AEC 1"), nullptr); // no parent yet

        chassis.addNode(canceller);
        // completeNode gives the canceller its title, type number and category.
        QVERIFY(canceller->completeNode());
        QCOMPARE(canceller->getTitle(), QString("EchoCancel"));
        QCOMPARE(canceller->getTypeNum(), QString("0"));
        QCOMPARE(canceller->getNodeCategory(), QString("Echo Cancellation"));
        // The search reaches the nested child; matching is exact and case-sensitive.
        QCOMPARE(canceller->findCategory(&model, "AEC 1"), top->child(0));
        QCOMPARE(canceller->findCategory(&model, "AEC 2"), nullptr); // two hits
        QCOMPARE(canceller->findCategory(&model, "aec 1"), nullptr);
        // An assignment with no attributes is accepted.
        QVERIFY(canceller->processAssignment(QXmlAttributes(), true));
    }

    void chassisLists_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("models");
        QTest::newRow("KOR") << "KOR" << QStringList{"KOR-310", "KOR-520", "KOR-630", "KOR-740",
                                                     "ZQ-3300", "ZQ-33NC", "ZQ-550K"};
        QTest::newRow("DV") << "DV" << QStringList{"DV-4120"};
        QTest::newRow("VT") << "VT" << QStringList{"VT-8200", "VXQ-8"};
    }

    void chassisLists()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, models);
        // Each platform's chassis list is a resource file, read line by line.
        QFile file(":/data/" + platform + "/Chassis.dict");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines;
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine());
            // Only '\n' is removed, so a leftover '\r' would fail the exact comparison; blank
            // lines are skipped.
            line.remove('\n');
            if (!line.isEmpty())
                lines << line;
        }
        QCOMPARE(lines, models); // exact, with no carriage returns left
    }
};

VANTOR_TEST_MAIN(TestHAudioIO)
#include "tst_HAudioIO.moc"
