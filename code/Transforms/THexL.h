#pragma once

#include "Transforms/TListTransform.h"

#include <array>

// A choice from up to 16 byte codes given in the attribute "set" as
// hexadecimal fields; the device text is the one character of the chosen code.
class THexL : public TListTransform
{
    Q_OBJECT

public:
    static constexpr int TableSize = 16;
    static constexpr unsigned char Unfilled = 0xFF;

    THexL();

    void init() override;
    QString getType() override;

    unsigned char getEntry(int index) const;

protected:
    // A reply is one character whose code is in the table.
    int positionOf(const QString &text) const override;
    QString textAt(unsigned char index) const override;
    unsigned char byteAt(unsigned char index) const override { return getEntry(index); }
    const char *unknownReplyText() const override { return "is no code of the set"; }

private:
    std::array<unsigned char, TableSize> m_table;
};
