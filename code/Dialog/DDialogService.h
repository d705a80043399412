#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// One message box as the user sees it.
struct DMessage
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Window flags beyond those of a dialog (none: the platform's own frame).
    Qt::WindowFlags flags = {};
};

// Puts message boxes in front of the user. The service's own presenter shows
// native boxes; another one can take its place (tests check every box
// against what they expect, and never wait for a user).
class DDialogPresenter
{
public:
    virtual ~DDialogPresenter() = default;

    // Shows the box and waits for the user; returns the button pressed.
    virtual QMessageBox::StandardButton exec(const DMessage &message, QWidget *parent) = 0;
    // Shows the box and returns at once; the box goes when the user closes it.
    virtual void notify(const DMessage &message, QWidget *parent) = 0;
    // Opens, without waiting, a box its caller built and keeps (a box that
    // stays up while work goes on and is closed by the caller or the user).
    virtual void open(QMessageBox *box) = 0;
};

// The one way the application shows a message box.
class DDialogService
{
public:
    static QMessageBox::StandardButton exec(const DMessage &message, QWidget *parent = nullptr);
    static void notify(const DMessage &message, QWidget *parent = nullptr);
    static void open(QMessageBox *box);

    // A box built from the message: plain text (texts come from files and
    // devices, never markup), the message's buttons, icon and flags. A text
    // taller than most of the screen scrolls inside the box, which keeps its
    // buttons on the screen.
    static QMessageBox *createBox(const DMessage &message, QWidget *parent);
    // The message a box shows.
    static DMessage describe(const QMessageBox &box);

    // Replaces the presenter; null brings back the native one. The caller
    // keeps ownership and removes it before it goes.
    static void setPresenter(DDialogPresenter *presenter);
    static DDialogPresenter *presenter();
};
