#include "Widgets/WWidgetFactory.h"

#include "Widgets/WWidget.h"

#include <QQuickItem>

WWidgetFactory::WWidgetFactory() = default;

WWidgetFactory::~WWidgetFactory() = default;

// The keyword table and the QML loading come with the widget classes and
// their QML files; until then no keyword yields a widget.
WWidget *WWidgetFactory::getWidget(QString &)
{
    return nullptr;
}

void WWidgetFactory::setParent(QObject *item)
{
    m_pParent = qobject_cast<QQuickItem *>(item);
}

QQuickItem *WWidgetFactory::getParent()
{
    return m_pParent;
}

QQmlContext *WWidgetFactory::getContext()
{
    return m_pContext;
}

MModel *WWidgetFactory::getModel()
{
    return m_pModel;
}

WWidget *WWidgetFactory::loadWidget(QString)
{
    return nullptr;
}

QQuickItem *WWidgetFactory::loadQuickItem(QString)
{
    return nullptr;
}
