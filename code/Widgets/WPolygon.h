#pragma once

#include "Widgets/WWidget.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

// Base of the widgets whose clickable area is a polygon (a panel region, a
// room tile). It reads the vertex list from the panel file, answers whether a
// point lies inside it, exchanges the vertices with its QML file as JSON text
// and scales them with the panel.
//
// Coordinates. The vertices are pixels in the coordinate system the QML file
// draws the outline in: the origin lies 3 pixels left of and above the root
// item's corner (PolygonOutline.qml reaches 3 pixels beyond each side). A
// subclass's QML file hands presses to outputPressed() in the same system,
// so what is drawn and what is hit are one shape.
//
// The QML side (PolygonOutline.qml) declares on the root item the property
// "polygon" (the vertex JSON) and hands every new value back through
// saveVertices(). scale() does not send the vertices again: it sets the
// root item's "drawnScaleX" and "drawnScaleY", the factors from the vertices
// last sent to the scaled ones, and the outline draws its shape scaled by
// them. Rebuilding the shape of thousands of vertices (reading the JSON,
// cutting the fill into triangles) at every rescale, twice a window resize,
// cost a tenth of a second a region; scaled, what is drawn is still what is
// hit.
//
// Subclasses answer presses by overriding outputPressed(); process() takes
// the keys listed there, and a subclass passes the keys it does not handle
// itself on to it.
class WPolygon : public WWidget
{
    Q_OBJECT

public:
    // More vertices than this in one panel-file value are dropped (with a
    // warning): panel files are untrusted and every vertex is drawn.
    static constexpr int MaximumVertices = 4096;
    // An outline that crosses itself more often than this is drawn without
    // its fill (with a warning): filling cuts the outline at every crossing,
    // and a list of vertices can cross itself about half its count squared
    // times (millions of pieces, seconds and hundreds of MB for one region).
    static constexpr int MaximumFilledCrossings = MaximumVertices;

    explicit WPolygon(QQuickItem *parent = nullptr);

    void initialize() override;
    void load(QQuickItem *parent) override;
    void trace() override;
    // The rectangle keys of the base, then "path" (stored), "fieldcolor",
    // "bordercolor", "borderwidth" and "polygon" (read into the vertex list,
    // which the QML item then receives as "polygon"). All of them are taken;
    // other keys, and every key without a QML item, are not.
    bool process(QString &key, const QString &value) override;
    // The item as the base scales it, then every vertex: y times the factor,
    // x times or divided by it as multiply says. The drawn outline follows
    // through its scale (drawnScale()), without being built again.
    void scale(float factor, bool multiply) override;
    // The factors from the vertices last sent to the QML item to the
    // current ones: 1 and 1 until a scale().
    QPointF drawnScale() const { return m_drawnScale; }

    // The vertices as an indented JSON array of {"x": .., "y": ..} objects.
    Q_INVOKABLE QString getVertexJson() const;
    // Replaces the vertices with those of a vertex JSON array; text that is
    // not a JSON array leaves no vertex.
    Q_INVOKABLE void saveVertices(QByteArray json);

    // Whether the outline is drawn filled: false when it crosses itself more
    // than MaximumFilledCrossings times. Judged once per new outline: a
    // scale() keeps every crossing.
    Q_INVOKABLE bool isFillable() const { return m_fillable; }

    // How often the closed outline through the vertices crosses itself,
    // counted up to limit + 1 in O((n + limit) log n) steps. Two edges cross
    // where their insides meet in one point, or where they lie on one line
    // and share a stretch of it; edges that only touch (at a vertex they
    // share, or an end of one on the other) do not, nor do neighbours. Adds
    // the comparisons of edges it makes to work.
    static int crossingsUpTo(const QList<QPointF> &vertices, int limit, qint64 &work);
    // The comparisons of edges this widget's fill judgements have made.
    qint64 crossingWork() const { return m_crossingWork; }

    // Whether (x, y), in vertex coordinates, lies inside the polygon or on
    // its outline (the last vertex joins the first). Fewer than three
    // vertices: outside.
    bool inbounds(float x, float y) const;

    // Appends the vertices of a panel-file polygon text ("x,y x,y ...").
    void loadPolygon(const QString &text);
    // How many vertices loadPolygon() reads from the text (before the bound
    // of MaximumVertices), without reading their numbers.
    static int vertexCount(const QString &text);
    // Widens `extent` to the first `room` vertices loadPolygon() reads from
    // the text, where the outline is drawn (`hasExtent` says whether it holds
    // any yet); answers how many it read.
    static int addVertexExtent(QStringView text, int room, QRectF *extent, bool *hasExtent);

    QList<QPointF> getVertices() const { return m_vertices; }
    QString getPath() const { return m_path; }

public slots:
    // A press at (x, y) in vertex coordinates; false here, subclasses act.
    virtual bool outputPressed(float x, float y);

protected:
    // Sends the current vertices to the QML item as "polygon".
    void publishVertices();

    QList<QPointF> m_vertices;
    QString m_path;

private:
    // Decides whether the current outline is filled; warns once when not.
    void judgeFill();
    // Hands the drawn scale to the QML item.
    void publishDrawnScale();

    bool m_fillable = true;
    bool m_fillWarned = false;
    // Whether m_fillable belongs to the current outline.
    bool m_fillJudged = false;
    qint64 m_crossingWork = 0;
    QPointF m_drawnScale{1.0, 1.0};
};
