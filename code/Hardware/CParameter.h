#pragma once

#include <QString>

// One parameter record of a node: its text and its type text.
class CParameter
{
public:
    CParameter() = default;
    CParameter(const QString &text, const QString &type);

    QString getText() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QString getType() const { return m_type; }

private:
    QString m_text;
    QString m_type;
};
