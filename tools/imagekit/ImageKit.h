#pragma once

// The drawing and saving helpers shared by the image generators under
// tools/: a transparent canvas, a round pen, a PNG writer that makes the
// target folder and the output-folder argument.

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

// The one argument every generator takes: the folder it draws into (with a
// trailing slash). False, after printing the usage, when it is missing.
inline bool outputFolder(int argc, char **argv, const char *usage, QString &folder)
{
    if (argc != 2) {
        qWarning().noquote() << "usage:" << usage;
        return false;
    }
    folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    return true;
}

} // namespace imagekit
