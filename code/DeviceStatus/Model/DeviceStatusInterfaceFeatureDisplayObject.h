#pragma once

#include <QObject>
#include <QString>

// One display row of a device card: an indicator, a text, an error, a
// warning or a header. The device object that made it is its parent.
class DeviceStatusInterfaceFeatureDisplayObject : public QObject
{
    Q_OBJECT

public:
    enum DisplayType { TypeIndicator = 0, TypeText = 1, TypeError = 2, TypeWarning = 3, TypeHeader = 4 };
    enum IndicatorDisplayColor { Red = 0, Orange = 1, Yellow = 2, Gray = 3, Green = 4 };
    // Sort keys of an array's rows (7 and 12 are unused); an amplifier's rows
    // carry 0 or 1 and keep their creation order.
    enum FeatureSequenceNumbers {
        SeqFirmwareVersion = 0,
        SeqStandbyStatus = 1,
        SeqAutoStandby = 2,
        SeqCurrentPreset = 3,
        SeqBackupStrategyInputMode = 4,
        SeqActiveInputPriority = 5,
        SeqSignalPresence = 6,
        SeqAmplifierClipAndLimit = 8,
        SeqTemperatureModule1 = 9,
        SeqTemperatureModule2 = 10,
        SeqTemperatureModule3 = 11,
        SeqFaultRows = 13,
        SeqTemperatureFault = 14,
        SeqWarningRows = 15,
        SeqTemperatureWarning = 16,
        SeqDriverFaults = 17
    };

    explicit DeviceStatusInterfaceFeatureDisplayObject(QObject *parent = nullptr);

    void setDisplayType(int type) { m_displayType = type; }
    int getDisplayType() const { return m_displayType; }
    // "typeIndicator", "typeText", "typeError", "typeWarning", "typeHeader".
    QString getItemDisplayType() const;

    void setDisplayName(const QString &name) { m_displayName = name; }
    QString getDisplayName() const { return m_displayName; }
    void setDisplayValue(const QString &value) { m_displayValue = value; }
    QString getDisplayValue() const { return m_displayValue; }

    void setIndicatorColor(IndicatorDisplayColor color) { m_indicatorColor = color; }
    IndicatorDisplayColor getIndicatorColor() const { return m_indicatorColor; }
    // "red", "orange", "yellow", "gray", "green"; "black" for anything else.
    QString getIndicatorColorValue() const;

    void setErrorCode(const QString &code) { m_errorCode = code; }
    QString getErrorCode() const { return m_errorCode; }
    void setSequenceNumber(FeatureSequenceNumbers number) { m_sequenceNumber = number; }
    FeatureSequenceNumbers getSequenceNumber() const { return m_sequenceNumber; }
    void setErrorDisplayValue(const QString &value) { m_errorDisplayValue = value; }
    QString getErrorDisplayValue() const { return m_errorDisplayValue; }

private:
    int m_displayType = TypeIndicator;
    QString m_displayName;
    QString m_displayValue;
    IndicatorDisplayColor m_indicatorColor = Gray;
    QString m_errorCode;
    FeatureSequenceNumbers m_sequenceNumber = SeqFirmwareVersion;
    QString m_errorDisplayValue;
};
