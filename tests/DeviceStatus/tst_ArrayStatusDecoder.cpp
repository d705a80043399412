/*
 * Checks the array decoder's four entry points: firmware version comparison, decoding of
 * per-module replies, decoding of one device reply, and the preset data check. Module replies are
 * written as short text lines that parseModuleReplies turns into reply structs. Decoded rows are
 * compared as text through describeDecodedRows with QTEST, so the content and the order of the
 * rows both count. The sequence numbers in expected lines are the decoder's own; nothing here
 * sorts by them. Status values are compared as plain integers.
 */
#include "DeviceStatus/ArrayStatusDecoder.h"
#include "TestEnvironment.h"

#include "DecodedRowText.h"

#include <QtTest>

namespace Decoder = ArrayStatusDecoder;

namespace {
// Rows that appear when no module reports a warning, a driver fault or a firmware version, each
// with the sequence number the decoder gives it.
const QString GreenWarning = "typeIndicator|Warning|green@15";
const QString GreenDriverFaults = "typeIndicator|Driver Faults|green@17";
const QString NoFirmwareVersion = "typeText|Firmware Version@0";
// Tails of the temperature warning and fault rows, added after the module label; the fault tail
// has no sequence because it varies by case, 14 when derived from a temperature and 13 when
// reported as a code.
const QString Warning20 = "|yellow|20|Temperature Warning (80-95 degree Celsius)@16";
const QString Fault1104 = "|red|1104|Temperature Fault (over 95 degree Celsius)";

// "module type reply" or "module type !error text", one a reply.
QList<Decoder::ModuleReply> parseModuleReplies(const QStringList &lines)
{
    QList<Decoder::ModuleReply> replies;
    for (const QString &line : lines) {
        Decoder::ModuleReply reply;
        // section splits on single spaces: the first two words become the module and request
        // numbers, and toInt yields 0 for text that is not a number.
        reply.moduleIndex = line.section(' ', 0, 0).toInt();
        reply.requestType = line.section(' ', 1, 1).toInt();
        // Everything from the third word on stays whole, so "1.62 build 7" is one reply, and a
        // line ending right after the type gives an empty reply.
        const QString rest = line.section(' ', 2);
        // A leading '!' marks a failed request: its text without the '!' becomes the error and the
        // reply stays empty.
        if (rest.startsWith('!'))
            reply.errorText = rest.mid(1);
        else
            reply.reply = rest;
        replies.append(reply);
    }
    return replies;
}

// "beam preset", "module count".
QStringList shownNames(const Decoder::PresetErrors &shown)
{
    // Names are added in a fixed order, beam preset before module count, so QTEST can compare them
    // with a literal list.
    QStringList names;
    if (shown.beamPreset)
        names.append("beam preset");
    if (shown.moduleCount)
        names.append("module count");
    return names;
}
} // namespace

class TestArrayStatusDecoder : public QObject
{
    Q_OBJECT

private slots:
    void firmwareVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("older");
        // Versions are compared part by part as numbers against 1.56: 1.6 is older because 6 < 56,
        // 1.100 is newer because 100 > 56, and 1.56.1, which shares the leading parts, is not
        // older.
        QTest::newRow("1.55") << "1.55" << true;
        QTest::newRow("1.56") << "1.56" << false;
        QTest::newRow("1.62") << "1.62" << false;
        QTest::newRow("1.100 is newer") << "1.100" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("1.6 is older than 1.56") << "1.6" << true;
        QTest::newRow("1.6.2") << "1.6.2" << true;
        QTest::newRow("1.56.1") << "1.56.1" << false;
        // A text that is no version is unknown, not older.
        QTest::newRow("no number") << "abc" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("inf") << "inf" << false;
        QTest::newRow("empty") << "" << false;
        // An empty part between the dots makes the text no version, so it is not older either.
        QTest::newRow("empty part") << "1..56" << false;
    }
    void firmwareVersions()
    {
        QFETCH(QString, version);
        QTEST(Decoder::isFirmwareVersionOlderThan(version, "1.56"), "older");
        // Fixed checks repeated in every row: 1.10 against 1.9 shows that second parts compare as
        // 10 and 9, not as decimal fractions.
        QVERIFY(!Decoder::isFirmwareVersionOlderThan("1.10", "1.9"));
        QVERIFY(Decoder::isFirmwareVersionOlderThan("1.9", "1.10"));
    }

    // The rows come in the order the decoder made them; the card sorts them
    // by sequence number later.
    void moduleReplies_data()
    {
        // The given replies, the exact rows expected in order, the status, and the two flags that
        // ModuleStatus carries.
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("oldFirmware");
        QTest::addColumn<bool>("faultRow");
        // With no replies, the three default rows still appear and the status is 0.
        QTest::newRow("no replies") << QStringList{}
                                    << QStringList{GreenWarning, GreenDriverFaults, NoFirmwareVersion} << 0
                                    << false << false;
        // A healthy module 1: zero codes and an all-zero driver word give no rows, "1.62 build 7"
        // shows as 1.62, and of the temperatures 40 and 38 only 40 is shown.
        QTest::newRow("a well module")
            << QStringList{"1 9 0", "1 12 0", "1 15 0x00000000", "1 18 1.62 build 7", "1 21 40", "1 22 38"}
            << QStringList{"typeText|Module 1 Temperature|40C / 104F@9", GreenWarning, GreenDriverFaults,
                           "typeText|Firmware Version|1.62@0"}
            << 0 << false << false;
        // Module 1 reports four temperatures and module 3 two; each shows its hottest, 85 and 31.
        // Only 85 crosses into a warning, which replaces the green Warning row. The temperature
        // rows take sequence 9 for module 1 and 11 for module 3.
        QTest::newRow("the hottest amplifier of each module")
            << QStringList{"1 21 40", "1 22 85", "1 23 60", "1 24 0", "3 29 30", "3 32 31"}
            << QStringList{"typeText|Module 1 Temperature|85C / 185F@9",
                           "typeText|Module 3 Temperature|31C / 87.8F@11",
                           "typeError|Warning at Module: 1" + Warning20, GreenDriverFaults, NoFirmwareVersion}
            << 4 << false << false;
        // Boundaries: 79 gives no warning, 80 through 95 give the warning, and 96 gives the fault.
        QTest::newRow("79 is no warning") << QStringList{"2 25 79"}
                                          << QStringList{"typeText|Module 2 Temperature|79C / 174.2F@10",
                                                         GreenWarning, GreenDriverFaults, NoFirmwareVersion}
                                          << 0 << false << false;
        QTest::newRow("80 is a warning")
            << QStringList{"2 25 80"}
            << QStringList{"typeText|Module 2 Temperature|80C / 176F@10",
                           "typeError|Warning at Module: 2" + Warning20, GreenDriverFaults, NoFirmwareVersion}
            << 4 << false << false;
        QTest::newRow("95 is a warning")
            << QStringList{"1 21 95"}
            << QStringList{"typeText|Module 1 Temperature|95C / 203F@9",
                           "typeError|Warning at Module: 1" + Warning20, GreenDriverFaults, NoFirmwareVersion}
            << 4 << false << false;
        // Above 95 the fault row sets the faultRow flag and leaves the green Warning row in place.
        QTest::newRow("96 is a fault") << QStringList{"1 21 96"}
                                       << QStringList{"typeText|Module 1 Temperature|96C / 204.8F@9",
                                                      "typeError|Fault at Module: 1" + Fault1104 + "@14",
                                                      GreenWarning, GreenDriverFaults, NoFirmwareVersion}
                                       << 3 << false << true;
        // No temperature row appears for text, a negative value, an empty reply, a decimal or
        // zero.
        QTest::newRow("temperatures that are no number or not above 0")
            << QStringList{"1 21 hot", "1 22 -5", "1 23 ", "1 24 40.5", "2 25 0"}
            << QStringList{GreenWarning, GreenDriverFaults, NoFirmwareVersion} << 0 << false << false;
        // A known fault code becomes a red row with its text and sets the fault-row flag.
        QTest::newRow("a fault code")
            << QStringList{"2 10 1101"}
            << QStringList{"typeError|Fault at Module: 2|red|1101|Amp board detected driver failure@13",
                           GreenWarning, GreenDriverFaults, NoFirmwareVersion}
            << 3 << false << true;
        // A known warning code becomes a yellow row that replaces the green Warning.
        QTest::newRow("a warning code")
            << QStringList{"3 14 18"}
            << QStringList{"typeError|Warning at Module: 3|yellow|18|Amplifier exceeds clip level@15",
                           GreenDriverFaults, NoFirmwareVersion}
            << 4 << false << false;
        // Codes with no known text still give a row whose code part names the raw value; here one
        // is a fault and one a warning.
        QTest::newRow("unknown codes") << QStringList{"1 9 77", "2 13 5"}
                                       << QStringList{"typeError|Fault at Module: 1|red|API Invalid response "
                                                      "77|Please connect to Vantor "
                                                      "Designer for more info@13",
                                                      "typeError|Warning at Module: 2|yellow|API Invalid "
                                                      "response 5|Please connect to Vantor "
                                                      "Designer for more info@15",
                                                      GreenDriverFaults, NoFirmwareVersion}
                                       << 3 << false << true;
        // Code 1104 reported by module 2 means no second 1104 row is derived from module 1's 99
        // degrees; the temperature row still shows and comes after the reported fault.
        QTest::newRow("1104 reported suppresses the derived fault")
            << QStringList{"1 21 99", "2 10 1104"}
            << QStringList{"typeError|Fault at Module: 2" + Fault1104 + "@13",
                           "typeText|Module 1 Temperature|99C / 210.2F@9", GreenWarning, GreenDriverFaults,
                           NoFirmwareVersion}
            << 3 << false << true;
        // In the same way, code 20 reported by module 3 stops the warning derived from module 1's
        // 85 degrees.
        QTest::newRow("20 reported suppresses the derived warning")
            << QStringList{"1 22 85", "3 14 20"}
            << QStringList{"typeError|Warning at Module: 3|yellow|20|Temperature Warning (80-95 degree "
                           "Celsius)@15",
                           "typeText|Module 1 Temperature|85C / 185F@9", GreenDriverFaults, NoFirmwareVersion}
            << 4 << false << false;
        // A driver fault is shown but leaves the status alone.
        QTest::newRow("driver faults")
            << QStringList{"1 15 0x00000000", "2 16 0x00000004", "3 17 garbage"}
            << QStringList{"typeIndicator|Driver Fault at Module: 2|red@17",
                           "typeIndicator|Driver Fault at Module: 3|red@17", GreenWarning, NoFirmwareVersion}
            << 0 << false << false;
        // Firmware older than 1.56 turns the version row into a warning type with a recommendation
        // and sets isOldFirmware, while the status stays 0.
        QTest::newRow("old firmware")
            << QStringList{"1 18 1.55 build 2"}
            << QStringList{GreenWarning, GreenDriverFaults,
                           "typeWarning|Firmware Version|1.55|Firmaware update recommended@0"}
            << 0 << true << false;
        // "nan" is no version, so it shows as plain text and is not old.
        QTest::newRow("a version that is no number is not old")
            << QStringList{"1 18 nan"}
            << QStringList{GreenWarning, GreenDriverFaults, "typeText|Firmware Version|nan@0"} << 0 << false
            << false;
        // A failed temperature reply for module 1 does not stop its other temperature, 85, from
        // giving the warning row, but the status differs from the plain warning case.
        QTest::newRow("a reply that did not come")
            << QStringList{"1 21 !IDS_NETWORK_ERROR", "1 22 85"}
            << QStringList{"typeText|Module 1 Temperature|85C / 185F@9",
                           "typeError|Warning at Module: 1" + Warning20, GreenDriverFaults, NoFirmwareVersion}
            << 2 << false << false;
        // A refused request adds no row and leaves the status at 0.
        QTest::newRow("a refused request is passed over")
            << QStringList{"1 9 !IDS_NACK_RECEIVED"}
            << QStringList{GreenWarning, GreenDriverFaults, NoFirmwareVersion} << 0 << false << false;
        // The fault row stays the card's own even where the status is worse.
        QTest::newRow("a fault beside a reply that did not come")
            << QStringList{"1 9 1105", "2 10 !IDS_NETWORK_ERROR"}
            << QStringList{"typeError|Fault at Module: 1|red|1105|Bad amp board connection (internal flat "
                           "cable)@13",
                           GreenWarning, GreenDriverFaults, NoFirmwareVersion}
            << 2 << false << true;
    }
    void moduleReplies()
    {
        QFETCH(QStringList, replies);
        const Decoder::ModuleStatus decoded = Decoder::decodeModuleReplies(parseModuleReplies(replies));
        QTEST(describeDecodedRows(decoded.rows), "rows");
        QTEST(int(decoded.status), "status");
        QTEST(decoded.isOldFirmware, "oldFirmware");
        QTEST(decoded.hasFaultRow, "faultRow");
    }

    // Each row decodes one reply by request type, with an error text that is empty when the
    // request succeeded.
    void deviceReplies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("status");
        // Every audio level row expects the clip and limit rows, gray unless that level is
        // reported; a signal row appears only for the replies 0, 1, 18 and 19 used here.
        const QString grayClip = "typeIndicator|Amplifier Clip|gray@8";
        const QString grayLimit = "typeIndicator|Amplifier Limit|gray@8";
        const QString signal = "typeIndicator|Signal Presence|green@6";
        QTest::newRow("audio level: signal") << 2 << "1"
                                             << "" << QStringList{grayClip, grayLimit, signal} << 0;
        QTest::newRow("audio level: no signal")
            << 2 << "0"
            << "" << QStringList{grayClip, grayLimit, "typeIndicator|Signal Presence|gray@6"} << 0;
        // Clip moves the clip row first, so the expected order differs from the limit case, and
        // QTEST compares order.
        QTest::newRow("audio level: clip")
            << 2 << "18"
            << "" << QStringList{"typeIndicator|Amplifier Clip|red@8", signal, grayLimit} << 4;
        // Only the first word of "19 3" is read, and the limit shows orange, not red.
        QTest::newRow("audio level: limit, the first word counts")
            << 2 << "19 3"
            << "" << QStringList{grayClip, "typeIndicator|Amplifier Limit|orange@8", signal} << 4;
        QTest::newRow("audio level: unknown") << 2 << "7"
                                              << "" << QStringList{grayClip, grayLimit} << 0;
        QTest::newRow("audio level: empty") << 2 << ""
                                            << "" << QStringList{grayClip, grayLimit} << 0;
        // Request types 3 and 5 both give the same Active Input Priority row.
        QTest::newRow("input priority") << 3 << "ANALOG"
                                        << "" << QStringList{"typeText|Active Input Priority|ANALOG@5"} << 0;
        QTest::newRow("newer input priority")
            << 5 << "DANTE"
            << "" << QStringList{"typeText|Active Input Priority|DANTE@5"} << 0;
        // Only the exact upper-case FORCE is shown as given; any other text, lower case included,
        // reads "Signal presence".
        QTest::newRow("backup strategy forced")
            << 4 << "FORCE"
            << "" << QStringList{"typeText|Backup strategy Input Mode|FORCE@4"} << 0;
        QTest::newRow("backup strategy on signal")
            << 4 << "SIGNAL"
            << "" << QStringList{"typeText|Backup strategy Input Mode|Signal presence@4"} << 0;
        QTest::newRow("backup strategy in lower case")
            << 4 << "force"
            << "" << QStringList{"typeText|Backup strategy Input Mode|Signal presence@4"} << 0;
        QTest::newRow("standby off") << 6 << "0"
                                     << "" << QStringList{"typeIndicator|Standby Status|gray@1"} << 0;
        QTest::newRow("standby on") << 6 << "1"
                                    << "" << QStringList{"typeIndicator|Standby Status|yellow@1"} << 5;
        // An empty standby reply counts as standby on.
        QTest::newRow("standby, empty reply")
            << 6 << ""
            << "" << QStringList{"typeIndicator|Standby Status|yellow@1"} << 5;
        // 0 shows Disabled, and 30 shows Enabled.
        QTest::newRow("auto-standby off") << 7 << "0"
                                          << "" << QStringList{"typeText|Auto-Standby|Disabled@2"} << 0;
        QTest::newRow("auto-standby after 30") << 7 << "30"
                                               << "" << QStringList{"typeText|Auto-Standby|Enabled@2"} << 0;
        QTest::newRow("preset description")
            << 33 << "Main Hall"
            << "" << QStringList{"typeText|Currently Active Preset|Main Hall@3"} << 0;
        // An empty preset description gives no row at all.
        QTest::newRow("no preset description") << 33 << ""
                                               << "" << QStringList{} << 0;
        // A network error outweighs the reply text and yields no rows; its status differs from the
        // refused case.
        QTest::newRow("no answer: restart required") << 6 << "Timeout occoured"
                                                     << "IDS_NETWORK_ERROR" << QStringList{} << 1;
        QTest::newRow("refused") << 6 << ""
                                 << "IDS_NACK_RECEIVED" << QStringList{} << 6;
        // A request type the decoder does not handle gives no rows and status 0.
        QTest::newRow("a request it does not decode") << 99 << "1"
                                                      << "" << QStringList{} << 0;
    }
    void deviceReplies()
    {
        QFETCH(int, type);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        const DecodedDeviceStatus decoded = Decoder::decodeDeviceReply(type, reply, error);
        QTEST(describeDecodedRows(decoded.rows), "rows");
        QTEST(int(decoded.status), "status");
        // No case here sets the fault-row flag for a single device reply.
        QVERIFY(!decoded.hasFaultRow);
    }

    // The module number as text, the preset reply, the expected module count and whether each
    // error was shown before, then the expected recognition, rows, status and shown set
    // afterwards.
    void presetData_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("modules");
        QTest::addColumn<bool>("beamPresetShown");
        QTest::addColumn<bool>("moduleCountShown");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("shownAfter");
        const QString beamPreset = "typeError|Fault|red|1201|Beam Preset Error@13";
        const QString moduleCount = "typeError|Fault|red|1103|Module count mismatch error@13";
        const QStringList both{"beam preset", "module count"};
        // The reply "MDN2:MDC3:BEAM1" names module 2 and count 3. A different module gives the
        // beam preset fault row, a different count gives the module count row, and both together
        // give both rows.
        QTest::newRow("matches") << "2"
                                 << "MDN2:MDC3:BEAM1" << 3 << false << false << true << QStringList{} << 0
                                 << QStringList{};
        QTest::newRow("another module") << "1"
                                        << "MDN2:MDC3:BEAM1" << 3 << false << false << true
                                        << QStringList{beamPreset} << 3 << QStringList{"beam preset"};
        QTest::newRow("another module count") << "2"
                                              << "MDN2:MDC3:BEAM1" << 2 << false << false << true
                                              << QStringList{moduleCount} << 3 << QStringList{"module count"};
        QTest::newRow("both") << "1"
                              << "MDN2:MDC3:BEAM1" << 2 << false << false << true
                              << QStringList{beamPreset, moduleCount} << 3 << both;
        // An error shown before is not repeated as a row, but the status stays a fault and the
        // shown set afterwards still holds both.
        QTest::newRow("both, the beam preset error shown already")
            << "1"
            << "MDN2:MDC3:BEAM1" << 2 << true << false << true << QStringList{moduleCount} << 3 << both;
        QTest::newRow("both shown already")
            << "1"
            << "MDN2:MDC3:BEAM1" << 2 << true << true << true << QStringList{} << 3 << both;
        // A fault all the same, but no row says which.
        QTest::newRow("the same module written otherwise")
            << "02"
            << "MDN2:MDC3:" << 3 << false << false << true << QStringList{} << 3 << QStringList{};
        // The pattern is found inside surrounding text, and module 1 with count 3 matches, so
        // there are no rows and the status is 0.
        QTest::newRow("the pattern inside a longer reply")
            << "1"
            << "x MDN1:MDC3:BEAM2 y" << 3 << false << false << true << QStringList{} << 0 << QStringList{};
        // An unrecognised reply gives no rows and status 0, and the incoming shown flags pass
        // through unchanged.
        QTest::newRow("garbage") << "1"
                                 << "garbage" << 3 << true << false << false << QStringList{} << 0
                                 << QStringList{"beam preset"};
        // A missing module number, a missing colon after the count or an empty reply is not
        // recognised.
        QTest::newRow("no module number")
            << "1"
            << "MDN:MDC3:" << 3 << false << false << false << QStringList{} << 0 << QStringList{};
        QTest::newRow("no colon after the count")
            << "1"
            << "MDN1:MDC3" << 3 << false << false << false << QStringList{} << 0 << QStringList{};
        QTest::newRow("empty") << "1"
                               << "" << 3 << false << false << false << QStringList{} << 0 << QStringList{};
    }
    void presetData()
    {
        QFETCH(QString, module);
        QFETCH(QString, reply);
        QFETCH(int, modules);
        QFETCH(bool, beamPresetShown);
        QFETCH(bool, moduleCountShown);
        // The status is fetched rather than checked with QTEST because it is needed again for the
        // fault-row comparison below.
        QFETCH(int, status);
        // The shown flags go in as a brace-initialised PresetErrors, beam preset first, matching
        // the order of the data columns.
        const Decoder::PresetCheck check =
            Decoder::checkPresetData(module, reply, modules, {beamPresetShown, moduleCountShown});
        QTEST(check.isRecognised, "recognised");
        QTEST(describeDecodedRows(check.rows), "rows");
        QCOMPARE(int(check.status), status);
        // A mismatch is a fault row of the card, whether shown now or before.
        QCOMPARE(check.hasFaultRow, status == DeviceStatusInterfaceObject::FaultDetected);
        QTEST(shownNames(check.shown), "shownAfter");
    }
};

VANTOR_TEST_MAIN(TestArrayStatusDecoder)
#include "tst_ArrayStatusDecoder.moc"
