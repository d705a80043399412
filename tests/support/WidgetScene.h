#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class QObject;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class WWidget;
class WWidgetFactory;

// A real QML engine with the interface stand-in published as "intrf", the
// widget types registered, a panel container item and a widget factory that
// creates the control QML files under it. With a window the container is the
// window's content item, so that mouse events reach the QML files.
class WidgetScene
{
public:
    explicit WidgetScene(bool withWindow = false);
    ~WidgetScene();
    WidgetScene(const WidgetScene &) = delete;
    WidgetScene &operator=(const WidgetScene &) = delete;

    QQmlEngine *engine() const { return m_engine.get(); }
    QObject *interfaceObject() const { return m_interface.get(); }
    QQuickItem *container() const;
    QQuickWindow *window() const { return m_window.get(); }
    WWidgetFactory *factory() const { return m_factory.get(); }

    // The widget of a keyword, made by the factory; null when none.
    WWidget *create(const QString &keyword);
    // A root QML item made from a test fixture file (a path under tests/).
    QString fixturePath(const QString &relativePath) const;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_interface;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_container;
    std::unique_ptr<WWidgetFactory> m_factory;
};
