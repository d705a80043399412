#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Writes the heaviest panel the panel reader still admits, of one widget
// kind: as many items of the kind as the application's own check
// (XPanelCounter::check(), which opening runs on every panel file) lets
// through, found by searching the count, so that the panel follows whatever
// the weights are. The items either each cover the whole canvas ("full") or
// sit at the kind's ordinary size, side by side ("ordinary"). Pictures,
// where a kind shows one, are each a different file of the canvas's size.
//
// Besides the kind's items, the first page holds what the measuring script
// aims at (the same places as BenchPanelGenerator's): the two marker frames,
// a panel link to a second, small page on top of everything at the press
// rectangle, and one fader at the drag rectangle. The archive carries the
// demo's design project (the blocks the items are bound to).
//
// The "mixed" kind is a fixed set of many kinds at once (two regions of
// 4,096 vertices, tall meters, dialers, selectors, level buttons, faders, a
// drop list of long names and labels); its count is how many copies of the
// set the page holds, searched as the other kinds' counts are.
//
// A lever adds to the panel what makes the items look smaller to a weight
// that goes by the panel's extent, without changing what they draw:
//   farlabel     one label at y 999,980 on the second page;
//   tallpicture  a background picture (its fill mode set: it fills the
//                page) with a height of 1,000,000;
//   nosize       the kind's regions and room tiles without width and height
//                (their outline is drawn where the vertices lie); only for
//                the kinds that have them (region, outline, roomselector,
//                mixed);
//   farframe     beside the page's bounds item, one frame of 1 x 1 at
//                y 100,000.
class WorstPanelGenerator
{
public:
    static constexpr int CanvasWidth = 1280;
    static constexpr int CanvasHeight = 800;

    enum class Placement { Full, Ordinary };
    enum class Lever { None, FarLabel, TallPicture, NoSize, FarFrame };

    // The kinds by the names the driver takes.
    static QStringList kinds();
    static bool isKind(const QString &kind);
    // The levers by name ("none" first), and those that apply to a kind.
    static QStringList levers();
    static QStringList leversOf(const QString &kind);
    // The lever of a name; false for a name no lever has.
    static bool leverOf(const QString &name, Lever *lever);

    WorstPanelGenerator(const QString &kind, Placement placement, Lever lever = Lever::None);

    // The text the kind's items show instead of their own (a label's text,
    // a command button's title, a text link's or a panel link's caption).
    void setText(const QString &text);
    // One more picture of the archive, image/<name>, of one colour.
    void addPicture(const QString &name, const QSize &size);

    // The panel file's text with `count` items of the kind.
    QString panelText(int count) const;
    // Whether the panel reader admits the panel with `count` items.
    bool admits(int count) const;
    // The largest admitted count (0 when not even one is), by doubling and
    // then halving the step (for the mixed kind, copies of its set).
    int search() const;
    // The weight the panel reader counts for `count` items.
    int weightOf(int count) const;
    // The weight the panel reader counts for a panel file's text.
    static int weightOfText(const QString &text);

    // Writes the archive of `count` items at `archivePath` (the panel file,
    // the design project from `demoFolder` and the pictures, which are left
    // in `workFolder` too). False with error() on failure.
    bool write(int count, const QString &demoFolder, const QString &archivePath, const QString &workFolder);
    QString error() const { return m_error; }

    // Pictures the panel of `count` items shows (one per item for pictures,
    // one more for the tall background picture).
    int pictureCount(int count) const;

    // Panels of pictures as people make them, for measuring what pictures
    // cost: `count` pages, each with a background picture of its own (its
    // fill mode set: it fills the page), or one page of `count` pictures of
    // their own drawn at their size side by side, and a second page
    // without. Every picture is `pictureSize` pixels, each of its own
    // colours. Every page holds the marker frames and, at the press
    // rectangle, a panel link to the next page (the last to the first).
    enum class PicturePanel { Backgrounds, Icons };
    static QString picturePanelText(PicturePanel panel, int count, const QSize &pictureSize);
    // The name of a picture panel's page (counted from 0).
    static QString picturePageName(int page);
    // Writes the archive of a picture panel as write() does; false with
    // `error` on failure.
    static bool writePicturePanel(PicturePanel panel, int count, const QSize &pictureSize,
                                  const QString &demoFolder, const QString &archivePath,
                                  const QString &workFolder, QString *error);

private:
    QByteArray panelBytes(int count) const;
    bool isMixed() const;

    struct ExtraPicture
    {
        QString name;
        QSize size;
    };

    QString m_kind;
    QString m_text;
    QList<ExtraPicture> m_pictures;
    Placement m_placement;
    Lever m_lever;
    QString m_error;
};
