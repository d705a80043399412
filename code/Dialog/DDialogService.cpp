/*
 * Routes every message box through one presenter: the one given to setPresenter or, when none is
 * set, a built-in one that shows native QMessageBox windows. The static exec, notify and open
 * calls only forward to it. createBox builds the native box and moves text that is too tall into a
 * scroll area. describe turns a box back into a DMessage.
 */
#include "Dialog/DDialogService.h"
#include "Dialog/DLog.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Native boxes. A message box needs a widget application: without one the
// box is only written to the log and answered with its escape button.
class NativePresenter : public DDialogPresenter
{
public:
    // Without a widget application nothing is shown, and the caller gets the box's escape button
    // as its answer. The box is deleted when exec returns.
    QMessageBox::StandardButton exec(const DMessage &message, QWidget *parent) override
    {
        if (!hasWidgets()) {
            qCInfo(lcDialog).noquote()
                << "Message box without a window:" << message.title << "-" << message.text;
            return escapeButton(message.buttons);
        }
        QScopedPointer<QMessageBox> box(DDialogService::createBox(message, parent));
        return QMessageBox::StandardButton(box->exec());
    }

    void notify(const DMessage &message, QWidget *parent) override
    {
        if (!hasWidgets()) {
            qCInfo(lcDialog).noquote()
                << "Message box without a window:" << message.title << "-" << message.text;
            return;
        }
        // The box is non-modal and deletes itself on close, so this call returns at once and keeps
        // nothing.
        QMessageBox *box = DDialogService::createBox(message, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }

    void open(QMessageBox *box) override
    {
        if (box)
            box->open();
    }

private:
    // False for a plain core or GUI application, and when no application exists yet.
    static bool hasWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()); }

    // Tries Cancel, then No, then Ok. Yes|No gives No, Ok|Cancel gives Cancel, and a box with only
    // Yes gives NoButton.
    static QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons)
    {
        for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (buttons.testFlag(button))
                return button;
        return QMessageBox::NoButton;
    }
};

NativePresenter &nativePresenter()
{
    static NativePresenter presenter;
    return presenter;
}

// Returns a reference so that setPresenter can assign the pointer; null means the native
// presenter.
DDialogPresenter *&currentPresenter()
{
    static DDialogPresenter *presenter = nullptr;
    return presenter;
}

// The share of the screen's height a box's text may take before it scrolls:
// the rest holds the buttons, the margins and the window's frame.
constexpr qreal TextShareOfScreen = 0.6;

// A text taller than its share of the screen scrolls inside the box, so that
// the box and its buttons stay on the screen whatever the text's length.
void scrollTallText(QMessageBox *box)
{
    // If the label, the grid layout or a screen is missing, the box stays as it was built.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    const QScreen *screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    if (!label || !grid || !screen)
        return;
    const QRect available = screen->availableGeometry();
    // On a screen with 1000 pixels of available height, text taller than 600 pixels scrolls.
    const int maxTextHeight = int(available.height() * TextShareOfScreen);
    const QSize text = label->sizeHint();
    if (text.height() <= maxTextHeight)
        return;
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("messageTextArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    // replaceWidget hands back the label's old layout item, which is deleted; the label itself
    // moves into the scroll area.
    delete grid->replaceWidget(label, area);
    area->setWidget(label);
    const int scrollBar = area->verticalScrollBar()->sizeHint().width();
    // The area is wide enough for the text plus a scroll bar, capped at the same share of the
    // screen's width, and at least as tall as the height limit.
    area->setMinimumSize(qMin(text.width() + scrollBar, int(available.width() * TextShareOfScreen)),
                         maxTextHeight);
}

} // namespace

QMessageBox::StandardButton DDialogService::exec(const DMessage &message, QWidget *parent)
{
    return presenter()->exec(message, parent);
}

void DDialogService::notify(const DMessage &message, QWidget *parent)
{
    presenter()->notify(message, parent);
}

void DDialogService::open(QMessageBox *box)
{
    presenter()->open(box);
}

// The caller owns the returned box. Qt::Dialog is always added to the message's flags.
QMessageBox *DDialogService::createBox(const DMessage &message, QWidget *parent)
{
    auto *box = new QMessageBox(message.icon, message.title, message.text, message.buttons, parent,
                                Qt::Dialog | message.flags);
    box->setTextFormat(Qt::PlainText);
    // With NoButton, QMessageBox chooses the default button itself.
    if (message.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(message.defaultButton);
    scrollTallText(box);
    return box;
}

DMessage DDialogService::describe(const QMessageBox &box)
{
    DMessage message;
    message.icon = box.icon();
    message.title = box.windowTitle();
    message.text = box.text();
    message.buttons = box.standardButtons();
    if (QAbstractButton *button = box.defaultButton())
        message.defaultButton = box.standardButton(button);
    // Qt::Dialog is removed because createBox adds it back, so the flags survive a round trip
    // through describe and createBox.
    message.flags = box.windowFlags() & ~Qt::WindowFlags(Qt::Dialog);
    return message;
}

void DDialogService::setPresenter(DDialogPresenter *presenter)
{
    currentPresenter() = presenter;
}

DDialogPresenter *DDialogService::presenter()
{
    DDialogPresenter *presenter = currentPresenter();
    return presenter ? presenter : &nativePresenter();
}
