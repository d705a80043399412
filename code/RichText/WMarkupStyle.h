#pragma once

#include "RichText/WMarkupRules.h"

#include <QString>
#include <QStringList>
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
    static constexpr int MaxRules = WMarkupRules::MaxRules;
    static constexpr int MaxLength = WMarkupRules::MaxLength;
    static constexpr int MaxIndent = WMarkupRules::MaxIndent;

    // The kept declarations of a "style" attribute, written again
    // ("name: value; ..."); empty when none is kept.
    static QString declarations(QStringView css);
    // The kept rules of a style element's text, written again.
    static QString sheet(QStringView css);
    // A length or number as an attribute holds it ("12", "50%"), bounded
    // to 0..`most` and written again; empty when it is none.
    static QString boundedNumber(QStringView value, int most);

    // The pixels that the lengths of kept declarations (or of a kept
    // sheet's rules) add to the layout's extent: margins, paddings,
    // borders, indents, line heights, spacings, widths and heights.
    static qint64 extentOf(QStringView kept);
    // The font families kept declarations name (lower case, unquoted).
    static QStringList familiesOf(QStringView kept);
    // The families of a comma-separated list, as a face attribute holds.
    static QStringList familiesOfList(QStringView list);
};
