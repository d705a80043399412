#pragma once

#include "Hardware/HNode.h"

// A DSP processing block of a device (gain, selector, mixers, room combiners,
// logic, tone control ...), and the node kind made for every element type the
// factory does not know. Completion keeps only the kinds a panel can control.
class HBlock : public HNode
{
    Q_OBJECT

public:
    HBlock();

    void processProperty(const QXmlAttributes &attributes) override;
    bool completeNode() override;
    void updateFromReload(HNode *newNode) override;
    void setUpRCGroupInfo(HRCGroupInfo &info) override;
    QString getNodeCategory() override;
    bool getBGMSourceList(QList<QString> &sources) override;

    // The room numbers this block's room may be joined next to.
    void getCanCombineList(QList<int> &rooms) const;

    QString getRoomName() const { return m_roomName; }
    int getInputCount() const { return m_inputCount; }
    int getBGMCount() const { return m_bgmCount; }

private:
    void trimBGMSources();

    QList<QString> m_bgmSources;
    int m_inputCount = 0;
    int m_bgmCount = 0;
    QString m_roomName;
};
