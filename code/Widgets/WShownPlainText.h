#pragma once

#include <QLoggingCategory>
#include <QString>

// A text of the panel file or the design project that a view shows as plain
// text outside the panel's widgets: a menu entry, a line of a dialog, a
// list's entry, a dashboard card. The files allow texts far longer and
// costlier than a name: one that a text item could not lay out in time (the
// bounds of a shown text, WTextBounds) shows shortened, as plain text, and
// says so once in the log.
class WShownPlainText
{
public:
    // The text as its plain text item shows it: unchanged when WTextBounds
    // admits it, else its shortened plain text, with one warning
    // "<where>: <why> - shown shortened" on the category.
    static QString shown(const QString &text, const QLoggingCategory &category, const char *where);
};
