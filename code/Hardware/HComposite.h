#pragma once

#include "Hardware/HNode.h"
#include "Hardware/HNodeIndex.h"

#include <memory>

class MProject;

// A node with children. It owns an ordered list of child nodes and passes the
// tree-wide operations of the node interface on to them in list order, so a
// call on the root reaches the whole tree. Base of the root, the chassis and
// the room-combining group.
class HComposite : public HNode
{
    Q_OBJECT

public:
    HComposite();
    ~HComposite() override;

    bool write(XmlWriter *writer, QList<QString> &writtenAddresses) override;

    HNode *findNode(QString category) override;
    HNode *findNode(int nodeID) override;
    HNode *findNode(const QString &category, int nodeID) override;
    HNode *findNode(const QString &field, const QString &value) override;
    HNode *findNode(const QString &category, const QString &field, const QString &value) override;

    bool remove(HNode *node) override;
    bool removeEmptyNodes() override;
    void releaseInPanel() override;
    bool removeInPanel(bool inPanel) override;
    bool getInPanel() override;
    void markAllNodesUnreferenced(bool keepSelf) override;
    bool getNodeList(QString category, QList<HNode *> *list) override;
    bool getNodeListForHealthDashBoard(QList<HNode *> *list) override;
    void sortNodeList(QList<HNode *> *list) override;
    bool getExpandedNodeList(QString category, QList<HNode *> *list) override;
    void connect(MPanelHost *model) override;
    void resetConnectionFlag() override;
    bool clear() override;
    void trace() override;
    void addNode(HNode *node) override;
    void reorderNodeList(HNode *node) override;
    HNode *getNode(int index) override;
    void consolidateRCGroupInfo(HChassis *chassis, QString groupID) override;
    void setProtocol(PProtocol *protocol) override;
    QString getNodeCategory() override;

    int getCount() const { return m_children.size(); }
    void removeUnreferencedNodes();

    // Reads a design project file into this composite. In reload mode (a
    // design was read before) the nodes already in the tree are kept and only
    // new ones are added. False when the file cannot be read or the parse
    // fails; the tree then keeps what was attached before the failure.
    bool loadModel(const QString &path, MProject *project, bool reload);

protected:
    QList<HNode *> m_children; // owned, in list order

private:
    friend class HNodeIndex;

    bool isKeptForDashboard(HNode *child);
    HNode *walkFindNode(const QString &category, int nodeID);

    // Node lookups by id, while this composite is the top of its tree.
    std::unique_ptr<HNodeIndex> m_pIndex;
};
