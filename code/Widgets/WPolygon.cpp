#include "Widgets/WPolygon.h"

#include "Controls/CControl.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Text that is not a finite number reads as 0.
float numberOf(const QString &text)
{
    const float value = text.toFloat();
    return std::isfinite(value) ? value : 0.0f;
}

// One "x,y" field; false when it holds no comma after its first character.
bool loadVertex(const QString &field, QPointF &vertex)
{
    const int comma = field.indexOf(QLatin1Char(','));
    if (comma <= 0)
        return false;
    vertex = QPointF(numberOf(field.left(comma)), numberOf(field.mid(comma + 1)));
    return true;
}

// Takes the next field off the front of the text: up to its first space
// when that is not the first character, else all that remains.
bool loadField(QString &text, QString &field)
{
    const int space = text.indexOf(QLatin1Char(' '));
    if (space > 0) {
        field = text.left(space);
        text = text.mid(space + 1);
        return true;
    }
    if (text.isEmpty())
        return false;
    field = text;
    text.clear();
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

// Whether c, on the line through a and b, lies within their box.
bool withinBox(const QPointF &a, const QPointF &b, const QPointF &c)
{
    return qMin(a.x(), b.x()) <= c.x() && c.x() <= qMax(a.x(), b.x()) && qMin(a.y(), b.y()) <= c.y() &&
           c.y() <= qMax(a.y(), b.y());
}

// Whether the segments a-b and c-d meet (touching and overlapping included).
bool segmentsMeet(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d)
{
    const int abc = sideOf(a, b, c);
    const int abd = sideOf(a, b, d);
    const int cda = sideOf(c, d, a);
    const int cdb = sideOf(c, d, b);
    if (abc * abd < 0 && cda * cdb < 0)
        return true;
    return (abc == 0 && withinBox(a, b, c)) || (abd == 0 && withinBox(a, b, d)) ||
           (cda == 0 && withinBox(c, d, a)) || (cdb == 0 && withinBox(c, d, b));
}

// How often the closed outline through the vertices crosses itself (two
// edges that share no vertex meet), counted up to one more than `limit`.
// Edges are taken in the order of their left ends, so that only edges whose
// spans of x overlap are compared.
int crossingsUpTo(const QList<QPointF> &vertices, int limit)
{
    const int count = int(vertices.size());
    if (count < 4)
        return 0;
    struct Edge
    {
        QPointF a, b;
        qreal left, right;
        int index;
    };
    QList<Edge> edges;
    edges.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPointF &a = vertices.at(i);
        const QPointF &b = vertices.at((i + 1) % count);
        edges.append({a, b, qMin(a.x(), b.x()), qMax(a.x(), b.x()), i});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &l, const Edge &r) { return l.left < r.left; });
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        const Edge &first = edges.at(i);
        for (int j = i + 1; j < count && edges.at(j).left <= first.right; ++j) {
            const Edge &second = edges.at(j);
            const int apart = std::abs(first.index - second.index);
            // Neighbours share a vertex; the last edge and the first too.
            if (apart == 1 || apart == count - 1)
                continue;
            if (segmentsMeet(first.a, first.b, second.a, second.b) && ++crossings > limit)
                return crossings;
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
    QString rest = text;
    QString field;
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
    if (dropped)
        qCWarning(lcWidgets) << "WPolygon: more than" << MaximumVertices << "vertices; the rest is dropped";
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
    publishVertices();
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
    m_vertices.clear();
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray()) {
        m_fillable = true;
        return;
    }
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        if (m_vertices.size() >= MaximumVertices)
            break;
        const QJsonObject object = element.toObject();
        m_vertices.append(QPointF(object.value(QStringLiteral("x")).toDouble(),
                                  object.value(QStringLiteral("y")).toDouble()));
    }
    judgeFill();
}

void WPolygon::judgeFill()
{
    m_fillable = crossingsUpTo(m_vertices, MaximumFilledCrossings) <= MaximumFilledCrossings;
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
    setProperty("polygon", getVertexJson());
}
