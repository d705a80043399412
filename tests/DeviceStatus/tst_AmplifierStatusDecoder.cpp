/*
 * Checks the rows and overall status that the amplifier decoder derives from a detailed device
 * model. Each case builds a model through quietAmplifier, which starts from four healthy sources
 * and outputs and lets a lambda alter them, then passes it through amplifierRows, which decodes it
 * and turns each row into one text line with describeDecodedRows. The first test pins the exact
 * head and length of a quiet amplifier's rows. The data-driven test checks only that the listed
 * lines are present or absent, plus the status number. The last test pins where clip and limit
 * rows go and that they are not repeated.
 */
#include "DeviceStatus/AmplifierStatusDecoder.h"
#include "TestEnvironment.h"

#include "DecodedRowText.h"

#include <QtTest>

#include <functional>

using Device = DeviceStatusInterfaceObject;

namespace {
// Four sources and four outputs, output n fed by source n, nothing wrong;
// `change` then alters it.
VxqDetailedModel quietAmplifier(const std::function<void(VxqDetailedModel &)> &change = {})
{
    // Every field not set below keeps the model's default; the "nothing read yet" case feeds such
    // a bare model and gets no output section.
    VxqDetailedModel model;
    for (int i = 0; i < 4; ++i) {
        SignalSourceObject source;
        source.index = i;
        source.backupStrategyName = "SignalPresence";
        PriorityObject priority;
        priority.name = QStringLiteral("Analog %1").arg(i + 1);
        source.priorities.append(priority);
        source.selectedPriorityIndex = 0;
        // Each source has exactly one priority and selects it, so the Active Source row under
        // output n reads "Analog n"; setting the index to -1 later empties that row.
        source.isSignalPresent = true;
        model.signalSources.append(source);
        OutputObject output;
        // Routing output i to source i alone gives unnumbered Backup Strategy and Active Source
        // rows; the cases that route two or three sources expect numbered ones.
        output.routedSources = {i};
        output.isSignalPresent = true;
        model.outputs.append(output);
    }
    // Two different temperatures let the head check both conversion rows: 40 C gives 40 * 9 / 5 +
    // 32 = 104 F, and 51 C gives 123.8 F.
    model.temperatureCh1Ch2 = 40;
    model.temperatureCh3Ch4 = 51;
    // The change runs last, so it overrides any default above; an empty std::function is skipped
    // and the quiet model is returned as built.
    if (change)
        change(model);
    return model;
}

// The status is written only when a pointer is given, so a caller that checks rows alone may leave
// it null.
QStringList amplifierRows(const VxqDetailedModel &model, Device::DeviceStatus *status = nullptr)
{
    const DecodedDeviceStatus decoded = AmplifierStatusDecoder::decode(model);
    if (status)
        *status = decoded.status;
    return describeDecodedRows(decoded.rows);
}
} // namespace

class TestAmplifierStatusDecoder : public QObject
{
    Q_OBJECT

private slots:
    void amplifierRowsOfAQuietAmplifier()
    {
        Device::DeviceStatus status;
        const QStringList rows = amplifierRows(quietAmplifier(), &status);
        QCOMPARE(status, Device::Connected);
        // Device rows carry sequence 0 and per-output rows sequence 1; the quiet model shows a
        // green device Warning and Fault, and the expected head stops at the second output's
        // header.
        const QStringList head{"typeIndicator|Standby Status|gray@0",
                               "typeIndicator|Auto Standby (NRG SAVE)|gray@0",
                               "typeText|Amp Temp. CH 1 and CH 2|40C / 104F@0",
                               "typeText|Amp Temp. CH 3 and CH 4|51C / 123.8F@0",
                               "typeIndicator|Warning|green@1",
                               "typeIndicator|Fault|green@1",
                               "typeHeader|Output Channel: 1@1",
                               "typeIndicator|Fault|green@1",
                               "typeText|Backup Strategy|SignalPresence@1",
                               "typeText|Active Source|Analog 1@1",
                               "typeIndicator|Input Source Clip|gray@1",
                               "typeIndicator|Input Source Signal|green@1",
                               "typeIndicator|Output Clip|gray@1",
                               "typeIndicator|Output Limit|gray@1",
                               "typeIndicator|Output Signal|green@1",
                               "typeHeader|Output Channel: 2@1"};
        QCOMPARE(rows.mid(0, head.size()), head);
        // Six device rows (standby, auto standby, two temperatures, warning, fault) plus nine per
        // output, from header to output signal: 6 + 4 * 9 = 42 for four outputs.
        QCOMPARE(rows.size(), 6 + 4 * 9);
    }

    // Each row gives a changed model, the expected status as a plain number, lines that must
    // appear and lines that must not; any line not listed is left unchecked, so a case constrains
    // only what it names.
    void amplifierFindings_data()
    {
        QTest::addColumn<VxqDetailedModel>("model");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Lines shared by many cases. Warning cases expect the green Warning gone and the green
        // Fault kept, while fault cases expect the green Warning kept; the critical fault text
        // comes from two different causes.
        const QString greenFault = "typeIndicator|Fault|green@1";
        const QString greenWarning = "typeIndicator|Warning|green@1";
        const QString firstHeader = "typeHeader|Output Channel: 1@1";
        const QString criticalFault =
            "typeError|Fault: critical hardware fault|red|recoverable only with a power off/on cycle@0";
        QTest::newRow("standby and a blown fuse")
            << quietAmplifier([](VxqDetailedModel &model) {
                   model.standby = 1;
                   model.mains = 4;
               })
            << 5
            << QStringList{"typeIndicator|Standby Status|yellow@0",
                           "typeError|Fault: fuseblown|red|main fuse is blown@0"}
            << QStringList{};
        // mains 7 gives neither a warning nor a fault row, so both green rows stay.
        QTest::newRow("mains 7 adds nothing")
            << quietAmplifier([](VxqDetailedModel &model) { model.mains = 7; }) << 7
            << QStringList{greenFault, greenWarning}
            << QStringList{"typeError|Fault: Power Supply|red|power supply overvoltage operation@0"};
        // The trailing spaces in "Warning: Power Supply " and "Warning: Fan " are part of the
        // expected text, and contains() needs the whole line to match exactly.
        QTest::newRow("mains near overvoltage is a warning")
            << quietAmplifier([](VxqDetailedModel &model) { model.mains = 1; }) << 4
            << QStringList{"typeError|Warning: Power Supply |yellow|power-supply operating near to "
                           "overvoltage "
                           "or overvoltage area@0",
                           greenFault}
            << QStringList{greenWarning};
        QTest::newRow("mains undervoltage is a fault")
            << quietAmplifier([](VxqDetailedModel &model) { model.mains = 2; }) << 3
            << QStringList{"typeError|Fault: Power Supply|red|power supply undervoltage operation@0",
                           greenWarning}
            << QStringList{};
        QTest::newRow("fan stuck") << quietAmplifier([](VxqDetailedModel &model) { model.fan = 2; }) << 4
                                   << QStringList{"typeError|Warning: Fan |yellow|fan is stuck@0", greenFault}
                                   << QStringList{greenWarning};
        QTest::newRow("fan broken")
            << quietAmplifier([](VxqDetailedModel &model) { model.fan = 3; }) << 4
            << QStringList{"typeError|Warning: Fan |yellow|fan is broken, no/low current flowing from fan "
                           "power-supply@0"}
            << QStringList{greenWarning};
        QTest::newRow("generic hardware fault")
            << quietAmplifier([](VxqDetailedModel &model) { model.genericHardwareFault = 2; }) << 3
            << QStringList{criticalFault, greenWarning} << QStringList{};
        QTest::newRow("power supply over temperature")
            << quietAmplifier([](VxqDetailedModel &model) { model.powerSupply = 1; }) << 3
            << QStringList{"typeError|Fault: over temperature|red|power-supply thermal limiter engaged, "
                           "global "
                           "mute could be applied@0"}
            << QStringList{};
        // A thermal limiter on one output shows as a device-level error row at sequence 0, not
        // only under that output's header.
        QTest::newRow("output fault raises the device fault")
            << quietAmplifier([](VxqDetailedModel &model) { model.outputs[2].isThermalLimiting = true; }) << 3
            << QStringList{"typeError|Fault: Thermal Limiter|red|channel thermal limiter engaged, channel "
                           "mute could be applied@0",
                           greenWarning}
            << QStringList{};
        // On the second output, each alarm gives a red error row followed by a text row with the
        // detected impedance; the pilot-tone voltage indicator stays green because only its enable
        // flag is set.
        QTest::newRow("pilot tone and impedance alarms")
            << quietAmplifier([](VxqDetailedModel &model) {
                   OutputObject &output = model.outputs[1];
                   output.isLoadMonitorEnabled = output.isLoadMonitorAlarm = true;
                   output.pilotToneDetectionImpedance = "8.2";
                   output.isPilotToneEnabled = true;
                   output.isNominalImpedanceEnabled = output.isNominalImpedanceAlarm = true;
                   output.detectionNominalImpedance = "3.1";
               })
            << 3
            << QStringList{"typeError|Fault: Pilot Tone Load Alarm|red|Pilot tone load alarm detected@0",
                           "typeText|Detected Pilot Tone Load Impedance|8.2@0",
                           "typeIndicator|Pilot Tone Voltage Alarm|green@0",
                           "typeError|Fault: Nominal Impedance Alarm|red|Nominal impedance alarm detected@0",
                           "typeText|Detected Nominal Impedance|3.1@0"}
            << QStringList{};
        // Here the voltage alarm flag is set as well, so the green voltage indicator must be gone
        // and the detected amplitude shown instead.
        QTest::newRow("pilot tone voltage alarm")
            << quietAmplifier([](VxqDetailedModel &model) {
                   model.outputs[3].isPilotToneEnabled = model.outputs[3].isPilotToneVoltageAlarm = true;
                   model.outputs[3].pilotToneDetection = "-20 dB";
               })
            << 3
            << QStringList{"typeError|Fault: Pilot Tone Voltage Alarm|red|Pilot tone load voltage alarm "
                           "detected@0",
                           "typeText|Detected Pilot Tone Voltage Amplitude|-20 dB@0"}
            << QStringList{"typeIndicator|Pilot Tone Voltage Alarm|green@0"};
        // With energy save enabled, an output in protection gives a red "Warning" error row and
        // turns the Auto Standby indicator yellow, replacing the green device Warning.
        QTest::newRow("energy save protection is a warning")
            << quietAmplifier([](VxqDetailedModel &model) {
                   model.isEnergySaveEnabled = true;
                   model.outputs[0].isProtectionActive = true;
               })
            << 4
            << QStringList{"typeError|Warning|red|NRG Save is enabled, output is in standby@0", greenFault,
                           "typeIndicator|Auto Standby (NRG SAVE)|yellow@0"}
            << QStringList{greenWarning};
        // Protection while in standby gives a Standby fault row, yet the expected status is the
        // same number as in the plain standby case.
        QTest::newRow("protection in standby: a fault, standby all the same")
            << quietAmplifier([](VxqDetailedModel &model) {
                   model.standby = 1;
                   model.outputs[0].isProtectionActive = true;
               })
            << 5
            << QStringList{"typeError|Fault: Standby|red|channel output is turned-off because the device is "
                           "in "
                           "standby@0"}
            << QStringList{};
        // Protection with neither standby nor energy save set falls through to the unknown-reason
        // fault.
        QTest::newRow("protection for no known reason")
            << quietAmplifier([](VxqDetailedModel &model) { model.outputs[0].isProtectionActive = true; })
            << 3
            << QStringList{"typeError|Fault: protection|red|channel output is turned-off for unknown "
                           "reason@0"}
            << QStringList{};
        // Unrecoverable protection on one output yields the same critical fault row as the generic
        // hardware fault.
        QTest::newRow("unrecoverable output protection") << quietAmplifier([](VxqDetailedModel &model) {
            model.outputs[1].isProtectionUnrecoverable = true;
        }) << 3 << QStringList{criticalFault} << QStringList{};
        // With three routed sources, each row gets a 1-based suffix: the second routed source is
        // index 1, so "Active Source: 2" reads "Analog 2".
        QTest::newRow("three routed sources are numbered")
            << quietAmplifier([](VxqDetailedModel &model) {
                   model.outputs[0].routedSources = {0, 1, 2};
               })
            << 7
            << QStringList{"typeText|Backup Strategy: 1|SignalPresence@1",
                           "typeText|Backup Strategy: 3|SignalPresence@1",
                           "typeText|Active Source: 2|Analog 2@1"}
            << QStringList{};
        // Output 3 is routed to sources 2 and 3, so its first numbered Active Source is source
        // index 2, which reads "Analog 3".
        QTest::newRow("two routed sources are numbered")
            << quietAmplifier([](VxqDetailedModel &model) {
                   model.outputs[2].routedSources = {2, 3};
               })
            << 7
            << QStringList{"typeText|Active Source: 1|Analog 3@1",
                           "typeIndicator|Input Source Signal: 2|green@1"}
            << QStringList{};
        // Indexes 9 and -1 match no source and are dropped, leaving one source and therefore the
        // unnumbered row.
        QTest::newRow("a routed source that does not exist is left out")
            << quietAmplifier([](VxqDetailedModel &model) {
                   model.outputs[0].routedSources = {0, 9, -1};
               })
            << 7 << QStringList{"typeText|Backup Strategy|SignalPresence@1"}
            << QStringList{"typeText|Backup Strategy: 1|SignalPresence@1"};
        // The active source has no value, so describeDecodedRows leaves the value part out and the
        // line is only the name and sequence.
        QTest::newRow("no valid selection shows an empty source")
            << quietAmplifier(
                   [](VxqDetailedModel &model) { model.signalSources[0].selectedPriorityIndex = -1; })
            << 7 << QStringList{"typeText|Active Source@1"} << QStringList{};
        // A limiting output shows both the device-level Amplifier Limit and its own Output Limit
        // in red, with no clip row, and replaces the green Warning.
        QTest::newRow("output limit only")
            << quietAmplifier([](VxqDetailedModel &model) { model.outputs[3].isLimiting = true; }) << 4
            << QStringList{"typeIndicator|Amplifier Limit|red@1", "typeIndicator|Output Limit|red@1",
                           greenFault}
            << QStringList{greenWarning, "typeIndicator|Amplifier clip|red@1"};
        // With fewer outputs than sources, or fewer sources than outputs, no output section is
        // made at all and only the device rows remain.
        QTest::newRow("three outputs: device rows only")
            << quietAmplifier([](VxqDetailedModel &model) { model.outputs.removeLast(); }) << 7
            << QStringList{greenFault, greenWarning} << QStringList{firstHeader};
        QTest::newRow("three sources: device rows only")
            << quietAmplifier([](VxqDetailedModel &model) { model.signalSources.removeLast(); }) << 7
            << QStringList{greenFault, greenWarning} << QStringList{firstHeader};
        // A default model reads 0 C, which converts to 32 F, and having no outputs it has no
        // output section.
        QTest::newRow("nothing read yet")
            << VxqDetailedModel() << 7
            << QStringList{"typeText|Amp Temp. CH 1 and CH 2|0C / 32F@0", greenFault, greenWarning}
            << QStringList{firstHeader};
        // -10 C converts to -10 * 9 / 5 + 32 = 14 F, so negative temperatures are not clamped.
        QTest::newRow("below freezing")
            << quietAmplifier([](VxqDetailedModel &model) { model.temperatureCh3Ch4 = -10; }) << 7
            << QStringList{"typeText|Amp Temp. CH 3 and CH 4|-10C / 14F@0"} << QStringList{};
    }
    // Checks each listed line by membership only, printing the full row list on failure, then
    // compares the status cast to int with the data column.
    void amplifierFindings()
    {
        QFETCH(VxqDetailedModel, model);
        Device::DeviceStatus status;
        const QStringList rows = amplifierRows(model, &status);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        for (const QString &row : present)
            QVERIFY2(rows.contains(row), qPrintable(row + "\n in \n" + rows.join('\n')));
        for (const QString &row : absent)
            QVERIFY2(!rows.contains(row), qPrintable(row + "\n in \n" + rows.join('\n')));
        QTEST(int(status), "status");
    }

    // Clip and limit rows go above the first output, limit first; the
    // device's green "Fault" stays above them.
    void amplifierClipAndLimitRows()
    {
        VxqDetailedModel model = quietAmplifier();
        model.outputs[1].isClipping = true;
        model.outputs[2].isLimiting = true;
        model.signalSources[3].isSignalClipping = true;
        Device::DeviceStatus status;
        const QStringList rows = amplifierRows(model, &status);
        QCOMPARE(status, Device::WarningDetected);
        // Rows 0 to 3 are standby, auto standby and the two temperatures; index 4 must be the
        // green Fault, followed by limit, then clip, then the first output header.
        QCOMPARE(rows.mid(4, 4),
                 QStringList({"typeIndicator|Fault|green@1", "typeIndicator|Amplifier Limit|red@1",
                              "typeIndicator|Amplifier clip|red@1", "typeHeader|Output Channel: 1@1"}));
        // The second output clipping and the fourth source clipping together still give a single
        // Amplifier clip row.
        QCOMPARE(rows.count("typeIndicator|Amplifier clip|red@1"), 1);
        // The clip and limit rows take the place of the green Warning row.
        QVERIFY(!rows.contains("typeIndicator|Warning|green@1"));
    }
};

VANTOR_TEST_MAIN(TestAmplifierStatusDecoder)
#include "tst_AmplifierStatusDecoder.moc"
