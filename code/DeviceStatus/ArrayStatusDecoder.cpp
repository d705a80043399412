/*
 * Turns a loudspeaker array's replies, each tagged with a request type, into status rows and the
 * statuses they report. decodeModuleReplies walks every module answer of one refresh: types 21 to
 * 32 feed each module's hottest temperature, 9 to 11 are faults, 12 to 14 are warnings, 15 to 17
 * are driver-fault words and 18 to 20 are firmware versions. After that loop it adds the
 * temperature rows, temperature warnings and faults derived from those readings, green all-clear
 * rows and the firmware row. decodeDeviceReply handles single answers to the array's own requests.
 * checkPresetData compares one module's stored preset header with what was expected, and passes
 * the preset errors already shown from one call to the next.
 */
#include "DeviceStatus/ArrayStatusDecoder.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using Device = DeviceStatusInterfaceObject;
using Row = DeviceStatusInterfaceFeatureDisplayObject;

namespace ArrayStatusDecoder {

// decodeModuleReplies compares each type 18 to 20 reply against this with
// isFirmwareVersionOlderThan to set isOldFirmware.
const QString NewQueryFirmwareVersion = QStringLiteral("1.56");

namespace {
const QString InvalidCodeText = QStringLiteral("Please connect to Vantor Designer for more info");

QString faultText(const QString &code)
{
    // Built once on first use; value() gives an empty string for an unknown code, which
    // addFaultOrWarningRow treats as an invalid response.
    static const QHash<QString, QString> texts{
        {"1101", "Amp board detected driver failure"},
        {"1102", "Module count has decreased at least once after booting"},
        {"1103", "Beam preset in use has desired module count different from current active module count"},
        {"1104", "Temperature Fault (over 95 degree Celsius)"},
        {"1105", "Bad amp board connection (internal flat cable)"},
        {"1201", "The loudspeaker has fewer modules connected than it had when the presets were stored"},
        {"1202", "The loudspeaker has more modules connected than it had when the presets were stored"},
        {"1203", "The loudspeaker modules appear to have been rearranged since the presets were stored"},
        {"1204",
         "The loudspeaker modules have mismatched presets and appear to have come from different arrays"}};
    return texts.value(code);
}

QString warningText(const QString &code)
{
    static const QHash<QString, QString> texts{{"18", "Amplifier exceeds clip level"},
                                               {"19", "Amplifier exceeds limit level"},
                                               {"20", "Temperature Warning (80-95 degree Celsius)"}};
    return texts.value(code);
}

// The module (1 to 3) whose temperature a request type asks for, else 0.
int temperatureModule(int type)
{
    // Four request types per module, so for example type 27 gives (27 - 21) / 4 + 1 = 2, and types
    // 29 to 32 give module 3.
    if (type >= 21 && type <= 32)
        return (type - 21) / 4 + 1;
    return 0;
}

QString firstWord(const QString &text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    // With no blank the whole text is the word: "18 dB" gives "18", and "18" stays "18".
    return blank < 0 ? text : text.left(blank);
}

// A fault or warning code a module reports: a row unless it is "0".
bool addFaultOrWarningRow(DecodedDeviceStatus &decoded, int moduleIndex, bool isFault, const QString &code)
{
    // "0" means nothing to report; returning false tells the caller no row was added.
    if (code == QLatin1String("0"))
        return false;
    QString shownCode = code;
    QString text = isFault ? faultText(code) : warningText(code);
    // An unknown code still counts as a fault or warning, but it is shown with a prefix and the
    // generic text.
    if (text.isEmpty()) {
        shownCode = QStringLiteral("API Invalid response ") + code;
        text = InvalidCodeText;
    }
    // Faults and warnings differ only in reported status, colour (Red or Yellow) and sequence
    // slot.
    if (isFault) {
        decoded.report(Device::FaultDetected);
        decoded.rows.append(
            DecodedStatusRow::error(QStringLiteral("Fault at Module: ") + QString::number(moduleIndex),
                                    Row::Red, shownCode, text, Row::SeqFaultRows));
    } else {
        decoded.report(Device::WarningDetected);
        decoded.rows.append(
            DecodedStatusRow::error(QStringLiteral("Warning at Module: ") + QString::number(moduleIndex),
                                    Row::Yellow, shownCode, text, Row::SeqWarningRows));
    }
    return true;
}

void addAudioLevelRows(DecodedDeviceStatus &decoded, const QString &reply)
{
    // Only the first word of the reply decides the rows. "18" means clip, "19" means limit, "1"
    // means signal and "0" means no signal. Any other word adds only the two gray clip and limit
    // rows.
    const QString word = firstWord(reply);
    auto add = [&](const QString &name, Row::IndicatorDisplayColor color,
                   Row::FeatureSequenceNumbers sequence) {
        decoded.rows.append(DecodedStatusRow::indicator(name, color, sequence));
    };
    // A clip or a limit also implies signal presence, so a green Signal Presence row is added
    // here, and the "1" or "0" branch below cannot add a second one.
    if (word == QLatin1String("18")) {
        decoded.report(Device::WarningDetected);
        add(QStringLiteral("Amplifier Clip"), Row::Red, Row::SeqAmplifierClipAndLimit);
        add(QStringLiteral("Signal Presence"), Row::Green, Row::SeqSignalPresence);
    } else {
        add(QStringLiteral("Amplifier Clip"), Row::Gray, Row::SeqAmplifierClipAndLimit);
    }
    if (word == QLatin1String("19")) {
        decoded.report(Device::WarningDetected);
        add(QStringLiteral("Amplifier Limit"), Row::Orange, Row::SeqAmplifierClipAndLimit);
        add(QStringLiteral("Signal Presence"), Row::Green, Row::SeqSignalPresence);
    } else {
        add(QStringLiteral("Amplifier Limit"), Row::Gray, Row::SeqAmplifierClipAndLimit);
    }
    if (word == QLatin1String("1"))
        add(QStringLiteral("Signal Presence"), Row::Green, Row::SeqSignalPresence);
    else if (word == QLatin1String("0"))
        add(QStringLiteral("Signal Presence"), Row::Gray, Row::SeqSignalPresence);
}
} // namespace

bool isFirmwareVersionOlderThan(const QString &version, const QString &reference)
{
    // Each dot-separated part must be a non-negative integer. toLongLong accepts a leading '+', so
    // that case is rejected explicitly. An empty text, or an empty part as in "1..2", sets ok to
    // false.
    auto parts = [](const QString &text, bool &ok) {
        QList<qlonglong> numbers;
        ok = !text.isEmpty();
        for (const QString &part : text.split(QLatin1Char('.'))) {
            bool partOk = false;
            const qlonglong number = part.toLongLong(&partOk);
            if (!partOk || number < 0 || part.startsWith(QLatin1Char('+'))) {
                ok = false;
                break;
            }
            numbers.append(number);
        }
        return numbers;
    };
    bool versionOk = false;
    bool referenceOk = false;
    const QList<qlonglong> mine = parts(version, versionOk);
    const QList<qlonglong> theirs = parts(reference, referenceOk);
    // A text that is no version ("nan", "") is unknown, not older.
    if (!versionOk)
        return false;
    // The shorter list is padded with zeros. "1.5" against "1.56" compares 5 with 56 and is older.
    // "1.56.0" equals "1.56" and is not older. "1.10" against "1.9" compares 10 with 9 and is not
    // older.
    const int count = std::max(mine.size(), theirs.size());
    for (int i = 0; i < count; ++i) {
        const qlonglong a = i < mine.size() ? mine.at(i) : 0;
        const qlonglong b = i < theirs.size() ? theirs.at(i) : 0;
        if (a != b)
            return a < b;
    }
    // Equal versions are not older.
    return false;
}

ModuleStatus decodeModuleReplies(const QList<ModuleReply> &replies)
{
    ModuleStatus decoded;
    bool warningRow = false;
    bool driverFault = false;
    // These flags record whether any module already reported code 20 or 1104 itself. If so, the
    // temperature rows derived after the loop are not added again.
    bool reportedWarning20 = false;
    bool reportedFault1104 = false;
    // Hottest reading per module, indexed by module minus one. A value of 0 means no positive
    // reading arrived, and that module gets no temperature row.
    int highest[3] = {0, 0, 0};
    QString version;

    for (const ModuleReply &answer : replies) {
        // A failed answer adds no row. It only reports DeviceUnreachable when its error text maps
        // to that status; other errors are dropped.
        if (!answer.errorText.isEmpty()) {
            if (Device::getDeviceStatusForErrorResponse(answer.errorText) == Device::DeviceUnreachable)
                decoded.report(Device::DeviceUnreachable);
            continue;
        }
        const QString &reply = answer.reply;
        const int type = answer.requestType;
        if (const int temperatureOf = temperatureModule(type)) {
            bool ok = false;
            const int celsius = reply.toInt(&ok, 10);
            // Non-numeric replies are ignored. Across the four amplifier requests of a module only
            // the maximum is kept.
            if (ok && celsius > highest[temperatureOf - 1])
                highest[temperatureOf - 1] = celsius;
        } else if (type >= 9 && type <= 11) {
            if (addFaultOrWarningRow(decoded, answer.moduleIndex, true, reply))
                decoded.hasFaultRow = true;
            if (reply == QLatin1String("1104"))
                reportedFault1104 = true;
        } else if (type >= 12 && type <= 14) {
            if (addFaultOrWarningRow(decoded, answer.moduleIndex, false, reply))
                warningRow = true;
            if (reply == QLatin1String("20"))
                reportedWarning20 = true;
        } else if (type >= 18 && type <= 20) {
            // Only a type 18 answer supplies the shown version, but an old version in any of types
            // 18 to 20 sets isOldFirmware.
            if (type == 18)
                version = firstWord(reply);
            if (isFirmwareVersionOlderThan(firstWord(reply), NewQueryFirmwareVersion))
                decoded.isOldFirmware = true;
        } else if (type >= 15 && type <= 17) {
            // Any driver-fault word other than the all-zero one adds a red row for that answer's
            // module.
            if (reply != QLatin1String("0x00000000")) {
                decoded.rows.append(DecodedStatusRow::indicator(QStringLiteral("Driver Fault at Module: ") +
                                                                    QString::number(answer.moduleIndex),
                                                                Row::Red, Row::SeqDriverFaults));
                driverFault = true;
            }
        }
    }
    // Temperature rows come after the loop in module order, and each takes the sequence slot
    // offset from SeqTemperatureModule1 by its index.
    for (int i = 0; i < 3; ++i) {
        if (highest[i] > 0)
            decoded.rows.append(
                DecodedStatusRow::temperature(QStringLiteral("Module %1 Temperature").arg(i + 1), highest[i],
                                              Row::FeatureSequenceNumbers(Row::SeqTemperatureModule1 + i)));
    }
    for (int i = 0; i < 3; ++i) {
        // From 80 to 95 inclusive is a warning and above 95 is a fault: a reading of 95 warns and
        // 96 faults. A module's own code 20 on any module suppresses every derived warning row.
        if (highest[i] >= 80 && highest[i] <= 95 && !reportedWarning20) {
            warningRow = true;
            decoded.report(Device::WarningDetected);
            decoded.rows.append(DecodedStatusRow::error(
                QStringLiteral("Warning at Module: ") + QString::number(i + 1), Row::Yellow,
                QStringLiteral("20"), warningText(QStringLiteral("20")), Row::SeqTemperatureWarning));
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (highest[i] > 95 && !reportedFault1104) {
            decoded.hasFaultRow = true;
            decoded.report(Device::FaultDetected);
            decoded.rows.append(DecodedStatusRow::error(
                QStringLiteral("Fault at Module: ") + QString::number(i + 1), Row::Red,
                QStringLiteral("1104"), faultText(QStringLiteral("1104")), Row::SeqTemperatureFault));
        }
    }
    // The green Warning and Driver Faults rows appear only when nothing of that kind was found,
    // including derived temperature warnings.
    if (!warningRow)
        decoded.rows.append(
            DecodedStatusRow::indicator(QStringLiteral("Warning"), Row::Green, Row::SeqWarningRows));
    if (!driverFault)
        decoded.rows.append(
            DecodedStatusRow::indicator(QStringLiteral("Driver Faults"), Row::Green, Row::SeqDriverFaults));
    // The version stays empty when no type 18 answer arrived.
    if (decoded.isOldFirmware)
        decoded.rows.append(DecodedStatusRow::textWithWarning(QStringLiteral("Firmware Version"), version,
                                                              QStringLiteral("Firmaware update recommended"),
                                                              Row::SeqFirmwareVersion));
    else
        decoded.rows.append(
            DecodedStatusRow::text(QStringLiteral("Firmware Version"), version, Row::SeqFirmwareVersion));
    return decoded;
}

DecodedDeviceStatus decodeDeviceReply(int requestType, const QString &reply, const QString &errorText)
{
    DecodedDeviceStatus decoded;
    // A failed device request reports RestartRequired instead of DeviceUnreachable; other error
    // statuses pass through. No rows are added.
    if (!errorText.isEmpty()) {
        const Device::DeviceStatus status = Device::getDeviceStatusForErrorResponse(errorText);
        decoded.report(status == Device::DeviceUnreachable ? Device::RestartRequired : status);
        return decoded;
    }
    // Request types not listed here add nothing, leaving an empty, status-free result.
    switch (requestType) {
    case 2:
        addAudioLevelRows(decoded, reply);
        break;
    case 3:
    case 5:
        decoded.rows.append(DecodedStatusRow::text(QStringLiteral("Active Input Priority"), reply,
                                                   Row::SeqActiveInputPriority));
        break;
    case 4:
        decoded.rows.append(DecodedStatusRow::text(
            QStringLiteral("Backup strategy Input Mode"),
            reply == QLatin1String("FORCE") ? reply : QStringLiteral("Signal presence"),
            Row::SeqBackupStrategyInputMode));
        break;
    case 6: {
        // Every reply but "0", the empty reply included, counts as standby and reports Standby.
        const bool standby = reply != QLatin1String("0");
        decoded.rows.append(DecodedStatusRow::indicator(
            QStringLiteral("Standby Status"), standby ? Row::Yellow : Row::Gray, Row::SeqStandbyStatus));
        if (standby)
            decoded.report(Device::Standby);
        break;
    }
    case 7:
        decoded.rows.append(DecodedStatusRow::text(QStringLiteral("Auto-Standby"),
                                                   reply == QLatin1String("0") ? QStringLiteral("Disabled")
                                                                               : QStringLiteral("Enabled"),
                                                   Row::SeqAutoStandby));
        break;
    case 33:
        // An empty description adds no preset row.
        if (!reply.isEmpty())
            decoded.rows.append(DecodedStatusRow::text(QStringLiteral("Currently Active Preset"), reply,
                                                       Row::SeqCurrentPreset));
        break;
    default:
        break;
    }
    return decoded;
}

PresetCheck checkPresetData(const QString &moduleNumber, const QString &reply, int moduleCount,
                            PresetErrors shown)
{
    PresetCheck check;
    check.shown = shown;
    // Compiled once and not anchored, so the header may sit anywhere in the reply. "MDN2:MDC3:..."
    // captures "2" and 3.
    static const QRegularExpression pattern(QStringLiteral("MDN(\\d+):MDC(\\d+):"));
    const QRegularExpressionMatch match = pattern.match(reply);
    // An unrecognised reply leaves isRecognised false, adds no rows and returns shown unchanged.
    if (!match.hasMatch())
        return check;
    check.isRecognised = true;
    const QString mdn = match.captured(1);
    const int mdc = match.captured(2).toInt();
    // The module number is compared as text here. The count is compared as a number.
    if (moduleNumber == mdn && mdc == moduleCount)
        return check;
    check.report(Device::FaultDetected);
    // Each error row is added only if an earlier call has not already shown it; the updated flags
    // go back in check.shown.
    if (moduleNumber.toInt() != mdn.toInt() && !check.shown.beamPreset) {
        check.rows.append(DecodedStatusRow::error(QStringLiteral("Fault"), Row::Red, QStringLiteral("1201"),
                                                  QStringLiteral("Beam Preset Error"), Row::SeqFaultRows));
        check.shown.beamPreset = true;
    }
    if (moduleCount != mdc && !check.shown.moduleCount) {
        check.rows.append(DecodedStatusRow::error(QStringLiteral("Fault"), Row::Red, QStringLiteral("1103"),
                                                  QStringLiteral("Module count mismatch error"),
                                                  Row::SeqFaultRows));
        check.shown.moduleCount = true;
    }
    // This is set whenever a mismatch was found, even when both errors were already shown and this
    // call added no row.
    check.hasFaultRow = true;
    return check;
}

} // namespace ArrayStatusDecoder
