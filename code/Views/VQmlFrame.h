#pragma once

#include "Dialog/DQmlMessageDialog.h"
#include "Model/MQmlInterface.h"
#include "Views/VLocalUrlInterceptor.h"

#include <QPointer>
#include <QQuickView>
#include <QString>

class CControl;
class MModel;
class MeterGaugeLocalization;
class QQmlComponent;
class QQmlEngine;
class QResizeEvent;

// The QQuickView that shows the panel. It registers the application's item
// types with QML, creates the QML interface object from
// "qrc:/qml/QmlInterface.qml" and publishes it as "intrf" with the gauge
// values ("MeterGaugeLocalValue") and the message box controller
// ("MsgBoxController"), hands the setup menu to the interface, keeps the root
// item sized to the view and reports the screen resolution to the canvas,
// which loads the desktop scene into this view.
//
// The interface object is a child of the view's engine: it lives as long as
// the engine, so every binding that reads "intrf" finds it, and goes with it.
class VQmlFrame : public QQuickView
{
    Q_OBJECT

public:
    // The view's URL for the interface object's QML file.
    static const char *const InterfaceFile;

    explicit VQmlFrame(QWindow *parent = nullptr);
    ~VQmlFrame() override;

    // Registers the item types, creates the interface object and, when the
    // flag is set, initialises a bound model.
    void initialize(bool loadModelNow);
    void loadQmlInterface(QQmlEngine *engine);
    // With a model, asks it to initialise (modelLoadRequested, which the
    // model connects when it is given this view as its frame view).
    void loadModel();
    // Writes each error of a component to the debug log.
    static void dumpErrors(QQmlComponent *component);
    // Stores the model and binds the interface object to it; null detaches
    // the interface from the model.
    void setModel(MModel *model);
    MModel *getModel() const { return m_pModel; }
    // The comma-separated entries of the setup menu and their commands (see
    // MQmlInterface::loadSetupMenu).
    void loadSetupMenu(QString items, QStringList commands = {});
    // The physical dots per inch of the view's screen; 72 without a screen.
    float getScreenResolution();
    void updateView();

    MQmlInterface *getInterface() const { return m_pInterface.data(); }
    MeterGaugeLocalization *meterGaugeValues() const { return m_pMeterGaugeValues; }
    DQmlMessageDialog *messageBoxController() { return &m_messageBoxController; }

    // Registers the interface type and every widget type with QML; safe to
    // call more than once.
    static void registerTypes();

signals:
    void addControl(CControl *pControl);
    void reloadCanvas();
    void resetCanvas();
    void modelLoadRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWindow *m_pParentWindow = nullptr;
    DQmlMessageDialog m_messageBoxController;
    QQmlComponent *m_pInterfaceComponent = nullptr;
    QPointer<MQmlInterface> m_pInterface;
    MModel *m_pModel = nullptr;
    MeterGaugeLocalization *m_pMeterGaugeValues = nullptr;
    VLocalUrlInterceptor m_urlInterceptor;
};
