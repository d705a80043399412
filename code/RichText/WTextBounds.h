#pragma once

#include "RichText/WMarkupRules.h"
#include "RichText/WMarkupTree.h"

#include <QString>
#include <QtGlobal>

// What laying out one shown text would cost, measured on what Qt builds of
// it, and whether that is within the bounds of a shown text.
//
// A text shown as markup is first read by the application's own reader
// (WMarkupReader) into a tree of the subset the item shows, and written out
// again (WMarkupWriter): the item shows that markup, never the file's. The
// written markup is parsed by the parser that shows it (a rich text item's
// document: QTextDocument::setHtml) and that document is measured before
// anything lays it out: how deep its frames (tables) nest, how many
// cells its tables hold and how many characters stand at each depth. Laying
// out a table lays out its cells several times over, so every character and
// every cell costs about twice as much for each table around it. A text shown
// plainly is measured as it stands.
//
// Work is counted in units of about one plain character's layout (a
// document alone lays out a unit in about a microsecond in a Release build;
// a label on a display, laid out again as its properties are set, in several).
// Beyond what nests, a line costs more than
// its characters when it runs through many writing-direction runs (letters
// of either direction, numbers after right-to-left text, Arabic numbers,
// explicit embeddings) or stacks long runs of combining marks: both lay out
// in time that grows with the square of their runs, and are counted so; and
// characters the text's own formats draw very large cost the square of their
// size.
//
// The tree bounds the parser's own work before it runs: the steps it walks
// up the elements open above each new one (its time grows with the square of
// the nesting), the line before each picture it goes back over (the square
// of a line's pictures) and the cells its tables are built with (rows times the widest
// row, spans included); reading stops, and the text is refused, as soon as
// either passes the layout bound.
//
// On the document, too, what Qt repeats of the text's spacing is added to
// the extent the reader counted (WMarkupRules::MaxExtent): a line height on
// every line, a letter spacing after every character, a word spacing at
// every space; and the distinct fonts its formats ask for are counted
// (WMarkupRules::MaxFonts).
//
// The panel reader (XPanelCounter) and every item that shows a file-borne
// text (WTextPictures) use this one measure: a text refused here is shown
// shortened, as plain text.
class WTextBounds
{
public:
    // Characters of one shown text, after its markup. A control panel's
    // caption holds tens of them, a long note a few hundred.
    static constexpr int MaxCharacters = WMarkupRules::MaxCharacters;
    // Tables and other frames inside one another: each level about doubles
    // the layout's time.
    static constexpr int MaxNestedFrames = WMarkupRules::MaxNestedFrames;
    // Layout work of one text, in units of one plain character. A label of
    // this much work reached its first frame in about a quarter of a second
    // in a Release build under Xvfb (it is laid out again for each property
    // set after its text). Eight nested tables around a short caption take
    // about 18,000; a table of 12 by 12 cells about 19,000.
    static constexpr qint64 MaxLayoutWork = WMarkupRules::MaxLayoutWork;
    // Characters of markup handed to the parser at all: its time grows with
    // what it reads (a data: picture is read whole).
    static constexpr int MaxSourceCharacters = WMarkupRules::MaxSourceCharacters;
    // Margins, padding, borders and cell spacing of a text's tables and
    // frames, in pixels: no display is wider.
    static constexpr int MaxSpacing = WMarkupRules::MaxSpacing;
    // A refused text is shown as plain text of at most this many characters.
    static constexpr int ShortenedCharacters = WMarkupRules::ShortenedCharacters;

    // Measures `text` as a rich text item shows it when `markup` (the markup
    // written of what the reader keeps of `subset`), else as plain text.
    static WTextBounds measure(const QString &text, bool markup,
                               WMarkupTree::Subset subset = WMarkupTree::Rich);
    // As the panel reader measures a text whose item it does not know yet:
    // as markup whenever it holds a tag. Stricter than any item that shows
    // it: a styled text nests no table.
    static WTextBounds measure(const QString &text);

    // What the item shows of a text within the bounds: for markup the markup
    // written of what the reader kept, else the text itself; empty for a
    // refused markup text.
    const QString &shown() const { return m_shown; }
    // Why the text cannot be shown as it is, in words for the user; empty
    // when it can.
    const QString &refusal() const { return m_refusal; }
    // The layout work the text asks for, in units of one plain character
    // (with the parser's own work for markup); at least its characters.
    qint64 layoutWork() const { return m_work; }
    // Characters of the text as shown (a document's characters for markup).
    qint64 characters() const { return m_characters; }
    // How deep the frames of its document nest (0 for plain text), counted
    // up to one past MaxNestedFrames.
    int nestedFrames() const { return m_frames; }
    // Cells of all its tables (of a text refused before it is parsed for
    // the cells its tables would hold: at least how many those are).
    qint64 cells() const { return m_cells; }
    // Pixels its spacing adds to the layout (WMarkupRules::MaxExtent), and
    // the distinct fonts it asks for; 0 for plain text and for a text
    // refused before its document is built.
    qint64 extent() const { return m_extent; }
    int fonts() const { return m_fonts; }

    // What a refused text shows: its characters without markup, shortened to
    // ShortenedCharacters (with an ellipsis).
    static QString shortenedPlainText(const QString &text, bool markup);

private:
    void measureMarkup(const QString &text, WMarkupTree::Subset subset);
    void measureDocument(const QString &markup);
    void measurePlain(const QString &text);
    void decide();
    static QString extentRefusal();

    QString m_refusal;
    QString m_shown;
    qint64 m_work = 0;
    qint64 m_characters = 0;
    qint64 m_cells = 0;
    qint64 m_extent = 0;
    int m_fonts = 0;
    int m_frames = 0;
};
