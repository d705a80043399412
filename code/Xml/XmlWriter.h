#pragma once

#include <QString>
#include <QStringList>

class QByteArray;
class QFile;
class QTextStream;

// Writes indented XML in the vocabulary the panel file reader reads: one
// element per line, one tab per open section, escaped texts and the "name" and
// "type" attributes of sections.
//
// Calling order: setFile or setByteArray, setEncoding, writeHeader, sections
// and values, flush. Every write returns false and writes nothing without a
// stream. What it writes always parses back: names that are not XML names are
// refused, a section is closed only by its own name, and every character that
// XML cannot hold as it stands is escaped (or, when XML cannot hold it at all,
// left out with a warning).
class XmlWriter
{
public:
    enum encoding : int { EncodingSystem = 0, EncodingUtf8 = 1, EncodingUtf16 = 2 };

    XmlWriter();
    virtual ~XmlWriter();

    XmlWriter(const XmlWriter &) = delete;
    XmlWriter &operator=(const XmlWriter &) = delete;

    // The file must be open for writing; it is not owned.
    void setFile(QFile *file);
    // The array is not owned; writing starts at its beginning.
    void setByteArray(QByteArray *array);
    void setEncoding(encoding value);

    bool writeHeader();
    bool openSection(const QString &name);
    bool openSection(const QString &name, const QString &value);
    bool openSection(const QString &name, const QString &value, const QString &type);
    // The name attribute is "category|||id" when there is a category and the id
    // is above 0, else the label.
    bool openSection(const QString &name, const QString &category, const QString &label, int id);
    bool closeSection(const QString &name);
    bool writeValue(const QString &name, const QString &text);
    bool writeValue(const QString &name, unsigned int value);
    bool writeValue(const QString &name, int value);
    bool writeValue(const QString &name, float value);

    QString escape(const QString &text) const;
    QString archiveFile(const QString &path, const QString &unused) const;
    void flush();

    static bool isValidName(const QString &name);

private:
    void createStream(QTextStream *stream);
    void applyEncoding();
    bool canWrite(const QString &name) const;
    bool openLine(const QString &name, const QString &attributes);
    template<typename Number>
    bool writeNumber(const QString &name, Number value);

    QFile *m_file = nullptr;
    QByteArray *m_byteArray = nullptr;
    QTextStream *m_stream = nullptr;
    QString m_indent;
    int m_encoding = EncodingUtf8;
    QString m_encodingName = QStringLiteral("UTF-8");
    QStringList m_openSections;
};
