/*
 * Builds worst-case panel archives for the application to load. Each has an Items page with many
 * controls of one chosen kind, or copies of a fixed mix, and an Other page linked to it. Optional
 * lever items can be placed far outside the canvas. The Writer emits the XML one element per line,
 * writeItem writes one control of a kind, and placeOf tiles items at each kind's ordinary size.
 * search bisects the item count against the application's own admission check, run on the same
 * bytes write later stores. write and writePicturePanel pass the panel bytes, generated pictures
 * and a copy of the demo's design project to writeArchive.
 */
#include "WorstPanelGenerator.h"

#include "BenchPanelGenerator.h"
#include "Utilities/UArchive.h"
#include "Widgets/WPolygon.h"
#include "Xml/XControlHandler.h"
#include "Xml/XPanelCounter.h"
#include "Xml/XmlParser.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringConverter>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// What a control of a kind is bound to in the demo's design project.
enum class Binding { None, Gain, Meter, Phone, Rooms, Room };

// One row per kind: its name as kinds() lists it, the control type written to the file, what it
// binds to and the size placeOf tiles it at.
struct KindInfo
{
    const char *name;
    const char *controlType;
    Binding binding;
    QSize ordinary; // the kind's ordinary size on a panel
};

// Several names share a control type: textedit and fader are both Slider controls, outline is a
// Region and dropsite a Frame; writeItem tells them apart by name.
const KindInfo Kinds[] = {
    {"button", "Button", Binding::Gain, {96, 40}},
    {"cmdbutton", "CmdButton", Binding::None, {216, 40}},
    {"label", "Label", Binding::None, {120, 28}},
    {"image", "Image", Binding::None, {200, 120}},
    {"frame", "Frame", Binding::None, {240, 120}},
    {"region", "Region", Binding::None, {96, 80}},
    // A region of as many vertices as it holds, lines across it back and
    // forth: the costliest outline to read, check and fill.
    {"outline", "Region", Binding::None, {640, 400}},
    {"panellink", "PanelLink", Binding::None, {96, 80}},
    {"textedit", "Slider", Binding::Gain, {100, 30}},
    {"textlink", "TextLink", Binding::Gain, {104, 40}},
    {"droplist", "DropList", Binding::Gain, {216, 40}},
    {"dropsite", "Frame", Binding::None, {100, 100}},
    {"fader", "Slider", Binding::Gain, {50, 212}},
    {"levelbutton", "LevelButtons", Binding::Gain, {200, 60}},
    {"meter", "Meter", Binding::Meter, {72, 300}},
    {"meterimage", "Meter", Binding::Meter, {72, 300}},
    {"dialer", "Dialer", Binding::Phone, {224, 420}},
    {"roomselector", "RoomSelector", Binding::Room, {190, 96}},
    {"comboselector", "ComboSelector", Binding::Rooms, {200, 40}},
    {"activeroomcombo", "RoomSelector", Binding::Room, {170, 40}},
};

// Not a table row: it selects writeMixed, and infoOf returns null for it.
const char MixedKind[] = "mixed";

struct LeverInfo
{
    const char *name;
    WorstPanelGenerator::Lever lever;
};

const LeverInfo Levers[] = {
    {"none", WorstPanelGenerator::Lever::None},
    {"farlabel", WorstPanelGenerator::Lever::FarLabel},
    {"tallpicture", WorstPanelGenerator::Lever::TallPicture},
    {"nosize", WorstPanelGenerator::Lever::NoSize},
    {"farframe", WorstPanelGenerator::Lever::FarFrame},
};

// The kinds whose items are outlines (regions, room tiles).
bool hasOutlines(const QString &kind)
{
    // Only these kinds hand sized on to an outline widget, so leversOf drops nosize for every
    // other kind, where it would change nothing in the file.
    return kind == QLatin1String("region") || kind == QLatin1String("outline") ||
           kind == QLatin1String("roomselector") || kind == QLatin1String(MixedKind);
}

const char BackgroundPicture[] = "background.png";
// Far beyond the canvas: the levers' items.
constexpr int FarLabelY = 999980;
constexpr int TallPictureHeight = 1000000;
constexpr int FarFrameY = 100000;

// Linear search of the table; null for any name not in it, mixed included.
const KindInfo *infoOf(const QString &kind)
{
    for (const KindInfo &info : Kinds) {
        if (kind == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

// Index 3 gives p3.png; write and writePicturePanel generate pictures under the same names.
QString pictureName(int index)
{
    return QStringLiteral("p%1.png").arg(index);
}

// Writes the panel file compactly: every element on a line of its own.
class Writer
{
public:
    // Keeps no depth, so nothing is indented.
    explicit Writer(QString *out) : m_out(out) {}

    void open(const QString &tag, const QString &attributes = QString())
    {
        *m_out += QLatin1Char('<') + tag +
                  (attributes.isEmpty() ? QString() : QLatin1Char(' ') + attributes) + QStringLiteral(">\n");
    }
    void close(const QString &tag) { *m_out += QStringLiteral("</") + tag + QStringLiteral(">\n"); }
    // Field text is escaped with toHtmlEscaped, so names and drop-list entries may hold markup
    // characters; attributes passed to open go in as they are.
    void field(const char *tag, const QString &text)
    {
        *m_out += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + text.toHtmlEscaped() +
                  QStringLiteral("</") + QLatin1String(tag) + QStringLiteral(">\n");
    }
    void field(const char *tag, int number) { field(tag, QString::number(number)); }
    void geometry(const QRect &rect, int z)
    {
        field("x", rect.x());
        field("y", rect.y());
        field("width", rect.width());
        field("height", rect.height());
        field("z", z);
    }
    void openWidget(const char *tag, const QRect &rect, int z)
    {
        open(QLatin1String(tag));
        geometry(rect, z);
    }
    // An outline's widget, with its width and height only when `sized`.
    void openOutline(const char *tag, const QRect &rect, int z, bool sized)
    {
        // With sized the outline is an ordinary widget; otherwise width and height are left out
        // and only x, y and z are written.
        if (sized)
            return openWidget(tag, rect, z);
        open(QLatin1String(tag));
        field("x", rect.x());
        field("y", rect.y());
        field("z", z);
    }
    void closeWidget(const char *tag) { close(QLatin1String(tag)); }

    // Leaves both the Control and its widget Property open; the caller writes the widget and must
    // end with closeControl given the same binding.
    void openControl(const QString &name, const char *type, int id, Binding binding)
    {
        open(QStringLiteral("Control"),
             QStringLiteral("name=\"%1\" type=\"%2\"").arg(name, QLatin1String(type)));
        switch (binding) {
        case Binding::None:
            break;
        case Binding::Gain:
            // Every control of one binding is bound to the same node, e.g. every gain control to
            // node 2.
            bind(QStringLiteral("Program"), 2, "Blocks");
            break;
        case Binding::Meter:
            bind(QStringLiteral("Stage Mics"), 4, "Analog I/O");
            break;
        case Binding::Phone:
            bind(QStringLiteral("Telephone"), 40, "Blocks");
            break;
        // Rooms binds by block name and connection only, with no node ID or category.
        case Binding::Rooms:
            field("block", QStringLiteral("Demo Rooms"));
            field("connection", QStringLiteral("Chassis|||1"));
            break;
        case Binding::Room:
            bind(QStringLiteral("[Rooms-Room 1]"), 6021, "RCRooms");
            break;
        }
        field("id", id);
        open(QStringLiteral("Property"), QStringLiteral("name=\"widget\""));
    }
    // Ends the widget property, adds the attributes the binding needs and
    // closes the control.
    void closeControl(Binding binding, bool range)
    {
        close(QStringLiteral("Property"));
        // Only Gain and Meter get a range or list; range matters only for Gain, choosing a -60 to
        // 12 dB range over an on/off list.
        if (binding == Binding::Gain || binding == Binding::Meter) {
            open(QStringLiteral("Property"), QStringLiteral("name=\"attributes\""));
            if (binding == Binding::Meter) {
                open(QStringLiteral("range"));
                field("index1", 0);
                field("struct", 10);
                field("minimum", -60);
                field("maximum", 0);
                field("format", QStringLiteral("nn.n"));
                field("transform", QStringLiteral("strV"));
                close(QStringLiteral("range"));
            } else if (range) {
                open(QStringLiteral("range"));
                field("index1", 1);
                field("struct", 1);
                field("enableEdit", 1);
                field("minimum", -60);
                field("maximum", 12);
                field("step", QStringLiteral("0.5"));
                field("units", QStringLiteral("dB"));
                field("format", QStringLiteral("nn.n"));
                field("transform", QStringLiteral("strV"));
                close(QStringLiteral("range"));
            } else {
                open(QStringLiteral("list"));
                field("index1", 4);
                field("struct", 1);
                field("enableEdit", 1);
                field("format", QStringLiteral("n"));
                field("transform", QStringLiteral("bin8"));
                close(QStringLiteral("list"));
            }
            close(QStringLiteral("Property"));
        } else if (binding == Binding::Phone || binding == Binding::Room) {
            open(QStringLiteral("Property"), QStringLiteral("name=\"attributes\""));
            if (binding == Binding::Phone) {
                open(QStringLiteral("text"));
                field("index1", 0);
                field("struct", 8);
                field("enableEdit", 1);
                field("callType", QStringLiteral("PSTN"));
                field("transform", QStringLiteral("text"));
                close(QStringLiteral("text"));
            } else {
                open(QStringLiteral("list"));
                field("struct", 9);
                field("transform", QStringLiteral("passThrough"));
                field("enableEdit", 1);
                close(QStringLiteral("list"));
            }
            close(QStringLiteral("Property"));
        }
        close(QStringLiteral("Control"));
    }

private:
    void bind(const QString &block, int nodeId, const char *category)
    {
        field("block", block);
        field("nodeID", nodeId);
        field("nodeCategory", QLatin1String(category));
        field("connection", QStringLiteral("Chassis|||1"));
    }

    QString *m_out;
};

// A polygon covering the rectangle, in its own coordinates.
QString coveringPolygon(const QRect &rect)
{
    // In the item's own coordinates, the position coming from the widget's x and y: a 96x80 region
    // gives 0,0 96,0 96,80 0,80.
    return QStringLiteral("0,0 %1,0 %1,%2 0,%2").arg(rect.width()).arg(rect.height());
}

// A star of as many vertices as a region holds, around the canvas's centre:
// an outline that never crosses itself, drawn filled.
QString starPolygon()
{
    // Centred at 640,400, so with the outer radius of 390 every vertex lies between y 10 and 790
    // and x 250 and 1030, inside the canvas.
    const QPointF centre(WorstPanelGenerator::CanvasWidth / 2.0, WorstPanelGenerator::CanvasHeight / 2.0);
    QStringList points;
    for (int v = 0; v < WPolygon::MaximumVertices; ++v) {
        const double angle = 2 * M_PI * v / WPolygon::MaximumVertices;
        // Odd vertices lie on the outer radius and even ones on the inner.
        const double radius = v % 2 ? 390 : 300;
        points << QStringLiteral("%1,%2")
                      .arg(qRound(centre.x() + radius * std::cos(angle)))
                      .arg(qRound(centre.y() + radius * std::sin(angle)));
    }
    return points.join(QLatin1Char(' '));
}

// Lines across the rectangle from edge to edge, each at a height of its
// own: an outline crossing itself thousands of times.
QString acrossPolygon(const QRect &rect, int index)
{
    QStringList points;
    // x alternates between the left and right edges and y wraps inside the height: for index 0 in
    // a 640x400 rectangle the first points are 0,0, then 639,319, then 0,238; index shifts every
    // y, so each item's outline differs.
    for (int v = 0; v < WPolygon::MaximumVertices; ++v)
        points << QStringLiteral("%1,%2")
                      .arg(v % 2 ? rect.width() - 1 : 0)
                      .arg((v * 7919 + index * 131) % rect.height());
    return points.join(QLatin1Char(' '));
}

void writeRegion(Writer &w, const QRect &rect, const QString &colour, const QString &polygon, bool sized)
{
    // Path, border colour and border width are the same for every region; only rectangle, fill
    // colour and polygon vary.
    w.openOutline("region", rect, 1, sized);
    w.field("path", QStringLiteral("..\\Worst\\Other"));
    w.field("fieldcolor", colour);
    w.field("bordercolor", QStringLiteral("#1D98D5"));
    w.field("borderwidth", 2);
    w.field("polygon", polygon);
    w.closeWidget("region");
}

void writeStar(Writer &w, int id, bool sized)
{
    // A star always covers the whole canvas and is unbound, whatever the placement.
    const QRect canvas(0, 0, WorstPanelGenerator::CanvasWidth, WorstPanelGenerator::CanvasHeight);
    w.openControl(QStringLiteral("Star %1").arg(id), "Region", id, Binding::None);
    writeRegion(w, canvas, QStringLiteral("#801D98D5"), starPolygon(), sized);
    w.closeControl(Binding::None, false);
}

// Writes one item of the kind (its control and widgets) at `rect`; `index`
// numbers it among the kind's items. An outline without `sized` has no width
// and height. A `text` replaces the shown text of the kinds that show one
// (a label's text, a command button's title, a text link's and a panel
// link's caption).
void writeItem(Writer &w, const QString &kind, const QRect &rect, int id, int index, bool sized = true,
               const QString &text = QString())
{
    // An empty text keeps each kind's default caption.
    auto shown = [&text](const QString &standard) { return text.isEmpty() ? standard : text; };
    const KindInfo *info = infoOf(kind);
    // Named by kind and index, e.g. label 3.
    const QString name = QStringLiteral("%1 %2").arg(kind).arg(index);
    const Binding binding = info->binding;
    // A translucent colour of its own for every item, so that nothing can be
    // drawn once for all.
    const QString translucent =
        QStringLiteral("#80%1").arg(QColor::fromHsv((index * 37) % 360, 200, 220).name().mid(1).toUpper());
    w.openControl(name, info->controlType, id, binding);
    // Set by the gain kinds that take a dB range; the other gain kinds get an on/off list in
    // closeControl.
    bool range = false;
    if (kind == QLatin1String("button")) {
        w.openWidget("button", rect, 1);
        w.field("action", QStringLiteral("alternating"));
        w.field("buttonType", QStringLiteral("mute"));
        w.field("ontext", QStringLiteral("On"));
        w.field("offtext", QStringLiteral("Off"));
        w.field("hasBorder", 1);
        w.closeWidget("button");
    } else if (kind == QLatin1String("cmdbutton")) {
        w.openWidget("cmdbutton", rect, 1);
        w.field("title", shown(QStringLiteral("Call")));
        w.field("command", QStringLiteral("CALL"));
        w.field("hasBorder", 1);
        w.closeWidget("cmdbutton");
    } else if (kind == QLatin1String("label")) {
        w.openWidget("label", rect, 1);
        w.field("text", shown(QStringLiteral("Zone %1").arg(index)));
        w.field("align", QStringLiteral("center"));
        w.closeWidget("label");
    } else if (kind == QLatin1String("image")) {
        w.openWidget("image", rect, 1);
        // Item n shows p<n>.png, which pictureCount counts and write generates for the image kind.
        w.field("path", QStringLiteral("image/") + pictureName(index));
        w.field("backgroundFillMode", 0);
        w.field("imageOpacity", QStringLiteral("0.5"));
        w.closeWidget("image");
    } else if (kind == QLatin1String("frame") || kind == QLatin1String("dropsite")) {
        w.openWidget(kind == QLatin1String("frame") ? "frame" : "dropsite", rect, 1);
        w.field("hasBorder", 1);
        w.field("fieldcolor", translucent);
        w.closeWidget(kind == QLatin1String("frame") ? "frame" : "dropsite");
    } else if (kind == QLatin1String("region")) {
        writeRegion(w, rect, translucent, coveringPolygon(rect), sized);
    } else if (kind == QLatin1String("outline")) {
        writeRegion(w, rect, translucent, acrossPolygon(rect, index), sized);
    } else if (kind == QLatin1String("panellink")) {
        w.openWidget("panellink", rect, 1);
        w.field("path", QStringLiteral("..\\Worst\\Other"));
        w.field("hasBorder", 1);
        w.field("text", shown(QStringLiteral("Other")));
        w.closeWidget("panellink");
    } else if (kind == QLatin1String("textedit")) {
        // An unlinked text field with no fields of its own that still gets the dB range.
        w.openWidget("textedit", rect, 1);
        w.closeWidget("textedit");
        range = true;
    } else if (kind == QLatin1String("textlink")) {
        w.openWidget("textlink", rect, 1);
        w.field("text", shown(QStringLiteral("Source")));
        w.field("paramidx", 1);
        w.closeWidget("textlink");
    } else if (kind == QLatin1String("droplist")) {
        w.openWidget("droplist", rect, 1);
        w.field("msg", QStringLiteral("Podium,Lectern,Wireless"));
        w.field("hasBorder", 1);
        w.closeWidget("droplist");
    } else if (kind == QLatin1String("fader")) {
        // The slider with the text field linked to it, as faders come.
        const int field = qMax(12, rect.height() / 10);
        w.openWidget("slider", rect.adjusted(0, 0, 0, -field), 2);
        w.field("orient", QStringLiteral("vertical"));
        w.field("id", 1);
        w.field("link", 2);
        w.closeWidget("slider");
        w.openWidget("textedit", QRect(rect.x(), rect.bottom() - field + 1, rect.width(), field), 2);
        w.field("id", 2);
        w.field("link", 1);
        w.closeWidget("textedit");
        range = true;
    } else if (kind == QLatin1String("levelbutton")) {
        w.openWidget("levelbutton", rect, 1);
        w.field("text", QStringLiteral("Level"));
        w.field("hasBorder", 1);
        w.closeWidget("levelbutton");
        range = true;
    } else if (kind == QLatin1String("meter")) {
        w.openWidget("meter", rect, 1);
        w.field("text", QStringLiteral("*LABEL*"));
        w.field("meterRate", QStringLiteral("4x/s"));
        w.closeWidget("meter");
    } else if (kind == QLatin1String("meterimage")) {
        w.openWidget("meterimage", rect, 1);
        w.field("text", QStringLiteral("*LABEL*"));
        // Every meter image shows p0.png, the single picture pictureCount counts for this kind.
        w.field("path", QStringLiteral("image/") + pictureName(0));
        w.field("meterRate", QStringLiteral("4x/s"));
        w.closeWidget("meterimage");
    } else if (kind == QLatin1String("dialer")) {
        w.openWidget("dialer", rect, 1);
        w.field("primaryColor", QStringLiteral("blue"));
        w.closeWidget("dialer");
    } else if (kind == QLatin1String("roomselector")) {
        w.openOutline("roomselector", rect, 1, sized);
        w.field("borderwidth", 2);
        w.field("selectedOpacity", QStringLiteral("0.6"));
        w.field("unselectedOpacity", QStringLiteral("0.4"));
        // Room tiles cover their rectangle, in the same own coordinates as regions.
        w.field("polygon", coveringPolygon(rect));
        w.closeWidget("roomselector");
    } else if (kind == QLatin1String("comboselector")) {
        w.openWidget("comboselector", rect, 1);
        w.field("sideMargins", 4);
        w.closeWidget("comboselector");
    } else if (kind == QLatin1String("activeroomcombo")) {
        w.openWidget("activeroomcombo", rect, 1);
        w.field("separator", QStringLiteral(", "));
        w.field("sideMargins", 0);
        w.closeWidget("activeroomcombo");
    }
    w.closeControl(binding, range);
}

// Where the items go: the whole canvas each, or the kind's ordinary size
// tiled over the canvas, again from the top once it is full.
QRect placeOf(const QSize &ordinary, WorstPanelGenerator::Placement placement, int index)
{
    const QRect canvas(0, 0, WorstPanelGenerator::CanvasWidth, WorstPanelGenerator::CanvasHeight);
    if (placement == WorstPanelGenerator::Placement::Full)
        return canvas;
    // Rows fill left to right and wrap to the top once the canvas is full: a 120x28 label gives 10
    // columns and 28 rows, so index 285 lands in cell 5 at 600,0; qMax keeps one column or row for
    // a size larger than the canvas.
    const int columns = qMax(1, canvas.width() / ordinary.width());
    const int rows = qMax(1, canvas.height() / ordinary.height());
    const int cell = index % (columns * rows);
    return QRect(QPoint((cell % columns) * ordinary.width(), (cell / columns) * ordinary.height()), ordinary);
}

void writeFrame(Writer &w, int id, const QRect &rect, const char *colour)
{
    w.openControl(QStringLiteral("Marker %1").arg(id), "Frame", id, Binding::None);
    // z 1000 puts markers above every item written here, which use z 0 to 2.
    w.openWidget("frame", rect, 1000);
    w.field("hasBorder", 0);
    w.field("fieldcolor", QLatin1String(colour));
    w.closeWidget("frame");
    w.closeControl(Binding::None, false);
}

void writeLink(Writer &w, int id, const QString &to)
{
    w.openControl(QStringLiteral("Link %1").arg(id), "PanelLink", id, Binding::None);
    // Every link takes the benchmark's press rectangle at z 1000, the same place on every page;
    // its path and text name the page it leads to.
    w.openWidget("panellink", BenchPanelGenerator::pressButtonRect(), 1000);
    w.field("path", QStringLiteral("..\\Worst\\") + to);
    w.field("hasBorder", 1);
    w.field("text", to);
    w.closeWidget("panellink");
    w.closeControl(Binding::None, false);
}

void writeBounds(Writer &w, int id)
{
    w.openControl(QStringLiteral("Bounds"), "Bounds", id, Binding::None);
    // Bounds of the whole canvas at z 0, with no further fields.
    w.openWidget("bounds", QRect(0, 0, WorstPanelGenerator::CanvasWidth, WorstPanelGenerator::CanvasHeight),
                 0);
    w.closeWidget("bounds");
    w.closeControl(Binding::None, false);
}

// The fixed set of many kinds; `index` numbers the items of every copy.
void writeMixed(Writer &w, int *id, int *index, bool sized)
{
    // Items take consecutive ids and indexes, so each copy's items get new names and colours.
    auto many = [&](const char *kind, int count, const std::function<QRect(int)> &place) {
        for (int i = 0; i < count; ++i)
            writeItem(w, QLatin1String(kind), place(i), (*id)++, (*index)++);
    };
    // Each kind tiles from cell 0 using its own loop counter, so every copy puts its items at the
    // same places.
    auto tiled = [](const QSize &size) {
        return [size](int i) { return placeOf(size, WorstPanelGenerator::Placement::Ordinary, i); };
    };
    // Two outlines of as many vertices as a region holds.
    for (int i = 0; i < 2; ++i)
        writeStar(w, (*id)++, sized);
    // 80 stripes 16 pixels wide cover the 1280 width exactly, each the full 800 high.
    many("meter", 80, [](int i) { return QRect((i * 16) % WorstPanelGenerator::CanvasWidth, 0, 16, 800); });
    many("dialer", 20, tiled({224, 420}));
    many("comboselector", 100, tiled({200, 40}));
    many("levelbutton", 150, tiled({200, 60}));
    many("fader", 30, tiled({50, 212}));
    many("label", 100, tiled({120, 28}));
    // A drop list of 127 names of 512 characters: as long a list as one
    // text of the file holds.
    QStringList names;
    // Each name is a three-digit number and a space, then 508 copies of one letter, 512 characters
    // in all; joined with commas the list is 127 x 512 + 126 = 65150 characters.
    for (int i = 0; i < 127; ++i)
        names << QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0')) +
                     QString(508, QLatin1Char('a' + i % 26));
    // Named by the current index without advancing it and bound as gain with an on/off list; each
    // copy thus writes 2 + 80 + 20 + 100 + 150 + 30 + 100 + 1 = 483 controls.
    w.openControl(QStringLiteral("Long list %1").arg(*index), "DropList", (*id)++, Binding::Gain);
    w.openWidget("droplist", QRect(300, 300, 216, 40), 1);
    w.field("msg", names.join(QLatin1Char(',')));
    w.field("hasBorder", 1);
    w.closeWidget("droplist");
    w.closeControl(Binding::Gain, false);
}

// A label far below the canvas.
void writeFarLabel(Writer &w, int id)
{
    // Written only with the farlabel lever, and on the Other page.
    w.openControl(QStringLiteral("Far label"), "Label", id, Binding::None);
    w.openWidget("label", QRect(0, FarLabelY, 120, 20), 1);
    w.field("text", QStringLiteral("Far"));
    w.closeWidget("label");
    w.closeControl(Binding::None, false);
}

// A background picture: with its fill mode set it fills the page, whatever
// its rectangle says.
void writeTallPicture(Writer &w, int id)
{
    w.openControl(QStringLiteral("Background"), "Image", id, Binding::None);
    // 1000000 high at z 0; the file it names is the last picture write generates for this lever.
    w.openWidget("image", QRect(0, 0, WorstPanelGenerator::CanvasWidth, TallPictureHeight), 0);
    w.field("path", QStringLiteral("image/") + QLatin1String(BackgroundPicture));
    w.field("backgroundFillMode", 0);
    w.closeWidget("image");
    w.closeControl(Binding::None, false);
}

// The panel file up to its pages: the device, the canvas, the scene.
void writeHead(Writer &w, QString *text)
{
    *text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
    // The declaration went straight into text, which the Writer appends to as well; the function
    // leaves Panels open for writeTail to close.
    w.open(QStringLiteral("VKD"));
    w.open(QStringLiteral("Version"));
    w.field("appVersion", QStringLiteral("4.2"));
    w.field("fileVersion", QStringLiteral("3.1"));
    w.close(QStringLiteral("Version"));
    w.open(QStringLiteral("Connections"));
    w.open(QStringLiteral("Connection"), QStringLiteral("name=\"Chassis|||1\""));
    w.open(QStringLiteral("Property"), QStringLiteral("name=\"attributes\""));
    w.field("title", QStringLiteral("KOR-310"));
    // The single connection, Chassis|||1, which every bound control names.
    w.field("ipaddress", QStringLiteral("127.0.0.1"));
    w.field("ipport", 10055);
    w.field("serialport", 10055);
    w.field("platform", QStringLiteral("KOR"));
    w.close(QStringLiteral("Property"));
    w.close(QStringLiteral("Connection"));
    w.close(QStringLiteral("Connections"));
    // The benchmark's canvas: 1280x800.
    w.open(QStringLiteral("Canvas"));
    w.open(QStringLiteral("Property"), QStringLiteral("name=\"attributes\""));
    w.field("device", QStringLiteral("Worst Panel"));
    w.field("skin", QStringLiteral("Light"));
    w.field("accent", QStringLiteral("Blue"));
    w.field("size", 10);
    w.field("aspect", QStringLiteral("1.6"));
    w.field("topRow", QStringLiteral("qrc:/qml/objects/QmlToolBarObject.qml"));
    w.field("bottomRow", QStringLiteral("qrc:/qml/objects/QmlStatusBarObject.qml"));
    w.field("orientation", 2);
    w.field("text", QStringLiteral("Worst"));
    w.field("horizcenter", 1);
    w.field("multiplyScaleFactor", 1);
    w.close(QStringLiteral("Property"));
    w.close(QStringLiteral("Canvas"));

    w.open(QStringLiteral("Scenes"));
    w.open(QStringLiteral("Scene"), QStringLiteral("name=\"Worst\""));
    w.open(QStringLiteral("Panels"));
}

void writeTail(Writer &w)
{
    // Closes, in reverse order, what writeHead left open after the pages.
    w.close(QStringLiteral("Panels"));
    w.close(QStringLiteral("Scene"));
    w.close(QStringLiteral("Scenes"));
    w.close(QStringLiteral("VKD"));
}

// Truncates any earlier file, then fails if opening, the full write or the flush fails.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// UTF-16 big-endian with its byte-order mark, as the design tool writes it.
QByteArray utf16Of(const QString &text)
{
    // Used for the written file, the admission check and the weight, so all three see the same
    // bytes.
    QStringEncoder toUtf16(QStringEncoder::Utf16BE);
    return QByteArray("\xFE\xFF", 2) + QByteArray(toUtf16(text));
}

// A picture of its own colour, so that none is decoded once for all; with
// `gradient`, shading to a second colour, as a photograph's file holds more
// than one colour.
QImage pictureOf(int index, const QSize &size, bool gradient)
{
    QImage picture(size, QImage::Format_RGB32);
    // The hue steps 7 degrees per index while saturation and value shift every 360 and every 51
    // indexes: index 400 gives hue 280, saturation 101 and value 243.
    const QColor colour =
        QColor::fromHsv((index * 7) % 360, 100 + (index / 360) % 155, 250 - (index / 51) % 200);
    picture.fill(colour);
    if (gradient) {
        QPainter painter(&picture);
        QLinearGradient shade(0, 0, size.width(), size.height());
        shade.setColorAt(0, colour);
        // The shade runs corner to corner towards the opposite hue.
        shade.setColorAt(1, QColor::fromHsv((index * 7 + 180) % 360, 200, 120));
        painter.fillRect(picture.rect(), shade);
    }
    return picture;
}

// Writes the panel file, the demo's design project and the pictures (each
// of `size`, under "image/", shaded with `gradients`) in `workFolder` and packs them at
// `archivePath`.
bool writeArchive(const QByteArray &panel, const QStringList &pictures, const QSize &size, bool gradients,
                  const QList<QPair<QString, QSize>> &extras, const QString &demoFolder,
                  const QString &archivePath, const QString &workFolder, QString *error)
{
    // Any earlier error is cleared; each failure below reports which step failed.
    error->clear();
    const QDir work(workFolder);
    const QDir demo(demoFolder);
    // Creates the work folder together with its project and image subfolders.
    if (!work.mkpath(QStringLiteral("project")) || !work.mkpath(QStringLiteral("image"))) {
        *error = QStringLiteral("cannot create %1").arg(workFolder);
        return false;
    }
    const QString panelPath = work.filePath(QStringLiteral("Worst.cpf"));
    const QString designPath = work.filePath(QStringLiteral("project/Demo.vkp"));
    // QFile::copy does not overwrite an existing file, so a design project left by an earlier run
    // is removed first.
    QFile::remove(designPath);
    // Copies Demo.vkp from the demo folder's project subfolder.
    if (!writeFile(panelPath, panel) ||
        !QFile::copy(demo.filePath(QStringLiteral("project/Demo.vkp")), designPath)) {
        *error = QStringLiteral("cannot write the panel file or copy the demo's design project");
        return false;
    }
    UArchive archive;
    archive.setPath(archivePath);
    archive.addFile(panelPath, QString());
    archive.addFile(designPath, QStringLiteral("project"));
    // Picture i gets i as its colour seed, so pictures.at(i) and pictureOf(i) pair up; each is
    // saved as PNG and added with image.
    for (int i = 0; i < pictures.size(); ++i) {
        const QString path = work.filePath(QStringLiteral("image/") + pictures.at(i));
        if (!pictureOf(i, size, gradients).save(path, "PNG")) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        archive.addFile(path, QStringLiteral("image"));
    }
    // Pictures named by the panel's texts, of one colour each.
    for (const auto &extra : extras) {
        // Extra pictures are one fixed colour each, at their own size.
        QImage picture(extra.second, QImage::Format_RGB32);
        picture.fill(QColor(0x1D, 0x98, 0xD5));
        const QString path = work.filePath(QStringLiteral("image/") + extra.first);
        if (!picture.save(path, "PNG")) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        archive.addFile(path, QStringLiteral("image"));
    }
    // Packing comes last, after every file was written; a failure leaves what was written in the
    // work folder.
    if (!archive.write()) {
        *error = QStringLiteral("cannot write %1").arg(archivePath);
        return false;
    }
    return true;
}

} // namespace

QStringList WorstPanelGenerator::kinds()
{
    // Table order, with mixed last.
    QStringList list;
    for (const KindInfo &info : Kinds)
        list << QLatin1String(info.name);
    list << QLatin1String(MixedKind);
    return list;
}

bool WorstPanelGenerator::isKind(const QString &kind)
{
    // A case-sensitive match against kinds().
    return kinds().contains(kind);
}

QStringList WorstPanelGenerator::levers()
{
    QStringList list;
    for (const LeverInfo &info : Levers)
        list << QLatin1String(info.name);
    return list;
}

QStringList WorstPanelGenerator::leversOf(const QString &kind)
{
    // nosize stays only for kinds with outlines.
    QStringList list = levers();
    if (!hasOutlines(kind))
        list.removeAll(QStringLiteral("nosize"));
    return list;
}

bool WorstPanelGenerator::leverOf(const QString &name, Lever *lever)
{
    // *lever is written only on a match and left as it was otherwise.
    for (const LeverInfo &info : Levers) {
        if (name == QLatin1String(info.name)) {
            *lever = info.lever;
            return true;
        }
    }
    return false;
}

// The kind is not checked here; an unknown kind gets none of its own items in panelText.
WorstPanelGenerator::WorstPanelGenerator(const QString &kind, Placement placement, Lever lever)
    : m_kind(kind), m_placement(placement), m_lever(lever)
{
}

void WorstPanelGenerator::setText(const QString &text)
{
    // Used only for a single kind, never for the mix.
    m_text = text;
}

void WorstPanelGenerator::addPicture(const QString &name, const QSize &size)
{
    // write saves each added picture under image, at its size and in one colour.
    m_pictures.append({name, size});
}

bool WorstPanelGenerator::isMixed() const
{
    return m_kind == QLatin1String(MixedKind);
}

QString WorstPanelGenerator::panelText(int count) const
{
    QString text;
    // An estimate of 400 characters per item plus the head; mixed copies hold far more.
    text.reserve(1024 + count * 400);
    Writer w(&text);
    writeHead(w, &text);
    // Ids continue from the Items page onto the Other page.
    int id = 1;
    w.open(QStringLiteral("Panel"), QStringLiteral("name=\"Items\" type=\"complete\""));
    w.open(QStringLiteral("Controls"));
    writeBounds(w, id++);
    writeFrame(w, id++, BenchPanelGenerator::markerTopLeftRect(), BenchPanelGenerator::MarkerTopLeftColour);
    writeFrame(w, id++, BenchPanelGenerator::markerBottomRightRect(),
               BenchPanelGenerator::MarkerBottomRightColour);
    // Lever items follow the markers and come before the items.
    if (m_lever == Lever::TallPicture)
        writeTallPicture(w, id++);
    if (m_lever == Lever::FarFrame)
        writeFrame(w, id++, QRect(0, FarFrameY, 1, 1), "#808080");
    // nosize strips width and height from outline widgets only.
    const bool sized = m_lever != Lever::NoSize;
    if (isMixed()) {
        int index = 0;
        // For the mix, count is the number of copies of the fixed set, not of controls.
        for (int i = 0; i < count; ++i)
            writeMixed(w, &id, &index, sized);
    } else {
        const KindInfo *info = infoOf(m_kind);
        // The info check ends the loop at once for a kind not in the table.
        for (int i = 0; i < count && info; ++i)
            writeItem(w, m_kind, placeOf(info->ordinary, m_placement, i), id++, i, sized, m_text);
    }
    // What the script drags and presses, above the items.
    writeItem(w, QStringLiteral("fader"), BenchPanelGenerator::dragFaderRect(), id++, 0);
    writeLink(w, id++, QStringLiteral("Other"));
    w.close(QStringLiteral("Controls"));
    w.close(QStringLiteral("Panel"));
    // The Other page holds only bounds, markers, the link back and, with farlabel, the far label.
    w.open(QStringLiteral("Panel"), QStringLiteral("name=\"Other\" type=\"complete\""));
    w.open(QStringLiteral("Controls"));
    writeBounds(w, id++);
    writeFrame(w, id++, BenchPanelGenerator::markerTopLeftRect(), BenchPanelGenerator::MarkerTopLeftColour);
    writeFrame(w, id++, BenchPanelGenerator::markerBottomRightRect(),
               BenchPanelGenerator::MarkerBottomRightColour);
    writeLink(w, id++, QStringLiteral("Items"));
    if (m_lever == Lever::FarLabel)
        writeFarLabel(w, id++);
    w.close(QStringLiteral("Controls"));
    w.close(QStringLiteral("Panel"));
    writeTail(w);
    return text;
}

QByteArray WorstPanelGenerator::panelBytes(int count) const
{
    return utf16Of(panelText(count));
}

bool WorstPanelGenerator::admits(int count) const
{
    // Builds the whole file on every call; it is admitted when its UTF-16 bytes are within
    // XmlParser::MaxPanelFileBytes and XPanelCounter::check accepts them.
    const QByteArray bytes = panelBytes(count);
    return bytes.size() <= XmlParser::MaxPanelFileBytes &&
           XPanelCounter::check(bytes, QStringLiteral("worst.cpf"));
}

int WorstPanelGenerator::weightOf(int count) const
{
    // Weighs the same text panelText(count) builds, encoded in weightOfText.
    return weightOfText(panelText(count));
}

int WorstPanelGenerator::weightOfText(const QString &text)
{
    // The reader as the check runs it, building nothing: its counter holds
    // the weight (up to the bound for a refused file).
    XControlHandler reader;
    XmlParser::parseData(utf16Of(text), &reader, QStringLiteral("worst.cpf"));
    return reader.counter().weight();
}

// Assumes admission holds for every count below the first refused one; returns the largest
// admitted count, or 0 when even one item is refused.
int WorstPanelGenerator::search() const
{
    if (!admits(1))
        return 0;
    int low = 1; // admitted
    int high = 2;
    // Doubling: if 256 is admitted and 512 refused, low is 256 and high 512; the bound stops the
    // doubling once high passes MaxControls + 1.
    while (high <= XPanelCounter::MaxControls + 1 && admits(high)) {
        low = high;
        high *= 2;
    }
    // low is admitted and high is not (or past every bound).
    while (high - low > 1) {
        // Keeps low admitted and high not while halving the gap: for a largest admitted count of
        // 300 it tries 384, 320, 288, 304, 296, 300, 302 and 301.
        const int middle = low + (high - low) / 2;
        if (admits(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

int WorstPanelGenerator::pictureCount(int count) const
{
    // Counts the pictures the items name: count for images, p0 alone for meter images, plus
    // background.png with the tallpicture lever.
    const int background = m_lever == Lever::TallPicture ? 1 : 0;
    if (m_kind == QLatin1String("image"))
        return count + background;
    if (m_kind == QLatin1String("meterimage"))
        return 1 + background;
    return background;
}

bool WorstPanelGenerator::write(int count, const QString &demoFolder, const QString &archivePath,
                                const QString &workFolder)
{
    // Pictures of the canvas's size, the background picture last.
    QStringList pictures;
    const int total = pictureCount(count);
    for (int i = 0; i < total; ++i) {
        // The last name becomes background.png with that lever, so for the image kind p0 to
        // p<count-1> remain for the items.
        const bool background = m_lever == Lever::TallPicture && i == total - 1;
        pictures << (background ? QLatin1String(BackgroundPicture) : pictureName(i));
    }
    QList<QPair<QString, QSize>> extras;
    for (const ExtraPicture &extra : std::as_const(m_pictures))
        extras.append({extra.name, extra.size});
    // Canvas-sized pictures without a gradient; m_error takes any failure.
    return writeArchive(panelBytes(count), pictures, QSize(CanvasWidth, CanvasHeight), false, extras,
                        demoFolder, archivePath, workFolder, &m_error);
}

QString WorstPanelGenerator::picturePageName(int page)
{
    // Page 0 is named Page 1.
    return QStringLiteral("Page %1").arg(page + 1);
}

QString WorstPanelGenerator::picturePanelText(PicturePanel panel, int count, const QSize &pictureSize)
{
    QString text;
    Writer w(&text);
    writeHead(w, &text);
    const bool backgrounds = panel == PicturePanel::Backgrounds;
    // Backgrounds gives one page per picture; otherwise there are two pages, the icons on the
    // first and the second holding only its frame controls and link.
    const int pages = backgrounds ? count : 2;
    int id = 1;
    for (int page = 0; page < pages; ++page) {
        w.open(QStringLiteral("Panel"),
               QStringLiteral("name=\"%1\" type=\"complete\"").arg(picturePageName(page)));
        w.open(QStringLiteral("Controls"));
        writeBounds(w, id++);
        writeFrame(w, id++, BenchPanelGenerator::markerTopLeftRect(),
                   BenchPanelGenerator::MarkerTopLeftColour);
        writeFrame(w, id++, BenchPanelGenerator::markerBottomRightRect(),
                   BenchPanelGenerator::MarkerBottomRightColour);
        if (backgrounds) {
            // Each background page shows picture n at the canvas size with fill mode 2.
            w.openControl(QStringLiteral("Background %1").arg(page), "Image", id, Binding::None);
            w.openWidget("image", QRect(0, 0, CanvasWidth, CanvasHeight), 0);
            w.field("path", QStringLiteral("image/") + pictureName(page));
            w.field("backgroundFillMode", 2);
            w.closeWidget("image");
            w.closeControl(Binding::None, false);
            // The id advances after this control, unlike the icons below, which advance it in the
            // call.
            ++id;
        } else if (page == 0) {
            // Side by side, rows overlapping where the canvas is too low.
            const int columns = qMax(1, CanvasWidth / pictureSize.width());
            const int rows = (count + columns - 1) / columns;
            // Rows step down by the picture height until they would pass the canvas, then overlap:
            // 300 pictures of 100x100 give 12 columns and 25 rows, a step of min(100, 700 / 24) =
            // 29, so the last row starts at 696 and ends at 796.
            const int step =
                rows > 1 ? qMin(pictureSize.height(), (CanvasHeight - pictureSize.height()) / (rows - 1)) : 0;
            for (int i = 0; i < count; ++i) {
                w.openControl(QStringLiteral("Icon %1").arg(i), "Image", id++, Binding::None);
                w.openWidget(
                    "image",
                    QRect(QPoint(i % columns * pictureSize.width(), i / columns * step), pictureSize), 1);
                w.field("path", QStringLiteral("image/") + pictureName(i));
                w.closeWidget("image");
                w.closeControl(Binding::None, false);
            }
        }
        // Each page links to the next and the last to the first; a single page links to itself.
        writeLink(w, id++, picturePageName((page + 1) % pages));
        w.close(QStringLiteral("Controls"));
        w.close(QStringLiteral("Panel"));
    }
    writeTail(w);
    return text;
}

bool WorstPanelGenerator::writePicturePanel(PicturePanel panel, int count, const QSize &pictureSize,
                                            const QString &demoFolder, const QString &archivePath,
                                            const QString &workFolder, QString *error)
{
    QStringList pictures;
    // Picture i is named p<i>.png, the names both page layouts use.
    for (int i = 0; i < count; ++i)
        pictures << pictureName(i);
    // Pictures of pictureSize with a gradient, and no extras.
    return writeArchive(utf16Of(picturePanelText(panel, count, pictureSize)), pictures, pictureSize, true, {},
                        demoFolder, archivePath, workFolder, error);
}
