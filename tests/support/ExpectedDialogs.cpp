/*
 * Routes every message box of the code under test through a strict presenter that checks it
 * against the declarations of live ExpectedDialogs objects. These objects form a stack through
 * g_innermost and m_outer: each constructor pushes itself and each destructor pops. The presenter
 * asks from the innermost outwards, so a nested declaration is tried before an enclosing one. A
 * matching box is recorded in the object that matched it and gets the declared button; an
 * unmatched one fails the test and gets an escape answer so nothing blocks.
 */
#include "ExpectedDialogs.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest>

namespace {

// Null while no declaration is alive; then every box is unexpected.
ExpectedDialogs *g_innermost = nullptr;

QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons)
{
    // Cancel is preferred over No and No over Ok: a Yes, No and Cancel box gets Cancel, a Yes and
    // No box gets No, and a box with only Yes gets NoButton.
    for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(button))
            return button;
    return QMessageBox::NoButton;
}

void failUnexpected(const ShownDialog &dialog)
{
    const QString text =
        QStringLiteral("Unexpected message box \"%1\": %2").arg(dialog.message.title, dialog.message.text);
    // qFail needs a running test function; without one the message can only end the process.
    if (!QTest::currentTestFunction())
        qFatal("%s", qPrintable(text)); // outside any test function: nobody to fail
    QTest::qFail(qPrintable(text), __FILE__, __LINE__);
}

// Presses the button once the event loop runs, as a user would.
void pressLater(QMessageBox *box, QMessageBox::StandardButton answer)
{
    QPointer<QMessageBox> guarded(box);
    // The timer's context is the box itself, and the QPointer is checked again when it fires, so a
    // box deleted in between is left alone.
    QTimer::singleShot(0, box, [guarded, answer] {
        if (!guarded)
            return;
        // A box without the answer's button is rejected instead, so it still closes.
        if (QAbstractButton *button = guarded->button(answer))
            button->click();
        else
            guarded->reject();
    });
}

} // namespace

ExpectedDialogs::ExpectedDialogs() : m_outer(g_innermost)
{
    g_innermost = this;
}

ExpectedDialogs::~ExpectedDialogs()
{
    // Popped first and unconditionally, so the outer declaration is innermost again even when the
    // checks below fail the test.
    g_innermost = m_outer;
    for (const Expectation &expectation : std::as_const(m_expectations)) {
        if (expectation.repeatable || expectation.seen > 0)
            continue;
        const QString text = QStringLiteral("Expected message box never shown: ") + expectation.fragment;
        // Outside a test function a missing box is not reported.
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(text), __FILE__, __LINE__);
    }
}

void ExpectedDialogs::expect(const QString &fragment, QMessageBox::StandardButton answer)
{
    m_expectations.append({fragment, answer, false});
}

void ExpectedDialogs::allow(const QString &fragment, QMessageBox::StandardButton answer)
{
    m_expectations.append({fragment, answer, true});
}

QStringList ExpectedDialogs::titles() const
{
    QStringList titles;
    for (const ShownDialog &dialog : m_shown)
        titles.append(dialog.message.title);
    return titles;
}

QStringList ExpectedDialogs::texts() const
{
    QStringList texts;
    for (const ShownDialog &dialog : m_shown)
        texts.append(dialog.message.text);
    return texts;
}

QStringList ExpectedDialogs::texts(ShownDialog::Kind kind) const
{
    QStringList texts;
    for (const ShownDialog &dialog : m_shown) {
        if (dialog.kind == kind)
            texts.append(dialog.message.text);
    }
    return texts;
}

bool ExpectedDialogs::take(const ShownDialog &dialog, QMessageBox::StandardButton *answer)
{
    for (Expectation &expectation : m_expectations) {
        // A one-shot expectation already used is skipped, so two identical expect calls match two
        // boxes in turn.
        if (!expectation.repeatable && expectation.seen > 0)
            continue;
        // The fragment is matched as a substring of title or text, and the first match in
        // declaration order wins. An expect placed after an allow with the same fragment therefore
        // never matches.
        if (!dialog.message.title.contains(expectation.fragment) &&
            !dialog.message.text.contains(expectation.fragment))
            continue;
        ++expectation.seen;
        m_shown.append(dialog);
        *answer = expectation.answer;
        return true;
    }
    return false;
}

namespace {
// A single presenter object lives for the whole program; install hands its address to the dialog
// service.
StrictDialogPresenter g_presenter;
}

void StrictDialogPresenter::install()
{
    DDialogService::setPresenter(&g_presenter);
}

void StrictDialogPresenter::remove()
{
    // Clears the service's presenter only while it is still this one, so a presenter set by other
    // code stays in place.
    if (DDialogService::presenter() == &g_presenter)
        DDialogService::setPresenter(nullptr);
}

bool StrictDialogPresenter::declared(const ShownDialog &dialog, QMessageBox::StandardButton *answer)
{
    for (ExpectedDialogs *expected = g_innermost; expected; expected = expected->m_outer) {
        if (expected->take(dialog, answer))
            return true;
    }
    failUnexpected(dialog);
    return false;
}

QMessageBox::StandardButton StrictDialogPresenter::exec(const DMessage &message, QWidget *parent)
{
    ShownDialog dialog{ShownDialog::Modal, message, parent, parent != nullptr};
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // An undeclared box, or one declared with NoButton, gets the escape button. A modal box
    // therefore returns NoButton only when it has none of Cancel, No and Ok.
    if (!declared(dialog, &answer) || answer == QMessageBox::NoButton)
        return escapeButton(message.buttons);
    return answer;
}

void StrictDialogPresenter::notify(const DMessage &message, QWidget *parent)
{
    ShownDialog dialog{ShownDialog::Notice, message, parent, parent != nullptr};
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    declared(dialog, &answer); // nothing waits for it: recorded, never shown
}

void StrictDialogPresenter::open(QMessageBox *box)
{
    if (!box)
        return;
    ShownDialog dialog{ShownDialog::Open, DDialogService::describe(*box), box->parentWidget(),
                       box->parentWidget() != nullptr};
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!declared(dialog, &answer)) {
        // Closed as the user would, so whoever waits on it goes on.
        pressLater(box, escapeButton(box->standardButtons()));
        return;
    }
    // A declared box is really opened; declared with NoButton, it stays open for the test to
    // handle.
    box->open();
    if (answer != QMessageBox::NoButton)
        pressLater(box, answer);
}
