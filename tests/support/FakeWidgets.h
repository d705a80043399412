#pragma once

#include "Widgets/WWidget.h"
#include "Widgets/WWidgetFactory.h"

#include <QList>
#include <QQuickItem>
#include <QStringList>

#include <memory>

// A widget that records the calls the control tree makes on it, in order.
// Its QML item is a plain QQuickItem (x, y, width, height, visible).
class RecordingWidget : public WWidget
{
    Q_OBJECT

public:
    using WWidget::WWidget;

    void configure(CAttributes *attributes) override;
    void initialUpdate() override;
    void load(QQuickItem *parent) override;
    bool process(QString &key, const QString &value) override;
    void setChild(CControl *control) override;
    void setParent(CControl *control) override;
    void setNode(HNode *node) override;
    void setTransform(TTransform *transform) override;
    void disconnectNodeSignalSlots() override;

    QStringList calls;
    CControl *child = nullptr;
    CAttributes *configured = nullptr;
};

// Makes a RecordingWidget for the keywords it knows, each inside its own item
// under one scene item that the factory owns.
class FakeWidgetFactory : public WWidgetFactory
{
public:
    FakeWidgetFactory();
    ~FakeWidgetFactory() override;

    WWidget *getWidget(QString &keyword) override;

    QStringList keywords{"label", "button", "slider", "dropsite", "bounds", "frame"};
    QList<RecordingWidget *> made;
    QQuickItem *scene() const { return m_scene.get(); }

private:
    std::unique_ptr<QQuickItem> m_scene;
};
