/*
 * Marks the start in the phase log, then builds and shows the one main window and runs the event
 * loop until it quits.
 */
#include "Desktop/Client/MainWindow.h"
#include "Utilities/UPhaseLog.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    UPhaseLog::mark("main");
    QApplication application(argc, argv);
    int result = 0;
    {
        MainWindow window;
        window.setApplication(&application);
        window.show();
        result = QApplication::exec();
    } // the window goes before the application object
    return result;
}
