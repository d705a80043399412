#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TTransform;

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

private:
    int m_nStructIndex = 0;
    QPointer<TTransform> m_pTransform;
    QString m_queryMessage;
};
