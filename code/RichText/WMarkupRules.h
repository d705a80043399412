#pragma once

#include <QLatin1String>
#include <QtGlobal>

// What a shown text's markup may hold and how much of it, in one place.
//
// The reader (WMarkupReader) keeps what Qt's rich text engine shows: the
// elements, attributes and style properties of Qt's supported HTML subset,
// all named and numeric references Qt resolves, and Qt's tolerance. It drops
// what Qt does not show (and pictures from outside the panel, scripts and
// events). Every number is read to its end and bounded, and the sums that
// the layout makes of them are counted while reading, with the text's other
// counts: a text past one of them is refused before Qt lays it out and shown
// shortened, as plain text.
namespace WMarkupRules {

// How an element nests.
enum class Kind {
    Inline,
    Block,
    Paragraph,
    List,
    ListItem,
    // A definition list's term or definition: closes the one before it.
    Definition,
    Void,
    Table,
    Caption,
    Row,
    Cell,
    Body
};

struct Element
{
    QLatin1String name;
    Kind kind;
    // Also in Qt Quick's styled text (no tables, no styles).
    bool styled;
};

// The elements kept. Qt reads html, head and qt only as the document's
// frame, title, meta and style for what they say, and table sections
// (thead, tbody, tfoot) as rows of their table: their tags are not kept.
inline constexpr Element Elements[] = {
    {QLatin1String("a"), Kind::Inline, true},          {QLatin1String("address"), Kind::Block, false},
    {QLatin1String("b"), Kind::Inline, true},          {QLatin1String("big"), Kind::Inline, false},
    {QLatin1String("blockquote"), Kind::Block, false}, {QLatin1String("body"), Kind::Body, false},
    {QLatin1String("br"), Kind::Void, true},           {QLatin1String("caption"), Kind::Caption, false},
    {QLatin1String("center"), Kind::Block, false},     {QLatin1String("cite"), Kind::Inline, false},
    {QLatin1String("code"), Kind::Inline, false},      {QLatin1String("dd"), Kind::Definition, false},
    {QLatin1String("dfn"), Kind::Inline, false},       {QLatin1String("div"), Kind::Block, false},
    {QLatin1String("dl"), Kind::List, false},          {QLatin1String("dt"), Kind::Definition, false},
    {QLatin1String("em"), Kind::Inline, true},         {QLatin1String("font"), Kind::Inline, true},
    {QLatin1String("h1"), Kind::Block, true},          {QLatin1String("h2"), Kind::Block, true},
    {QLatin1String("h3"), Kind::Block, true},          {QLatin1String("h4"), Kind::Block, true},
    {QLatin1String("h5"), Kind::Block, true},          {QLatin1String("h6"), Kind::Block, true},
    {QLatin1String("hr"), Kind::Void, false},          {QLatin1String("i"), Kind::Inline, true},
    {QLatin1String("img"), Kind::Void, true},          {QLatin1String("kbd"), Kind::Inline, false},
    {QLatin1String("li"), Kind::ListItem, true},       {QLatin1String("nobr"), Kind::Inline, false},
    {QLatin1String("ol"), Kind::List, true},           {QLatin1String("p"), Kind::Paragraph, true},
    {QLatin1String("pre"), Kind::Block, true},         {QLatin1String("s"), Kind::Inline, true},
    {QLatin1String("samp"), Kind::Inline, false},      {QLatin1String("small"), Kind::Inline, false},
    {QLatin1String("span"), Kind::Inline, false},      {QLatin1String("strong"), Kind::Inline, true},
    {QLatin1String("sub"), Kind::Inline, true},        {QLatin1String("sup"), Kind::Inline, true},
    {QLatin1String("table"), Kind::Table, false},      {QLatin1String("td"), Kind::Cell, false},
    {QLatin1String("th"), Kind::Cell, false},          {QLatin1String("tr"), Kind::Row, false},
    {QLatin1String("tt"), Kind::Inline, false},        {QLatin1String("u"), Kind::Inline, true},
    {QLatin1String("ul"), Kind::List, true},           {QLatin1String("var"), Kind::Inline, false},
};

// What an attribute's value may be.
enum class Value {
    Colour,
    Span,
    Length,
    FontSize,
    // A keyword, written in lower case; a list's type as written ("I" is
    // not "i").
    Word,
    CasedWord,
    Text,
    Source,
    ClassName,
    Style
};

struct Attribute
{
    // The element ("*" for any element of the rich subset).
    QLatin1String element;
    QLatin1String name;
    Value value;
    // Also in Qt Quick's styled text.
    bool styled;
};

// The attributes kept; of a repeated one the last, as for Qt.
inline constexpr Attribute Attributes[] = {
    {QLatin1String("font"), QLatin1String("color"), Value::Colour, true},
    {QLatin1String("font"), QLatin1String("size"), Value::FontSize, true},
    {QLatin1String("font"), QLatin1String("face"), Value::Text, true},
    {QLatin1String("a"), QLatin1String("href"), Value::Text, true},
    {QLatin1String("a"), QLatin1String("name"), Value::Text, true},
    {QLatin1String("img"), QLatin1String("src"), Value::Source, true},
    {QLatin1String("img"), QLatin1String("width"), Value::Length, true},
    {QLatin1String("img"), QLatin1String("height"), Value::Length, true},
    {QLatin1String("img"), QLatin1String("align"), Value::Word, true},
    {QLatin1String("ul"), QLatin1String("type"), Value::CasedWord, true},
    {QLatin1String("ol"), QLatin1String("type"), Value::CasedWord, true},
    {QLatin1String("*"), QLatin1String("style"), Value::Style, false},
    {QLatin1String("*"), QLatin1String("class"), Value::ClassName, false},
    {QLatin1String("*"), QLatin1String("dir"), Value::Word, false},
    {QLatin1String("*"), QLatin1String("align"), Value::Word, false},
    {QLatin1String("td"), QLatin1String("colspan"), Value::Span, false},
    {QLatin1String("td"), QLatin1String("rowspan"), Value::Span, false},
    {QLatin1String("td"), QLatin1String("width"), Value::Length, false},
    {QLatin1String("td"), QLatin1String("bgcolor"), Value::Colour, false},
    {QLatin1String("td"), QLatin1String("valign"), Value::Word, false},
    {QLatin1String("th"), QLatin1String("colspan"), Value::Span, false},
    {QLatin1String("th"), QLatin1String("rowspan"), Value::Span, false},
    {QLatin1String("th"), QLatin1String("width"), Value::Length, false},
    {QLatin1String("th"), QLatin1String("bgcolor"), Value::Colour, false},
    {QLatin1String("th"), QLatin1String("valign"), Value::Word, false},
    {QLatin1String("tr"), QLatin1String("bgcolor"), Value::Colour, false},
    {QLatin1String("table"), QLatin1String("width"), Value::Length, false},
    {QLatin1String("table"), QLatin1String("bgcolor"), Value::Colour, false},
    {QLatin1String("table"), QLatin1String("border"), Value::Length, false},
    {QLatin1String("table"), QLatin1String("cellspacing"), Value::Length, false},
    {QLatin1String("table"), QLatin1String("cellpadding"), Value::Length, false},
    {QLatin1String("body"), QLatin1String("bgcolor"), Value::Colour, false},
    {QLatin1String("hr"), QLatin1String("width"), Value::Length, false},
};

// Bounds of one shown text.

// Characters of text, each run of spaces counted as one.
inline constexpr int MaxCharacters = 4096;
// Layout work, in units of one plain character (WTextBounds).
inline constexpr qint64 MaxLayoutWork = 32768;
// Characters of markup handed to the reader at all.
inline constexpr int MaxSourceCharacters = 1 << 20;
// Tables and other frames inside one another.
inline constexpr int MaxNestedFrames = 8;
// Columns or rows one cell spans.
inline constexpr int MaxSpan = 64;
// Each length, in whatever unit (a display is narrower).
inline constexpr int MaxLength = 10000;
// Block and list indents, in levels.
inline constexpr int MaxIndent = 64;
// What all the text's margins, paddings, borders, indents, line heights,
// spacings and given widths and heights add up to, in pixels: the extent the
// layout makes of them, each as often as Qt applies it (a line height on
// every line, a letter spacing after every character, a word spacing at
// every space). Qt lays out in fixed point of about 33 million
// pixels, and a document millions of pixels high holds the layout for
// seconds; a long note spaced as Qt's editor spaces it adds up to a few
// thousand.
inline constexpr qint64 MaxExtent = 100000;
// Distinct font families one text names: Qt looks each one up when it
// first lays the text out (milliseconds each, when the machine has no
// such font).
inline constexpr int MaxFontFamilies = 16;
// Distinct fonts (family, size, weight and style) one text asks for: Qt
// loads each one when it first lays the text out, about a millisecond each
// (1,150 spans of distinct sizes and weights held a label for 2 to 3 s).
inline constexpr int MaxFonts = 32;
// Margins, padding, borders and cell spacing of one frame, in pixels.
inline constexpr int MaxSpacing = 10000;
// Characters of a style (an attribute's, or all style elements' of a text)
// read at most, and rules of a text's style sheet kept.
inline constexpr qsizetype MaxStyleCharacters = 65536;
inline constexpr int MaxRules = 16;
// Attributes of one tag read at most; elements an implied close looks
// through.
inline constexpr int MaxAttributes = 64;
inline constexpr size_t MaxImpliedClose = 64;
// Characters of a kept link, face or other free text value.
inline constexpr int MaxTextValue = 4096;
// A refused text is shown as plain text of at most this many characters.
inline constexpr int ShortenedCharacters = 256;

} // namespace WMarkupRules
