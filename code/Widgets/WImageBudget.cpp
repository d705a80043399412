#include "Widgets/WImageBudget.h"
#include "Widgets/WLog.h"

#include <QDebug>

WImageBudget *WImageBudget::instance()
{
    // Never destroyed: pictures may give their decodes back during the
    // application's own teardown.
    static auto *const budget = new WImageBudget();
    return budget;
}

qint64 WImageBudget::bytesOf(const QSize &size)
{
    if (size.isEmpty())
        return 0;
    return qint64(size.width()) * size.height() * 4;
}

QString WImageBudget::keyOf(const Decode &decode)
{
    return QStringLiteral("%1x%2/%3 %4")
        .arg(decode.size.width())
        .arg(decode.size.height())
        .arg(decode.variant)
        .arg(decode.source);
}

bool WImageBudget::book(const void *holder, const Decode &wanted, const Decode &fallback)
{
    const qint64 before = m_used;
    remove(holder);
    const QString key = keyOf(wanted);
    const bool fits =
        m_entries.contains(key) || key == keyOf(fallback) || m_used + bytesOf(wanted.size) <= m_limit;
    add(holder, fits ? wanted : fallback);
    if (fits) {
        m_refused.remove(holder);
    } else {
        if (m_refused.isEmpty())
            qCWarning(lcWidgets).noquote()
                << "Image: the panel's pictures need more than"
                << QString::number(m_limit / (1024.0 * 1024.0), 'g', 3) << "MB once decoded;" << wanted.source
                << "and any further pictures show the default picture instead";
        m_refused.insert(holder);
    }
    if (m_used < before && !m_refused.isEmpty())
        emit roomFreed();
    return fits;
}

void WImageBudget::giveBack(const void *holder)
{
    const qint64 before = m_used;
    remove(holder);
    m_refused.remove(holder);
    if (m_used < before && !m_refused.isEmpty())
        emit roomFreed();
}

void WImageBudget::setLimitBytes(qint64 limit)
{
    const bool larger = limit > m_limit;
    m_limit = limit;
    if (larger && !m_refused.isEmpty())
        emit roomFreed();
}

void WImageBudget::add(const void *holder, const Decode &decode)
{
    const QString key = keyOf(decode);
    Entry &entry = m_entries[key];
    if (entry.holders++ == 0) {
        entry.bytes = bytesOf(decode.size);
        m_used += entry.bytes;
    }
    m_booked.insert(holder, key);
}

void WImageBudget::remove(const void *holder)
{
    const auto booked = m_booked.constFind(holder);
    if (booked == m_booked.constEnd())
        return;
    const auto entry = m_entries.find(*booked);
    if (entry != m_entries.end() && --entry->holders == 0) {
        m_used -= entry->bytes;
        m_entries.erase(entry);
    }
    m_booked.erase(booked);
}
