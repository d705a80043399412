/*
 * Moves a socket through connecting, chunked writing and an ending. The connected signal starts
 * sendNextChunk, which queues itself again through a zero-delay timer until all data is written.
 * m_finished makes finished fire at most once, whether the run ends by completion or by a socket
 * error.
 */
#include "PanelSender.h"

#include <QTimer>

#include <sys/socket.h>

PanelSender::PanelSender(quint16 port, QByteArray data, int chunkSize, End end)
    : m_port(port), m_data(std::move(data)), m_chunkSize(chunkSize), m_end(end)
{
    connect(&m_socket, &QTcpSocket::connected, this, &PanelSender::sendNextChunk);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this]() {
        if (!m_finished) {
            m_finished = true;
            emit finished();
        }
    });
}

void PanelSender::start()
{
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
}

void PanelSender::sendNextChunk()
{
    // A queued call that is still pending after an error or a reset stops here.
    if (m_finished || m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    if (m_sent < m_data.size()) {
        const QByteArray chunk = m_data.mid(m_sent, m_chunkSize);
        m_socket.write(chunk);
        m_socket.flush();
        m_sent += chunk.size();
        QTimer::singleShot(0, this, &PanelSender::sendNextChunk);
        return;
    }
    m_finished = true;
    if (m_end == End::Close)
        m_socket.disconnectFromHost();
    emit finished();
}

void PanelSender::resetConnection()
{
    // No lingering: closing sends a reset rather than the orderly end.
    const struct linger noLinger = {1, 0};
    ::setsockopt(int(m_socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger));
    m_finished = true;
    m_socket.abort();
}
