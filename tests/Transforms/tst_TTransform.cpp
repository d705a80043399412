/*
 * Exercises the transform base class alone and through controls. It covers the poll countdown that
 * tells a caller when to poll, and query and send indexes that fall back to a control's attribute
 * block when no own index is set. It also covers the two link phases that chain transforms and
 * settle each chain's head, and the factory that maps keywords to transform types. Linking tests
 * register controls in a FakeControlTree, load each transform from the control's "transform"
 * attribute, run LinkForward on every control and only then LinkRoot. The factory keeps one list
 * of controls shared by all its instances, and cleanup flushes deferred deletions after every test
 * function.
 */
#include "Controls/CControl.h"
#include "FakeControlTree.h"
#include "TestEnvironment.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// The transform base: poll countdown, index fallback, link phases and the
// factory with its list of transform-owning controls.
class TestTTransform : public QObject
{
    Q_OBJECT

private:
    // Calls isTimeToPoll the given number of times and records each answer as 'T' for true or '.'
    // for false, so a whole countdown can be compared as one string such as "T...T".
    static QString pollPattern(TTransform &transform, int calls)
    {
        QString pattern;
        for (int i = 0; i < calls; ++i)
            pattern += transform.isTimeToPoll() ? QLatin1Char('T') : QLatin1Char('.');
        return pattern;
    }

    // Builds an attribute block holding index1 and index2 under the "list" keyword: the values a
    // transform falls back to when it has no own index.
    static CAttributes attributesWith(int index1, int index2)
    {
        CAttributes attributes;
        QString keyword = QStringLiteral("list");
        QString key1 = QStringLiteral("index1");
        QString key2 = QStringLiteral("index2");
        attributes.process(keyword, key1, QString::number(index1));
        attributes.process(keyword, key2, QString::number(index2));
        return attributes;
    }

private slots:
    void cleanup()
    {
        // Controls hand their last transform to deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void pollCountdown_data()
    {
        QTest::addColumn<int>("interval"); // 0: the default, never set
        QTest::addColumn<int>("callsBefore");
        QTest::addColumn<QString>("pattern");
        // An untouched transform polls on the first call and then on every fourth: T, three dots,
        // T, three dots, T.
        QTest::newRow("fresh transform") << 0 << 0 << "T...T...T";
        QTest::newRow("interval 1") << 1 << 0 << "TTTTT";
        // -99 is the sentinel that pollCountdown turns into setPollIntervalCount(0), because 0 in
        // this column already means the setter is not called at all.
        QTest::newRow("interval 0 polls every time") << -99 << 0 << "TTTT";
        QTest::newRow("interval 2") << 2 << 0 << "T.T.T";
        // Setting the interval restarts the countdown. After two default calls (T, then '.'),
        // setting 4 makes the very next call poll, so the pattern starts over at T instead of
        // running on with two more dots.
        QTest::newRow("reset to 4 after two calls") << 4 << 2 << "T...T";
    }

    void pollCountdown()
    {
        QFETCH(int, interval);
        QFETCH(int, callsBefore);
        QFETCH(QString, pattern);
        TTransform transform;
        // Calls made before the setter advance the default countdown; their answers are not
        // recorded.
        for (int i = 0; i < callsBefore; ++i)
            transform.isTimeToPoll();
        if (interval == -99)
            transform.setPollIntervalCount(0);
        else if (interval != 0)
            transform.setPollIntervalCount(interval);
        // The pattern's length decides how many calls are made after the setter.
        QCOMPARE(pollPattern(transform, int(pattern.size())), pattern);
    }

    void indexFallback_data()
    {
        QTest::addColumn<int>("query1");
        QTest::addColumn<int>("query2");
        QTest::addColumn<int>("send1");
        QTest::addColumn<int>("expectedQuery1");
        QTest::addColumn<int>("expectedQuery2");
        QTest::addColumn<int>("expectedSend1");
        QTest::addColumn<int>("expectedSend2");
        // Attributes: index1 7, index2 9.
        QTest::newRow("nothing set: the attributes") << -1 << -1 << -1 << 7 << 9 << 7 << 9;
        // 0 is a real index and not an unset marker: it beats the attribute's 9. Own query indexes
        // leave both send indexes on the attribute values.
        QTest::newRow("own 2 and 0 win") << 2 << 0 << -1 << 2 << 0 << 7 << 9;
        QTest::newRow("own 5, attribute index2") << 5 << -1 << -1 << 5 << 9 << 7 << 9;
        // Send index 1 set to 3 overrides only that index. The query indexes and send index 2
        // still come from the attributes.
        QTest::newRow("send index 1") << -1 << -1 << 3 << 7 << 9 << 3 << 9;
    }

    void indexFallback()
    {
        QFETCH(int, query1);
        QFETCH(int, query2);
        QFETCH(int, send1);
        CAttributes attributes = attributesWith(7, 9);
        TTransform transform;
        transform.setAttributes(&attributes);
        transform.initializeQueryIndexes(query1, query2, true);
        transform.setSendIndex1(send1);
        // QTEST reads each expected value from the row's column of that name.
        QTEST(transform.getQueryIndex1(), "expectedQuery1");
        QTEST(transform.getQueryIndex2(), "expectedQuery2");
        QTEST(transform.getSendIndex1(), "expectedSend1");
        QTEST(transform.getSendIndex2(), "expectedSend2");
    }

    void indexWithoutAttributesIsMinusOne()
    {
        TTransform transform;
        // With no attribute block, a getter that needs one logs a warning and returns -1. Each
        // ignoreMessage covers one message, so it is repeated before every such call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no attribute block"));
        QCOMPARE(transform.getQueryIndex1(), -1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no attribute block"));
        QCOMPARE(transform.getSendIndex2(), -1);
        transform.initializeQueryIndexes(4, -1, false);
        QCOMPARE(transform.getQueryIndex1(), 4); // own index: no block needed
    }

    void baseConvertsNothing()
    {
        TTransform transform;
        int i = 17;
        float f = 2.5f;
        unsigned char b = 9;
        QString text = QStringLiteral("kept");
        // The spy shows that none of the setters or getters below emits replyValueReady on the
        // base class.
        QSignalSpy ready(&transform, &TTransform::replyValueReady);
        // Every call below does nothing on the base class, so the int, float, byte and string must
        // come back unchanged.
        transform.setData(i);
        transform.setData(text);
        transform.setReplyData(text);
        transform.replyData(text);
        transform.getData(i);
        transform.getData(f);
        transform.getData(b);
        transform.getData(text);
        transform.getReplyData(i);
        transform.getReplyData(f);
        transform.getReplyData(b);
        transform.getReplyData(text);
        QCOMPARE(i, 17);
        QCOMPARE(f, 2.5f);
        QCOMPARE(int(b), 9);
        QCOMPARE(text, QStringLiteral("kept"));
        QCOMPARE(ready.count(), 0);
        QCOMPARE(transform.getType(), QStringLiteral("TTransform"));
        QCOMPARE(transform.getLength(), 0);
        QCOMPARE(transform.getLinkData(), QString());
        QCOMPARE(transform.getQueryMessage(), QString());
        // A transform that is not linked is its own root.
        QCOMPARE(transform.getRoot(), &transform);
        QVERIFY(transform.getTransformActive());
        QVERIFY(!transform.getIsPollingBlocked());
        QCOMPARE(transform.getCardPin(), -1);
        QCOMPARE(transform.getResponseIndex1(), -1);
    }

    // A names B, B names C: after both phases A heads all three, whatever
    // the order in which the controls run phase 1.
    void linkChainRoot_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("ABC") << "ABC";
        QTest::newRow("CBA") << "CBA";
        QTest::newRow("BAC") << "BAC";
        QTest::newRow("CAB") << "CAB";
    }

    void linkChainRoot()
    {
        QFETCH(QString, order);
        FakeControlTree tree;
        CControl controls[3];
        QString keyword = QStringLiteral("range");
        for (int i = 0; i < 3; ++i) {
            controls[i].setID(unsigned(i + 1));
            controls[i].setTitle(QStringLiteral("Control %1").arg(i + 1));
            QString key = QStringLiteral("transform");
            controls[i].processAttributes(keyword, key, QStringLiteral("strV"));
            // The "link" value of control i is i + 2, the ID of the next control. So ID 1 names 2,
            // ID 2 names 3, and control 3 names nothing.
            if (i < 2) {
                QString link = QStringLiteral("link");
                controls[i].processAttributes(keyword, link, QString::number(i + 2));
            }
            tree.add(&controls[i]);
            // The transform's type comes from the "transform" attribute set above; the QVERIFY
            // checks that strV produced one.
            controls[i].loadTransform();
            QVERIFY(controls[i].getTransform());
        }
        // LinkForward runs on every control in a fixed order before any LinkRoot call. Only the
        // LinkRoot calls follow the row's order.
        for (CControl &control : controls)
            control.link(CControl::LinkForward);
        // Each letter of the row picks a control, 'A' being index 0, so "CAB" runs LinkRoot on
        // controls 2, 0 and 1.
        for (const QChar c : order)
            controls[c.unicode() - 'A'].link(CControl::LinkRoot);

        TTransform *head = controls[0].getTransform();
        QCOMPARE(head->getLink(), controls[1].getTransform());
        QCOMPARE(controls[1].getTransform()->getLink(), controls[2].getTransform());
        for (CControl &control : controls)
            QCOMPARE(control.getTransform()->getRoot(), head);
    }

    void linkRingDoesNotHang()
    {
        FakeControlTree tree;
        CControl a;
        CControl b;
        QString keyword = QStringLiteral("list");
        QString transformKey = QStringLiteral("transform");
        QString linkKey = QStringLiteral("link");
        a.setID(1);
        b.setID(2);
        a.setTitle(QStringLiteral("A"));
        b.setTitle(QStringLiteral("B"));
        a.processAttributes(keyword, transformKey, QStringLiteral("bin8"));
        b.processAttributes(keyword, transformKey, QStringLiteral("bin8"));
        // A names ID 2 (B) and B names ID 1 (A), so following links never reaches a transform
        // without a link.
        a.processAttributes(keyword, linkKey, QStringLiteral("2"));
        b.processAttributes(keyword, linkKey, QStringLiteral("1"));
        tree.add(&a);
        tree.add(&b);
        a.loadTransform();
        b.loadTransform();
        a.link(CControl::LinkForward);
        b.link(CControl::LinkForward);
        // Both the root phase and the later findRoot call log a ring warning, so each is ignored
        // just before its own call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ring"));
        a.link(CControl::LinkRoot);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ring"));
        // Even on a ring, findRoot returns a transform rather than null.
        QVERIFY(a.getTransform()->findRoot() != nullptr);
        a.getTransform()->trace(); // follows the ring once, then stops
    }

    void factoryKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("bin8") << "bin8"
                              << "Bin8";
        // idx8 is a second keyword for the same Bin8 type.
        QTest::newRow("idx8") << "idx8"
                              << "Bin8";
        QTest::newRow("strV") << "strV"
                              << "StrV";
        QTest::newRow("grpV") << "grpV"
                              << "GrpV";
        QTest::newRow("chrL") << "chrL"
                              << "ChrL";
        QTest::newRow("hexL") << "hexL"
                              << "HexL";
        QTest::newRow("strL") << "strL"
                              << "StrL";
        QTest::newRow("text") << "text"
                              << "Text";
        QTest::newRow("passThrough") << "passThrough"
                                     << "PassThrough";
        // Keywords match with case: "Bin8" and "passthrough" yield no transform, shown by an empty
        // type.
        QTest::newRow("Bin8 (case)") << "Bin8"
                                     << "";
        QTest::newRow("passthrough (case)") << "passthrough"
                                            << "";
        QTest::newRow("empty") << ""
                               << "";
        // Unknown and empty names make getTransform return null, which the test maps to an empty
        // type.
        QTest::newRow("unknown") << "dB"
                                 << "";
    }

    void factoryKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        // unique_ptr takes the returned object and deletes it at the end of the row.
        std::unique_ptr<TTransform> transform(TTransformFactory().getTransform(name));
        QCOMPARE(transform ? transform->getType() : QString(), type);
        // A created transform has no QObject parent, so no parent would delete it.
        if (transform)
            QVERIFY(!transform->parent());
    }

    void factoryControlList()
    {
        TTransformFactory factory;
        // The list is shared by every factory and may already hold controls from earlier tests, so
        // sizes are measured against this starting count.
        const int before = int(factory.getControlList().size());
        CControl first;
        CControl second;
        CControl unlisted;
        factory.updateControlList(&first);
        // A null control is not added, so the list grows by two and not three.
        factory.updateControlList(nullptr);
        TTransformFactory().updateControlList(&second); // one list for every factory
        QCOMPARE(factory.getControlList().size(), before + 2);
        QCOMPARE(factory.getControlList().last(), &second);
        // Removing a control that was never listed returns false and leaves the size as it was.
        QVERIFY(!factory.removeControlFromList(&unlisted));
        QCOMPARE(factory.getControlList().size(), before + 2);
        QVERIFY(factory.removeControlFromList(&first));
        QVERIFY(!factory.getControlList().contains(&first));
        QVERIFY(factory.removeControlFromList(&second));
        QCOMPARE(factory.getControlList().size(), before);
    }
};

VANTOR_TEST_MAIN(TestTTransform)
#include "tst_TTransform.moc"
