#pragma once

#include <QString>
#include <QtCore5Compat/QXmlDefaultHandler>

// Common base of the SAX readers (design project, panel file).
//
// It keeps the names of the open elements on a small stack so that a reader
// can tell an element or a text by its parent and grandparent. The stack has
// SectionSlots named slots; deeper levels are counted but not named, and every
// lookup outside the named, open levels answers "". Documents nested deeper
// than MaxDepth are refused (the parser recurses once per level).
//
// Text: the parser may deliver one value in several characters() calls (around
// comments, CDATA sections, or at buffer boundaries of other readers). The base
// gathers them and hands the whole text to processText() once, at the next
// start or end tag, while the element that holds it is still the innermost
// open one. Readers override processText(), never characters().
//
// A reader that overrides startElement or endElement calls pushSection or
// popSection itself, first, and returns false when that fails.
class XmlHandler : public QXmlDefaultHandler
{
public:
    static constexpr int SectionSlots = 12;
    static constexpr int MaxDepth = 128;

    XmlHandler();
    ~XmlHandler() override;

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool characters(const QString &text) final;
    bool processingInstruction(const QString &target, const QString &data) override;
    bool fatalError(const QXmlParseException &exception) override;
    QString errorString() const override;

    // Hands on the text gathered so far, then opens one level named `name`.
    // False (and nothing opened) beyond MaxDepth or when the text was refused.
    [[nodiscard]] bool pushSection(const QString &name);
    // Hands on the text gathered so far, then closes the innermost level.
    [[nodiscard]] bool popSection();

    // Value of the first attribute whose local name is `name` (case-sensitive),
    // "" when there is none.
    static QString getAttribute(const QString &name, const QXmlAttributes &attributes);

    // One debug line: second, the depth, the levels above the innermost one, {first}.
    void traceSection(const QString &first, const QString &second) const;

    int sectionDepth() const { return m_sectionDepth; }
    // Name of the open element at `level` (0 is the root), "" outside the stack.
    QString sectionAt(int level) const;
    QString innermostSection() const { return sectionAt(m_sectionDepth - 1); }
    QString parentSection() const { return sectionAt(m_sectionDepth - 2); }
    QString grandparentSection() const { return sectionAt(m_sectionDepth - 3); }

protected:
    // Receives one whole text run (possibly only white space). Returning false
    // stops the parse; set an error text first with setErrorString().
    virtual bool processText(const QString &text);

    // Hands the gathered text to processText() now; true when there was none.
    bool flushText();
    // Depth 0, no open levels, no gathered text, no error.
    void resetSections();
    void setErrorString(const QString &error) { m_error = error; }

    bool m_inElement = false;
    QString m_currentElement;

private:
    int m_sectionDepth = 0;
    QString m_sections[SectionSlots];
    QString m_pendingText;
    QString m_error;
};
