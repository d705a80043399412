/*
 * Tests TText, which passes free text unchanged both ways and also holds a request type, an error
 * text and a command text that shares its field with the reply prefix.
 */
#include "TestEnvironment.h"
#include "Transforms/TText.h"

#include <QApplication>
#include <QtTest>

// Free text both ways, and the request carrier of the status requests.
class TestTText : public QObject
{
    Q_OBJECT

private slots:
    void textBothWays_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("call state") << "IDLE";
        // Unlike the list and value transforms, TText takes "SYNC_ERROR" and an empty answer as
        // ordinary text.
        QTest::newRow("the sync error is text too") << "SYNC_ERROR";
        QTest::newRow("an empty answer of a failed request") << "";
        QTest::newRow("caller id") << "\"Reception\" 0123";
    }

    void textBothWays()
    {
        QFETCH(QString, reply);
        TText t;
        t.setData(QStringLiteral("DIAL 123"));
        QString text;
        t.getData(text);
        QCOMPARE(text, QStringLiteral("DIAL 123"));
        // The length is the character count of "DIAL 123".
        QCOMPARE(t.getLength(), 8);

        QString previous = QStringLiteral("RINGING");
        // A different earlier reply ensures that the new reply has replaced it.
        t.replyData(previous);
        QSignalSpy ready(&t, &TTransform::replyValueReady);
        QString received;
        // The lambda reads the reply inside the replyValueReady handler, so it only sees the new
        // text if setReplyData stores the value before emitting.
        connect(&t, &TTransform::replyValueReady, this, [&] { t.getReplyData(received); });
        t.setReplyData(reply);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(received, reply); // stored before the signal
    }

    void requestFields()
    {
        TText t;
        QCOMPARE(t.getType(), QStringLiteral("Text"));
        // A fresh TText has request type 0 and an empty error text.
        QCOMPARE(t.getRequestType(), 0);
        QCOMPARE(t.getErrorText(), QString());
        t.setRequestType(33);
        QCOMPARE(t.getRequestType(), 33);
        t.setErrorText(QStringLiteral("IDS_NETWORK_ERROR"));
        QCOMPARE(t.getErrorText(), QStringLiteral("IDS_NETWORK_ERROR"));
    }

    // The command text and the reply prefix are one field.
    void commandTextIsReplyPrefix()
    {
        TText t;
        t.setCommandText(QStringLiteral("GET PRESET"));
        QCOMPARE(t.getReplyPrefix(), QStringLiteral("GET PRESET"));
        // Setting the reply prefix overwrites the command text, since both use one field.
        t.setReplyPrefix(QStringLiteral("PRESET"));
        QCOMPARE(t.getCommandText(), QStringLiteral("PRESET"));
        QCOMPARE(t.getReplyPrefix(), QStringLiteral("PRESET"));
    }
};

VANTOR_TEST_MAIN(TestTText)
#include "tst_TText.moc"
