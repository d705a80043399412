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
    };

    QueryRecordingProtocol() { m_clock.start(); }

    bool receive(TTransform *transform) override
    {
        queries.append({transform, m_clock.elapsed()});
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

    QList<Query> queries;

signals:
    void queried(TTransform *transform);

private:
    QElapsedTimer m_clock;
};
