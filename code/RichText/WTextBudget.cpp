#include "RichText/WTextBudget.h"

#include "RichText/WTextBounds.h"

namespace {

std::shared_ptr<WTextBudget> &currentRoom()
{
    static std::shared_ptr<WTextBudget> room = std::make_shared<WTextBudget>();
    return room;
}

} // namespace

std::shared_ptr<WTextBudget> WTextBudget::current()
{
    return currentRoom();
}

void WTextBudget::startNewPanel()
{
    currentRoom() = std::make_shared<WTextBudget>();
}

qint64 WTextBudget::shownWeight(const QString &text, WTextPictures::Format format)
{
    const bool markup = WTextPictures::showsMarkup(format, text);
    const WTextBounds bounds = WTextBounds::measure(text, markup, WTextPictures::subsetOf(format));
    if (bounds.refusal().isEmpty())
        return text.size() + 2 * qMax<qint64>(0, bounds.layoutWork() - text.size());
    // The item holds the text, never laid out, and shows its shortened
    // plain text: it weighs the more of the two, so that a text refused for
    // its shape weighs no more than a plain text of its length.
    const QString shortened = WTextBounds::shortenedPlainText(text, markup);
    const qint64 work = WTextBounds::measure(shortened, false).layoutWork();
    return qMax<qint64>(text.size(), shortened.size() + 2 * qMax<qint64>(0, work - shortened.size()));
}

bool WTextBudget::book(const void *holder, qint64 characters)
{
    const qint64 held = m_booked.value(holder);
    if (characters > held && m_total - held + characters > m_limit)
        return false;
    m_total += characters - held;
    if (characters > 0)
        m_booked.insert(holder, characters);
    else
        m_booked.remove(holder);
    return true;
}

void WTextBudget::giveBack(const void *holder)
{
    m_total -= m_booked.take(holder);
    if (m_booked.isEmpty())
        m_told = false;
}

bool WTextBudget::tellRefusal()
{
    const bool tell = !m_told;
    m_told = true;
    return tell;
}
