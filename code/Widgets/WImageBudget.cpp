/*
 * Counts the memory of decoded pictures: each decode is an entry keyed by size, variant and
 * source, its bytes counted once however many holders book it. book() replaces a holder's one
 * decode, and bookText() replaces the list of decodes a holder's text needs, which also count
 * against the texts' share. A decode that does not fit has the fallback booked in its place and
 * its holder put in the refused set. A shown picture that does not fit first emits roomWanted() so
 * others may give back, and any step that lowers use, or raises a limit, while pictures are
 * refused emits roomFreed().
 */
#include "Widgets/WImageBudget.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

namespace {

// Sides beyond this are taken as this: far beyond any budget, and the
// products of sides stay within range.
constexpr quint32 LargestSide = 1 << 20;

// Clamping keeps bytesOf() within range: 2^20 x 2^20 x 4 is 2^42 bytes, far inside qint64.
int sideOf(quint32 side)
{
    return int(qMin(side, LargestSide));
}

// The largest picture an icon (.ico or .cur) holds: a PNG entry by its own
// header, a bitmap entry by its bitmap header (whose height counts the mask
// too). The directory's sizes say nothing about what is decoded. Invalid
// for a directory that points outside the file.
QSize iconPicturesSize(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype total = bytes.size();
    // Fewer than 6 bytes holds no icon header; a count of 0 also returns an invalid size.
    if (total < 6)
        return QSize();
    static const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);
    const int count = qFromLittleEndian<quint16>(data + 4);
    QSize largest;
    for (int index = 0; index < count; ++index) {
        // Directory entries are 16 bytes each after the 6-byte header: entry 2 starts at 6 + 32 =
        // 38.
        const qsizetype entry = 6 + qsizetype(16) * index;
        if (entry + 16 > total)
            return QSize();
        // Each entry's picture data offset sits at byte 12 of the entry.
        const qsizetype offset = qFromLittleEndian<quint32>(data + entry + 12);
        QSize own;
        if (offset + 24 <= total && bytes.mid(offset, 8) == PngSignature) {
            // A PNG entry's width and height are read big-endian at bytes 16 and 20 of the PNG
            // data.
            own = QSize(sideOf(qFromBigEndian<quint32>(data + offset + 16)),
                        sideOf(qFromBigEndian<quint32>(data + offset + 20)));
        } else if (offset + 12 <= total) {
            const qint32 width = qFromLittleEndian<qint32>(data + offset + 4);
            const qint32 height = qFromLittleEndian<qint32>(data + offset + 8);
            // The absolute values take top-down bitmaps with negative heights; widening to qint64
            // first keeps qAbs from overflowing. The height is halved for the mask.
            own = QSize(sideOf(quint32(qAbs(qint64(width)))), sideOf(quint32(qAbs(qint64(height)) / 2)));
        } else {
            return QSize();
        }
        // Widest and tallest are taken separately, so the result can pair the width of one entry
        // with the height of another.
        largest = largest.expandedTo(own);
    }
    return largest;
}

} // namespace

WImageBudget *WImageBudget::instance()
{
    // Never destroyed: pictures may give their decodes back during the
    // application's own teardown.
    static auto *const budget = new WImageBudget();
    return budget;
}

qint64 WImageBudget::bytesOf(const QSize &size)
{
    // An empty or invalid size counts 0 bytes; 100 x 50 counts 20,000.
    if (size.isEmpty())
        return 0;
    return qint64(size.width()) * size.height() * 4;
}

QSize WImageBudget::decodedSizeOf(QIODevice *device)
{
    if (!device || !device->isReadable())
        return QSize();
    // An icon (.ico, .cur) starts with a zero word and its kind, 1 or 2;
    // the reader names no format for it.
    const QByteArray start = device->peek(4);
    if (start == QByteArray("\0\0\1\0", 4) || start == QByteArray("\0\0\2\0", 4)) {
        const qint64 at = device->pos();
        // The position is restored after the check so readAll() starts at the icon header; a
        // failed seek gives an invalid size.
        if (!QImageReader(device).canRead() || !device->seek(at))
            return QSize();
        return iconPicturesSize(device->readAll());
    }
    const QSize size = QImageReader(device).size();
    return size.isEmpty() ? QSize() : size;
}

// Size 400 x 200, variant 1 and source a.png give the key "400x200/1 a.png".
QString WImageBudget::keyOf(const Decode &decode)
{
    return QStringLiteral("%1x%2/%3 %4")
        .arg(decode.size.width())
        .arg(decode.size.height())
        .arg(decode.variant)
        .arg(decode.source);
}

bool WImageBudget::fitsNow(const QString &key, const Decode &wanted, const Decode &fallback) const
{
    // Fits when someone already holds that decode (it costs nothing more), when it is the
    // fallback, or when its bytes stay within the limit.
    return m_entries.contains(key) || key == keyOf(fallback) || m_used + bytesOf(wanted.size) <= m_limit;
}

bool WImageBudget::book(const void *holder, const Decode &wanted, const Decode &fallback, bool shown)
{
    const qint64 before = m_used;
    // Removed first, so the holder's previous decode no longer counts when the new one is checked.
    remove(holder);
    const QString key = keyOf(wanted);
    bool fits = fitsNow(key, wanted, fallback);
    if (!fits && shown) {
        // Set only while roomWanted() is emitted, so isRoomWanted() is true only inside its
        // handlers, and turns false as their give-backs lower use.
        m_wantedBytes = bytesOf(wanted.size);
        emit roomWanted();
        m_wantedBytes = 0;
        fits = fitsNow(key, wanted, fallback);
    }
    add(holder, fits ? wanted : fallback);
    if (fits)
        m_refused.remove(holder);
    else
        refuse(holder, wanted);
    // Compared with use before the call, so a holder booking something smaller also lets the
    // refused try again.
    if (m_used < before && !m_refused.isEmpty())
        emit roomFreed();
    return fits;
}

bool WImageBudget::fits(const void *holder, const Decode &wanted) const
{
    const QString key = keyOf(wanted);
    if (m_entries.contains(key))
        return true;
    // What the holder books alone is given back in place of the decode.
    const QString held = m_booked.value(holder);
    // The old decode is credited only when this holder is its sole holder: holding 4 MB alone at
    // 62 MB used, a 5 MB decode gives 62 - 4 + 5 = 63 MB, within 64.
    const qint64 freed = m_entries.value(held).holders == 1 ? m_entries.value(held).bytes : 0;
    return m_used - freed + bytesOf(wanted.size) <= m_limit;
}

bool WImageBudget::isRoomWanted() const
{
    return m_wantedBytes > 0 && m_used + m_wantedBytes > m_limit;
}

QList<bool> WImageBudget::bookText(const void *holder, const QList<Decode> &wanted, const Decode &fallback,
                                   bool shared)
{
    const qint64 before = m_used;
    removeText(holder);
    // The decodes of a text decoded by its own item are this holder's alone.
    const QString prefix = shared ? QString() : QStringLiteral("text %1 ").arg(quintptr(holder), 0, 16);
    const QString fallbackKey = keyOf(fallback);
    QStringList keys;
    QList<bool> booked;
    bool refused = false;
    for (const Decode &decode : wanted) {
        const QString key = keyOf(decode);
        const qint64 bytes = bytesOf(decode.size);
        // Already held by some text, or the fallback: it costs the texts' share nothing more.
        const bool held = key == fallbackKey || m_textHolders.contains(prefix + key);
        const bool withinTexts = held || m_textUsed + bytes <= m_textLimit;
        // A decode new to the texts must fit the texts' share and then either be booked already or
        // fit the overall limit.
        const bool fits =
            held || (withinTexts && (m_entries.contains(prefix + key) || m_used + bytes <= m_limit));
        if (!fits) {
            // The limit that was hit decides which warning the first refusal logs.
            if (withinTexts)
                refuse(holder, decode);
            else
                refuseText(holder, decode);
            refused = true;
        }
        // A refused decode books the fallback under the same prefix.
        keys.append(prefix + (fits ? key : fallbackKey));
        // The placeholder is small and always booked: it takes nothing
        // of the texts' share.
        if (fits && key != fallbackKey)
            addTextEntry(keys.last(), decode);
        else
            addEntry(keys.last(), fits ? decode : fallback);
        booked.append(fits);
    }
    // An empty list leaves no record for the holder.
    if (!keys.isEmpty())
        m_textBooked.insert(holder, keys);
    if (!refused)
        m_refused.remove(holder);
    if (m_used < before && !m_refused.isEmpty())
        emit roomFreed();
    return booked;
}

void WImageBudget::refuse(const void *holder, const Decode &wanted)
{
    // Logged only when nothing is refused yet, so once until every refused holder is cleared; a 64
    // MB limit prints as 64.
    if (m_refused.isEmpty())
        qCWarning(lcWidgets).noquote()
            << "Image: the panel's pictures need more than"
            << QString::number(m_limit / (1024.0 * 1024.0), 'g', 3) << "MB once decoded;" << wanted.source
            << "and any further pictures show the default picture instead";
    m_refused.insert(holder);
}

void WImageBudget::refuseText(const void *holder, const Decode &wanted)
{
    if (m_refused.isEmpty())
        qCWarning(lcWidgets).noquote()
            << "Image: the panel's pictures need more than"
            << QString::number(m_textLimit / (1024.0 * 1024.0), 'g', 3)
            << "MB once decoded for the data: pictures of their texts;" << wanted.source
            << "and any further pictures show the default picture instead";
    m_refused.insert(holder);
}

void WImageBudget::giveBack(const void *holder)
{
    const qint64 before = m_used;
    // Both kinds of booking go, then the holder leaves the refused set.
    remove(holder);
    removeText(holder);
    m_refused.remove(holder);
    if (m_used < before && !m_refused.isEmpty())
        emit roomFreed();
}

void WImageBudget::setLimitBytes(qint64 limit)
{
    // Only a larger limit emits; a smaller one takes nothing from pictures already booked.
    const bool larger = limit > m_limit;
    m_limit = limit;
    if (larger && !m_refused.isEmpty())
        emit roomFreed();
}

void WImageBudget::add(const void *holder, const Decode &decode)
{
    const QString key = keyOf(decode);
    addEntry(key, decode);
    m_booked.insert(holder, key);
}

void WImageBudget::remove(const void *holder)
{
    const auto booked = m_booked.constFind(holder);
    if (booked == m_booked.constEnd())
        return;
    removeEntry(*booked);
    m_booked.erase(booked);
}

void WImageBudget::addEntry(const QString &key, const Decode &decode)
{
    // Creates a zeroed entry when missing; only its first holder adds its bytes, and one key
    // always means one size.
    Entry &entry = m_entries[key];
    if (entry.holders++ == 0) {
        entry.bytes = bytesOf(decode.size);
        m_used += entry.bytes;
    }
}

void WImageBudget::removeEntry(const QString &key)
{
    const auto entry = m_entries.find(key);
    // An unknown key is ignored; the last holder's removal takes the bytes off.
    if (entry != m_entries.end() && --entry->holders == 0) {
        m_used -= entry->bytes;
        m_entries.erase(entry);
    }
}

void WImageBudget::removeText(const void *holder)
{
    const auto booked = m_textBooked.constFind(holder);
    if (booked == m_textBooked.constEnd())
        return;
    for (const QString &key : *booked)
        removeTextEntry(key);
    m_textBooked.erase(booked);
}

void WImageBudget::addTextEntry(const QString &key, const Decode &decode)
{
    addEntry(key, decode);
    // Text bytes count once per key, however many texts hold it.
    if (m_textHolders[key]++ == 0)
        m_textUsed += bytesOf(decode.size);
}

void WImageBudget::removeTextEntry(const QString &key)
{
    const auto holders = m_textHolders.find(key);
    if (holders != m_textHolders.end() && --*holders == 0) {
        // Read before removeEntry() below, which erases the entry on its last holder.
        m_textUsed -= m_entries.value(key).bytes;
        m_textHolders.erase(holders);
    }
    removeEntry(key);
}

void WImageBudget::setTextLimitBytes(qint64 limit)
{
    const bool larger = limit > m_textLimit;
    m_textLimit = limit;
    if (larger && !m_refused.isEmpty())
        emit roomFreed();
}
