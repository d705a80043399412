#pragma once

#include "RichText/WMarkupRules.h"
#include "RichText/WMarkupTree.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

#include <vector>

// Reads a shown text's markup into the tree that the item's markup is
// written from (WMarkupTree, WMarkupWriter), as tolerantly as Qt's own
// parser: comments, declarations and processing instructions are skipped,
// values may go unquoted, elements unclosed and closing tags stray; every
// character and named reference is resolved here, in text, in tag names and
// in attribute values. Only the elements and attributes of the tree's subset
// are kept, each value bounded; any other element is dropped with its tags
// and its text kept (what a title, a script or a style element holds is no
// text). Reading stops as soon as the tree passes one of its bounds: a text
// that Qt would take too long to read or lay out is never read whole.
class WMarkupReader
{
public:
    // Where reading stops.
    struct Bounds
    {
        // Characters of text, each run of spaces counted as one.
        qint64 characters = 0;
        // The parser's own work (WMarkupTree::parseWork()).
        qint64 parseWork = 0;
        // Cells of all tables.
        qint64 cells = 0;
        // Pixels all margins, paddings, indents, line heights and spacings
        // add up to, and distinct font families named.
        qint64 extent = WMarkupRules::MaxExtent;
        int fontFamilies = WMarkupRules::MaxFontFamilies;
    };
    static constexpr int MaxSpan = WMarkupRules::MaxSpan;
    static constexpr qsizetype MaxStyleCharacters = WMarkupRules::MaxStyleCharacters;

    static WMarkupTree read(const QString &text, WMarkupTree::Subset subset, const Bounds &bounds);

    // `raw` with its character and named references resolved, as Qt's
    // parser resolves them (the ';' may be left out); a reference to no
    // character stays as it is written.
    static QString resolved(QStringView raw);

private:
    struct Open
    {
        int node = 0;
        QString name;
    };
    // The grid of one open table: the rows each of its columns is taken
    // until, by cells spanning rows.
    struct Grid
    {
        size_t element = 0;
        qint64 row = -1;
        qint64 column = 0;
        bool rowOpen = false;
        std::vector<qint64> takenUntil;
        qint64 rows = 0;
        qint64 columns = 0;
        // Pixels each cell adds: the table's padding and spacing.
        qint64 cellExtent = 0;
    };
    using Attributes = QList<std::pair<QString, QString>>;

    static constexpr int MaxAttributes = WMarkupRules::MaxAttributes;
    static constexpr size_t MaxImpliedClose = WMarkupRules::MaxImpliedClose;

    WMarkupReader(const QString &text, WMarkupTree::Subset subset, const Bounds &bounds);
    void run();
    bool stopped() const { return m_tree.stop() != WMarkupTree::Stop::None; }
    void readMarkup();
    void readMeta(const Attributes &attributes);
    QString readName(qsizetype &at) const;
    QString readValue(qsizetype &at) const;
    Attributes readAttributes(qsizetype &at, bool &selfClosed) const;
    void skipAttributes(qsizetype &at) const;
    void skipRawText(const QString &name);
    void addText(QStringView raw);
    Attributes keptAttributes(const QString &name, const Attributes &attributes) const;
    void open(const QString &name, const Attributes &attributes, bool selfClosed);
    void close(const QString &name);
    int parent() const { return m_open.empty() ? WMarkupTree::Root : m_open.back().node; }
    void push(const QString &name, const Attributes &attributes);
    void pop();
    // Closes the open elements above the first `size`.
    void popTo(size_t size);
    // Closes the open elements above the innermost one of `names` (all of
    // them when none is open).
    void popToOpen(const QStringList &names);
    void closeInlineUpTo(const QString &name, bool throughBlocks, const QString &other = QString());
    // Content directly in a table or a row goes into a cell of its own, as
    // Qt then builds the table that was counted.
    void openCellForContent();
    void weigh(const QString &name, const Attributes &kept);
    void addFamilies(const QStringList &families);
    void addExtent(qint64 pixels);
    void startRow();
    void addCell(const Attributes &attributes);
    void setGridCells(Grid &grid, qint64 rows, qint64 columns);
    void passedBounds();
    // The line Qt's parser is filling ends where a block starts or ends.
    void endLine(const QString &name);
    void addPictureOnLine();

    const QString &m_text;
    const qsizetype m_size;
    const WMarkupTree::Subset m_subset;
    const Bounds m_bounds;
    qsizetype m_pos = 0;
    WMarkupTree m_tree;
    std::vector<Open> m_open;
    QHash<QString, int> m_openCount;
    std::vector<Grid> m_grids;
    qint64 m_doneCells = 0;
    qint64 m_openCells = 0;
    qint64 m_counted = 0;
    bool m_lastWasSpace = false;
    // Pictures and characters on the line being read.
    qint64 m_linePictures = 0;
    qint64 m_lineCharacters = 0;
    QString m_styleText;
    QSet<QString> m_families;
};
