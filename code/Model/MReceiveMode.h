#pragma once

#include <QObject>
#include <QString>

#include <memory>

class IInterface;
class ITcpServer;
class MModel;
class PFileProtocol;

// Receive mode of the model: the design tool pushes a panel to the receive
// port, and the model switches to it. While it runs, no device is polled and
// the receive box shows this computer's addresses. The model owns it and
// offers its operations under their own names.
class MReceiveMode : public QObject
{
    Q_OBJECT

public:
    explicit MReceiveMode(MModel &model);
    ~MReceiveMode() override;

    // Runs receive mode and, when a panel arrived, switches to it.
    bool receivePanel();
    // Opens the receive server and receives one panel file.
    bool upLoadPanel();
    // The path of "download.cpn" in the designs folder; with create, the
    // folder is made (with its parents) and an empty text means it could not be.
    QString getPanelPath(bool create);
    // Shows the receive box and waits until the transfer ends or the user
    // cancels.
    void doDownloadDialog(PFileProtocol *fileProtocol, IInterface *transport);
    bool isReceiving() const { return m_receiving; }

    // Seams: the port receive mode listens on (10056; tests give 0), and the
    // port the server actually took while it listens.
    static void setReceivePort(quint16 port);
    static quint16 receivePort();
    quint16 listeningReceivePort() const;
    ITcpServer *getReceiveServer() const { return m_pServer.get(); }

signals:
    // The receive box is up; the wait for the design tool runs.
    void receiveWaiting();
    // Ends the wait as if the user pressed Cancel.
    void receiveCanceled();
    // A message for the user, beside the box that shows it.
    void displayMessage(QString msg);
    // Receive mode is over (the connection indicator may show again).
    void receiveEnded();

public slots:
    // Cancels a running receive (the receive box's Cancel).
    void cancelReceive();

private:
    MModel &m_model;
    // Exists only while a panel is being received.
    std::unique_ptr<ITcpServer> m_pServer;
    bool m_receiving = false;
};
