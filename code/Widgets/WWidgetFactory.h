#pragma once

#include <QString>

class MModel;
class QObject;
class QQmlContext;
class QQuickItem;
class WWidget;

// Turns a panel-file widget keyword ("label", "button", "slider" ...) into a
// live widget: the keyword's QML file is created under the panel container
// item in the model's QML context, and the widget item named "widget" inside
// it is returned. The caller owns nothing: the widget lives in the QML scene.
class WWidgetFactory
{
public:
    WWidgetFactory();
    virtual ~WWidgetFactory();

    // The widget of the keyword (compared case-sensitively), or null for an
    // unknown keyword or a file that does not load.
    virtual WWidget *getWidget(QString &keyword);
    // Stores the object as the parent item when it is a QQuickItem, else null.
    virtual void setParent(QObject *item);
    virtual QQuickItem *getParent();
    virtual QQmlContext *getContext();
    virtual MModel *getModel();

    void setContext(QQmlContext *context) { m_pContext = context; }
    void setModel(MModel *model) { m_pModel = model; }

    WWidget *loadWidget(QString path);
    QQuickItem *loadQuickItem(QString path);

private:
    QQuickItem *m_pParent = nullptr;
    QQmlContext *m_pContext = nullptr;
    MModel *m_pModel = nullptr;
};
