#pragma once

#include "Controls/CControl.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

class CCanvas;
class MProject;
class PProtocol;
class QIODevice;

// A control with an ordered list of child controls, which it owns: the root
// (type "Scenes"), one composite per scene (type "Panels") and one per panel
// (type "Controls"). It has a panel file read into itself, searches its
// children, selects the active scene, panel and control, lays out and scales
// its children, and runs the polling walk.
//
// The walk visits every child on each polling tick, at once. A child that may
// ask its device asks at once when the device is ready for it: the device's
// transport has taken this walk's last query to that device from its queue,
// and that query is at least WalkStepMs old. Otherwise the child waits its device's turn: it stays
// due, later ticks pass it over, and it asks as soon as its device is ready,
// after the children of that device that fell due before it. So each device
// is asked as fast as it answers, one query at a time and in walk order, a
// slow device holds up only its own controls, and a tick is never lost to a
// long walk (a control's countdown counts ticks, not walks).
class CComposite : public CControl
{
    Q_OBJECT

public:
    enum panelType { PanelNone = 0, PanelComplete = 1, PanelTemplate = 2, PanelCustom = 3 };
    static constexpr int WalkStepMs = 5;

    CComposite();
    ~CComposite() override;

    // --- Opening ---------------------------------------------------------------------

    // Reads the panel file into this composite, then hands the model down.
    void open(QString path, HNode *rootNode, HNode *sourceNode, MPanelHost *model);
    // Reads a panel file or module template into this composite: needs a model,
    // whose project and canvas receive their sections.
    void loadControl(HNode *rootNode, HNode *sourceNode, QString path, QString filter);
    // The same read with the project and canvas given directly (either may be
    // null); true when the file parsed. After a successful parse the subtree
    // is initialised and linked.
    bool readPanelFile(const QString &path, HNode *rootNode, HNode *sourceNode, QString filter,
                       MProject *project, CCanvas *canvas);

    // --- Overrides -----------------------------------------------------------------------

    void init() override;
    void term() override;
    bool write(XmlWriter *writer) override;
    bool getState() override;
    bool mayQueryOnNextVisit() const override { return true; }
    // A nested walk may have asked on its first step.
    bool lastVisitQueried() const override { return true; }
    QRectF getBounds() override;
    void setVisible(bool visible) override;
    void scaleControl(float factor, float size, bool multiply) override;
    void offsetControl(QPointF offset) override;
    bool centerHorizontal(const QString &type, float width) override;
    void link(linkphase phase) override;
    WWidget *findWidget(unsigned int id) override;
    WWidget *findWidget(const QString &keyword) override;
    CControl *findControl(QString title) override;
    CControl *findControl(unsigned int id) override;
    bool findControl(CControl *control) override;
    void addControl(CControl *control) override;
    void removeControl(CControl *control, bool destroy) override;
    void clearControls() override;
    bool validTitle(const QString &title, CControl *control) override;
    CControl *getActiveControl(const QString &type) override;
    bool setActiveControl(const QString &type, const QString &title) override;
    bool setActiveControl(QString &path) override;
    int getActiveCount() override;
    CControl *loadControl(HNode *rootNode, HNode *node, QString filter, QPointF position) override;
    CControl *readControl(HNode *rootNode, QByteArray &text) override;
    CControl *loadGraphic(QString name, QPointF position) override;
    CControl *loadLink(CControl *control, QPointF position) override;
    void buildModel(QStandardItem *parentItem, QTreeView *view) override;
    QString getToolTip() override;
    QString getPath(CControl *control) override;
    void trace() override;
    void setModel(MPanelHost *model) override;

    // --- Children ----------------------------------------------------------------------------

    int getCount() const { return int(m_children.size()); }
    CControl *getControl(int index) const;
    int controlIndex(CControl *control) const;
    int getActiveIndex() const { return m_activeIndex; }
    void setActiveIndex(int index) { m_activeIndex = index; }
    bool moveControl(CControl *control, int distance);
    using CControl::moveControl;

    // --- Panel type ---------------------------------------------------------------------------

    void setPanelType(const QString &type);
    QString getPanelType() const;
    int getPanelTypeNumber() const { return m_panelType; }

    // --- Geometry ------------------------------------------------------------------------------

    QRectF getControlBounds();
    // Scales every page below; returns how many could not be scaled.
    int scalePages(float factor, float size, bool multiply);
    // False when the page has no size to scale by.
    bool scalePanel(float size, bool multiply);
    void justifyPanel(float width);

    // --- Editor tree ----------------------------------------------------------------------------

    void buildModel(QStandardItem *parentItem);
    QString getPanelLabel();
    void setPanelLabel(const QString &label);

    // The polling walk's position (the next child it visits).
    int getWalkIndex() const { return m_walkIndex; }
    // Times the walk woke up by its own timer (to let a query's 5 ms pass).
    int getWalkWakeUps() const { return m_walkWakeUps; }
    // The children that fell due and wait for their device's turn.
    int getWaitingCount() const { return int(m_waiting.size()); }

private slots:
    void onGetStateTimerTimeout();
    void onTransportQueueAdvanced();

private:
    bool parse(QIODevice *device, const QString &sourceName, HNode *rootNode, HNode *sourceNode,
               const QString &filter, MProject *project, CCanvas *canvas);
    void initAndLink();
    void collectLeaves(QList<CControl *> &leaves);
    void refuseLinkRings();
    CControl *placeLastChild(int countBefore, QPointF position);
    static QString findGraphic(QString &name);
    CControl *getPanelTitleLabel();
    // The children of one device that wait for its turn, oldest first.
    struct DeviceTurns
    {
        QPointer<PProtocol> device;
        QList<CControl *> waiting;
        qint64 lastQueryNs = -1;   // on the walk clock; -1: none yet
        quint64 lastQueryMark = 0; // PProtocol::queueMark() after the last query
    };

    void walk();
    bool visit(CControl *child, DeviceTurns *turns);
    DeviceTurns &turnsOf(PProtocol *device);
    bool isReady(const DeviceTurns &turns) const;
    qint64 nsUntilSpaced(const DeviceTurns &turns) const;
    void serveTurns();
    void forgetWaiting(CControl *child);
    void clearTurns();

    QList<CControl *> m_children;      // owned, in file order
    QSet<const CControl *> m_childSet; // the same children, to tell one quickly
    int m_activeIndex = 0;
    int m_panelType = PanelNone;
    int m_walkIndex = 0;
    QElapsedTimer m_walkClock;
    // One entry per device met by the walk; the addresses stay put, as a
    // visit may add an entry while the turns are served.
    std::vector<std::unique_ptr<DeviceTurns>> m_devices;
    QHash<const PProtocol *, DeviceTurns *> m_turnsByDevice;
    QSet<const CControl *> m_waiting; // every child in some device's turns
    int m_walkWakeUps = 0;
    // Wakes the walk when a waiting device's step has passed.
    QTimer m_stateTimer;
    bool m_expanded = true;
    QModelIndex m_modelIndex;
};
