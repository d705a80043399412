#pragma once

#include "Widgets/WWidget.h"

#include <QTimer>

// A panel button bound to one two-state or multi-state parameter (a mute, a
// logic channel, a virtual GPIO, a set-all or reset-all command). Its action
// decides what a press and a release send, its type how it maps to logic
// channels. A press shows at once; device replies move the button through
// setState() except during a 5-second hold-off after each press and release,
// so that a stale reply cannot flip it back while the user operates it. The
// newest reply of a hold-off is kept and shown when the hold-off ends (a
// subscribed device sends no second one). A press that sends nothing leaves
// the button at the device's last known state.
class WButton : public WWidget
{
    Q_OBJECT

public:
    enum Action {
        ActionAlternating = 0,
        ActionSequence = 1,
        ActionSendOthenF = 2,
        ActionToggle = 3,
        ActionPulse = 4,
        ActionNone = 5,
        ActionShowSetupMenu = 6,
        ActionShowConnectionStatus = 7,
    };

    enum ButtonType {
        TypeNone = 0,
        TypeLogicChannel = 1,
        TypeLogicSet = 2,
        TypeLogicReset = 3,
        TypeVirtualGPI = 4,
        TypeVirtualGPO = 5,
        TypeSetup = 6,
        TypeConnectionIndicator = 7,
    };

    static constexpr int pulseInterval = 200;
    static constexpr int holdOffInterval = 5000;

    explicit WButton(QQuickItem *parent = nullptr);

    void initialize() override;
    void configure(CAttributes *attributes) override;
    bool process(QString &key, const QString &value) override;
    void setTitle(QString title) override;
    void setNode(HNode *node) override;
    void setTransform(TTransform *transform) override;
    void connectModelSignalSlots(MPanelHost *model) override;
    void load(QQuickItem *parent) override;
    void disconnectNodeSignalSlots() override;

    // The image path for a panel-file image name: built-in images of the
    // current skin and accent for the names it knows (empty without a model),
    // the text itself otherwise.
    static QString imagePathFor(const QString &text, bool hasModel, const QString &skin,
                                const QString &accent);

    // Shows the connection state an indicator image path names: "grn" all
    // connected (checked), "ylw" some (partial), anything else none.
    void showConnectionIndicator(const QString &path);

    // Follows the connection state instead of a parameter: the action
    // "showConnectionStatus" or the type "connectionIndicator".
    bool isConnectionIndicator() const;
    bool isChecked() const { return m_checked; }
    Action getAction() const { return m_action; }
    ButtonType getButtonType() const { return m_buttonType; }
    QString getChannel() const { return m_channel; }
    int getTPosition() const { return m_tPosition; }
    int getPPosition() const { return m_pPosition; }
    bool isHoldOffActive() const { return m_holdOffTimer.isActive(); }
    bool isPulseActive() const { return m_pulseTimer.isActive(); }

public slots:
    void setState() override;
    void outputPressed();
    void outputReleased();

protected slots:
    void onPulseTimerTimeout();
    void onChangedStatusIndicator();
    void onHoldOffTimerTimeout();

private:
    QString substituteText(const QString &text, bool onText) const;
    QString imagePath(const QString &text) const;
    bool sendValue(unsigned char value);
    // The value set's position of a toggle or pulse press; false (warned
    // once) when the letter is missing from the set.
    bool positionValue(int position, const char *letter, unsigned char &value);
    void showDeviceState();
    void showReply(bool checked);

    bool m_checked = false;
    bool m_previousChecked = false;
    QString m_channel = QStringLiteral("1");
    ButtonType m_buttonType = TypeNone;
    bool m_pressedValue = false;
    int m_tPosition = -1;
    int m_pPosition = -1;
    Action m_action = ActionAlternating;
    QTimer m_pulseTimer;
    QTimer m_holdOffTimer;
    int m_queryIndex1 = -1;
    // What the device said last (or what the last sent press made it).
    bool m_deviceChecked = false;
    // The newest reply that arrived during the hold-off, shown when it ends.
    bool m_hasHeldReply = false;
    bool m_heldReply = false;
    bool m_missingLetterWarned = false;
};
