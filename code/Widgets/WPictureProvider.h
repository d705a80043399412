#pragma once

#include <QByteArray>
#include <QList>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QStringList>

class QQmlEngine;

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
// ".../qrc/<resource path>", or the bytes of a data: picture of a text that
// admitted them: ".../data/<name>". Nothing else is read: no URL of another
// scheme, no relative path, and no source that no picture of the panel
// admitted (admit()): a panel's text may name any source, but only the
// panel's own pictures decide what is decoded, at the size they booked in
// WImageBudget.
//
// The pictures of a rich text are decoded here too: its item loads each
// source it names once (the QML picture cache shares it between items), so a
// picture named by a thousand image tags of one size is decoded once, at
// that size.
class WPictureProvider : public QQuickImageProvider
{
public:
    // The name the provider is known by in a QML engine.
    static const char *const Id;

    // One picture a holder admits: a local file or ":/" resource, or the
    // bytes of a data: picture (`file` is then dataFileOf() of its name).
    struct Admission
    {
        QString file;
        QSize size;
        QByteArray bytes;
    };

    WPictureProvider();

    // Registers the provider in `engine` unless it holds it already.
    static void installIn(QQmlEngine *engine);
    // What stands for the data: picture called `name` where a file is named.
    static QString dataFileOf(const QString &name);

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
    // Admits every picture of `pictures` for `holder`, in place of what it
    // admitted before, and returns their sources, in order.
    static QStringList admitAll(const void *holder, const QList<Admission> &pictures);
    // Withdraws what `holder` admitted.
    static void withdraw(const void *holder);
    // Pictures decoded so far, by every provider: how often a picture was
    // read and reduced.
    static int decodeCount();
    // True while some holder admits the decode of `file` at `size`.
    static bool isAdmitted(const QString &file, const QSize &size);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    // `path` is the source's path after the provider's name, decoded.
    static bool parsePath(const QString &path, QString *file, QSize *size);
};
