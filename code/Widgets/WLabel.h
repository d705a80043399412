#pragma once

#include "Widgets/WWidget.h"

// A caption on a panel: fixed text, the name of the control's hardware node
// (placeholder "*LABEL*"), or text another widget writes into it. It neither
// sends to a device nor shows device state; everything it is told goes
// straight into its root item's properties.
class WLabel : public WWidget
{
    Q_OBJECT

public:
    explicit WLabel(QQuickItem *parent = nullptr);

    void initialize() override;
    void load(QQuickItem *parent) override;
    // Rectangle and fraction keys of the base, then the label's own keys.
    // A label takes neither "id", "link" nor "title".
    bool process(QString &key, const QString &value) override;
    // Sets the text as it stands, as rich text.
    void setTitle(QString text) override;
    void setNode(HNode *node) override;
    void disconnectNodeSignalSlots() override;

    // The text with every "*LABEL*" replaced by the control's node label (for
    // a "Room Name" control whose node label has two parts around "-",
    // "[" and the second part).
    QString substituteLabel(const QString &text) const;

protected:
    // How the QML file shows the text: a label's in rich text format.
    virtual WTextPictures::Format shownFormat() const { return WTextPictures::Rich; }
};
