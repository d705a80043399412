#pragma once

#include "Transforms/TTransform.h"

#include <array>

// A choice from up to 16 byte codes given in the attribute "set" as
// hexadecimal fields; the device text is the one character of the chosen code.
class THexL : public TTransform
{
    Q_OBJECT

public:
    static constexpr int TableSize = 16;
    static constexpr unsigned char Unfilled = 0xFF;

    THexL();

    void init() override;
    void setData(unsigned char &value) override;
    void setReplyData(QString &text) override;
    void getData(unsigned char &value) override;
    void getData(QString &text) override;
    void getReplyData(unsigned char &value) override;
    void getReplyData(QString &text) override;
    void replyData(QString &text) override;
    int getLength() override;
    QString getType() override;

    unsigned char getEntry(int index) const;

private:
    QString characterAt(unsigned char index) const;

    unsigned char m_index = 0;
    unsigned char m_replyIndex = 0;
    std::array<unsigned char, TableSize> m_table;
};
