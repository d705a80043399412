/*
 * Holds the shared list logic: the sent index and the reply index, with device texts found and
 * made through the subclass's positionOf, textAt and byteAt, and the set read field by field for
 * subclasses that keep a fixed table.
 */
#include "Transforms/TListTransform.h"

#include "Controls/CAttributes.h"
#include "Transforms/TLog.h"

#include <QDebug>

QString TListTransform::typeName() const
{
    // Takes the class name from the meta-object of the actual object, so the messages name TChrL,
    // THexL or TStrL.
    return QString::fromLatin1(metaObject()->className());
}

QStringList TListTransform::leadingSetFields(int limit, const char *what) const
{
    QStringList result;
    if (!m_pAttributes)
        return result;
    const QStringList fields = m_pAttributes->getSet().split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &field : fields) {
        // The first empty field ends the list.
        if (field.isEmpty())
            break;
        // The warning comes only when a non-empty field lies past the limit: with limit 2, "a,b,c"
        // warns and keeps a and b, while "a,b," does not warn.
        if (result.size() >= limit) {
            qCWarning(lcTransforms) << qPrintable(typeName() + QStringLiteral(": the set holds more than"))
                                    << limit
                                    << qPrintable(QString::fromLatin1(what) +
                                                  QStringLiteral("; the rest is ignored"));
            break;
        }
        result.append(field);
    }
    return result;
}

void TListTransform::setData(unsigned char &value)
{
    qCDebug(lcTransforms).nospace() << qPrintable(typeName() + QStringLiteral("::setData(")) << int(value)
                                    << ")";
    m_index = value;
}

void TListTransform::setReplyData(QString &text)
{
    // An empty reply never names an entry.
    const int position = text.isEmpty() ? -1 : positionOf(text);
    if (position >= 0) {
        m_replyIndex = static_cast<unsigned char>(position);
        m_bUnknownReplyTold = false;
    } else if (!m_bUnknownReplyTold || text != m_unknownReplyTold) {
        // A device that keeps answering outside the set is polled four times
        // a second: the same answer is told once, until the answer changes.
        m_bUnknownReplyTold = true;
        m_unknownReplyTold = text;
        qCWarning(lcTransforms) << qPrintable(typeName() + QStringLiteral(": the reply")) << text
                                << qPrintable(QString::fromLatin1(unknownReplyText()) +
                                              QStringLiteral("; keeping index"))
                                << int(m_replyIndex);
    }
    emit replyValueReady();
}

void TListTransform::getData(unsigned char &value)
{
    // THexL gives the code in the slot here; by default this is the index itself.
    value = byteAt(m_index);
}

void TListTransform::getData(QString &text)
{
    text = textAt(m_index);
}

void TListTransform::getReplyData(unsigned char &value)
{
    // The reply byte is always the index, whatever byteAt gives.
    value = m_replyIndex;
}

void TListTransform::getReplyData(QString &text)
{
    text = textAt(m_replyIndex);
}

void TListTransform::replyData(QString &text)
{
    setReplyData(text);
}

int TListTransform::getLength()
{
    return 1;
}
