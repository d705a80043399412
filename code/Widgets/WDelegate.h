#pragma once

#include <QString>

class QWidget;
class WWidgetFactory;

// The one process-wide delegate: it owns the widget factory, keeps the path
// of the panel file being read (widgets resolve their files against it) and
// hands out new control ids.
//
// Deleting the instance (the model does when it goes) resets the singleton,
// so a later instance() starts afresh instead of handing out a dead object.
class WDelegate
{
public:
    static WDelegate *instance();
    virtual ~WDelegate();

    // The delegate owns the factory from here on; a previous one is deleted.
    void setFactory(WWidgetFactory *factory);
    WWidgetFactory *getFactory() const { return m_pFactory; }

    void setPath(const QString &path) { m_path = path; }
    QString getPath() const { return m_path; }

    // Pre-increments the id counter (wrapping at 2^32) and returns it.
    unsigned int getNewID() { return ++m_idCounter; }

    void setScale(float scale) { m_scale = scale; }
    void setAspect(float aspect) { m_aspect = aspect; }
    void setMainWindow(QWidget *window) { m_pMainWindow = window; }

private:
    WDelegate();
    WDelegate(const WDelegate &) = delete;
    WDelegate &operator=(const WDelegate &) = delete;

    WWidgetFactory *m_pFactory = nullptr; // owned
    QString m_path;
    float m_scale = 1.0f;
    QWidget *m_pMainWindow = nullptr;
    unsigned int m_idCounter = 0;
    float m_aspect = 0.0f;

    static WDelegate *s_instance;
};
