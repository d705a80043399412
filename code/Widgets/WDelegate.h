#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class WWidgetFactory;

// The process-wide holder of what every control and widget shares: the
// widget factory (owned), the path of the panel file being read, and the
// counter that hands out new control ids.
//
// One instance per process: instance() makes it on first use and it lives
// until the process ends; nothing else deletes it. A model hands it a factory
// and takes it back when the model goes.
class WDelegate
{
public:
    // The delegate, created on first use; never null.
    static WDelegate *instance();
    // Drops the factory and the panel state, as on first use (tests). The id
    // counter runs on, so ids stay unique for the whole process.
    static void resetInstance();

    // Takes ownership; a factory set before is deleted.
    void setFactory(WWidgetFactory *factory);
    WWidgetFactory *getFactory() const { return m_pFactory; }

    void setPath(const QString &path) { m_path = path; }
    QString getPath() const { return m_path; }

    // Adds one to the counter and returns it; the counter wraps at 2^32.
    unsigned int getNewID() { return ++m_idCounter; }

    void setScale(float scale) { m_scale = scale; }
    void setAspect(float aspect) { m_aspect = aspect; }
    void setMainWindow(QWidget *window) { m_pMainWindow = window; }
    QWidget *getMainWindow() const { return m_pMainWindow.data(); }

private:
    WDelegate();
    ~WDelegate();
    WDelegate(const WDelegate &) = delete;
    WDelegate &operator=(const WDelegate &) = delete;

    WWidgetFactory *m_pFactory = nullptr;
    QString m_path;
    float m_scale = 1.0f;
    QPointer<QWidget> m_pMainWindow;
    unsigned int m_idCounter = 0;
    float m_aspect = 0.0f;
};
