#pragma once

#include "Rest/VxqWebSocketModel.h"
#include "Widgets/WWidget.h"

#include <QString>
#include <QTimer>

// The widget item of a bar level meter (panel keyword "meter",
// "QmlMeter.qml"). While it is on screen it asks its device for the level at
// the chosen rate ("1x/s" to "5x/s") and paints each reading as up to three
// coloured segments (green to the first colour break, yellow to the second,
// orange above) with a red peak line that holds for a few readings and then
// sinks. On a networked amplifier it paints the levels of the chassis's
// WebSocket meter feed instead, and greys out when the feed drops.
//
// Whatever the reading, segments and peak line stay inside the bar.
class WMeter : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(float minimum READ getMinimum NOTIFY minimumChanged)
    Q_PROPERTY(float maximum READ getMaximum NOTIFY maximumChanged)
    Q_PROPERTY(QString unitsText READ getUnitsText NOTIFY unitsTextChanged)

public:
    static constexpr const char *Grey = "#C3C3C3";
    static constexpr const char *Green = "#21f321";
    static constexpr const char *Yellow = "#fff780";
    static constexpr const char *Orange = "#ff8000";
    static constexpr int PeakTimeoutMs = 2500;
    static constexpr int VisibilityCheckMs = 1000;

    // The periods a new meter starts with. The application keeps the ones
    // above; a test shortens them for every meter made after.
    struct Periods
    {
        int visibilityCheckMs = VisibilityCheckMs;
        int peakTimeoutMs = PeakTimeoutMs;
    };
    static Periods defaultPeriods();
    static void setDefaultPeriods(const Periods &periods);

    explicit WMeter(QQuickItem *parent = nullptr);
    ~WMeter() override;

    void configure(CAttributes *attributes) override;
    void initialUpdate() override;
    bool process(QString &key, const QString &value) override;
    void setTitle(QString text) override;
    void setNode(HNode *node) override;
    void setTransform(TTransform *transform) override;
    void setVisible(bool visible) override;
    void disconnectNodeSignalSlots() override;

    bool setTextType(const QString &text);
    void setLabel();
    void setMarkerLevel(float level);
    void setGetStatusTimer(QString rate);
    double getScaleRatio() const;
    double getDbValueOffset() const;
    QString getText() const;

    float getMinimum() const { return float(m_minimum); }
    float getMaximum() const { return float(m_maximum); }
    QString getUnitsText() const { return m_unitsText; }
    QString getMeterRate() const { return m_meterRate; }
    int getStatusInterval() const { return m_getStatusTimer.interval(); }
    int getVisibilityCheckInterval() const { return m_visibilityTimer.interval(); }
    bool isPolling() const { return m_getStatusTimer.isActive(); }
    double getPeakLevel() const { return m_peakLevel; }
    // How often the painting of the levels has written into the QML item.
    int getPaintWriteCount() const { return m_paintWrites; }

public slots:
    void setState() override;
    void onOnlineStateChanged(bool online) override;
    // The peak timer: no reading came for a while, so the peak line sinks.
    void onSendDelayTimerTimeout();
    void onGetStatusTimerTimeout();
    void onVxqWebSocketUpdate(VxqWebSocketModel model);
    // The visibility check: polls while the meter is on screen.
    void onVisibleChanged();
    void onWebsocketDisconnect();

signals:
    void minimumChanged();
    void maximumChanged();
    void unitsTextChanged();

private:
    bool _isDigitalMeter() const;
    void _setVxqMeterBarProperties(double value);
    void pollOnce();
    // Paints a level given as dB above the bottom of the scale, against
    // colour breaks given the same way.
    void paintSegments(double aboveBottom, double break1, double break2);
    void setColours(const char *lower, const char *middle, const char *upper);
    void showPeak(bool enabled, double point);
    void showPeakPoint(double point);
    void paint(const char *name, const QVariant &value);
    void setStops(double lower, double middle, double upper);
    void greyOut();

    double m_minimum = -60.0;
    double m_maximum = 0.0;
    double m_colorBreak1 = -20.0;
    double m_colorBreak2 = -6.0;
    QString m_unitsText = QStringLiteral("dBFS");
    QString m_meterRate = QStringLiteral("4x/s");
    QTimer m_getStatusTimer;
    QTimer m_visibilityTimer;
    QTimer m_peakTimer;
    double m_peakLevel = -60.0;
    double m_peakDecayStep = 0.0;
    double m_peakHoldCount = 4.0;
    QString m_channelName;
    int m_indexOffset = 0;
    bool m_online = false;
    bool m_isVxqMeter = false;
    // What was last written into the QML item, so that only what changes is
    // written again: the segment lengths as the QML file starts them, the
    // colours (none yet), whether the peak line shows (-1: not yet written)
    // and where it stands.
    double m_stops[3] = {0.667, 0.233, 0.1};
    const char *m_colours[3] = {nullptr, nullptr, nullptr};
    int m_peakShown = -1;
    double m_peakPoint = -1.0;
    int m_paintWrites = 0;
};
