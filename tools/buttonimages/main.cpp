// Draws the pictures that panel buttons name by keyword: the lit and unlit
// LEDs ("led_on", "led_off", "green_led_off", "red_led") and, for each skin,
// the set-all and reset-all pictures of logic-channel buttons.

#include "ImageKit.h"

#include <QColor>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace {

using imagekit::save;
using imagekit::strokePen;

constexpr int IconSize = 64;

// A round LED in a dark bezel; a lit one glows around its lens.
QImage led(const QColor &colour, bool lit)
{
    QImage image = imagekit::blank(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(32, 32);
    if (lit) {
        QRadialGradient glow(centre, 31);
        glow.setColorAt(0.55, QColor(colour.red(), colour.green(), colour.blue(), 150));
        glow.setColorAt(1.0, QColor(colour.red(), colour.green(), colour.blue(), 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 31, 31);
    }
    painter.setPen(QPen(QColor("#3A3A3A"), 3));
    const QColor lens = lit ? colour : colour.darker(260);
    QRadialGradient body(QPointF(26, 25), 22);
    body.setColorAt(0.0, lit ? lens.lighter(160) : lens.lighter(130));
    body.setColorAt(1.0, lens);
    painter.setBrush(body);
    painter.drawEllipse(centre, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, lit ? 150 : 60));
    painter.drawEllipse(QPointF(26, 25), 5, 4);
    return image;
}

// Three channel bars, all raised (set all) or all lowered (reset all), with
// an arrow pointing where they went.
QImage allChannels(const QColor &ink, bool set)
{
    QImage image = imagekit::blank(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(ink, 3));
    for (int i = 0; i < 3; ++i) {
        const QRectF slot(8 + i * 14, 10, 10, 44);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(slot, 3, 3);
        painter.setBrush(ink);
        const QRectF knob =
            set ? QRectF(slot.x(), slot.y(), 10, 16) : QRectF(slot.x(), slot.bottom() - 16, 10, 16);
        painter.drawRoundedRect(knob, 3, 3);
    }
    painter.setPen(strokePen(ink, 4));
    const qreal tip = set ? 12 : 52;
    const qreal tail = set ? 52 : 12;
    const qreal wing = set ? 8 : -8;
    painter.drawLine(QPointF(56, tail), QPointF(56, tip));
    painter.drawLine(QPointF(56, tip), QPointF(50, tip + wing));
    painter.drawLine(QPointF(56, tip), QPointF(62, tip + wing));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString root;
    if (!imagekit::outputFolder(argc, argv, "buttonimages <images folder>", root))
        return 2;
    const QColor red("#E53935");
    const QColor green("#43A047");
    bool ok = true;
    ok &= save(led(green, true), root + "ledOn.png");
    ok &= save(led(red, false), root + "ledOffRed.png");
    ok &= save(led(green, false), root + "ledOffGreen.png");
    ok &= save(led(red, true), root + "ledRed.png");

    struct Skin
    {
        const char *name;
        QColor ink;
    };
    for (const Skin &skin : {Skin{"Light", QColor("#231F20")}, Skin{"Dark", QColor("#FFFFFF")}}) {
        const QString folder = root + "skins/" + QLatin1String(skin.name) + QLatin1Char('/');
        ok &= save(allChannels(skin.ink, true), folder + "setAll.png");
        ok &= save(allChannels(skin.ink, false), folder + "resetAll.png");
    }
    return ok ? 0 : 1;
}
