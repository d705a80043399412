#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// A picture of `size` pixels in one colour, as a data: URL.
inline QString dataPictureUrl(const QColor &color, const QSize &size = QSize(800, 600))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// A picture in icon (.ico) form whose directory says 16 x 16 pixels but
// which holds a PNG of `side` pixels square, as a data: URL.
inline QString lyingIconUrl(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto littleEndian = [](quint32 value, int bytes) {
        QByteArray out;
        for (int index = 0; index < bytes; ++index)
            out.append(char((value >> (8 * index)) & 0xff));
        return out;
    };
    QByteArray icon = littleEndian(0, 2) + littleEndian(1, 2) + littleEndian(1, 2);
    // One entry: 16 x 16, no palette, one plane, 32 bits, then where the
    // picture is.
    icon += QByteArray("\x10\x10\x00\x00", 4) + littleEndian(1, 2) + littleEndian(32, 2) +
            littleEndian(quint32(png.size()), 4) + littleEndian(6 + 16, 4);
    icon += png;
    return QStringLiteral("data:image/x-icon;base64,") + QString::fromLatin1(icon.toBase64());
}
