// Draws the pictures the device status dashboard shows in place of a
// device's rows: gathering information (an hourglass), a warning triangle,
// an error retrieving information (a struck-through document) and the
// generic "something went wrong" sign (a circle with a bar).

#include "ImageKit.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>

using imagekit::blank;
using imagekit::save;
using imagekit::strokePen;

namespace {

// Every coordinate below assumes this 128 by 128 canvas; changing Size does not rescale the
// drawings.
constexpr int Size = 128;
const QColor Ink("#231F20");
const QColor Info("#63c0df");
const QColor Alert("#f0541e");
const QColor Unknown("#7975a9");
const QColor Stop("#cf000f");

QImage loadingInfo()
{
    QImage image = blank(Size, Size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(Info, 8));
    painter.setBrush(Qt::NoBrush);
    // With an 8-wide pen, half the stroke falls outside the 8 to 120 rectangle, so the ring spans
    // 4 to 124 and stays on the canvas.
    painter.drawEllipse(QRectF(8, 8, 112, 112));
    painter.setPen(strokePen(Ink, 6));
    painter.drawLine(QPointF(40, 30), QPointF(88, 30));
    painter.drawLine(QPointF(40, 98), QPointF(88, 98));
    painter.setBrush(Info);
    // The two triangles meet at the centre (64, 64); only the top bulb is filled, the bottom one
    // is drawn as an outline.
    painter.drawPolygon(QPolygonF({QPointF(44, 30), QPointF(84, 30), QPointF(64, 64)}));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF({QPointF(64, 64), QPointF(84, 98), QPointF(44, 98)}));
    return image;
}

QImage warning()
{
    QImage image = blank(Size, Size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(Alert, 8));
    painter.setBrush(QColor("#fff4ec"));
    painter.drawPolygon(QPolygonF({QPointF(64, 10), QPointF(120, 114), QPointF(8, 114)}));
    painter.setPen(strokePen(Ink, 10));
    painter.drawLine(QPointF(64, 44), QPointF(64, 78));
    // A point drawn with the 10-wide pen serves as the exclamation mark's dot, 20 pixels below the
    // end of the bar.
    painter.drawPoint(QPointF(64, 98));
    return image;
}

QImage errorRetrievingInfo()
{
    QImage image = blank(Size, Size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(Unknown, 6));
    painter.setBrush(QColor("#f1f0f7"));
    painter.drawRoundedRect(QRectF(24, 10, 80, 108), 8, 8);
    painter.setPen(strokePen(Ink, 5));
    // Steps of 17 give text lines at y = 34, 51, 68 and 85; the next value, 102, is past the limit
    // of 86.
    for (int y = 34; y <= 86; y += 17)
        painter.drawLine(QPointF(40, y), QPointF(88, y));
    painter.setPen(strokePen(Stop, 8));
    // The strike-through is drawn last so it lies over both the page and its text lines.
    painter.drawLine(QPointF(16, 112), QPointF(112, 16));
    return image;
}

QImage ignoreSign()
{
    QImage image = blank(Size, Size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(Stop, 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(10, 10, 108, 108));
    painter.drawLine(QPointF(40, 64), QPointF(88, 64));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString folder;
    // A usage failure exits with 2, which keeps it distinct from the 1 returned when a save fails.
    if (!imagekit::outputFolder(argc, argv, "statusimages <images folder>", folder))
        return 2;
    // Using &= means every image is still attempted after an earlier save fails, and any single
    // failure makes the exit code 1.
    bool ok = true;
    ok &= save(loadingInfo(), folder + "loadingInfo.png");
    ok &= save(warning(), folder + "warning.png");
    ok &= save(errorRetrievingInfo(), folder + "errorRetrievingInfo.png");
    ok &= save(ignoreSign(), folder + "dialer/ignore_normal.png");
    return ok ? 0 : 1;
}
