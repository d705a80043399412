#pragma once

#include <QString>
#include <QXmlDefaultHandler>

class QObject;

// Reads one skin or accent file and writes every property it lists into a
// target object with QObject::setProperty.
//
// Grammar: a root element "Skin" holding a type element ("string"), which
// holds one element per property, named after the target property, whose
// text is the value. Use one handler for one file.
class XSkinHandler : public QXmlDefaultHandler
{
public:
    XSkinHandler();
    ~XSkinHandler() override;

    void setInterface(QObject *target);

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool characters(const QString &text) override;
    bool processingInstruction(const QString &target, const QString &data) override;
    bool fatalError(const QXmlParseException &exception) override;

    // True when the parse stopped at a fatal error.
    bool failed() const { return m_failed; }

    void startSkin(const QString &name);
    void startType(const QString &name);
    void startProp(const QString &name);
    void endSkin(const QString &name);
    void endType(const QString &name);
    void endProp(const QString &name);

    void processProp(const QString &text);
    void processString(const QString &text);
    void processInt(const QString &text);

    // Writes the current property name as a zero-terminated Latin-1 name into
    // the buffer. False (and the buffer left empty) when the name does not
    // fit or holds characters outside Latin-1.
    bool getPropertyName(char *buffer, int size) const;

private:
    enum State { Outside = 0, InSkin = 1, InType = 2 };

    void flushText();

    QObject *m_target = nullptr;
    QString m_propertyName;
    QString m_typeName;
    int m_state = Outside;
    QString m_text; // the current property's text, gathered until the next tag
    bool m_failed = false;
};
