#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class CControl;

// The cadence at which the shown panel is polled: every tick asks the panel
// for its controls' state. While a device protocol sends, it pauses the
// polling; the pause holds the next tick a whole interval off and ends with
// it. The model owns it (as its child, so that the model's timer lookup finds
// the timer named "polling") and offers its operations under their own names.
class MPollingCadence : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 250;

    // The shown panel is asked anew whenever it is needed: it changes with
    // the page, and may be none.
    using ShownPanel = std::function<CControl *()>;

    explicit MPollingCadence(ShownPanel shownPanel, QObject *parent = nullptr);
    ~MPollingCadence() override;

    // The tick of every cadence made from now on: IntervalMs unless an
    // end-to-end test shortens it; 0 or less restores IntervalMs.
    static void setDefaultInterval(int ms);
    static int defaultInterval();

    // Starts the ticks (or stops them) and lets the panel poll (or not).
    void setPolling(bool polling);
    // Whether the shown panel may poll; a panel shown later takes it over.
    void setIsPollingEnabled(bool enabled);
    bool getIsPollingEnabled() const { return m_enabled; }
    // A device protocol's request: false pauses the polling and, while the
    // ticks run, moves the next one a whole interval away; true ends the pause.
    void setPollingEnable(bool enabled);
    QTimer *getPollingTimer() { return &m_timer; }

public slots:
    // One tick: the shown panel is asked for its state and may poll again.
    void doPolling();

private:
    CControl *shownPanel() const;

    ShownPanel m_shownPanel;
    QTimer m_timer;
    bool m_enabled = false;
};
