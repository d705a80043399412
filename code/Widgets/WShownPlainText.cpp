/*
 * Passes a text through unchanged when WTextBounds finds no refusal; otherwise it logs the refusal
 * under the caller's category and place, and returns the shortened plain form.
 */
#include "Widgets/WShownPlainText.h"

#include "Widgets/WTextBounds.h"

QString WShownPlainText::shown(const QString &text, const QLoggingCategory &category, const char *where)
{
    const QString refusal = WTextBounds::measure(text, false).refusal();
    if (refusal.isEmpty())
        return text;
    qCWarning(category).noquote() << QLatin1String(where) + QLatin1Char(':') << refusal
                                  << "- shown shortened";
    return WTextBounds::shortenedPlainText(text, false);
}
