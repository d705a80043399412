#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TTransform;

// One routing entry of a protocol's request table: which command structure
// reads the replies of a request, the transform that waits for them and, for
// parameter-set requests, the query text itself.
//
// The transform is not owned. The entry follows it with a guarded pointer, so
// an entry whose control has gone answers null instead of a dangling address.
class RoutingInfo : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit RoutingInfo(QObject *parent = nullptr);
    RoutingInfo(int structIndex, TTransform *transform, const QString &queryMessage);
    ~RoutingInfo() override;

    int getStructIndex() const { return m_nStructIndex; }
    // Null for the probe entry, and once the transform has been deleted.
    TTransform *getTransform() const;
    QString getQueryMessage() const { return m_sQueryMessage; }
    // True when the entry was made for a transform that no longer exists.
    bool isOrphaned() const;

private:
    int m_nStructIndex = 0;
    QPointer<TTransform> m_pTransform;
    bool m_bHadTransform = false;
    QString m_sQueryMessage;
};
