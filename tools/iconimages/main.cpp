// Draws the simple pictures the interface object names outside the skins:
// the dashboard icon of the tool bar and the dialer's keys (scene list,
// flash, hold, phone, backspace, mute states) and the placeholder picture of
// image controls.

#include "ImageKit.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

using imagekit::save;
using imagekit::strokePen;

namespace {

constexpr int IconSize = 64;
const QColor Ink("#231F20");
const QColor Accent("#1D98D5");

QImage blank()
{
    return imagekit::blank(IconSize, IconSize);
}

// A heart-beat line over a rounded square: the device status dashboard. The
// square is filled white inside its dark outline, so that the icon stands out
// on the light and the dark tool bar alike.
QImage dashboard()
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(Ink, 4));
    painter.setBrush(QColor("#FFFFFF"));
    painter.drawRoundedRect(QRectF(6, 6, 52, 52), 10, 10);
    painter.setPen(strokePen(Accent, 5));
    painter.drawPolyline(QPolygonF({QPointF(12, 34), QPointF(22, 34), QPointF(27, 20), QPointF(34, 46),
                                    QPointF(40, 26), QPointF(44, 34), QPointF(52, 34)}));
    return image;
}

// Three stacked cards: a list of scenes.
QImage collections()
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(Ink, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(18, 18, 36, 36), 4, 4);
    painter.drawPolyline(QPolygonF({QPointF(12, 46), QPointF(12, 12), QPointF(46, 12)}));
    return image;
}

// A lightning bolt.
QImage flash()
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    painter.drawPolygon(QPolygonF({QPointF(36, 4), QPointF(14, 36), QPointF(30, 36), QPointF(24, 60),
                                   QPointF(50, 24), QPointF(34, 24)}));
    return image;
}

// Two vertical bars: pause.
QImage hold()
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    painter.drawRoundedRect(QRectF(16, 12, 12, 40), 3, 3);
    painter.drawRoundedRect(QRectF(36, 12, 12, 40), 3, 3);
    return image;
}

// A handset.
QImage phone()
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath handset;
    handset.moveTo(14, 10);
    handset.lineTo(24, 8);
    handset.lineTo(28, 22);
    handset.lineTo(22, 26);
    handset.cubicTo(26, 34, 30, 38, 38, 42);
    handset.lineTo(42, 36);
    handset.lineTo(56, 40);
    handset.lineTo(54, 50);
    handset.cubicTo(30, 58, 6, 34, 14, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    painter.drawPath(handset);
    return image;
}

// A key with a cross: delete the last digit.
QImage backspace()
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(Ink, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(
        QPolygonF({QPointF(4, 32), QPointF(20, 14), QPointF(58, 14), QPointF(58, 50), QPointF(20, 50)}));
    painter.drawLine(QPointF(30, 24), QPointF(46, 40));
    painter.drawLine(QPointF(46, 24), QPointF(30, 40));
    return image;
}

// A microphone, open or struck through.
QImage microphone(bool muted)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = muted ? QColor("#D32F2F") : Ink;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(24, 6, 16, 32), 8, 8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(colour, 4));
    painter.drawArc(QRectF(16, 18, 32, 30), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(32, 48), QPointF(32, 58));
    if (muted)
        painter.drawLine(QPointF(10, 10), QPointF(54, 56));
    return image;
}

// A framed landscape (hills under a sun): the placeholder an image control
// shows before its picture is set, or when the picture cannot be used.
QImage placeholder()
{
    QImage image(128, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(QColor("#808285"), 4));
    painter.setBrush(QColor("#E6E7E8"));
    painter.drawRoundedRect(QRectF(4, 4, 120, 88), 8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Accent);
    painter.drawEllipse(QPointF(88, 30), 10, 10);
    painter.setBrush(QColor("#808285"));
    painter.drawPolygon(
        QPolygonF({QPointF(10, 86), QPointF(44, 40), QPointF(66, 66), QPointF(80, 52), QPointF(118, 86)}));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString folder;
    if (!imagekit::outputFolder(argc, argv, "iconimages <images folder>", folder))
        return 2;
    bool ok = true;
    ok &= save(dashboard(), folder + "HealthDashboardIcon.png");
    ok &= save(collections(), folder + "Collections.png");
    ok &= save(flash(), folder + "flash.png");
    ok &= save(hold(), folder + "hold.png");
    ok &= save(phone(), folder + "phone.png");
    ok &= save(backspace(), folder + "ic_backspace.png");
    ok &= save(microphone(false), folder + "mute_off.png");
    ok &= save(microphone(true), folder + "mute_on.png");
    ok &= save(placeholder(), folder + "default.png");
    return ok ? 0 : 1;
}
