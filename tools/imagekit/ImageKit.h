#pragma once

// The drawing and saving helpers shared by the image generators under
// tools/: a transparent canvas, a round pen and a PNG writer that makes the
// target folder.

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QPen>
#include <QString>

namespace imagekit {

inline QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

inline QPen strokePen(const QColor &colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

inline bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    if (!image.save(path, "PNG")) {
        qWarning() << "cannot write" << path;
        return false;
    }
    return true;
}

} // namespace imagekit
