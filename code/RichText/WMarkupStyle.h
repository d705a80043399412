#pragma once

#include <QString>
#include <QStringView>

// The styles that a shown text's markup keeps (WMarkupReader): the
// declarations of colour, font, decoration, alignment, margins, padding,
// indents, white-space, widths and borders, each number in them bounded,
// and of a style sheet only a few rules whose selector is one element or
// class name. Anything else is dropped: a picture (url()), an escape, a
// selector that Qt would match against every element's ancestors.
class WMarkupStyle
{
public:
    // Rules of one text's style sheet kept: a text written by Qt's rich text
    // editor has two.
    static constexpr int MaxRules = 16;
    // Lengths, in whatever unit, within this (a display is narrower).
    static constexpr int MaxLength = 10000;
    // Block and list indents, in levels.
    static constexpr int MaxIndent = 64;

    // The kept declarations of a "style" attribute, written again
    // ("name: value; ..."); empty when none is kept.
    static QString declarations(QStringView css);
    // The kept rules of a style element's text, written again.
    static QString sheet(QStringView css);
    // A length or number as an attribute holds it ("12", "50%"), bounded
    // to 0..`most` and written again; empty when it is none.
    static QString boundedNumber(QStringView value, int most);
};
