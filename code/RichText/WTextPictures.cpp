#include "RichText/WTextPictures.h"

#include "RichText/WMarkupReader.h"
#include "RichText/WMarkupRules.h"
#include "RichText/WTextBounds.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WLog.h"
#include "Widgets/WPictureProvider.h"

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

bool isDataUrl(const QString &source)
{
    return source.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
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

// A short name for a data: picture: its hash.
QString dataPictureHash(const QString &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// A data: picture's name in the budget's messages.
QString dataPictureName(const QString &url)
{
    return QStringLiteral("data: picture %1").arg(dataPictureHash(url));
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

// One picture an image tag names, as it is decoded.
struct TagPicture
{
    // The file the provider reads (a local file, a ":/" resource, or
    // WPictureProvider::dataFileOf() of a data: picture), empty for none.
    QString file;
    QByteArray bytes;
    QSize own;
    // How it is named in messages; whether it is a data: picture.
    QString name;
    bool data = false;
};

// The picture `source` names: a data: URL, a built-in picture or a picture
// of the panel's folder.
TagPicture tagPictureOf(const QString &source)
{
    TagPicture picture;
    const QString trimmed = source.trimmed();
    if (isDataUrl(trimmed)) {
        picture.data = true;
        picture.name = dataPictureName(trimmed);
        picture.bytes = dataUrlBytes(trimmed);
        QBuffer buffer(&picture.bytes);
        if (buffer.open(QIODevice::ReadOnly))
            picture.own = WImageBudget::decodedSizeOf(&buffer);
        if (picture.own.isValid())
            picture.file = WPictureProvider::dataFileOf(dataPictureHash(trimmed));
        return picture;
    }
    picture.name = source;
    const QUrl url(trimmed);
    if (url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
        picture.file = QLatin1Char(':') + url.path();
    else if (url.scheme().isEmpty())
        picture.file = panelPictureFile(trimmed);
    picture.own = filePictureSize(picture.file);
    if (!picture.own.isValid())
        picture.file.clear();
    return picture;
}

// A side an image tag gives; 0 when it gives none Qt takes (a percentage,
// nothing, zero).
qreal givenSide(const QList<std::pair<QString, QString>> &attributes, const QString &name)
{
    for (const auto &[attribute, value] : attributes) {
        if (attribute != name)
            continue;
        bool ok = false;
        const qreal side = value.toDouble(&ok);
        return ok && side > 0 ? side : 0;
    }
    return 0;
}

// `attributes` with `name` set to `value`, in its place or after the others.
void setAttribute(QList<std::pair<QString, QString>> &attributes, const QString &name, const QString &value)
{
    for (auto &attribute : attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    attributes.append({name, value});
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
    giveEverythingBack();
}

void WTextPictures::giveEverythingBack()
{
    WImageBudget::instance()->giveBack(this);
    WPictureProvider::withdraw(this);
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

QSize WTextPictures::drawnSize(const QSize &own, const QSizeF &given)
{
    // As Qt sizes an image tag's picture: the sides given, rounded, the
    // other after the picture's aspect.
    const int width = qRound(given.width());
    const int height = qRound(given.height());
    if (width > 0 && height > 0)
        return QSize(width, height);
    if (own.isEmpty())
        return QSize(width > 0 ? width : 16, height > 0 ? height : 16);
    if (width > 0)
        return QSize(width, qMax(1, qRound(width * (own.height() / qreal(own.width())))));
    if (height > 0)
        return QSize(qMax(1, qRound(height * (own.width() / qreal(own.height())))), height);
    return own;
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
    m_markup = showsMarkup(m_format, text);
    // A rich item escapes the plain text it shows; any other shows it plain.
    m_richText = m_format == Rich || m_markup;
    // A text whose layout would take too long is shown shortened, as plain
    // text, instead.
    m_refusal = WTextBounds::measure(text, m_markup, subsetOf(m_format)).refusal();
    if (!m_refusal.isEmpty() && m_refusal != m_reportedRefusal)
        qCWarning(lcWidgets).noquote() << "Widget text:" << m_refusal << "- shown as plain text";
    m_reportedRefusal = m_refusal;
    return render();
}

QString WTextPictures::showAgain()
{
    return render();
}

bool WTextPictures::setLengths(const WMarkupWriter::Lengths &lengths)
{
    if (lengths.scale == m_lengths.scale && lengths.devicePixelRatio == m_lengths.devicePixelRatio)
        return false;
    m_lengths = lengths;
    // Only markup has lengths.
    return m_markup && m_refusal.isEmpty();
}

QString WTextPictures::render()
{
    m_refused = false;
    if (!m_refusal.isEmpty())
        return renderRefused();
    if (m_markup)
        return renderMarkup();
    // A text shown as plain text decodes nothing.
    m_reported.clear();
    giveEverythingBack();
    return m_text;
}

QString WTextPictures::renderRefused()
{
    m_reported.clear();
    giveEverythingBack();
    const QString plain = WTextBounds::shortenedPlainText(m_text, m_markup);
    m_richText = m_format == Rich;
    return m_richText ? plain.toHtmlEscaped() : plain;
}

QString WTextPictures::renderMarkup()
{
    // Read again as the measure read it, so that the tree is the one that
    // was measured; written at the item's lengths.
    WMarkupReader::Bounds bounds;
    bounds.characters = WTextBounds::MaxCharacters;
    bounds.parseWork = WTextBounds::MaxLayoutWork;
    bounds.cells = WTextBounds::MaxLayoutWork;
    WMarkupTree tree = WMarkupReader::read(m_text, subsetOf(m_format), bounds);
    if (tree.stop() != WMarkupTree::Stop::None) {
        m_refusal = QStringLiteral("the text cannot be read as markup");
        return renderRefused();
    }
    // What the lengths add up to stays within the bound of a text's extent
    // at any scale.
    WMarkupWriter::Lengths lengths = m_lengths;
    if (lengths.scale > 1 && tree.extent() * lengths.scale > WMarkupRules::MaxExtent)
        lengths.scale = qMax<qreal>(1, qreal(WMarkupRules::MaxExtent) / tree.extent());
    const qreal ratio = lengths.devicePixelRatio > 0 ? lengths.devicePixelRatio : 1.0;

    QList<int> images;
    for (int index = 0; index < tree.nodeCount(); ++index) {
        if (tree.node(index).name == QLatin1String("img"))
            images.append(index);
    }
    if (images.isEmpty()) {
        m_reported.clear();
        giveEverythingBack();
        return WMarkupWriter::write(tree, lengths);
    }

    const WImageBudget::Decode placeholder = placeholderDecode();
    QList<TagPicture> pictures;
    QList<WImageBudget::Decode> wanted;
    QSet<QString> unreadable;
    QSet<QString> tooLarge;
    QSet<QString> notInPanel;
    for (const int index : images) {
        const auto &attributes = tree.node(index).attributes;
        QString source;
        for (const auto &[name, value] : attributes) {
            if (name == QLatin1String("src"))
                source = value;
        }
        TagPicture picture = tagPictureOf(source);
        // A picture that cannot be read is drawn as the placeholder is.
        const QSize drawn = drawnSize(picture.own.isValid() ? picture.own : placeholder.size,
                                      QSizeF(givenSide(attributes, QStringLiteral("width")),
                                             givenSide(attributes, QStringLiteral("height"))));
        const QSize decode(
            qMax(1, qRound(WMarkupWriter::pictureSide(drawn.width(), lengths.scale) * ratio)),
            qMax(1, qRound(WMarkupWriter::pictureSide(drawn.height(), lengths.scale) * ratio)));
        const bool large = qint64(picture.own.width()) * picture.own.height() > MaxDecodedPixels ||
                           qint64(decode.width()) * decode.height() > MaxDecodedPixels ||
                           decode.width() > WImage::MaximumCachedWidth ||
                           decode.height() > WImage::MaximumCachedWidth;
        if (picture.file.isEmpty() || large) {
            (picture.data ? (large ? tooLarge : unreadable) : notInPanel).insert(picture.name);
            picture.file.clear();
        }
        pictures.append(picture);
        wanted.append(picture.file.isEmpty() ? placeholder
                                             : WImageBudget::Decode{picture.file, decode, TextDecodeVariant});
        // The tag says the size it is drawn at, at scale 1: the writer
        // scales it, as every other length.
        QList<std::pair<QString, QString>> sized = attributes;
        setAttribute(sized, QStringLiteral("width"), QString::number(drawn.width()));
        setAttribute(sized, QStringLiteral("height"), QString::number(drawn.height()));
        tree.setAttributes(index, sized);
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
    // The item's picture cache shares each decode: once per picture and size.
    const QList<bool> booked = WImageBudget::instance()->bookText(this, wanted, placeholder, true);
    m_refused = booked.contains(false);

    QList<WPictureProvider::Admission> admitted;
    for (qsizetype index = 0; index < pictures.size(); ++index) {
        if (booked.at(index) && !pictures.at(index).file.isEmpty())
            admitted.append({pictures.at(index).file, wanted.at(index).size, pictures.at(index).bytes});
    }
    const QStringList sources = WPictureProvider::admitAll(this, admitted);
    qsizetype next = 0;
    for (qsizetype index = 0; index < pictures.size(); ++index) {
        const bool shown = booked.at(index) && !pictures.at(index).file.isEmpty();
        QList<std::pair<QString, QString>> attributes = tree.node(images.at(index)).attributes;
        setAttribute(attributes, QStringLiteral("src"), shown ? sources.at(next++) : placeholder.source);
        tree.setAttributes(images.at(index), attributes);
    }
    return WMarkupWriter::write(tree, lengths);
}
