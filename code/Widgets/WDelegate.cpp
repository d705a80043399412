#include "Widgets/WDelegate.h"

#include "Widgets/WWidgetFactory.h"

#include <QDateTime>

WDelegate *WDelegate::instance()
{
    static WDelegate delegate;
    return &delegate;
}

void WDelegate::resetInstance()
{
    WDelegate *delegate = instance();
    delegate->setFactory(nullptr);
    delegate->m_path.clear();
    delegate->m_scale = 1.0f;
    delegate->m_aspect = 0.0f;
    delegate->m_pMainWindow.clear();
}

WDelegate::WDelegate()
    // Seeded from the clock so that ids of one run rarely meet those of another.
    : m_idCounter(static_cast<unsigned int>(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu))
{
}

WDelegate::~WDelegate()
{
    delete m_pFactory;
}

void WDelegate::setFactory(WWidgetFactory *factory)
{
    if (factory == m_pFactory)
        return;
    delete m_pFactory;
    m_pFactory = factory;
}
