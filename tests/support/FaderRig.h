#pragma once

#include "FakeHardwareNode.h"
#include "RecordingProtocol.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Transforms/TTransform.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidget.h"
#include "Widgets/WWidgetFactory.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <memory>

// Records the device text of every value a widget sends and whether it went
// as a position, answers whether the device takes subscriptions as the test
// says, and counts queries.
class LevelRecordingProtocol : public RecordingProtocol
{
public:
    bool send(TTransform *transform) override
    {
        QString text;
        transform->getData(text);
        sent.append(text);
        positions += isSendingPosition() ? 1 : 0;
        return true;
    }
    bool receive(TTransform *) override
    {
        ++queries;
        return true;
    }
    bool isSubscriptionSupported() override { return subscriptions; }

    QStringList sent;
    // How many of them were sent as positions.
    int positions = 0;
    int queries = 0;
    bool subscriptions = false;
};

// One level control (type "Slider") read from widget elements and a "range"
// attribute block, initialised like a panel control: a node with the
// recording protocol, the control's transform, and real QML items from the
// factory.
class FaderRig
{
public:
    using Keys = QList<QPair<QString, QString>>;
    struct Element
    {
        QString keyword;
        Keys keys;
    };

    explicit FaderRig(bool withWindow = false) : scene(withWindow), node(QStringLiteral("Mixer 1"))
    {
        auto *factory = new WWidgetFactory;
        factory->setContext(scene.engine()->rootContext());
        factory->setParent(scene.container());
        WDelegate::instance()->setFactory(factory);
        node.setProtocol(&protocol);
        control = std::make_unique<CControl>();
        control->setTitle(QStringLiteral("Level 3"));
        control->setType(QStringLiteral("Slider"));
    }

    ~FaderRig()
    {
        control.reset();
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Attribute keys of the "range" block (a missing "transform" leaves the
    // control without one).
    void build(const QList<Element> &elements, const Keys &range, bool withNode = true)
    {
        if (withNode)
            control->setNode(&node);
        QString block = QStringLiteral("range");
        for (const auto &entry : range) {
            QString key = entry.first;
            control->processAttributes(block, key, entry.second);
        }
        control->terminateAttributes(block);
        for (const Element &element : elements) {
            QString keyword = element.keyword;
            for (const auto &entry : element.keys) {
                QString key = entry.first;
                control->processWidget(keyword, key, entry.second);
            }
            control->terminateWidget(keyword);
        }
        control->init();
        for (WWidget *widget : control->getWidgets()) {
            if (widget)
                widget->setVisible(true);
        }
    }

    template <typename Widget> Widget *widget(const QString &keyword) const
    {
        return qobject_cast<Widget *>(control->findWidget(keyword));
    }

    static QQuickItem *item(WWidget *widget)
    {
        return widget ? qobject_cast<QQuickItem *>(widget->getWidget()) : nullptr;
    }

    // A device reply as the protocol routes it to the transform.
    void reply(const QString &text)
    {
        QString copy = text;
        control->getTransform()->replyData(copy);
    }

    static Keys range(const QString &minimum, const QString &maximum, const QString &step,
                      const QString &units = QStringLiteral("dB"))
    {
        return {{QStringLiteral("index1"), QStringLiteral("1")},
                {QStringLiteral("struct"), QStringLiteral("1")},
                {QStringLiteral("minimum"), minimum},
                {QStringLiteral("maximum"), maximum},
                {QStringLiteral("step"), step},
                {QStringLiteral("units"), units},
                {QStringLiteral("format"), QStringLiteral("nn.n")},
                {QStringLiteral("transform"), QStringLiteral("strV")}};
    }

    WidgetScene scene;
    FakeHardwareNode node;
    LevelRecordingProtocol protocol;
    std::unique_ptr<CControl> control;
};
