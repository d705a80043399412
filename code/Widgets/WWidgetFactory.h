#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

class MModel;
class QObject;
class QQmlComponent;
class QQmlContext;
class QQmlEngine;
class QQuickItem;
class WWidget;

// Turns a panel-file widget keyword into a live widget: loads the keyword's
// QML file from the built-in resources, creates its root item under the
// panel container item, finds the widget item named "widget" inside it and
// binds the two. Only built-in files are ever loaded. Each QML file is
// compiled once per engine: the factory keeps one component per file and
// creates every item of that kind from it.
class WWidgetFactory
{
public:
    WWidgetFactory();
    virtual ~WWidgetFactory();

    // The widget of the keyword (compared exactly), or null for a keyword
    // not in the table or when loading fails. The caller owns nothing: the
    // widget lives in the QML scene under the parent item.
    virtual WWidget *getWidget(QString &keyword);
    // Stores the object as the parent item when it is a QQuickItem, else null.
    virtual void setParent(QObject *item);
    virtual QQuickItem *getParent() const;
    virtual QQmlContext *getContext() const;
    virtual MModel *getModel() const;

    void setContext(QQmlContext *context);
    void setModel(MModel *model) { m_pModel = model; }

    // The QML file of a keyword ("qrc:/qmlcontrol/..."), empty when none.
    static QString pathForKeyword(const QString &keyword);

    WWidget *loadWidget(const QString &path);
    QQuickItem *loadQuickItem(const QString &path);

    // The component of a file for the engine, compiled on first use and kept
    // (it goes with the factory, or with the engine if that goes first).
    QQmlComponent *componentFor(QQmlEngine *engine, const QString &path);
    // How many files have a compiled component at hand.
    int componentCount() const;

private:
    void releaseComponents();

    QPointer<QQmlEngine> m_pEngine;
    QHash<QString, QPointer<QQmlComponent>> m_components;
    QPointer<QQuickItem> m_pParent;
    QPointer<QQmlContext> m_pContext;
    MModel *m_pModel = nullptr;
};
