// Draws the logo of the built-in demo: level bars and the words "VANTOR" and
// "REMOTE DEMO" on a dark plate of their own, so that the white lettering
// reads on the panel's backdrop in the Light and the Dark skin alike.

#include "ImageKit.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using imagekit::save;

namespace {

const QColor Plate("#1E2631");
const QColor PlateRim("#3C4A5C");
const QColor Lettering("#FFFFFF");
const QColor Subtitle("#7CCBF2");

QFont font(int pixelSize, bool bold, qreal spacing)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

QImage logo()
{
    QImage image = imagekit::blank(320, 80);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(PlateRim, 2));
    painter.setBrush(Plate);
    painter.drawRoundedRect(QRectF(1, 1, 318, 78), 14, 14);

    // Six level bars, rising and falling.
    const int heights[] = {22, 36, 50, 40, 30, 44};
    QLinearGradient bars(0, 14, 0, 66);
    bars.setColorAt(0, QColor("#7CCBF2"));
    bars.setColorAt(1, QColor("#1D98D5"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(bars);
    for (int i = 0; i < 6; ++i)
        painter.drawRoundedRect(QRectF(18 + i * 12, 66 - heights[i], 8, heights[i]), 2, 2);

    painter.setPen(Lettering);
    painter.setFont(font(36, true, 3));
    painter.drawText(QRectF(100, 8, 210, 42), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VANTOR"));
    painter.setPen(Subtitle);
    painter.setFont(font(15, true, 2.5));
    painter.drawText(QRectF(102, 48, 210, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("REMOTE DEMO"));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString folder;
    if (!imagekit::outputFolder(argc, argv, "demoimages <demo image folder>", folder))
        return 2;
    return save(logo(), folder + "VantorRemoteLogo.png") ? 0 : 1;
}
