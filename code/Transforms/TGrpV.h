#pragma once

#include "Transforms/TTransform.h"

// Group level: a decibel value packed into a code from -1 to 144
// (code = 2 x dB + 120), sent as lower-case hexadecimal. Code -1, the floor,
// is written "FF" and reads as -60.5 dB.
class TGrpV : public TTransform
{
    Q_OBJECT

public:
    TGrpV();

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

    static constexpr int FloorCode = -1;
    static constexpr int TopCode = 144;

    // The code a text stands for: "FF" (any case) is the floor, anything
    // else is read as hexadecimal, 0 when it is no number.
    static int codeOf(const QString &text);
    // The device text of a code, limited to the floor and the top.
    static QString textOf(long long code);

private:
    bool usesLevelCodes() const;

    QString m_value;
    QString m_reply;
    QString m_linkText;
    int m_precision = 0;
    bool m_unitsArePercent = false;
};
