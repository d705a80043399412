// Draws the level images of the image meter: a row of eight lamps in a
// rounded frame, lit up to the level's colour range. Grey: nothing lit;
// green: the green lamps; yellow: green and yellow; orange: all of them.

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr int Width = 120;
constexpr int Height = 30;
constexpr int Lamps = 8;
const QColor Frame("#808285");
const QColor Unlit("#C3C3C3");
const QColor Green("#21f321");
const QColor Yellow("#fff780");
const QColor Orange("#ff8000");

// The colour of each lamp when lit: five green, two yellow, one orange.
QColor lampColour(int lamp)
{
    if (lamp < 5)
        return Green;
    if (lamp < 7)
        return Yellow;
    return Orange;
}

QImage draw(int litLamps)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Frame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1, 1, Width - 2, Height - 2), 6, 6);

    const qreal margin = 6;
    const qreal gap = 3;
    const qreal lampWidth = (Width - 2 * margin - (Lamps - 1) * gap) / Lamps;
    painter.setPen(Qt::NoPen);
    for (int lamp = 0; lamp < Lamps; ++lamp) {
        painter.setBrush(lamp < litLamps ? lampColour(lamp) : Unlit);
        const QRectF rect(margin + lamp * (lampWidth + gap), margin, lampWidth, Height - 2 * margin);
        painter.drawRoundedRect(rect, 2, 2);
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images"));
    if (!folder.exists()) {
        qWarning() << "No such folder:" << folder.path();
        return 1;
    }
    const struct
    {
        const char *name;
        int lit;
    } images[] = {
        {"meterGrey.png", 0}, {"meterGreen.png", 5}, {"meterYellow.png", 7}, {"meterOrange.png", 8}};
    for (const auto &entry : images) {
        const QString path = folder.filePath(QString::fromLatin1(entry.name));
        if (!draw(entry.lit).save(path)) {
            qWarning() << "Cannot write" << path;
            return 1;
        }
    }
    return 0;
}
