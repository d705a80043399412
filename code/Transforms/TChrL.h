#pragma once

#include "Transforms/TListTransform.h"

#include <QStringList>

// A choice from the attribute "set" read as a comma-separated list; the
// device text is the chosen entry.
class TChrL : public TListTransform
{
    Q_OBJECT

public:
    TChrL();

    void init() override;
    using TListTransform::setData;
    void setData(const QString &text) override;
    QString getType() override;

    QStringList getChoiceList() const { return m_choices; }

protected:
    // The position of the first entry equal to the text, or -1; an index is
    // one byte, so entries past 255 are out of reach.
    int positionOf(const QString &text) const override;
    QString textAt(unsigned char index) const override;

private:
    QStringList m_choices;
};
