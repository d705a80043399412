#include "Widgets/WWidgetFactory.h"

#include "Widgets/WLog.h"
#include "Widgets/WWidget.h"

#include <QDebug>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

#include <utility>

namespace {

struct KeywordFile
{
    const char *keyword;
    const char *file;
    // What an item of the kind costs once built, without its texts, in units
    // of about 32 KB (see weightOfKeyword()).
    int weight;
};

// Panel-file widget keyword, the QML file of its control kind and its
// weight: what one item of the kind adds to the application's peak memory,
// measured with 2,000 items of the kind at 100x100 without text (240
// dialers, 1,100 meters, 1,600 combo selectors) in a Release build on an X
// display (Xvfb), over 32 KB, rounded up. A dialer adds 1.5 MB with the
// pictures of its keys, a meter 356 KB, a level button 213 KB, a combo
// selector 245 KB, a fader 91 KB; labels, bounds and text edits 12 KB. A
// combo selector weighs what it holds with its plate and its share of the
// room list on a panel of many: 463 and 673 at their size took about 430 KB
// each (Release under Xvfb), and the 673 a file may hold reached a first
// frame in 4.5 s. A text link at its size holds about 140 KB with its
// ring, picture and short text (3,593 of them took 650 MB, Release under
// Xvfb).
//
// Some kinds weigh more for the time they take to scale: a window resize
// scales every item of the panel again on the GUI thread, which then waits
// for the frame drawn at the new size. At their size side by side, the most
// items of a kind the weight admitted answered 20 resizes 100 ms apart
// (Release, Xvfb's software renderer) within 0.53 to 0.73 s for 188
// dialers, 0.37 to 0.64 s for 813 meters and 0.55 to 0.68 s for 4,595 panel
// links, and within 0.42 to 0.49 s for buttons, command buttons, regions,
// faders, level buttons and text links. With the weights below the most a
// file holds of each answered within 0.41 s in one sweep of every kind.
// Buttons, faders and meters weigh no more than the benchmark's mix of
// 2,000 controls allows (800 labels, 500 buttons, 400 faders and 300
// meters over ten pages), so those two are made cheap to scale instead
// (QmlButton.qml, MeterGauge.qml): over twelve runs each, the most buttons
// answered within 0.26 to 0.43 s and the most meters 0.35 to 0.48 s.
const KeywordFile keywordFiles[] = {
    {"bounds", "QmlBounds.qml", 1},
    {"button", "QmlButton.qml", 1},
    {"cmdbutton", "QmlCmdButton.qml", 2},
    {"dialer", "QmlDialer.qml", 85},
    {"droplist", "QmlDroplist.qml", 1},
    {"image", "QmlImage.qml", 2},
    {"frame", "QmlFrame.qml", 1},
    {"label", "QmlLabel.qml", 1},
    {"region", "QmlRegion.qml", 2},
    {"panellink", "QmlPanelLink.qml", 3},
    {"slider", "QmlFader.qml", 3},
    {"textedit", "QmlTextEdit.qml", 1},
    {"textlink", "QmlTextLink.qml", 5},
    {"activeroomcombo", "QmlActiveRoomCombo.qml", 2},
    {"roomselector", "QmlRoomSelector.qml", 2},
    {"comboselector", "QmlComboSelector.qml", 16},
    {"levelbutton", "QmlLevelButtons.qml", 9},
    {"meter", "QmlMeter.qml", 16},
    {"meterimage", "QmlMeterImage.qml", 1},
};

// Every widget of a panel file is looked up while it is read: the first
// letter first.
const KeywordFile *entryFor(const QString &keyword)
{
    if (keyword.isEmpty())
        return nullptr;
    const char16_t first = keyword.at(0).unicode();
    for (const KeywordFile &entry : keywordFiles) {
        if (char16_t(entry.keyword[0]) == first && keyword == QLatin1String(entry.keyword))
            return &entry;
    }
    return nullptr;
}

} // namespace

WWidgetFactory::WWidgetFactory() = default;

WWidgetFactory::~WWidgetFactory()
{
    releaseComponents();
}

void WWidgetFactory::releaseComponents()
{
    finishWidget();
    for (const QPointer<QQmlComponent> &component : qAsConst(m_components))
        delete component.data();
    m_components.clear();
}

QQmlComponent *WWidgetFactory::componentFor(QQmlEngine *engine, const QString &path)
{
    if (!engine)
        return nullptr;
    if (m_pEngine != engine) {
        releaseComponents();
        m_pEngine = engine;
    }
    QPointer<QQmlComponent> &component = m_components[path];
    if (!component) {
        // A child of the engine, so that it never outlives the engine it was
        // compiled for.
        component = new QQmlComponent(engine, QUrl(path), QQmlComponent::PreferSynchronous, engine);
    }
    return component.data();
}

int WWidgetFactory::componentCount() const
{
    int count = 0;
    for (const QPointer<QQmlComponent> &component : m_components)
        count += component ? 1 : 0;
    return count;
}

QString WWidgetFactory::pathForKeyword(const QString &keyword)
{
    const KeywordFile *entry = entryFor(keyword);
    return entry ? QStringLiteral("qrc:/qmlcontrol/") + QLatin1String(entry->file) : QString();
}

int WWidgetFactory::weightOfKeyword(const QString &keyword)
{
    const KeywordFile *entry = entryFor(keyword);
    return entry ? entry->weight : 0;
}

QStringList WWidgetFactory::keywords()
{
    QStringList list;
    for (const KeywordFile &entry : keywordFiles)
        list << QLatin1String(entry.keyword);
    return list;
}

std::optional<WTextPictures::Format> WWidgetFactory::shownTextFormat(const QString &keyword,
                                                                     const QString &key)
{
    struct ShownKey
    {
        QStringView keyword;
        QStringView key;
        WTextPictures::Format format;
    };
    // As each widget's process() shows its keys. The panel reader asks for
    // every key it reads: most are numbers, whose names no entry has.
    static constexpr ShownKey shownKeys[] = {
        {u"label", u"text", WTextPictures::Rich},       {u"panellink", u"text", WTextPictures::Auto},
        {u"button", u"title", WTextPictures::Auto},     {u"button", u"ontext", WTextPictures::Auto},
        {u"button", u"offtext", WTextPictures::Auto},   {u"button", u"partialText", WTextPictures::Auto},
        {u"cmdbutton", u"title", WTextPictures::Auto},  {u"textlink", u"text", WTextPictures::Auto},
        {u"levelbutton", u"text", WTextPictures::Auto}, {u"meter", u"text", WTextPictures::Plain},
        {u"meterimage", u"text", WTextPictures::Plain},
    };
    for (const ShownKey &shown : shownKeys) {
        if (key == shown.key && keyword == shown.keyword)
            return shown.format;
    }
    return std::nullopt;
}

WWidget *WWidgetFactory::getWidget(QString &keyword)
{
    const QString path = pathForKeyword(keyword);
    if (path.isEmpty())
        return nullptr;
    return loadWidget(path, m_deferCompletion && keyword == QLatin1String("label"));
}

void WWidgetFactory::setParent(QObject *item)
{
    m_pParent = qobject_cast<QQuickItem *>(item);
}

QQuickItem *WWidgetFactory::getParent() const
{
    return m_pParent.data();
}

QQmlContext *WWidgetFactory::getContext() const
{
    return m_pContext.data();
}

MPanelHost *WWidgetFactory::getModel() const
{
    return m_pModel;
}

void WWidgetFactory::setContext(QQmlContext *context)
{
    m_pContext = context;
}

void WWidgetFactory::setDeferCompletion(bool defer)
{
    m_deferCompletion = defer;
    if (!defer)
        finishWidget();
}

// The properties the QML file itself declares (after those of the item type
// it builds on): plain values, so reading them lays nothing out.
QVariantHash WWidgetFactory::declaredValues(QObject *object)
{
    QVariantHash values;
    const QMetaObject *meta = object->metaObject();
    const QMetaObject *base = meta->superClass();
    const int first = base ? base->propertyCount() : 0;
    for (int i = first; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable())
            values.insert(QString::fromLatin1(property.name()), property.read(object));
    }
    return values;
}

void WWidgetFactory::finishWidget()
{
    QPointer<QQmlComponent> component = std::exchange(m_pPendingComponent, nullptr);
    QPointer<QObject> object = std::exchange(m_pPendingObject, nullptr);
    const QVariantHash defaults = std::exchange(m_pendingDefaults, {});
    if (!component)
        return;
    const QVariantHash written = object ? declaredValues(object) : QVariantHash();
    component->completeCreate();
    if (!object)
        return;
    // On a complete item a written value replaces what a binding gave; here
    // the bindings are evaluated only now, so what was written goes back.
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (it.value() == defaults.value(it.key()))
            continue;
        const QByteArray name = it.key().toLatin1();
        if (object->property(name.constData()) != it.value())
            object->setProperty(name.constData(), it.value());
    }
}

WWidget *WWidgetFactory::loadWidget(const QString &path, bool deferCompletion)
{
    QQuickItem *item = loadQuickItem(path, deferCompletion);
    if (!item)
        return nullptr;

    auto *widget = item->findChild<WWidget *>(QStringLiteral("widget"), Qt::FindChildrenRecursively);
    if (!widget) {
        // Nothing would ever show or remove the item: do not leave it behind.
        qCWarning(lcWidgets) << "No widget item named \"widget\" in" << path;
        finishWidget();
        delete item;
        return nullptr;
    }
    widget->setWidget(item);
    widget->initialize();
    return widget;
}

QQuickItem *WWidgetFactory::loadQuickItem(const QString &path, bool deferCompletion)
{
    // One item at a time is left incomplete: the one before is done now.
    finishWidget();
    if (!m_pContext || !m_pParent) {
        qCDebug(lcWidgets) << "Context and parent not ready for creation of quick item "
                           << "at path: " << path;
        return nullptr;
    }
    QQmlEngine *engine = m_pContext->engine();
    if (!engine) {
        qCWarning(lcWidgets) << "QQmlEngine not available for loading of quick item at "
                             << "path: " << path;
        return nullptr;
    }

    QQmlComponent *component = componentFor(engine, path);
    QObject *object = nullptr;
    if (component->isReady())
        object = deferCompletion ? component->beginCreate(m_pContext) : component->create(m_pContext);
    if (object && deferCompletion) {
        m_pPendingComponent = component;
        m_pPendingObject = object;
        m_pendingDefaults = declaredValues(object);
    }

    if (component->isError()) {
        const QList<QQmlError> errors = component->errors();
        for (const QQmlError &error : errors)
            qCWarning(lcWidgets) << "Error loading QML at path: " << path
                                 << " Error message: " << error.toString();
        finishWidget();
        delete object;
        return nullptr;
    }
    if (!object && component->isLoading())
        qCWarning(lcWidgets) << "QML still loading at path: " << path;

    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qCWarning(lcWidgets) << "Creation of QML component yielded null at path: " << path;
        finishWidget();
        delete object;
        return nullptr;
    }

    // The panel container shows the item and owns it.
    item->setParent(m_pParent.data());
    item->setParentItem(m_pParent.data());
    return item;
}
