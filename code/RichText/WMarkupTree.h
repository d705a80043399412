#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

// A shown text's markup as the application read it (WMarkupReader): only the
// elements and attributes that panels' rich text uses, every value already
// bounded, every reference resolved. The markup an item shows is written
// from it (WMarkupWriter), so that what Qt's parser reads is known before it
// runs: its elements and how deep they nest, its tables' cells, its
// characters.
class WMarkupTree
{
public:
    // The markup a kind of item shows: a rich text item's, or the smaller
    // one of Qt Quick's styled text (no tables, no styles).
    enum Subset { Rich, Styled };

    // An element (a name) or a run of text (no name).
    struct Node
    {
        QString name;
        // A text node's characters, references resolved.
        QString text;
        // Kept attributes, in the order read: name and bounded value.
        QList<std::pair<QString, QString>> attributes;
        std::vector<int> children;
        int parent = -1;
    };

    // What reading stopped at, when it did not read the whole text: the
    // text is not to be shown as markup.
    enum class Stop { None, Characters, ParseWork, Cells, Extent, FontFamilies };

    WMarkupTree();

    // The root (index 0) holds the text's top level.
    static constexpr int Root = 0;
    const Node &node(int index) const { return m_nodes[size_t(index)]; }
    int nodeCount() const { return int(m_nodes.size()); }
    int addElement(int parent, const QString &name, QList<std::pair<QString, QString>> attributes);
    int addText(int parent, const QString &text);
    // Text joins a text node just before it.
    void appendText(int parent, const QString &text);
    // Gives an element other attributes (a picture the source it is shown
    // from, and the size it is drawn at).
    void setAttributes(int index, QList<std::pair<QString, QString>> attributes)
    {
        m_nodes[size_t(index)].attributes = std::move(attributes);
    }

    // The rules of the text's own style sheet that were kept.
    const QString &styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &sheet) { m_styleSheet = sheet; }
    // Whether the text marked itself as written by Qt's rich text editor
    // (its parser then keeps the editor's empty paragraphs).
    bool isEditorText() const { return m_editorText; }
    void setEditorText(bool editor) { m_editorText = editor; }

    // True when the text holds no element and no style: plain text, its
    // references resolved.
    bool isPlain() const { return m_elements == 0 && m_styleSheet.isEmpty(); }
    // Characters of all its text nodes.
    qint64 characters() const { return m_characters; }
    // Elements, and the steps Qt's parser walks up the open elements for
    // each new one (the sum of their depths).
    qint64 elements() const { return m_elements; }
    qint64 steps() const { return m_steps; }
    // Cells of all its tables, at most what Qt builds of them (rows, rows
    // spanned included, times the widest row).
    qint64 cells() const { return m_cells; }
    void setCells(qint64 cells) { m_cells = cells; }
    // Pixels its margins, paddings, borders, indents, line heights, spacings
    // and given sizes add up to (style sheet rules counted for every
    // element), and the distinct font families it names.
    qint64 extent() const { return m_extent; }
    void setExtent(qint64 extent) { m_extent = extent; }
    int fontFamilies() const { return m_fontFamilies; }
    void setFontFamilies(int families) { m_fontFamilies = families; }
    // The parser's own work in units of one plain character's layout:
    // reading a tag costs Qt's parser about a microsecond, read three times
    // for a shown label, counted as two; each step about 20 ns, three times
    // over, 32 counted as a character.
    static constexpr qint64 TagWork = 2;
    static constexpr qint64 ParseStepsPerUnit = 32;
    // A picture makes Qt's parser go over its line again up to it (its
    // cursor steps back over the line's layout): about 8 steps for each
    // picture before it on the line and one for each character, so that a
    // line of many pictures costs the square of their count (1,000 small
    // pictures on one line took 85 ms for each parse).
    static constexpr qint64 PictureStepsPerPicture = 8;
    void addSteps(qint64 steps) { m_steps += steps; }
    qint64 parseWork() const { return m_elements * TagWork + m_steps / ParseStepsPerUnit; }
    // The text's characters, all markup gone.
    QString plainText() const;

    Stop stop() const { return m_stop; }
    void setStop(Stop stop) { m_stop = stop; }

private:
    std::vector<Node> m_nodes;
    QString m_styleSheet;
    bool m_editorText = false;
    qint64 m_characters = 0;
    qint64 m_elements = 0;
    qint64 m_steps = 0;
    qint64 m_cells = 0;
    qint64 m_extent = 0;
    int m_fontFamilies = 0;
    Stop m_stop = Stop::None;
};
