#pragma once

#include "Transforms/TTransform.h"

// An 8-bit number or index ("bin8", "idx8"), sent in decimal. Texts are read
// as 16-bit signed numbers, in hexadecimal after a "0x" prefix.
class TBin8 : public TTransform
{
    Q_OBJECT

public:
    TBin8();

    void setData(int &value) override;
    void setData(unsigned char &value) override;
    void setData(const QString &text) override;
    void setReplyData(QString &text) override;
    void getData(int &value) override;
    void getData(unsigned char &value) override;
    void getData(QString &text) override;
    void getReplyData(int &value) override;
    void getReplyData(unsigned char &value) override;
    void getReplyData(QString &text) override;
    void replyData(QString &text) override;
    int getLength() override;
    QString getType() override;

    // False for a text that is no 16-bit signed number.
    static bool readNumber(const QString &text, int &number);

private:
    int m_value = 0;
    int m_reply = 0;
};
