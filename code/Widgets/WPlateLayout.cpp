#include "Widgets/WPlateLayout.h"

#include "Widgets/WPlateRoom.h"

#include <QHash>
#include <QMetaProperty>
#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr qreal Unbounded = std::numeric_limits<qreal>::infinity();
constexpr const char *LayoutProperty = "vantorPlateLayout";

// The two lowest values of different owners: a plate leaves out what it
// found of itself.
struct Lowest
{
    qreal first = Unbounded;
    int firstOwner = -1;
    qreal second = Unbounded;
    int secondOwner = -1;

    void add(qreal value, int owner)
    {
        if (owner == firstOwner) {
            first = std::min(first, value);
        } else if (value < first) {
            second = first;
            secondOwner = firstOwner;
            first = value;
            firstOwner = owner;
        } else if (owner == secondOwner) {
            second = std::min(second, value);
        } else if (value < second) {
            second = value;
            secondOwner = owner;
        }
    }
    void add(const Lowest &other)
    {
        if (other.firstOwner >= 0)
            add(other.first, other.firstOwner);
        if (other.secondOwner >= 0)
            add(other.second, other.secondOwner);
    }
    qreal without(int owner) const { return owner == firstOwner ? second : first; }
};

// The lowest values of spans across the page: a span covers a run of slots
// (the stretches between the page's distinct left and right edges), and a
// run asks for the lowest value among the spans that share a slot with it,
// in time logarithmic in the number of slots.
class SpanTree
{
public:
    explicit SpanTree(int slotCount) : m_slots(slotCount), m_nodes(size_t(4 * std::max(slotCount, 1))) {}

    void add(int from, int to, qreal value, int owner)
    {
        if (from < to)
            add(1, 0, m_slots, from, to, value, owner);
    }
    Lowest lowest(int from, int to) const
    {
        Lowest found;
        if (from < to)
            collect(1, 0, m_slots, from, to, found);
        return found;
    }

private:
    struct Node
    {
        Lowest covering; // spans that cover the node's whole run
        Lowest within;   // spans that share a slot with it
    };

    void add(int node, int low, int high, int from, int to, qreal value, int owner)
    {
        Node &here = m_nodes[size_t(node)];
        here.within.add(value, owner);
        if (from <= low && high <= to) {
            here.covering.add(value, owner);
            return;
        }
        const int middle = (low + high) / 2;
        if (from < middle)
            add(2 * node, low, middle, from, to, value, owner);
        if (to > middle)
            add(2 * node + 1, middle, high, from, to, value, owner);
    }
    void collect(int node, int low, int high, int from, int to, Lowest &found) const
    {
        const Node &here = m_nodes[size_t(node)];
        if (from <= low && high <= to) {
            found.add(here.within);
            return;
        }
        found.add(here.covering);
        const int middle = (low + high) / 2;
        if (from < middle)
            collect(2 * node, low, middle, from, to, found);
        if (to > middle)
            collect(2 * node + 1, middle, high, from, to, found);
    }

    int m_slots;
    std::vector<Node> m_nodes;
};

// Something that limits a plate beside it: a control's rectangle (its top
// limits a plate above it) or the box of a text's lines.
struct Limit
{
    qreal left;
    qreal right;
    qreal top;
    // A control limits the plates whose given height ends at or above its
    // top; a text those whose top lies above this.
    qreal reach;
    int owner; // the item beside the plates it belongs to
};

struct Plate
{
    WPlateRoom *room;
    qreal left;
    qreal right;
    qreal top;
    qreal givenBottom;
    int owner;
    qreal limit = Unbounded;
};

bool shown(const QQuickItem *item)
{
    return item->isVisible() && item->opacity() > 0;
}

bool finite(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

// The properties of a Text, TextInput or TextEdit (or any item with them)
// that say where it draws its text.
struct TextProperties
{
    QMetaProperty text, contentWidth, contentHeight, leftPadding, topPadding, rightPadding, bottomPadding,
        horizontal, vertical;
    bool isText = false;

    explicit TextProperties(const QMetaObject *type)
    {
        const auto find = [type](const char *name) { return type->property(type->indexOfProperty(name)); };
        text = find("text");
        contentWidth = find("contentWidth");
        contentHeight = find("contentHeight");
        leftPadding = find("leftPadding");
        topPadding = find("topPadding");
        rightPadding = find("rightPadding");
        bottomPadding = find("bottomPadding");
        horizontal = find("effectiveHorizontalAlignment");
        vertical = find("verticalAlignment");
        for (const QMetaProperty &property : {text, contentWidth, contentHeight, leftPadding, topPadding,
                                              rightPadding, bottomPadding, horizontal, vertical})
            if (!property.isValid())
                return;
        isText = true;
    }
};

// What one pass reads of the page's items.
class PageScan
{
public:
    explicit PageScan(QQuickItem *page) : m_page(page) {}

    std::vector<Limit> controls;
    std::vector<Limit> texts;

    void scanItem(QQuickItem *item, int owner)
    {
        if (!shown(item) || !(item->width() > 0) || !(item->height() > 0))
            return;
        const QRectF box(item->x(), item->y(), item->width(), item->height());
        if (!finite(box))
            return;
        controls.push_back({box.left(), box.right(), box.top(), box.top(), owner});
        scanTexts(item, box, owner);
    }

private:
    void scanTexts(QQuickItem *item, const QRectF &ownerBox, int owner)
    {
        if (!shown(item))
            return;
        QRectF painted;
        if (paintedText(item, painted)) {
            // A text limits a plate that lies beside both the text and its
            // control, and above the bottom of both.
            qreal left = std::max(painted.left(), ownerBox.left());
            qreal right = std::min(painted.right(), ownerBox.right());
            if (!(left < right)) {
                // Drawn wholly beside its control: the text itself counts.
                left = painted.left();
                right = painted.right();
            }
            texts.push_back(
                {left, right, painted.top(), std::min(painted.bottom(), ownerBox.bottom()), owner});
        }
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            scanTexts(child, ownerBox, owner);
    }

    // Where a text item draws its lines, in the page's coordinates. A text's
    // top is that of the box its line takes, which holds the glyphs whatever
    // the font (a font may reserve much more above them: Nimbus Sans more
    // than DejaVu Sans).
    bool paintedText(QQuickItem *item, QRectF &painted)
    {
        const QMetaObject *type = item->metaObject();
        auto known = m_textTypes.find(type);
        if (known == m_textTypes.end())
            known = m_textTypes.insert(type, TextProperties(type));
        const TextProperties &properties = *known;
        if (!properties.isText)
            return false;
        const QVariant text = properties.text.read(item);
        if (text.metaType().id() == QMetaType::QString ? text.toString().isEmpty() : !text.toBool())
            return false;
        const auto number = [item](const QMetaProperty &property) { return property.read(item).toReal(); };
        const qreal contentWidth = number(properties.contentWidth);
        const qreal contentHeight = number(properties.contentHeight);
        const qreal leftPadding = number(properties.leftPadding);
        const qreal topPadding = number(properties.topPadding);
        qreal left = leftPadding;
        qreal top = topPadding;
        const qreal spareWidth = item->width() - leftPadding - number(properties.rightPadding) - contentWidth;
        const qreal spareHeight =
            item->height() - topPadding - number(properties.bottomPadding) - contentHeight;
        const int horizontal = properties.horizontal.read(item).toInt();
        const int vertical = properties.vertical.read(item).toInt();
        if (horizontal & Qt::AlignRight)
            left += spareWidth;
        else if (horizontal & Qt::AlignHCenter)
            left += spareWidth / 2;
        if (vertical & Qt::AlignBottom)
            top += spareHeight;
        else if (vertical & Qt::AlignVCenter)
            top += spareHeight / 2;
        painted = item->mapRectToItem(m_page, QRectF(left, top, contentWidth, contentHeight));
        return finite(painted) && painted.width() > 0 && painted.height() > 0;
    }

    QQuickItem *m_page;
    QHash<const QMetaObject *, TextProperties> m_textTypes;
};

// The slot index of each left and right edge.
class Slots
{
public:
    void addEdges(qreal left, qreal right)
    {
        m_edges.push_back(left);
        m_edges.push_back(right);
    }
    void finish()
    {
        std::sort(m_edges.begin(), m_edges.end());
        m_edges.erase(std::unique(m_edges.begin(), m_edges.end()), m_edges.end());
    }
    int count() const { return std::max(0, int(m_edges.size()) - 1); }
    int of(qreal edge) const
    {
        return int(std::lower_bound(m_edges.begin(), m_edges.end(), edge) - m_edges.begin());
    }

private:
    std::vector<qreal> m_edges;
};

// For each plate, in the order of `threshold` from the highest, the lowest
// top among the limits beside it whose reach passes `passes`.
template <typename Threshold, typename Passes>
void lowestBeside(std::vector<Plate> &plates, std::vector<Limit> limits, const Slots &edges,
                  Threshold threshold, Passes passes)
{
    std::sort(limits.begin(), limits.end(), [](const Limit &a, const Limit &b) { return a.reach > b.reach; });
    std::vector<Plate *> order;
    order.reserve(plates.size());
    for (Plate &plate : plates)
        order.push_back(&plate);
    std::sort(order.begin(), order.end(),
              [&threshold](const Plate *a, const Plate *b) { return threshold(*a) > threshold(*b); });
    SpanTree tree(edges.count());
    size_t next = 0;
    for (Plate *plate : order) {
        const qreal bound = threshold(*plate);
        for (; next < limits.size() && passes(limits[next].reach, bound); ++next) {
            const Limit &limit = limits[next];
            tree.add(edges.of(limit.left), edges.of(limit.right), limit.top, limit.owner);
        }
        const qreal top = tree.lowest(edges.of(plate->left), edges.of(plate->right)).without(plate->owner);
        plate->limit = std::min(plate->limit, top);
    }
}

} // namespace

WPlateLayout::WPlateLayout(QQuickItem *page) : QObject(page), m_page(page) {}

WPlateLayout *WPlateLayout::of(QQuickItem *page)
{
    if (auto *layout = qobject_cast<WPlateLayout *>(page->property(LayoutProperty).value<QObject *>()))
        return layout;
    auto *layout = new WPlateLayout(page);
    page->setProperty(LayoutProperty, QVariant::fromValue<QObject *>(layout));
    return layout;
}

void WPlateLayout::add(WPlateRoom *plate)
{
    m_plates.append(plate);
}

void WPlateLayout::remove(WPlateRoom *plate)
{
    m_plates.removeAll(plate);
}

void WPlateLayout::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            layOut();
        },
        Qt::QueuedConnection);
}

void WPlateLayout::layOut()
{
    m_plates.removeAll(nullptr);
    if (m_plates.isEmpty())
        return;
    const QList<QQuickItem *> items = m_page->childItems();
    QHash<const QQuickItem *, int> indexOf;
    indexOf.reserve(m_plates.size());
    for (const QPointer<WPlateRoom> &room : std::as_const(m_plates))
        if (room->plate())
            indexOf.insert(room->plate(), -1);
    PageScan scan(m_page);
    for (int i = 0; i < items.size(); ++i) {
        auto plate = indexOf.find(items[i]);
        if (plate != indexOf.end())
            *plate = i;
        scan.scanItem(items[i], i);
    }

    Slots edges;
    for (const std::vector<Limit> *limits : {&scan.controls, &scan.texts})
        for (const Limit &limit : *limits)
            edges.addEdges(limit.left, limit.right);
    std::vector<Plate> plates;
    for (const QPointer<WPlateRoom> &room : std::as_const(m_plates)) {
        const QQuickItem *item = room->plate();
        if (!item)
            continue;
        const int owner = indexOf.value(item, -1);
        // (A plate given a negative height is looked at as one given none.)
        const Plate plate{room,
                          item->x(),
                          item->x() + item->width(),
                          item->y(),
                          item->y() + std::max<qreal>(room->givenHeight(), 0),
                          owner};
        if (owner < 0 || !std::isfinite(plate.left) || !std::isfinite(plate.right) ||
            !std::isfinite(plate.top) || !std::isfinite(plate.givenBottom))
            continue;
        edges.addEdges(plate.left, plate.right);
        plates.push_back(plate);
    }
    edges.finish();

    // The nearest control that starts beneath the plate's given height.
    lowestBeside(
        plates, scan.controls, edges, [](const Plate &plate) { return plate.givenBottom; },
        [](qreal top, qreal bound) { return top >= bound; });
    // The nearest text that reaches below the plate's top, wherever it starts.
    lowestBeside(
        plates, scan.texts, edges, [](const Plate &plate) { return plate.top; },
        [](qreal bottom, qreal bound) { return bottom > bound; });
    for (const Plate &plate : plates)
        plate.room->applyRoom(plate.limit - plate.top);
}
