#pragma once

#include "Transforms/TTransform.h"

#include <QStringList>

// A choice from the attribute "set" read as a comma-separated list; the
// device text is the chosen entry.
class TChrL : public TTransform
{
    Q_OBJECT

public:
    TChrL();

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

    QStringList getChoiceList() const { return m_choices; }

private:
    // The position of the first entry equal to the text, or -1; an index is
    // one byte, so entries past 255 are out of reach.
    int positionOf(const QString &text) const;
    QString entryAt(unsigned char index) const;

    unsigned char m_index = 0;
    unsigned char m_replyIndex = 0;
    QStringList m_choices;
};
