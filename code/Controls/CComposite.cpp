/*
 * Holds an ordered list of child controls, with a set alongside it for membership, and passes
 * init, link, visibility, scaling, search and writing down the tree. Its children are built from a
 * panel file: the file is read and counted in full by XPanelRecord first, then replayed through
 * XControlHandler into this composite. getState runs a polling walk over the children. A child
 * whose protocol device is busy or queried too recently waits in that device's DeviceTurns list.
 * serveTurns later visits it, woken either by the single-shot timer or by the device's
 * transportQueueAdvanced signal. m_waiting mirrors every per-device waiting list, and
 * removeControl and clearControls keep both in step.
 */
#include "Controls/CComposite.h"

#include "Controls/CCanvas.h"
#include "Controls/CPageGeometry.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "Transforms/TTransformFactory.h"
#include "Utilities/UScreenMetrics.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WWidget.h"
#include "Widgets/WWidgetFactory.h"
#include "Xml/XControlHandler.h"
#include "Xml/XPanelRecord.h"
#include "Xml/XmlParser.h"
#include "Xml/XmlWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QStandardItem>
#include <QTreeView>

#include <algorithm>


#include "Controls/CLog.h"
#include "Model/MPanelHost.h"

CComposite::CComposite()
{
    m_type = QStringLiteral("Composite");
    m_pollingEnabled = true;
    // start(ms) in serveTurns replaces this interval with the exact time still left.
    m_stateTimer.setInterval(WalkStepMs);
    m_stateTimer.setSingleShot(true);
    // The wait between two queries must not end early, as a coarse one may.
    m_stateTimer.setTimerType(Qt::PreciseTimer);
    // The timeout serves devices whose spacing had not yet passed.
    connect(&m_stateTimer, &QTimer::timeout, this, &CComposite::onGetStateTimerTimeout);
}

CComposite::~CComposite()
{
    // Children are deleted here, leaving both the list and the set first, before QObject cleanup
    // of its own children runs.
    clearControls();
}

// --- Opening -------------------------------------------------------------------------

void CComposite::open(QString path, HNode *rootNode, HNode *sourceNode, MPanelHost *model)
{
    // The model must be set first, because loadControl returns without it; setModel afterwards
    // hands it to the new children.
    m_pModel = model;
    loadControl(rootNode, sourceNode, path, QString());
    setModel(model);
}

void CComposite::loadControl(HNode *rootNode, HNode *sourceNode, QString path, QString filter)
{
    // The delegate takes the path even when the file turns out to be missing.
    WDelegate::instance()->setPath(path);
    if (!QFile::exists(path))
        return;
    if (!m_pModel)
        return;
    readPanelFile(path, rootNode, sourceNode, filter, m_pModel->getProject(), m_pModel->getCanvas());
}

bool CComposite::readPanelFile(const QString &path, HNode *rootNode, HNode *sourceNode, QString filter,
                               MProject *project, CCanvas *canvas)
{
    // Binary mode: the XML input decodes the byte-order mark and the declared
    // encoding itself (a panel file is UTF-16).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return parse(&file, path, rootNode, sourceNode, filter, project, canvas);
}

bool CComposite::parse(QIODevice *device, const QString &sourceName, HNode *rootNode, HNode *sourceNode,
                       const QString &filter, MProject *project, CCanvas *canvas)
{
    XControlHandler handler;
    handler.setRootPanel(this);
    handler.setRootNode(rootNode);
    handler.setSourceNode(sourceNode);
    QString nodeFilter = filter;
    // replacePhoneName rewrites the filter copy only when the source node has phones; the caller's
    // filter is untouched.
    if (sourceNode && sourceNode->getPhoneCount() > 0)
        sourceNode->replacePhoneName(nodeFilter, true);
    handler.setFilter(nodeFilter);
    handler.setProject(project);
    handler.setCanvas(canvas);

    // The whole file is read once and counted by the same reader, building
    // nothing, and kept: a file over a bound is refused before any control or
    // widget of it is made. The build then takes the kept reading. Its
    // connections find the devices of the tree, as the build does.
    QByteArray data;
    XPanelRecord record;
    if (!XmlParser::readAll(device, &data, sourceName) ||
        !record.read(data, sourceName, XPanelCounter::DesignDevices::of(rootNode)))
        return false;
    // The raw bytes are dropped once the record holds the reading.
    data.clear();

    // Labels read from the file take all their keys before they lay out.
    WWidgetFactory *factory = WDelegate::instance()->getFactory();
    if (factory)
        factory->setDeferCompletion(true);
    handler.setCounted(true);
    const bool parsed = record.replay(&handler, sourceName);
    // Deferral is switched off before the result is checked, so a failed replay does not leave the
    // factory deferring.
    if (factory)
        factory->setDeferCompletion(false);
    if (!parsed)
        return false;
    // Init and link run only after a successful replay.
    initAndLink();
    return true;
}

void CComposite::initAndLink()
{
    // Every child is initialised before rings are refused, and rings are refused before the first
    // link phase. The forward phase then completes across the whole tree before the root phase
    // starts.
    init();
    refuseLinkRings();
    link(LinkForward);
    link(LinkRoot);
}

void CComposite::collectLeaves(QList<CControl *> &leaves)
{
    // Composites are descended into but never added themselves, so only leaf controls are checked
    // for rings.
    for (CControl *child : qAsConst(m_children)) {
        if (auto *composite = qobject_cast<CComposite *>(child))
            composite->collectLeaves(leaves);
        else
            leaves.append(child);
    }
}

// Two controls whose "link" names each other, or a longer ring, would make the
// link phases chase their own tail: every control of a ring is left unlinked.
void CComposite::refuseLinkRings()
{
    QList<CControl *> leaves;
    collectLeaves(leaves);
    for (CControl *leaf : qAsConst(leaves)) {
        if (leaf->isOnLinkRing())
            leaf->refuseLinkRing();
    }
}

// --- Children --------------------------------------------------------------------------------

CControl *CComposite::getControl(int index) const
{
    // Out-of-range indexes return null rather than asserting; getActiveControl and walk rely on
    // this.
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index);
}

int CComposite::controlIndex(CControl *control) const
{
    return int(m_children.indexOf(control));
}

void CComposite::addControl(CControl *control)
{
    // A control held twice would be deleted twice; one holding this composite
    // would make every search run for ever.
    if (!control || control == this || m_childSet.contains(control))
        return;
    // setParent makes this composite the child's QObject parent. The transform reference taken
    // here is given back in removeControl when the child is kept.
    control->setParent(this);
    control->incrementTransformReferenceCount();
    m_children.append(control);
    m_childSet.insert(control);
    control->setDropSiteVisible(false);
}

void CComposite::removeControl(CControl *control, bool destroy)
{
    if (!control || !m_childSet.contains(control))
        return;
    m_children.removeOne(control);
    m_childSet.remove(control);
    // The child leaves any device's waiting list so the walk never visits it after removal.
    forgetWaiting(control);
    // Indexes shift after a removal. Example: with child 3 active, removing child 1 would leave
    // index 3 on a different child, so selection returns to 0.
    m_activeIndex = 0;
    control->setDropSiteVisible(true);
    if (destroy) {
        control->term();
        // term runs now, but the delete is deferred to the event loop.
        control->deleteLater();
    } else {
        control->decrementTransformReferenceCount();
    }
}

void CComposite::clearControls()
{
    // Each child leaves the list before it goes, so nothing ever meets a
    // deleted child in it.
    while (!m_children.isEmpty()) {
        CControl *child = m_children.takeFirst();
        m_childSet.remove(child);
        // Grandchildren are cleared depth-first before the child itself is deleted.
        child->clearControls();
        delete child;
    }
    // Waiting lists are emptied and the walk restarts from the first child.
    clearTurns();
    m_walkIndex = 0;
}

void CComposite::init()
{
    for (CControl *child : qAsConst(m_children))
        child->init();
}

void CComposite::term()
{
    for (CControl *child : qAsConst(m_children))
        child->term();
}

void CComposite::link(linkphase phase)
{
    for (CControl *child : qAsConst(m_children))
        child->link(phase);
}

void CComposite::setVisible(bool visible)
{
    for (CControl *child : qAsConst(m_children))
        child->setVisible(visible);
}

void CComposite::offsetControl(QPointF offset)
{
    for (CControl *child : qAsConst(m_children))
        child->offsetControl(offset);
}

void CComposite::setModel(MPanelHost *model)
{
    m_pModel = model;
    for (CControl *child : qAsConst(m_children))
        child->setModel(model);
}

bool CComposite::moveControl(CControl *control, int distance)
{
    const int from = controlIndex(control);
    const int to = from + distance;
    if (from < 0 || to < 0 || to >= m_children.size())
        return false;
    // The two children swap places rather than shifting. Example: distance 2 from index 1 swaps
    // children 1 and 3, and child 2 stays put. The active index follows the moved control.
    m_children.swapItemsAt(from, to);
    m_activeIndex = to;
    return true;
}

// --- Selecting ---------------------------------------------------------------------------------

CControl *CComposite::getActiveControl(const QString &type)
{
    CControl *active = getControl(m_activeIndex);
    if (!active)
        return nullptr;
    // A composite of another type hands the request to its active child; a matching one returns
    // that child.
    if (m_type != type)
        return active->getActiveControl(type);
    return active;
}

bool CComposite::setActiveControl(const QString &type, const QString &title)
{
    // A matching type with no child of that title still goes on to search deeper below.
    if (m_type == type) {
        for (int i = 0; i < m_children.size(); ++i) {
            if (m_children.at(i)->getTitle() == title) {
                m_activeIndex = i;
                return true;
            }
        }
    }
    for (CControl *child : qAsConst(m_children)) {
        if (child->setActiveControl(type, title))
            return true;
    }
    return false;
}

bool CComposite::setActiveControl(QString &path)
{
    // consumePathPart takes this composite's part off the path. A path that ends here succeeds
    // without changing m_activeIndex.
    if (!consumePathPart(path))
        return false;
    if (path.isEmpty())
        return true;
    for (int i = 0; i < m_children.size(); ++i) {
        // Each child gets the rest as it stands: a child that takes its part
        // and then fails must not leave the next one a shortened path.
        QString rest = path;
        if (m_children.at(i)->setActiveControl(rest)) {
            path = rest;
            m_activeIndex = i;
            return true;
        }
    }
    return false;
}

int CComposite::getActiveCount()
{
    int count = 0;
    for (CControl *child : qAsConst(m_children))
        count += child->getActiveCount();
    return count;
}

// --- Searching ----------------------------------------------------------------------------------

CControl *CComposite::findControl(QString title)
{
    for (CControl *child : qAsConst(m_children)) {
        if (CControl *found = child->findControl(title))
            return found;
    }
    return nullptr;
}

CControl *CComposite::findControl(unsigned int id)
{
    // Id 0 never matches anything.
    if (id == 0)
        return nullptr;
    for (CControl *child : qAsConst(m_children)) {
        if (CControl *found = child->findControl(id))
            return found;
    }
    return nullptr;
}

bool CComposite::findControl(CControl *control)
{
    // Only direct children are checked, unlike the other find methods, which search the whole
    // subtree.
    return control && m_childSet.contains(control);
}

WWidget *CComposite::findWidget(unsigned int id)
{
    for (CControl *child : qAsConst(m_children)) {
        if (WWidget *found = child->findWidget(id))
            return found;
    }
    return nullptr;
}

WWidget *CComposite::findWidget(const QString &keyword)
{
    for (CControl *child : qAsConst(m_children)) {
        if (WWidget *found = child->findWidget(keyword))
            return found;
    }
    return nullptr;
}

QString CComposite::getPath(CControl *control)
{
    // The composite itself is named by its title, while a path through it uses getPartialPath
    // before a backslash and the child's path.
    if (control == this)
        return m_title;
    for (CControl *child : qAsConst(m_children)) {
        const QString path = child->getPath(control);
        if (!path.isEmpty())
            return getPartialPath() + QLatin1Char('\\') + path;
    }
    return QString();
}

bool CComposite::validTitle(const QString &title, CControl *control)
{
    // Only direct children's titles are compared. The control being checked is skipped, so keeping
    // its own title is valid.
    if (!control)
        return CControl::validTitle(title, nullptr);
    for (CControl *child : qAsConst(m_children)) {
        if (child != control && child->getTitle() == title)
            return false;
    }
    return true;
}

QString CComposite::getToolTip()
{
    if (m_children.size() != 1)
        return QString();
    CControl *child = m_children.first();
    const QString tip = child->getToolTip();
    // Only a single child yields a tip. Example: a "Label" child with tip "Mute" gives "Label :
    // Mute", and with no tip just "Label".
    return tip.isEmpty() ? child->getType() : child->getType() + QStringLiteral(" : ") + tip;
}

// --- Panel type ------------------------------------------------------------------------------------

void CComposite::setPanelType(const QString &type)
{
    // Only "Controls" composites carry a panel type. An unknown non-empty string leaves the type
    // unchanged.
    if (m_type != QLatin1String("Controls"))
        return;
    if (type == QLatin1String("complete")) {
        m_panelType = PanelComplete;
    } else if (type == QLatin1String("template")) {
        m_panelType = PanelTemplate;
    } else if (type == QLatin1String("custom")) {
        m_panelType = PanelCustom;
    } else if (type.isEmpty()) {
        // A "dropsite" widget anywhere below marks a template. Otherwise zero or several children
        // mean complete, and exactly one child means custom.
        if (findWidget(QStringLiteral("dropsite")))
            m_panelType = PanelTemplate;
        else if (m_children.size() != 1)
            m_panelType = PanelComplete;
        else
            m_panelType = PanelCustom;
    }
}

QString CComposite::getPanelType() const
{
    switch (m_panelType) {
    case PanelComplete:
        return QStringLiteral("complete");
    case PanelTemplate:
        return QStringLiteral("template");
    case PanelCustom:
        return QStringLiteral("custom");
    default:
        return QString();
    }
}

// --- Geometry ---------------------------------------------------------------------------------------

QRectF CComposite::getBounds()
{
    CPageGeometry page;
    // A "bounds" widget found anywhere below decides the page on its own, and the children's
    // rectangles are ignored.
    if (WWidget *bounds = findWidget(QStringLiteral("bounds"))) {
        page.addBoundsItem(bounds->getBounds());
        return page.bounds();
    }
    for (CControl *child : qAsConst(m_children))
        page.addItem(child->getBounds());
    return page.bounds();
}

QRectF CComposite::getControlBounds()
{
    QRectF bounds;
    QList<CControl *> setAside;
    for (CControl *child : qAsConst(m_children)) {
        const QString type = child->getType();
        // Children carrying a bounds widget are left out, except Dialers.
        if (child->findWidget(QStringLiteral("bounds")) &&
            type.compare(QLatin1String("Dialer"), Qt::CaseInsensitive) != 0)
            continue;
        if (type.compare(QLatin1String("ComboSelector"), Qt::CaseInsensitive) == 0 ||
            type.compare(QLatin1String("ActiveRoomCombo"), Qt::CaseInsensitive) == 0)
            setAside.append(child);
        else
            bounds = bounds.united(child->getBounds());
    }
    // These only stretch the rectangle vertically.
    for (CControl *child : qAsConst(setAside)) {
        const qreal x = bounds.x();
        const qreal width = bounds.width();
        bounds = bounds.united(child->getBounds());
        // setX moves only the left edge, so setWidth then restores the width. Example: bounds
        // spanning x 0–300 and a combo at x 280–400 end up at 0–300 again, but taller.
        bounds.setX(x);
        bounds.setWidth(width);
    }
    return bounds;
}

// Pages that cannot be scaled are told once for the whole tree: a file may
// hold many of them.
void CComposite::scaleControl(float factor, float size, bool multiply)
{
    const int unscaled = scalePages(factor, size, multiply);
    if (unscaled > 0)
        qCDebug(lcControls) << unscaled << "page(s) of" << m_title << "have no size or scale; not scaled";
}

int CComposite::scalePages(float factor, float size, bool multiply)
{
    // A "Panel" composite is scaled as one page and not descended into further. It counts as one
    // unscaled page when its factor is 0.
    if (m_section == QLatin1String("Panel"))
        return scalePanel(size, multiply) ? 0 : 1;
    int unscaled = 0;
    for (CControl *child : qAsConst(m_children)) {
        if (auto *composite = qobject_cast<CComposite *>(child))
            unscaled += composite->scalePages(factor, size, multiply);
        else
            child->scaleControl(factor, size, multiply);
    }
    return unscaled;
}

bool CComposite::scalePanel(float size, bool multiply)
{
    // The caller's factor is not used here: each page derives its own from its bounds, the canvas
    // size and whether the screen scales by width.
    const float factor = CPageGeometry::factorFor(
        getBounds(), size, CPageGeometry::scalesByWidth(UScreenMetrics::primaryScreenSize()));
    if (factor == 0.0f)
        return false;
    for (CControl *child : qAsConst(m_children))
        child->scaleControl(factor, size, multiply);
    return true;
}

bool CComposite::centerHorizontal(const QString &type, float width)
{
    if (width <= 0.0f)
        return false;
    // A custom panel justifies itself as a whole, and only this case returns true; the children's
    // results are not passed up.
    if (m_panelType == PanelCustom) {
        justifyPanel(width);
        return true;
    }
    if (m_type == type) {
        CControl::centerHorizontal(type, width);
        return false;
    }
    for (CControl *child : qAsConst(m_children))
        child->centerHorizontal(type, width);
    return false;
}

void CComposite::justifyPanel(float width)
{
    if (!m_pModel || !m_pModel->getCanvas() || !m_pModel->getCanvas()->getCentered())
        return;
    const QRectF bounds = getControlBounds();
    if (bounds.isEmpty())
        return;
    // Moves the content so the left and right margins are equal. Example: width 400 with bounds 20
    // to 300 shifts by (400−300−20)/2 = 40, giving 60-pixel margins on both sides.
    offsetControl(QPointF((width - bounds.right() - bounds.left()) * 0.5, 0.0));
}

// --- Polling walk ----------------------------------------------------------------------------------------

bool CComposite::getState()
{
    if (!m_pollingEnabled)
        return true;
    // The index resets only at 0 or past the end. A walk held mid-list resumes there, and a
    // finished one (index equal to size) starts over. Example: held at child 3 of 5, the next call
    // carries on at 3.
    if (m_walkIndex <= 0 || m_walkIndex >= m_children.size())
        m_walkIndex = 0;
    walk();
    return true;
}

void CComposite::onGetStateTimerTimeout()
{
    // Counts timer wake-ups; it is not read here.
    ++m_walkWakeUps;
    serveTurns();
}

void CComposite::onTransportQueueAdvanced()
{
    // Arrives queued, after the transport has finished its dispatch step.
    serveTurns();
}

// Visits the children from the walk index on. A child that may ask while its
// device is not ready, or while children of that device wait, joins the end
// of that device's turns instead; one that already waits is passed over (it
// is still due). A child that is missing or answers false, or polling
// switched off, holds the walk there until the next getState().
void CComposite::walk()
{
    while (m_walkIndex < m_children.size()) {
        CControl *child = getControl(m_walkIndex);
        if (!child || !m_pollingEnabled)
            return;
        // Only a child that may query on this visit is spaced per device; all others are visited
        // at once.
        PProtocol *device = child->mayQueryOnNextVisit() ? child->getPollingDevice() : nullptr;
        if (!device) {
            if (!visit(child, nullptr))
                return;
        } else if (!m_waiting.contains(child)) {
            DeviceTurns &turns = turnsOf(device);
            // A child goes straight through only when nobody waits ahead of it on that device, so
            // the device's order is kept.
            if (turns.waiting.isEmpty() && isReady(turns)) {
                if (!visit(child, &turns))
                    return;
            } else {
                turns.waiting.append(child);
                m_waiting.insert(child);
            }
        }
        // After the last child the index equals the size, which the next getState resets to 0.
        ++m_walkIndex;
    }
    // Children that queued during the pass may already be ready, so they are served now.
    serveTurns();
}

bool CComposite::visit(CControl *child, DeviceTurns *turns)
{
    // A query counts from the start of its visit: the time the visit itself
    // takes is part of the step, not added to it.
    if (!m_walkClock.isValid())
        m_walkClock.start();
    // The time is read before getState runs, so a slow visit does not push the next query back.
    const qint64 visitNs = m_walkClock.nsecsElapsed();
    if (!child->getState())
        return false;
    // Only a visit that actually queried starts new spacing. The queue mark lets hasSent tell when
    // the transport has taken this query.
    if (turns && child->lastVisitQueried()) {
        turns->lastQueryNs = visitNs;
        if (turns->device)
            turns->lastQueryMark = turns->device->queueMark();
    }
    return true;
}

CComposite::DeviceTurns &CComposite::turnsOf(PProtocol *device)
{
    DeviceTurns *turns = m_turnsByDevice.value(device);
    if (!turns) {
        // Each DeviceTurns lives on the heap, so a reference held in serveTurns stays valid when a
        // visit adds a device and the vector grows.
        m_devices.push_back(std::make_unique<DeviceTurns>());
        turns = m_devices.back().get();
        m_turnsByDevice.insert(device, turns);
    }
    if (turns->device != device) {
        // New, or a protocol gone and another one made at its address.
        for (CControl *child : qAsConst(turns->waiting))
            m_waiting.remove(child);
        turns->waiting.clear();
        // -1 means no query yet, so nsUntilSpaced gives 0 and the device is ready at once.
        turns->lastQueryNs = -1;
        turns->lastQueryMark = 0;
        turns->device = device;
        // Queued: the transport is in the middle of its dispatch step.
        connect(device, &PProtocol::transportQueueAdvanced, this, &CComposite::onTransportQueueAdvanced,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    return *turns;
}

bool CComposite::isReady(const DeviceTurns &turns) const
{
    // Ready needs all three: a device, the last query already sent, and the step elapsed since
    // that query.
    return turns.device && turns.device->hasSent(turns.lastQueryMark) && nsUntilSpaced(turns) <= 0;
}

qint64 CComposite::nsUntilSpaced(const DeviceTurns &turns) const
{
    if (turns.lastQueryNs < 0)
        return 0;
    // Example: with a 50 ms step, a query made 30 ms ago leaves 20,000,000 ns to wait.
    return qint64(WalkStepMs) * 1000000 - (m_walkClock.nsecsElapsed() - turns.lastQueryNs);
}

// Lets each device whose turn it is ask for its oldest waiting child, and the
// next ones as long as their visits ask nothing. A device whose transport
// still holds the last query is served again when it has taken it (other
// messages, such as meter queries, may stand behind it: they do not hold the
// turns up); one whose step has not passed, when the timer wakes the walk.
void CComposite::serveTurns()
{
    // With nobody waiting, nothing is served and the timer is not restarted.
    if (!m_pollingEnabled || m_waiting.isEmpty())
        return;
    qint64 nextNs = -1;
    // By index: a visit may meet a device for the first time.
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        DeviceTurns &turns = *m_devices.at(i);
        while (!turns.waiting.isEmpty() && m_pollingEnabled) {
            // Turns without a device can serve no one. Its waiters are dropped from both lists,
            // and the walk queues them again when it reaches them.
            if (!turns.device) {
                for (CControl *child : qAsConst(turns.waiting))
                    m_waiting.remove(child);
                turns.waiting.clear();
                break;
            }
            // The transport still holds the last query; transportQueueAdvanced will bring the walk
            // back.
            if (!turns.device->hasSent(turns.lastQueryMark))
                break;
            const qint64 leftNs = nsUntilSpaced(turns);
            if (leftNs > 0) {
                // nextNs keeps the shortest wait across all devices, so one timer covers them all.
                nextNs = nextNs < 0 ? leftNs : qMin(nextNs, leftNs);
                break;
            }
            CControl *child = turns.waiting.takeFirst();
            m_waiting.remove(child);
            if (!visit(child, &turns)) {
                // A failed visit puts the child back at the front, so it keeps its place, and this
                // device stops for now.
                turns.waiting.prepend(child);
                m_waiting.insert(child);
                break;
            }
        }
    }
    // Rounded up: a timer never fires early, so the wait is never too short.
    if (nextNs > 0)
        m_stateTimer.start(int((nextNs + 999999) / 1000000));
}

void CComposite::forgetWaiting(CControl *child)
{
    // The set answers quickly whether the child waits at all before each device's list is
    // searched.
    if (!m_waiting.remove(child))
        return;
    for (const auto &turns : m_devices)
        turns->waiting.removeOne(child);
}

void CComposite::clearTurns()
{
    // Each device's last-query time and mark are kept, so spacing still holds after the lists are
    // emptied.
    m_stateTimer.stop();
    m_waiting.clear();
    for (const auto &turns : m_devices)
        turns->waiting.clear();
}

// --- Writing and debugging ------------------------------------------------------------------------------

bool CComposite::write(XmlWriter *writer)
{
    if (!writer)
        return false;
    QString outer;
    if (m_section == QLatin1String("Scene")) {
        outer = QStringLiteral("Scene");
        // Scene and Panel composites wrap their type section in an outer section named after the
        // title; a Panel also carries its panel type.
        writer->openSection(outer, m_title);
    } else if (m_section == QLatin1String("Panel")) {
        outer = QStringLiteral("Panel");
        writer->openSection(outer, m_title, getPanelType());
    }
    // A failed open or a failed child stops the writing, but the sections opened are still closed
    // and false is returned.
    bool written = writer->openSection(m_type);
    for (CControl *child : qAsConst(m_children)) {
        if (!written)
            break;
        written = child->write(writer);
    }
    writer->closeSection(m_type);
    if (!outer.isEmpty())
        writer->closeSection(outer);
    return written;
}

void CComposite::trace()
{
    qCDebug(lcControls) << "----------------------------------------" << getPanelType();
    CControl::trace();
    for (CControl *child : qAsConst(m_children))
        child->trace();
}

// --- Module templates, graphics and links ------------------------------------------------------------

CControl *CComposite::placeLastChild(int countBefore, QPointF position)
{
    // The loaded control is taken to be the last appended. If the count did not grow, there is
    // nothing to place.
    if (m_children.size() <= countBefore)
        return nullptr;
    CControl *last = m_children.last();
    // Moves the control's top-left corner onto the position. Example: bounds at (10,20) and
    // position (100,50) give an offset of (90,30).
    last->offsetControl(position - last->getBounds().topLeft());
    return last;
}

CControl *CComposite::loadControl(HNode *rootNode, HNode *node, QString filter, QPointF position)
{
    if (!rootNode || !node || !node->qualifyLoad(filter, m_pModel))
        return nullptr;
    // The path is taken before adjustFilter changes the filter.
    const QString path = node->getPath(filter);
    node->adjustFilter(filter);
    const int before = getCount();
    loadControl(rootNode, node, path, filter);
    CControl *last = placeLastChild(before, position);
    if (last)
        last->setIndex(node->getIndex());
    return last;
}

CControl *CComposite::readControl(HNode *rootNode, QByteArray &text)
{
    QBuffer buffer(&text);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    const int before = getCount();
    // The text is parsed with no source node, project or canvas.
    if (!parse(&buffer, QStringLiteral("panel text"), rootNode, nullptr, QString(), nullptr, nullptr))
        return nullptr;
    // A control is returned only when exactly one was added.
    return getCount() == before + 1 ? m_children.last() : nullptr;
}

QString CComposite::findGraphic(QString &name)
{
    static const char *const pairs[][2] = {
        {"Label", "Label"},
        {"Image", "Image"},
        {"Frame", "Frame"},
        {"Region", "Region"},
        {"Setup Button", "SettingsButton"},
        {"Connection Indicator", "ConnectionIndicator"},
    };
    for (const auto &pair : pairs) {
        // Names are compared in their translated form, and the untranslated file name is returned.
        // Example: "Setup Button" gives "SettingsButton".
        if (name == QCoreApplication::translate("CComposite", pair[0]))
            return QString::fromLatin1(pair[1]);
    }
    return QString();
}

CControl *CComposite::loadGraphic(QString name, QPointF position)
{
    const QString graphic = findGraphic(name);
    if (graphic.isEmpty())
        return nullptr;
    const int before = getCount();
    // Loads ":/data/Graphics/<name>.xml" with the graphic name as its filter. Without a model,
    // loadControl adds nothing and null comes back.
    loadControl(nullptr, nullptr, QStringLiteral(":/data/Graphics/") + graphic + QStringLiteral(".xml"),
                graphic);
    return placeLastChild(before, position);
}

CControl *CComposite::loadLink(CControl *, QPointF position)
{
    const int before = getCount();
    // Loads the built-in link file and places it like a graphic.
    loadControl(nullptr, nullptr, QStringLiteral(":/data/Vantor/Link.xml"), QString());
    return placeLastChild(before, position);
}

// --- Editor tree ------------------------------------------------------------------------------------------

void CComposite::buildModel(QStandardItem *parentItem, QTreeView *view)
{
    if (!parentItem)
        return;
    const QString label = getPanelLabel();
    // The text of a child "Title" label replaces the title when that text is not empty.
    if (!label.isEmpty())
        m_title = label;
    QString icon = QStringLiteral(":/images/Collections.png");
    if (m_section == QLatin1String("Panel")) {
        if (m_panelType == PanelTemplate)
            icon = QStringLiteral(":/images/TemplatePanel.png");
        else if (m_panelType == PanelCustom)
            icon = QStringLiteral(":/images/CustomPanel.png");
        else
            icon = QStringLiteral(":/images/CompletePanel.png");
    }
    auto *item = new QStandardItem(QIcon(icon), m_title);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // The item stores this composite as a QObject pointer under UserRole + 1, so the tree can map
    // back to it.
    item->setData(QVariant::fromValue(static_cast<QObject *>(this)), Qt::UserRole + 1);
    parentItem->appendRow(item);
    m_modelIndex = item->index();
    for (CControl *child : qAsConst(m_children))
        child->buildModel(item, view);
    // Expansion happens only after the children are appended, and only with a view.
    if (view && m_expanded)
        view->expand(m_modelIndex);
}

void CComposite::buildModel(QStandardItem *parentItem)
{
    // The children hang directly under parentItem, with no item for this composite and no
    // expansion.
    for (CControl *child : qAsConst(m_children))
        child->buildModel(parentItem, nullptr);
}

CControl *CComposite::getPanelTitleLabel()
{
    for (CControl *child : qAsConst(m_children)) {
        // Only direct children are checked, and both the title "Title" and the type "Label" must
        // match.
        if (child->getTitle() == QLatin1String("Title") && child->getType() == QLatin1String("Label"))
            return child;
    }
    return nullptr;
}

QString CComposite::getPanelLabel()
{
    CControl *title = getPanelTitleLabel();
    WWidget *label = title ? title->findWidget(QStringLiteral("label")) : nullptr;
    return label ? label->getText() : QString();
}

void CComposite::setPanelLabel(const QString &label)
{
    // The title is set even when there is no title label to update.
    m_title = label;
    CControl *title = getPanelTitleLabel();
    if (WWidget *widget = title ? title->findWidget(QStringLiteral("label")) : nullptr)
        widget->setProperty("text", label);
}
