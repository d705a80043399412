#pragma once

#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// Decodes a panel's picture at the pixel size it is drawn at, for the QML
// images that WPicture serves. The reduction is done in premultiplied alpha,
// so that the colour of fully transparent pixels (often black in a palette
// picture) never bleeds into the edges of what is shown, and at exactly the
// size the source names, whatever size the QML image asks for: the image
// scales the size it asks for by the device pixel ratio, which the decode
// size already holds.
//
// A source names the pixel size and a local file or resource:
// "image://vantorpicture/<width>x<height>/file/<absolute path>" or
// ".../qrc/<resource path>". Nothing else is read: no URL of another scheme,
// no relative path, and no source that no picture of the panel admitted
// (admit()): a panel's text may name any source, but only the panel's own
// pictures decide what is decoded, at the size they booked in WImageBudget.
class WPictureProvider : public QQuickImageProvider
{
public:
    // The name the provider is known by in a QML engine.
    static const char *const Id;

    WPictureProvider();

    // The source that decodes `file` (a local file or ":/" resource) at `size`.
    static QString sourceFor(const QString &file, const QSize &size);
    // The file and pixel size a source of sourceFor() names; false for any
    // other text.
    static bool parse(const QString &source, QString *file, QSize *size);
    // The picture a source shows, as a "file:" or "qrc:" URL; any source not
    // of sourceFor() as it stands.
    static QString pictureUrlOf(const QString &source);

    // Admits the decode of `file` at `size` for `holder`, in place of what
    // it admitted before, and returns its source (sourceFor()).
    static QString admit(const void *holder, const QString &file, const QSize &size);
    // Withdraws what `holder` admitted.
    static void withdraw(const void *holder);
    // True while some holder admits the decode of `file` at `size`.
    static bool isAdmitted(const QString &file, const QSize &size);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    // `path` is the source's path after the provider's name, decoded.
    static bool parsePath(const QString &path, QString *file, QSize *size);
};
