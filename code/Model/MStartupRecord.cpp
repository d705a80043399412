/*
 * Records in the startup settings which panel file is being opened at start-up and how many starts
 * in a row ended before the first frame was shown, so a panel that keeps stopping start-up is
 * skipped once. A record counts only while both the path and the file's stamp match, so a replaced
 * file starts again from zero. beginOpening is called before opening a panel, firstFrameShown once
 * a frame is up, and clear when the panel is replaced.
 */
#include "Model/MStartupRecord.h"

#include "Utilities/USettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Tells a file replaced under the same name from the one recorded.
QString stampOf(const QString &path)
{
    const QFileInfo info(path);
    // The stamp joins size and modification time in milliseconds, for example a 2048-byte file
    // gives "2048 " followed by its time.
    return QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

int recordedUnfinishedStarts(const QString &path, const QString &stamp)
{
    const auto settings = USettings::open(USettings::Store::Startup);
    // A different path or stamp means the record belongs to another file, so the count is zero.
    if (settings->value(key(USettings::KeyStartupPanel)).toString() != path ||
        settings->value(key(USettings::KeyStartupPanelStamp)).toString() != stamp)
        return 0;
    // A missing count reads as 0 and a negative one is raised to 0.
    return qMax(0, settings->value(key(USettings::KeyUnfinishedStarts), 0).toInt());
}

} // namespace

bool MStartupRecord::beginOpening(const QString &path, bool *recorded)
{
    const QString stamp = stampOf(path);
    const int unfinished = recordedUnfinishedStarts(path, stamp);
    // At the limit the count goes back to 0 and true tells the caller to skip the file; path and
    // stamp stay, so the next start counts 1 and opens it.
    if (unfinished >= UnfinishedStartsBeforeSkip) {
        USettings::update(USettings::Store::Startup, {{key(USettings::KeyUnfinishedStarts), 0}}, recorded);
        return true;
    }
    // The increment is written before the panel opens, so a start that stops while opening leaves
    // the higher count behind.
    USettings::update(USettings::Store::Startup,
                      {{key(USettings::KeyStartupPanel), path},
                       {key(USettings::KeyStartupPanelStamp), stamp},
                       {key(USettings::KeyUnfinishedStarts), unfinished + 1}},
                      recorded);
    return false;
}

void MStartupRecord::firstFrameShown()
{
    // A shown frame proves the start finished, so the count returns to zero.
    USettings::update(USettings::Store::Startup, {{key(USettings::KeyUnfinishedStarts), 0}});
}

void MStartupRecord::clear()
{
    // Path and stamp are emptied, so no later file matches the record until beginOpening writes a
    // new one.
    USettings::update(USettings::Store::Startup, {{key(USettings::KeyStartupPanel), QString()},
                                                  {key(USettings::KeyStartupPanelStamp), QString()},
                                                  {key(USettings::KeyUnfinishedStarts), 0}});
}

int MStartupRecord::unfinishedStarts(const QString &path)
{
    return recordedUnfinishedStarts(path, stampOf(path));
}

QString MStartupRecord::skippedText()
{
    return tr("the last %1 starts of Vantor Remote ended while opening it, before it was shown (the program "
              "crashed, was stopped or hung). The file is kept and the next start opens it again")
        .arg(UnfinishedStartsBeforeSkip);
}

QString MStartupRecord::notRecordedText()
{
    // The text names the settings file in the platform's own path separators.
    return tr("Vantor Remote cannot write its settings (%1), so its start-ups cannot be recorded: a start-up "
              "panel that stops it while opening is opened again at every start.")
        .arg(QDir::toNativeSeparators(USettings::open(USettings::Store::Startup)->fileName()));
}
