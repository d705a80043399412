/*
 * Runs one set of behavioural checks against the chrL, hexL and strL list transforms.
 * makeTransform builds each one through TTransformFactory from a key and gives it a "set"
 * attribute. choosesAndAnswers checks the device text and byte for a chosen index. It then feeds a
 * sequence of replies and checks the resulting reply index, the reply text and the number of
 * warnings. unknownReplyToldOncePerChange collects log output through MessageLog and checks that
 * repeated refused replies are warned about only once per change. Both tests cast the result to
 * TListTransform, so every key must yield a subclass of it.
 */
#include "Controls/CAttributes.h"
#include "MessageLog.h"
#include "TestEnvironment.h"
#include "Transforms/TListTransform.h"
#include "Transforms/TTransformFactory.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The transform of the key over the set, initialised as a control does; the
// attributes are the control's.
std::unique_ptr<TTransform> makeTransform(QString key, const QString &set, CAttributes &attributes)
{
    TTransformFactory factory;
    // An unknown key gives a null transform; the set is still processed, and the caller's QVERIFY
    // on the cast catches the null.
    std::unique_ptr<TTransform> transform(factory.getTransform(key));
    QString keyword = QStringLiteral("list");
    QString name = QStringLiteral("set");
    // The attributes belong to the caller, which keeps them alive for the whole test after their
    // address is handed to the transform.
    attributes.process(keyword, name, set);
    if (transform) {
        transform->setAttributes(&attributes);
        transform->init();
    }
    return transform;
}

} // namespace

// The transforms that choose one entry of the attribute "set" share one
// behaviour: an index in, the entry's device text out; a reply found in the
// list sets the reply index, one that is not keeps it with a warning, and
// every reply is announced.
class TestTListTransform : public QObject
{
    Q_OBJECT

private slots:
    void choosesAndAnswers_data();
    void choosesAndAnswers();
    void unknownReplyToldOncePerChange_data();
    void unknownReplyToldOncePerChange();
};

// The chosen index and the reply index are independent: replies start from reply index 0 whatever
// setData chose.
void TestTListTransform::choosesAndAnswers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text"); // getData(QString&) for the index
    QTest::addColumn<int>("byte");     // getData(unsigned char&)
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("replyIndex"); // after the replies, in order
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<int>("refused"); // replies that name no entry

    // For chrL and strL the byte getter returns the index itself, while hexL returns the code.
    QTest::newRow("chrL entry") << "chrL"
                                << "U,M,T" << 1 << "M" << 1 << QStringList{"T"} << 2 << "T" << 0;
    QTest::newRow("chrL unknown reply keeps index")
        << "chrL"
        << "U,M,T" << 0 << "U" << 0 << QStringList{"M", "X"} << 1 << "M" << 1;
    // The chosen index 2 does not affect replies, so after the refused empty reply the reply index
    // is still its starting 0, text "U".
    QTest::newRow("chrL empty reply refused") << "chrL"
                                              << "U,M,T" << 2 << "T" << 2 << QStringList{""} << 0 << "U" << 1;
    // Index 3 lies past the three entries, so the text is empty, but the byte still echoes 3.
    QTest::newRow("chrL past the list") << "chrL"
                                        << "U,M,T" << 3 << "" << 3 << QStringList() << 0 << "U" << 0;
    // Unlike hexL, chrL keeps an empty field as an entry, so "B" stays at index 2.
    QTest::newRow("chrL keeps empty entries") << "chrL"
                                              << "A,,B" << 2 << "B" << 2 << QStringList{"B"} << 2 << "B" << 0;

    QTest::newRow("hexL code") << "hexL"
                               << "41,42,43" << 1 << "B" << 0x42 << QStringList{"C"} << 2 << "C" << 0;
    QTest::newRow("hexL unknown reply keeps index")
        << "hexL"
        << "41,42,43" << 0 << "A" << 0x41 << QStringList{"B", "Z"} << 1 << "B" << 1;
    // hexL replies must be exactly one character; "AB" is refused even though it starts with a
    // code of the set.
    QTest::newRow("hexL reply of two characters")
        << "hexL"
        << "41,42" << 0 << "A" << 0x41 << QStringList{"AB"} << 0 << "A" << 1;
    // The empty field ends the hexL table, so slot 1 is unfilled and the reply "B" (42) names no
    // entry.
    QTest::newRow("hexL empty field ends the table")
        << "hexL"
        << "41,,42" << 1 << "" << 0xFF << QStringList{"B"} << 0 << "A" << 1;
    QTest::newRow("hexL past the table") << "hexL"
                                         << "41" << 16 << "" << 0xFF << QStringList() << 0 << "A" << 0;

    QTest::newRow("strL text") << "strL"
                               << "Off,On" << 1 << "On" << 1 << QStringList{"On"} << 1 << "On" << 0;
    QTest::newRow("strL unknown reply keeps index")
        << "strL"
        << "Off,On" << 0 << "Off" << 0 << QStringList{"On", "Auto"} << 1 << "On" << 1;
    QTest::newRow("strL empty reply refused")
        << "strL"
        << "Off,On" << 0 << "Off" << 0 << QStringList{""} << 0 << "Off" << 1;
    // strL has eight slots, so slot 7 is unfilled but in range; the text is empty and the byte is
    // 7.
    QTest::newRow("strL unfilled slot") << "strL"
                                        << "Off,On" << 7 << "" << 7 << QStringList() << 0 << "Off" << 0;
    // Index 8 is past the strL table, and the reply "a" matches entry 0 without a warning.
    QTest::newRow("strL past the table") << "strL"
                                         << "a,,b" << 8 << "" << 8 << QStringList{"a"} << 0 << "a" << 0;
}

void TestTListTransform::choosesAndAnswers()
{
    QFETCH(QString, key);
    QFETCH(QString, set);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, byte);
    QFETCH(QStringList, replies);
    QFETCH(int, replyIndex);
    QFETCH(QString, replyText);
    QFETCH(int, refused);

    CAttributes attributes;
    std::unique_ptr<TTransform> made = makeTransform(key, set, attributes);
    auto *transform = qobject_cast<TListTransform *>(made.get());
    QVERIFY(transform);
    QCOMPARE(transform->getLength(), 1);

    unsigned char chosen = static_cast<unsigned char>(index);
    transform->setData(chosen);
    QString deviceText = QStringLiteral("?");
    transform->getData(deviceText);
    QCOMPARE(deviceText, text);
    unsigned char value = 0;
    transform->getData(value);
    QCOMPARE(int(value), byte);

    // The expected warning prefix comes from the key, for example "hexL" becomes "THexL".
    const QString className = QLatin1Char('T') + key.at(0).toUpper() + key.mid(1);
    // One ignoreMessage per refused reply, so each refused reply must produce one warning with
    // that prefix.
    for (int i = 0; i < refused; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + className + ": the reply "));
    QSignalSpy announced(transform, &TTransform::replyValueReady);
    for (QString reply : replies)
        transform->replyData(reply);
    // Every reply is announced, including those refused with a warning.
    QCOMPARE(announced.count(), replies.size());
    // 0xAA cannot be any expected index here, so a match proves getReplyData wrote the value.
    unsigned char replied = 0xAA;
    transform->getReplyData(replied);
    QCOMPARE(int(replied), replyIndex);
    QString repliedText = QStringLiteral("?");
    transform->getReplyData(repliedText);
    QCOMPARE(repliedText, replyText);
}

// A device polled four times a second that keeps answering outside the set
// must not fill the log: the same answer is told once, a different one again,
// and an answer in the set re-arms the warning.
void TestTListTransform::unknownReplyToldOncePerChange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("told"); // the replies warned about, in order

    // Five identical refused replies produce one warning.
    QTest::newRow("same reply repeated")
        << "strL"
        << "Off,On" << QStringList{"0", "0", "0", "0", "0"} << QStringList{"0"};
    // The warning repeats whenever the refused reply differs from the one before, so "0", "9", "0"
    // are each told.
    QTest::newRow("different reply told again")
        << "strL"
        << "Off,On" << QStringList{"0", "0", "9", "9", "0"} << QStringList{"0", "9", "0"};
    // The accepted "On" re-arms the warning, so the next "0" is told again even though it equals
    // the earlier refused reply.
    QTest::newRow("reply in the set re-arms")
        << "strL"
        << "Off,On" << QStringList{"0", "On", "0", "0"} << QStringList{"0", "0"};
    // An empty reply is refused like any other; "Off" re-arms it.
    QTest::newRow("empty reply repeated")
        << "strL"
        << "Off,On" << QStringList{"", "", "Off", ""} << QStringList{"", ""};
    QTest::newRow("replies in the set") << "strL"
                                        << "Off,On" << QStringList{"On", "Off", "On"} << QStringList();
    // Same rule for chrL, where "M" in the set re-arms the warning for "X".
    QTest::newRow("chrL same reply repeated")
        << "chrL"
        << "U,M,T" << QStringList{"X", "X", "X", "M", "X"} << QStringList{"X", "X"};
    QTest::newRow("hexL same reply repeated") << "hexL"
                                              << "41,42" << QStringList{"Z", "Z", "Z"} << QStringList{"Z"};
}

void TestTListTransform::unknownReplyToldOncePerChange()
{
    QFETCH(QString, key);
    QFETCH(QString, set);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, told);

    CAttributes attributes;
    std::unique_ptr<TTransform> made = makeTransform(key, set, attributes);
    auto *transform = qobject_cast<TListTransform *>(made.get());
    QVERIFY(transform);

    // The log is created before the replies, so it holds every warning they produce.
    MessageLog log;
    QSignalSpy announced(transform, &TTransform::replyValueReady);
    for (QString reply : replies)
        transform->replyData(reply);
    // Every reply is still announced, told or not.
    QCOMPARE(announced.count(), replies.size());

    // The capture is the quoted reply, which is empty for an empty reply, so the "empty reply
    // repeated" row compares empty strings.
    static const QRegularExpression warning(QStringLiteral("^T\\w+: the reply \"(.*)\" "));
    QStringList warned;
    // Only messages logged under "vantor.transforms" are scanned.
    const QStringList messages = log.messages(QStringLiteral("vantor.transforms"));
    for (const QString &message : messages) {
        const QRegularExpressionMatch match = warning.match(message);
        if (match.hasMatch())
            warned.append(match.captured(1));
    }
    // Order counts: the warned replies must appear in the sequence given in "told".
    QCOMPARE(warned, told);
}

VANTOR_TEST_MAIN(TestTListTransform)
#include "tst_TListTransform.moc"
