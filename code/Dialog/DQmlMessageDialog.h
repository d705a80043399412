#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QEventLoop;
class QMessageBox;
class QQmlContext;

// Shows messages to the user three ways: a native message box with OK
// (showMessageBox, called from QML as "MsgBoxController"), a native box with
// Cancel that does not block while a panel is received (showReceiveBox), and
// a QML dialog drawn inside the panel window and run modally (doModal).
//
// The QML file provides the string properties "title", "text" and "button",
// a bool "cancel" and the item property "visible"; it closes itself with
// Qt.quit() when its button is clicked, on the Back key and when "cancel"
// turns true. While open it is the mode manager's modal object.
class DQmlMessageDialog : public QObject
{
    Q_OBJECT

public:
    DQmlMessageDialog();
    ~DQmlMessageDialog() override;

    void setPath(const QString &path);
    void setTitle(const QString &title);
    void setText(const QString &text);
    void setButton(const QString &button);
    void setContext(QQmlContext *context);

    Q_INVOKABLE void showMessageBox(QString title, QString text);
    Q_INVOKABLE QMessageBox *showReceiveBox(QString title, QString text);

    // Creates and shows the QML dialog over the QML canvas.
    void initialize();

    // Shows the QML dialog and waits in an event loop until it closes. The
    // panel behind it stays live. Returns at once when no dialog could be
    // created.
    bool doModal();

    // The open QML dialog, or null.
    QObject *dialogObject() const { return m_dialog.data(); }
    QMessageBox *receiveBox() const { return m_receiveBox; }

signals:
    void closed();
    void receiveModeDialogClosed();

public slots:
    void quit();
    void close();
    void applicationStateChanged(Qt::ApplicationState state);
    void onReceiveModeDialogReject();
    void onReceiveModeDialogAccept();
    void onReceiveModeDialogFinished(int result);

private slots:
    void onDialogDestroyed();

private:
    void forgetDialog();

    QPointer<QObject> m_dialog;
    QString m_path;
    QString m_title;
    QString m_text;
    QString m_button;
    QQmlContext *m_context = nullptr;
    QMessageBox *m_receiveBox = nullptr;
    QPointer<QEventLoop> m_waitLoop;
};
