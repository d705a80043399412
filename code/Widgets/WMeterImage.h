#pragma once

#include "Rest/VxqWebSocketModel.h"
#include "Widgets/WWidget.h"

#include <QString>
#include <QTimer>

// The widget item of an image meter (panel keyword "meterimage",
// "QmlMeterImage.qml"): instead of a bar it shows one of four small images
// (grey, green, yellow, orange), chosen by where the level falls against the
// bottom of the scale and the two colour breaks. It polls like the level
// meter, only while it is on screen, and follows a networked amplifier's
// meter feed the same way.
class WMeterImage : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char *GreyImage = "../images/meterGrey.png";
    static constexpr const char *GreenImage = "../images/meterGreen.png";
    static constexpr const char *YellowImage = "../images/meterYellow.png";
    static constexpr const char *OrangeImage = "../images/meterOrange.png";

    explicit WMeterImage(QQuickItem *parent = nullptr);
    ~WMeterImage() override;

    void initialize() override;
    void configure(CAttributes *attributes) override;
    void initialUpdate() override;
    bool process(QString &key, const QString &value) override;
    void setTitle(QString text) override;
    void setNode(HNode *node) override;
    void setTransform(TTransform *transform) override;
    QRectF getWidgetBounds() override;
    void disconnectNodeSignalSlots() override;

    void setImage(const char *property, const QString &path);
    void setImageOpacity(double opacity);
    void setImageSize(float size);
    void setGetStatusTimer(QString rate);
    void setLabel();
    double getDbValueOffset() const;

    QString getMeterRate() const { return m_meterRate; }
    int getStatusInterval() const { return m_getStatusTimer.interval(); }
    bool isPolling() const { return m_getStatusTimer.isActive(); }

public slots:
    void setState() override;
    void onOnlineStateChanged(bool online) override;
    void onGetStatusTimerTimeout();
    void onVxqWebSocketUpdate(VxqWebSocketModel model);
    void onWebsocketDisconnect();

private:
    bool _isDigitalMeter() const;
    void _setVxqMeterImageProperties(double value);
    // The image for a level given as dB above the bottom of the scale.
    void showLevel(double aboveBottom, double break1, double break2);

    QTimer m_getStatusTimer;
    QString m_meterRate = QStringLiteral("4x/s");
    double m_minimum = -60.0;
    double m_maximum = 0.0;
    double m_colorBreak1 = -20.0;
    double m_colorBreak2 = -6.0;
    QString m_channelName;
    int m_indexOffset = 0;
    bool m_isVxqMeter = false;
};
