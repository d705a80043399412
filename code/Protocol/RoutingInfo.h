#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// The guarded pointer needs the whole class in the inline getter.
#include "Transforms/TTransform.h"

// One routing entry: which transform waits for the replies of a request, and
// how to read them. The transform is referenced, never owned, and guarded: an
// entry whose transform was deleted gives null and routes nothing.
class RoutingInfo : public QObject
{
    Q_OBJECT

public:
    explicit RoutingInfo(QObject *parent = nullptr);
    RoutingInfo(int structure, TTransform *transform, const QString &queryMessage);

    // The command structure whose parser reads the replies (999: the probe).
    int getStructIndex() const { return m_nStructIndex; }
    TTransform *getTransform() const { return m_pTransform.data(); }
    QString getQueryMessage() const { return m_queryMessage; }
    // True when the entry was made for a transform that has since been
    // deleted (the probe entry never had one).
    bool isOrphaned() const { return m_bHadTransform && m_pTransform.isNull(); }

private:
    int m_nStructIndex = 0;
    QPointer<TTransform> m_pTransform;
    bool m_bHadTransform = false;
    QString m_queryMessage;
};
