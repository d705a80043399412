/*
 * Receives a panel file pushed over TCP and switches the model to it. receivePanel wraps
 * upLoadPanel, which builds the "File" protocol and a TCP server on the receive port, stops
 * polling, and has the protocol store the incoming file as "download.cpn" in the designs folder.
 * While the transfer runs, the protocol calls doDownloadDialog back, which shows the receive box
 * and spins a local event loop until the user cancels or the transport closes. The server lives
 * only inside upLoadPanel. On success receivePanel reopens the panel at the startup path; on
 * failure it resumes polling of the old panel.
 */
#include "Model/MReceiveMode.h"

#include "Dialog/DQmlMessageDialog.h"
#include "Interface/ITcpServer.h"
#include "Model/MLog.h"
#include "Model/MModel.h"
#include "Model/MQmlInterface.h"
#include "Model/MStartupRecord.h"
#include "Protocol/PFileProtocol.h"
#include "Protocol/PProtocolFactory.h"
#include "Xml/XPanelFileCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>

namespace {

const quint16 DefaultReceivePort = 10056;

// A function-local static, so the port is shared by every instance and a value set by tests holds
// for all later receives.
quint16 &receivePortSeam()
{
    static quint16 port = DefaultReceivePort;
    return port;
}

} // namespace

MReceiveMode::MReceiveMode(MModel &model) : m_model(model) {}

MReceiveMode::~MReceiveMode() = default;

void MReceiveMode::setReceivePort(quint16 port)
{
    receivePortSeam() = port;
}

quint16 MReceiveMode::receivePort()
{
    return receivePortSeam();
}

quint16 MReceiveMode::listeningReceivePort() const
{
    // Zero whenever no server exists, which is outside upLoadPanel.
    return m_pServer ? m_pServer->serverPort() : 0;
}

QString MReceiveMode::getPanelPath(bool create)
{
    const QString folder = MModel::getDesignsFolder();
    // The folder is made, with its parents, only when asked to; an empty return tells the caller
    // the folder could not be made.
    if (create && !QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        qCWarning(lcModel).noquote() << "Receive mode: cannot create the designs folder" << folder;
        return QString();
    }
    return folder + QStringLiteral("/download.cpn");
}

bool MReceiveMode::receivePanel()
{
    // The flag stays true across both the transfer and the reopening of the panel below.
    m_receiving = true;
    const bool received = upLoadPanel();
    if (received) {
        // The startup record is emptied before the panel at the startup path is opened, so its
        // count of unfinished starts begins at zero.
        MStartupRecord::clear();
        m_model.closePanel();
        m_model.openPanel(m_model.getStartupPath());
        m_model.selectScene(0);
        m_model.setOnline(true);
        m_model.loadInterfaces();
        m_model.loadControlState();
    } else if (m_model.getHardwareRoot()) {
        // Nothing arrived: the old panel stays and goes on being polled.
        m_model.setPolling(m_model.getOnline());
    }
    // receiveEnded is emitted on both outcomes.
    m_receiving = false;
    emit receiveEnded();
    return received;
}

bool MReceiveMode::upLoadPanel()
{
    PProtocolFactory factory;
    PProtocol *protocol = factory.getProtocol(QStringLiteral("File"));
    // The factory hands back a PProtocol; only a PFileProtocol is kept in the unique_ptr, and any
    // other protocol is deleted at once.
    std::unique_ptr<PFileProtocol> fileProtocol(qobject_cast<PFileProtocol *>(protocol));
    if (protocol && !fileProtocol)
        delete protocol;

    // A leftover server is dropped before the protocol check, so even an early return leaves none
    // listening.
    if (m_pServer) {
        qCDebug(lcModel) << "Closing a pre-existing TCP server.";
        m_pServer->close();
        m_pServer.reset();
    }
    if (!fileProtocol) {
        qCWarning(lcModel) << "Failed to get protocol for 'File'";
        return false;
    }

    const QString path = getPanelPath(true);
    if (path.isEmpty()) {
        const QString message = QCoreApplication::translate(
            "MModel", "Receive mode stopped: the designs folder cannot be created.");
        emit displayMessage(message);
        MModel::showMessage(QCoreApplication::translate("MModel", "Receive Control Panel..."), message);
        return false;
    }

    m_pServer = std::make_unique<ITcpServer>();
    m_pServer->setProtocol(fileProtocol.get());
    m_pServer->setPort(receivePort());
    // Polling stops before the server opens and stays off if opening fails; receivePanel turns it
    // back on when a panel is loaded.
    m_model.setPolling(false);

    bool received = false;
    if (m_pServer->open()) {
        // The protocol is wired to the server, the model, the dialog callback and the file checker
        // only once the server listens.
        fileProtocol->setInterface(m_pServer.get());
        fileProtocol->setModel(&m_model);
        fileProtocol->setDownloadDialog(
            [this](PFileProtocol *file, IInterface *transport) { doDownloadDialog(file, transport); });
        // Only a file that opens takes the place of the working panel.
        fileProtocol->setFileChecker(&XPanelFileCheck::check);
        received = fileProtocol->receive(path);
        qCDebug(lcModel) << (received ? "Received new design." : "Did not receive new design.");
        qCDebug(lcModel) << "Closing the server after receive process.";
        m_pServer->close();
    } else {
        qCWarning(lcModel) << "Failed to open receive mode server.";
        // The message names the port and the server's own listen error, for example port 10056 and
        // the reason the listen failed.
        const QString message =
            QCoreApplication::translate(
                "MModel", "Receive mode could not start: port %1 is in use by another program, or cannot be "
                          "listened on (%2).")
                .arg(receivePort())
                .arg(m_pServer->listenError());
        emit displayMessage(message);
        MModel::showMessage(QCoreApplication::translate("MModel", "Receive Control Panel..."), message);
    }

    // Resetting here destroys the protocol before the server; left to scope exit, the protocol
    // would outlive the server it points to.
    fileProtocol.reset();
    qCDebug(lcModel) << "Deleting the server, received or not.";
    m_pServer.reset();
    return received;
}

void MReceiveMode::cancelReceive()
{
    // doDownloadDialog routes this signal to closing the protocol's connection and to quitting its
    // wait.
    emit receiveCanceled();
}

void MReceiveMode::doDownloadDialog(PFileProtocol *fileProtocol, IInterface *transport)
{
    // With either pointer null no box is shown and the call returns at once.
    if (!fileProtocol || !transport)
        return;

    QEventLoop loop;
    // Every connection made here is collected so all of them can be undone after the wait.
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(this, &MReceiveMode::receiveCanceled, fileProtocol,
                                    &PFileProtocol::connectionClose);
    connections << QObject::connect(this, &MReceiveMode::receiveCanceled, &loop, &QEventLoop::quit);
    connections << QObject::connect(transport, &IInterface::connectionClose, &loop, &QEventLoop::quit);
    // The QML receive dialog's cancel reaches cancelReceive only when a user interface exists.
    if (MQmlInterface *userInterface = m_model.getUserInterface())
        connections << QObject::connect(userInterface, &MQmlInterface::receiveDialogCanceled, this,
                                        &MReceiveMode::cancelReceive);

    DQmlMessageDialog dialog;
    QMessageBox *box =
        dialog.showReceiveBox(QCoreApplication::translate("MModel", "Receive Control Panel..."),
                              MModel::getMobileIPAddressString());
    // Closing the receive box also cancels the transfer.
    connections << QObject::connect(&dialog, &DQmlMessageDialog::receiveModeDialogClosed, this,
                                    &MReceiveMode::cancelReceive);

    emit receiveWaiting();
    loop.exec();

    // Disconnecting ends the links to the protocol and the user interface, which would otherwise
    // outlive this call.
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    // The box may be null; when present it is dismissed, whether the wait ended by cancel or by
    // the transport closing.
    if (box)
        box->reject();
}
