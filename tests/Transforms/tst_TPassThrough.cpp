/*
 * Tests TPassThrough, alone and attached through setNode to a FakeHardwareNode. The fake records
 * how many queries were built and which responses arrived, and can be marked as running a query.
 * Without a node the query is empty, replies are not announced, and isTimeToPoll comes due on the
 * first call and every fourth one after. With a node, getQueryMessage and setReplyData go through
 * the node. A due turn is used up while the node's query is active, which lets several controls on
 * one node poll it once.
 */
#include "FakeHardwareNode.h"
#include "TestEnvironment.h"
#include "Transforms/TPassThrough.h"
#include "Transforms/TTransformFactory.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// The pass-through transform: the node builds the query, takes the reply and
// its commands pass unchanged.
class TestTPassThrough : public QObject
{
    Q_OBJECT

private:
    // Each isTimeToPoll call counts as one turn, so the pattern records "T" for a due call and "."
    // otherwise, for example "T...T" for five calls.
    static QString pollPattern(TTransform &transform, int calls)
    {
        QString pattern;
        for (int i = 0; i < calls; ++i)
            pattern += transform.isTimeToPoll() ? QLatin1Char('T') : QLatin1Char('.');
        return pattern;
    }

private slots:
    void withoutNode()
    {
        QString name = QStringLiteral("passThrough");
        std::unique_ptr<TTransform> t(TTransformFactory().getTransform(name));
        QVERIFY(t);
        QCOMPARE(t->getType(), QStringLiteral("PassThrough"));
        QCOMPARE(t->getLength(), 0);
        QCOMPARE(t->getQueryMessage(), QString());
        QSignalSpy ready(t.get(), &TTransform::replyValueReady);
        QString reply = QStringLiteral("GRC 1,1,2");
        // Without a node the reply is dropped: no replyValueReady, and getReplyData clears the
        // text.
        t->setReplyData(reply);
        QCOMPARE(ready.count(), 0);
        QString text = QStringLiteral("x");
        t->getReplyData(text);
        QCOMPARE(text, QString());
        QCOMPARE(pollPattern(*t, 5), QStringLiteral("T...T"));
    }

    void commandTextPassesUnchanged()
    {
        TPassThrough t;
        t.setData(QStringLiteral("SRC 1,2,1\r"));
        QString text;
        t.getData(text);
        QCOMPARE(text, QStringLiteral("SRC 1,2,1\r"));
    }

    void queryAndReplyGoThroughTheNode()
    {
        FakeHardwareNode room(QStringLiteral("[Room A]"));
        room.setQueryText(QStringLiteral("GRC 1\r"));
        TPassThrough t;
        t.setNode(&room);
        QCOMPARE(t.getQueryMessage(), QStringLiteral("GRC 1\r"));
        // Each getQueryMessage builds one query through the node.
        QCOMPARE(room.queryMessagesBuilt(), 1);

        QSignalSpy ready(&t, &TTransform::replyValueReady);
        QString reply = QStringLiteral("GRC 1,1,2");
        t.setReplyData(reply);
        QCOMPARE(room.responses(), QStringList {QStringLiteral("GRC 1,1,2")});
        QCOMPARE(ready.count(), 1);
        QString text;
        t.getReplyData(text);
        QCOMPARE(text, QStringLiteral("GRC 1,1,2"));

        // Other deliveries (the sync error) are not the node's business.
        QString syncError = QStringLiteral("SYNC_ERROR");
        // Only setReplyData forwards to the node; a delivery through replyData leaves the recorded
        // responses at one.
        t.replyData(syncError);
        QCOMPARE(room.responses().size(), 1);
    }

    // While the node's query runs, a due turn is used up without polling.
    void pollWaitsForActiveQuery_data()
    {
        QTest::addColumn<QString>("active"); // per call: 'a' active, '-' idle
        QTest::addColumn<QString>("pattern");
        QTest::newRow("never active") << "---------"
                                      << "T...T...T";
        // The due first turn falls while the query is active and is lost; the next due call is the
        // fifth.
        QTest::newRow("active on the first turn") << "a--------"
                                                  << "....T...T";
        // Activity on calls that are not due changes nothing.
        QTest::newRow("active between turns only") << "-aaa-----"
                                                   << "T...T...T";
        // While the query stays active, every due turn is used up.
        QTest::newRow("always active") << "aaaaaaaaa"
                                       << ".........";
    }

    void pollWaitsForActiveQuery()
    {
        QFETCH(QString, active);
        QFETCH(QString, pattern);
        FakeHardwareNode group(QStringLiteral("Group 1"));
        TPassThrough t;
        t.setNode(&group);
        QString result;
        for (const QChar c : active) {
            group.setQueryActive(c == QLatin1Char('a'));
            result += t.isTimeToPoll() ? QLatin1Char('T') : QLatin1Char('.');
        }
        QCOMPARE(result, pattern);
    }

    // Two room controls of one group: the first builds the group's query,
    // which holds the second back for its whole turn.
    void twoRoomsOfOneGroupPollOnce()
    {
        FakeHardwareNode group(QStringLiteral("Group 1"));
        group.setQueryText(QStringLiteral("GRC 1\r"));
        TPassThrough first;
        TPassThrough second;
        first.setNode(&group);
        second.setNode(&group);
        QStringList sent;
        // First and second are both due on their first call, but first's query leaves the group's
        // query active in the fake, so second's due turn is used up.
        for (TPassThrough *t : {&first, &second}) {
            if (t->isTimeToPoll())
                sent << t->getQueryMessage();
        }
        QCOMPARE(sent, QStringList {QStringLiteral("GRC 1\r")});
        group.setQueryActive(false); // the hold-off ran out
        // Second's first turn was used up, so its next due call is the fifth overall: three "."
        // and then "T".
        QCOMPARE(pollPattern(second, 4), QStringLiteral("...T"));
    }
};

VANTOR_TEST_MAIN(TestTPassThrough)
#include "tst_TPassThrough.moc"
