#pragma once

#include "Widgets/WButton.h"

// A rounded, link-like button that stands for one value index of an
// enumerated parameter (one entry of a parameter-set list, say). A click
// sends its index; it is highlighted while the device reports that index as
// the current one. It takes over the button's keys, configure and title.
class WTextLink : public WButton
{
    Q_OBJECT

public:
    explicit WTextLink(QQuickItem *parent = nullptr);

    void initialize() override;
    bool process(QString &key, const QString &value) override;
    void setTransform(TTransform *transform) override;
    void setNode(HNode *node) override;
    void load(QQuickItem *parent) override;
    void disconnectNodeSignalSlots() override;

    int getIndex() const { return m_index; }
    int getCurrent() const { return m_current; }

public slots:
    void setState() override;
    void outputClicked();

private:
    int m_index = -1;
    int m_current = -1;
};
