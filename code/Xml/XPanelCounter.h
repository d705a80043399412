#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Counts what a panel file would build, without building anything: its
// scenes and pages (every "Scene" directly under "Scenes", every "Panel"
// directly under "Panels"), its controls (every "Control" directly under a
// "Controls" section, on every page) and the weight of its widgets (every
// element directly under a `Property name="widget"`), over the whole file.
// The count stops, with the bound in the error text, as soon as one passes
// its bound, so a hostile file is refused before a single control or QML
// item of it exists.
//
// It is a count of element names, nesting and text lengths (as the file
// has them, references unresolved: never less than what the reader keeps),
// in one quick pass over the decoded characters; what that pass does not
// take on (a document type declaration, a reference in a property's name,
// a fault) is counted by a full XML reader. The control reader's parse that
// follows checks the rest of the file. The counts bound what the control reader makes: it makes
// a scene, page or control only where they are counted here, and at most one
// widget per element directly under the widget property, of the kind that
// element names (XControlHandler::widgetLevel). An element inside a widget's
// key, which no panel file has, is refused.
class XPanelCounter
{
public:
    // Every control costs the GUI thread time and memory while the panel
    // opens; the largest real panels hold a few hundred.
    static constexpr int MaxControls = 12000;

    // Scenes and pages together. Real panels have a few dozen pages; every
    // page is a composite, a tool bar and scene menu entry and a pass of
    // every page-wide step while the panel opens.
    static constexpr int MaxPages = 1000;

    // A widget's weight is about what its QML item costs once built on an X
    // display, in units of about 32 KB: the weight of its kind
    // (widgetWeight()) plus one for every started TextPerWeight characters of
    // its key texts. Kinds differ by a factor of several hundred (a bounds
    // item adds a few KB, a dialer 1.5 MB), so a count of widgets would let a
    // file of dialers take gigabytes. The worst files tried at the bound in a
    // Release build under Xvfb (235 dialers, 923 meters, 1,333 combo
    // selectors, 1,500 level buttons, 4,000 labels of 128 characters) took
    // at most about 510 MB, of which about 150 MB is the application with a
    // one-label panel.
    static constexpr int MaxWeight = 12000;
    // Shown text costs about 500 bytes a character on a display (glyph
    // nodes of the scene graph): a label with 200 characters takes 115 KB.
    static constexpr int TextPerWeight = 64;

    XPanelCounter();
    ~XPanelCounter();

    // The weight of a widget of the kind `keyword` (its element name) without
    // its texts: the widget factory's weight of the kind, 1 for a name no
    // kind has.
    static int widgetWeight(const QString &keyword);

    // Counts the file's bytes: true when every count is within its bound and
    // the bytes read as XML; false with the reason in errorString() and its
    // place in errorLine() and errorColumn().
    bool count(const QByteArray &data);

    int pageCount() const { return m_pages; }
    int controlCount() const { return m_controls; }
    int widgetCount() const { return m_widgets; }
    int weight() const { return m_weight; }
    QString errorString() const { return m_error; }
    qint64 errorLine() const { return m_errorLine; }
    qint64 errorColumn() const { return m_errorColumn; }

    // Counts the panel file's bytes: true when the file is well-formed XML
    // within every bound of this counter and of XmlParser; otherwise false,
    // with XmlParser::lastError() saying why.
    static bool check(const QByteArray &data, const QString &sourceName);

private:
    enum class Section : quint8 { Other, Scenes, Panels, Controls };

    struct OpenWidget
    {
        int depth = 0; // its level while open
        int text = 0;  // characters of its key texts so far
    };

    enum class Scan { Counted, Refused, Unsure };

    void reset();
    Scan scan(QStringView text);
    qsizetype scanStartTag(QStringView text, qsizetype at);
    // Counts with a full XML reader.
    bool read(const QString &text);
    bool startElement(QStringView name, bool widgetProperty);
    void endElement();
    bool countText(int characters);
    // Adds `weight` to the total; false, with the error text, past the bound.
    bool addWeight(int weight);
    // False, with the error text.
    bool refuse(const QString &error);

    // The open elements' sections, outermost first.
    QList<Section> m_sections;
    // The levels of the open widget properties.
    QList<int> m_widgetProperties;
    // The open widget elements, innermost last.
    QList<OpenWidget> m_openWidgets;
    int m_pages = 0;
    int m_controls = 0;
    int m_widgets = 0;
    int m_weight = 0;
    // The count stopped where the bytes do not read as XML.
    bool m_unread = false;
    QString m_error;
    qint64 m_errorLine = 0;
    qint64 m_errorColumn = 0;
};
