/*
 * Turns one amplifier's detailed model into the rows of its status card and an overall status.
 * AmplifierCard first adds the device rows. Then, only for a model with four sources and four
 * outputs, it adds each output's rows. Clip and limit found along the way, and green Fault and
 * Warning indicators when neither was found, are inserted as summary rows at the position recorded
 * after the device rows. Fault and warning flags set while rows are added pick the overall status,
 * and standby outranks both.
 */
#include "DeviceStatus/AmplifierStatusDecoder.h"

using Device = DeviceStatusInterfaceObject;
using Row = DeviceStatusInterfaceFeatureDisplayObject;

namespace AmplifierStatusDecoder {
namespace {

// An amplifier's rows carry 0 (plain rows) or 1 (summary and channel rows).
const Row::FeatureSequenceNumbers PlainRow = Row::FeatureSequenceNumbers(0);
const Row::FeatureSequenceNumbers ChannelRow = Row::FeatureSequenceNumbers(1);

// The card of one amplifier while it is put together: the summary rows
// (clip, limit, fault, warning) go in between the device rows and the
// first output's rows.
class AmplifierCard
{
public:
    explicit AmplifierCard(const VxqDetailedModel &model) : m_model(model) {}

    DecodedDeviceStatus decode()
    {
        addDeviceRows();
        // Records where the summary rows go: right after the device rows and before any output
        // header.
        m_summaryPosition = m_rows.size();
        // A model with any other number of sources or outputs gets no output rows, only the device
        // and summary rows.
        if (m_model.signalSources.size() == 4 && m_model.outputs.size() == 4) {
            for (int channel = 0; channel < m_model.outputs.size(); ++channel)
                addOutputRows(channel);
        }
        // The green indicators appear only when no fault or warning was found. Each summary row
        // goes in at the same position, so the later one sits above. For example, no problems
        // gives Warning above Fault, and a clip without a fault gives Fault above Amplifier clip.
        if (!m_fault)
            addSummaryRow(QStringLiteral("Fault"));
        if (!m_warning)
            addSummaryRow(QStringLiteral("Warning"));

        DecodedDeviceStatus decoded;
        decoded.rows = m_rows;
        // The rows are the same whatever the status. For example, a blown fuse during standby
        // still shows its fault row, but the status is Standby.
        if (m_model.standby != 0)
            decoded.status = Device::Standby; // whatever else it finds
        else if (m_fault)
            decoded.status = Device::FaultDetected;
        else if (m_warning)
            decoded.status = Device::WarningDetected;
        else
            decoded.status = Device::Connected;
        return decoded;
    }

private:
    void add(const DecodedStatusRow &row) { m_rows.append(row); }
    // Above the summary rows added before it.
    void addSummaryRow(const QString &name, Row::IndicatorDisplayColor color = Row::Green)
    {
        // Inserting at the fixed position instead of appending keeps summary rows between the
        // device rows and the first output header, even after output rows were added.
        m_rows.insert(m_summaryPosition, DecodedStatusRow::indicator(name, color, ChannelRow));
    }
    void addWarning(const QString &name, const QString &text)
    {
        add(DecodedStatusRow::error(name, Row::Yellow, QString(), text, PlainRow));
        // Setting the flag removes the green Warning indicator and gives WarningDetected unless a
        // fault or standby outranks it.
        m_warning = true;
    }
    // A fault row of the device or of an output.
    void addFaultRow(const QString &name, const QString &text)
    {
        // Leaves m_fault alone: output faults are gathered by addOutputFaultRows and raised to the
        // device by addOutputRows.
        add(DecodedStatusRow::error(name, Row::Red, QString(), text, PlainRow));
    }
    void addFault(const QString &name, const QString &text)
    {
        addFaultRow(name, text);
        m_fault = true;
    }
    void addClip()
    {
        // Only the first clip anywhere on the card adds the summary row, but every clip sets the
        // warning flag.
        if (!m_clipAdded)
            addSummaryRow(QStringLiteral("Amplifier clip"), Row::Red);
        m_clipAdded = true;
        m_warning = true;
    }
    void addLimit()
    {
        if (!m_limitAdded)
            addSummaryRow(QStringLiteral("Amplifier Limit"), Row::Red);
        m_limitAdded = true;
        m_warning = true;
    }

    void addDeviceRows()
    {
        add(DecodedStatusRow::indicator(QStringLiteral("Standby Status"),
                                        m_model.standby != 0 ? Row::Yellow : Row::Gray, PlainRow));
        add(DecodedStatusRow::indicator(QStringLiteral("Auto Standby (NRG SAVE)"),
                                        m_model.isEnergySaveEnabled ? Row::Yellow : Row::Gray, PlainRow));
        add(DecodedStatusRow::temperature(QStringLiteral("Amp Temp. CH 1 and CH 2"),
                                          m_model.temperatureCh1Ch2, PlainRow));
        add(DecodedStatusRow::temperature(QStringLiteral("Amp Temp. CH 3 and CH 4"),
                                          m_model.temperatureCh3Ch4, PlainRow));
        // Mains code 1 is a warning, codes 2 to 4 are faults, and any other value adds no row.
        switch (m_model.mains) {
        case 1:
            addWarning(QStringLiteral("Warning: Power Supply "),
                       QStringLiteral("power-supply operating near to overvoltage or overvoltage area"));
            break;
        case 2:
            addFault(QStringLiteral("Fault: Power Supply"),
                     QStringLiteral("power supply undervoltage operation"));
            break;
        case 3:
            addFault(QStringLiteral("Fault: Power Supply"),
                     QStringLiteral("power supply overvoltage operation"));
            break;
        case 4:
            addFault(QStringLiteral("Fault: fuseblown"), QStringLiteral("main fuse is blown"));
            break;
        default:
            break;
        }
        // Each listed fan code is a warning only; none sets the fault flag.
        switch (m_model.fan) {
        case 1:
            addWarning(QStringLiteral("Warning: Fan "), QStringLiteral("fan control is short-circuited"));
            break;
        case 2:
            addWarning(QStringLiteral("Warning: Fan "), QStringLiteral("fan is stuck"));
            break;
        case 3:
            addWarning(QStringLiteral("Warning: Fan "),
                       QStringLiteral("fan is broken, no/low current flowing from fan power-supply"));
            break;
        default:
            break;
        }
        // Any non-zero value counts here, while the thermal fault below needs a power-supply value
        // of exactly 1.
        if (m_model.genericHardwareFault != 0)
            addFault(QStringLiteral("Fault: critical hardware fault"),
                     QStringLiteral("recoverable only with a power off/on cycle"));
        if (m_model.powerSupply == 1)
            addFault(QStringLiteral("Fault: over temperature"),
                     QStringLiteral("power-supply thermal limiter engaged, global mute could be applied"));
    }

    // An alarm the output watches: a fault with the detected value, or a
    // green indicator. Returns whether it is a fault.
    bool addAlarmRows(bool isEnabled, bool isAlarm, const QString &alarm, const QString &alarmText,
                      const QString &detected, const QString &detectedValue)
    {
        // A disabled monitor adds no row and never counts as a fault.
        if (!isEnabled)
            return false;
        if (!isAlarm) {
            add(DecodedStatusRow::indicator(alarm, Row::Green, PlainRow));
            return false;
        }
        // A fault adds two rows: the fault with its text, then the detected value as a text row.
        // The caller decides what the fault means for the device.
        addFaultRow(QStringLiteral("Fault: ") + alarm, alarmText);
        add(DecodedStatusRow::text(detected, detectedValue, PlainRow));
        return true;
    }

    // Returns whether the output has a fault.
    bool addOutputFaultRows(const OutputObject &output)
    {
        bool outputFault = false;
        // Gathers this output's faults locally so that the caller can choose between raising the
        // device fault and adding a green Fault indicator.
        auto fault = [&](const QString &name, const QString &text) {
            addFaultRow(name, text);
            outputFault = true;
        };
        if (output.isThermalLimiting)
            fault(QStringLiteral("Fault: Thermal Limiter"),
                  QStringLiteral("channel thermal limiter engaged, channel mute could be applied"));
        if (addAlarmRows(
                output.isLoadMonitorEnabled, output.isLoadMonitorAlarm,
                QStringLiteral("Pilot Tone Load Alarm"), QStringLiteral("Pilot tone load alarm detected"),
                QStringLiteral("Detected Pilot Tone Load Impedance"), output.pilotToneDetectionImpedance))
            outputFault = true;
        if (addAlarmRows(output.isPilotToneEnabled, output.isPilotToneVoltageAlarm,
                         QStringLiteral("Pilot Tone Voltage Alarm"),
                         QStringLiteral("Pilot tone load voltage alarm detected"),
                         QStringLiteral("Detected Pilot Tone Voltage Amplitude"), output.pilotToneDetection))
            outputFault = true;
        if (addAlarmRows(output.isNominalImpedanceEnabled, output.isNominalImpedanceAlarm,
                         QStringLiteral("Nominal Impedance Alarm"),
                         QStringLiteral("Nominal impedance alarm detected"),
                         QStringLiteral("Detected Nominal Impedance"), output.detectionNominalImpedance))
            outputFault = true;
        // Protection with energy save on is a warning, even when the device is also in standby.
        // Standby alone makes it a fault, and neither makes it an unknown-cause fault.
        if (output.isProtectionActive) {
            if (m_model.isEnergySaveEnabled) {
                add(DecodedStatusRow::error(QStringLiteral("Warning"), Row::Red, QString(),
                                            QStringLiteral("NRG Save is enabled, output is in standby"),
                                            PlainRow));
                m_warning = true;
            } else if (m_model.standby != 0) {
                fault(QStringLiteral("Fault: Standby"),
                      QStringLiteral("channel output is turned-off because the device is in standby"));
            } else {
                fault(QStringLiteral("Fault: protection"),
                      QStringLiteral("channel output is turned-off for unknown reason"));
            }
        }
        if (output.isProtectionUnrecoverable)
            fault(QStringLiteral("Fault: critical hardware fault"),
                  QStringLiteral("recoverable only with a power off/on cycle"));
        return outputFault;
    }

    void addSourceRows(const OutputObject &output)
    {
        const QList<const SignalSourceObject *> sources = m_model.routedSources(output);
        // Names get a 1-based number only when two or more sources are routed. For example, the
        // second of two gives "Active Source: 2".
        const bool numbered = sources.size() >= 2;
        for (int i = 0; i < sources.size(); ++i) {
            const SignalSourceObject *source = sources.at(i);
            auto name = [&](const QString &base) {
                return numbered ? base + QStringLiteral(": ") + QString::number(i + 1) : base;
            };
            // Without a selected priority, the Active Source row shows empty text.
            const PriorityObject *priority = source->pSelectedPriority();
            add(DecodedStatusRow::text(name(QStringLiteral("Backup Strategy")), source->backupStrategyName,
                                       ChannelRow));
            add(DecodedStatusRow::text(name(QStringLiteral("Active Source")),
                                       priority ? priority->name : QString(), ChannelRow));
            add(DecodedStatusRow::indicator(name(QStringLiteral("Input Source Clip")),
                                            source->isSignalClipping ? Row::Red : Row::Gray, ChannelRow));
            add(DecodedStatusRow::indicator(name(QStringLiteral("Input Source Signal")),
                                            source->isSignalPresent ? Row::Green : Row::Gray, ChannelRow));
            // A clipping input also raises the card's clip summary row and warning flag.
            if (source->isSignalClipping)
                addClip();
        }
    }

    void addOutputRows(int channel)
    {
        const OutputObject &output = m_model.outputs.at(channel);
        add(DecodedStatusRow::header(QStringLiteral("Output Channel: ") + QString::number(channel + 1),
                                     ChannelRow));
        // Each output shows either its fault rows or a green Fault indicator under its header.
        // Green alarm indicators of enabled monitors appear in both cases.
        if (addOutputFaultRows(output))
            m_fault = true; // an output fault is a fault of the device as well
        else
            add(DecodedStatusRow::indicator(QStringLiteral("Fault"), Row::Green, ChannelRow));
        addSourceRows(output);
        add(DecodedStatusRow::indicator(QStringLiteral("Output Clip"),
                                        output.isClipping ? Row::Red : Row::Gray, ChannelRow));
        // Output clip and limit feed the same once-only summary rows as input clip, and each sets
        // the warning flag.
        if (output.isClipping)
            addClip();
        add(DecodedStatusRow::indicator(QStringLiteral("Output Limit"),
                                        output.isLimiting ? Row::Red : Row::Gray, ChannelRow));
        if (output.isLimiting)
            addLimit();
        add(DecodedStatusRow::indicator(QStringLiteral("Output Signal"),
                                        output.isSignalPresent ? Row::Green : Row::Gray, ChannelRow));
    }

    const VxqDetailedModel &m_model;
    QList<DecodedStatusRow> m_rows;
    int m_summaryPosition = 0;
    bool m_fault = false;
    bool m_warning = false;
    bool m_clipAdded = false;
    bool m_limitAdded = false;
};

} // namespace

// A fresh card is built for each call, so flags and rows never carry over from one model to the
// next.
DecodedDeviceStatus decode(const VxqDetailedModel &model)
{
    return AmplifierCard(model).decode();
}

} // namespace AmplifierStatusDecoder
