#pragma once

#include "Protocol/PProtocol.h"

#include <QElapsedTimer>
#include <QList>

class TTransform;

// A protocol that records every query the polling walk asks of it: which
// transform, and when (milliseconds since the recording started).
class QueryRecordingProtocol : public PProtocol
{
    Q_OBJECT

public:
    struct Query
    {
        TTransform *transform;
        qint64 atMs;
        qint64 visitNs; // when the visit that asked began, where a control marks it; else -1
    };

    QueryRecordingProtocol() { m_clock.start(); }

    bool receive(TTransform *transform) override
    {
        queries.append({transform, m_clock.elapsed(), m_visitNs});
        countMessageWritten(); // as a device protocol writes its query
        emit queried(transform);
        return true;
    }
    QString getProtocolName() override { return QStringLiteral("QueryRecording"); }

    void restartClock()
    {
        queries.clear();
        m_clock.restart();
    }
    // A control calls this as its visit begins: the walk counts a query's
    // step from there, not from the moment the query is written.
    void markVisitStart() { m_visitNs = m_clock.nsecsElapsed(); }

    QList<Query> queries;

signals:
    void queried(TTransform *transform);

private:
    QElapsedTimer m_clock;
    qint64 m_visitNs = -1;
};
