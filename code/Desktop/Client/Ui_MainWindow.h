#pragma once

class QMainWindow;
class QWidget;

// The main window's form: window settings and the central widget that holds
// the splitter with the panel view.
class Ui_MainWindow
{
public:
    QWidget *centralWidget = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};
