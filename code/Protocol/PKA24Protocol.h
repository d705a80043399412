#pragma once

#include "Interface/IInterface.h"
#include "Protocol/PProtocol.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <functional>
#include <memory>

class RoutingInfo;
class TText;

// The protocol of a KA24 loudspeaker array. It speaks the array's ASCII query
// language over the chassis's UDP transport: every request is one query text
// ending in a carriage return, sent with the reply prefix its answer begins
// with; the answer is routed back by that prefix to the text transform that
// asked. Request types 1 to 65 name the queries (see initializeQueryMap).
//
// Replies of one prefix are matched first in, first out, as the transport
// sends one message at a time; a reply releases only the request it answers.
// Every request handed to the transport is answered once: its reply, a NACK,
// or the transport's failure. "REBOOT" is written once and never resent.
class PKA24Protocol : public PProtocol
{
    Q_OBJECT

public:
    static constexpr int FirstRequestType = 1;
    static constexpr int LastRequestType = 65;
    static constexpr int RequestTimeoutMs = 200;

    PKA24Protocol();
    ~PKA24Protocol() override;

    // One request; true (nothing sent) for a transform that is no text or a
    // request type outside 1 to 65, else whether it was queued.
    bool send(TTransform *transform) override;
    // Several requests in one datagram; true when it was queued.
    bool send(QList<TTransform *> transforms) override;
    // One reply line and the expected prefix(es), possibly behind a marker
    // ("IDS_NACK_RECEIVED", "IDS_UNKNOWN_RECEIVED", "IDS_NETWORK_ERROR").
    bool readData(const QByteArray &reply, QString key) override;
    QString getProtocolName() override;
    void setInterface(IInterface *transport) override;
    void setModel(MPanelHost *model) override;
    bool onOnlineStateChanged(bool online) override;

    // The query text of a request type (with its carriage return), or a null
    // text for a type outside the map.
    QString getQueryForRequestType(int type) const;
    // The query without its carriage return, with "FW " in front for 18-20.
    QString getQueryForReplyPrefixForRequestType(int type) const;

    // The senders of the request table.
    bool sendRequestForArrayCount(TText *text);
    bool sendRequestForAudioLevel(TText *text);
    bool sendRequestForOldQueryInputMode(TText *text);
    bool sendRequestForBkupStgMode(TText *text);
    bool sendRequestForNewQueryInputMode(TText *text);
    bool sendRequestForStandbyMode(TText *text);
    bool sendRequestForStandByTime(TText *text);
    bool sendRequestForCurrentSelectedPreset(TText *text);
    bool sendRequestForModuleFaultStatus(TText *text, int module);
    bool sendRequestForModuleWarningStatus(TText *text, int module);
    bool sendRequestForDriverFaults(TText *text, int module);
    bool sendRequestForVersionNumber(TText *text, int module);
    bool sendRequestForTemperatureOfAmplifier(TText *text, int module, int amplifier);
    bool sendRequestForPresetDescription1(TText *text);
    bool sendRequestForReboot(TText *text);
    bool sendRequestForPresetData(TText *text, int first, int second);
    bool sendRequestForPresetDataWildcard(TText *text);

    // Number of requests waiting for their replies.
    int pendingRequestCount() const;

private:
    void initializeQueryMap();
    QString buildQueryStructArrayCount() const;
    QString buildQueryStructAudioLevel() const;
    QString buildQueryStructOldQueryInputMode() const;
    QString buildQueryStructBkupStgMode() const;
    QString buildQueryStructNewQueryInputMode() const;
    QString buildQueryStructStandbyMode() const;
    QString buildQueryStructStandByTime() const;
    QString buildQueryStructCurrentSelectedPreset() const;
    QString buildQueryStructArrayStatus(int kind, int module) const;
    QString buildQueryStructDriverFaults(int module) const;
    QString buildQueryStructVersionNumber(int module) const;
    QString buildQueryStructTemperatureOfAmplifier(int module, int amplifier) const;
    QString buildQueryStructPresetDescription1(const QString &data) const;
    QString buildQueryStructReboot() const;
    QString buildQueryStructPresetData(int first, int second) const;
    QString buildQueryStructPresetDataWildcard(const QString &data) const;

    bool sendQuery(TText *text, const QString &query, bool firmwarePrefix,
                   WaitType waitType = WaitForResponse);
    bool enqueueCommandForNetworking(QString replyPrefix, TText *text, QString query, int timeout,
                                     WaitType waitType = WaitForResponse);
    void addRoutingInfoForReplyPrefix(QString replyPrefix, TText *text);
    std::shared_ptr<RoutingInfo> getRoutingInfoForReplyPrefix(QString replyPrefix);
    bool getTransformAndProcessReplyFor(QString &reply, QString replyPrefix, QString marker);
    bool processReply(QString &reply, TText *text, QString marker);
    QString findReplyPrefix(const QString &reply) const;

    QMap<int, std::function<QString()>> m_queryMap;
    // Per reply prefix, the waiting requests, oldest first.
    QHash<QString, QList<std::shared_ptr<RoutingInfo>>> m_routingMap;
};
