#pragma once

#include "Transforms/TListTransform.h"

#include <array>

// A choice from up to 8 texts given in the attribute "set"; the device text
// is the chosen text.
class TStrL : public TListTransform
{
    Q_OBJECT

public:
    static constexpr int TableSize = 8;

    TStrL();

    void init() override;
    using TListTransform::setData;
    void setData(const QString &text) override;
    QString getType() override;

protected:
    // Every slot takes part, the unfilled ones too.
    int positionOf(const QString &text) const override;
    QString textAt(unsigned char index) const override;

private:
    std::array<QString, TableSize> m_table;
};
