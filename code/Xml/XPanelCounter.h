#pragma once

#include "Xml/XmlHandler.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Counts what a panel file would build, without building anything: its
// controls (every "Control" element directly under a "Controls" section,
// on every page) and the weight of its widgets (every element directly under
// a `Property name="widget"`), over the whole file. The parse stops, with the
// bound in the error text, as soon as either passes its bound, so a hostile
// file is refused before a single control or QML item of it exists.
//
// The counts bound what the control reader makes: it makes a control only
// for a "Control" directly under "Controls", and at most one widget per
// element directly under the widget property that is open.
class XPanelCounter : public XmlHandler
{
public:
    // Every control costs the GUI thread time and memory while the panel
    // opens; the largest real panels hold a few hundred.
    static constexpr int MaxControls = 12000;

    // A widget's weight is about what its QML item costs once built, in units
    // of about 32 KB: the weight of its kind (widgetWeight()) plus one for
    // every started TextPerWeight characters of its key texts. Kinds differ
    // by a factor of 400 (a bounds item takes 3.5 KB, a dialer 1.4 MB), so a
    // count of widgets would let a file of dialers take gigabytes. The worst
    // files tried at the bound (dialers, meters, labels with long texts) took
    // at most about 430 MB.
    static constexpr int MaxWeight = 12000;
    // Shown text costs about 60 bytes a character.
    static constexpr int TextPerWeight = 512;

    XPanelCounter();
    ~XPanelCounter() override;

    // The weight of a widget of the kind `keyword` (its element name) without
    // its texts; 1 for a name no widget kind has.
    static int widgetWeight(const QString &keyword);

    bool startDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;

    int controlCount() const { return m_controls; }
    int widgetCount() const { return m_widgets; }
    int weight() const { return m_weight; }

    // Parses the panel file's bytes with a counter: true when the file is
    // well-formed XML within every bound of XmlParser and of this counter
    // (XmlParser::lastError() says why not).
    static bool check(const QByteArray &data, const QString &sourceName);

protected:
    bool processText(const QString &text) override;

private:
    struct OpenWidget
    {
        int depth = 0; // its level (XmlHandler::sectionDepth()) while open
        int text = 0;  // characters of its key texts so far
    };

    // Adds `weight` to the total; false, with the error text, past the bound.
    bool addWeight(int weight);

    // The levels (XmlHandler::sectionDepth()) of the open widget properties.
    QList<int> m_widgetProperties;
    // The open widget elements, innermost last.
    QList<OpenWidget> m_openWidgets;
    int m_controls = 0;
    int m_widgets = 0;
    int m_weight = 0;
};
