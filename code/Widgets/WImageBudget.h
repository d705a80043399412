#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class QIODevice;

// The memory that the panel's decoded pictures take, held within one limit.
// Every picture books the decode it shows (its source at a pixel size); one
// decode shown by several pictures counts once, as the QML picture cache
// shares it too. A picture whose decode would take the total beyond the limit
// gets its fallback (the small shared placeholder) booked instead, and the
// first such refusal is logged once; when a picture gives its decode back,
// roomFreed() lets the refused ones ask again. A picture that is shown asks
// for room first (roomWanted()): pictures of hidden pages may give theirs
// back for it.
//
// The pictures inside a widget's text are booked a text at a time
// (bookText()): a rich text's item decodes its pictures itself, so those
// count for their text alone, however many texts show the same picture.
// As a text's item holds more than its decodes (a copy for its scene
// graph node, and on a GL display the texture), the pictures of all texts
// together take no more than a share of the limit.
class WImageBudget : public QObject
{
    Q_OBJECT

public:
    // What the pictures of one panel may take once decoded, every page's
    // together (each page is built, and decodes its pictures, while the
    // panel is open); when a page shown needs more, the large pictures of
    // hidden pages give theirs back (WPicture). The panel file's weight holds
    // the small decodes of every page and the large ones of the page shown,
    // at the size they are drawn in a window of 1,600 x 1,000, up to this limit
    // (XPanelCounter::pictureWeight()); this holds what larger displays and
    // higher pixel ratios take, within the 600 MB the application with its
    // worst admitted panel may take.
    static constexpr qint64 DefaultLimitBytes = qint64(64) * 1024 * 1024;
    // What the data: pictures of all texts may take of it once decoded.
    static constexpr qint64 DefaultTextLimitBytes = qint64(16) * 1024 * 1024;

    // One decode: a picture's source at a pixel size, asked for in one way
    // (the aspect option of the QML fill mode): the same source and size
    // asked for in another way is another decode in the QML picture cache.
    struct Decode
    {
        QString source;
        QSize size;
        int variant = 0;
    };

    static WImageBudget *instance();

    // Four bytes a pixel, as the pictures are decoded.
    static qint64 bytesOf(const QSize &size);
    // The pixel size that decoding the picture in `device` makes, read
    // without decoding it; invalid when it holds no readable picture. An
    // icon's directory is not taken at its word: the pictures it holds are
    // read, and the largest counts.
    static QSize decodedSizeOf(QIODevice *device);

    // Books `wanted` for `holder` in place of what it held and returns true;
    // when that would take the total beyond the limit, books `fallback`
    // instead (always, it is shared and small) and returns false. For a
    // `shown` holder it first asks for the room missing (roomWanted()).
    bool book(const void *holder, const Decode &wanted, const Decode &fallback, bool shown = false);
    // Whether book() would book `wanted` for `holder` now, in place of what
    // it holds, without asking for room.
    bool fits(const void *holder, const Decode &wanted) const;
    // True while a shown picture asks for room that is still missing.
    bool isRoomWanted() const;
    // Books the decodes one shown text needs for `holder`, in place of what
    // it held for its text, and returns, decode by decode, whether it was
    // booked. With `shared` false the text's own item decodes them: they count
    // for this holder alone; with `shared` true they come from the QML picture
    // cache and count once, as book()'s. A decode listed twice counts once. A
    // decode that would take the total beyond the limit, or the texts'
    // decodes beyond their share, is refused and `fallback` is booked in
    // its place.
    QList<bool> bookText(const void *holder, const QList<Decode> &wanted, const Decode &fallback,
                         bool shared);
    // Gives back what `holder` booked, with book() or bookText().
    void giveBack(const void *holder);

    qint64 usedBytes() const { return m_used; }
    qint64 limitBytes() const { return m_limit; }
    void setLimitBytes(qint64 limit);
    qint64 textUsedBytes() const { return m_textUsed; }
    qint64 textLimitBytes() const { return m_textLimit; }
    void setTextLimitBytes(qint64 limit);

signals:
    // Some decode was given back while pictures were refused.
    void roomFreed();
    // A shown picture needs room beyond the limit: a holder that may do
    // without its decode gives it back at once (giveBack()) while
    // isRoomWanted() is true.
    void roomWanted();

private:
    struct Entry
    {
        qint64 bytes = 0;
        int holders = 0;
    };

    static QString keyOf(const Decode &decode);
    bool fitsNow(const QString &key, const Decode &wanted, const Decode &fallback) const;
    void add(const void *holder, const Decode &decode);
    void remove(const void *holder);
    void addEntry(const QString &key, const Decode &decode);
    void removeEntry(const QString &key);
    void removeText(const void *holder);
    void addTextEntry(const QString &key, const Decode &decode);
    void removeTextEntry(const QString &key);
    void refuse(const void *holder, const Decode &wanted);
    void refuseText(const void *holder, const Decode &wanted);

    QHash<QString, Entry> m_entries;
    QHash<const void *, QString> m_booked;
    QHash<const void *, QStringList> m_textBooked;
    QSet<const void *> m_refused;
    // The decodes booked by texts, with how many texts hold each.
    QHash<QString, int> m_textHolders;
    qint64 m_used = 0;
    qint64 m_limit = DefaultLimitBytes;
    // What a shown picture asks room for while roomWanted() is emitted.
    qint64 m_wantedBytes = 0;
    qint64 m_textUsed = 0;
    qint64 m_textLimit = DefaultTextLimitBytes;
};
