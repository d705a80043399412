#pragma once

#include <QString>

class QWidget;
class WWidgetFactory;

// The process-wide holder of what every control and widget shares: the
// widget factory (owned), the path of the panel file being read, and the
// counter that hands out new control ids.
class WDelegate
{
public:
    // The delegate, created on first use; never null. Deleting it (the model
    // does so when it goes) makes the next call create a fresh one.
    static WDelegate *instance();

    virtual ~WDelegate();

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

protected:
    WDelegate();

private:
    WDelegate(const WDelegate &) = delete;
    WDelegate &operator=(const WDelegate &) = delete;

    WWidgetFactory *m_pFactory = nullptr;
    QString m_path;
    float m_scale = 1.0f;
    QWidget *m_pMainWindow = nullptr;
    unsigned int m_idCounter = 0;
    float m_aspect = 0.0f;

    static WDelegate *s_instance;
};
