#include "Views/VQmlFrame.h"

#include "Model/MQmlInterface.h"
#include "Views/MeterGaugeLocalization.h"
#include "Views/VLog.h"
#include "Widgets/WWidgetTypes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QResizeEvent>
#include <QScreen>
#include <QtQml/qqml.h>

const char *const VQmlFrame::InterfaceFile = "qrc:/qml/QmlInterface.qml";

namespace {
const float NoScreenResolution = 72.0f;
}

VQmlFrame::VQmlFrame(QWindow *parent)
    : QQuickView(parent), m_pParentWindow(parent), m_pMeterGaugeValues(new MeterGaugeLocalization(nullptr))
{
    // The root item follows the view; resizeEvent sets it explicitly as well.
    setResizeMode(QQuickView::SizeRootObjectToView);
    if (QQmlEngine *qmlEngine = engine())
        qmlEngine->addUrlInterceptor(&m_urlInterceptor);
}

VQmlFrame::~VQmlFrame()
{
    // The scene goes first. The interface object, a child of the engine,
    // goes with the engine: no binding can read it after it is gone.
    setSource(QUrl());
    // The scene graph frees the textures of removed items on its next frame
    // only; run that frame now instead of leaving them behind with the window.
    releaseResources();
    if (isExposed()) {
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &update);
    }
    delete m_pInterfaceComponent;
    delete m_pMeterGaugeValues;
    if (QQmlEngine *qmlEngine = engine())
        qmlEngine->removeUrlInterceptor(&m_urlInterceptor);
}

void VQmlFrame::registerTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<MQmlInterface>("mqmlinterface", 1, 0, "MQmlInterface");
    WWidgetTypes::registerTypes();
}

void VQmlFrame::initialize(bool loadModelNow)
{
    QQmlEngine *qmlEngine = engine();
    if (!qmlEngine)
        return;
    registerTypes();
    loadQmlInterface(qmlEngine);
    if (loadModelNow)
        loadModel();
}

void VQmlFrame::loadQmlInterface(QQmlEngine *qmlEngine)
{
    if (!qmlEngine)
        return;
    if (m_pInterface) {
        qCWarning(lcViews) << "The QML interface object exists already";
        return;
    }
    delete m_pInterfaceComponent;
    m_pInterfaceComponent = new QQmlComponent(qmlEngine, QUrl(QString::fromLatin1(InterfaceFile)));
    dumpErrors(m_pInterfaceComponent);

    QObject *object = m_pInterfaceComponent->isReady() ? m_pInterfaceComponent->create(nullptr) : nullptr;
    m_pInterface = qobject_cast<MQmlInterface *>(object);
    if (object && !m_pInterface) {
        qCWarning(lcViews) << InterfaceFile << "does not make an MQmlInterface";
        delete object;
    }
    if (m_pInterface) {
        QQmlEngine::setObjectOwnership(m_pInterface.data(), QQmlEngine::CppOwnership);
        m_pInterface->setParent(qmlEngine);
    }

    if (QQmlContext *context = qmlEngine->rootContext()) {
        context->setContextProperty(QStringLiteral("intrf"), m_pInterface.data());
        context->setContextProperty(QStringLiteral("MeterGaugeLocalValue"), m_pMeterGaugeValues);
        context->setContextProperty(QStringLiteral("MsgBoxController"), &m_messageBoxController);
        if (m_pInterface)
            m_pInterface->setContext(context);
    }
}

void VQmlFrame::loadModel()
{
    if (m_pModel)
        emit modelLoadRequested();
}

void VQmlFrame::dumpErrors(QQmlComponent *component)
{
    if (!component || !component->isError())
        return;
    const QList<QQmlError> errors = component->errors();
    for (int index = 0; index < errors.size(); ++index)
        qCDebug(lcViews) << index << errors.at(index);
    qCDebug(lcViews) << "------------------------";
}

void VQmlFrame::setModel(MModel *model)
{
    m_pModel = model;
    if (!m_pInterface)
        return;
    // Null detaches the interface, so that nothing QML calls reaches a model
    // that is going away.
    if (model)
        m_pInterface->setModel(model);
    else
        m_pInterface->detachModel();
    m_pInterface->setFrameView(this);
}

void VQmlFrame::loadSetupMenu(QString items, QStringList commands)
{
    if (m_pInterface)
        m_pInterface->loadSetupMenu(items, commands);
}

float VQmlFrame::getScreenResolution()
{
    QScreen *viewScreen = screen();
    if (!viewScreen)
        return NoScreenResolution;
    return float(viewScreen->physicalDotsPerInch());
}

void VQmlFrame::updateView() {}

void VQmlFrame::resizeEvent(QResizeEvent *event)
{
    // One rescale of the panel for the new size, before the frame drawn at it.
    const QPointer<MQmlInterface> interface = m_pInterface;
    if (interface)
        interface->beginViewResize();
    if (QQuickItem *root = rootObject()) {
        root->setProperty("width", event->size().width());
        root->setProperty("height", event->size().height());
    }
    // The window's own handling keeps the content item and the renderer at
    // the new size (the view's would size the root again, from the window).
    QQuickWindow::resizeEvent(event);
    if (interface)
        interface->endViewResize();
}
