/*
 * Builds the main window's form: a fixed-size, window-modal main window with a 10-point Calibri
 * font and no context menu, plus a central widget of at least 30 by 30 pixels that later holds the
 * splitter with the panel view.
 */
#include "Desktop/Client/Ui_MainWindow.h"

#include <QCoreApplication>
#include <QFont>
#include <QMainWindow>
#include <QMetaObject>
#include <QSizePolicy>
#include <QWidget>

void Ui_MainWindow::setupUi(QMainWindow *window)
{
    // A name already set on the window is kept, and connectSlotsByName below matches slots against
    // these object names.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowModality(Qt::WindowModal);
    window->resize(1024, 800);

    // Fixed in both directions, so layouts never resize the window. MainWindow::shrinkWrapWindow
    // later pins its exact size to the canvas plus margins.
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(window->sizePolicy().hasHeightForWidth());
    window->setSizePolicy(policy);

    QFont font;
    font.setFamily(QStringLiteral("Calibri"));
    font.setPointSize(10);
    window->setFont(font);
    window->setContextMenuPolicy(Qt::NoContextMenu);

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    QSizePolicy centralPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    centralPolicy.setHorizontalStretch(0);
    centralPolicy.setVerticalStretch(0);
    centralPolicy.setHeightForWidth(centralWidget->sizePolicy().hasHeightForWidth());
    centralWidget->setSizePolicy(centralPolicy);
    centralWidget->setMinimumSize(30, 30);
    // The window and the central widget stay enabled: a disabled window
    // container drops every mouse and key event meant for the panel view.
    window->setCentralWidget(centralWidget);

    // Sets a placeholder title, which setApplication replaces through setTitle.
    retranslateUi(window);
    QMetaObject::connectSlotsByName(window);
}

void Ui_MainWindow::retranslateUi(QMainWindow *window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "MainWindow"));
}
