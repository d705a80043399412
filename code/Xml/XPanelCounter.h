#pragma once

#include "RichText/WTextPictures.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class HNode;
class QByteArray;
class QXmlAttributes;

// Counts what a panel file builds, as the panel reader (XControlHandler)
// reads it: the reader hands every element, by the name it builds by, and
// every text it reads to the counter before it makes anything of them, so
// the count and the build see the same names, the same nesting and the same
// texts. It counts the scenes and pages (every "Scene" directly under
// "Scenes", every "Panel" directly under "Panels"), the controls (every
// "Control" directly under a "Controls" section, on every page), the
// devices, the design project's beside the file and those its connections
// make (one for every connection that finds no device there before), the
// blocks (every assignment of a control to a block, which the reader hands
// on where it would make one) and the weight of the widgets (every element
// directly under a property whose name is "widget") over the whole file, and
// stops the read, with the bound in the error text, as soon as one passes its
// bound. An element inside a widget's key, which no panel file has, is
// refused. A shown text too costly to lay out refuses nothing: its item
// shows it shortened.
//
// The reader makes a scene, page or control only where one is counted here,
// and at most one widget per element directly under the widget property, of
// the kind that element names (XControlHandler::widgetLevel()). check() runs
// the reader over the whole file without building anything: a file it passes
// is within every bound when it is built.
class XPanelCounter
{
public:
    // Every control costs the GUI thread time and memory while the panel
    // opens; the largest real panels hold a few hundred.
    static constexpr int MaxControls = 12000;

    // Scenes and pages together. Real panels have a few dozen pages; every
    // page is a composite, a tool bar and scene menu entry and a pass of
    // every page-wide step while the panel opens.
    static constexpr int MaxPages = 1000;

    // Block assignments (a "connection" key of a control): each may make a
    // block of the hardware tree. A control is bound to one block, so a file
    // within the control bound needs no more.
    static constexpr int MaxBlocks = MaxControls;

    // A widget's weight is about what its QML item costs: once built on an X
    // display, in units of about 32 KB, and, for what it draws, in units of
    // about 30 us of the GUI thread painting a frame (software renderer,
    // Release, Xvfb). It is the weight of its kind (widgetWeight()) plus one
    // for every started TextPerWeight characters of its key texts, and,
    // for the texts it shows as they stand
    // (WWidgetFactory::shownTextFormat()), two for every unit of their
    // layout work beyond their characters (WTextBudget::shownWeight(): a
    // text inside tables costs far more than its characters; one beyond the
    // bounds of a shown text is shown shortened, and weighs that). What an
    // item shows in place of a placeholder is weighed where it is shown
    // (WTextBudget). Kinds differ by a factor of several hundred (a bounds
    // item adds a few KB, a dialer 1.5 MB), so a count of widgets would let a
    // file of dialers take gigabytes.
    //
    // What the items draw weighs by the share of the window each covers:
    // every item is painted again in every frame, below or above others,
    // translucent or not, and the items covering the panel thousands of
    // times over took tens of seconds to a first frame and seconds to every
    // frame after it. The items are seen as the application draws them
    // (CPageGeometry): each page scaled by its own bounds (its bounds item's
    // rectangle, else all its items' united) to a window of WindowWidth x
    // WindowHeight pixels; a picture with a fill mode covers the window
    // whatever its rectangle, and adds nothing to the bounds; a region or
    // room tile covers where its vertices lie. An item below or above the
    // window draws nothing of it; one beyond its right edge is weighed as if
    // shown (the real window may be wider, centring moves the items), and as
    // wide as either scaling mode draws it. Items outside every page are not
    // scaled, and every page shows them. A frame covering the window weighs
    // DrawnPanelWeight (one that covers a tenth of it a tenth of that), a
    // fader FaderPanelWeight, a meter picture MeterPicturePanelWeight, a
    // picture PicturePanelWeight, a dialer DialerDrawnPanelWeight, a level
    // button LevelButtonDrawnPanelWeight; a bounds item draws nothing. Only
    // one page is shown at a time: the items of the page that draws the
    // most weigh what they draw, with those outside every page. Some kinds
    // also hold memory for their size on every page: a dialer covering the
    // window DialerPanelWeight more, a combo selector SelectorPanelWeight, a
    // level button LevelButtonPanelWeight.
    //
    // A picture (every picture key of an image, a meter picture, a button, a
    // command button or a panel link) weighs what reading it and its decode
    // cost: PictureWeight for reading it and one more for every
    // DecodeBytesPerReadWeight it decodes, and the bytes it decodes, in units
    // of 32 KB, at the size it is drawn (WImage::decodeSizeFor(); a picture
    // is never decoded larger than it is drawn, and its own size is not
    // known here). Items showing the same picture at the same size share one
    // decode, as the picture cache does. Every page is built, and decodes
    // its pictures, while the panel is open, but the large pictures of
    // hidden pages give their decodes back when a shown page needs the room
    // (WPicture): a small one stays decoded while its page is hidden. So
    // every decode weighs up to a small picture's decode
    // (WPicture::MostPixelsDecodedAtOnce pixels) for all pages together, and
    // what it decodes beyond that only on the page whose pictures decode the
    // most beyond it (with those outside every page, which every page
    // shows): pages never shown together do not add up. What they decode
    // together never passes the picture budget
    // (WImageBudget::DefaultLimitBytes: beyond it a picture shows the small
    // shared placeholder), and weighs no more than that.
    //
    // Together: the application with a one-label panel takes about 150 MB,
    // the weight at most 12,000 x 32 KB = 375 MB, the picture budget 64 MB:
    // at most about 590 MB; and a page at the bound paints in about 0.4 s.
    static constexpr int MaxWeight = 12000;
    // Shown text costs about 500 bytes a character on a display (glyph
    // nodes of the scene graph): a label with 200 characters takes 115 KB.
    static constexpr int TextPerWeight = 64;
    // A level meter's kind weight holds a scale of up to this many ticks
    // (the default meter's and the demo's, -60 to 0 in steps of 6); every
    // tick beyond, with its number, costs about 18 KB, so 3 weigh 5
    // together (WMeterCommon::scaleTicks(), meterScaleWeight()).
    static constexpr int TicksInMeterWeight = 11;
    // A polygon widget (a region, a room tile) draws its vertices again for
    // every text of its "polygon" key, all it holds so far: each weighs
    // the vertices it draws as well as its characters. The most regions of
    // 4,096 vertices a file admits (10 to 14, outlines of every shape: a
    // star, random points, a comb, lines crossing each other 4,000 times)
    // took 0.13 to 0.35 s of processor time and 7 to 11 MB each to their
    // first frame (Release, Xvfb): about 80 us and 2.5 KB a vertex. Drawn
    // covering the panel, each costs about 15 ms of every frame on the
    // software renderer: 11 of them, at 8 vertices a unit, kept the GUI
    // thread waiting 0.6 to 0.7 s while the window was resized; 7, at 4 a
    // unit, 0.32 s.
    static constexpr int VerticesPerWeight = 4;

    // Painting a translucent frame over the whole panel took about 2.1 to
    // 2.7 ms (6,000 of them, 9.2 to 16.4 s to a first frame; 146, 0.35 s of
    // processor time beyond a one-label panel); every kind not named below
    // is weighed as one.
    static constexpr int DrawnPanelWeight = 80;
    // A fader covering the panel: 2.6 to 9.3 ms (3,000, 7.7 to 11.5 s; 96,
    // 0.9 s of processor time).
    static constexpr int FaderPanelWeight = 280;
    // A meter picture covering the panel: 3.8 to 8.7 ms (6,000, 23 to 44 s;
    // 54, 0.47 s of processor time).
    static constexpr int MeterPicturePanelWeight = 260;
    // A picture covering the panel, beside its decode: about 5 ms.
    static constexpr int PicturePanelWeight = 160;
    // A dialer covering the panel: about 4 ms beyond building it and
    // decoding its keys at its size (DialerPanelWeight): 103 covering the
    // panel took 20 to 24 ms each of processor time to a first frame, 209
    // at their size 15 ms each, and a page of 80 was drawn again within
    // 10 ms. A level button about 2.5 ms (167 covering the panel took
    // 4.5 ms each, 971 at their size 2 ms each).
    static constexpr int DialerDrawnPanelWeight = 120;
    static constexpr int LevelButtonDrawnPanelWeight = 80;
    // The memory a kind holds for its size, beyond its kind's weight, when it
    // covers the panel: a dialer about 440 KB (235 of them took 607 MB), a
    // combo selector 120 KB (631 MB), a level button 100 KB (1,500 took
    // 621 to 630 MB).
    static constexpr int DialerPanelWeight = 14;
    static constexpr int SelectorPanelWeight = 4;
    static constexpr int LevelButtonPanelWeight = 3;
    // Reading and decoding a picture file on the GUI thread and the
    // loader's: about 2 ms for a small one (300 different icons of 64 x 64
    // took 0.6 s and 16 MB) and 11 ms for one of 1,600 x 960 (4,000
    // different ones took 42 to 45 s), so 5 and one more for every 256 KB
    // decoded (30 for a decode of 1,600 x 1,000).
    static constexpr int PictureWeight = 5;
    static constexpr qint64 DecodeBytesPerReadWeight = 256 * 1024;
    // A unit of the weight in bytes held.
    static constexpr qint64 BytesPerWeight = 32 * 1024;
    // The window the pages are weighed in: the widest a window shows, as
    // wide as 1.6 times its height.
    static constexpr float WindowHeight = 1000.0f;
    static constexpr float WindowWidth = 1600.0f;

    // The devices of a design project, as a panel file's connections find
    // them (XControlHandler::findNode()): by label, or by node id. Each
    // label and id is kept with the first device (in file order) that
    // carries it.
    struct DesignDevices
    {
        int count = 0;
        // The devices are those the design reader keeps
        // (XVKPHandler::keptDevices()), not every device of the file, some
        // of which the reader may drop.
        bool keptAsRead = false;
        QHash<QString, int> labels;
        QHash<int, int> nodeIDs;
        // The next device in file order has this label and node id.
        void record(const QString &label, int nodeID);
        // The devices of a hardware tree (those the design reader kept, or
        // a panel file's connections made), as a connection finds them.
        static DesignDevices of(HNode *root);

    private:
        int m_recorded = 0;
    };

    XPanelCounter();
    ~XPanelCounter();

    // The weight of a widget of the kind `keyword` (its element name) without
    // its texts: the widget factory's weight of the kind, 1 for a name no
    // kind has.
    static int widgetWeight(const QString &keyword);
    // What a level meter's scale weighs beyond the meter's kind: its ticks
    // as the meter of this height and scale draws them.
    static int meterScaleWeight(double height, double minimum, double maximum);

    // Starts a new count; `design`'s devices are there already, and the
    // panel file's connections that find none of them count on from them.
    void reset(const DesignDevices &design);
    // An element opens, named as the reader builds it (its local name), with
    // its attributes. False, with the reason in errorString(), when it passes
    // a bound.
    [[nodiscard]] bool startElement(const QString &name, const QXmlAttributes &attributes);
    // The innermost open element closes.
    void endElement();
    // A whole text run of the innermost open element, as the reader hands it
    // on. False, with the reason in errorString(), when it passes a bound.
    [[nodiscard]] bool countText(const QString &text);
    // The document ends: weighs what the widgets draw, now that the panel's
    // extent is known. False, with the reason in errorString(), past the
    // weight.
    [[nodiscard]] bool finish();
    // The reader is about to assign a control to a block, which may make
    // one. False, with the reason in errorString(), past the bound.
    [[nodiscard]] bool countBlock();

    // Refused for the devices, counting devices for design devices that the
    // design reader may keep (check()).
    bool refusedUnsure() const { return m_refusedUnsure; }
    int pageCount() const { return m_pages; }
    int controlCount() const { return m_controls; }
    int blockCount() const { return m_blocks; }
    int widgetCount() const { return m_widgets; }
    int weight() const { return m_weight; }
    // What the widgets drew and the decodes of their pictures weighed, once
    // finished.
    int drawnWeight() const { return m_drawnWeight; }
    QString errorString() const { return m_error; }

    // Reads the panel file's bytes with the panel reader, building nothing,
    // beside a design project of `design`'s devices: true when the file is well-formed XML within every
    // bound of this counter and of XmlParser; otherwise false, with XmlParser::lastError() saying where
    // and why.
    // When it refuses the file for the devices, and counted more than one
    // device for a design device that the design reader may keep (named by
    // more than one connection: kept, opening finds it for each), the
    // refusal stands only if the design's devices are known as the reader
    // keeps them: `unsure`, when given, says so.
    static bool check(const QByteArray &data, const QString &sourceName, const DesignDevices &design,
                      bool *unsure = nullptr);
    // The same without a design project.
    static bool check(const QByteArray &data, const QString &sourceName);

private:
    enum class Section : quint8 { Other, Scenes, Panels, Controls, Connections };
    // The keys that name a widget's pictures: "path", "onimage",
    // "offimage", "imagepath", "partialImage".
    static constexpr int PictureKeys = 5;

    // The keys of a level meter that set how many ticks its scale draws,
    // at the widget's defaults until the file gives them.
    struct MeterScale
    {
        double height = 320.0;
        double minimum = -60.0;
        double maximum = 0.0;
        int weight = 0;
    };

    struct OpenWidget
    {
        int depth = 0; // its level while open
        int text = 0;  // characters of its key texts so far
        QString kind;  // its element name
        // The format the widget shows the text of the key open in it (or
        // the last one) in, or nothing when it does not show it as a text.
        std::optional<WTextPictures::Format> keyFormat;
        // The key open in it, or the last one.
        QString key;
        // A level meter's scale, as its keys so far set it, and its weight.
        MeterScale meterScale;
        // Whether the key open in it is a polygon widget's vertex list; the
        // vertices the widget holds, and all it has drawn so far.
        bool vertexKey = false;
        int vertices = 0;
        qint64 drawnVertices = 0;
        // What the key open in it sets of what it draws (Drawn), and the
        // widget's kind in the table of what kinds draw.
        quint8 drawnKey = 0;
        quint8 drawnKind = 0;
        // Its rectangle, fill mode and pictures (by their key) as its keys so
        // far give them, and the extent of its vertices.
        float x = 0;
        float y = 0;
        float width = -1;
        float height = -1;
        int fillMode = -1;
        int pictureKey = -1;
        QString pictures[PictureKeys];
        bool hasVertexExtent = false;
        QRectF vertexExtent;
    };

    // A widget's rectangle, what it draws and holds for its size, its page,
    // its fill mode (negative for none), the extent of its vertices (empty
    // for none) and its pictures (indices into m_pictures).
    struct Drawn
    {
        QRectF rect;
        QRectF vertexExtent;
        bool hasVertexExtent;
        quint8 kind;
        int fillMode;
        int page;
        QList<int> pictures;
    };
    // What the widgets of one kind on one page (or outside every page) are
    // and weigh, for the refusal's text.
    struct KindWeight
    {
        int widgets = 0;
        double weight = 0;
    };

    bool countWidgetText(const QString &text);
    // A text of a key that sets what the widget draws.
    void countDrawnText(OpenWidget &widget, const QString &text);
    // Keeps what a closing widget draws for finish().
    void keepDrawn(const OpenWidget &widget);
    // Weighs a level meter's scale again after a key's text.
    bool countMeterScale(OpenWidget &widget, const QString &text);
    // A text of a polygon widget's vertex list: the widget draws all its
    // vertices again.
    bool countVertexText(const QString &text);
    // Whether opening may build one device more than counted so far for a
    // connection of this reference; if so, the device is remembered as the
    // reader makes it.
    bool connectionMakesDevice(const QString &reference);
    // The same for a connection that names the design's device `device`,
    // by its label or by its node id.
    bool namesDesignDevice(int device, bool byLabel);
    // Adds `weight` to the total, as the open widget's; false, with the
    // error text, past the bound.
    bool addWeight(int weight);
    // Where an item lies in the window once its page is scaled by `factor`.
    static QRectF windowRectOf(const Drawn &drawn, float factor);
    // Adds to what the widgets of `kind` on `page` weigh, for the refusal.
    void addKindWeight(int page, quint8 kind, double weight);
    // The refusal past the weight: the page and kind that weigh the most,
    // and the panel's weight so far (`whole`: the whole file's).
    QString weightRefusal(bool whole) const;
    // What the pictures of the items weigh: reading and decoding each
    // picture at each size once, what stays decoded while its page is hidden
    // (whatever room the page shown needs) on every page, the rest on the
    // page shown that decodes the most. Adds each picture's weight to its
    // item's page and kind.
    double pictureWeight(const std::vector<QRectF> &drawnRects);
    // False, with the error text.
    bool refuse(const QString &error);

    // The open elements' sections, outermost first.
    QList<Section> m_sections;
    // The levels of the open widget properties.
    QList<int> m_widgetProperties;
    // The open widget elements, innermost last.
    QList<OpenWidget> m_openWidgets;
    int m_pages = 0;
    int m_controls = 0;
    int m_blocks = 0;
    int m_connections = 0;
    int m_designDevices = 0;
    // The design's devices, and how the connections so far named each:
    // by its label, and how many times by its node id.
    DesignDevices m_design;
    struct Naming
    {
        bool byLabel = false;
        int byID = 0;
    };
    QHash<int, Naming> m_named;
    // Devices counted for design devices that the reader may keep.
    int m_unsureDevices = 0;
    bool m_refusedUnsure = false;
    // The labels of the devices the connections made; at most
    // HChassis::MaxDevices + 1 devices are ever made.
    QSet<QString> m_madeLabels;
    int m_widgets = 0;
    int m_weight = 0;
    int m_drawnWeight = 0;
    // The page open (counted from 0), or -1 outside every page, and the
    // level of its element.
    int m_page = -1;
    int m_pageDepth = 0;
    int m_pageCount = 0;
    QStringList m_pageNames;
    std::vector<Drawn> m_drawn;
    QStringList m_pictures;
    QHash<qint64, KindWeight> m_kindWeights;
    QString m_error;
};
