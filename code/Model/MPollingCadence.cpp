/*
 * Polls the panel that the callback returns, using a repeating timer. Each timeout asks that panel
 * for its state and turns polling back on, so a pause made by setPollingEnable(false) lasts only
 * until the next tick. The enabled flag is kept here and passed to the current panel on every
 * change.
 */
#include "Model/MPollingCadence.h"

#include "Controls/CControl.h"
#include "Utilities/UDefaultTime.h"

MPollingCadence::MPollingCadence(ShownPanel shownPanel, QObject *parent)
    : QObject(parent), m_shownPanel(std::move(shownPanel)), m_timer(this)
{
    m_timer.setObjectName(QStringLiteral("polling"));
    // The interval is read once, when the object is built, so a later setDefaultInterval does not
    // change this timer.
    m_timer.setInterval(defaultInterval());
    QObject::connect(&m_timer, &QTimer::timeout, this, &MPollingCadence::doPolling);
}

MPollingCadence::~MPollingCadence() = default;

namespace {
UDefaultTime g_defaultTick(MPollingCadence::IntervalMs);
} // namespace

void MPollingCadence::setDefaultInterval(int ms)
{
    g_defaultTick.set(ms);
}

int MPollingCadence::defaultInterval()
{
    return g_defaultTick.get();
}

CControl *MPollingCadence::shownPanel() const
{
    // An empty callback counts as no panel shown.
    return m_shownPanel ? m_shownPanel() : nullptr;
}

void MPollingCadence::doPolling()
{
    if (CControl *panel = shownPanel())
        panel->getState();
    setIsPollingEnabled(true);
}

void MPollingCadence::setPolling(bool polling)
{
    if (polling)
        m_timer.start();
    else
        m_timer.stop();
    setIsPollingEnabled(polling);
}

void MPollingCadence::setIsPollingEnabled(bool enabled)
{
    m_enabled = enabled;
    if (CControl *panel = shownPanel())
        panel->setIsPollingEnabled(enabled);
}

void MPollingCadence::setPollingEnable(bool enabled)
{
    if (enabled) {
        setIsPollingEnabled(true);
        return;
    }
    setIsPollingEnabled(false);
    // Restarting an active timer puts its next timeout a whole interval from now.
    if (m_timer.isActive())
        m_timer.start();
}
