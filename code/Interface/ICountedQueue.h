#pragma once

#include <QList>
#include <QQueue>
#include <QSemaphore>

#include <functional>

// A queue whose semaphore counts its entries. Every change goes through this
// class, so the count and the entries always agree. Entries are taken without
// waiting and emptying takes exactly the count there is, so nothing ever
// blocks. A consumer that sleeps while it has nothing to do can ask to hear of
// every entry added.
template <typename T> class ICountedQueue
{
public:
    ICountedQueue() = default;
    ICountedQueue(const ICountedQueue &) = delete;
    ICountedQueue &operator=(const ICountedQueue &) = delete;

    void enqueue(const T &item)
    {
        m_Items.enqueue(item);
        m_Count.release(1);
        notifyAdded();
    }

    // Puts an entry back in front of the others.
    void prepend(const T &item)
    {
        m_Items.prepend(item);
        m_Count.release(1);
        notifyAdded();
    }

    // Takes the oldest entry; false when there is none.
    bool tryTake(T &item)
    {
        if (!m_Count.tryAcquire(1))
            return false;
        Q_ASSERT_X(!m_Items.isEmpty(), "ICountedQueue::tryTake", "a counted entry is missing");
        if (m_Items.isEmpty())
            return false;
        item = m_Items.dequeue();
        return true;
    }

    bool dropOldest()
    {
        T unused;
        return tryTake(unused);
    }

    // Takes out the oldest entry that matches; false when none does.
    bool removeFirst(const std::function<bool(const T &)> &matches)
    {
        for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
            if (!matches(*it))
                continue;
            if (!m_Count.tryAcquire(1))
                return false;
            m_Items.erase(it);
            return true;
        }
        return false;
    }

    // Positions of the entries that match, oldest first.
    QList<int> indexesOf(const std::function<bool(const T &)> &matches) const
    {
        QList<int> found;
        for (int i = 0; i < int(m_Items.size()); ++i) {
            if (matches(m_Items.at(i)))
                found.append(i);
        }
        return found;
    }

    // Puts another item in the place of an entry: the count stays as it is.
    void replaceAt(int index, const T &item) { m_Items[index] = item; }

    bool contains(const std::function<bool(const T &)> &matches) const
    {
        for (const T &item : m_Items) {
            if (matches(item))
                return true;
        }
        return false;
    }

    void clear()
    {
        m_Items.clear();
        const int available = m_Count.available();
        if (available > 0)
            m_Count.acquire(available);
    }

    int size() const { return int(m_Items.size()); }
    bool isEmpty() const { return m_Items.isEmpty(); }
    const T &head() const { return m_Items.head(); }
    const QQueue<T> &items() const { return m_Items; }
    // The count of entries not yet taken.
    int available() const { return m_Count.available(); }
    const QSemaphore &semaphore() const { return m_Count; }

    // Called after every entry added; an empty function stops the calls.
    void setAddedCallback(std::function<void()> callback) { m_Added = std::move(callback); }

private:
    void notifyAdded()
    {
        if (m_Added)
            m_Added();
    }

    QQueue<T> m_Items;
    QSemaphore m_Count{0};
    std::function<void()> m_Added;
};
