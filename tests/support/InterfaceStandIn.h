#pragma once

#include <QObject>
#include <QString>

// Stands in for the QML interface object: the properties the model reads and
// writes, with the interface file's initial values.
class InterfaceStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int maxControlHeight MEMBER maxControlHeight)
    Q_PROPERTY(double viewScale MEMBER viewScale)
    Q_PROPERTY(double pixelScale MEMBER pixelScale)
    Q_PROPERTY(int textSize MEMBER textSize)
    Q_PROPERTY(int pageCount MEMBER pageCount)
    Q_PROPERTY(int pageIndex MEMBER pageIndex)
    Q_PROPERTY(QString sceneTitle MEMBER sceneTitle)
    Q_PROPERTY(QString headerTitle MEMBER headerTitle)
    Q_PROPERTY(QString connectInd MEMBER connectInd)

public:
    int maxControlHeight = 340;
    double viewScale = 1.0;
    double pixelScale = 1.0;
    int textSize = 12;
    int pageCount = 1;
    int pageIndex = 0;
    QString sceneTitle;
    QString headerTitle;
    QString connectInd = QStringLiteral("../../images/skins/Light/indicator_red.png");
};
