#pragma once

#include "ItemClick.h"
#include "ItemSearch.h"
#include "Patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Receive mode as the user runs it: the setup menu's "Receive..." entry
// starts it, and the receive box's Cancel ends it with nothing received.

// The receive box while it is shown; null otherwise.
inline QMessageBox *shownReceiveBox()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Receive Control Panel..."))
            return box;
    }
    return nullptr;
}

// Presses Cancel on the shown receive box; false without one.
inline bool cancelReceiveBox()
{
    QMessageBox *box = shownReceiveBox();
    QAbstractButton *cancel = box ? box->button(QMessageBox::Cancel) : nullptr;
    if (!cancel)
        return false;
    cancel->click();
    return true;
}

// Opens the setup menu of the view whose root item is given and picks
// "Receive...": false when the menu or that entry does not show. Receive
// mode waits inside the click, so act on its receiveWaiting signal.
inline bool receiveFromSetupMenu(QQuickWindow *view, QQuickItem *root)
{
    if (!click(view, findItem(root, QStringLiteral("setupButton"))))
        return false;
    QQuickItem *receive = nullptr;
    const bool shown = QTest::qWaitFor(
        [&]() { return (receive = findItem(root, QStringLiteral("menuEntry3"))) && receive->isVisible(); },
        patience());
    if (!shown || receive->property("text").toString() != QLatin1String("Receive..."))
        return false;
    return click(view, receive);
}
