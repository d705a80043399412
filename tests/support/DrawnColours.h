#pragma once

#include <QColor>

// Pixels of a grab that are clearly one of the colours a drawing test
// paints with, not a blend of its edge with the background.
inline bool isRedPixel(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The green of a test's pictures (0, 192, 0).
inline bool isPictureGreenPixel(QRgb pixel)
{
    return qGreen(pixel) > 150 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}
