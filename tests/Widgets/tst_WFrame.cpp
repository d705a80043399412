// Frames and bounds from their real QML files: the keys they take and how
// the frame draws its border.

#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Widgets/WFrame.h"

#include <QApplication>
#include <QColor>
#include <QQuickItem>
#include <QtTest>

namespace {

// Makes a widget of the given keyword from its real QML file; frame and root are null when it is
// no WFrame, and the tests check frame first.
struct FrameRig
{
    explicit FrameRig(const QString &keyword)
    {
        frame = qobject_cast<WFrame *>(scene.create(keyword));
        root = frame ? qobject_cast<QQuickItem *>(frame->getWidget()) : nullptr;
        if (frame)
            frame->setType(keyword);
    }

    // Passes a local copy of the key to process; the result tells whether the key was taken.
    bool process(const QString &key, const QString &value)
    {
        QString name = key;
        return frame->process(name, value);
    }

    // Reads the QML item's grouped border property; this width, and the colour below, are what
    // gets drawn.
    qreal borderWidth() const
    {
        return root->property("border").value<QObject *>()->property("width").toReal();
    }
    QColor borderColor() const
    {
        return root->property("border").value<QObject *>()->property("color").value<QColor>();
    }

    WidgetScene scene;
    WFrame *frame = nullptr;
    QQuickItem *root = nullptr;
};

} // namespace

class TestWFrame : public QObject
{
    Q_OBJECT

private slots:
    // Runs deferred deletions, so each test's QML objects are gone before the next test.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void frameKeys()
    {
        FrameRig rig(QStringLiteral("frame"));
        QVERIFY(rig.frame);
        // The QML defaults: 200 by 200, above other items at z 1, and hidden until shown.
        QCOMPARE(rig.root->size(), QSizeF(200, 200));
        QCOMPARE(rig.root->z(), 1.0);
        QVERIFY(!rig.root->isVisible());

        QVERIFY(rig.process(QStringLiteral("x"), QStringLiteral("12")));
        QVERIFY(rig.process(QStringLiteral("fieldcolor"), QStringLiteral("#102030")));
        QVERIFY(rig.process(QStringLiteral("bordercolor"), QStringLiteral("red")));
        QCOMPARE(rig.root->x(), 12.0);
        QCOMPARE(rig.root->property("color").value<QColor>(), QColor("#102030"));
        QCOMPARE(rig.borderColor(), QColor(Qt::red));

        // Shape and shadow are taken and change nothing.
        const QColor fill = rig.root->property("color").value<QColor>();
        QVERIFY(rig.process(QStringLiteral("shape"), QStringLiteral("ellipse")));
        QVERIFY(rig.process(QStringLiteral("shadow"), QStringLiteral("deep")));
        QCOMPARE(rig.root->property("color").value<QColor>(), fill);
        QCOMPARE(rig.borderColor(), QColor(Qt::red));

        // Neither the data keys nor the fraction keys: the id stays 0.
        for (const char *key : {"id", "link", "xfract", "title", "Fieldcolor"})
            QVERIFY2(!rig.process(QString::fromLatin1(key), QStringLiteral("3")), key);
        // None of the refused keys set an id, so it keeps 0.
        QCOMPARE(rig.frame->getID(), 0u);
    }

    void frameBorder_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("hasBorder");
        QTest::addColumn<qreal>("drawnWidth");
        QTest::addColumn<bool>("shown");

        // A width below one is drawn as one pixel, and the non-number "wide" also gives one. The
        // "hidden" row keeps its width of 3 but turns transparent, while a hasBorder of "2" still
        // shows the border.
        QTest::newRow("thin border is one pixel") << "0.2"
                                                  << "1" << 1.0 << true;
        QTest::newRow("three pixels") << "3"
                                      << "1" << 3.0 << true;
        QTest::newRow("hidden") << "3"
                                << "0" << 3.0 << false;
        QTest::newRow("not a number") << "wide"
                                      << "2" << 1.0 << true;
    }

    void frameBorder()
    {
        QFETCH(QString, width);
        QFETCH(QString, hasBorder);
        QFETCH(qreal, drawnWidth);
        QFETCH(bool, shown);
        FrameRig rig(QStringLiteral("frame"));
        // The colour is set before hasBorder, so the hidden row shows hasBorder overriding a
        // colour already set.
        QVERIFY(rig.process(QStringLiteral("bordercolor"), QStringLiteral("blue")));
        QVERIFY(rig.process(QStringLiteral("borderwidth"), width));
        QVERIFY(rig.process(QStringLiteral("hasBorder"), hasBorder));
        QCOMPARE(rig.borderWidth(), drawnWidth);
        QCOMPARE(rig.borderColor(), shown ? QColor(Qt::blue) : QColor(Qt::transparent));
    }

    void boundsOnlyMarkTheExtent()
    {
        FrameRig rig(QStringLiteral("bounds"));
        QVERIFY(rig.frame);
        QVERIFY(rig.process(QStringLiteral("width"), QStringLiteral("800")));
        QVERIFY(rig.process(QStringLiteral("height"), QStringLiteral("480")));
        // The bounds are the given width and height, from the origin.
        QCOMPARE(rig.frame->getWidgetBounds(), QRectF(0, 0, 800, 480));
        // Taken, but the file declares no such properties: it stays transparent.
        QVERIFY(rig.process(QStringLiteral("fieldcolor"), QStringLiteral("red")));
        QVERIFY(rig.process(QStringLiteral("hasBorder"), QStringLiteral("1")));
        QCOMPARE(rig.root->property("color").value<QColor>().alpha(), 0);
        QCOMPARE(rig.borderColor().alpha(), 0);
        QCOMPARE(rig.root->property("selEnable").toBool(), false);
    }
};

VANTOR_TEST_MAIN(TestWFrame)
#include "tst_WFrame.moc"
