/*
 * Declares the Dante card node, which keeps channel labels and card pins in two lists filled in
 * property order.
 */
#pragma once

#include "Hardware/HAudioIO.h"

class QStandardItemModel;

// A Dante card: channel labels and the card pin of each channel.
class HDante : public HAudioIO
{
    Q_OBJECT

public:
    HDante();
    HDante(const QString &moduleType, iotype direction);

    void setChannelLabel(const QString &label);
    void setCardPin(int pin);
    void buildModel(QStandardItemModel *model);

    void processProperty(const QXmlAttributes &attributes) override;
    void updateFromReload(HNode *newNode) override;
    void trace() override;
    QString getChannelLabel(int index) override;
    int getCardPin(int index) override;
    QString getPath(const QString &control) override;
    void setParent(HNode *parent) override;
    int getChannelIndex(QString label) override;

    virtual int getChannelLabelCount();
    virtual int getCardPinCount();

private:
    // Index i is channel i.
    QList<QString> m_channelLabels;
    // Indexed the same way as the labels; a missing entry reads as -1.
    QList<int> m_cardPins;
};
