#pragma once

#include "Model/MPanelHost.h"

#include <QList>
#include <QObject>
#include <QStringList>

// A stand-in for the model as the layers below it see it: it records, in
// order, every request and signal that reaches it ("skin Dark", "select
// path", "reloadCanvas", ...), answers with what a test gives it, and owns
// nothing.
class FakePanelHost : public MPanelHost
{
public:
    FakePanelHost()
    {
        QObject::connect(this, &MPanelHost::reloadCanvas, this,
                         [this] { calls << QStringLiteral("reloadCanvas"); });
        QObject::connect(this, &MPanelHost::resetCanvas, this,
                         [this] { calls << QStringLiteral("resetCanvas"); });
    }

    MProject *getProject() const override { return project; }
    CCanvas *getCanvas() const override { return canvas; }
    void setFileVersion(QString version) override { fileVersion = version; }
    QString getSkin() const override { return skin; }
    QString getAccent() const override { return accent; }
    bool skinControls(QString name) override
    {
        calls << QStringLiteral("skin ") + name;
        return true;
    }
    void updateSkin() override { calls << QStringLiteral("updateSkin"); }
    bool selectPanel(QString const &path) override
    {
        calls << QStringLiteral("select ") + path;
        return true;
    }
    QVariant getInterfaceProperty(char const *name) const override
    {
        return QLatin1String(name) == QLatin1String("connectInd") ? QVariant(connectIndicator) : QVariant();
    }
    QString getConnectionIndicatorPath() const override { return indicatorPath; }
    void interfaceStatusChanged(bool isConnected) override { statusChanges << isConnected; }

    MProject *project = nullptr;
    CCanvas *canvas = nullptr;
    QString skin = QStringLiteral("Light");
    QString accent = QStringLiteral("Blue");
    QString connectIndicator;
    QString indicatorPath;
    QString fileVersion;
    QStringList calls;
    QList<bool> statusChanges;
};
