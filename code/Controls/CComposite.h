#pragma once

#include "Controls/CControl.h"

#include <QElapsedTimer>
#include <QList>
#include <QModelIndex>
#include <QSet>
#include <QTimer>

class CCanvas;
class MProject;
class QIODevice;

// A control with an ordered list of child controls, which it owns: the root
// (type "Scenes"), one composite per scene (type "Panels") and one per panel
// (type "Controls"). It has a panel file read into itself, searches its
// children, selects the active scene, panel and control, lays out and scales
// its children, and runs the polling walk: it visits the children in order
// and lets at least 5 ms pass between two queries, so that the queries of a
// panel reach the transports one at a time. A visit that asks nothing (a
// label, a countdown not yet run down, a subscribed value) costs no time, so
// a control is asked as often beside thousands of labels as on its own.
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
    void scalePanel(float size, bool multiply);
    void justifyPanel(float width);

    // --- Editor tree ----------------------------------------------------------------------------

    void buildModel(QStandardItem *parentItem);
    QString getPanelLabel();
    void setPanelLabel(const QString &label);

    // The polling walk's position (the next child it visits).
    int getWalkIndex() const { return m_walkIndex; }
    // Times the walk woke up by its own timer (to let a query's 5 ms pass).
    int getWalkWakeUps() const { return m_walkWakeUps; }

private slots:
    void onGetStateTimerTimeout();

private:
    bool parse(QIODevice *device, const QString &sourceName, HNode *rootNode, HNode *sourceNode,
               const QString &filter, MProject *project, CCanvas *canvas);
    void initAndLink();
    void collectLeaves(QList<CControl *> &leaves);
    void refuseLinkRings();
    CControl *placeLastChild(int countBefore, QPointF position);
    static QString findGraphic(QString &name);
    CControl *getPanelTitleLabel();
    void walk();
    void haltWalk();
    int msUntilNextQuery() const;

    QList<CControl *> m_children;      // owned, in file order
    QSet<const CControl *> m_childSet; // the same children, to tell one quickly
    int m_activeIndex = 0;
    int m_panelType = PanelNone;
    int m_walkIndex = 0;
    // A polling tick came while the walk waited between two queries: the
    // next walk begins as soon as this one ends.
    bool m_walkAgain = false;
    QElapsedTimer m_walkClock;
    qint64 m_lastQueryNs = -1; // on the walk clock; -1: none yet
    int m_walkWakeUps = 0;
    QTimer m_stateTimer;
    bool m_expanded = true;
    QModelIndex m_modelIndex;
};
