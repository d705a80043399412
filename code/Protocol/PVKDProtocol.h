#pragma once

#include "Interface/IInterface.h"
#include "Protocol/PProtocol.h"
#include "Protocol/RoutingInfo.h"
#include "Protocol/SMSubscriptionManager.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class HNode;
class TTransform;

// The protocol of the processors (and of every amplifier chassis that is not a
// loudspeaker array): an ASCII command language over the chassis's TCP
// transport. A control's "struct" attribute picks one of ten command
// structures; each builds a set command and a query from the transform's
// value, indexes and node label. Replies come back through the subscription
// manager's routing entries to the transforms.
//
//   1  SA "label">i1=value          GA"label">q1
//   2  SA "label">i1>i2=value       GA"label">q1>q2
//   3  SA "label">name>a2=value     GA "label">name>q2
//   4  SS n                         GS            (n in hexadecimal)
//   5  SG a1,value                  GG q1         (indexes in hexadecimal)
//   6  SN a1,value                  GN q1         (indexes in hexadecimal)
//   7  SA"channel">a2=value         GA"channel">q2
//   8  MA "label">i1[=value]        GA"label">0>q2
//   9  the node's own commands      the node's own query (room combining)
//  10  meters                       GL slot       (slot in upper-case hex)
class PVKDProtocol : public PProtocol
{
    Q_OBJECT

public:
    enum mode { Set = 0, Query = 1 };

    // Handed to a transform in place of a value when the device answers a
    // query with a bare acknowledgement.
    static const QString MessageSyncError;

    static constexpr int DefaultTimeoutMs = 200;
    static constexpr int DialerTimeoutMs = 1000;
    static constexpr uint MaxStructure = 10;

    PVKDProtocol();
    ~PVKDProtocol() override;

    using PProtocol::receive;
    using PProtocol::send;
    bool send(TTransform *transform) override;
    bool receive(TTransform *transform) override;
    bool readData(const QByteArray &reply, QString key) override;
    void checkForSubscriptionResponseTimeout(QString key) override;
    QString getProtocolName() override;
    void setInterface(IInterface *transport) override;
    void setModel(MPanelHost *model) override;
    void clearSubscriptions() override;
    bool isSubscriptionSupported() override;
    void getMeterStatus(TTransform *transform) override;

    // One reply line for one routing entry; true when it gave the transform
    // a value (or answered the subscription probe).
    bool processReply(const QByteArray &reply, uint structure, TTransform *transform);

    SMSubscriptionManager &getSubscriptionManager() { return m_SubscriptionManager; }
    TTransform *getLastQueriedTransform() const { return m_pLastQueriedTransform.data(); }

public slots:
    bool onOnlineStateChanged(bool online) override;

private slots:
    // A set the transport gave up or dropped: its parameter is asked again.
    void onMessageLost(quint64 number);
    void onTransportStateChanged(bool online);

protected:
    bool moduleReply(const QByteArray &reply, TTransform *transform, uint structure);
    bool paramReply(const QByteArray &reply, TTransform *transform);
    bool groupReply(const QByteArray &reply, TTransform *transform);
    bool passThroughReply(const QByteArray &reply, TTransform *transform);
    bool meterReply(const QByteArray &reply, TTransform *transform);
    bool subscriptionProbeReply(const QByteArray &reply);

private:
    bool dispatch(TTransform *transform, mode m, uint structure);

    bool sendStruct1(TTransform *transform, mode m, uint structure);
    bool sendStruct2(TTransform *transform, mode m, uint structure);
    bool sendStruct3(TTransform *transform, mode m, uint structure);
    bool sendStruct4(TTransform *transform, mode m, uint structure);
    bool sendStruct5(TTransform *transform, mode m, uint structure);
    bool sendStruct6(TTransform *transform, mode m, uint structure);
    bool sendStruct7(TTransform *transform, mode m, uint structure);
    bool sendStruct8(TTransform *transform, mode m, uint structure);
    bool sendStruct9(TTransform *transform, mode m, uint structure);
    bool sendStruct10(TTransform *transform, mode m, uint structure);

    // Structures 1 to 8: the set command or the query of the mode.
    bool sendModuleStruct(TTransform *transform, mode m, uint structure);
    QString buildSendStruct(TTransform *transform, uint structure, bool *valueMissing);
    QString buildQueryStruct(TTransform *transform, uint structure);
    QString buildSendStruct1(TTransform *transform);
    QString buildSendStruct2(TTransform *transform);
    QString buildSendStruct3(TTransform *transform);
    QString buildSendStruct4(TTransform *transform);
    QString buildSendStruct5(TTransform *transform);
    QString buildSendStruct6(TTransform *transform);
    QString buildSendStruct7(TTransform *transform);
    QString buildSendStruct8(TTransform *transform);
    QString buildQueryStruct1(TTransform *transform);
    QString buildQueryStruct2(TTransform *transform);
    QString buildQueryStruct3(TTransform *transform);
    QString buildQueryStruct4(TTransform *transform);
    QString buildQueryStruct5(TTransform *transform);
    QString buildQueryStruct6(TTransform *transform);
    QString buildQueryStruct7(TTransform *transform);
    QString buildQueryStruct8(TTransform *transform);
    QString buildQueryStruct10(TTransform *transform);

    // Hands a position just queued to every transform of its parameter and
    // holds it as the parameter's value until a newer reply.
    void showNewestValue(TTransform *transform, uint structure);
    void sendQueryOrSubscription(const QString &answer, const QString &query, const QString &replyKey,
                                 const QString &subscription);
    // The key a query's answer starts with.
    static QString replyKeyFor(uint structure, const QString &bareQuery);
    // Subscribes to the parameter of a query (without its CR), noting the
    // command as a confirmation of what was sent before it.
    void writeSubscription(const QString &bareQuery);
    // With subscriptions: a confirmation of the value held for the
    // parameter, and a query whose answer follows it.
    void confirmNewestValue(const QString &bareQuery, uint structure);
    // Takes note of the device's answer to a subscription command.
    void noteConfirmation(const QString &reply);
    // Whether a reply on the key is older than the value held for it (and
    // must not be shown); with subscriptions it confirms the value if no
    // confirmation is on its way.
    bool isOlderThanValueSent(const QString &key);
    // Structures whose positions are held until the device has answered.
    static bool holdsPositions(uint structure);
    QList<TTransform *> transformsOf(const QString &key) const;
    // Asks the device for the parameter of a transform, whatever the
    // polling or subscription state, so that every control on it shows
    // the device's answer.
    void askAgain(TTransform *transform);
    // The parameter is asked again once the connection is back.
    void askAgainOnReconnect(TTransform *transform);
    // Values held when the connection goes may never have arrived.
    void keepHeldValuesForReconnect();
    void askWhatWasLost();
    // Hands one message to the transport after checking that it holds no
    // line break or NUL (apart from one final CR); false when refused. A
    // position may replace an older one of its control while it waits.
    bool writeMessage(const QString &text, WaitType waitType, const QString &replyKey, int timeout,
                      const char *what, bool position = false);
    WaitType setWaitType();
    bool isQuotedFieldSafe(TTransform *transform, uint structure);

    bool isIndexCountCorrect(const QString &text, TTransform *transform, uint structure);
    bool isLabelCorrect(const QString &text, TTransform *transform, uint structure);
    void storeResponseIndexes(const QString &head, TTransform *transform);

    // A meter reply taken apart: the list of levels between its brackets.
    struct MeterList
    {
        bool valid = false;
        QByteArray reply;
        QString text;
        bool wellFormed = false;
        QStringList values;
    };
    const MeterList &meterList(const QByteArray &reply);
    QString meterQuery(TTransform *transform);

    static QString cleanReply(const QByteArray &reply);
    static QString valueText(TTransform *transform);

    QPointer<TTransform> m_pLastQueriedTransform;
    SMSubscriptionManager m_SubscriptionManager;
    bool m_bSubscriptionSupported = false;
    // Controls already warned about a double quote in their label.
    QSet<const TTransform *> m_QuoteWarned;
    MeterList m_MeterList;
    // Each meter's level request, built for the node it had then.
    struct MeterQuery
    {
        const HNode *node;
        QString query;
    };
    QHash<const TTransform *, MeterQuery> m_MeterQueries;
    // The level requests written since the event loop last turned.
    QSet<QString> m_MeterQueriesThisPass;
    // Controls whose parameter is asked again once the connection is back.
    QList<QPointer<TTransform>> m_AskOnReconnect;
};
