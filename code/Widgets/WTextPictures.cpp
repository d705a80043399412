/*
 * Finds the data: pictures named by image tags in a text, books their decoding with the shared
 * WImageBudget, and rewrites the text so that any picture that cannot be shown points at
 * WImage::FallbackSource. show is the entry point. It parses the tags, reads each picture's own
 * size from its bytes, scales that size to the tag's width and height for non-rich formats,
 * rejects unreadable or oversized pictures, books the rest and substitutes placeholders. Between
 * calls the object keeps the last text, whether any booking was refused, and which pictures were
 * already warned about; the destructor hands the booking back.
 */
#include "Widgets/WTextPictures.h"

#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WLog.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

// One data: picture a text names: where its source stands in the text, and
// what its tag asks for.
struct DataPicture
{
    // Offsets of the attribute value itself, inside any quotes, so that only the URL is replaced.
    qsizetype sourceStart = 0;
    qsizetype sourceEnd = 0;
    QString url;
    // Width and height from the tag; a side missing, negative or not a number stays 0 or invalid.
    QSize requested;
};

// An attribute value as the text's parser reads it: character references
// resolved, so that "&#100;ata:" is a data: URL too.
QString attributeValue(const QString &raw)
{
    // Text without "&" holds no reference and is returned as is.
    if (!raw.contains(QLatin1Char('&')))
        return raw;
    // Decimal, hexadecimal and the five named references; any other name stays as written, e.g.
    // "&nbsp;" is kept, "&amp;" becomes "&".
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    static const QHash<QString, QChar> named{{QStringLiteral("amp"), QLatin1Char('&')},
                                             {QStringLiteral("lt"), QLatin1Char('<')},
                                             {QStringLiteral("gt"), QLatin1Char('>')},
                                             {QStringLiteral("quot"), QLatin1Char('"')},
                                             {QStringLiteral("apos"), QLatin1Char('\'')}};
    QString value;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator references = reference.globalMatch(raw);
    while (references.hasNext()) {
        const QRegularExpressionMatch match = references.next();
        const QString name = match.captured(1);
        QString replacement = match.captured();
        if (name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
            replacement = QChar(char16_t(name.mid(2).toUInt(nullptr, 16)));
        else if (name.startsWith(QLatin1Char('#')))
            replacement = QChar(char16_t(name.mid(1).toUInt()));
        else if (named.contains(name))
            replacement = named.value(name);
        // Copies the text between the previous reference and this one, then the replacement.
        value += raw.mid(copied, match.capturedStart() - copied) + replacement;
        copied = match.capturedEnd();
    }
    return value + raw.mid(copied);
}

bool isDataUrl(const QString &source)
{
    // Leading spaces and any letter case are accepted, so " DATA:" counts.
    return source.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// The data: pictures of a text's image tags. Every "src" of a tag counts,
// and a quoted value may hold a ">", as for the text's parser.
QList<DataPicture> dataPicturesOf(const QString &text)
{
    QList<DataPicture> pictures;
    static const QRegularExpression imageStart(QStringLiteral("<img\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Group 1 is the name; groups 2, 3 and 4 hold a double-quoted, single-quoted or unquoted
    // value, and none of them takes part for a name without "=".
    static const QRegularExpression attribute(
        QStringLiteral("[\\s/]*([^\\s=/>\"']+)\\s*(?:=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']*)))?"));
    QRegularExpressionMatch tag = imageStart.match(text);
    while (tag.hasMatch()) {
        qsizetype position = tag.capturedEnd();
        QList<DataPicture> sources;
        QSize requested;
        // Anchored at the offset, each attribute must start exactly where the previous one ended;
        // the loop stops at the first character that starts no attribute, such as the closing ">",
        // and a ">" inside quotes is consumed as part of the value.
        QRegularExpressionMatch match = attribute.match(text, position, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
        for (; match.hasMatch(); match = attribute.match(text, position, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption)) {
            position = match.capturedEnd();
            // Picks the value group that matched; with none it ends at group 4, whose captured
            // text is empty.
            int group = 2;
            while (group < 4 && match.capturedStart(group) < 0)
                ++group;
            const QString name = match.captured(1).toLower();
            const QString value = attributeValue(match.captured(group));
            if (name == QLatin1String("src") && isDataUrl(value))
                sources.append(
                    {match.capturedStart(group), match.capturedEnd(group), value.trimmed(), QSize()});
            else if (name == QLatin1String("width"))
                requested.setWidth(qMax(0, value.trimmed().toInt()));
            else if (name == QLatin1String("height"))
                requested.setHeight(qMax(0, value.trimmed().toInt()));
        }
        // The size is applied after all attributes are read, so a width written after the src
        // still counts, and every data: source in one tag gets the same size.
        for (DataPicture &source : sources) {
            source.requested = requested;
            pictures.append(source);
        }
        // The next tag is searched for from where this tag's attributes ended.
        tag = imageStart.match(text, position);
    }
    return pictures;
}

// The bytes a data: URL holds.
QByteArray dataUrlBytes(const QString &url)
{
    // Without a comma there is no payload; the empty bytes then fail to read and the picture
    // counts as unreadable.
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return QByteArray();
    // Skips the five characters of "data:", which needs the trimmed URL:
    // "data:image/png;base64,..." gives "image/png;base64".
    const QString mediaType = url.mid(5, comma - 5).trimmed();
    // Percent-encoding is undone before any base64 decoding.
    const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1).toUtf8());
    if (mediaType.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QByteArray::fromBase64(payload);
    return payload;
}

// A short name for a data: picture in the budget and its messages.
QString dataPictureName(const QString &url)
{
    // The SHA-1 of the URL gives equal URLs equal names, so a picture repeated in a text counts
    // once in the report sets.
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("data: picture %1").arg(QString::fromLatin1(hash));
}

// The text with the source of every picture not `shown` replaced by the
// placeholder's.
QString withPlaceholders(const QString &text, const QList<DataPicture> &pictures, const QList<bool> &shown)
{
    QString result;
    qsizetype copied = 0;
    // Pictures are in text order, so copied only moves forward.
    for (qsizetype index = 0; index < pictures.size(); ++index) {
        if (shown.at(index))
            continue;
        const DataPicture &picture = pictures.at(index);
        result += text.mid(copied, picture.sourceStart - copied) + QLatin1String(WImage::FallbackSource);
        copied = picture.sourceEnd;
    }
    return result + text.mid(copied);
}

WImageBudget::Decode placeholderDecode()
{
    // Read once; if the resource gives no size, a 1 by 1 placeholder is booked.
    static const QSize size = [] {
        const QSize own = QImageReader(QStringLiteral(":/images/default.png")).size();
        return own.isValid() ? own : QSize(1, 1);
    }();
    return {QString::fromLatin1(WImage::FallbackSource), size, 0};
}

} // namespace

WTextPictures::WTextPictures(Format format) : m_format(format) {}

WTextPictures::~WTextPictures()
{
    // Releases whatever this text still has booked.
    WImageBudget::instance()->giveBack(this);
}

QSize WTextPictures::dataPictureSize(const QString &url)
{
    if (!isDataUrl(url))
        return QSize();
    QByteArray bytes = dataUrlBytes(url.trimmed());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    // A zero width or height is treated like an unreadable picture.
    return size.isEmpty() ? QSize() : size;
}

QSize WTextPictures::styledDecodeSize(const QSize &own, const QSize &requested)
{
    qreal ratio = 0;
    QSize size(0, 0);
    // Only a requested side smaller than the picture's own side shrinks it. With own 400x200 and
    // requested width 100, the ratio is 0.25, so the result is 100x50. A requested 800x0 leaves
    // 400x200, and when both sides are requested and smaller, both are used exactly.
    if (requested.width() > 0 && requested.width() < own.width()) {
        ratio = qreal(requested.width()) / own.width();
        size.setWidth(requested.width());
    }
    if (requested.height() > 0 && requested.height() < own.height()) {
        const qreal toHeight = qreal(requested.height()) / own.height();
        ratio = ratio > 0 ? qMin(ratio, toHeight) : toHeight;
        size.setHeight(requested.height());
    }
    // Nothing to shrink, including an invalid own size, whose negative sides no request can be
    // below.
    if (ratio <= 0)
        return own;
    if (size.width() == 0)
        size.setWidth(qMax(1, qRound(own.width() * ratio)));
    if (size.height() == 0)
        size.setHeight(qMax(1, qRound(own.height() * ratio)));
    return size;
}

QString WTextPictures::show(const QString &text)
{
    m_text = text;
    m_refused = false;
    // A text shown as plain text decodes nothing.
    const bool markup = m_format == Rich || Qt::mightBeRichText(text);
    const QList<DataPicture> pictures = markup ? dataPicturesOf(text) : QList<DataPicture>();
    WImageBudget *budget = WImageBudget::instance();
    // A text with no data: picture keeps no report list and no booking.
    if (pictures.isEmpty()) {
        m_reported.clear();
        budget->giveBack(this);
        return text;
    }

    const WImageBudget::Decode placeholder = placeholderDecode();
    QList<WImageBudget::Decode> wanted;
    QList<bool> usable;
    QSet<QString> unreadable;
    QSet<QString> tooLarge;
    for (const DataPicture &picture : pictures) {
        const QSize own = dataPictureSize(picture.url);
        const QString name = dataPictureName(picture.url);
        // Rich text decodes at the picture's own size; other formats at the size the tag asks for,
        // scaled down only.
        const QSize decode = m_format == Rich ? own : styledDecodeSize(own, picture.requested);
        if (!own.isValid())
            unreadable.insert(name);
        else if (qint64(decode.width()) * decode.height() > MaxDecodedPixels)
            tooLarge.insert(name);
        usable.append(own.isValid() && !tooLarge.contains(name));
        // Unusable pictures book the placeholder's decode instead.
        wanted.append(usable.last() ? WImageBudget::Decode{name, decode, 0} : placeholder);
    }
    // Each picture that cannot be shown is reported once while the text
    // shows it.
    if (!(unreadable - m_reported).isEmpty())
        qCWarning(lcWidgets).noquote()
            << "Widget text: a data: picture cannot be read; the default picture is shown instead";
    if (!(tooLarge - m_reported).isEmpty())
        qCWarning(lcWidgets).noquote() << "Widget text: a data: picture would take more than"
                                       << QString::number(MaxDecodedPixels * 4 / (1024 * 1024))
                                       << "MB once decoded; the default picture is shown instead";
    m_reported = unreadable + tooLarge;
    // Returns one flag per entry of wanted, in the same order as pictures.
    const QList<bool> booked = budget->bookText(this, wanted, placeholder, m_format != Rich);

    // When set, the widget shows this text again once the budget frees room.
    m_refused = booked.contains(false);
    QList<bool> shown;
    for (qsizetype index = 0; index < pictures.size(); ++index)
        shown.append(usable.at(index) && booked.at(index));
    return withPlaceholders(text, pictures, shown);
}
