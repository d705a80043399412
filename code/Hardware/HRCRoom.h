#pragma once

#include "Hardware/HNode.h"

// One room of a room-combining group, a child of its HRCGroup. It answers its
// colour, combined rooms and query state from its group, and passes the
// group's per-room signals on when they name its own room number.
class HRCRoom : public HNode
{
    Q_OBJECT

public:
    HRCRoom();

    void processRoomControlClick() override;
    QString getRoomColor(int roomID) override;
    void getCombinedRooms(int roomID, QList<QString> &rooms) override;
    bool isQueryActive() override;
    QString getQueryMessage() override;
    void setQueryResponse(const QString &response) override;
    QString getQueryResponse() override;
    QString getPlatform() override;
    QString getNodeCategory() override;

    // Several tiles may show one room; the command or message of one click
    // is taken by the first of them only. True for the first caller after
    // the room passed a command (or message) on.
    bool claimMessage();
    // The command of a click could not be sent (see HRCGroup).
    void reportCommandNotSent();

signals:
    void roomControlClicked(int roomID);

public slots:
    void onUpdateRoomColor(QString color, int id);
    void onSendMessage(QString message, int id);
    void onShowErrorDialog(QString message, int id);

private:
    bool m_messageClaimed = true;
};
