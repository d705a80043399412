#pragma once

#include <QCoreApplication>
#include <QString>

// What the last starts did with the start-up panel. Each start records the
// panel it begins to open and clears the mark when the window shows its
// first frame (or closes in order before it), so a start that ended before
// that (the process crashed, was
// killed or hung while opening the panel) leaves its mark behind. A start
// that finds the same panel (the same path, size and modification time)
// left unfinished by the two starts before it does not open it; one
// unfinished start never keeps a panel from opening, since a power cut while
// starting is no fault of the file. The record is written once when opening
// starts and once at the first frame: each write is a settings sync.
class MStartupRecord
{
    Q_DECLARE_TR_FUNCTIONS(MStartupRecord)

public:
    // How many starts in a row must end before the first frame of the same
    // panel for the next start to skip it.
    static constexpr int UnfinishedStartsBeforeSkip = 2;

    // A start begins to open the panel at the path. True when this start is
    // to skip it; the record then starts again from nothing, so the start
    // after this one opens the file again. `recorded`, when given, tells
    // whether the record could be written: without it (a settings folder
    // that cannot be written) no start is ever skipped.
    static bool beginOpening(const QString &path, bool *recorded = nullptr);
    // The window showed its first frame, or closed in order: the start did
    // not end while opening its panel.
    static void firstFrameShown();
    // A new panel arrived (receive mode): the starts before it say nothing
    // about it.
    static void clear();
    // How many starts in a row ended before showing the panel at the path
    // (0 for any other panel than the one recorded).
    static int unfinishedStarts(const QString &path);

    // Why a start skips its panel, in words for the user.
    static QString skippedText();
    // That the record cannot be written, in words for the user and the log.
    static QString notRecordedText();
};
