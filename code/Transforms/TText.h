#pragma once

#include "Transforms/TTransform.h"

// Free text both ways. Also the request and reply carrier of the device
// status requests: a request type, the command text the request was sent
// with (the reply prefix it waits under) and an error text, empty on success.
class TText : public TTransform
{
    Q_OBJECT

public:
    TText();

    void setData(const QString &text) override;
    void setReplyData(QString &text) override;
    void getData(QString &text) override;
    void getReplyData(QString &text) override;
    void replyData(QString &text) override;
    int getLength() override;
    QString getType() override;

    virtual void setRequestType(int type);
    virtual int getRequestType();
    virtual void setCommandText(const QString &text);
    virtual QString getCommandText();
    virtual void setErrorText(const QString &text);
    virtual QString getErrorText();
    // The same text as the command text, under the name the protocols use.
    virtual void setReplyPrefix(const QString &prefix);
    virtual QString getReplyPrefix();

private:
    QString m_text;
    int m_requestType = 0;
    QString m_reply;
    QString m_commandText;
    QString m_errorText;
};
