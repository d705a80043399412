#pragma once

#include "Hardware/HComposite.h"

#include <QTimer>

class HRCGroupInfo;
class HRCRoom;

// A room-combining group of the design, attached to the main chassis. It owns
// one HRCRoom per room of its group in the chassis's room-combining book,
// answers colours and combined rooms from that book, builds the device's
// "GRC" poll query and takes its replies.
class HRCGroup : public HComposite
{
    Q_OBJECT

public:
    static constexpr int QueryHoldOffMs = 997;

    // The hold-off every new group takes at construction: QueryHoldOffMs
    // unless a test shortens it; 0 or less restores QueryHoldOffMs.
    static void setDefaultQueryHoldOff(int ms);
    static int defaultQueryHoldOff();

    HRCGroup();

    // How long after a query the group lets no other one out.
    int queryHoldOff() const { return m_queryActiveTimer.interval(); }

    // Makes (or, on a reload, refreshes) one room child per room of the
    // group, numbered from 1 without gaps.
    bool addRCRooms(HNodeFactory *factory, bool reload) override;
    QString getRoomColor(int roomID) override;
    int getSelectedComboIndex() override;
    void setSelectedComboIndex(int index) override;
    const QList<QString> &getComboColorList() override;
    void getCombinedRooms(int roomID, QList<QString> &rooms) override;
    bool isQueryActive() override;
    QString getQueryMessage() override;
    void setQueryResponse(const QString &response) override;
    QString getQueryResponse() override;
    void updateFromReload(HNode *newNode) override;

    HNode *findNode(QString category) override;
    HNode *findNode(int nodeID) override;
    HNode *findNode(const QString &category, int nodeID) override;
    HNode *findNode(const QString &field, const QString &value) override;
    HNode *findNode(const QString &category, const QString &field, const QString &value) override;
    void markAllNodesUnreferenced(bool keepSelf) override;
    bool getNodeList(QString category, QList<HNode *> *list) override;
    bool getExpandedNodeList(QString category, QList<HNode *> *list) override;
    void setProtocol(PProtocol *protocol) override;
    HNode *selectChassis(HNode *mainChassis, HNode *activeChassis) override;
    QString getPlatform() override;
    HNode *isNodeAlreadyPresent(HNode *parent) override;
    void setParent(HNode *parent) override;
    QString getNodeCategory() override;

    // The book of the chassis above, null without one.
    HRCGroupInfo *getRCGroupInfo();
    HRCRoom *isRoomAlreadyPresent(const QString &id, bool reload);
    void startQueryActiveTimer();
    // A command of this group could not be sent: the rooms show again what
    // the device last reported.
    void restoreReportedState();

protected slots:
    // A click on one of the rooms (queued from the room): the book's click
    // rules, then the colour and the command, or the failure message, go
    // back to the rooms.
    void onRoomControlClicked(int roomID);

private:
    int groupNumber() const;
    void connectRoom(HRCRoom *room);

    QTimer m_queryActiveTimer;
    QString m_queryResponse;
    int m_selectedComboIndex = 0;
};
