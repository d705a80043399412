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
    // The most characters of a name that its one-line item is handed: a
    // menu row is about 25 ems wide for every unit of the canvas's aspect
    // (at the menu's text size), 45 on a 16:9 canvas, and the narrowest
    // glyphs of the panels' fonts are a fifth of an em: 512 of them fill a
    // row up to an aspect of 4, ordinary names one up to 8. A list lays out
    // every name it shows, so that no longer name reaches the layout.
    static constexpr int LineCharacters = 512;
    // The same for a line of a message box, which Qt lays out at most about
    // 500 pixels wide at the system font before it wraps: 80 characters of an
    // ordinary name fill it.
    static constexpr int BoxLineCharacters = 80;

    // The text as its plain text item shows it: unchanged when WTextBounds
    // admits it, else its shortened plain text, with one warning
    // "<where>: <why> - shown shortened" on the category.
    static QString shown(const QString &text, const QLoggingCategory &category, const char *where);

    // A name as a one-line item of a menu or a list is handed it, to be
    // elided there: as shown(), then its line breaks as spaces, cut after
    // `characters` characters with an ellipsis (no warning: that is what
    // its line would show).
    static QString oneLine(const QString &text, const QLoggingCategory &category, const char *where,
                           int characters = LineCharacters);

    // The plain text of a markup that a text item shows (a rich title too
    // wide for its line is shown plain, elided), on one line as oneLine().
    static QString oneLineOfMarkup(const QString &markup);

private:
    static QString cutToLine(const QString &text, int characters);
};
