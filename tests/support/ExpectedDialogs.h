#pragma once

#include "Dialog/DDialogService.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

// A message box the code under test showed.
struct ShownDialog
{
    enum Kind { Modal, Notice, Open };
    Kind kind = Modal;
    DMessage message;
    QPointer<QWidget> parent;
    bool hadParent = false;
};

// Declares the message boxes a test expects while it lives (one per test
// function, on the stack). Every other box fails the running test at once
// with its title and text, and is answered with its escape button so that
// nothing waits. A declared box is answered with the declared button; a box
// opened without waiting (the receive box) and declared with NoButton is
// shown for real and left to the test. A declared box that never came fails
// the test when the declaration goes.
class ExpectedDialogs
{
public:
    ExpectedDialogs();
    ~ExpectedDialogs();
    ExpectedDialogs(const ExpectedDialogs &) = delete;
    ExpectedDialogs &operator=(const ExpectedDialogs &) = delete;

    // One box whose title or text holds the fragment.
    void expect(const QString &fragment, QMessageBox::StandardButton answer = QMessageBox::Ok);
    // Any number of such boxes, none included.
    void allow(const QString &fragment, QMessageBox::StandardButton answer = QMessageBox::Ok);

    QList<ShownDialog> shown() const { return m_shown; }
    QStringList titles() const;
    QStringList texts() const;
    // The texts of the boxes of one kind.
    QStringList texts(ShownDialog::Kind kind) const;

private:
    friend class StrictDialogPresenter;
    struct Expectation
    {
        QString fragment;
        QMessageBox::StandardButton answer;
        bool repeatable;
        int seen = 0;
    };
    // The declared answer for the box, or false when nothing declared it.
    bool take(const ShownDialog &dialog, QMessageBox::StandardButton *answer);

    QList<Expectation> m_expectations;
    QList<ShownDialog> m_shown;
    ExpectedDialogs *m_outer = nullptr;
};

// The presenter every test runs with (VANTOR_TEST_MAIN installs it): boxes
// go to the innermost ExpectedDialogs, and an undeclared one fails the test.
class StrictDialogPresenter : public DDialogPresenter
{
public:
    static void install();
    static void remove();

    QMessageBox::StandardButton exec(const DMessage &message, QWidget *parent) override;
    void notify(const DMessage &message, QWidget *parent) override;
    void open(QMessageBox *box) override;

private:
    static bool declared(const ShownDialog &dialog, QMessageBox::StandardButton *answer);
};
