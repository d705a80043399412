#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

// Writes a large panel archive for measuring the application: N controls
// (labels, buttons, faders and meters in the proportions of installed panels,
// spread over several panels of one scene) bound to D processors at
// 127.0.0.11, 127.0.0.12, ... on the processor port, together with the
// design project that declares those processors and their blocks. The
// archive goes through the application's own writer (UArchive).
//
// The first panel starts with the two controls the latency runs press and
// drag, a large button and a large vertical fader on the first processor,
// and two marker frames of colours found nowhere else (MarkerTopLeftColour,
// MarkerBottomRightColour) at known canvas places, from which a driver maps
// canvas coordinates to screen pixels.
class BenchPanelGenerator
{
public:
    static constexpr int CanvasWidth = 1280;
    static constexpr int CanvasHeight = 800;
    static constexpr int ControlsPerPanel = 200;
    static constexpr int FirstDeviceHost = 11; // 127.0.0.11
    static constexpr int MaxDevices = 200;
    static constexpr int ProcessorPort = 10055;
    static constexpr const char *MarkerTopLeftColour = "#FF00FF";
    static constexpr const char *MarkerBottomRightColour = "#00FF01";

    struct Counts
    {
        int labels = 0;
        int buttons = 0;
        int faders = 0;
        int meters = 0;
        int total() const { return labels + buttons + faders + meters; }
    };

    BenchPanelGenerator(int controls, int devices);

    // Instead of the mix: one page of exactly these controls, in this order,
    // one letter each (L label, B button, F fader, M meter).
    void setPage(const QByteArray &kinds);
    // The port each processor listens on, in order (ProcessorPort for those
    // not given).
    void setPorts(const QList<quint16> &ports) { m_ports = ports; }
    // The refresh rate of every meter ("1x/s" to "5x/s"; "1x/s" unless set).
    void setMeterRate(const QString &rate) { m_meterRate = rate; }

    // False (with the reason in error()) for sizes out of range or a file
    // that cannot be written. The archive is written at `archivePath`; the
    // panel file and design project are left in `workFolder` as well.
    bool write(const QString &archivePath, const QString &workFolder);
    QString error() const { return m_error; }

    // How the controls divide into kinds; the two marker frames come on top.
    static Counts countsFor(int controls);
    Counts counts() const;
    int panelCount() const;
    static QString deviceAddress(int device); // device counted from 0

    // Canvas rectangles of what the drivers aim at.
    static QRect pressButtonRect() { return {40, 60, 200, 120}; }
    static QRect dragFaderRect() { return {300, 20, 80, 360}; }
    // The slider inside a fader control's rectangle (caption above, text
    // field below).
    static QRect sliderRectOf(const QRect &fader)
    {
        const int caption = qMax(8, fader.height() / 8);
        const int field = qMax(8, fader.height() / 8);
        const int width = qMax(6, fader.width() / 2);
        return {fader.x() + (fader.width() - width) / 2, fader.y() + caption + 4, width,
                fader.height() - caption - field - 12};
    }
    static QRect dragSliderRect() { return sliderRectOf(dragFaderRect()); }
    static QRect markerTopLeftRect() { return {0, 0, 16, 16}; }
    static QRect markerBottomRightRect() { return {CanvasWidth - 16, CanvasHeight - 16, 16, 16}; }
    // Labels of the blocks the button and the fader are bound to.
    static QString pressBlockLabel() { return QStringLiteral("Gain 1-1"); }
    static QString dragBlockLabel() { return QStringLiteral("Gain 1-2"); }

    QString panelText() const;
    QString designText() const;

private:
    char kindAt(int control) const;
    quint16 portOf(int device) const { return m_ports.value(device, ProcessorPort); }

    int m_controls = 0;
    int m_devices = 0;
    QByteArray m_page; // empty: the mix, ControlsPerPanel to a page
    QList<quint16> m_ports;
    QString m_meterRate = QStringLiteral("1x/s");
    QString m_error;
};
