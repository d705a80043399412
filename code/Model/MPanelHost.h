#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class CCanvas;
class MProject;

// What the layers below the model (controls, canvas, widgets, panel reader,
// hardware nodes, protocols) may ask of the model that hosts the open panel.
// They hold the model through this interface only and never depend on the
// model's class; MModel implements it, and tests can put a stand-in in its
// place.
class MPanelHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // What the panel is read into.
    virtual MProject *getProject() const = 0;
    virtual CCanvas *getCanvas() const = 0;
    virtual void setFileVersion(QString version) = 0;

    // The current look, and applying a skin or accent name to the controls.
    virtual QString getSkin() const = 0;
    virtual QString getAccent() const = 0;
    virtual bool skinControls(QString name) = 0;
    virtual void updateSkin() = 0;

    // Shows the panel at a control-tree path; false when there is none.
    virtual bool selectPanel(QString const &path) = 0;

    // A property of the QML interface object, and the connection indicator
    // image chosen last (empty before the first one).
    virtual QVariant getInterfaceProperty(char const *name) const = 0;
    virtual QString getConnectionIndicatorPath() const = 0;

    // True while no device may be polled at all (receive mode): the meters,
    // which keep their own rates, ask before every request.
    virtual bool isPollingHeld() const { return false; }

signals:
    // Asks the QML canvas to reload or reset itself.
    void reloadCanvas();
    void resetCanvas();
    // The connection indicator image changed.
    void changedStatusIndicator();

public slots:
    // A transport connected or lost its connection.
    virtual void interfaceStatusChanged(bool isConnected) = 0;
};
