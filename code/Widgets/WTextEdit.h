#pragma once

#include "Widgets/WWidget.h"

// A numeric field that shows, as text, the value of another widget of its
// control (panel keyword "textedit", "QmlTextEdit.qml"): a fader and its
// field name each other by their "link" keys and so form a ring. The text is
// the control's current value formatted for display (the transform's link
// text). A number the user types into the field goes to the linked fader or
// level buttons, which send it once; the field itself talks to no device.
class WTextEdit : public WWidget
{
    Q_OBJECT

public:
    explicit WTextEdit(QQuickItem *parent = nullptr);
    ~WTextEdit() override;

    void initialize() override;
    void load(QQuickItem *parent) override;
    // Only the base's rectangle, data and fraction keys.
    bool process(QString &key, const QString &value) override;
    // Shows the transform's link text and passes the change on along the ring.
    void linkValue(WWidget *source) override;

    // The number in a typed text ("-10.5", "80%", " 3 dB"); false when the
    // text holds none.
    static bool parseTypedValue(const QString &text, float *value);

public slots:
    // The user finished typing: the number goes to the linked widget. A text
    // that is no number, or a field linked to nothing that takes numbers,
    // gets the current value back.
    void outputCurrentText(QString text) override;

private:
    void showLinkText();
};
