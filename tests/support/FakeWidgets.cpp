/*
 * Records each step a widget goes through as a string in calls. Most steps are passed on to
 * WWidget, while configure, initialUpdate, setChild and disconnect are only recorded. The factory
 * makes a recording widget only for keywords listed in keywords and keeps every widget it made in
 * made.
 */
#include "FakeWidgets.h"

#include "Controls/CControl.h"

void RecordingWidget::configure(CAttributes *attributes)
{
    configured = attributes;
    calls << QStringLiteral("configure");
}

void RecordingWidget::initialUpdate()
{
    calls << QStringLiteral("initialUpdate");
}

void RecordingWidget::load(QQuickItem *parent)
{
    calls << QStringLiteral("load");
    WWidget::load(parent);
}

bool RecordingWidget::process(QString &key, const QString &value)
{
    // Recorded before the base call, so the entry shows the key as it was passed in.
    calls << QStringLiteral("process:%1=%2").arg(key, value);
    return WWidget::process(key, value);
}

void RecordingWidget::setChild(CControl *control)
{
    child = control;
    calls << QStringLiteral("setChild:%1").arg(control ? control->getTitle() : QString());
}

void RecordingWidget::setParent(CControl *control)
{
    calls << QStringLiteral("setParent");
    WWidget::setParent(control);
}

void RecordingWidget::setNode(HNode *node)
{
    calls << QStringLiteral("setNode");
    WWidget::setNode(node);
}

void RecordingWidget::setTransform(TTransform *transform)
{
    calls << QStringLiteral("setTransform");
    WWidget::setTransform(transform);
}

void RecordingWidget::disconnectNodeSignalSlots()
{
    calls << QStringLiteral("disconnect");
}

FakeWidgetFactory::FakeWidgetFactory() : m_scene(std::make_unique<QQuickItem>()) {}

FakeWidgetFactory::~FakeWidgetFactory() = default;

WWidget *FakeWidgetFactory::getWidget(QString &keyword)
{
    // Unlisted keywords yield null, so the caller gets no widget for them.
    if (!keywords.contains(keyword))
        return nullptr;
    // Each widget gets a fresh item under the factory's scene item, which the factory owns, so the
    // items go when the factory is destroyed.
    auto *item = new QQuickItem(m_scene.get());
    auto *widget = new RecordingWidget(item);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setWidget(item);
    widget->initialize();
    made.append(widget);
    return widget;
}
