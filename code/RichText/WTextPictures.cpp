#include "RichText/WTextPictures.h"

#include "RichText/WTextBounds.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WLog.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace {

// One data: picture a text names: where its source stands in the text, what
// its tag asks for, and whether the text's item decodes it whole whatever
// it is drawn at (a background, or any picture of a rich text).
struct DataPicture
{
    qsizetype sourceStart = 0;
    qsizetype sourceEnd = 0;
    QString url;
    QSize requested;
    bool background = false;
    // A source relative to the panel's folder, not a data: URL.
    bool inPanel = false;
};

// A stretch of the text that names pictures: the text's own characters from
// `start` to `end` read as `value` (references resolved), in which each of
// `pictures` names a picture by its place in `value`. When a picture cannot
// be shown the stretch is written again from `value`.
struct PictureSource
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString value;
    // Written back inside a tag: the markup characters are escaped.
    bool inTag = true;
    // Read as it stands: only the picture's own characters are replaced.
    bool verbatim = false;
    QList<DataPicture> pictures;
};

// An attribute value as the text's parser reads it: character references
// resolved, so that "&#100;ata:" is a data: URL too.
QString attributeValue(const QString &raw)
{
    if (!raw.contains(QLatin1Char('&')))
        return raw;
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
        value += raw.mid(copied, match.capturedStart() - copied) + replacement;
        copied = match.capturedEnd();
    }
    return value + raw.mid(copied);
}

// Style sheet text as its parser reads it: "\64 ata:" is "data:" too.
QString styleValue(const QString &raw)
{
    if (!raw.contains(QLatin1Char('\\')))
        return raw;
    static const QRegularExpression escape(QStringLiteral("\\\\(?:([0-9a-fA-F]{1,6})\\s?|\\n|(.))"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString value;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator escapes = escape.globalMatch(raw);
    while (escapes.hasNext()) {
        const QRegularExpressionMatch match = escapes.next();
        value += raw.mid(copied, match.capturedStart() - copied);
        if (match.capturedStart(1) >= 0) {
            const uint code = match.captured(1).toUInt(nullptr, 16);
            value += code > 0 && code <= 0x10FFFF
                         ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1)
                         : QString(QChar::ReplacementCharacter);
        } else {
            value += match.captured(2);
        }
        copied = match.capturedEnd();
    }
    return value + raw.mid(copied);
}

bool isDataUrl(const QString &source)
{
    return source.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// A source without a scheme: the text's item would look for it beside its
// QML file.
bool isSchemeless(const QString &source)
{
    const QString trimmed = source.trimmed();
    return !trimmed.isEmpty() && QUrl(trimmed).scheme().isEmpty();
}

// The data: URLs of style sheet text, each decoded whole as a background.
QList<DataPicture> styleDataPictures(const QString &style)
{
    static const QRegularExpression dataUrl(QStringLiteral("data:[^\"'()\\s]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<DataPicture> pictures;
    QRegularExpressionMatchIterator urls = dataUrl.globalMatch(style);
    while (urls.hasNext()) {
        const QRegularExpressionMatch match = urls.next();
        pictures.append({match.capturedStart(), match.capturedEnd(), match.captured(), QSize(), true});
    }
    return pictures;
}

// The pictures that a style sheet of the text, `raw` from `start` on, names.
void addStyleSource(QList<PictureSource> &sources, const QString &raw, qsizetype start, bool inTag)
{
    const QString value = styleValue(inTag ? attributeValue(raw) : raw);
    const QList<DataPicture> pictures = styleDataPictures(value);
    if (!pictures.isEmpty())
        sources.append({start, start + raw.size(), value, inTag, false, pictures});
}

// Every place of a text that makes its item load a data: picture. A styled
// text loads only the sources of its image tags, decoded at the size the tag
// asks for. A rich text also loads the backgrounds of its elements (a
// "background" attribute, or any style sheet's url(), in a "style" attribute
// or a style element) and decodes every picture whole; any other attribute
// but a link's address that holds a data: URL is taken as a background too.
// Every "src" of an image tag counts, and a quoted value may hold a ">", as
// for the text's parser.
QList<PictureSource> dataPicturesOf(const QString &text, bool rich)
{
    QList<PictureSource> sources;
    static const QRegularExpression tagStart(QStringLiteral("<([a-zA-Z][^\\s/>]*)"));
    static const QRegularExpression attribute(
        QStringLiteral("[\\s/]*([^\\s=/>\"']+)\\s*(?:=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']*)))?"));
    static const QRegularExpression styleEnd(QStringLiteral("</style\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch tag = tagStart.match(text);
    while (tag.hasMatch()) {
        const QString element = tag.captured(1).toLower();
        const bool image = element == QLatin1String("img");
        qsizetype position = tag.capturedEnd();
        const qsizetype firstOfTag = sources.size();
        QSize requested;
        QRegularExpressionMatch match = attribute.match(text, position, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
        for (; match.hasMatch(); match = attribute.match(text, position, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption)) {
            position = match.capturedEnd();
            int group = 2;
            while (group < 4 && match.capturedStart(group) < 0)
                ++group;
            const QString name = match.captured(1).toLower();
            const QString value = attributeValue(match.captured(group));
            const qsizetype start = match.capturedStart(group);
            const qsizetype end = match.capturedEnd(group);
            if (image && name == QLatin1String("width")) {
                requested.setWidth(qMax(0, value.trimmed().toInt()));
            } else if (image && name == QLatin1String("height")) {
                requested.setHeight(qMax(0, value.trimmed().toInt()));
            } else if (image && name == QLatin1String("src")) {
                if (isDataUrl(value))
                    sources.append({start, end, value, true, true, {{0, 0, value.trimmed(), QSize(), rich}}});
                else if (start >= 0 && isSchemeless(value))
                    sources.append(
                        {start, end, value, true, true, {{0, 0, value.trimmed(), QSize(), rich, true}}});
            } else if (!rich || start < 0 ||
                       (element == QLatin1String("a") && name == QLatin1String("href"))) {
                continue;
            } else if (name == QLatin1String("style")) {
                addStyleSource(sources, match.captured(group), start, true);
            } else if (isDataUrl(value)) {
                sources.append({start, end, value, true, true, {{0, 0, value.trimmed(), QSize(), true}}});
            }
        }
        for (qsizetype index = firstOfTag; image && index < sources.size(); ++index)
            sources[index].pictures.first().requested = requested;
        if (rich && element == QLatin1String("style")) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), position);
            if (close >= 0) {
                const QRegularExpressionMatch end = styleEnd.match(text, close + 1);
                const qsizetype stop = end.hasMatch() ? end.capturedStart() : text.size();
                addStyleSource(sources, text.mid(close + 1, stop - close - 1), close + 1, false);
                position = stop;
            }
        }
        tag = tagStart.match(text, position);
    }
    return sources;
}

// The bytes a data: URL holds.
QByteArray dataUrlBytes(const QString &url)
{
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return QByteArray();
    const QString mediaType = url.mid(5, comma - 5).trimmed();
    const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1).toUtf8());
    if (mediaType.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QByteArray::fromBase64(payload);
    return payload;
}

// A short name for a data: picture in the budget and its messages.
QString dataPictureName(const QString &url)
{
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("data: picture %1").arg(QString::fromLatin1(hash));
}

// Characters that would end an attribute value or a tag, written as
// references.
QString escapedForTag(const QString &value)
{
    QString escaped = value;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('\''), QLatin1String("&#39;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// A source's stretch with each picture that has a replacement named by it
// instead (an empty replacement keeps the picture's source).
QString withReplacements(const PictureSource &source, const QStringList &replacements)
{
    if (source.verbatim)
        return escapedForTag(replacements.first());
    QString value;
    qsizetype copied = 0;
    for (qsizetype index = 0; index < source.pictures.size(); ++index) {
        const DataPicture &picture = source.pictures.at(index);
        if (replacements.at(index).isEmpty())
            continue;
        value += source.value.mid(copied, picture.sourceStart - copied) + replacements.at(index);
        copied = picture.sourceEnd;
    }
    value += source.value.mid(copied);
    return source.inTag ? escapedForTag(value) : value;
}

// The text with the stretches that name a picture to replace written again.
QString withReplacements(const QString &text, const QList<PictureSource> &sources,
                         const QStringList &replacements)
{
    QString result;
    qsizetype copied = 0;
    qsizetype first = 0;
    for (const PictureSource &source : sources) {
        const QStringList ofSource = replacements.mid(first, source.pictures.size());
        first += source.pictures.size();
        if (std::all_of(ofSource.cbegin(), ofSource.cend(), [](const QString &one) { return one.isEmpty(); }))
            continue;
        result += text.mid(copied, source.start - copied) + withReplacements(source, ofSource);
        copied = source.end;
    }
    return result + text.mid(copied);
}

// The folder of the panel file being shown, as its canonical path; empty
// when there is none.
QString panelFolder()
{
    const QString panel = WDelegate::instance()->getPath();
    if (panel.isEmpty())
        return QString();
    return QFileInfo(panel).absoluteDir().canonicalPath();
}

// The canonical path of the file of the panel's folder that a relative
// source names; empty when it names none. Only a plain path downwards is
// taken, and its target, symbolic links followed, stays inside the folder.
QString panelPictureFile(const QString &source)
{
    // The design tool writes Windows separators.
    const QString name =
        QUrl(source.trimmed()).path(QUrl::FullyDecoded).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = name.split(QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':')) ||
        name.contains(QChar(0)) || parts.contains(QStringLiteral("..")))
        return QString();
    const QString base = panelFolder();
    if (base.isEmpty())
        return QString();
    const QString target = QFileInfo(base + QLatin1Char('/') + name).canonicalFilePath();
    if (!target.startsWith(base + QLatin1Char('/')) || !QFileInfo(target).isFile())
        return QString();
    return target;
}

// The pixel size of a picture file, read from its header only.
QSize filePictureSize(const QString &file)
{
    QFile picture(file);
    if (file.isEmpty() || !picture.open(QIODevice::ReadOnly))
        return QSize();
    return WImageBudget::decodedSizeOf(&picture);
}

WImageBudget::Decode placeholderDecode()
{
    static const QSize size = [] {
        const QSize own = QImageReader(QStringLiteral(":/images/default.png")).size();
        return own.isValid() ? own : QSize(1, 1);
    }();
    return {QString::fromLatin1(WImage::FallbackSource), size, 0};
}

bool isLocalImageSource(const QString &source)
{
    const QUrl url(source.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return !source.trimmed().startsWith(QLatin1String("//"));
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("data");
}

} // namespace

WTextPictures::WTextPictures(Format format) : m_format(format) {}

WTextPictures::~WTextPictures()
{
    WImageBudget::instance()->giveBack(this);
}

QString WTextPictures::withoutRemoteImages(const QString &text)
{
    if (!text.contains(QLatin1String("<img"), Qt::CaseInsensitive))
        return text;
    static const QRegularExpression imageTag(QStringLiteral("<img\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sourceAttribute(
        QStringLiteral("\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);

    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator tags = imageTag.globalMatch(text);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        const QRegularExpressionMatch source = sourceAttribute.match(tag.captured());
        QString location;
        for (int group = 1; source.hasMatch() && group <= 3 && location.isEmpty(); ++group)
            location = source.captured(group);
        result += text.mid(copied, tag.capturedStart() - copied);
        if (isLocalImageSource(location))
            result += tag.captured();
        else
            qCWarning(lcWidgets) << "Widget text: the image" << location << "is not loaded.";
        copied = tag.capturedEnd();
    }
    result += text.mid(copied);
    return result;
}

QSize WTextPictures::dataPictureSize(const QString &url)
{
    if (!isDataUrl(url))
        return QSize();
    QByteArray bytes = dataUrlBytes(url.trimmed());
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QSize();
    return WImageBudget::decodedSizeOf(&buffer);
}

QSize WTextPictures::styledDecodeSize(const QSize &own, const QSize &requested)
{
    qreal ratio = 0;
    QSize size(0, 0);
    if (requested.width() > 0 && requested.width() < own.width()) {
        ratio = qreal(requested.width()) / own.width();
        size.setWidth(requested.width());
    }
    if (requested.height() > 0 && requested.height() < own.height()) {
        const qreal toHeight = qreal(requested.height()) / own.height();
        ratio = ratio > 0 ? qMin(ratio, toHeight) : toHeight;
        size.setHeight(requested.height());
    }
    if (ratio <= 0)
        return own;
    if (size.width() == 0)
        size.setWidth(qMax(1, qRound(own.width() * ratio)));
    if (size.height() == 0)
        size.setHeight(qMax(1, qRound(own.height() * ratio)));
    return size;
}

bool WTextPictures::showsMarkup(Format format, const QString &text)
{
    switch (format) {
    case Rich:
        return text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&'));
    case Auto:
        return Qt::mightBeRichText(text);
    case Plain:
        break;
    }
    return false;
}

WMarkupTree::Subset WTextPictures::subsetOf(Format format)
{
    return format == Rich ? WMarkupTree::Rich : WMarkupTree::Styled;
}

QString WTextPictures::show(const QString &text)
{
    m_text = text;
    m_refused = false;
    WImageBudget *budget = WImageBudget::instance();
    const bool markup = showsMarkup(m_format, text);
    // A rich item escapes the plain text it shows; any other shows it plain.
    m_richText = m_format == Rich || markup;
    // A text whose layout would take too long is shown shortened, as plain
    // text, instead.
    const WTextBounds bounds = WTextBounds::measure(text, markup, subsetOf(m_format));
    const QString &refusal = bounds.refusal();
    if (!refusal.isEmpty()) {
        if (refusal != m_reportedRefusal)
            qCWarning(lcWidgets).noquote() << "Widget text:" << refusal << "- shown as plain text";
        m_reportedRefusal = refusal;
        m_reported.clear();
        budget->giveBack(this);
        const QString plain = WTextBounds::shortenedPlainText(text, markup);
        m_richText = m_format == Rich;
        return m_richText ? plain.toHtmlEscaped() : plain;
    }
    m_reportedRefusal.clear();
    // Markup is shown as the application wrote it; a text shown as plain
    // text decodes nothing.
    const QString &shown = bounds.shown();
    const QList<PictureSource> sources = markup ? dataPicturesOf(shown, m_richText) : QList<PictureSource>();
    QList<DataPicture> pictures;
    for (const PictureSource &source : sources)
        pictures += source.pictures;
    if (pictures.isEmpty()) {
        m_reported.clear();
        budget->giveBack(this);
        return shown;
    }

    const WImageBudget::Decode placeholder = placeholderDecode();
    QList<WImageBudget::Decode> wanted;
    QList<bool> usable;
    // The file each panel picture names, empty for a data: picture.
    QStringList files;
    QSet<QString> unreadable;
    QSet<QString> tooLarge;
    QSet<QString> notInPanel;
    for (const DataPicture &picture : pictures) {
        files.append(picture.inPanel ? panelPictureFile(picture.url) : QString());
        const QSize own = picture.inPanel ? filePictureSize(files.last()) : dataPictureSize(picture.url);
        const QString name = picture.inPanel ? files.last() : dataPictureName(picture.url);
        const QSize decode = picture.background ? own : styledDecodeSize(own, picture.requested);
        if (!own.isValid())
            (picture.inPanel ? notInPanel : unreadable).insert(picture.inPanel ? picture.url : name);
        else if (qint64(decode.width()) * decode.height() > MaxDecodedPixels)
            (picture.inPanel ? notInPanel : tooLarge).insert(picture.inPanel ? picture.url : name);
        usable.append(own.isValid() && !tooLarge.contains(name) && !notInPanel.contains(picture.url));
        wanted.append(usable.last() ? WImageBudget::Decode{name, decode, 0} : placeholder);
    }
    // Each picture that cannot be shown is reported once while the text
    // shows it.
    if (!(unreadable - m_reported).isEmpty())
        qCWarning(lcWidgets).noquote()
            << "Widget text: a data: picture cannot be read; the default picture is shown instead";
    for (const QString &source : notInPanel - m_reported)
        qCWarning(lcWidgets).noquote()
            << "Widget text: the picture" << source
            << "is no picture of the panel's folder that can be shown; the default picture is shown instead";
    if (!(tooLarge - m_reported).isEmpty())
        qCWarning(lcWidgets).noquote() << "Widget text: a data: picture would take more than"
                                       << QString::number(MaxDecodedPixels * 4 / (1024 * 1024))
                                       << "MB once decoded; the default picture is shown instead";
    m_reported = unreadable + tooLarge + notInPanel;
    const QList<bool> booked = budget->bookText(this, wanted, placeholder, !m_richText);

    m_refused = booked.contains(false);
    // A picture shown keeps its data: URL, a panel's picture is named by its
    // file; any other shows the placeholder.
    QStringList replacements;
    for (qsizetype index = 0; index < pictures.size(); ++index) {
        if (!usable.at(index) || !booked.at(index))
            replacements.append(placeholder.source);
        else if (pictures.at(index).inPanel)
            replacements.append(QUrl::fromLocalFile(files.at(index)).toString(QUrl::FullyEncoded));
        else
            replacements.append(QString());
    }
    return withReplacements(shown, sources, replacements);
}
