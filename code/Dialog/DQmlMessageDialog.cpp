/*
 * Shows messages from QML and C++. The native boxes go through DDialogService; the receive box is
 * owned here until it is replaced or this object goes. initialize creates the QML dialog and makes
 * it the mode manager's modal object, and doModal waits for it in a nested event loop. Closing the
 * dialog, the engine's quit signal or the dialog's destruction all end in forgetDialog, which ends
 * that loop.
 */
#include "Dialog/DQmlMessageDialog.h"

#include "Dialog/DDialogService.h"
#include "Dialog/DLog.h"
#include "Views/VModeManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace {
// CustomizeWindowHint turns off the default title-bar hints, so the boxes get only the hints they
// ask for.
const Qt::WindowFlags BoxFlags = Qt::Dialog | Qt::CustomizeWindowHint;
}

DQmlMessageDialog::DQmlMessageDialog() : QObject(nullptr) {}

DQmlMessageDialog::~DQmlMessageDialog()
{
    // A dialog left open would stay on the canvas and registered as modal.
    close();
    delete m_receiveBox;
}

void DQmlMessageDialog::setPath(const QString &path)
{
    m_path = path;
}

void DQmlMessageDialog::setTitle(const QString &title)
{
    m_title = title;
}

void DQmlMessageDialog::setText(const QString &text)
{
    m_text = text;
}

void DQmlMessageDialog::setButton(const QString &button)
{
    m_button = button;
}

void DQmlMessageDialog::setContext(QQmlContext *context)
{
    m_context = context;
}

void DQmlMessageDialog::showMessageBox(QString title, QString text)
{
    DMessage message;
    message.title = title;
    message.text = text;
    message.flags = BoxFlags;
    DDialogService::exec(message);
}

QMessageBox *DQmlMessageDialog::showReceiveBox(QString title, QString text)
{
    // The old box is disconnected before it is deleted, so none of its signals reach this object's
    // slots.
    if (m_receiveBox) {
        // The box is owned here: a second call replaces the first.
        m_receiveBox->disconnect(this);
        delete m_receiveBox;
    }
    DMessage message;
    message.title = title;
    message.text = text;
    message.buttons = QMessageBox::Cancel;
    message.flags = BoxFlags;
    m_receiveBox = DDialogService::createBox(message, nullptr);
    connect(m_receiveBox, &QDialog::rejected, this, &DQmlMessageDialog::onReceiveModeDialogReject);
    connect(m_receiveBox, &QDialog::accepted, this, &DQmlMessageDialog::onReceiveModeDialogAccept);
    connect(m_receiveBox, &QDialog::finished, this, &DQmlMessageDialog::onReceiveModeDialogFinished);
    // Returns without waiting; the caller gets the pointer, but the box stays owned here.
    DDialogService::open(m_receiveBox);
    return m_receiveBox;
}

void DQmlMessageDialog::initialize()
{
    // Without a context that has an engine nothing is created, and doModal then returns at once.
    if (!m_context || !m_context->engine())
        return;
    if (m_dialog)
        close(); // one QML dialog per message dialog object

    QQmlEngine *engine = m_context->engine();
    QQmlComponent component(engine, QUrl(m_path));
    QObject *object = component.isReady() ? component.create(m_context) : nullptr;
    if (!object) {
        qCWarning(lcDialog) << "Message dialog not created:" << m_path << component.errors();
        return;
    }
    // C++ ownership keeps the engine's garbage collector from deleting the dialog; close deletes
    // it instead.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    m_dialog = object;
    // If the dialog is deleted elsewhere, this clears m_dialog and the mode manager's object and
    // ends the wait.
    connect(object, &QObject::destroyed, this, &DQmlMessageDialog::onDialogDestroyed);

    VModeManager *modes = VModeManager::instance();
    QObject *canvas = modes->getQMLCanvas();
    // The dialog is given the mode manager's QML canvas as its parent, both as a property and, for
    // an item, as its visual parent.
    object->setProperty("parent", QVariant::fromValue(canvas));
    object->setProperty("button", m_button);
    object->setProperty("title", m_title);
    object->setProperty("text", m_text);
    object->setProperty("visible", true);
    if (auto *item = qobject_cast<QQuickItem *>(object))
        item->setParentItem(qobject_cast<QQuickItem *>(canvas));

    modes->setObject(object);
    // The QML file's Qt.quit() emits the engine's quit signal, which closes the dialog. The unique
    // connection keeps repeated initialize calls from adding duplicates.
    connect(engine, &QQmlEngine::quit, this, &DQmlMessageDialog::close, Qt::UniqueConnection);
}

bool DQmlMessageDialog::doModal()
{
    qCDebug(lcDialog) << "DoModal called.";
    initialize();
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &DQmlMessageDialog::applicationStateChanged, Qt::UniqueConnection);

    // Sleep in an event loop until close() ends it; timers, sockets and the
    // panel behind the dialog go on meanwhile.
    if (m_dialog) {
        QEventLoop loop;
        m_waitLoop = &loop;
        // Returns only when forgetDialog quits this loop.
        loop.exec();
        m_waitLoop = nullptr;
    }
    return true;
}

void DQmlMessageDialog::close()
{
    if (!m_dialog)
        return;
    QObject *dialog = m_dialog.data();
    // Disconnecting first stops the later destroyed signal from reaching onDialogDestroyed, so
    // forgetDialog runs only once, here.
    dialog->disconnect(this);
    if (auto *item = qobject_cast<QQuickItem *>(dialog))
        item->setVisible(false);
    dialog->deleteLater();
    forgetDialog();
}

void DQmlMessageDialog::quit()
{
    close();
    emit closed();
}

void DQmlMessageDialog::onDialogDestroyed()
{
    // Deleted by someone else (its engine went away): nothing to release.
    forgetDialog();
}

void DQmlMessageDialog::forgetDialog()
{
    // Every way the dialog can end comes here: the modal object is cleared first, then doModal is
    // allowed to return.
    m_dialog = nullptr;
    VModeManager::instance()->setObject(nullptr);
    if (m_waitLoop)
        m_waitLoop->quit();
}

void DQmlMessageDialog::applicationStateChanged(Qt::ApplicationState) {}

void DQmlMessageDialog::onReceiveModeDialogReject()
{
    emit receiveModeDialogClosed();
}

void DQmlMessageDialog::onReceiveModeDialogAccept() {}

void DQmlMessageDialog::onReceiveModeDialogFinished(int)
{
    emit receiveModeDialogClosed();
}
