#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// One line of a device table: device name, diagonal size, aspect and the
// aspect as text ("16:9"), separated by tabs.
class CCanvasRecord
{
public:
    CCanvasRecord();
    virtual ~CCanvasRecord();

    // Reads one UTF-8 line: device, size, aspect and aspect text.
    void loadRecord(QByteArray &line);
    // The text before the first separator; the rest after it stays in `text`.
    // Empty (and `text` unchanged) when the separator is missing or first.
    static QString getField(QString &text, QChar separator);

    void setAspectText(QString text);
    QString getAspectText() const { return m_aspectText; }
    QString getDevice() const { return m_device; }
    float getSize() const { return m_size; }
    float getAspect() const { return m_aspect; }
    void trace() const;

private:
    QString m_device;
    QString m_aspectText;
    float m_size = 0.0f;
    float m_aspect = 0.0f;
};
