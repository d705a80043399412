#include "Xml/XPanelCounter.h"

#include "Controls/CPageGeometry.h"
#include "Hardware/HChassis.h"
#include "Hardware/HNode.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WMeterCommon.h"
#include "Widgets/WPicture.h"
#include "Widgets/WWidgetFactory.h"
#include "Xml/XControlHandler.h"
#include "Xml/XmlHandler.h"
#include "Xml/XmlParser.h"

#include "RichText/WTextBudget.h"
#include "Widgets/WPolygon.h"

#include <QtCore5Compat/QXmlAttributes>

#include <QLocale>

#include <cmath>

namespace {

// Weight of `characters` of text: one per started TextPerWeight.
int textWeight(int characters)
{
    return (characters + XPanelCounter::TextPerWeight - 1) / XPanelCounter::TextPerWeight;
}

// Weight of the vertices a polygon widget drew: one per started
// VerticesPerWeight.
qint64 vertexWeight(qint64 vertices)
{
    return (vertices + XPanelCounter::VerticesPerWeight - 1) / XPanelCounter::VerticesPerWeight;
}

// Whether the widget key is the vertex list of a polygon widget (a region,
// a room tile), which WPolygon reads and draws.
bool isVertexKey(const QString &kind, const QString &key)
{
    return key == QLatin1String("polygon") &&
           (kind == QLatin1String("region") || kind == QLatin1String("roomselector"));
}

// An element name as shown in an error text: long ones are cut.
QString shownName(QStringView name)
{
    constexpr int MaxShown = 32;
    return name.size() > MaxShown ? name.left(MaxShown).toString() + QStringLiteral("...") : name.toString();
}

// Whether a text holds more than white space.
bool hasContent(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\t') &&
            c != QLatin1Char('\r'))
            return true;
    }
    return false;
}

// What a widget kind draws and holds for its size when it covers the window,
// its size when its keys give none (its QML item's), whether it shows a
// picture of the file, and its name in a refusal.
struct DrawnKind
{
    const char *kind;
    int drawn;
    int held;
    float width;
    float height;
    bool picture;
    const char *shown;
};

const DrawnKind drawnKinds[] = {
    // Names no kind has build nothing and draw nothing.
    {"", 0, 0, 0, 0, false, "widgets of no kind"},
    {"bounds", 0, 0, 200, 200, false, "bounds items"},
    {"button", XPanelCounter::DrawnPanelWeight, 0, 75, 20, true, "buttons"},
    {"cmdbutton", XPanelCounter::DrawnPanelWeight, 0, 75, 20, true, "command buttons"},
    {"dialer", XPanelCounter::DialerDrawnPanelWeight, XPanelCounter::DialerPanelWeight, 180, 363, false,
     "dialers"},
    {"droplist", XPanelCounter::DrawnPanelWeight, 0, 75, 20, false, "drop lists"},
    {"image", XPanelCounter::PicturePanelWeight, 0, 75, 20, true, "pictures"},
    {"frame", XPanelCounter::DrawnPanelWeight, 0, 200, 200, false, "frames"},
    {"label", XPanelCounter::DrawnPanelWeight, 0, 75, 20, false, "labels"},
    // A region draws its outline and fill where its vertices lie.
    {"region", XPanelCounter::DrawnPanelWeight, 0, 0, 0, false, "regions"},
    {"panellink", XPanelCounter::DrawnPanelWeight, 0, 75, 20, true, "panel links"},
    {"slider", XPanelCounter::FaderPanelWeight, 0, 25, 320, false, "faders"},
    {"textedit", XPanelCounter::DrawnPanelWeight, 0, 20, 20, false, "text edits"},
    {"textlink", XPanelCounter::DrawnPanelWeight, 0, 75, 20, false, "text links"},
    {"activeroomcombo", XPanelCounter::DrawnPanelWeight, 0, 75, 20, false, "active room combos"},
    {"roomselector", XPanelCounter::DrawnPanelWeight, 0, 0, 0, false, "room tiles"},
    {"comboselector", XPanelCounter::DrawnPanelWeight, XPanelCounter::SelectorPanelWeight, 200, 40, false,
     "combo selectors"},
    {"levelbutton", XPanelCounter::LevelButtonDrawnPanelWeight, XPanelCounter::LevelButtonPanelWeight, 60,
     120, false, "level buttons"},
    {"meter", XPanelCounter::DrawnPanelWeight, 0, 25, 320, false, "meters"},
    {"meterimage", XPanelCounter::MeterPicturePanelWeight, 0, 75, 20, true, "meter pictures"},
};

constexpr quint8 BoundsKind = 1;
constexpr quint8 ImageKind = 6;

// The key of a kind's weight on a page (-1 outside every page): never
// negative, so that it is taken apart by division.
qint64 kindWeightKey(int page, quint8 kind)
{
    return (qint64(page) + 1) * 256 + kind;
}

// Every widget of the file is looked up: the first letter first.
quint8 drawnKindOf(const QString &name)
{
    if (name.isEmpty())
        return 0;
    const char16_t first = name.at(0).unicode();
    for (quint8 kind = 1; kind < sizeof(drawnKinds) / sizeof(drawnKinds[0]); ++kind) {
        if (char16_t(drawnKinds[kind].kind[0]) == first && name == QLatin1String(drawnKinds[kind].kind))
            return kind;
    }
    return 0;
}

// The keys that set what a widget draws.
enum DrawnKey : quint8 { NoDrawnKey, XKey, YKey, WidthKey, HeightKey, FillKey, PictureKey };

// The key, and for a picture key its index among the widget's pictures.
DrawnKey drawnKeyOf(const QString &key, quint8 kind, int *pictureKey)
{
    const bool picture = drawnKinds[kind].picture;
    const auto pictureAt = [pictureKey](int index) {
        *pictureKey = index;
        return PictureKey;
    };
    switch (key.size()) {
    case 1:
        return key.at(0) == QLatin1Char('x') ? XKey : key.at(0) == QLatin1Char('y') ? YKey : NoDrawnKey;
    case 4:
        return picture && key == QLatin1String("path") ? pictureAt(0) : NoDrawnKey;
    case 5:
        return key == QLatin1String("width") ? WidthKey : NoDrawnKey;
    case 6:
        return key == QLatin1String("height") ? HeightKey : NoDrawnKey;
    case 7:
        return picture && key == QLatin1String("onimage") ? pictureAt(1) : NoDrawnKey;
    case 8:
        return picture && key == QLatin1String("offimage") ? pictureAt(2) : NoDrawnKey;
    case 9:
        return picture && key == QLatin1String("imagepath") ? pictureAt(3) : NoDrawnKey;
    case 12:
        return picture && key == QLatin1String("partialImage") ? pictureAt(4) : NoDrawnKey;
    case 18:
        // Only a picture item takes a fill mode (WImage).
        return kind == ImageKind && key == QLatin1String("backgroundFillMode") ? FillKey : NoDrawnKey;
    default:
        return NoDrawnKey;
    }
}

// A number as the widget reads it (QString::toFloat() of the cleaned text);
// plain whole numbers without the detour.
float numberOf(const QString &text)
{
    const qsizetype size = text.size();
    if (size > 0 && size <= 7) {
        int value = 0;
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
        }
        if (i == size)
            return float(value);
    }
    return XControlHandler::cleanText(text).toFloat();
}

// The share of a length the window shows: 0 to 1.
double shareOf(double length, double window)
{
    if (!(length > 0))
        return 0;
    return length >= window ? 1.0 : length / window;
}

// The share of the window's height that the span from `top` to `bottom`
// covers.
double verticalShareOf(double top, double bottom)
{
    return shareOf(qMin<double>(bottom, XPanelCounter::WindowHeight) - qMax(top, 0.0),
                   XPanelCounter::WindowHeight);
}

// A number with its thousands apart, as the refusal shows it.
QString shownNumber(qint64 number)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

} // namespace

XPanelCounter::XPanelCounter() = default;

XPanelCounter::~XPanelCounter() = default;

int XPanelCounter::widgetWeight(const QString &keyword)
{
    return qMax(1, WWidgetFactory::weightOfKeyword(keyword));
}

void XPanelCounter::reset(const DesignDevices &design)
{
    m_sections.clear();
    m_widgetProperties.clear();
    m_openWidgets.clear();
    m_pages = m_controls = m_blocks = m_widgets = m_weight = m_drawnWeight = 0;
    m_page = -1;
    m_pageDepth = m_pageCount = 0;
    m_pageNames.clear();
    m_drawn.clear();
    m_pictures.clear();
    m_kindWeights.clear();
    m_designDevices = m_connections = qMax(0, design.count);
    m_design = design;
    m_named.clear();
    m_unsureDevices = 0;
    m_refusedUnsure = false;
    m_madeLabels.clear();
    m_error.clear();
}

bool XPanelCounter::startElement(const QString &name, const QXmlAttributes &attributes)
{
    if (m_sections.size() >= XmlParser::MaxDepth)
        return refuse(QStringLiteral("document nested deeper than %1 levels").arg(XmlParser::MaxDepth));
    const Section parent = m_sections.isEmpty() ? Section::Other : m_sections.last();
    Section section = Section::Other;
    if (name == QLatin1String("Scenes"))
        section = Section::Scenes;
    else if (name == QLatin1String("Panels"))
        section = Section::Panels;
    else if (name == QLatin1String("Controls"))
        section = Section::Controls;
    else if (name == QLatin1String("Connections"))
        section = Section::Connections;
    m_sections.append(section);
    const int depth = int(m_sections.size());

    if (!m_widgetProperties.isEmpty()) {
        switch (XControlHandler::widgetLevel(depth, m_widgetProperties.last())) {
        case XControlHandler::WidgetLevel::Widget: {
            ++m_widgets;
            OpenWidget widget;
            widget.depth = depth;
            widget.kind = name;
            widget.drawnKind = drawnKindOf(name);
            m_openWidgets.append(widget);
            ++m_kindWeights[kindWeightKey(m_page, widget.drawnKind)].widgets;
            if (!addWeight(widgetWeight(name)))
                return false;
            break;
        }
        case XControlHandler::WidgetLevel::Key:
            if (!m_openWidgets.isEmpty()) {
                OpenWidget &widget = m_openWidgets.last();
                widget.keyFormat = WWidgetFactory::shownTextFormat(widget.kind, name);
                widget.key = name;
                widget.vertexKey = isVertexKey(widget.kind, name);
                widget.drawnKey = drawnKeyOf(name, widget.drawnKind, &widget.pictureKey);
            }
            break;
        case XControlHandler::WidgetLevel::Nested:
            return refuse(QStringLiteral("a widget's key holds the element \"%1\" (a widget inside a widget, "
                                         "which no panel file has)")
                              .arg(shownName(name)));
        default:
            break;
        }
    }

    if ((parent == Section::Scenes && name == QLatin1String("Scene")) ||
        (parent == Section::Panels && name == QLatin1String("Panel"))) {
        if (++m_pages > MaxPages)
            return refuse(QStringLiteral("a panel file holds more than %1 scenes and pages").arg(MaxPages));
        if (parent == Section::Panels) {
            m_page = m_pageCount++;
            m_pageDepth = depth;
            m_pageNames.append(XmlHandler::getAttribute(QStringLiteral("name"), attributes));
        }
    }
    // A connection that finds no device makes one, with its own transport.
    if (parent == Section::Connections && name == QLatin1String("Connection") &&
        connectionMakesDevice(XmlHandler::getAttribute(QStringLiteral("name"), attributes)) &&
        ++m_connections > HChassis::MaxDevices) {
        m_refusedUnsure = m_unsureDevices > 0;
        return refuse(
            m_designDevices == 0
                ? QStringLiteral("a panel file connects more than %1 devices").arg(HChassis::MaxDevices)
                : QStringLiteral("a panel file's connections and its design project's devices "
                                 "name more than %1 devices (%2 and %3)")
                      .arg(HChassis::MaxDevices)
                      .arg(m_connections - m_designDevices)
                      .arg(m_designDevices));
    }
    if (parent == Section::Controls && name == QLatin1String("Control") && ++m_controls > MaxControls)
        return refuse(QStringLiteral("a panel file holds more than %1 controls").arg(MaxControls));
    // The property's name as the reader takes it: by the attribute's local
    // name, references resolved.
    if (name == QLatin1String("Property") &&
        XmlHandler::getAttribute(QStringLiteral("name"), attributes) == QLatin1String("widget"))
        m_widgetProperties.append(depth);
    return true;
}

void XPanelCounter::endElement()
{
    const int depth = int(m_sections.size());
    if (!m_widgetProperties.isEmpty() && m_widgetProperties.last() == depth)
        m_widgetProperties.removeLast();
    if (!m_openWidgets.isEmpty() && m_openWidgets.last().depth == depth) {
        keepDrawn(m_openWidgets.last());
        m_openWidgets.removeLast();
    }
    if (m_page >= 0 && m_pageDepth == depth)
        m_page = -1;
    if (!m_sections.isEmpty())
        m_sections.removeLast();
}

// Texts weigh by their length as the reader hands them on: what it keeps
// of a text is never longer. White space between keys weighs nothing.
bool XPanelCounter::countText(const QString &text)
{
    if (m_openWidgets.isEmpty() || !hasContent(text))
        return true;
    return countWidgetText(text);
}

bool XPanelCounter::countWidgetText(const QString &text)
{
    OpenWidget &widget = m_openWidgets.last();
    if (widget.vertexKey && XControlHandler::widgetLevel(int(m_sections.size()), m_widgetProperties.last()) ==
                                XControlHandler::WidgetLevel::Key)
        return countVertexText(text);
    const int before = textWeight(widget.text);
    // A key's text that the widget shows as it stands weighs as shown: its
    // characters and twice the work of laying it out beyond them (on a
    // display a unit of that work, inside tables or across writing
    // directions, took about twice a plain character's time); one beyond
    // the bounds of a shown text by the work of its shortened plain text,
    // as its item shows it. Any other text (numbers, paths, vertex lists,
    // drop-list entries) weighs its characters.
    const bool key = XControlHandler::widgetLevel(int(m_sections.size()), m_widgetProperties.last()) ==
                     XControlHandler::WidgetLevel::Key;
    if (key && widget.drawnKey != NoDrawnKey)
        countDrawnText(widget, text);
    const std::optional<WTextPictures::Format> format = key ? widget.keyFormat : std::nullopt;
    qint64 characters = text.size();
    if (format) {
        const QString clean = XControlHandler::cleanText(text);
        characters += WTextBudget::shownWeight(clean, *format) - clean.size();
    }
    // Each text adds at most one more than the whole weight bound's
    // characters, and the weight is refused past that: never near an
    // overflow.
    widget.text += int(qMin<qint64>(characters, qint64(MaxWeight) * TextPerWeight + 1));
    if (!addWeight(textWeight(widget.text) - before))
        return false;
    return !key || widget.kind != QLatin1String("meter") || countMeterScale(widget, text);
}

int XPanelCounter::meterScaleWeight(double height, double minimum, double maximum)
{
    const int beyond = WMeterCommon::scaleTicks(height, minimum, maximum) - TicksInMeterWeight;
    return beyond > 0 ? (beyond * 3 + 4) / 5 : 0;
}

// The meter takes a key's text as the reader hands it on, the last one of a
// key it is given twice; its range keys count as if it had the device
// channel they need.
bool XPanelCounter::countMeterScale(OpenWidget &widget, const QString &text)
{
    const QString value = XControlHandler::cleanText(text);
    if (value.isEmpty())
        return true;
    MeterScale &scale = widget.meterScale;
    if (widget.key == QLatin1String("height"))
        scale.height = double(value.toFloat());
    else if (widget.key == QLatin1String("minimum"))
        scale.minimum = value.toDouble();
    else if (widget.key == QLatin1String("maximum"))
        scale.maximum = value.toDouble();
    else
        return true;
    const int before = scale.weight;
    scale.weight = meterScaleWeight(scale.height, scale.minimum, scale.maximum);
    return addWeight(scale.weight - before);
}

// Every text of the vertex list reaches the widget (WPolygon::process()),
// which appends the vertices it reads, up to its bound, and draws all it
// holds again.
bool XPanelCounter::countVertexText(const QString &text)
{
    OpenWidget &widget = m_openWidgets.last();
    // The widget copies and scans every character of the text, vertex or not.
    const int textBefore = textWeight(widget.text);
    widget.text += int(qMin<qint64>(text.size(), qint64(MaxWeight) * TextPerWeight + 1));
    if (!addWeight(textWeight(widget.text) - textBefore))
        return false;
    const qint64 before = vertexWeight(widget.drawnVertices);
    const QString clean = XControlHandler::cleanText(text);
    const int read = WPolygon::vertexCount(clean);
    // Only those within the widget's bound are drawn.
    WPolygon::addVertexExtent(clean, WPolygon::MaximumVertices - widget.vertices, &widget.vertexExtent,
                              &widget.hasVertexExtent);
    widget.vertices = qMin(WPolygon::MaximumVertices, widget.vertices + read);
    widget.drawnVertices += widget.vertices;
    return addWeight(int(qMin<qint64>(vertexWeight(widget.drawnVertices) - before, qint64(MaxWeight) + 1)));
}

void XPanelCounter::countDrawnText(OpenWidget &widget, const QString &text)
{
    switch (widget.drawnKey) {
    case XKey:
        widget.x = numberOf(text);
        break;
    case YKey:
        widget.y = numberOf(text);
        break;
    case WidthKey:
        widget.width = numberOf(text);
        break;
    case HeightKey:
        widget.height = numberOf(text);
        break;
    case FillKey:
        // A picture with a fill mode is the page's background.
        widget.fillMode = XControlHandler::cleanText(text).toInt();
        break;
    case PictureKey:
        widget.pictures[widget.pictureKey] = XControlHandler::cleanText(text);
        break;
    default:
        break;
    }
}

void XPanelCounter::keepDrawn(const OpenWidget &widget)
{
    // A name no kind has builds nothing.
    if (widget.drawnKind == 0)
        return;
    const DrawnKind &kind = drawnKinds[widget.drawnKind];
    Drawn drawn{QRectF(widget.x, widget.y, widget.width < 0 ? kind.width : widget.width,
                       widget.height < 0 ? kind.height : widget.height),
                widget.vertexExtent,
                widget.hasVertexExtent,
                widget.drawnKind,
                widget.fillMode,
                m_page,
                {}};
    for (const QString &picture : widget.pictures) {
        if (kind.picture && !picture.isEmpty()) {
            drawn.pictures.append(int(m_pictures.size()));
            m_pictures.append(picture);
        }
    }
    m_drawn.push_back(std::move(drawn));
}

// Where an item lies in the window once its page is scaled by `factor`:
// its rectangle, a region's or room tile's outline with it (whose origin
// lies 3 pixels left of and above the item's corner, and whose vertices
// scale as the item does). Its width is the wider of the two scaling
// modes': the window's size, which decides between them, is not known
// here.
QRectF XPanelCounter::windowRectOf(const Drawn &drawn, float factor)
{
    if (drawn.fillMode >= 0)
        return QRectF(0, 0, WindowWidth, WindowHeight);
    const auto widest = [factor](const QRectF &rect) {
        QRectF scaled = CPageGeometry::scaled(rect, factor, false);
        // A dialer keeps its keypad's proportions: its width follows y.
        scaled.setWidth(qMax(scaled.width(), CPageGeometry::scaled(rect, factor, true).width()));
        return scaled;
    };
    QRectF rect = widest(drawn.rect);
    if (drawn.hasVertexExtent) {
        const QRectF outline = widest(drawn.vertexExtent).translated(rect.topLeft() - QPointF(3, 3));
        rect = rect.isEmpty() ? outline : rect.united(outline);
    }
    return rect;
}

// Each page as the application scales it to the window (CPageGeometry),
// the items outside every page as they are.
bool XPanelCounter::finish()
{
    QList<CPageGeometry> geometries(m_pageCount);
    for (const Drawn &drawn : m_drawn) {
        if (drawn.page < 0)
            continue;
        if (drawn.kind == BoundsKind)
            geometries[drawn.page].addBoundsItem(drawn.rect);
        else if (drawn.fillMode < 0)
            geometries[drawn.page].addItem(drawn.rect);
    }
    QList<float> factors(m_pageCount, 1.0f);
    for (int page = 0; page < m_pageCount; ++page) {
        const float factor = CPageGeometry::factorFor(geometries.at(page).bounds(), WindowHeight, false);
        // A page without size stays as it is.
        if (factor > 0.0f)
            factors[page] = factor;
    }

    double held = 0;
    // What each page draws, after what the items outside every page draw.
    QList<double> pages(m_pageCount + 1, 0.0);
    std::vector<QRectF> windowRects;
    windowRects.reserve(m_drawn.size());
    std::vector<double> shares;
    shares.reserve(m_drawn.size());
    for (const Drawn &drawn : m_drawn) {
        const DrawnKind &kind = drawnKinds[drawn.kind];
        const QRectF rect = windowRectOf(drawn, drawn.page >= 0 ? factors.at(drawn.page) : 1.0f);
        // Items outside every page are not matched to the window: wherever
        // they lie, they may be shown.
        const double vertical = drawn.page >= 0 ? verticalShareOf(rect.top(), rect.bottom())
                                                : shareOf(rect.height(), WindowHeight);
        const double share = shareOf(rect.width(), WindowWidth) * vertical;
        windowRects.push_back(rect);
        shares.push_back(share);
        held += kind.held * share;
        addKindWeight(drawn.page, drawn.kind, kind.held * share);
        pages[drawn.page + 1] += kind.drawn * share;
    }
    int heaviest = -1;
    for (int page = 0; page < m_pageCount; ++page) {
        if (heaviest < 0 || pages.at(page + 1) > pages.at(heaviest + 1))
            heaviest = page;
    }
    for (size_t i = 0; i < m_drawn.size(); ++i) {
        const Drawn &drawn = m_drawn[i];
        if (drawn.page < 0 || drawn.page == heaviest)
            addKindWeight(drawn.page, drawn.kind, drawnKinds[drawn.kind].drawn * shares[i]);
    }
    const double drawnPage = pages.at(0) + (heaviest >= 0 ? pages.at(heaviest + 1) : 0.0);
    held += pictureWeight(windowRects);
    // To the nearest unit; never near an overflow: anything past the bound
    // is refused.
    const double weight = std::floor(qMin(held + drawnPage, double(MaxWeight) + 1) + 0.5);
    m_drawnWeight = int(weight);
    m_weight += m_drawnWeight;
    if (m_weight <= MaxWeight)
        return true;
    return refuse(weightRefusal(true));
}

// A decode of at most a picture decoded at once stays held while its page
// is hidden, a larger one is given back when the page shown needs the room
// (WPicture). The picture's own size is not known here: every decode holds
// up to that much on all pages together, and what it holds beyond counts
// for the page it is shown on. Only one page is shown at a time, with the
// items outside every page: the page whose decodes hold the most beyond
// weighs that.
double XPanelCounter::pictureWeight(const std::vector<QRectF> &windowRects)
{
    const qint64 mostHeldHidden = WImageBudget::bytesOf(QSize(WPicture::MostPixelsDecodedAtOnce, 1));
    QSet<QString> read;
    QSet<QString> decodes;
    // The bytes beyond what stays held, by page (after those outside every
    // page) and decode, with the item that first shows it there.
    struct Beyond
    {
        qint64 bytes;
        quint8 kind;
    };
    QList<QHash<QString, Beyond>> beyond(m_pageCount + 1);
    double readWeight = 0;
    qint64 heldBytes = 0;
    for (size_t i = 0; i < m_drawn.size(); ++i) {
        const Drawn &drawn = m_drawn[i];
        for (const int index : drawn.pictures) {
            const QString &picture = m_pictures.at(index);
            const QSize size = WImage::decodeSizeFor(QSize(), windowRects[i].size(), drawn.fillMode,
                                                     WImage::MaximumCachedWidth, 1.0);
            const QString decode = picture + QLatin1Char('|') + QString::number(size.width()) +
                                   QLatin1Char('x') + QString::number(size.height());
            const qint64 bytes = WImageBudget::bytesOf(size);
            const qint64 held = qMin(bytes, mostHeldHidden);
            if (bytes > held && !beyond[drawn.page + 1].contains(decode))
                beyond[drawn.page + 1].insert(decode, Beyond{bytes - held, drawn.kind});
            if (decodes.contains(decode))
                continue;
            decodes.insert(decode);
            heldBytes += held;
            double reading = double(bytes) / double(DecodeBytesPerReadWeight);
            if (!read.contains(picture)) {
                read.insert(picture);
                reading += PictureWeight;
            }
            readWeight += reading;
            addKindWeight(drawn.page, drawn.kind, reading + double(held) / double(BytesPerWeight));
        }
    }
    // What a page shows beyond the items outside every page: a decode both
    // show counts once.
    const QHash<QString, Beyond> &outside = beyond.at(0);
    const auto pageBeyond = [&beyond, &outside](int page) {
        qint64 bytes = 0;
        for (auto it = beyond.at(page + 1).cbegin(); it != beyond.at(page + 1).cend(); ++it)
            bytes += outside.contains(it.key()) ? 0 : it->bytes;
        return bytes;
    };
    int heaviest = -1;
    qint64 heaviestBytes = 0;
    for (int page = 0; page < m_pageCount; ++page) {
        const qint64 bytes = pageBeyond(page);
        if (bytes > heaviestBytes) {
            heaviest = page;
            heaviestBytes = bytes;
        }
    }
    qint64 shownBytes = heaviestBytes;
    for (const Beyond &decode : outside) {
        shownBytes += decode.bytes;
        addKindWeight(-1, decode.kind, double(decode.bytes) / double(BytesPerWeight));
    }
    if (heaviest >= 0) {
        const QHash<QString, Beyond> &page = beyond.at(heaviest + 1);
        for (auto it = page.cbegin(); it != page.cend(); ++it) {
            if (!outside.contains(it.key()))
                addKindWeight(heaviest, it->kind, double(it->bytes) / double(BytesPerWeight));
        }
    }
    // The picture budget holds them all together.
    const qint64 decoded = qMin(heldBytes + shownBytes, WImageBudget::DefaultLimitBytes);
    return readWeight + double(decoded) / double(BytesPerWeight);
}

void XPanelCounter::DesignDevices::record(const QString &label, int nodeID)
{
    if (!labels.contains(label))
        labels.insert(label, m_recorded);
    if (!nodeIDs.contains(nodeID))
        nodeIDs.insert(nodeID, m_recorded);
    ++m_recorded;
}

XPanelCounter::DesignDevices XPanelCounter::DesignDevices::of(HNode *root)
{
    DesignDevices devices;
    devices.keptAsRead = true;
    QList<HNode *> chassis;
    if (root)
        root->getNodeList(QStringLiteral("Chassis"), &chassis);
    for (HNode *device : qAsConst(chassis)) {
        ++devices.count;
        devices.record(device->getLabel(), device->getNodeID());
    }
    return devices;
}

// As XControlHandler::startConnection() finds a device by the reference, or
// makes one labelled with it (whose node id is 0, so that a reference by
// node id never finds it again unless it names node id 0).
bool XPanelCounter::connectionMakesDevice(const QString &reference)
{
    const std::optional<int> nodeID = XControlHandler::referencedID(XControlHandler::ChassisType, reference);
    const int device = nodeID ? m_design.nodeIDs.value(*nodeID, -1) : m_design.labels.value(reference, -1);
    // A device the reader keeps is found by every connection that names it.
    if (device >= 0)
        return !m_design.keptAsRead && namesDesignDevice(device, !nodeID);
    const bool found = nodeID ? (*nodeID == 0 && !m_madeLabels.isEmpty()) : m_madeLabels.contains(reference);
    if (found)
        return false;
    m_madeLabels.insert(reference);
    return true;
}

// The design reader may drop a device of the design (one of a model it does
// not know, or one left without blocks), and whether it does is known only
// once the design is read: opening then makes a device for the connections
// that name it, as for any connection that finds none. Counted from the
// design file's devices, a design device counts for the most that opening
// builds for it: itself when it is kept; when it is dropped, one device for
// the connections by its label (the first makes it, the others find it by
// that label) and one for every connection by its node id (a made device
// has node id 0). A device named by one connection counts one either way;
// one named by more may count more than opening builds for it when the
// reader keeps it, and a refusal that counted such devices stands only once
// the devices the reader keeps are known (check()).
bool XPanelCounter::namesDesignDevice(int device, bool byLabel)
{
    Naming &naming = m_named[device];
    if (byLabel) {
        if (naming.byLabel)
            return false;
        naming.byLabel = true;
    } else {
        ++naming.byID;
    }
    // The design device itself is counted already.
    if ((naming.byLabel ? 1 : 0) + naming.byID <= 1)
        return false;
    ++m_unsureDevices;
    return true;
}

bool XPanelCounter::countBlock()
{
    if (++m_blocks <= MaxBlocks)
        return true;
    return refuse(
        QStringLiteral("a panel file assigns its controls to blocks more than %1 times").arg(MaxBlocks));
}

bool XPanelCounter::addWeight(int weight)
{
    m_weight += weight;
    if (!m_openWidgets.isEmpty())
        addKindWeight(m_page, m_openWidgets.last().drawnKind, weight);
    if (m_weight <= MaxWeight)
        return true;
    return refuse(weightRefusal(false));
}

void XPanelCounter::addKindWeight(int page, quint8 kind, double weight)
{
    m_kindWeights[kindWeightKey(page, kind)].weight += weight;
}

// Says what to remove: the kind that weighs the most on one page.
QString XPanelCounter::weightRefusal(bool whole) const
{
    qint64 heaviestKey = 0;
    double heaviest = -1;
    for (auto it = m_kindWeights.cbegin(); it != m_kindWeights.cend(); ++it) {
        if (it->weight > heaviest) {
            heaviest = it->weight;
            heaviestKey = it.key();
        }
    }
    const int page = int(heaviestKey / 256) - 1;
    const quint8 kind = quint8(heaviestKey % 256);
    const QString where = page >= 0 && page < m_pageNames.size()
                              ? QStringLiteral("page '%1'").arg(shownName(m_pageNames.at(page)))
                              : QStringLiteral("outside every page");
    const QString total = whole ? QStringLiteral("the panel weighs %1").arg(shownNumber(m_weight))
                                : QStringLiteral("the panel weighs at least %1 (the read stopped here)")
                                      .arg(shownNumber(m_weight));
    return QStringLiteral("%1: %2 %3 weigh %4; %5, the limit is %6")
        .arg(where, shownNumber(m_kindWeights.value(heaviestKey).widgets),
             QLatin1String(drawnKinds[kind].shown), shownNumber(qint64(std::floor(heaviest + 0.5))), total,
             shownNumber(MaxWeight));
}

bool XPanelCounter::refuse(const QString &error)
{
    m_error = error;
    return false;
}

bool XPanelCounter::check(const QByteArray &data, const QString &sourceName, const DesignDevices &design,
                          bool *unsure)
{
    // The panel reader with nothing to build into: it reads and counts.
    XControlHandler reader;
    reader.setDevicesPresent(design);
    const bool passed = XmlParser::parseData(data, &reader, sourceName);
    if (unsure)
        *unsure = !passed && reader.counter().refusedUnsure();
    return passed;
}

bool XPanelCounter::check(const QByteArray &data, const QString &sourceName)
{
    return check(data, sourceName, DesignDevices());
}
