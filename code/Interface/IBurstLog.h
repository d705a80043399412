#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Counts an event that can come in floods (a datagram dropped, say) and has
// it reported once per window with the count of that window, instead of once
// per event. The window opens with the first event after a quiet time and
// closes after a fixed period, so an endless flood is still reported, once
// per period. What is counted when the object goes is reported then.
class IBurstLog : public QObject
{
    Q_OBJECT

public:
    using Reporter = std::function<void(int count)>;
    static constexpr int DefaultWindowMs = 1000;

    explicit IBurstLog(Reporter reporter, QObject *parent = nullptr);
    ~IBurstLog() override;

    // One more event; opens a window when none is open.
    void note();
    // Reports what the open window has counted, if anything, and closes it.
    void flush();
    int pending() const { return m_count; }
    // Test seam: the length of a window.
    void setWindow(int milliseconds) { m_window.setInterval(milliseconds); }

private:
    Reporter m_reporter;
    QTimer m_window;
    int m_count = 0;
};
