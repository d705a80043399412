#include "Widgets/WPolygon.h"

#include "Controls/CControl.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>
#include <vector>

namespace {

// Text that is not a finite number reads as 0.
float numberOf(QStringView text)
{
    const float value = text.toFloat();
    return std::isfinite(value) ? value : 0.0f;
}

// One "x,y" field; false when it holds no comma after its first character.
bool loadVertex(QStringView field, QPointF &vertex)
{
    const qsizetype comma = field.indexOf(QLatin1Char(','));
    if (comma <= 0)
        return false;
    vertex = QPointF(numberOf(field.left(comma)), numberOf(field.mid(comma + 1)));
    return true;
}

// Takes the next field off the front of the text: up to its first space
// when that is not the first character, else all that remains. Both are
// views into the caller's text, so that reading a text is linear in it.
bool loadField(QStringView &text, QStringView &field)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space > 0) {
        field = text.left(space);
        text = text.mid(space + 1);
        return true;
    }
    if (text.isEmpty())
        return false;
    field = text;
    text = QStringView();
    return true;
}

// Whether the point lies on the segment from a to b, within a small
// tolerance for the rounding of scaled vertices and press positions.
bool isOnSegment(const QPointF &point, const QPointF &a, const QPointF &b)
{
    constexpr qreal tolerance = 1e-4;
    const QPointF edge = b - a;
    const QPointF offset = point - a;
    const qreal lengthSquared = QPointF::dotProduct(edge, edge);
    if (lengthSquared <= tolerance * tolerance)
        return std::hypot(offset.x(), offset.y()) <= tolerance;
    const qreal cross = edge.x() * offset.y() - edge.y() * offset.x();
    if (std::abs(cross) > tolerance * std::sqrt(lengthSquared))
        return false;
    const qreal along = QPointF::dotProduct(offset, edge);
    return along >= -tolerance && along <= lengthSquared + tolerance;
}

// The side of the line through a and b that c lies on: 1, -1, or 0 on it.
int sideOf(const QPointF &a, const QPointF &b, const QPointF &c)
{
    const qreal cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

// Whether p comes before q from left to right, and from bottom to top
// where they share an x.
bool isBefore(const QPointF &p, const QPointF &q)
{
    return p.x() < q.x() || (p.x() == q.x() && p.y() < q.y());
}

// An edge of the outline with its ends in sweep order (a before b).
struct Edge
{
    QPointF a, b;
    int index;
};

// Whether two edges of an outline of `count` edges cross: their insides
// meet in one point (each edge's ends lie strictly on either side of the
// other's line), or they lie on one line and share a stretch of it. Edges
// that only touch (a shared vertex, or an end lying on the other edge) do
// not cross, nor do neighbours along the outline.
bool crosses(const Edge &first, const Edge &second, int count)
{
    const int apart = std::abs(first.index - second.index);
    if (apart == 1 || apart == count - 1)
        return false;
    const int sideC = sideOf(first.a, first.b, second.a);
    const int sideD = sideOf(first.a, first.b, second.b);
    if (sideC == 0 && sideD == 0) {
        // On one line: the spans along it overlap by more than a point.
        const bool vertical = first.a.x() == first.b.x() && second.a.x() == second.b.x();
        const qreal from = vertical ? qMax(first.a.y(), second.a.y()) : qMax(first.a.x(), second.a.x());
        const qreal to = vertical ? qMin(first.b.y(), second.b.y()) : qMin(first.b.x(), second.b.x());
        return from < to;
    }
    if (sideC * sideD >= 0)
        return false;
    return sideOf(second.a, second.b, first.a) * sideOf(second.a, second.b, first.b) < 0;
}

// The edges of the closed outline through the vertices, without those of
// no length (which neither cross nor overlap anything).
QList<Edge> edgesOf(const QList<QPointF> &vertices)
{
    const int count = int(vertices.size());
    QList<Edge> edges;
    edges.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPointF &from = vertices.at(i);
        const QPointF &to = vertices.at((i + 1) % count);
        if (from == to)
            continue;
        edges.append(isBefore(from, to) ? Edge{from, to, i} : Edge{to, from, i});
    }
    return edges;
}

// Where the insides of two crossing edges meet.
QPointF crossingOf(const Edge &first, const Edge &second)
{
    const QPointF run = first.b - first.a;
    const QPointF otherRun = second.b - second.a;
    const qreal denominator = run.x() * otherRun.y() - run.y() * otherRun.x();
    const QPointF offset = second.a - first.a;
    const qreal along = (offset.x() * otherRun.y() - offset.y() * otherRun.x()) / denominator;
    return first.a + qBound(0.0, along, 1.0) * run;
}

// A place in the order of the sweep; a crossing swaps the edges of two
// places without moving them.
struct Slot
{
    mutable const Edge *edge;
};

// The order of the edges that a vertical line at the sweep point meets,
// from bottom to top; edges level there come in the order of their slopes
// to the right of it, then of their places in the outline. Every
// comparison adds one to the work.
class SweepOrder
{
public:
    SweepOrder(const QPointF &sweep, qint64 &work) : m_sweep(sweep), m_work(work) {}

    bool operator()(const Slot &firstSlot, const Slot &secondSlot) const
    {
        ++m_work;
        const Edge &first = *firstSlot.edge;
        const Edge &second = *secondSlot.edge;
        const qreal firstY = heightAt(first);
        const qreal secondY = heightAt(second);
        if (firstY != secondY)
            return firstY < secondY;
        // Steeper goes higher; a vertical edge is the steepest (dx is never negative).
        const QPointF firstRun = first.b - first.a;
        const QPointF secondRun = second.b - second.a;
        const qreal firstSlope = firstRun.y() * secondRun.x();
        const qreal secondSlope = secondRun.y() * firstRun.x();
        if (firstSlope != secondSlope)
            return firstSlope < secondSlope;
        return first.index < second.index;
    }

private:
    // Where the edge meets the vertical line through the sweep point; a
    // vertical edge there meets it at the height nearest to the point.
    qreal heightAt(const Edge &edge) const
    {
        const qreal x = m_sweep.x();
        if (edge.a.x() == edge.b.x())
            return qBound(edge.a.y(), m_sweep.y(), edge.b.y());
        if (x <= edge.a.x())
            return edge.a.y();
        if (x >= edge.b.x())
            return edge.b.y();
        return edge.a.y() + (x - edge.a.x()) * (edge.b.y() - edge.a.y()) / (edge.b.x() - edge.a.x());
    }

    const QPointF &m_sweep;
    qint64 &m_work;
};

// Counts the crossings of the edges up to one more than `limit` with a sweep
// from left to right that keeps the edges it meets in their order from
// bottom to top. Only edges next to each other in that order are compared
// (at an end, or where two of them swap places at a crossing), so the work
// is O((n + limit) log n) for n edges; before the first crossing the sweep
// is exact, so an outline that only touches itself counts none. Where more
// than two edges cross in one point the count may come out low.
int sweepCrossings(const QList<Edge> &edges, int count, int limit, qint64 &work)
{
    // An end of an edge; at one point the edges that end there leave first,
    // then those that cross there swap, then those that start there enter,
    // so that edges meeting at a vertex never sit side by side in the wrong
    // order.
    enum Step { Leave, Swap, Enter };
    struct Event
    {
        QPointF at;
        Step step;
        const Edge *edge;
        const Edge *upper;
    };
    const auto later = [](const Event &l, const Event &r) {
        if (l.at != r.at)
            return isBefore(r.at, l.at);
        return l.step > r.step;
    };
    QList<Event> ends;
    ends.reserve(2 * edges.size());
    for (const Edge &edge : edges) {
        ends.append({edge.a, Enter, &edge, nullptr});
        ends.append({edge.b, Leave, &edge, nullptr});
    }
    std::sort(ends.begin(), ends.end(), [&](const Event &l, const Event &r) { return later(r, l); });
    work += qint64(ends.size());
    std::priority_queue<Event, std::vector<Event>, decltype(later)> swaps(later);

    QPointF sweep;
    using Order = std::set<Slot, SweepOrder>;
    Order order{SweepOrder(sweep, work)};
    // Each edge's place in the order while the sweep is on it (else the
    // order's end), by its place in the list.
    std::vector<Order::iterator> places(size_t(edges.size()), order.end());
    const auto placeOf = [&](const Edge *edge) -> auto &
    {
        return places[size_t(edge - edges.constData())];
    };
    QSet<quint64> crossed;
    int crossings = 0;
    // Compares two neighbours, the lower first; a crossing ahead is met again
    // where they swap.
    const auto compare = [&](const Edge *lower, const Edge *upper) {
        ++work;
        if (!crosses(*lower, *upper, count))
            return;
        const quint64 pair =
            (quint64(qMin(lower->index, upper->index)) << 32) | quint32(qMax(lower->index, upper->index));
        if (crossed.contains(pair))
            return;
        crossed.insert(pair);
        ++crossings;
        if (sideOf(lower->a, lower->b, upper->a) == 0 && sideOf(lower->a, lower->b, upper->b) == 0)
            return; // One line: they keep their order.
        QPointF at = crossingOf(*lower, *upper);
        if (isBefore(at, sweep))
            at = sweep;
        swaps.push({at, Swap, lower, upper});
    };
    const auto compareAround = [&](Order::iterator low, Order::iterator high) {
        if (low != order.begin())
            compare(std::prev(low)->edge, low->edge);
        const auto above = std::next(high);
        if (above != order.end())
            compare(high->edge, above->edge);
    };

    qsizetype next = 0;
    while (crossings <= limit && (next < ends.size() || !swaps.empty())) {
        const bool takeSwap = !swaps.empty() && (next == ends.size() || later(ends.at(next), swaps.top()));
        const Event event = takeSwap ? swaps.top() : ends.at(next);
        if (takeSwap)
            swaps.pop();
        else
            ++next;
        sweep = event.at;
        if (event.step == Leave) {
            const auto place = placeOf(event.edge);
            const auto above = std::next(place);
            const bool hasBelow = place != order.begin();
            const auto below = hasBelow ? std::prev(place) : order.end();
            order.erase(place);
            placeOf(event.edge) = order.end();
            if (hasBelow && above != order.end())
                compare(below->edge, above->edge);
        } else if (event.step == Enter) {
            const auto place = order.insert(Slot{event.edge}).first;
            placeOf(event.edge) = place;
            compareAround(place, place);
        } else {
            const auto low = placeOf(event.edge);
            const auto high = placeOf(event.upper);
            // Edges no longer side by side have been put in order by another
            // crossing in the same point; one that has left ended there too.
            if (low == order.end() || high == order.end() || std::next(low) != high)
                continue;
            std::swap(low->edge, high->edge);
            placeOf(event.edge) = high;
            placeOf(event.upper) = low;
            compareAround(low, high);
        }
    }
    return crossings;
}

} // namespace

WPolygon::WPolygon(QQuickItem *parent) : WWidget(parent) {}

void WPolygon::initialize()
{
    WWidget::initialize();
}

void WPolygon::load(QQuickItem *) {}

void WPolygon::trace()
{
    WWidget::trace();
}

bool WPolygon::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value))
        return true;
    if (key == QLatin1String("path")) {
        m_path = value;
    } else if (key == QLatin1String("fieldcolor")) {
        setColor("fieldColor", value);
    } else if (key == QLatin1String("bordercolor")) {
        setColor("borderColor", value);
    } else if (key == QLatin1String("borderwidth")) {
        setProperty("borderWidth", numberOf(value));
    } else if (key == QLatin1String("polygon")) {
        loadPolygon(value);
        publishVertices();
    } else {
        return false;
    }
    return true;
}

void WPolygon::loadPolygon(const QString &text)
{
    QStringView rest = text;
    QStringView field;
    bool dropped = false;
    while (loadField(rest, field)) {
        QPointF vertex;
        if (!loadVertex(field, vertex))
            continue;
        if (m_vertices.size() >= MaximumVertices) {
            dropped = true;
            break;
        }
        m_vertices.append(vertex);
    }
    m_fillJudged = false;
    if (dropped)
        qCWarning(lcWidgets) << "WPolygon: more than" << MaximumVertices << "vertices; the rest is dropped";
}

int WPolygon::addVertexExtent(QStringView text, int room, QRectF *extent, bool *hasExtent)
{
    QStringView field;
    int read = 0;
    while (read < room && loadField(text, field)) {
        QPointF vertex;
        if (!loadVertex(field, vertex))
            continue;
        // Not QRectF::united(), which passes over rectangles without area.
        if (*hasExtent)
            extent->setCoords(qMin(extent->left(), vertex.x()), qMin(extent->top(), vertex.y()),
                              qMax(extent->right(), vertex.x()), qMax(extent->bottom(), vertex.y()));
        else
            extent->setCoords(vertex.x(), vertex.y(), vertex.x(), vertex.y());
        *hasExtent = true;
        ++read;
    }
    return read;
}

int WPolygon::vertexCount(const QString &text)
{
    // The fields of loadField(), by position: a field ends at the next space
    // unless the rest starts with one, when the rest is one field.
    int count = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype space = text.indexOf(QLatin1Char(' '), start);
        const qsizetype end = space > start ? space : text.size();
        if (QStringView(text).mid(start, end - start).indexOf(QLatin1Char(',')) > 0)
            ++count;
        start = space > start ? space + 1 : text.size();
    }
    return count;
}

void WPolygon::scale(float factor, bool multiply)
{
    WWidget::scale(factor, multiply);
    // The vertices follow only where the base scaled the item.
    if (!m_pWidget || !m_pParentControl || !std::isfinite(factor) || factor == 0.0f)
        return;
    for (QPointF &vertex : m_vertices) {
        const float x = float(vertex.x());
        const float y = float(vertex.y());
        vertex = QPointF(multiply ? x * factor : x / factor, y * factor);
    }
    const qreal factorX = multiply ? qreal(factor) : 1.0 / qreal(factor);
    m_drawnScale = QPointF(m_drawnScale.x() * factorX, m_drawnScale.y() * qreal(factor));
    publishDrawnScale();
}

QString WPolygon::getVertexJson() const
{
    QJsonArray array;
    for (const QPointF &vertex : m_vertices)
        array.append(QJsonObject{{QStringLiteral("x"), vertex.x()}, {QStringLiteral("y"), vertex.y()}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

void WPolygon::saveVertices(QByteArray json)
{
    QList<QPointF> vertices;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        if (vertices.size() >= MaximumVertices)
            break;
        const QJsonObject object = element.toObject();
        vertices.append(QPointF(object.value(QStringLiteral("x")).toDouble(),
                                object.value(QStringLiteral("y")).toDouble()));
    }
    // The outline drawn back after scale() crosses itself as before.
    if (m_fillJudged && vertices == m_vertices)
        return;
    m_vertices = vertices;
    judgeFill();
}

int WPolygon::crossingsUpTo(const QList<QPointF> &vertices, int limit, qint64 &work)
{
    const int count = int(vertices.size());
    if (count < 4)
        return 0;
    return sweepCrossings(edgesOf(vertices), count, limit, work);
}

void WPolygon::judgeFill()
{
    m_fillJudged = true;
    m_fillable = crossingsUpTo(m_vertices, MaximumFilledCrossings, m_crossingWork) <= MaximumFilledCrossings;
    if (m_fillable || m_fillWarned)
        return;
    m_fillWarned = true;
    qCWarning(lcWidgets) << "WPolygon: the outline crosses itself more than" << MaximumFilledCrossings
                         << "times; it is drawn without its fill";
}

bool WPolygon::inbounds(float x, float y) const
{
    // A point on the outline counts as inside. Elsewhere a ray to the right
    // of the point decides: it is inside when the ray crosses the outline an
    // odd number of times. Each edge is taken as half-open in y (its lower end
    // in, its upper end out), so a ray through a vertex counts that vertex
    // once where the outline passes it, and not at all where the outline only
    // turns there (the tip of an arrow level with the point).
    const int count = int(m_vertices.size());
    // Fewer than three vertices enclose nothing.
    if (count < 3)
        return false;
    const QPointF point(x, y);
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const QPointF &a = m_vertices.at(j);
        const QPointF &b = m_vertices.at(i);
        if (isOnSegment(point, a, b))
            return true;
        if ((a.y() > point.y()) != (b.y() > point.y())) {
            const qreal crossing = a.x() + (point.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (crossing > point.x())
                inside = !inside;
        }
    }
    return inside;
}

bool WPolygon::outputPressed(float, float)
{
    return false;
}

void WPolygon::publishVertices()
{
    // The vertices sent are drawn as they are.
    m_drawnScale = QPointF(1.0, 1.0);
    publishDrawnScale();
    setProperty("polygon", getVertexJson());
}

void WPolygon::publishDrawnScale()
{
    setProperty("drawnScaleX", m_drawnScale.x());
    setProperty("drawnScaleY", m_drawnScale.y());
}
