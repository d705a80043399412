/*
 * Tests the canvas: its pixel size from diagonal, aspect, orientation and pinned screen
 * resolution, the keys of its panel-file section, and how bad numbers fall back. Each test builds
 * its own CCanvas, feeds keys through processAttributes and then reads the getters. The size is
 * only recomputed when terminateAttributes closes the "orientation" key or computeCanvas is
 * called. A fresh QmlCanvasStandIn is made before each test, so the row tests see no QML property
 * left over from an earlier test.
 */
#include "Controls/CCanvas.h"
#include "Controls/CCanvasRecord.h"
#include "MessageLog.h"
#include "QmlCanvasStandIn.h"
#include "TestEnvironment.h"
#include "Utilities/UScreenMetrics.h"
#include "Views/VModeManager.h"
#include "Xml/XmlWriter.h"

#include <QApplication>
#include <QtTest>

#include <cmath>
#include <memory>

// The canvas: its size in pixels from diagonal, aspect, orientation and the
// screen's resolution, the keys of the panel file's canvas section, and the
// checks on the numbers a panel file gives it.
class TestCCanvas : public QObject
{
    Q_OBJECT

private:
    // Created in init and dropped in cleanup; toolBarRowsMustBeBuiltIn reads the "topRow" property
    // back from its object.
    std::unique_ptr<QmlCanvasStandIn> m_qmlCanvas;

    static void key(CCanvas &canvas, const char *name, const QString &value)
    {
        // The key is held in a named local so that processAttributes is handed an lvalue, as
        // badNumbersFallBackToDefaults does with its own copy.
        QString key = QString::fromLatin1(name);
        canvas.processAttributes(key, value);
    }

private slots:
    void init() { m_qmlCanvas = std::make_unique<QmlCanvasStandIn>(); }

    void cleanup() { m_qmlCanvas.reset(); }

    void defaults()
    {
        CCanvas canvas;
        // Width and height start at 200 by 300 and are not derived from the 6 in, 16:9 defaults
        // until the canvas is computed.
        QCOMPARE(canvas.getWidth(), 200);
        QCOMPARE(canvas.getHeight(), 300);
        QCOMPARE(canvas.getSize(), 6.0f);
        QCOMPARE(canvas.getAspect(), 1.7777778f);
        QCOMPARE(canvas.getSkin(), QStringLiteral("Light"));
        QCOMPARE(canvas.getAccent(), QStringLiteral("Blue"));
        QVERIFY(canvas.getCentered());
        QVERIFY(!canvas.getMultiplyorDivide());
        // Loading from a null source fails rather than leaving a half-set canvas.
        QVERIFY(!canvas.load(nullptr));
    }

    void sizeTable_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("aspect");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<float>("dpi");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The expected pixels fit width = size / sqrt(1 + aspect²) × dpi, with height = width ×
        // aspect, each truncated: 6 / 2.0397 = 2.9416 in, × 72 = 211.8, giving 211, and 5.2295 in
        // × 72 = 376.5, giving 376.
        QTest::newRow("6 in, 16:9, portrait, 72 dpi") << "6.0"
                                                      << "1.7777778" << 1 << 72.0f << 211 << 376;
        QTest::newRow("6 in, 16:9, portrait, 96 dpi") << "6.0"
                                                      << "1.7777778" << 1 << 96.0f << 282 << 502;
        // Orientation 2, like 0, swaps the two sides, so the longer side becomes the width.
        QTest::newRow("6 in, 16:9, landscape, 110 dpi") << "6.0"
                                                        << "1.7777778" << 2 << 110.0f << 575 << 323;
        QTest::newRow("6.238 in, 1.6, portrait, 72 dpi") << "6.238"
                                                         << "1.6" << 1 << 72.0f << 238 << 380;
        QTest::newRow("orientation 0 is landscape") << "6.238"
                                                    << "1.6" << 0 << 72.0f << 380 << 238;
        // With aspect 1 both sides are 10 / sqrt 2 = 7.071 in, and at 100 dpi that is 707 pixels
        // each.
        QTest::newRow("square") << "10"
                                << "1" << 1 << 100.0f << 707 << 707;
    }

    void sizeTable()
    {
        QFETCH(QString, size);
        QFETCH(QString, aspect);
        QFETCH(int, orientation);
        QFETCH(float, dpi);
        QFETCH(int, width);
        QFETCH(int, height);
        UScreenMetrics::pinResolution(dpi);
        CCanvas canvas;
        // The table starts from the default values, so only the three keys given below differ
        // between rows.
        canvas.setToDefault();
        key(canvas, "size", size);
        key(canvas, "aspect", aspect);
        key(canvas, "orientation", QString::number(orientation));
        // Only closing "orientation" applies the new numbers; closing any other key leaves the
        // size as it was.
        canvas.terminateAttributes(QStringLiteral("orientation"));
        QCOMPARE(canvas.getWidth(), width);
        QCOMPARE(canvas.getHeight(), height);
    }

    void withoutAViewTheSizeIsZero()
    {
        CCanvas canvas;
        // Without a view the canvas reports no resolution, which makes the computed size 0 by 0
        // rather than falling back to 72 dpi.
        QCOMPARE(canvas.getScreenResolution(), 0.0f);
        // A window without a screen counts as 72 dpi.
        QCOMPARE(UScreenMetrics::physicalDotsPerInch(nullptr), 72.0f);
        canvas.computeCanvas();
        QCOMPARE(canvas.getWidth(), 0);
        QCOMPARE(canvas.getHeight(), 0);
    }

    void appliedOnlyAtTheEndOfOrientation()
    {
        UScreenMetrics::pinResolution(72.0f);
        CCanvas canvas;
        // The defaults at 72 dpi give 211 pixels, as in the first row of sizeTable.
        canvas.computeCanvas();
        QCOMPARE(canvas.getWidth(), 211);
        key(canvas, "size", QStringLiteral("12"));
        // Closing "size" does not recompute, so the width stays 211 until "orientation" is closed.
        canvas.terminateAttributes(QStringLiteral("size"));
        QCOMPARE(canvas.getWidth(), 211);
        canvas.terminateAttributes(QStringLiteral("orientation"));
        // 12 / 2.0397 = 5.883 in, × 72 = 423.6, giving 423.
        QCOMPARE(canvas.getWidth(), 423);
    }

    void badNumbersFallBackToDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("size: no number") << "size"
                                         << "large";
        QTest::newRow("size: 0") << "size"
                                 << "0";
        QTest::newRow("size: negative") << "size"
                                        << "-6";
        QTest::newRow("size: nan") << "size"
                                   << "nan";
        QTest::newRow("size: inf") << "size"
                                   << "inf";
        // A huge size is rejected along with zero, negative, nan and inf; for aspect, 1000 counts
        // as out of range.
        QTest::newRow("size: huge") << "size"
                                    << "1e30";
        QTest::newRow("aspect: 0") << "aspect"
                                   << "0";
        QTest::newRow("aspect: nan") << "aspect"
                                     << "nan";
        QTest::newRow("aspect: huge") << "aspect"
                                      << "1000";
    }

    void badNumbersFallBackToDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        UScreenMetrics::pinResolution(72.0f);
        CCanvas canvas;
        QString name = key;
        // A valid value is set first: 8 for size, 1.5 for aspect. The bad value must then reset
        // both size and aspect to their defaults, not just keep this earlier value.
        canvas.processAttributes(name, QString::fromLatin1(key == QLatin1String("size") ? "8" : "1.5"));
        MessageLog log;
        canvas.processAttributes(name, value);
        // The log has to name the offending key in quotes after "Canvas".
        QVERIFY(log.contains(QStringLiteral("Canvas \"") + key + QLatin1Char('"')));
        QCOMPARE(canvas.getSize(), 6.0f);
        QCOMPARE(canvas.getAspect(), 1.7777778f);
        canvas.terminateAttributes(QStringLiteral("orientation"));
        // After the fallback the canvas computes to the same 211 by 376 as the defaults at 72 dpi.
        QCOMPARE(canvas.getWidth(), 211);
        QCOMPARE(canvas.getHeight(), 376);
    }

    void windowIsClampedToTheScreen()
    {
        UScreenMetrics::pinResolution(96.0f);
        UScreenMetrics::pinPrimaryScreenSize(QSize(800, 600));
        CCanvas canvas;
        // At 96 dpi a 20 in, 16:9 canvas would be about 941 by 1673 pixels, far larger than the
        // pinned 800 by 600 screen.
        key(canvas, "size", QStringLiteral("20"));
        MessageLog log;
        canvas.terminateAttributes(QStringLiteral("orientation"));
        QVERIFY(log.contains(QStringLiteral("does not fit the screen")));
        // WindowMargin must fit on each side as well as the canvas itself.
        QVERIFY(canvas.getWidth() + CCanvas::WindowMargin <= 800);
        QVERIFY(canvas.getHeight() + CCanvas::WindowMargin <= 600);
        // The aspect stays (within the truncation of whole pixels).
        QVERIFY(std::abs(float(canvas.getHeight()) / canvas.getWidth() - 1.7777778f) < 0.01f);
    }

    void skinAccentAndDevice()
    {
        CCanvas canvas;
        key(canvas, "skin", QStringLiteral("Dark"));
        QCOMPARE(canvas.getSkin(), QStringLiteral("Dark"));
        key(canvas, "skin", QStringLiteral("dark")); // not in the list: its first name
        // Skin names are matched case-sensitively, so "dark" does not pick "Dark".
        QCOMPARE(canvas.getSkin(), QStringLiteral("Light"));
        key(canvas, "skin", QStringLiteral("Dark"));
        key(canvas, "accent", QStringLiteral("Pink"));
        QCOMPARE(canvas.getAccent(), QStringLiteral("Pink"));
        // A device puts the colours back.
        key(canvas, "device", QStringLiteral("Tablet"));
        QCOMPARE(canvas.getDevice(), QStringLiteral("Tablet"));
        QCOMPARE(canvas.getSkin(), QStringLiteral("Light"));
        QCOMPARE(canvas.getAccent(), QStringLiteral("Blue"));
    }

    void flags()
    {
        CCanvas canvas;
        // The flag is inverted: a value of "0" turns multiply on.
        key(canvas, "multiplyScaleFactor", QStringLiteral("0"));
        QVERIFY(canvas.getMultiplyorDivide());
        key(canvas, "horizcenter", QStringLiteral("0"));
        QVERIFY(!canvas.getCentered());
        key(canvas, "text", QStringLiteral("Hall"));
        // setToDefault restores the flags and clears the device, but it leaves the text alone.
        canvas.setToDefault();
        QVERIFY(canvas.getCentered());
        QVERIFY(!canvas.getMultiplyorDivide());
        QCOMPARE(canvas.getText(), QStringLiteral("Hall")); // kept
        QCOMPARE(canvas.getDevice(), QString());
    }

    void toolBarRowsMustBeBuiltIn_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("built-in URL") << "qrc:/qml/objects/QmlToolBarObject.qml" << true;
        QTest::newRow("resource path") << ":/qml/objects/QmlStatusBarObject.qml" << true;
        // "?" means no row and is accepted like a built-in resource.
        QTest::newRow("no row") << "?" << true;
        QTest::newRow("remote URL") << "http://127.0.0.1:8080/Evil.qml" << false;
        QTest::newRow("local file") << "file:///tmp/Evil.qml" << false;
        QTest::newRow("relative path") << "../../tmp/Evil.qml" << false;
    }

    void toolBarRowsMustBeBuiltIn()
    {
        QFETCH(QString, value);
        QFETCH(bool, taken);
        CCanvas canvas;
        m_qmlCanvas->object()->setProperty("topRow", QStringLiteral("before"));
        // A rejected value must log a Qt warning; without ignoreMessage the expected warning would
        // fail the test.
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("only built-in QML files"));
        key(canvas, "topRow", value);
        QCOMPARE(m_qmlCanvas->object()->property("topRow").toString(),
                 taken ? value : QStringLiteral("before"));
        QCOMPARE(canvas.getInterfaceProperty("topRow"), taken ? value : QStringLiteral("before"));
    }

    void decideControlSizing()
    {
        CCanvas canvas;
        canvas.setDevice(QStringLiteral("Tablet"));
        canvas.setDevice(QStringLiteral("Tablet"));
        canvas.setSize(6.0f);
        canvas.setAspect(1.7777778f);
        // A 6 in tablet keeps multiply off; 8 in turns it on; switching to a phone turns it off
        // again at 8 in.
        canvas.decideControlSizing();
        QVERIFY(!canvas.getMultiplyorDivide());
        canvas.setSize(8.0f);
        canvas.decideControlSizing();
        QVERIFY(canvas.getMultiplyorDivide());
        canvas.setDevice(QStringLiteral("Phone"));
        canvas.decideControlSizing();
        QVERIFY(!canvas.getMultiplyorDivide());
    }

    void record()
    {
        CCanvasRecord record;
        // Fields are tab-separated: device, diagonal, aspect ratio and the aspect text, ending
        // with a newline.
        QByteArray line("Tablet 10\t10.1\t1.6\t16:10\n");
        record.loadRecord(line);
        QCOMPARE(record.getDevice(), QStringLiteral("Tablet 10"));
        QCOMPARE(record.getSize(), 10.1f);
        QCOMPARE(record.getAspect(), 1.6f);
        QCOMPARE(record.getAspectText(), QStringLiteral("16:10"));
        record.setAspectText(QStringLiteral("4"));
        // An aspect text without a colon gets ":1" appended.
        QCOMPARE(record.getAspectText(), QStringLiteral("4:1"));

        QString rest = QStringLiteral("\tlead");
        // getField returns empty and leaves the rest unchanged both when the rest starts with the
        // separator and when it has no separator at all.
        QCOMPARE(CCanvasRecord::getField(rest, QLatin1Char('\t')), QString());
        QCOMPARE(rest, QStringLiteral("\tlead"));
        rest = QStringLiteral("none");
        QCOMPARE(CCanvasRecord::getField(rest, QLatin1Char('\t')), QString());
        QCOMPARE(rest, QStringLiteral("none"));

        UScreenMetrics::pinResolution(72.0f);
        CCanvas canvas;
        // Taking a record copies its device and size into the canvas.
        canvas.setFromRecord(&record);
        QCOMPARE(canvas.getDevice(), QStringLiteral("Tablet 10"));
        QCOMPARE(canvas.getSize(), 10.1f);
    }

    void writtenSectionReadsBack()
    {
        CCanvas canvas;
        key(canvas, "device", QStringLiteral("Tablet"));
        key(canvas, "size", QStringLiteral("7.5"));
        key(canvas, "horizcenter", QStringLiteral("0"));
        QByteArray bytes;
        XmlWriter writer;
        writer.setByteArray(&bytes);
        writer.writeHeader();
        // The writer needs its header written first, and flush has to run before the bytes are
        // read.
        QVERIFY(canvas.write(&writer));
        writer.flush();
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains(QStringLiteral("<device>Tablet</device>")));
        QVERIFY(text.contains(QStringLiteral("<size>7.5</size>")));
        QVERIFY(text.contains(QStringLiteral("<horizcenter>0</horizcenter>")));
        // The section is written in a fixed order, with orientation before horizcenter.
        QVERIFY(text.indexOf(QStringLiteral("<orientation>")) <
                text.indexOf(QStringLiteral("<horizcenter>")));
        // Writing with no writer reports failure.
        QVERIFY(!canvas.write(nullptr));
    }
};

VANTOR_TEST_MAIN(TestCCanvas)
#include "tst_CCanvas.moc"
