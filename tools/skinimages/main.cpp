// Draws the simple pictures the skins name: arrows, the setup button, the
// connection indicators, the mute states and the two logos, for each skin,
// and the accent-coloured pictures for each accent.

#include "ImageKit.h"

#include <QColor>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

using imagekit::save;
using imagekit::strokePen;

// Every square picture here is drawn on this 64-pixel transparent canvas, and chevron, menu and
// the speaker pictures use fixed coordinates on that grid, so a new size would need them rescaled
// as well.
constexpr int IconSize = 64;

// A chevron pointing in the direction of the given angle (0 right, 90 down).
QImage chevron(const QColor &colour, qreal angle)
{
    QImage image = imagekit::blank(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the canvas centre before the rotation, so the chevron turns about the
    // middle. Its points lie within about 20 pixels of the origin, so with the 7-pixel pen it
    // stays inside the canvas at any angle. Since y grows downwards, 90 degrees turns the tip at
    // (10, 0) to point down.
    painter.translate(IconSize / 2.0, IconSize / 2.0);
    painter.rotate(angle);
    painter.setPen(strokePen(colour, 7));
    painter.drawPolyline(QPolygonF({QPointF(-8, -18), QPointF(10, 0), QPointF(-8, 18)}));
    return image;
}

QImage menu(const QColor &colour)
{
    QImage image = imagekit::blank(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(colour, 6));
    // Three bars 14 pixels apart, centred on 32, the middle of the canvas.
    for (int y : {18, 32, 46})
        painter.drawLine(QPointF(14, y), QPointF(50, y));
    return image;
}

// The connection lamp fills the whole indicator box of the tool bars, whose
// sides stand 1.21875 to 0.75 (and 0.8125 to 0.5): 78 by 48 pixels.
constexpr int IndicatorWidth = 78;
constexpr int IndicatorHeight = 48;

QImage indicator(const QColor &fill, const QColor &ring)
{
    QImage image = imagekit::blank(IndicatorWidth, IndicatorHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lamp is inset by 1.5 pixels, half the 3-pixel ring, so the ring's outer edge meets the
    // canvas border rather than being clipped.
    const QRectF lamp(1.5, 1.5, IndicatorWidth - 3.0, IndicatorHeight - 3.0);
    // A radius of half the height makes both ends fully round: 45 / 2 = 22.5 here.
    const qreal radius = lamp.height() / 2;
    painter.setPen(QPen(ring, 3));
    painter.setBrush(fill);
    painter.drawRoundedRect(lamp, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 90));
    // A translucent white band (alpha 90 of 255) near the top, narrowed by 0.6 of the radius at
    // each side. With a radius of 22.5 it starts at x 1.5 + 13.5 = 15 and is 75 − 27 = 48 wide,
    // with corners of half its 9-pixel height.
    painter.drawRoundedRect(
        QRectF(lamp.left() + radius * 0.6, lamp.top() + 5, lamp.width() - radius * 1.2, 9), 4.5, 4.5);
    return image;
}

// The filled speaker body that muteOff and muteOn share. It keeps to x 8 to 32, leaving the right
// half for the waves or the cross.
void speaker(QPainter &painter, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF({QPointF(8, 24), QPointF(18, 24), QPointF(32, 12), QPointF(32, 52),
                                   QPointF(18, 40), QPointF(8, 40)}));
}

// Sound on: the speaker with its waves.
QImage muteOff(const QColor &colour)
{
    QImage image = imagekit::blank(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    speaker(painter, colour);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(colour, 4));
    // Arc angles are in sixteenths of a degree. Both arcs sweep 120 degrees facing right (−60 to
    // +60), about centres at x 36 and 42, so the inner wave sits nearer the speaker.
    painter.drawArc(QRectF(26, 20, 20, 24), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(26, 12, 32, 40), -60 * 16, 120 * 16);
    return image;
}

// Sound off: the speaker with a cross.
QImage muteOn(const QColor &colour)
{
    QImage image = imagekit::blank(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    speaker(painter, colour);
    painter.setPen(strokePen(colour, 5));
    painter.drawLine(QPointF(40, 24), QPointF(56, 40));
    painter.drawLine(QPointF(56, 24), QPointF(40, 40));
    return image;
}

// The maker's mark: a ring with a bar through it, then three level bars.
QImage logoTalvo(const QColor &colour)
{
    QImage image = imagekit::blank(256, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(colour, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(32, 32), 22, 22);
    painter.drawLine(QPointF(18, 32), QPointF(46, 32));
    painter.drawLine(QPointF(32, 20), QPointF(32, 46));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Seven bars start at x 72 and step by 24, each 16 wide, so the last ends at 72 + 6·24 + 16 =
    // 232, inside the 256-pixel width. Each top is 56 minus the height, so all bars share a bottom
    // edge at y 56.
    int x = 72;
    for (int height : {20, 36, 48, 36, 28, 44, 24}) {
        painter.drawRoundedRect(QRectF(x, 56 - height, 16, height), 3, 3);
        x += 24;
    }
    return image;
}

// The product mark: a V over a wave.
QImage logoVnz(const QColor &colour)
{
    QImage image = imagekit::blank(256, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(22, 8), QPointF(36, 44), QPointF(50, 8),
                                   QPointF(64, 8), QPointF(42, 58), QPointF(30, 58)}));
    QPainterPath wave;
    wave.moveTo(76, 32);
    // Six cubic segments, each 28 wide, with control points at y 12 and 52, so each rises and
    // falls about the midline 32. The wave ends at x 76 + 6·28 = 244.
    for (int i = 0; i < 6; ++i)
        wave.cubicTo(76 + i * 28 + 9, 12, 76 + i * 28 + 19, 52, 76 + (i + 1) * 28, 32);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(colour, 6));
    painter.drawPath(wave);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString root;
    // The returned folder ends in a slash, so file names are appended directly. Exit code 2 marks
    // a usage error, apart from 1 for a failed write.
    if (!imagekit::outputFolder(argc, argv, "skinimages <images/skins folder>", root))
        return 2;
    // Each save is and-ed into ok, so every image is still attempted after a failure and the exit
    // code reports whether any failed.
    bool ok = true;

    struct Skin
    {
        const char *name;
        QColor ink;
    };
    // The Light skin draws in near-black ink and the Dark skin in white. The indicator rings take
    // the skin's ink as well.
    for (const Skin &skin : {Skin{"Light", QColor("#231F20")}, Skin{"Dark", QColor("#FFFFFF")}}) {
        const QString folder = root + QLatin1String(skin.name) + QLatin1Char('/');
        ok &= save(chevron(skin.ink, 0), folder + "arrow_right.png");
        ok &= save(chevron(skin.ink, 180), folder + "arrow_left.png");
        ok &= save(menu(skin.ink), folder + "menu.png");
        ok &= save(indicator(QColor("#D32F2F"), skin.ink), folder + "indicator_red.png");
        ok &= save(indicator(QColor("#FFC107"), skin.ink), folder + "indicator_ylw.png");
        ok &= save(indicator(QColor("#4CAF50"), skin.ink), folder + "indicator_grn.png");
        ok &= save(muteOff(skin.ink), folder + "mute_off.png");
        ok &= save(logoTalvo(skin.ink), folder + "logo_talvo.png");
        ok &= save(logoVnz(skin.ink), folder + "logo_vnz.png");
    }

    struct Accent
    {
        const char *name;
        QColor colour;
    };
    for (const Accent &accent : {Accent{"Black", QColor("#000000")}, Accent{"Blue", QColor("#1D98D5")},
                                 Accent{"Green", QColor("#8BC34A")}, Accent{"Pink", QColor("#E91E63")},
                                 Accent{"Red", QColor("#D32F2F")}, Accent{"White", QColor("#FAFAFA")},
                                 Accent{"Yellow", QColor("#FFC107")}}) {
        // Each accent gets its own folder under Accent/ holding only the down arrow and the
        // mute-on picture in that colour.
        const QString folder = root + "Accent/" + QLatin1String(accent.name) + QLatin1Char('/');
        ok &= save(chevron(accent.colour, 90), folder + "arrow_down.png");
        ok &= save(muteOn(accent.colour), folder + "mute_on.png");
    }
    return ok ? 0 : 1;
}
