#pragma once

#include "Widgets/WWidget.h"

// A command button: it flashes when pressed (its QML file does that) and
// hands its command text to the widget it is linked to. It talks to no
// device itself.
class WCmdButton : public WWidget
{
    Q_OBJECT

public:
    explicit WCmdButton(QQuickItem *parent = nullptr);

    void initialize() override;
    void configure(CAttributes *attributes) override;
    void load(QQuickItem *parent) override;
    bool process(QString &key, const QString &value) override;
    void setTitle(QString title) override;

    QString getCommand() const { return m_command; }

    // The picture path of an "onimage" value: the value itself, or a
    // built-in picture when it names no file (no dot).
    static QString imagePathFor(const QString &value);

public slots:
    void outputPressed();

private:
    void setImage(const QString &value);

    QString m_command;
};
