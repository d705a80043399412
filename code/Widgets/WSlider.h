#pragma once

#include "Widgets/WWidget.h"

#include <QTimer>

// The widget item of a fader (panel keyword "slider", "QmlFader.qml").
//
// QML works in whole steps, the device in its own units (dB, or the device's
// number for a percent parameter): one step is "step" device units. While the
// knob is dragged the fader sends at most one value per 20 ms, always the
// newest one, and the value at release last. Device replies move the knob
// without sending anything back; while the user drags (or a dragged value
// still waits to be sent) they are not shown at all, so the knob never jumps
// under the user's finger. The fader passes its value on to its linked widget
// (usually the control's numeric text field) and takes values from it.
class WSlider : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isToneEqControl READ getIsToneEqControl NOTIFY isToneEqControlChanged)

public:
    static constexpr int sendDelayInterval = 20;
    // The "no value waiting" mark of the pending value.
    static constexpr float noPendingValue = -99999.0f;
    // The last value before anything was sent or taken over: a tiny number
    // rather than 0, so that a first value of 0 is sent.
    static const float initialLastValue;

    explicit WSlider(QQuickItem *parent = nullptr);
    ~WSlider() override;

    void initialize() override;
    // Step, range and units from the control's attribute block.
    void configure(CAttributes *attributes) override;
    // Hands the first value to the linked widget and fills in the label.
    void initialUpdate() override;
    void load(QQuickItem *parent) override;
    // Rectangle, data and fraction keys of the base; "orient", "knobcolor"
    // and "rotation".
    bool process(QString &key, const QString &value) override;
    void setNode(HNode *node) override;
    void setTransform(TTransform *transform) override;
    // True when the keyword contains the widget's own keyword.
    bool isWidget(const QString &keyword) override;
    void linkValue(WWidget *source) override;

    // Fills in the control's label widget when it holds a placeholder.
    void setLabel();
    // What linked displays show for a step count: the position in percent of
    // the range for a percent parameter, else the value in device units.
    float getLinkValue(float steps);
    // The step count of a display value (the reverse of getLinkValue),
    // clamped to the range and rounded to a whole step.
    int stepsForDisplayValue(float displayValue) const;
    // A value the user entered elsewhere (the linked text field), as a
    // display value: moves the knob and sends it once.
    virtual void takeUserValue(float displayValue);

    bool getIsToneEqControl() const { return m_isToneEqControl; }
    bool isSendNeeded() const { return m_isSendNeeded; }
    bool isPercent() const { return m_isPercent; }
    float getStep() const { return m_step; }
    float getMinimumSteps() const { return m_minimumSteps; }
    float getMaximumSteps() const { return m_maximumSteps; }
    float getLastValue() const { return m_lastValue; }
    float getPendingValue() const { return m_pendingValue; }
    bool isDragActive() const { return m_dragActive; }
    // The user holds the knob, or a value of the drag still waits to be sent.
    bool isUserAdjusting() const;
    // Whether a reply came while the user was adjusting, after the last value
    // went out; it is shown when the adjusting ends.
    bool hasDeferredReply() const { return m_replyDeferred; }

signals:
    void isToneEqControlChanged();

public slots:
    void setState() override;
    void outputValue(int value) override;
    void setIsSendNeeded(bool state);
    // Called by the QML file when a drag of the knob starts and ends.
    void setDragActive(bool active);

protected:
    void sendNextValue();
    // The step count of a device value, clamped to the range.
    float clampedSteps(float deviceValue) const;
    // The placeholder rules of the label text; false when nothing applies.
    bool substitutePlaceholder(QString &text, bool labelOnLinkCard, bool labelNeedsNode) const;
    // The channel label of a link card's node chosen by the second word of
    // the control title.
    QString linkCardChannelLabel() const;
    bool linkedTransformMissing(const char *who);
    // Follows the replies of a new transform instead of the old one's; who
    // names the widget in the warning about a missing transform.
    void followReplies(TTransform *transform, const char *who);
    // The device value a linked widget passed on, in value; false when there
    // is nothing to take (this widget's own value, no transform, no change).
    bool takeLinkedValue(WWidget *source, const char *who, float &value);
    // The step count of the device's reply, in steps; false, with the reply
    // kept for later, while the user is adjusting.
    bool replyStepsToShow(float &steps);
    // Moves the knob to a display value the user entered and makes its step
    // count the value waiting to be sent; false for a value that is no number.
    bool stageUserValue(float displayValue);
    // Once the user has let go and the last value went out: shows a reply
    // that came meanwhile, the device's latest word.
    void finishAdjusting();
    // Sends the transform's value as this widget's position.
    void sendOwnValue();

    float m_step = 1.0f;
    float m_lastValue = initialLastValue;
    float m_minimumSteps = 0.0f;
    float m_maximumSteps = 0.0f;
    bool m_isPercent = false;
    float m_pendingValue = noPendingValue;
    int m_pendingSteps = 0;
    QTimer m_sendDelayTimer;
    bool m_isSendNeeded = true;
    bool m_isToneEqControl = false;
    bool m_configured = false;
    bool m_dragActive = false;
    bool m_replyDeferred = false;
    // Set while this widget's own value goes out: the protocol hands it to
    // every control on the parameter, this one included, which shows it
    // already.
    bool m_sendingOwnValue = false;

private slots:
    void onSendDelayTimerTimeout();
};
