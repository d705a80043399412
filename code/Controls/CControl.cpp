/*
 * Gives a leaf control its widgets and its attribute block, both read from a panel file, and
 * carries it through init, polling, writing and editing. Reading sends each key to the widget
 * being read until its section ends; init() then links widgets to their targets, loads or shares a
 * transform, hands the transform and device protocol to the widgets, and polls once. Polling goes
 * through the transform and the node's protocol, and a counter of written messages tells whether a
 * visit really asked. Controls with the same node, title and type share one transform, tracked
 * both by the factory's control list and by the holders map below, so the last holder to go
 * deletes it.
 */
#include "Controls/CControl.h"

#include "Controls/CLog.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidget.h"
#include "Widgets/WWidgetFactory.h"
#include "Xml/XmlWriter.h"

#include <QDebug>
#include <QMultiHash>
#include <QSet>

namespace {
// Every control that holds a transform, by transform. A shared transform
// lives as long as one of them holds it, and always points at the attribute
// block of a control that is still there.
QMultiHash<TTransform *, CControl *> &transformHolders()
{
    // A multi-hash because several controls may hold the same transform; loadTransform() adds this
    // control's entry and releaseTransform() removes it.
    static QMultiHash<TTransform *, CControl *> holders;
    return holders;
}

// Link values below this one link widgets of one control, values above it
// widgets anywhere under the parent; the value itself links nothing.
constexpr unsigned int PeerLinkBase = 32768;
} // namespace

// Each control takes a fresh id from the delegate, and its attribute block learns which control
// owns it.
CControl::CControl() : QObject(nullptr), m_id(WDelegate::instance()->getNewID())
{
    m_attributes.setControl(this);
}

CControl::~CControl()
{
    // The transform is released first, so the factory list and any shared transform stop referring
    // to this control before its widgets are cut loose.
    releaseTransform();
    // Widgets that outlive their control (its QML items were not released)
    // must not keep calling back into it.
    for (WWidget *widget : m_widgets) {
        // m_widgets may hold null entries; liveWidgets() filters them the same way.
        if (widget)
            widget->setParent(static_cast<CControl *>(nullptr));
    }
}

// --- Reading ---------------------------------------------------------------------

void CControl::setFunction(const QString &section)
{
    // A "Scene" section makes this a composite of type "Panels" and a "Panel" section one of type
    // "Controls"; any other section keeps the current type and title and is only recorded.
    if (section == QLatin1String("Scene")) {
        m_type = QStringLiteral("Panels");
        m_title = QStringLiteral("Scene");
    } else if (section == QLatin1String("Panel")) {
        m_type = QStringLiteral("Controls");
        m_title = QStringLiteral("Panel");
    }
    m_section = section;
}

bool CControl::processWidget(QString &keyword, QString &key, const QString &value)
{
    // While a widget is being read, every key goes to it and the keyword is ignored, until
    // terminateWidget() closes it.
    if (m_pWidgetBeingRead)
        return m_pWidgetBeingRead->process(key, value);

    WWidgetFactory *factory = WDelegate::instance()->getFactory();
    if (!factory)
        return false;
    // An unknown keyword returns false and leaves no widget being read, so the next key of the
    // section tries the factory again.
    WWidget *widget = factory->getWidget(keyword);
    if (!widget)
        return false;

    // Set before the first key is processed, so the following keys of the same section reach this
    // widget.
    m_pWidgetBeingRead = widget;
    widget->setNode(m_pNode);
    widget->setParent(this);
    widget->load(factory->getParent());
    widget->setType(keyword);
    return widget->process(key, value);
}

void CControl::terminateWidget(const QString &keyword)
{
    if (!m_pWidgetBeingRead)
        return;
    // The widget joins m_widgets only when its section closes, so one whose section never ends is
    // never added.
    m_pWidgetBeingRead->setType(keyword);
    addWidget(m_pWidgetBeingRead);
    m_pWidgetBeingRead = nullptr;
    // The widget has all its keys: its item may lay itself out now.
    if (WWidgetFactory *factory = WDelegate::instance()->getFactory())
        factory->finishWidget();
}

void CControl::addWidget(WWidget *widget)
{
    if (widget)
        m_widgets.append(widget);
}

void CControl::processAttributes(QString &keyword, QString &key, const QString &value)
{
    m_attributes.process(keyword, key, value);
}

void CControl::terminateAttributes(const QString &keyword)
{
    m_attributes.terminate(keyword);
}

// --- Life cycle --------------------------------------------------------------------

QList<WWidget *> CControl::liveWidgets() const
{
    // A snapshot without null entries, which every loop below iterates.
    QList<WWidget *> widgets;
    widgets.reserve(m_widgets.size());
    for (WWidget *widget : m_widgets) {
        if (widget)
            widgets.append(widget);
    }
    return widgets;
}

void CControl::init()
{
    const QList<WWidget *> widgets = liveWidgets();

    // Links inside this control.
    for (WWidget *widget : widgets) {
        // Widgets with id 0 are skipped; a link below PeerLinkBase is looked up in this control
        // only, so link 12 binds to this control's widget with id 12.
        if (widget->getID() == 0 || widget->getLink() >= PeerLinkBase)
            continue;
        WWidget *target = CControl::findWidget(widget->getLink());
        // A widget that names itself is not linked.
        if (target && target != widget)
            widget->setLink(target);
    }

    if (m_pParent) {
        // Links to widgets anywhere under the parent.
        for (WWidget *widget : widgets) {
            // A link above PeerLinkBase, such as 32769, is looked up by the parent across
            // everything under it; PeerLinkBase itself fails both tests and links nothing.
            if (widget->getID() == 0 || widget->getLink() <= PeerLinkBase)
                continue;
            WWidget *target = m_pParent->findWidget(widget->getLink());
            if (target && target != widget)
                widget->setLink(target);
        }
        // A widget whose id is a control's id holds that control (drop sites).
        for (WWidget *widget : widgets) {
            if (widget->getID() == 0)
                continue;
            // A widget whose id equals some control's id under the parent holds that control as
            // its child.
            if (CControl *control = m_pParent->findControl(widget->getID()))
                widget->setChild(control);
        }
    }

    // Order matters: the transform is loaded and handed to the widgets before the protocol, and
    // getState() needs the transform, or loadControlState() returns without asking; widgets update
    // only after that first poll.
    configureAttributes();
    configureProtocol();
    getState();
    for (WWidget *widget : liveWidgets())
        widget->initialUpdate();
}

void CControl::configureAttributes()
{
    // The transform may still be null here, and the widgets then receive null.
    loadTransform();
    for (WWidget *widget : liveWidgets()) {
        widget->setTransform(m_pTransform);
        widget->configure(&m_attributes);
    }
}

void CControl::configureProtocol()
{
    // Without a node the widgets get no protocol and are not shown by this step.
    if (!m_pNode)
        return;
    for (WWidget *widget : liveWidgets()) {
        widget->setProtocol(m_pNode->getProtocol());
        widget->showWidget();
    }
}

void CControl::term()
{
    // The widgets' items are deleted by the event loop, not at once; the list is cleared so no
    // later loop reaches these widgets.
    if (m_pNode)
        m_pNode->setInPanel(false);
    for (WWidget *widget : liveWidgets()) {
        widget->disconnectNodeSignalSlots();
        if (QObject *item = widget->getWidget())
            item->deleteLater();
    }
    m_widgets.clear();
    m_pWidgetBeingRead = nullptr;
}

void CControl::clearControls()
{
    term();
    // Also drops this control from the factory's list; the transform reference itself is kept.
    TTransformFactory().removeControlFromList(this);
}

bool CControl::getState()
{
    // Reset on every visit, so lastVisitQueried() speaks only of this visit; a control that must
    // not be polled or polls by its own timers still reports success.
    m_lastVisitQueried = false;
    if (m_attributes.getDoNotPoll() || asksByItsOwnTimers())
        return true;
    return loadControlState();
}

bool CControl::mayQueryOnNextVisit() const
{
    // The same gates as loadControlState(), without using up the countdown.
    if (m_attributes.getDoNotPoll() || asksByItsOwnTimers() || !m_pTransform || !m_pNode)
        return false;
    if (!m_pNode->getProtocol() || m_pTransform->getIsPollingBlocked())
        return false;
    return m_pTransform->mayPollOnNextCheck();
}

// A level meter asks for its level at its own rate, and only while it is
// shown: the walk would ask it a second time.
bool CControl::asksByItsOwnTimers() const
{
    // Only the level structure asks by its own timers.
    return m_attributes.getStruct() == CAttributes::LevelStructure;
}

PProtocol *CControl::getPollingDevice() const
{
    return m_pNode ? m_pNode->getProtocol() : nullptr;
}

bool CControl::loadControlState()
{
    // The return value is always true and says nothing about a query; m_lastVisitQueried does.
    if (!m_pTransform || !m_pNode)
        return true;
    PProtocol *protocol = m_pNode->getProtocol();
    if (!protocol || m_pTransform->getIsPollingBlocked())
        return true;
    // A control queries on its first visit, and its first visit is the first
    // one on which the device can be reached: the visit at start-up comes
    // before the panel is online, and a device may come back after a while.
    const bool reachable = protocol->getInterfaceStatus();
    // A poll missed while the device was unreachable is brought forward to this visit once the
    // interface reports it reachable.
    if (reachable && m_pTransform->getPollMissed())
        m_pTransform->pollOnNextVisit();
    // A subscribed value, among others, is not asked for although its turn came.
    const quint64 written = protocol->getMessagesWritten();
    // A poll is marked missed only when it was due, receive() refused it and the device was
    // unreachable; a refusal while reachable is not marked.
    if (m_pTransform->isTimeToPoll() && !protocol->receive(m_pTransform) && !reachable)
        m_pTransform->setPollMissed();
    m_lastVisitQueried = protocol->getMessagesWritten() != written;
    return true;
}

// --- Writing -----------------------------------------------------------------------

bool CControl::write(XmlWriter *writer)
{
    if (!writer)
        return false;
    // The node fields are written only when there is a node; widgets go under the "widget"
    // property and the attribute block under "attributes". False only for a null writer.
    writer->openSection(QStringLiteral("Control"), m_title, m_type);
    if (m_pNode) {
        writer->writeValue(QStringLiteral("block"), m_pNode->getLabel());
        writer->writeValue(QStringLiteral("nodeID"), m_pNode->getNodeID());
        writer->writeValue(QStringLiteral("nodeCategory"), m_pNode->getNodeCategory());
        writer->writeValue(QStringLiteral("connection"), m_pNode->getChassisNodeIDString());
    }
    writer->writeValue(QStringLiteral("id"), m_id);
    writer->openSection(QStringLiteral("Property"), QStringLiteral("widget"));
    for (WWidget *widget : liveWidgets())
        widget->write(writer);
    writer->closeSection(QStringLiteral("Property"));
    writer->openSection(QStringLiteral("Property"), QStringLiteral("attributes"));
    m_attributes.write(writer);
    writer->closeSection(QStringLiteral("Property"));
    writer->closeSection(QStringLiteral("Control"));
    return true;
}

// --- Geometry ------------------------------------------------------------------------

QRectF CControl::getBounds()
{
    // QRectF::united() ignores a null rectangle, so this is the union of the widget bounds, and a
    // null rectangle when there are none.
    QRectF bounds;
    for (WWidget *widget : liveWidgets())
        bounds = bounds.united(widget->getWidgetBounds());
    return bounds;
}

void CControl::setVisible(bool visible)
{
    for (WWidget *widget : liveWidgets())
        widget->setVisible(visible);
}

void CControl::scaleControl(float factor, float, bool multiply)
{
    for (WWidget *widget : liveWidgets())
        widget->scale(factor, multiply);
}

void CControl::offsetControl(QPointF offset)
{
    // A control placed in a drop site ignores offsets; moveControl() moves it regardless.
    if (m_pDropSite)
        return;
    moveControl(offset);
}

void CControl::moveControl(QPointF offset)
{
    for (WWidget *widget : liveWidgets())
        widget->offset(offset);
}

bool CControl::centerHorizontal(const QString &type, float width)
{
    if (type != m_type)
        return false;
    const QRectF bounds = getBounds();
    // Makes the left and right margins equal: width 800 with bounds 100 to 300 shifts by (800 -
    // 300 - 100) / 2 = 200, giving 300 to 500 with 300 on each side.
    offsetControl(QPointF((width - bounds.right() - bounds.left()) * 0.5, 0.0));
    return true;
}

// --- Links -----------------------------------------------------------------------------

void CControl::link(linkphase phase)
{
    // A control whose link ring was refused never links its transform.
    if (m_pTransform && !m_linkRefused)
        m_pTransform->link(int(phase));
}

TTransform *CControl::nextLinkedTransform(const TTransform *transform)
{
    // The next transform in a chain is the transform link held by the attribute block that the
    // transform points at.
    CAttributes *attributes = transform ? transform->getAttributes() : nullptr;
    return attributes ? attributes->getTransformLink() : nullptr;
}

bool CControl::isOnLinkRing() const
{
    if (!m_pTransform)
        return false;
    // Each transform is seen once, so the walk ends even on a ring this control only leads into: A
    // to B to C to B returns false for A.
    QSet<const TTransform *> seen;
    for (TTransform *next = nextLinkedTransform(m_pTransform); next; next = nextLinkedTransform(next)) {
        if (next == m_pTransform)
            return true;
        if (seen.contains(next))
            return false; // a ring further on, which this control only leads into
        seen.insert(next);
    }
    return false;
}

void CControl::refuseLinkRing()
{
    if (m_linkRefused)
        return;
    // The flag makes the warning appear once per control.
    m_linkRefused = true;
    qCWarning(lcControls).nospace().noquote()
        << "Control \"" << m_title << "\" (id " << m_id << "): its \"link\" " << m_attributes.getLink()
        << " leads back to itself; the link is refused";
}

// --- Searching ----------------------------------------------------------------------------

WWidget *CControl::findWidget(unsigned int id)
{
    for (WWidget *widget : liveWidgets()) {
        if (widget->getID() == id)
            return widget;
    }
    return nullptr;
}

WWidget *CControl::findWidget(const QString &keyword)
{
    for (WWidget *widget : liveWidgets()) {
        if (widget->isWidget(keyword))
            return widget;
    }
    return nullptr;
}

CControl *CControl::findControl(QString title)
{
    // A leaf matches only its own title, id or address.
    return title == m_title ? this : nullptr;
}

CControl *CControl::findControl(unsigned int id)
{
    // Id 0 never matches, so an unnumbered lookup finds no control.
    if (id == 0)
        return nullptr;
    return m_id == id ? this : nullptr;
}

bool CControl::findControl(CControl *control)
{
    return control == this;
}

CControl *CControl::getRoot()
{
    CControl *control = this;
    while (control->m_pParent)
        control = control->m_pParent;
    return control;
}

QString CControl::getPath(CControl *control)
{
    return control == this ? m_title : QString();
}

QString CControl::getPartialPath() const
{
    // The root, having no parent, is named ".." in a path.
    return m_pParent ? m_title : QStringLiteral("..");
}

bool CControl::consumePathPart(QString &path)
{
    // Parts are split at backslashes: for a control titled "Mix", the path "Mix\Fader" becomes
    // "Fader" and "Mix" becomes empty; a mismatch leaves the path as it was and returns false.
    const int slash = int(path.indexOf(QLatin1Char('\\')));
    const QString part = slash < 0 ? path : path.left(slash);
    if (part != getPartialPath())
        return false;
    path = slash < 0 ? QString() : path.mid(slash + 1);
    // Only this control's own widgets: a composite shows its children itself.
    CControl::setVisible(true);
    return true;
}

bool CControl::setActiveControl(QString &path)
{
    return consumePathPart(path);
}

bool CControl::setActiveControl(const QString &, const QString &)
{
    return false;
}

CControl *CControl::getActiveControl(const QString &)
{
    return nullptr;
}

int CControl::getActiveCount()
{
    // A leaf counts as one active control only when it has a transform.
    return m_pTransform ? 1 : 0;
}

bool CControl::validTitle(const QString &title, CControl *)
{
    // The parent decides whether a title is valid; without a parent every title is refused.
    return m_pParent ? m_pParent->validTitle(title, this) : false;
}

// --- Children: a leaf has none ----------------------------------------------------------------

void CControl::addControl(CControl *) {}
void CControl::removeControl(CControl *, bool) {}

CControl *CControl::loadControl(HNode *, HNode *, QString, QPointF)
{
    return nullptr;
}

CControl *CControl::readControl(HNode *, QByteArray &)
{
    return nullptr;
}

CControl *CControl::loadGraphic(QString, QPointF)
{
    return nullptr;
}

CControl *CControl::loadLink(CControl *, QPointF)
{
    return nullptr;
}

void CControl::buildModel(QStandardItem *, QTreeView *) {}

// --- Node and model --------------------------------------------------------------------------

void CControl::setNode(HNode *node)
{
    m_pNode = node;
}

void CControl::setModel(MPanelHost *model)
{
    m_pModel = model;
}

QString CControl::getLabel() const
{
    return m_pNode ? m_pNode->getLabel() : QString();
}

void CControl::updateMinimumWidthAndHeight(int width, int height)
{
    // The minimum only grows; resize() uses it as a floor.
    if (width > m_minimumWidth)
        m_minimumWidth = width;
    if (height > m_minimumHeight)
        m_minimumHeight = height;
}

// --- Transform ------------------------------------------------------------------------------

void CControl::loadTransform()
{
    // Nothing happens when a transform is already held or the attributes name none.
    if (m_pTransform || m_attributes.getTransform().isEmpty())
        return;

    bool newNeeded = true;
    TTransformFactory factory;
    const QList<CControl *> owners = factory.getControlList();
    for (CControl *owner : owners) {
        // A transform is shared with a listed control that has the same node, title and type; when
        // several match, the last one wins.
        if (owner->getNode() != m_pNode || owner->getTitle() != m_title || owner->getType() != m_type)
            continue;
        m_pTransform = owner->getTransform();
        newNeeded = !m_pTransform;
        // A node with several channels gives every control its own transform.
        if (m_pNode && m_pNode->getIsNodeWithMultipleChannels())
            newNeeded = true;
    }

    if (newNeeded) {
        QString name = m_attributes.getTransform();
        m_pTransform = factory.getTransform(name);
    }
    if (!m_pTransform)
        return;

    // Even a shared transform is pointed at this control's attribute block and node, so it follows
    // the control that loaded it last.
    m_pTransform->incrementReference();
    m_transformReferenced = true;
    transformHolders().insert(m_pTransform, this);
    m_pTransform->setAttributes(&m_attributes);
    m_pTransform->setNode(m_pNode);
    m_pTransform->init();
    // Only a control that made a new transform joins the factory list, so later controls with the
    // same node, title and type find it there.
    if (newNeeded)
        factory.updateControlList(this);
}

void CControl::incrementTransformReferenceCount()
{
    if (!m_pTransform)
        return;
    // The transform is made active on every call, even when the reference is already taken.
    m_pTransform->setTransformActive(true);
    // One reference per control: taking a control twice must not keep its
    // transform alive for ever.
    if (m_transformReferenced)
        return;
    m_pTransform->incrementReference();
    m_transformReferenced = true;
}

void CControl::decrementTransformReferenceCount()
{
    if (!m_pTransform || !m_transformReferenced)
        return;
    m_pTransform->decrementReference();
    m_transformReferenced = false;
    // At zero references the control leaves the factory list and the transform is deactivated, but
    // it is not deleted and m_pTransform still points at it.
    if (m_pTransform->getReferenceCount() <= 0) {
        TTransformFactory().removeControlFromList(this);
        m_pTransform->setTransformActive(false);
    }
}

void CControl::releaseTransform()
{
    TTransformFactory factory;
    // The factory's list must never keep a control that is gone.
    while (factory.removeControlFromList(this)) {
    }
    if (!m_pTransform)
        return;

    TTransform *transform = m_pTransform;
    m_pTransform = nullptr;
    transformHolders().remove(transform, this);
    // The last holder deletes the transform later without decrementing it; otherwise this
    // control's reference is dropped and the transform is handed another holder's attribute block.
    const QList<CControl *> others = transformHolders().values(transform);
    if (others.isEmpty()) {
        transform->deleteLater();
        return;
    }
    if (m_transformReferenced)
        transform->decrementReference();
    m_transformReferenced = false;
    // A shared transform must not keep pointing at this control's block.
    if (transform->getAttributes() == &m_attributes)
        transform->setAttributes(others.first()->getAttributes());
}

// --- Drop sites and properties ------------------------------------------------------------------

bool CControl::enableProperties()
{
    // True when any widget has properties; setProperties() fills only the first such widget.
    for (WWidget *widget : liveWidgets()) {
        if (widget->hasProperties())
            return true;
    }
    return false;
}

void CControl::setProperties()
{
    for (WWidget *widget : liveWidgets()) {
        if (widget->hasProperties()) {
            widget->setProperties(&m_attributes);
            return;
        }
    }
}

QString CControl::getToolTip()
{
    for (WWidget *widget : liveWidgets()) {
        if (widget->hasAttributes())
            return widget->getPropertiesTitle();
    }
    return QString();
}

void CControl::setDropSiteVisible(bool visible)
{
    if (!m_pDropSite)
        return;
    // Looks up the drop site control's "dropsite" widget and sets its enableDrop property.
    if (WWidget *dropSite = m_pDropSite->findWidget(QStringLiteral("dropsite")))
        dropSite->setProperty("enableDrop", visible);
}

// --- Rarely used ------------------------------------------------------------------------------------

QString CControl::getData(dataParam param)
{
    // The bounds are computed for every parameter, even the title; a parameter not listed returns
    // "-".
    const QRectF bounds = getBounds();
    switch (param) {
    case DataTitle:
        return m_title;
    case DataLabel:
        return getLabel();
    case DataType:
        return m_type;
    case DataX:
        return QString::number(int(bounds.x()));
    case DataY:
        return QString::number(int(bounds.y()));
    case DataWidth:
        return QString::number(int(bounds.width()));
    case DataHeight:
        return QString::number(int(bounds.height()));
    }
    return QStringLiteral("-");
}

void CControl::setData(dataParam param, QString value)
{
    if (param == DataTitle) {
        for (WWidget *widget : liveWidgets())
            widget->setTitle(value);
    } else if (param == DataX) {
        // Moves by the difference: X "150" with a left edge of 100 offsets by 50, through
        // offsetControl(), so a control in a drop site stays put; other parameters are ignored.
        offsetControl(QPointF(value.toInt() - getBounds().left(), 0.0));
    } else if (param == DataY) {
        offsetControl(QPointF(0.0, value.toInt() - getBounds().top()));
    }
}

void CControl::autoResize(QRectF bounds)
{
    for (WWidget *widget : liveWidgets())
        widget->autoResize(bounds);
}

void CControl::resize(QRectF bounds)
{
    // Too small a size is raised to the minimum: a minimum width of 40 turns a request of 25 into
    // 40. Each widget receives the new bounds and the current ones.
    if (bounds.height() < m_minimumHeight)
        bounds.setHeight(m_minimumHeight);
    if (bounds.width() < m_minimumWidth)
        bounds.setWidth(m_minimumWidth);
    const QRectF current = getBounds();
    for (WWidget *widget : liveWidgets())
        widget->resize(bounds, current);
}

void CControl::reshape(QPointF point, int handle, bool done)
{
    for (WWidget *widget : liveWidgets())
        widget->reshape(point, handle, done);
}

void CControl::connectModelSignalSlots(MPanelHost *model)
{
    for (WWidget *widget : liveWidgets())
        widget->connectModelSignalSlots(model);
}

void CControl::trace()
{
    qCDebug(lcControls).nospace() << "Control \"" << m_title << "\" type " << m_type << " id " << m_id;
    for (WWidget *widget : liveWidgets())
        widget->trace();
}

void CControl::traceLinks()
{
    qCDebug(lcControls).nospace() << "Control \"" << m_title << "\" type " << m_type;
    // Lists each widget's type, id and link value, to follow how init() bound them.
    for (WWidget *widget : liveWidgets())
        qCDebug(lcControls).nospace()
            << "  widget " << widget->getType() << " id " << widget->getID() << " link " << widget->getLink();
}
