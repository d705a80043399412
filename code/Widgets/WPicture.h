#pragma once

#include "Widgets/WPixelSnap.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QString>

// The decision on what one QML Image of a panel decodes. It sits inside the
// Image it serves (its parent item, whose size is the drawn size and whose
// fill mode is the one drawn with) and hands it `source` and `sourceSize`:
// the picture at `path`, decoded no larger than drawn times the device pixel
// ratio and never beyond its own pixels (WImage::decodeSizeFor). What it
// decodes is booked in WImageBudget while it is shown and given back when
// the path changes or the item goes; beyond the budget the Image gets the
// shared placeholder (WImage::FallbackSource) until room is freed.
//
// Every page of a panel is built at once, and decodes its pictures, and
// only one is shown. When a picture whose item is effectively visible needs
// room beyond the budget, a large picture (one decoded in the background)
// of a hidden page gives its decode back and hands the Image an empty source,
// so that the QML picture cache lets the decode go; a large picture of a
// hidden page that does not fit waits so too. Either decodes again when its
// page is shown. A small one is never given back for room, so that showing
// its page needs no decode on the GUI thread.
//
// The decision waits for the end of one event-loop pass, so that a panel
// setting path, size and picture size key by key causes one decode. The
// Image loads as `asynchronous` says: a large picture in the background, so
// that no decode stalls the GUI thread; a small one (a few hundred pixels
// square at most) at once, so that it shows in the first frame drawn. The
// picture is reduced by WPictureProvider, in premultiplied alpha, and the
// Image's painted rectangle is put onto whole device pixels (WPixelSnap), so
// that the decoded pixels are drawn 1:1.
class WPicture : public QQuickItem
{
    Q_OBJECT
    // The picture as the widget resolves it (relative to the control QML
    // files, a "qrc:" or a local file URL); empty for none.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    // Cached picture widths are held within this (never beyond 8192).
    Q_PROPERTY(int maxWidth READ maxWidth WRITE setMaxWidth NOTIFY maxWidthChanged)
    // What the Image loads, and the pixel size it decodes at.
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY sourceSizeChanged)
    // Whether the Image loads the source in the background.
    Q_PROPERTY(bool asynchronous READ asynchronous NOTIFY asynchronousChanged)

public:
    explicit WPicture(QQuickItem *parent = nullptr);
    ~WPicture() override;

    QString path() const { return m_path; }
    void setPath(const QString &path);
    int maxWidth() const { return m_maxWidth; }
    void setMaxWidth(int width);
    QString source() const { return m_source; }
    QSize sourceSize() const { return m_sourceSize; }
    bool asynchronous() const { return m_asynchronous; }

    // Pictures of at most this many pixels of their own are decoded at once,
    // and stay decoded while their page is hidden, whatever room is wanted.
    static constexpr int MostPixelsDecodedAtOnce = 256 * 256;
    // Whether a picture of this own size (invalid: not known) is decoded at
    // once.
    static bool isDecodedAtOnce(const QSize &ownSize);

    // True while a change waits for the decision on what to decode.
    bool isDecodePending() const { return m_decodePending; }
    // True while a move waits to be put onto whole device pixels.
    bool isSnapPending() const { return m_snapPending; }
    // True when the budget left this picture showing the placeholder.
    bool isRefusedByBudget() const { return m_refused; }

    // The file a source names, as QImageReader opens it; empty when the
    // source names no local file or resource.
    static QString localFileOf(const QString &source);
    // A source QML understands: a resource path becomes a "qrc:" URL.
    static QString qmlSourceOf(const QString &source);

signals:
    void pathChanged();
    void maxWidthChanged();
    void sourceChanged();
    void sourceSizeChanged();
    void asynchronousChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private slots:
    void scheduleDecode();
    void updateDecode();
    void onRoomFreed();
    void onRoomWanted();
    void scheduleSnap();
    void updateSnap();

private:
    void watch(QQuickItem *image);
    int fillMode() const;
    QSize ownSizeOf(const QString &path);
    qreal devicePixelRatio() const;
    void show(const QString &source, const QSize &size, bool asynchronous);
    QString decodingSourceOf(const QString &path, const QSize &size);
    void followAncestors();
    bool isLarge();
    void release();
    bool holdsNothing() const;

    QString m_path;
    int m_maxWidth;
    QString m_source;
    QSize m_sourceSize;
    QPointer<QQuickItem> m_image;
    // Puts what the image paints onto whole device pixels.
    QPointer<WPixelSnap> m_snap;
    // The window shown in, whose size sets the device pixel grid.
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_windowConnections;
    // The items above the image, whose moves move the picture.
    QList<QPointer<QQuickItem>> m_ancestors;
    QList<QMetaObject::Connection> m_ancestorConnections;
    bool m_asynchronous = true;
    bool m_decodePending = false;
    bool m_snapPending = false;
    bool m_refused = false;
    // A large picture of a hidden page that holds no decode, for want of
    // room: it decodes again when its page is shown.
    bool m_released = false;
    // The own size of the picture last looked at.
    QString m_sizedPath;
    QSize m_ownSize;
};
