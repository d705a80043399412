#pragma once

#include <QPointer>
#include <QTcpServer>

class SimAmplifierStream;

// One listening port for both sides of a simulated networked amplifier, as on
// the device: a connection whose first request asks for a WebSocket upgrade
// goes to the stream, every other one to the HTTP server bound to this port
// (QAbstractHttpServer::bind). The HTTP server's own upgrade hand-over is not
// used: in Qt 6.4 it refuses every upgrade.
class SimAmplifierPort : public QTcpServer
{
    Q_OBJECT

public:
    // The longest request head read before the connection is given away.
    static constexpr int MaxHeadBytes = 16 * 1024;

    explicit SimAmplifierPort(SimAmplifierStream *stream, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void route(QTcpSocket *socket);

    QPointer<SimAmplifierStream> m_pStream;
};
