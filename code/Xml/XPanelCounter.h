#pragma once

#include "Xml/XmlHandler.h"

#include <QByteArray>
#include <QString>

// Counts what a panel file would build, without building anything: its
// controls (every "Control" element directly under a "Controls" section,
// on every page) and its widgets (every element directly under a
// `Property name="widget"`), over the whole file. The parse stops, with the
// limit in the error text, as soon as either count passes its bound, so a
// hostile file is refused before a single control or QML item of it exists.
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
    // Every widget is a QML item made on the GUI thread. A real control has
    // one to four widgets, the demo 98 for its 88 controls: twice the control
    // bound lets a panel at that bound average two per control, and no file
    // makes more items than that, however its widgets are spread.
    static constexpr int MaxWidgets = 2 * MaxControls;

    XPanelCounter();
    ~XPanelCounter() override;

    bool startDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;

    int controlCount() const { return m_controls; }
    int widgetCount() const { return m_widgets; }

    // Parses the panel file's bytes with a counter: true when the file is
    // well-formed XML within every bound of XmlParser and of this counter
    // (XmlParser::lastError() says why not).
    static bool check(const QByteArray &data, const QString &sourceName);

private:
    // The levels (XmlHandler::sectionDepth()) of the open widget properties.
    QList<int> m_widgetProperties;
    int m_controls = 0;
    int m_widgets = 0;
};
