// Draws the images of the dialer's keys into a folder:
//   <folder>/<colour>/<key>_normal.png and <key>_pressed.png for the colours
//   black, blue, green, pink, red, white and yellow and the keys 0 to 9,
//   asterisk, pound, backspace, hold, resume, flash and add;
//   <folder>/call.png, end_call.png, accept.png and decline.png.
// A normal key is drawn as an outline in its colour, a pressed key filled.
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

#include <functional>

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

// Ink that reads on a key filled with the colour.
QColor inkOn(const QColor &fill)
{
    return fill.lightnessF() > 0.6 ? QColor("#231F20") : QColor("#FFFFFF");
}

QImage blank()
{
    return imagekit::blank(Size, Size);
}

// The key's circle: an outline (normal) or a filled disc (pressed). Returns
// the ink of what goes on top.
QColor keyFace(QPainter &painter, const QColor &colour, bool pressed)
{
    const QRectF circle(5, 5, Size - 10, Size - 10);
    if (pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(circle);
        return inkOn(colour);
    }
    painter.setPen(strokePen(colour, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    return colour;
}

QFont font(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void drawDigit(QPainter &painter, char digit, const QColor &ink)
{
    const QString letters = QString::fromLatin1(lettersOf(digit));
    painter.setPen(ink);
    painter.setFont(font(38, false));
    const QRectF digitBox(0, letters.isEmpty() ? 0 : -8, Size, Size);
    painter.drawText(digitBox, Qt::AlignCenter, QString(QLatin1Char(digit)));
    if (!letters.isEmpty()) {
        painter.setFont(font(13, true));
        painter.drawText(QRectF(0, 58, Size, 18), Qt::AlignCenter, letters);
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

// The backspace key is half a key wide: its glyph alone, filled when pressed.
QImage backspaceImage(const QColor &colour, bool pressed)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF outline(
        {QPointF(6, 48), QPointF(28, 22), QPointF(90, 22), QPointF(90, 74), QPointF(28, 74)});
    painter.setPen(strokePen(colour, 5));
    painter.setBrush(pressed ? QBrush(colour) : QBrush(Qt::NoBrush));
    painter.drawPolygon(outline);
    painter.setPen(strokePen(pressed ? inkOn(colour) : colour, 6));
    painter.drawLine(QPointF(44, 34), QPointF(72, 62));
    painter.drawLine(QPointF(72, 34), QPointF(44, 62));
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
