#pragma once

#include "RichText/WMarkupTree.h"

#include <QSet>
#include <QSize>
#include <QString>

// The data: pictures of one text a widget shows, held within WImageBudget
// while the text is shown; the object is the text's holder in the budget and
// gives its decodes back when it goes.
//
// A rich text's item decodes every picture of its text itself, at the
// picture's own size whatever the tag's width and height say, once however
// often the text names it: the sources of its image tags, and the
// backgrounds of its elements (a "background" attribute, a style sheet's
// url() in a "style" attribute or a style element). Every item shows a text
// it reads as markup in rich text format (showsMarkup()), so its pictures are
// booked so too. (A styled text, which no item shows, would load only the
// sources of its image tags, from the QML picture cache, decoded at the tag's
// width and height when they are smaller.) A picture that cannot be read, or
// that the budget refuses, is shown as the placeholder picture instead, until
// the budget has room again.
//
// An image tag's source without a scheme names a picture of the panel's
// folder (the folder of the panel file, WDelegate::getPath()): it is shown
// from that file, booked as a data: picture is. A source that leads out of
// the folder (a "..", an absolute path, a symbolic link), or names no
// readable picture, shows the placeholder picture, and nothing outside the
// folder is read.
//
// Every text shown with data: pictures goes through show(): a widget's texts
// (WWidget::setShownText()) and the window's own (WShownText).
class WTextPictures
{
public:
    enum Format {
        // Text.RichText.
        Rich,
        // An item that would leave the format to Text.AutoText: a text that
        // looks like markup is read, and shown, as rich text, any other as
        // plain text.
        Auto,
        // Text.PlainText: shown as it stands, no picture.
        Plain
    };

    // A picture in a text is decoded whole (a rich text cannot decode it
    // smaller): one whose decode would hold more pixels than this (16 MB)
    // shows the placeholder, whatever room the budget has.
    static constexpr qint64 MaxDecodedPixels = qint64(2048) * 2048;

    explicit WTextPictures(Format format);
    ~WTextPictures();
    WTextPictures(const WTextPictures &) = delete;
    WTextPictures &operator=(const WTextPictures &) = delete;

    // Whether an item of `format` reads `text` as markup: a rich text item
    // every text with a tag or a reference, an automatic one only what looks
    // like markup (Qt::mightBeRichText(), which takes a "&lt;" for markup
    // too). The panel reader and the items decide by this
    // one rule, and an item shows a text read as markup in rich text format,
    // the format it was measured in (an automatic item left to itself would
    // read it as styled text, which prints what a title, head, script or
    // style element holds), and any other text as plain text.
    static bool showsMarkup(Format format, const QString &text);
    // The markup that an item of `format` is shown: a rich text item's, or
    // Qt Quick's styled text's for an item that would leave the format to
    // Qt Quick.
    static WMarkupTree::Subset subsetOf(Format format);

    // Books the data: pictures of `text` in place of the last text's and
    // returns the text to show: markup as the application wrote it again
    // (WTextBounds::shown()), a text beyond the bounds of a shown text
    // shortened, as plain text, with one warning.
    QString show(const QString &text);
    // Whether the text last returned by show() is to be shown in rich text
    // format (Qt::RichText), else as plain text.
    bool showsRichText() const { return m_richText; }
    // Rich text with every image tag removed whose source is not a built-in
    // or relative one: texts come from panel files, and QML must never fetch
    // a remote URL (nor decode a picture no one booked).
    static QString withoutRemoteImages(const QString &text);

    // The text last given to show().
    const QString &text() const { return m_text; }
    // True when the budget refused a picture of the text.
    bool isRefused() const { return m_refused; }

    // The pixel size of a data: URL's picture, read from its header only;
    // invalid when the URL holds no readable picture.
    static QSize dataPictureSize(const QString &url);
    // The size a styled text's picture of `own` pixels is decoded at for a
    // tag asking for `requested` (0: not given): sides asked smaller than the
    // picture's are taken, the other follows the picture's aspect.
    static QSize styledDecodeSize(const QSize &own, const QSize &requested);

private:
    Format m_format;
    QString m_text;
    bool m_refused = false;
    bool m_richText = false;
    // The pictures of the text that cannot be shown (unreadable or too
    // large), reported.
    QSet<QString> m_reported;
    // Why the text is shown as plain text, reported.
    QString m_reportedRefusal;
};
