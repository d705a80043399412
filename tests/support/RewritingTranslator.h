#pragma once

#include <QStringList>
#include <QTranslator>

// A translation that changes every text the application translates: each
// comma-separated part of a text comes back in angle brackets ("Receive..."
// reads "<Receive...>"; "A,B" reads "<A>,<B>"). Install it to show that
// nothing takes a translated text for an identifier.
class RewritingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }

    QString translate(const char *, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        const QString source = QString::fromUtf8(sourceText);
        if (source.isEmpty())
            return source;
        QStringList parts = source.split(QLatin1Char(','));
        for (QString &part : parts)
            part = QLatin1Char('<') + part + QLatin1Char('>');
        return parts.join(QLatin1Char(','));
    }
};
