#pragma once

#include "Transforms/TTransform.h"

#include <array>

// A choice from up to 8 texts given in the attribute "set"; the device text
// is the chosen text.
class TStrL : public TTransform
{
    Q_OBJECT

public:
    static constexpr int TableSize = 8;

    TStrL();

    void init() override;
    void setData(unsigned char &value) override;
    void setData(const QString &text) override;
    void setReplyData(QString &text) override;
    void getData(unsigned char &value) override;
    void getData(QString &text) override;
    void getReplyData(unsigned char &value) override;
    void getReplyData(QString &text) override;
    void replyData(QString &text) override;
    int getLength() override;
    QString getType() override;

private:
    int positionOf(const QString &text) const;
    QString textAt(unsigned char index) const;

    unsigned char m_index = 0;
    unsigned char m_replyIndex = 0;
    std::array<QString, TableSize> m_table;
};
