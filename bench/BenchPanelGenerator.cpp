/*
 * Generates the benchmark's panel file and design project as text and packs both into one archive.
 * panelText walks the controls in order: it takes each one's kind from the page set by setPage, or
 * else from a repeating 20-letter cycle. It gives each control a rectangle: the first two get the
 * fixed press and drag rectangles, the rest get successive grid cells. It binds buttons, faders
 * and meters round-robin to the devices. designText recounts the same kinds to declare the
 * chassis, gain and input nodes those bindings name, so the two texts must number blocks alike.
 * write checks the sizes, writes both files into the work folder and then builds the archive.
 */
#include "BenchPanelGenerator.h"

#include "Utilities/UArchive.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QTextStream>

#include <algorithm>

namespace {

// One cycle of control kinds: 8 labels, 5 buttons, 4 faders and 3 meters in
// 20, mixed the way panels mix them. It starts with a button and a fader, so
// that the first two controls are the ones the latency runs use.
const char KindCycle[] = "BFLLMBLFLBLMLFBLFMBL";
// Excludes the terminating null, so the modulo in kindAt cycles over the 20 letters only.
constexpr int KindCycleLength = sizeof(KindCycle) - 1;

constexpr int GridColumns = 20;
constexpr int GridRows = 13;
// Each cell is 1280 / 20 = 64 wide and 800 / 13 = 61 high by integer division, so the 13 rows
// reach 793 and leave the last 7 pixels of the canvas outside the grid.
constexpr int CellWidth = BenchPanelGenerator::CanvasWidth / GridColumns;
constexpr int CellHeight = BenchPanelGenerator::CanvasHeight / GridRows;
// designText declares this many input nodes for every device, and meters cycle through inputs 1 to
// 4.
constexpr int InputsPerDevice = 4;

// Node IDs are spaced 10000 apart per device: device 0 is 10000, device 1 is 20000.
int chassisNodeId(int device)
{
    return (device + 1) * 10000;
}

// Gain blocks sit just above their chassis ID: block 3 of device 0 is 10003.
int gainNodeId(int device, int block)
{
    return chassisNodeId(device) + block;
}

// Inputs start 5000 above the chassis ID: input 2 of device 0 is 15002.
int inputNodeId(int device, int input)
{
    return chassisNodeId(device) + 5000 + input;
}

// Devices are shown counted from 1 while blocks keep their own number: device 0, block 1 gives
// "Gain 1-1", the label pressBlockLabel returns.
QString gainLabel(int device, int block)
{
    return QStringLiteral("Gain %1-%2").arg(device + 1).arg(block);
}

// Numbered like gainLabel: device 1, input 4 gives "In 2-4".
QString inputLabel(int device, int input)
{
    return QStringLiteral("In %1-%2").arg(device + 1).arg(input);
}

// The grid cells a panel may use: on the first panel the corner with the
// latency controls stays free.
QList<QRect> cellsOfPanel(int panel)
{
    QList<QRect> cells;
    // With 64x61 cells, columns 0 to 6 and rows 0 to 6 touch this square, so panel 0 loses 49 of
    // the 260 cells and keeps 211; the press and drag rectangles both lie inside it.
    const QRect reserved(0, 0, 400, 400);
    for (int row = 0; row < GridRows; ++row) {
        for (int column = 0; column < GridColumns; ++column) {
            const QRect cell(column * CellWidth, row * CellHeight, CellWidth, CellHeight);
            if (panel == 0 && cell.intersects(reserved))
                continue;
            cells.append(cell);
        }
    }
    return cells;
}

// Writes the panel file's elements with tab indentation, as the design tool does.
class PanelWriter
{
public:
    // One leaf element: its tag and text.
    struct Field
    {
        Field(const char *tag, const QString &text) : tag(QLatin1String(tag)), text(text) {}
        Field(const char *tag, int number) : tag(QLatin1String(tag)), text(QString::number(number)) {}
        QString tag;
        QString text;
    };
    using Fields = std::initializer_list<Field>;

    // Appends to the caller's string, which must outlive the writer; the depth starts at 0, so the
    // first opened element is flush left.
    explicit PanelWriter(QString *out) : m_out(out) {}

    void open(const QString &tag, const QString &attributes = QString())
    {
        // The element's own line is written at the current depth and only then is the depth
        // raised, so its children come one tab further in.
        line(QLatin1Char('<') + tag + (attributes.isEmpty() ? QString() : QLatin1Char(' ') + attributes) +
             QLatin1Char('>'));
        ++m_depth;
    }
    void close(const QString &tag)
    {
        // Lowering before writing puts the closing tag level with its opening tag; every open must
        // be matched by a close or all later lines stay shifted.
        --m_depth;
        line(QStringLiteral("</") + tag + QLatin1Char('>'));
    }
    void fields(Fields list)
    {
        // Text is written as it is, without escaping any markup characters.
        for (const Field &field : list)
            line(QLatin1Char('<') + field.tag + QLatin1Char('>') + field.text + QStringLiteral("</") +
                 field.tag + QLatin1Char('>'));
    }
    // <tag attributes> fields </tag>
    void element(const QString &tag, const QString &attributes, Fields list)
    {
        open(tag, attributes);
        fields(list);
        close(tag);
    }
    // Five leaf fields, always in the order x, y, width, height, z.
    void geometry(const QRect &rect, int z)
    {
        fields(
            {{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}, {"z", z}});
    }
    // A widget element: its geometry, then its own fields.
    void widget(const QString &tag, const QRect &rect, int z, Fields list)
    {
        // Geometry comes before the widget's own fields.
        open(tag);
        geometry(rect, z);
        fields(list);
        close(tag);
    }
    // <Property name="..."> around what the caller writes.
    void openProperty(const char *name)
    {
        open(QStringLiteral("Property"), QStringLiteral("name=\"%1\"").arg(QLatin1String(name)));
    }
    void closeProperty() { close(QStringLiteral("Property")); }
    // A control's element, its binding to a node when it has one, and its id.
    void openControl(const QString &name, const char *type, int id)
    {
        // Writes the opening Control and its id and leaves the element open; the properties follow
        // and closeControl ends it.
        open(QStringLiteral("Control"),
             QStringLiteral("name=\"%1\" type=\"%2\"").arg(name, QLatin1String(type)));
        fields({{"id", id}});
    }
    void openBoundControl(const QString &name, const char *type, int id, const QString &block, int nodeId,
                          const char *category, int device)
    {
        // Like openControl but with the binding fields before the id; the connection names the
        // Connection element panelText writes for the device, e.g. Chassis|||10000 for device 0.
        open(QStringLiteral("Control"),
             QStringLiteral("name=\"%1\" type=\"%2\"").arg(name, QLatin1String(type)));
        fields({{"block", block},
                {"nodeID", nodeId},
                {"nodeCategory", QLatin1String(category)},
                {"connection", QStringLiteral("Chassis|||%1").arg(chassisNodeId(device))},
                {"id", id}});
    }
    void closeControl() { close(QStringLiteral("Control")); }

private:
    void line(const QString &text)
    {
        // One tab per open element, then the text and a newline.
        m_out->append(QString(m_depth, QLatin1Char('\t')));
        m_out->append(text);
        m_out->append(QLatin1Char('\n'));
    }

    QString *m_out;
    int m_depth = 0;
};

// A borderless frame filled with the given colour at z 1; panelText writes the two markers on
// panel 0 only.
void writeFrame(PanelWriter &w, int id, const QString &name, const QRect &rect, const QString &colour)
{
    w.openControl(name, "Frame", id);
    w.openProperty("widget");
    w.widget(QStringLiteral("frame"), rect, 1, {{"hasBorder", 0}, {"fieldcolor", colour}});
    w.closeProperty();
    w.closeControl();
}

// Labels are named and titled by their control id, and the widget is inset by 2 pixels on each
// side, leaving a 4-pixel gap between labels in adjacent cells.
void writeLabel(PanelWriter &w, int id, const QRect &rect)
{
    w.openControl(QStringLiteral("Label %1").arg(id), "Label", id);
    w.openProperty("widget");
    w.widget(QStringLiteral("label"), rect.adjusted(2, 2, -2, -2), 1,
             {{"text", QStringLiteral("Zone %1").arg(id)}, {"align", QStringLiteral("center")}});
    w.closeProperty();
    w.closeControl();
}

// A two-state mute button bound to the numbered gain block of the device; its list attribute
// offers the values 0 and 1.
void writeButton(PanelWriter &w, int id, const QRect &rect, int device, int block)
{
    w.openBoundControl(QStringLiteral("Mute %1").arg(id), "Button", id, gainLabel(device, block),
                       gainNodeId(device, block), "Blocks", device);
    w.openProperty("widget");
    w.widget(QStringLiteral("button"), rect.adjusted(2, 2, -2, -2), 1,
             {{"action", QStringLiteral("alternating")},
              {"buttonType", QStringLiteral("mute")},
              {"ontext", QStringLiteral("Muted")},
              {"offtext", QStringLiteral("Mute")},
              {"hasBorder", 1}});
    w.closeProperty();
    w.openProperty("attributes");
    w.element(QStringLiteral("list"), QString(),
              {{"index1", 2},
               {"struct", 1},
               {"enableEdit", 1},
               {"set", QStringLiteral("0,1")},
               {"format", QStringLiteral("n")},
               {"transform", QStringLiteral("bin8")},
               {"cardPin", -1}});
    w.closeProperty();
    w.closeControl();
}

// A fader as the design tool draws one: a frame, the block's name, the
// slider and a text field linked to it.
void writeFader(PanelWriter &w, int id, const QRect &rect, int device, int block)
{
    w.openBoundControl(QStringLiteral("Level %1").arg(id), "Slider", id, gainLabel(device, block),
                       gainNodeId(device, block), "Blocks", device);
    w.openProperty("widget");
    // Caption and text field each take an eighth of the height but at least 8 pixels, the same
    // sizes sliderRectOf computes, so the slider fits between them: for the 80x360 drag fader both
    // are 45.
    const int caption = qMax(8, rect.height() / 8);
    const int field = qMax(8, rect.height() / 8);
    w.widget(QStringLiteral("frame"), rect.adjusted(1, 1, -1, -1), 1,
             {{"hasBorder", 1}, {"fieldcolor", QStringLiteral("#40A8AAAD")}});
    w.widget(QStringLiteral("label"), QRect(rect.x(), rect.y() + 2, rect.width(), caption), 2,
             {{"text", QStringLiteral("*LABEL*")}, {"align", QStringLiteral("center")}});
    // Taken from sliderRectOf so that dragSliderRect describes this very slider: for the drag
    // fader it is at 320,69 with size 40x258.
    w.widget(QStringLiteral("slider"), BenchPanelGenerator::sliderRectOf(rect), 2,
             {{"orient", QStringLiteral("vertical")}, {"id", 1}, {"link", 2}});
    // QRect::bottom() is y + height - 1, so for the drag fader (y 20, height 360) the field starts
    // at 379 - 45 - 2 = 332; the slider (id 1) and this field (id 2) name each other in link.
    w.widget(QStringLiteral("textedit"),
             QRect(rect.x() + 2, rect.bottom() - field - 2, rect.width() - 4, field), 2,
             {{"id", 2}, {"link", 1}});
    w.closeProperty();
    w.openProperty("attributes");
    // The fader ranges from -60 to 0 dB in steps of 0.5.
    w.element(QStringLiteral("range"), QString(),
              {{"index1", 1},
               {"struct", 1},
               {"enableEdit", 1},
               {"minimum", -60},
               {"minLimit", -60},
               {"maximum", 0},
               {"maxLimit", 0},
               {"step", QStringLiteral("0.5")},
               {"units", QStringLiteral("dB")},
               {"format", QStringLiteral("nn.n")},
               {"transform", QStringLiteral("strV")},
               {"cardPin", -1}});
    w.closeProperty();
    w.closeControl();
}

// Meters are bound to an input node, not a gain block, and take the refresh rate given to
// setMeterRate.
void writeMeter(PanelWriter &w, int id, const QRect &rect, int device, int input, const QString &rate)
{
    w.openBoundControl(QStringLiteral("Meter %1").arg(id), "Meter", id, inputLabel(device, input),
                       inputNodeId(device, input), "Analog I/O", device);
    w.openProperty("widget");
    // Inset 4 pixels left and right but only 2 top and bottom.
    w.widget(QStringLiteral("meter"), rect.adjusted(4, 2, -4, -2), 1,
             {{"text", QStringLiteral("*LABEL*")}, {"meterRate", rate}});
    w.closeProperty();
    w.openProperty("attributes");
    w.element(QStringLiteral("range"), QString(),
              {{"index1", 0},
               {"struct", 10},
               {"minimum", -60},
               {"maximum", 0},
               {"format", QStringLiteral("nn.n")},
               {"transform", QStringLiteral("strV")},
               {"cardPin", -1}});
    w.closeProperty();
    w.closeControl();
}

// The Bounds control spans the whole 1280x800 canvas and is the first control of every panel.
void writeBounds(PanelWriter &w, int id)
{
    w.openControl(QStringLiteral("Bounds"), "Bounds", id);
    w.openProperty("widget");
    w.element(QStringLiteral("bounds"), QString(),
              {{"x", 0},
               {"y", 0},
               {"width", BenchPanelGenerator::CanvasWidth},
               {"height", BenchPanelGenerator::CanvasHeight}});
    w.closeProperty();
    w.closeControl();
}

// Truncates any earlier file and fails if opening, writing every byte or flushing fails, stopping
// at the first failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

} // namespace

// Only stores the sizes; write() checks their ranges, and setPage replaces the control count.
BenchPanelGenerator::BenchPanelGenerator(int controls, int devices) : m_controls(controls), m_devices(devices)
{
}

void BenchPanelGenerator::setPage(const QByteArray &kinds)
{
    // The page's length overrides the constructor's count; an empty page falls back to the cycle
    // with a count of 0.
    m_page = kinds;
    m_controls = int(kinds.size());
}

char BenchPanelGenerator::kindAt(int control) const
{
    // With a page the index must be below its length, which the loops here keep since m_controls
    // is that length; without one the cycle repeats, so control 23 takes KindCycle[3].
    return m_page.isEmpty() ? KindCycle[control % KindCycleLength] : m_page.at(control);
}

BenchPanelGenerator::Counts BenchPanelGenerator::countsFor(int controls)
{
    // counts() reads only the control count and the kinds, never the device count.
    BenchPanelGenerator generator(controls, 1);
    return generator.counts();
}

BenchPanelGenerator::Counts BenchPanelGenerator::counts() const
{
    Counts counts;
    for (int i = 0; i < m_controls; ++i) {
        // Any letter other than L, B or F is counted as a meter, as the final else in panelText
        // writes it.
        switch (kindAt(i)) {
        case 'L':
            ++counts.labels;
            break;
        case 'B':
            ++counts.buttons;
            break;
        case 'F':
            ++counts.faders;
            break;
        default:
            ++counts.meters;
        }
    }
    return counts;
}

int BenchPanelGenerator::panelCount() const
{
    // A page always goes on one panel, however many controls it holds.
    if (!m_page.isEmpty())
        return 1;
    // Rounds up: 450 controls give (450 + 199) / 200 = 3 panels, and 0 controls still give 1.
    return qMax(1, (m_controls + ControlsPerPanel - 1) / ControlsPerPanel);
}

QString BenchPanelGenerator::deviceAddress(int device)
{
    return QStringLiteral("127.0.0.%1").arg(FirstDeviceHost + device);
}

QString BenchPanelGenerator::panelText() const
{
    QString text;
    // A capacity estimate of about 700 characters per control; the string still grows past it when
    // needed.
    text.reserve(m_controls * 700);
    PanelWriter w(&text);
    // The declaration goes straight into the string, outside the writer, so it carries no
    // indentation; it names UTF-16 because write encodes the text that way.
    text.append(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"));
    w.open(QStringLiteral("VKD"));
    w.element(QStringLiteral("Version"), QString(),
              {{"appVersion", QStringLiteral("4.2")}, {"fileVersion", QStringLiteral("3.1")}});
    w.open(QStringLiteral("Project"));
    w.openProperty("attributes");
    w.element(QStringLiteral("Facility"), QString(), {{"name", QStringLiteral("Benchmark Hall")}});
    w.closeProperty();
    w.close(QStringLiteral("Project"));

    w.open(QStringLiteral("Connections"));
    // One connection per device, named Chassis|||<chassis id>, which is what each bound control's
    // connection field refers to.
    for (int device = 0; device < m_devices; ++device) {
        w.open(QStringLiteral("Connection"),
               QStringLiteral("name=\"Chassis|||%1\"").arg(chassisNodeId(device)));
        w.element(QStringLiteral("Property"), QStringLiteral("name=\"attributes\""),
                  {{"title", QStringLiteral("KOR-310")},
                   {"ipaddress", deviceAddress(device)},
                   {"ipport", portOf(device)},
                   {"serialport", portOf(device)},
                   {"platform", QStringLiteral("KOR")}});
        w.close(QStringLiteral("Connection"));
    }
    w.close(QStringLiteral("Connections"));

    w.open(QStringLiteral("Canvas"));
    w.element(QStringLiteral("Property"), QStringLiteral("name=\"attributes\""),
              {{"device", QStringLiteral("Benchmark Panel")},
               {"skin", QStringLiteral("Light")},
               {"accent", QStringLiteral("Blue")},
               {"size", 10},
               {"aspect", QStringLiteral("1.6")},
               {"topRow", QStringLiteral("qrc:/qml/objects/QmlToolBarObject.qml")},
               {"bottomRow", QStringLiteral("qrc:/qml/objects/QmlStatusBarObject.qml")},
               {"orientation", 2},
               {"text", QStringLiteral("Benchmark")},
               {"horizcenter", 1},
               {"multiplyScaleFactor", 1}});
    w.close(QStringLiteral("Canvas"));

    w.open(QStringLiteral("Scenes"));
    w.open(QStringLiteral("Scene"), QStringLiteral("name=\"Bench\""));
    w.open(QStringLiteral("Panels"));
    // Ids run on across all panels: 1 is panel 0's Bounds, 2 and 3 its markers, and its controls
    // start at 4.
    int id = 1;
    // made counts controls across panels, so the kind sequence continues from panel to panel
    // instead of restarting.
    int made = 0;
    // Buttons and faders of a device share one block counter, so each gain block is bound by
    // exactly one control and blocks are numbered from 1 in order of appearance; designText
    // declares blocks 1 to n per device to match.
    QList<int> blocksOfDevice(m_devices, 0);
    // Separate round-robin counters per kind: the n-th button goes to device n % devices, and so
    // does the n-th fader.
    int buttons = 0, faders = 0, meters = 0;
    for (int panel = 0; panel < panelCount(); ++panel) {
        w.open(QStringLiteral("Panel"), QStringLiteral("name=\"Page %1\" type=\"complete\"").arg(panel + 1));
        w.open(QStringLiteral("Controls"));
        writeBounds(w, id++);
        if (panel == 0) {
            writeFrame(w, id++, QStringLiteral("Marker A"), markerTopLeftRect(),
                       QString::fromLatin1(MarkerTopLeftColour));
            writeFrame(w, id++, QStringLiteral("Marker B"), markerBottomRightRect(),
                       QString::fromLatin1(MarkerBottomRightColour));
        }
        const QList<QRect> cells = cellsOfPanel(panel);
        int cell = 0;
        // The mix puts 200 controls on each panel; a page puts all of its controls on its single
        // panel.
        const int perPanel = m_page.isEmpty() ? ControlsPerPanel : m_controls;
        for (int onPanel = 0; onPanel < perPanel && made < m_controls; ++onPanel, ++made) {
            const char kind = kindAt(made);
            QRect rect;
            // Controls 0 and 1 get the fixed press and drag rectangles whatever their kind; in the
            // cycle they are a button and a fader.
            if (made == 0)
                rect = pressButtonRect();
            else if (made == 1)
                rect = dragFaderRect();
            else
                rect = cells.at(cell++ % cells.size());
            if (kind == 'L') {
                writeLabel(w, id++, rect);
            } else if (kind == 'B' || kind == 'F') {
                // In the cycle, control 0 (a button) takes block 1 and control 1 (a fader) block 2
                // of device 0, the Gain 1-1 and Gain 1-2 the header names, however many devices
                // there are.
                const int device = (kind == 'B' ? buttons++ : faders++) % m_devices;
                const int block = ++blocksOfDevice[device];
                if (kind == 'B')
                    writeButton(w, id++, rect, device, block);
                else
                    writeFader(w, id++, rect, device, block);
            } else {
                // Meters go round the devices first and then step the input: with 3 devices meter
                // 3 is device 0, input 2, and meter 12 is device 0, input 1 again.
                const int device = meters % m_devices;
                const int input = (meters / m_devices) % InputsPerDevice + 1;
                ++meters;
                writeMeter(w, id++, rect, device, input, m_meterRate);
            }
        }
        w.close(QStringLiteral("Controls"));
        w.close(QStringLiteral("Panel"));
    }
    w.close(QStringLiteral("Panels"));
    w.close(QStringLiteral("Scene"));
    w.close(QStringLiteral("Scenes"));
    w.close(QStringLiteral("VKD"));
    return text;
}

QString BenchPanelGenerator::designText() const
{
    // How many gain blocks each device needs: one per button and fader bound to it.
    const Counts counts = this->counts();
    // These totals equal the final counters of panelText, since both give the n-th button and the
    // n-th fader to device n % devices.
    QList<int> blocksOfDevice(m_devices, 0);
    for (int b = 0; b < counts.buttons; ++b)
        ++blocksOfDevice[b % m_devices];
    for (int f = 0; f < counts.faders; ++f)
        ++blocksOfDevice[f % m_devices];

    QString text;
    // A capacity estimate only.
    text.reserve(m_controls * 300 + m_devices * 2000);
    // Appends one self-closing Property line at the indentation of a node's properties.
    auto property = [&text](const QString &name, const QString &value) {
        text += QStringLiteral("      <Property name=\"%1\" value=\"%2\" />\n").arg(name, value);
    };
    // Indentation here is spaces written into the literals; no writer tracks depth.
    text += QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n"
                           "<Project version=\"4.2\" name=\"Bench\">\n"
                           "  <ProjectInfo>\n"
                           "    <Facility name=\"Benchmark Hall\" />\n"
                           "  </ProjectInfo>\n"
                           "  <Nodes>\n");
    for (int device = 0; device < m_devices; ++device) {
        // One chassis node per device, with the same address and port as its Connection in
        // panelText.
        text += QStringLiteral("    <Node className=\"Talvo.Fabrix.Nodes.Devices.KOR\" cardType=\"\" "
                               "typeNumber=\"0\" portIndex=\"0\">\n");
        property(QStringLiteral("title"), QStringLiteral("KOR-310"));
        property(QStringLiteral("label"), QStringLiteral("Processor %1").arg(device + 1));
        property(QStringLiteral("nodeID"), QString::number(chassisNodeId(device)));
        property(QStringLiteral("deviceType"), QStringLiteral("KOR-310"));
        property(QStringLiteral("ipAddress"), deviceAddress(device));
        property(QStringLiteral("ipPort"), QString::number(portOf(device)));
        property(QStringLiteral("serialPortNumber"), QString::number(portOf(device)));
        // Only device 0 is marked as main.
        property(QStringLiteral("isMainKOR"), device == 0 ? QStringLiteral("True") : QStringLiteral("False"));
        text += QStringLiteral("    </Node>\n");
        // Blocks 1 to n, each with the node ID and label that panelText binds to; portIndex counts
        // from 0.
        for (int block = 1; block <= blocksOfDevice.at(device); ++block) {
            text += QStringLiteral("    <Node className=\"Talvo.Fabrix.Nodes.Gain\" cardType=\"\" "
                                   "typeNumber=\"0\" portIndex=\"%1\">\n")
                        .arg(block - 1);
            property(QStringLiteral("title"), QStringLiteral("Gain"));
            property(QStringLiteral("label"), gainLabel(device, block));
            property(QStringLiteral("nodeID"), QString::number(gainNodeId(device, block)));
            text += QStringLiteral("      <Property name=\"level\" value=\"0\" max=\"0\" min=\"-60\" />\n");
            text += QStringLiteral("    </Node>\n");
        }
        // Four inputs per device, whether or not any meter uses them.
        for (int input = 1; input <= InputsPerDevice; ++input) {
            text += QStringLiteral("    <Node className=\"Talvo.Fabrix.Nodes.Input\" cardType=\"4ch Mic/Line "
                                   "Input\" typeNumber=\"2\" portIndex=\"%1\">\n")
                        .arg(input - 1);
            property(QStringLiteral("title"), QStringLiteral("Input %1").arg(input));
            property(QStringLiteral("label"), inputLabel(device, input));
            property(QStringLiteral("nodeID"), QString::number(inputNodeId(device, input)));
            text += QStringLiteral("    </Node>\n");
        }
    }
    text += QStringLiteral("  </Nodes>\n</Project>\n");
    return text;
}

bool BenchPanelGenerator::write(const QString &archivePath, const QString &workFolder)
{
    // Cleared first, so error() reports only this call's failure.
    m_error.clear();
    // The mix needs at least two controls and a page at least one; the upper bounds are 100000
    // controls and MaxDevices devices.
    const int fewest = m_page.isEmpty() ? 2 : 1;
    if (m_controls < fewest || m_controls > 100000 || m_devices < 1 || m_devices > MaxDevices) {
        m_error = QStringLiteral("controls must lie in %1..100000 and devices in 1..%2")
                      .arg(fewest)
                      .arg(MaxDevices);
        return false;
    }
    // Without this check, counts() and panelText would treat any other letter as a meter.
    if (std::any_of(m_page.cbegin(), m_page.cend(),
                    [](char kind) { return kind != 'L' && kind != 'B' && kind != 'F' && kind != 'M'; })) {
        m_error = QStringLiteral("a page names its controls by the letters L, B, F and M");
        return false;
    }
    const QDir work(workFolder);
    // mkpath creates the work folder as well as its project subfolder, and succeeds if they
    // already exist.
    if (!work.mkpath(QStringLiteral("project"))) {
        m_error = QStringLiteral("cannot create %1").arg(workFolder);
        return false;
    }
    const QString panelPath = work.filePath(QStringLiteral("Bench.cpf"));
    const QString designPath = work.filePath(QStringLiteral("project/Bench.vkp"));

    // The panel file is UTF-16 big-endian with its byte-order mark, as the
    // design tool writes it; the design project is Windows-1252 (ASCII here).
    QStringEncoder toUtf16(QStringEncoder::Utf16BE);
    // QStringEncoder writes no byte-order mark unless asked to, so the two bytes are prepended
    // here.
    const QByteArray panel = QByteArray("\xFE\xFF", 2) + QByteArray(toUtf16(panelText()));
    // Both files are written before the archive, which is given their paths; designText is
    // converted with toLatin1, one byte per character.
    if (!writeFile(panelPath, panel) || !writeFile(designPath, designText().toLatin1())) {
        m_error = QStringLiteral("cannot write the panel file or design project in %1").arg(workFolder);
        return false;
    }
    UArchive archive;
    archive.setPath(archivePath);
    // The panel file is added with an empty second argument and the design project with project,
    // mirroring where they lie in the work folder.
    archive.addFile(panelPath, QString());
    archive.addFile(designPath, QStringLiteral("project"));
    if (!archive.write()) {
        m_error = QStringLiteral("cannot write %1").arg(archivePath);
        return false;
    }
    return true;
}
