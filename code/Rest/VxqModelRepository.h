#pragma once

#include "Rest/VxqWebSocketModel.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class IWebSocketClient;

// The meter feed of one networked amplifier: reads every meters frame of the
// chassis's WebSocket stream (through the stream's second callbacks) into a
// VxqWebSocketModel and announces it with audioModelUpdate. Malformed frames
// are dropped with a warning; a disconnection empties the model.
class VxqModelRepository : public QObject
{
    Q_OBJECT

public:
    explicit VxqModelRepository(QObject *parent = nullptr);
    ~VxqModelRepository() override;

    // Takes the chassis's stream; called once, by the chassis.
    void connectWithWebsocketInstance(IWebSocketClient *client);
    // Restarts the stream when it is not running.
    void start();
    void stop();
    bool isRunning() const;
    void restartWebSocketClient();

    VxqWebSocketModel getLastModel() const { return m_lastModel; }

signals:
    void audioModelUpdate(VxqWebSocketModel model);
    void websocketDisconnect();

private slots:
    void onWebsocketDisconnect();

private:
    void onMessage(const QString &message);
    QString _extractJsonFromMsg(const QString &message) const;
    VxqWebSocketModel _parseJson(const QString &json);
    double _extractAnalogInputRms(const QJsonObject &entry) const;
    double _extractDigitalInputRms(const QJsonObject &entry) const;
    double _extractInputRms(const QJsonObject &entry, QString key) const;
    void _clearModel();

    // The level mapping of the meters: RMS to dBFS (40.0 is 0 dBFS, 0.01 is
    // -60 dBFS) and dBFS to 0..1.
    static double _rmsToDbfs(double rms);
    static double _normalizeDbfs(double dbfs);
    static double _rmsToNormalizedValue(double rms);

    VxqWebSocketModel m_lastModel;
    QPointer<IWebSocketClient> m_pWebSocketClient;
};
