#pragma once

#include "DeviceStatus/Model/DeviceStatusInterfaceFeatureDisplayObject.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class DeviceStatusInterfaceKA24ModuleObject;
class PProtocol;
class TText;
struct DecodedDeviceStatus;
struct DecodedStatusRow;

// One device of the status dashboard: a loudspeaker array or a networked
// amplifier. The model creates one per listed chassis, with the chassis as
// its parent, and fills in how to reach and how to name the device.
//
// A refresh asks the device through its protocol, has the replies decoded
// into display rows (ArrayStatusDecoder, AmplifierStatusDecoder) and merges
// what they report into one overall status. Every refresh ends, once, with
// interfaceObjectDataReady(): with the device's data, with a failure, or at
// the refresh deadline (the device then reads unreachable). Replies that
// come after the end are dropped.
class DeviceStatusInterfaceObject : public QObject
{
    Q_OBJECT

public:
    using IndicatorDisplayColor = DeviceStatusInterfaceFeatureDisplayObject::IndicatorDisplayColor;
    using FeatureSequenceNumbers = DeviceStatusInterfaceFeatureDisplayObject::FeatureSequenceNumbers;

    enum DeviceType { DeviceTypeOther = 0, DeviceTypeKA24 = 1, DeviceTypeVXQ = 2 };
    // A lower non-zero value is more severe.
    enum DeviceStatus {
        Connecting = 0,
        RestartRequired = 1,
        DeviceUnreachable = 2,
        FaultDetected = 3,
        WarningDetected = 4,
        Standby = 5,
        UnknownStatus = 6,
        Connected = 7
    };
    Q_ENUM(DeviceStatus)

    static constexpr int DefaultRefreshDeadlineMs = 15000;

    // The refresh deadline a new device starts with. The application keeps
    // the one above; an end-to-end test shortens it for every device the
    // application makes. Zero or less brings the one above back.
    static int defaultRefreshDeadline();
    static void setDefaultRefreshDeadline(int ms);

    explicit DeviceStatusInterfaceObject(QObject *parent = nullptr);
    ~DeviceStatusInterfaceObject() override;

    // "KA24" gives the loudspeaker array, "VXQ" the networked amplifier, any
    // other text (compared exactly) neither.
    void setDeviceType(QString type);
    int getDeviceType() const { return m_deviceType; }

    void setProtocol(PProtocol *protocol);
    PProtocol *getProtocol() const;

    // The device's label and address as the dashboard shows them: texts of
    // the design file, shortened when too costly to lay out.
    void setDisplayTitle(const QString &title);
    QString getDisplayTitle() const { return m_displayTitle; }
    void setIpAddress(const QString &address);
    QString getIpAddress() const { return m_ipAddress; }

    DeviceStatus getDeviceStatus() const { return m_deviceStatus; }
    QString getDeviceConnectionStatusForUI() const;
    QString getPieChartColorForCurrentDeviceStatus() const;
    QString getDeviceConnectionStatusForSplitViewUI() const;
    QString getDeviceConnectionStatusImagePath() const;
    static QString statusText(int status);
    static QString statusColor(int status);
    static QString statusSplitViewText(int status);
    static QString statusImagePath(int status);

    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded) { m_isExpanded = expanded; }
    bool isOldFirmware() const { return m_isOldFirmware; }
    // True from the start of a refresh until it has ended.
    bool isRefreshRunning() const { return m_isRefreshRunning; }
    // An amplifier's refresh runs at least until its protocol's longest fetch
    // could have ended.
    void setRefreshDeadline(int ms) { m_refreshDeadlineMs = ms; }
    int getRefreshDeadline() const { return m_refreshDeadlineMs; }
    // The deadline the next refresh of this device runs with.
    int effectiveRefreshDeadline() const;

    QList<DeviceStatusInterfaceFeatureDisplayObject *> getDisplayItemList() const { return m_displayItems; }
    // An array's rows by sequence number; an amplifier's in creation order.
    QList<DeviceStatusInterfaceFeatureDisplayObject *> getSortedDisplayItemList() const;
    static bool compareDisplayItemsBySequence(const DeviceStatusInterfaceFeatureDisplayObject *first,
                                              const DeviceStatusInterfaceFeatureDisplayObject *second);
    QList<DeviceStatusInterfaceKA24ModuleObject *> getModuleObjectList() const { return m_moduleObjects; }
    QList<TText *> getTransformList() const;

    void fetchDataForInterfaceObject();
    void cleanInterfaceObject();
    void rebootDevice();
    void queueNetworkRequestForTransform(TText *text);
    void queueNetworkRequestForPresetData(QString token);

    void processDeviceOverallStatus(DeviceStatus status);
    static DeviceStatus getDeviceStatusForErrorResponse(QString errorText);
    static QString stripReplyPrefix(QString reply, QString prefix);

    QList<TText *> getTransformListForKA24FirmwareLessThan1_56();
    QList<TText *> getTransformListForKA24FirmwareGreaterThan1_56();

    void addDisplayItemIndicator(QString name, IndicatorDisplayColor color, FeatureSequenceNumbers sequence);
    void addDisplayItemText(QString name, QString value, FeatureSequenceNumbers sequence);
    void addDisplayItemError(QString name, IndicatorDisplayColor color, QString code, QString text,
                             FeatureSequenceNumbers sequence);

    // One module's stored preset data against the module it was asked for;
    // each preset error is shown once a refresh.
    void validateResponseForPresetData(QString moduleNumber, QString reply);

signals:
    void interfaceObjectDataReady();
    void deviceRebooted(bool isSuccess);
    // Around every change of the display item list, for the row models.
    void displayItemListAboutToChange();
    void displayItemListChanged();

public slots:
    void responseReceivedForTransform();
    void onModuleObjectDataReady();

private:
    TText *newRequest(int type, const QString &data = QString());
    void sendTransformList();
    void runCompletionCheck();
    void finishRefresh();
    void finishRefreshLater(DeviceStatus status);
    void onRefreshDeadline();
    void appendDisplayRow(const DecodedStatusRow &decoded);
    // Adds the rows and merges the status a decoder made of replies.
    void applyDecoded(const DecodedDeviceStatus &decoded);
    void handleArrayReply(TText *text, int type, const QString &reply, const QString &errorText);
    void handleArrayDeviceReply(TText *text);
    void handleModuleReplies();
    void handleAmplifierReply(int type, const QString &errorText);
    void handlePresetDataReply(TText *text);
    void releaseRefreshTexts();

    QList<QPointer<TText>> m_transforms; // device-level requests of an array's refresh
    bool m_isExpanded = false;
    QList<DeviceStatusInterfaceKA24ModuleObject *> m_moduleObjects;
    QString m_ipAddress;
    QString m_displayTitle;
    // The chassis owns the protocol and may drop it first.
    QPointer<PProtocol> m_pProtocol;
    QList<DeviceStatusInterfaceFeatureDisplayObject *> m_displayItems;
    DeviceStatus m_deviceStatus = Connecting;
    int m_deviceType = DeviceTypeOther;
    bool m_isOldFirmware = false;
    int m_moduleReplyCount = 0;
    int m_deviceReplyCount = 0;
    int m_presetReplyCount = 0;
    int m_presetRequestCount = 0;
    bool m_isCurrentPresetDone = false;
    bool m_hasFaultRow = false;
    bool m_hasBeamPresetError = false;
    bool m_hasModuleCountMismatch = false;

    // The other texts of a refresh (array count, preset description, preset
    // data): ours until the next clean-up, so a late answer finds them.
    QList<QPointer<TText>> m_refreshTexts;
    // The amplifier protocol owns the fetch text; it is only watched.
    QPointer<TText> m_pFetchText;
    QList<QPointer<TText>> m_rebootTexts;
    QTimer m_refreshDeadline;
    int m_refreshDeadlineMs = defaultRefreshDeadline();
    bool m_isRefreshRunning = false;
    quint64 m_refreshGeneration = 0;
};
