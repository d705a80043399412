#pragma once

#include "Transforms/TTransform.h"

// Lets the protocol poll a node that builds its own query, such as a
// room-combining group: the query comes from the node, the reply goes back to
// it, and the data text carries the node's own commands (each ending in its
// own carriage return).
class TPassThrough : public TTransform
{
    Q_OBJECT

public:
    TPassThrough();

    bool isTimeToPoll() override;
    QString getQueryMessage() override;
    void setData(const QString &text) override;
    void getData(QString &text) override;
    void setReplyData(QString &text) override;
    void getReplyData(QString &text) override;
    QString getType() override;

private:
    QString m_data;
};
