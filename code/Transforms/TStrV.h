/*
 * Declares a transform that keeps its value and reply as decimal text and converts them on demand.
 */
#pragma once

#include "Transforms/TTransform.h"

// A value sent as its decimal text.
class TStrV : public TTransform
{
    Q_OBJECT

public:
    TStrV();

    void init() override;
    void setData(int &value) override;
    void setData(float &value) override;
    void setData(unsigned char &value) override;
    void setData(const QString &text) override;
    void setReplyData(QString &text) override;
    void getData(int &value) override;
    void getData(float &value) override;
    void getData(unsigned char &value) override;
    void getData(QString &text) override;
    void getReplyData(int &value) override;
    void getReplyData(float &value) override;
    void getReplyData(unsigned char &value) override;
    void getReplyData(QString &text) override;
    void replyData(QString &text) override;
    QString getLinkData() override;
    void setLinkData(float value) override;
    int getLength() override;
    QString getType() override;

private:
    // The text to send; getLength() counts its characters.
    QString m_value;
    // The last reply that read as a finite number; empty until one does.
    QString m_reply;
    QString m_linkText;
    // Digits after the point for the link text, taken from the attribute format.
    int m_precision = 0;
    bool m_unitsArePercent = false;
};
