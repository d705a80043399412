// Draws the images of the dialer's keys into a folder:
//   <folder>/<colour>/<key>_normal.png and <key>_pressed.png for the colours
//   black, blue, green, pink, red, white and yellow and the keys 0 to 9,
//   asterisk, pound, backspace, hold, resume, flash and add;
//   <folder>/call.png, end_call.png, accept.png and decline.png.
// A normal key is a disc in its colour with its sign in white or near-black,
// a pressed key the same with the two swapped.
//
//   QT_QPA_PLATFORM=offscreen dialerimages <folder>

#include "ImageKit.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using imagekit::save;
using imagekit::strokePen;

namespace {

constexpr int Size = 96;
const QPointF Centre(Size / 2.0, Size / 2.0);

struct NamedColour
{
    const char *name;
    const char *value;
};

// The colours the keypad draws its borders and texts in.
const NamedColour colours[] = {
    {"black", "#000000"}, {"blue", "#1D98D5"},  {"green", "#8BC34A"},  {"pink", "#E91E63"},
    {"red", "#D32F2F"},   {"white", "#FAFAFA"}, {"yellow", "#FFC107"},
};

const QColor CallGreen("#43A047");
const QColor EndRed("#D32F2F");

// Letters under the digits of a telephone keypad.
const char *lettersOf(char digit)
{
    switch (digit) {
    case '0':
        return "+";
    case '2':
        return "ABC";
    case '3':
        return "DEF";
    case '4':
        return "GHI";
    case '5':
        return "JKL";
    case '6':
        return "MNO";
    case '7':
        return "PQRS";
    case '8':
        return "TUV";
    case '9':
        return "WXYZ";
    default:
        return "";
    }
}

double channelLuminance(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channelLuminance(colour.redF()) + 0.7152 * channelLuminance(colour.greenF()) +
           0.0722 * channelLuminance(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QColor LightInk("#FFFFFF");
const QColor DarkInk("#231F20");

// A key is a disc in its colour with the sign in an ink that reads on it
// (white or near-black, whichever stands out more); a pressed key swaps the
// two. The disc is darkened or lightened where the pair would read poorly,
// so that the sign stands out at least 4.5 to 1 in every colour.
struct KeyColours
{
    QColor fill;
    QColor ink;
};

KeyColours keyColours(const QColor &colour, bool pressed)
{
    KeyColours colours{colour, contrast(colour, LightInk) >= contrast(colour, DarkInk) ? LightInk : DarkInk};
    for (int step = 0; step < 20 && contrast(colours.fill, colours.ink) < 4.5; ++step)
        colours.fill = colours.ink == LightInk ? colours.fill.darker(108) : colours.fill.lighter(108);
    if (pressed)
        std::swap(colours.fill, colours.ink);
    return colours;
}

QImage blank()
{
    return imagekit::blank(Size, Size);
}

// The key's disc, with a thin rim in the sign's ink so that a disc of the
// canvas's own colour (white on the Light skin, black on the Dark one) still
// shows its edge. Returns the ink of what goes on top.
QColor keyFace(QPainter &painter, const QColor &colour, bool pressed)
{
    const KeyColours colours = keyColours(colour, pressed);
    QColor rim = colours.ink;
    rim.setAlphaF(0.45);
    painter.setPen(strokePen(rim, 2));
    painter.setBrush(colours.fill);
    painter.drawEllipse(QRectF(3, 3, Size - 6, Size - 6));
    return colours.ink;
}

QFont font(int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A digit with the letters of its key below it, both bold and large enough
// to read when the key is drawn at a third of this size.
void drawDigit(QPainter &painter, char digit, const QColor &ink)
{
    const QString letters = QString::fromLatin1(lettersOf(digit));
    painter.setPen(ink);
    painter.setFont(font(46));
    const QRectF digitBox = letters.isEmpty() ? QRectF(0, 0, Size, Size) : QRectF(0, 8, Size, 46);
    painter.drawText(digitBox, Qt::AlignCenter, QString(QLatin1Char(digit)));
    if (!letters.isEmpty()) {
        painter.setFont(font(letters.size() > 3 ? 19 : 21));
        painter.drawText(QRectF(0, 56, Size, 24), Qt::AlignCenter, letters);
    }
}

void drawAsterisk(QPainter &painter, const QColor &ink)
{
    painter.setPen(strokePen(ink, 6));
    for (int i = 0; i < 3; ++i) {
        QTransform turn;
        turn.translate(Centre.x(), Centre.y());
        turn.rotate(90 + i * 60);
        painter.drawLine(turn.map(QLineF(-16, 0, 16, 0)));
    }
}

void drawPound(QPainter &painter, const QColor &ink)
{
    painter.setPen(strokePen(ink, 5));
    painter.drawLine(QPointF(40, 28), QPointF(36, 68));
    painter.drawLine(QPointF(60, 28), QPointF(56, 68));
    painter.drawLine(QPointF(28, 41), QPointF(68, 41));
    painter.drawLine(QPointF(27, 56), QPointF(67, 56));
}

void drawHold(QPainter &painter, const QColor &ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(32, 28, 11, 40), 3, 3);
    painter.drawRoundedRect(QRectF(53, 28, 11, 40), 3, 3);
}

void drawResume(QPainter &painter, const QColor &ink)
{
    painter.setPen(strokePen(ink, 3));
    painter.setBrush(ink);
    painter.drawPolygon(QPolygonF({QPointF(38, 28), QPointF(68, 48), QPointF(38, 68)}));
}

void drawFlash(QPainter &painter, const QColor &ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(QPolygonF({QPointF(54, 18), QPointF(32, 52), QPointF(46, 52), QPointF(40, 78),
                                   QPointF(66, 40), QPointF(51, 40)}));
}

void drawAdd(QPainter &painter, const QColor &ink)
{
    painter.setPen(strokePen(ink, 7));
    painter.drawLine(QPointF(48, 28), QPointF(48, 68));
    painter.drawLine(QPointF(28, 48), QPointF(68, 48));
}

// A handset, centred, turned by the angle in degrees.
void drawHandset(QPainter &painter, const QColor &ink, qreal angle)
{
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

    painter.save();
    painter.translate(Centre);
    painter.rotate(angle);
    painter.scale(0.9, 0.9);
    painter.translate(-32, -32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(handset);
    painter.restore();
}

QImage callImage(const QColor &fill, qreal angle)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(5, 5, Size - 10, Size - 10));
    drawHandset(painter, Qt::white, angle);
    return image;
}

using Glyph = std::function<void(QPainter &, const QColor &)>;

// The backspace key is half a key wide: its glyph alone, a key-shaped plate
// in the key's colours with a cross.
QImage backspaceImage(const QColor &colour, bool pressed)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const KeyColours colours = keyColours(colour, pressed);
    const QPolygonF outline(
        {QPointF(6, 48), QPointF(28, 22), QPointF(90, 22), QPointF(90, 74), QPointF(28, 74)});
    QColor rim = colours.ink;
    rim.setAlphaF(0.45);
    painter.setPen(strokePen(rim, 2));
    painter.setBrush(colours.fill);
    painter.drawPolygon(outline);
    painter.setPen(strokePen(colours.ink, 7));
    painter.drawLine(QPointF(46, 34), QPointF(72, 62));
    painter.drawLine(QPointF(72, 34), QPointF(46, 62));
    return image;
}

QImage keyImage(const QColor &colour, bool pressed, const Glyph &glyph)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = keyFace(painter, colour, pressed);
    glyph(painter, ink);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString folder;
    if (!imagekit::outputFolder(argc, argv, "dialerimages <folder>", folder))
        return 2;

    QList<QPair<QString, Glyph>> keys;
    for (char digit = '0'; digit <= '9'; ++digit) {
        keys.append({QString(QLatin1Char(digit)),
                     [digit](QPainter &painter, const QColor &ink) { drawDigit(painter, digit, ink); }});
    }
    keys.append({QStringLiteral("asterisk"), drawAsterisk});
    keys.append({QStringLiteral("pound"), drawPound});
    keys.append({QStringLiteral("hold"), drawHold});
    keys.append({QStringLiteral("resume"), drawResume});
    keys.append({QStringLiteral("flash"), drawFlash});
    keys.append({QStringLiteral("add"), drawAdd});

    bool ok = true;
    for (const NamedColour &colour : colours) {
        const QString base = folder + QLatin1String(colour.name) + QLatin1Char('/');
        ok &= save(backspaceImage(QColor(colour.value), false), base + "backspace_normal.png");
        ok &= save(backspaceImage(QColor(colour.value), true), base + "backspace_pressed.png");
        for (const auto &key : keys) {
            ok &= save(keyImage(QColor(colour.value), false, key.second), base + key.first + "_normal.png");
            ok &= save(keyImage(QColor(colour.value), true, key.second), base + key.first + "_pressed.png");
        }
    }
    ok &= save(callImage(CallGreen, 0), folder + "call.png");
    ok &= save(callImage(EndRed, 135), folder + "end_call.png");
    ok &= save(callImage(CallGreen, 0), folder + "accept.png");
    ok &= save(callImage(EndRed, 135), folder + "decline.png");
    return ok ? 0 : 1;
}
