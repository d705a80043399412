#include "Widgets/WDelegate.h"

#include "Widgets/WWidgetFactory.h"

#include <QDateTime>

WDelegate *WDelegate::s_instance = nullptr;

WDelegate *WDelegate::instance()
{
    if (!s_instance)
        s_instance = new WDelegate();
    return s_instance;
}

WDelegate::WDelegate()
    // Seeded from the clock so that ids of one run rarely meet those of another.
    : m_idCounter(static_cast<unsigned int>(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu))
{
}

WDelegate::~WDelegate()
{
    delete m_pFactory;
    if (s_instance == this)
        s_instance = nullptr;
}

void WDelegate::setFactory(WWidgetFactory *factory)
{
    if (factory == m_pFactory)
        return;
    delete m_pFactory;
    m_pFactory = factory;
}
