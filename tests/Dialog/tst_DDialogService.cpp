#include "Dialog/DDialogService.h"
#include "EventMarkers.h"
#include "ExpectedDialogs.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

DMessage message(const QString &title, const QString &text, QMessageBox::StandardButtons buttons)
{
    DMessage message;
    message.icon = QMessageBox::Warning;
    message.title = title;
    message.text = text;
    message.buttons = buttons;
    return message;
}

// Records what reaches it; answers every box with one button.
class RecordingPresenter : public DDialogPresenter
{
public:
    QStringList calls;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    QMessageBox::StandardButton exec(const DMessage &message, QWidget *) override
    {
        calls << "exec " + message.text;
        return answer;
    }
    void notify(const DMessage &message, QWidget *) override { calls << "notify " + message.text; }
    void open(QMessageBox *box) override { calls << "open " + box->text(); }
};

} // namespace

class TestDDialogService : public QObject
{
    Q_OBJECT

private slots:
    // The native box shows the message as it stands: texts from files and
    // devices are never read as markup.
    void nativeBoxShowsTheMessage()
    {
        DMessage shown =
            message("Open <b>Error</b>", "<i>version</i> 4.1", QMessageBox::Yes | QMessageBox::No);
        shown.defaultButton = QMessageBox::No;
        shown.flags = Qt::CustomizeWindowHint;
        std::unique_ptr<QMessageBox> box(DDialogService::createBox(shown, nullptr));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->windowTitle(), QStringLiteral("Open <b>Error</b>"));
        QCOMPARE(box->text(), QStringLiteral("<i>version</i> 4.1"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->standardButton(box->defaultButton()), QMessageBox::No);
        QVERIFY(box->windowFlags().testFlag(Qt::CustomizeWindowHint));

        const DMessage described = DDialogService::describe(*box);
        QCOMPARE(described.title, shown.title);
        QCOMPARE(described.text, shown.text);
        QCOMPARE(described.buttons, shown.buttons);
        QCOMPARE(described.defaultButton, shown.defaultButton);
        QCOMPARE(described.icon, shown.icon);
    }

    // Every kind of box goes to the presenter in place; removing it brings
    // back the strict one of the tests (here) or the native one.
    void presenterCanBeReplaced()
    {
        DDialogPresenter *before = DDialogService::presenter();
        RecordingPresenter recording;
        DDialogService::setPresenter(&recording);
        QCOMPARE(DDialogService::exec(message("T", "asked", QMessageBox::Yes | QMessageBox::No)),
                 QMessageBox::Yes);
        DDialogService::notify(message("T", "told", QMessageBox::Ok));
        std::unique_ptr<QMessageBox> box(
            DDialogService::createBox(message("T", "kept", QMessageBox::Cancel), nullptr));
        DDialogService::open(box.get());
        QCOMPARE(recording.calls, (QStringList{"exec asked", "notify told", "open kept"}));
        QVERIFY(!box->isVisible());
        DDialogService::setPresenter(before);
        QCOMPARE(DDialogService::presenter(), before);
    }

    void declaredBoxGetsItsAnswer_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("declared");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes)
                             << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No)
                            << int(QMessageBox::No);
        QTest::newRow("left to the test: its escape button")
            << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::NoButton)
            << int(QMessageBox::Cancel);
    }

    void declaredBoxGetsItsAnswer()
    {
        QFETCH(int, buttons);
        QFETCH(int, declared);
        QFETCH(int, answer);
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Replace"), QMessageBox::StandardButton(declared));
        QCOMPARE(int(DDialogService::exec(
                     message("Replace the panel?", "It changed.", QMessageBox::StandardButtons(buttons)))),
                 answer);
        QCOMPARE(boxes.titles(), QStringList{"Replace the panel?"});
        QCOMPARE(boxes.shown().first().kind, ShownDialog::Modal);
    }

    // A box nobody declared fails the test at once, with its text, and is
    // answered as if the user escaped it: nothing waits.
    void undeclaredBoxFailsAtOnce_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        QTest::newRow("yes or no") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
        QTest::newRow("ok or cancel")
            << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel);
    }

    void undeclaredBoxFailsAtOnce()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        ExpectedDialogs boxes;
        boxes.allow(QStringLiteral("something else"));
        QElapsedTimer timer;
        timer.start();
        QEXPECT_FAIL("", "an undeclared box fails the test", Continue);
        const int given = DDialogService::exec(
            message("Stray", "Nobody expects this", QMessageBox::StandardButtons(buttons)));
        QCOMPARE(given, answer);
        // A box left waiting for a person would never return.
        QVERIFY(timer.elapsed() < patience(5000));
        QVERIFY(boxes.shown().isEmpty());
    }

    // A box that stays up while work goes on is closed by its escape button
    // when nobody declared it, so a loop waiting on it ends.
    void undeclaredOpenBoxIsClosed()
    {
        std::unique_ptr<QMessageBox> box(DDialogService::createBox(
            message("Receive Control Panel...", "127.0.0.1", QMessageBox::Cancel), nullptr));
        QSignalSpy rejected(box.get(), &QDialog::rejected);
        QEXPECT_FAIL("", "an undeclared box fails the test", Continue);
        DDialogService::open(box.get());
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, patience());
    }

    void declaredOpenBox_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("left to the test") << int(QMessageBox::NoButton);
        QTest::newRow("pressed for the test") << int(QMessageBox::Cancel);
    }

    void declaredOpenBox()
    {
        QFETCH(int, answer);
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::StandardButton(answer));
        std::unique_ptr<QMessageBox> box(DDialogService::createBox(
            message("Receive Control Panel...", "127.0.0.1", QMessageBox::Cancel), nullptr));
        QSignalSpy finished(box.get(), &QDialog::finished);
        DDialogService::open(box.get());
        QVERIFY(box->isVisible());
        QCOMPARE(boxes.shown().first().kind, ShownDialog::Open);
        if (answer == QMessageBox::NoButton) {
            // A press for the test would be posted when the box opens: once
            // what was posted has been delivered, the box is still open.
            QVERIFY(waitPastPostedEvents());
            QCOMPARE(finished.count(), 0);
            box->button(QMessageBox::Cancel)->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, patience());
    }

    // A notice is recorded and never shown: nothing is left open.
    void noticeIsRecorded()
    {
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("could not be opened"));
        DDialogService::notify(
            message("Open Control Panel", "The panel could not be opened.", QMessageBox::Ok));
        QCOMPARE(boxes.texts(ShownDialog::Notice), QStringList{"The panel could not be opened."});
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void expectedBoxThatNeverCameFails()
    {
        QEXPECT_FAIL("", "a declared box that never came fails the test", Continue);
        {
            ExpectedDialogs boxes;
            boxes.expect(QStringLiteral("Never shown"));
        }
        // An allowed box may stay away.
        ExpectedDialogs allowed;
        allowed.allow(QStringLiteral("Maybe"));
    }

    // Declarations nest: the inner one answers first, the outer one still counts.
    void declarationsNest()
    {
        ExpectedDialogs outer;
        outer.expect(QStringLiteral("Outer"), QMessageBox::Yes);
        {
            ExpectedDialogs inner;
            inner.expect(QStringLiteral("Inner"), QMessageBox::No);
            QCOMPARE(DDialogService::exec(message("Inner", "", QMessageBox::Yes | QMessageBox::No)),
                     QMessageBox::No);
            QCOMPARE(DDialogService::exec(message("Outer", "", QMessageBox::Yes | QMessageBox::No)),
                     QMessageBox::Yes);
            QCOMPARE(inner.titles(), QStringList{"Inner"});
        }
        QCOMPARE(outer.titles(), QStringList{"Outer"});
    }
};

VANTOR_TEST_MAIN(TestDDialogService)
#include "tst_DDialogService.moc"
