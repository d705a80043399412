#pragma once

#include "Controls/CCanvas.h"
#include "Model/MMainView.h"

#include <QMainWindow>
#include <QTranslator>

class MModel;
class QApplication;
class QResizeEvent;
class QSplitter;
class Ui_MainWindow;
class VQmlFrame;

// The one top-level window: hosts the QML panel view in a window container,
// owns the model and the canvas, and runs the start-up in its constructor.
class MainWindow : public QMainWindow, public MMainView
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setApplication(QApplication *application);
    void setTitle(const QString &path);

    void loadTranslation();
    void createAppearance();
    void createModel();
    void loadDefaultModel();
    void shrinkWrapWindow();
    void loadConnections();

    void updateViews() override;
    void cancelModalObjects();

    MModel *getModel() const { return m_pModel; }
    VQmlFrame *getView() const { return m_pView; }
    CCanvas *getCanvas() { return &m_canvas; }
    QSplitter *getSplitter() const { return m_pSplitter; }

    static constexpr int Margin = 2; // the panel sits 2 pixels inside the window
    // The margin in the window's own pixels: 2 pixels of a screen at ratio 1
    // (the window keeps its physical size), in whole logical pixels, at
    // least one.
    int margin() const;
    // The view's smallest size, unless the canvas is smaller.
    static constexpr int ViewMinimum = 200;

public slots:
    void resetQMLFocus();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void tearDown();
    void recordFirstFrame();

    Ui_MainWindow *m_pForm = nullptr;
    QApplication *m_pApplication = nullptr;
    MModel *m_pModel = nullptr;
    CCanvas m_canvas;
    VQmlFrame *m_pView = nullptr;
    QSplitter *m_pSplitter = nullptr;
    QTranslator m_translator;
    QMetaObject::Connection m_firstFrameConnection;
};
