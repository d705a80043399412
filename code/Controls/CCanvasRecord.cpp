/*
 * Splits one tab-separated device-table line into device, size, aspect and aspect text, and adds
 * ":1" to aspect text that has no colon.
 */
#include "Controls/CCanvasRecord.h"
#include "Controls/CLog.h"

#include <QDebug>

CCanvasRecord::CCanvasRecord() = default;

CCanvasRecord::~CCanvasRecord() = default;

QString CCanvasRecord::getField(QString &text, QChar separator)
{
    const int at = int(text.indexOf(separator));
    // A result of -1 (no separator) or 0 (separator first) both give an empty field.
    if (at <= 0)
        return QString();
    const QString field = text.left(at);
    text = text.mid(at + 1);
    return field;
}

void CCanvasRecord::loadRecord(QByteArray &line)
{
    QString text = QString::fromUtf8(line);
    m_device = getField(text, QLatin1Char('\t'));
    m_size = getField(text, QLatin1Char('\t')).toFloat();
    m_aspect = getField(text, QLatin1Char('\t')).toFloat();
    // The last field must end in a newline; a line without one leaves the aspect text empty.
    m_aspectText = getField(text, QLatin1Char('\n'));
}

void CCanvasRecord::setAspectText(QString text)
{
    if (!text.contains(QLatin1Char(':')))
        text += QStringLiteral(":1");
    m_aspectText = text;
}

void CCanvasRecord::trace() const
{
    qCDebug(lcControls) << "Canvas record" << m_device << m_size << m_aspect << m_aspectText;
}
