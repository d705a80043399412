#pragma once

#include "Protocol/PProtocol.h"

#include <functional>

class QFile;

// The protocol of receive mode: writes what the receive-mode server hands it
// into a temporary file beside the panel file (its name with "t" appended),
// and puts it in the panel's place only when the transfer ended well: the
// design tool closed the connection after at least one byte, nobody
// cancelled, nothing was cut off or reset, every byte was written, and the
// file checker (when one is set) accepts what arrived. Until then the old
// panel file stays untouched.
class PFileProtocol : public PProtocol
{
    Q_OBJECT

public:
    // Shows the download dialog and returns when the transport announced
    // connectionClose() or the user cancelled (the dialog then calls
    // connectionClose() on this protocol). The model installs its own.
    using DownloadDialog = std::function<void(PFileProtocol *, IInterface *)>;
    // Decides whether the received file (at the path given) can take the
    // panel's place; false with the reason for the user.
    using FileChecker = std::function<bool(const QString &path, QString *reason)>;

    PFileProtocol();
    ~PFileProtocol() override;

    // Sends the file at the path to the transport (not used by receive mode).
    bool send(const QString &path) override;
    // Receives one file into the path; true when it replaced the file there.
    bool receive(const QString &path) override;
    // Appends the bytes to the file being received; false outside a receive.
    bool readData(const QByteArray &bytes, QString key) override;
    QString getProtocolName() override;

    void setDownloadDialog(DownloadDialog dialog) { m_downloadDialog = std::move(dialog); }
    void setFileChecker(FileChecker checker) { m_fileChecker = std::move(checker); }

public slots:
    // The user cancelled: the transfer is dropped and the old file kept.
    void connectionClose();

private slots:
    void onTransportClosed();

private:
    bool swapFile(const QString &path);
    QString failureReason() const;
    static QString sizeText(qint64 bytes);
    static bool replaceFile(const QString &from, const QString &to);
    void discardFile();
    void showErrorPopup(const QString &text);

    QFile *m_pFile = nullptr;
    DownloadDialog m_downloadDialog;
    FileChecker m_fileChecker;
    qint64 m_nBytesWritten = 0;
    bool m_bPeerClosed = false;
    bool m_bCancelled = false;
    bool m_bWriteFailed = false;
};
