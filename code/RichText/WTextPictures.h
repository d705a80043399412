#pragma once

#include "RichText/WMarkupTree.h"
#include "RichText/WMarkupWriter.h"

#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>

// The pictures of one text a widget shows, held within WImageBudget while
// the text is shown; the object is the text's holder in the budget and
// gives its decodes back when it goes.
//
// A text's pictures are the sources of its image tags (the markup a text is
// shown as keeps no background picture): a data: URL, a built-in picture or
// a picture of the panel's folder. Each is decoded by WPictureProvider at
// the size it is drawn at, on whole device pixels: the text names every
// picture by a source of the provider for that size, and gives every image
// tag its drawn size. A rich text's item loads each source once, however
// often the text names it, and the QML picture cache shares it with every
// other item naming it, so a picture is decoded and booked once for each
// size it is drawn at. A picture that cannot be read, or that the budget
// refuses, is shown as the placeholder picture instead, until the budget
// has room again.
//
// The lengths of the text's markup are drawn at the scale of its item
// (setLengths(): the panel's scale, on the device pixels of its window), as
// the item's own font follows that scale: its pictures and tables keep their
// size against its text. The text is measured at its own lengths, as the
// panel reader measured it.
//
// An image tag's source without a scheme names a picture of the panel's
// folder (the folder of the panel file, WDelegate::getPath()). A source that
// leads out of the folder (a "..", an absolute path, a symbolic link), or
// names no readable picture, shows the placeholder picture, and nothing
// outside the folder is read.
//
// Every text shown with pictures goes through show(): a widget's texts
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

    // A picture in a text is read whole before it is reduced: one of more
    // pixels of its own than this (16 MB), or drawn larger, shows the
    // placeholder, whatever room the budget has.
    static constexpr qint64 MaxDecodedPixels = qint64(2048) * 2048;
    // How a text's decodes are told apart in the budget from those of
    // pictures drawn with a fill mode: a text's item asks the picture cache
    // for the source alone.
    static constexpr int TextDecodeVariant = -1;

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

    // Books the pictures of `text` in place of the last text's and returns
    // the text to show: markup as the application wrote it again
    // (WTextBounds::shown()) at the item's lengths, each picture named by the
    // source that decodes it at its drawn size; a text beyond the bounds of
    // a shown text shortened, as plain text, with one warning.
    QString show(const QString &text);
    // The last text shown again, as it is to be shown now (its pictures
    // booked again, its lengths at the current scale), without measuring
    // it again.
    QString showAgain();
    // The scale the text's lengths are drawn at: true when that changes
    // what is shown (showAgain() then gives it).
    bool setLengths(const WMarkupWriter::Lengths &lengths);
    const WMarkupWriter::Lengths &lengths() const { return m_lengths; }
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
    // The size, at scale 1, that Qt draws a picture of `own` pixels at for a
    // tag giving `given` (a side of 0: not given): the sides given, in whole
    // pixels, the other after the picture's aspect.
    static QSize drawnSize(const QSize &own, const QSizeF &given);

private:
    QString render();
    QString renderRefused();
    QString renderMarkup();
    void giveEverythingBack();

    Format m_format;
    QString m_text;
    bool m_refused = false;
    bool m_richText = false;
    WMarkupWriter::Lengths m_lengths;
    // What measuring m_text decided: whether it is markup, and why it is
    // shown as plain text (empty when it is not).
    bool m_markup = false;
    QString m_refusal;
    // The pictures of the text that cannot be shown (unreadable or too
    // large), reported.
    QSet<QString> m_reported;
    // Why the text is shown as plain text, reported.
    QString m_reportedRefusal;
};
