/*
 * Receives a panel file from the transport into a temporary file beside the target, and puts it in
 * the target's place only after the transfer is judged complete and the optional checker accepts
 * it; it can also send a file in chunks under a progress dialog. receive() opens the temporary
 * file and runs the download dialog, during which readData() appends bytes and the transport's
 * close signal marks the peer closed; swapFile() then decides the outcome. Flags reset at each
 * receive record cancel, write failure and peer close, and failureReason() reads them. A non-null
 * m_pFile is what marks a receive as running.
 */
#include "Protocol/PFileProtocol.h"

#include "Dialog/DDialogService.h"
#include "Interface/IInterface.h"
#include "Interface/ITcpServer.h"
#include "Protocol/PLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <cstdio>

PFileProtocol::PFileProtocol() = default;

PFileProtocol::~PFileProtocol()
{
    discardFile(); // an unfinished receive leaves nothing behind
}

QString PFileProtocol::getProtocolName()
{
    return QStringLiteral("File");
}

bool PFileProtocol::receive(const QString &path)
{
    QString error = QStringLiteral("Receive Mode Failure: ");
    // Both are needed: the download dialog is what runs the transfer, so without it nothing would
    // arrive.
    if (!m_pInterface || !m_downloadDialog) {
        error += QStringLiteral("Interface or Model is null.");
        showErrorPopup(error);
        return false;
    }

    if (m_pFile) {
        qCWarning(lcProtocol) << "Receive mode: a receive is already running; refusing a second one.";
        return false;
    }

    // The bytes go to a temporary file in the same folder; the panel file is
    // replaced by one rename when the transfer is complete and checked. The
    // temporary file is always made anew, never through a link left there.
    const QString temporary = path + QLatin1Char('t');
    QFile::remove(temporary);
    m_pFile = new QFile(temporary);
    // If the removal above did not clear the temporary path, NewOnly makes this open fail rather
    // than reuse what is there. The error names the target's folder.
    if (!m_pFile->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error += QStringLiteral("Cannot open file at `") + QFileInfo(path).absolutePath() +
                 QStringLiteral("` because ") + m_pFile->errorString();
        delete m_pFile;
        m_pFile = nullptr;
        showErrorPopup(error);
        return false;
    }
    // Reset on each receive, since one protocol object can serve several receives in turn.
    m_nBytesWritten = 0;
    m_bPeerClosed = false;
    m_bCancelled = false;
    m_bWriteFailed = false;

    // Connected only while the dialog runs, so m_bPeerClosed reflects a close during this transfer
    // alone.
    const QMetaObject::Connection closed =
        connect(m_pInterface, &IInterface::connectionClose, this, &PFileProtocol::onTransportClosed);
    // Blocks until the transport closes or the user cancels; readData() is called meanwhile with
    // each piece received.
    m_downloadDialog(this, m_pInterface);
    disconnect(closed);

    return swapFile(path);
}

QString PFileProtocol::failureReason() const
{
    const auto *server = qobject_cast<ITcpServer *>(m_pInterface);
    // The first matching cause wins, so a cancel is reported as a cancel even if the server also
    // flagged a failure. An empty result means success; a peer that closed after 0 bytes gives
    // "nothing was received".
    if (m_bCancelled)
        return QStringLiteral("the transfer was cancelled");
    if (m_bWriteFailed)
        return QStringLiteral("the received data could not be written");
    if (server && server->transferTooLarge())
        return QStringLiteral("the panel sent is larger than the limit of %1")
            .arg(sizeText(server->maxTransferBytes()));
    if (server && server->transferFailed())
        return QStringLiteral("the transfer did not end normally");
    if (!m_bPeerClosed)
        return QStringLiteral("the sender did not finish the transfer");
    if (m_nBytesWritten == 0)
        return QStringLiteral("nothing was received");
    return QString();
}

QString PFileProtocol::sizeText(qint64 bytes)
{
    const qint64 megabyte = 1024 * 1024;
    // Whole megabytes print as MB, anything else as bytes: 2097152 gives "2 MB", 2097153 gives
    // "2097153 bytes".
    if (bytes >= megabyte && bytes % megabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / megabyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

void PFileProtocol::discardFile()
{
    if (!m_pFile)
        return;
    m_pFile->close();
    // Deletes the temporary file from disk and forgets it, so a null m_pFile again means no
    // receive is running.
    m_pFile->remove();
    delete m_pFile;
    m_pFile = nullptr;
}

bool PFileProtocol::swapFile(const QString &path)
{
    qCDebug(lcProtocol) << "RM: PFileProtocol::swapFile()";
    if (!m_pFile)
        return false;

    // A failed flush counts as a write failure, so data that never reached the disk cannot pass
    // the checks below.
    if (!m_pFile->flush())
        m_bWriteFailed = true;
    m_pFile->close();
    const QString reason = failureReason();
    if (!reason.isEmpty()) {
        // The user's own Cancel is no fault.
        const QString text = "Receive mode: the panel file is kept because " + reason + ".";
        if (m_bCancelled)
            qCInfo(lcProtocol).noquote() << text;
        else
            qCWarning(lcProtocol).noquote() << text;
        // Nothing of a failed transfer stays behind while the user reads why.
        discardFile();
        // The user ended it: nothing to tell. Anything else, an empty
        // transfer included, failed a transfer the user is waiting for.
        if (!m_bCancelled)
            showErrorPopup(QStringLiteral("Receive Mode Failure: ") + reason +
                           QStringLiteral(". The current panel is kept."));
        return false;
    }

    QString refusal;
    // The checker reads the closed temporary file before it is moved; with no checker set, every
    // complete transfer is accepted.
    if (m_fileChecker && !m_fileChecker(m_pFile->fileName(), &refusal)) {
        discardFile();
        showErrorPopup(QStringLiteral("Receive Mode Failure: the received file cannot be opened: ") +
                       refusal + QStringLiteral(". The current panel is kept."));
        return false;
    }

    // The name is taken before the QFile is deleted, and m_pFile is cleared so the destructor's
    // discardFile() cannot remove the file that is about to become the panel.
    const QString temporary = m_pFile->fileName();
    delete m_pFile;
    m_pFile = nullptr;
    if (!replaceFile(temporary, path)) {
        // The temporary file is removed so nothing is left beside the kept panel.
        QFile::remove(temporary);
        showErrorPopup(QStringLiteral("Receive Mode Failure: Cannot replace `") +
                       QDir::toNativeSeparators(path) + QStringLiteral("` because ") +
                       QStringLiteral("it cannot be overwritten."));
        return false;
    }
    qCDebug(lcProtocol).noquote() << "Receive mode: " + QString::number(m_nBytesWritten) + " bytes received.";
    return true;
}

bool PFileProtocol::replaceFile(const QString &from, const QString &to)
{
    // One rename replaces the old file at once where the platform allows it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (QFileInfo(to).isFile() && !QFile::remove(to))
        return false;
    return QFile::rename(from, to);
}

bool PFileProtocol::readData(const QByteArray &bytes, QString key)
{
    Q_UNUSED(key)
    if (!m_pFile || m_bCancelled || m_bWriteFailed)
        return false;
    // A short write marks the receive failed; swapFile() then discards the file and reports it.
    if (m_pFile->write(bytes) != bytes.size()) {
        qCWarning(lcProtocol).noquote()
            << "Receive mode: writing the received data failed: " + m_pFile->errorString();
        m_bWriteFailed = true;
        return false;
    }
    m_nBytesWritten += bytes.size();
    return true;
}

void PFileProtocol::connectionClose()
{
    // Acts only while a receive runs and only on its first call, so the cancel is logged once.
    if (!m_pFile || m_bCancelled)
        return;
    qCDebug(lcProtocol) << "Receive mode: transfer cancelled.";
    m_bCancelled = true;
}

void PFileProtocol::onTransportClosed()
{
    // Read by failureReason(): a transfer counts as finished only once the sender closed the
    // connection.
    m_bPeerClosed = true;
}

void PFileProtocol::showErrorPopup(const QString &text)
{
    qCWarning(lcProtocol).noquote() << text;
    DMessage message;
    message.icon = QMessageBox::Warning;
    message.title = QCoreApplication::translate("PFileProtocol", "Receive Mode");
    message.text = text;
    DDialogService::exec(message);
}

bool PFileProtocol::send(const QString &path)
{
    if (!m_pInterface)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    // QProgressDialog takes an int range, so the maximum and each value are capped at INT_MAX; for
    // larger files the bar stops at the cap.
    QProgressDialog progress(QCoreApplication::translate("PFileProtocol", "Sending to Mobile Device..."),
                             QCoreApplication::translate("PFileProtocol", "Abort"), 0,
                             int(qMin<qint64>(file.size(), INT_MAX)));
    progress.setWindowModality(Qt::WindowModal);
    progress.setWindowFlag(Qt::WindowStaysOnTopHint);
    progress.show();

    while (!file.atEnd()) {
        const QByteArray chunk = file.read(4096);
        progress.setValue(int(qMin<qint64>(file.pos(), INT_MAX)));
        // Lets the dialog repaint and take the Abort click before each chunk is written.
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            break;
        const int written =
            m_pInterface->writeData(chunk.constData(), uint(chunk.size()), SendImmediate, "", 0);
        if (written < chunk.size())
            break;
        // Waits up to 30 s for each chunk to go out, and up to 1 s more after the loop.
        m_pInterface->waitOnWrite(30000);
    }
    m_pInterface->waitOnWrite(1000);
    const bool whole = file.atEnd();
    file.close();
    progress.close();
    return whole;
}
