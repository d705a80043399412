#pragma once

#include "Hardware/HAudioIO.h"

// The processor family's digital link card: a multi-channel module whose
// channels carry their own labels.
class HKORLink : public HAudioIO
{
    Q_OBJECT

public:
    HKORLink();

    void setChannelLabel(const QString &label);

    void processProperty(const QXmlAttributes &attributes) override;
    void updateFromReload(HNode *newNode) override;
    void trace() override;
    QString getChannelLabel(int index) override;
    QString getPath(const QString &control) override;
    void setParent(HNode *parent) override;
    int getChannelCount() override;
    int getChannelIndex(QString label) override;

private:
    QList<QString> m_channelLabels;
};
