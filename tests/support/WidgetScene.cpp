#include "WidgetScene.h"

#include "Widgets/WWidget.h"
#include "Widgets/WWidgetFactory.h"
#include "Widgets/WWidgetTypes.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

WidgetScene::WidgetScene(bool withWindow) : m_engine(std::make_unique<QQmlEngine>())
{
    // Chosen once, before any scene makes items (a scene without a window
    // starts the scene graph too); a later choice is ignored with a warning.
    static const bool softwareChosen = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(softwareChosen);
    WWidgetTypes::registerTypes();

    QQmlComponent component(m_engine.get(), QUrl::fromLocalFile(fixturePath(
                                                QStringLiteral("support/fixtures/InterfaceStandIn.qml"))));
    // When the fixture fails to load, component.create() returns null and the errors are printed;
    // the scene still builds with "intrf" set to null.
    m_interface.reset(component.create());
    if (!m_interface)
        qWarning() << component.errors();
    m_engine->rootContext()->setContextProperty(QStringLiteral("intrf"), m_interface.get());

    if (withWindow) {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(400, 300);
    } else {
        m_container = std::make_unique<QQuickItem>();
    }

    m_factory = std::make_unique<WWidgetFactory>();
    m_factory->setContext(m_engine->rootContext());
    // container() reads m_window or m_container, so the factory has to be made after them.
    m_factory->setParent(container());
}

WidgetScene::~WidgetScene()
{
    // The items go before the engine that made them.
    m_factory.reset();
    m_container.reset();
    m_window.reset();
    m_engine->rootContext()->setContextProperty(QStringLiteral("intrf"), nullptr);
    m_interface.reset();
    m_engine.reset();
}

QQuickItem *WidgetScene::container() const
{
    return m_window ? m_window->contentItem() : m_container.get();
}

WWidget *WidgetScene::create(const QString &keyword)
{
    // A local copy is passed, so whatever getWidget does with its argument leaves the caller's
    // keyword untouched.
    QString name = keyword;
    return m_factory->getWidget(name);
}

QString WidgetScene::fixturePath(const QString &relativePath) const
{
    // The macro must expand to a string literal; "support/fixtures/InterfaceStandIn.qml" becomes
    // that folder, a slash, then the relative path.
    return QStringLiteral(VANTOR_TESTS_SOURCE_DIR) + QLatin1Char('/') + relativePath;
}
