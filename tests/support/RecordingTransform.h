#pragma once

#include "Transforms/TTransform.h"

#include <QString>
#include <QStringList>

// A transform whose device text, number and query a test sets directly, and
// which records what a protocol hands back: every replyData and every
// setReplyData call, in order.
class RecordingTransform : public TTransform
{
public:
    void setData(const QString &text) override { m_text = text; }
    void getData(QString &text) override { text = m_text; }
    void setData(int &value) override { m_number = value; }
    void getData(int &value) override { value = m_number; }
    QString getQueryMessage() override { return m_query; }

    void replyData(QString &text) override
    {
        replies.append(text);
        emit replyValueReady();
    }
    void setReplyData(QString &text) override
    {
        passedReplies.append(text);
        emit replyValueReady();
    }

    void setNumber(int value) { m_number = value; }
    void setQuery(const QString &query) { m_query = query; }
    QString lastReply() const { return replies.isEmpty() ? QString() : replies.last(); }

    QStringList replies;
    QStringList passedReplies;

private:
    QString m_text;
    int m_number = 0;
    QString m_query;
};
