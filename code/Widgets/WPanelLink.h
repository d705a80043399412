#pragma once

#include "Widgets/WLabel.h"

#include <QTimer>

// A label, or a picture, that the user taps to switch the window to another
// panel of the same panel file (the panel-file key "path", in the control
// tree's path form: "..\Scene\Panel"). A click starts a short jump timer, so
// that clicks in quick succession make one jump. Device replies have no
// effect on it.
class WPanelLink : public WLabel
{
    Q_OBJECT

public:
    static constexpr int JumpInterval = 5;

    explicit WPanelLink(QQuickItem *parent = nullptr);

    void initialize() override;
    void load(QQuickItem *parent) override;
    // The panel-link keys ("keepImageInBounds", "path", "imagepath",
    // "imagevalid", "buttonmode", "hasBorder"), then the label's keys.
    bool process(QString &key, const QString &value) override;
    void setTransform(TTransform *transform) override;

    QString getLinkedPanelPath() const { return m_linkedPanelPath; }
    bool isJumpPending() const { return m_jumpTimer.isActive(); }

public slots:
    void setState() override;
    // Called by the QML file on a click: (re)starts the jump timer.
    void selectPanel();
    // Asks the control's model to show the linked panel.
    void onJumpTimerTimeout();
    // The QML image failed to load its source: show the fallback picture.
    void onImageError();

protected:
    // The link's QML text item takes its text's format from the text.
    WTextPictures::Format shownFormat() const override { return WTextPictures::Auto; }

private:
    QString m_linkedPanelPath;
    QTimer m_jumpTimer;
};
