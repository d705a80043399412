#pragma once

#include "Hardware/HNode.h"

#include <QList>
#include <QString>
#include <QStringList>

// A hardware node whose answers a test sets directly: title, type number,
// channel labels and card pins, the multi-channel mark and a node-built query
// (as a room-combining group builds its own).
class FakeHardwareNode : public HNode
{
public:
    explicit FakeHardwareNode(const QString &label = QString(), const QString &typeNumber = QString())
    {
        m_label = label;
        m_typeNum = typeNumber;
    }

    void setTitle(const QString &title) { m_title = title; }
    void setChannelLabels(const QStringList &labels) { m_channelLabels = labels; }
    void setCardPins(const QList<int> &pins) { m_cardPins = pins; }
    void setMultipleChannels(bool multiple) { m_multipleChannels = multiple; }

    QString getChannelLabel(int index) override { return m_channelLabels.value(index); }
    int getCardPin(int index) override { return m_cardPins.value(index, -1); }

    // The query: asking for the message makes the query active until the
    // test ends it, as a group's hold-off timer does.
    void setQueryText(const QString &text) { m_queryText = text; }
    void setQueryActive(bool active) { m_queryActive = active; }
    bool isQueryActive() override { return m_queryActive; }
    QString getQueryMessage() override
    {
        ++m_queryMessagesBuilt;
        m_queryActive = true;
        return m_queryText;
    }
    void setQueryResponse(const QString &response) override { m_responses.append(response); }
    QString getQueryResponse() override { return m_responses.isEmpty() ? QString() : m_responses.last(); }

    int queryMessagesBuilt() const { return m_queryMessagesBuilt; }
    QStringList responses() const { return m_responses; }

private:
    QStringList m_channelLabels;
    QList<int> m_cardPins;
    QString m_queryText;
    bool m_queryActive = false;
    int m_queryMessagesBuilt = 0;
    QStringList m_responses;
};
