#pragma once

#include "RichText/WTextPictures.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <memory>

// The weight of shown texts, and the room of the texts that the panel reader
// could not weigh.
//
// A shown text weighs its characters and twice its layout work beyond them
// (WTextBounds), as it would be shown: one beyond the bounds of a shown text
// by its characters or by its shortened plain text, whichever weighs more.
// The panel reader (XPanelCounter) weighs every
// key text a widget shows by this one rule, before anything is built.
//
// What an item shows can differ from its panel file's text: "*LABEL*" is
// replaced by a hardware node's label (from the design project, or from a
// block the file names), and some widgets write other widgets' captions. The
// reader cannot know those texts (the receive check has no hardware tree),
// so an item weighs such a text where it shows it: what it weighs beyond its
// file's text is booked here, for all the panel's items together, within one
// limit. A text that finds no room is shown shortened to its file text's
// length, as plain text, which the reader has weighed already: the panel's
// whole weight stays within the reader's bound plus this room.
//
// The room belongs to the panel being shown: each widget books in the room
// that was current when it was made, and opening a panel starts a new one
// (startNewPanel()). The widgets of the panel before it are destroyed later,
// by deferred deletion, after the new panel has been read; what they booked
// stays in their own room and never counts against the new panel.
class WTextBudget
{
public:
    // Weight (in characters) of the substituted texts of one panel beyond
    // what the reader weighed: a twenty-fourth of the reader's weight bound
    // (12,000 units of 64 characters), so that the heaviest panel the reader
    // admits stays under 600 MB with it filled; a panel's labels name their
    // nodes in a few dozen characters each, hundreds of them in a few
    // thousand.
    static constexpr qint64 MaxCharacters = qint64(1) << 15;

    // The room of the panel being read or shown; the widgets made now book
    // in it.
    static std::shared_ptr<WTextBudget> current();
    // Starts the room of the next panel, empty: the widgets made from now on
    // book in it, those made before keep theirs.
    static void startNewPanel();

    // The weight of `text` shown by an item of `format`, in characters: its
    // characters, and twice its layout work beyond them; a text beyond the
    // bounds of a shown text the more of its characters and the weight of
    // its shortened plain text.
    static qint64 shownWeight(const QString &text, WTextPictures::Format format);

    // Books `characters` for `holder` in place of what it held. False, with
    // the holder's booking unchanged, when that would pass the limit.
    bool book(const void *holder, qint64 characters);
    // The holder's booking, 0 without one.
    qint64 bookedFor(const void *holder) const { return m_booked.value(holder); }
    void giveBack(const void *holder);
    // True the first time it is asked after a text found no room, until the
    // texts are all given back (the panel closed): the refusal is told once.
    bool tellRefusal();
    qint64 booked() const { return m_total; }
    // Sets the limit (tests); MaxCharacters by default.
    void setLimit(qint64 characters) { m_limit = characters; }

private:
    QHash<const void *, qint64> m_booked;
    qint64 m_total = 0;
    qint64 m_limit = MaxCharacters;
    bool m_told = false;
};
