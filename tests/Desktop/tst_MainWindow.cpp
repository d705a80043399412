// The main window over the demo panel, without a device: start-up settings,
// the size fixed to the canvas, the splitter's place.

#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "TestEnvironment.h"

#include "Controls/CCanvas.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"

#include <QDir>
#include <QResizeEvent>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

// Runs the main window with no device answering, over the demo archive as installed or as altered
// per data row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DemoOnSimulator::allowAbsentDevices();
        DemoOnSimulator::useDesignsFolder();
        // A fixed screen size, well above every canvas in the data rows, so the expected window
        // sizes do not depend on the machine's own screen.
        UScreenMetrics::pinPrimaryScreenSize(QSize(4000, 4000));
    }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    // The 12-inch row traced: short side 12 / sqrt(1.77778^2 + 1) = 12 / 2.0397 = 5.883 in, or
    // 564.8 px at 96 dpi, listed as 564; long side 5.883 × 1.77778 × 96 = 1004. The square row
    // gives 10 / 1.4142 × 72 = 509.1, listed as 509.
    void windowSizeFromCanvas_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("aspect");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<float>("dpi");
        QTest::addColumn<QSize>("canvas");

        // Short side = size / sqrt(aspect^2 + 1) inches; landscape (2) puts the long side across.
        QTest::newRow("demo landscape") << "7"
                                        << "1.66667"
                                        << "2" << 100.0f << QSize(600, 360);
        QTest::newRow("portrait") << "7"
                                  << "1.66667"
                                  << "1" << 100.0f << QSize(360, 600);
        QTest::newRow("square 10 inch") << "10"
                                        << "1"
                                        << "2" << 72.0f << QSize(509, 509);
        QTest::newRow("wide 12 inch at 96") << "12"
                                            << "1.77778"
                                            << "2" << 96.0f << QSize(1004, 564);
    }

    void windowSizeFromCanvas()
    {
        QFETCH(QString, size);
        QFETCH(QString, aspect);
        QFETCH(QString, orientation);
        QFETCH(float, dpi);
        QFETCH(QSize, canvas);

        // Set before the window is built, since the canvas is sized from the resolution when the
        // archive is read.
        UScreenMetrics::pinResolution(dpi);
        DemoArchiveBuilder builder;
        // Each replace swaps the demo's own setting text for the row's value, so the archive must
        // still hold these exact elements.
        builder.replace(QStringLiteral("<size>7</size>"), QStringLiteral("<size>%1</size>").arg(size));
        builder.replace(QStringLiteral("<aspect>1.66667</aspect>"),
                        QStringLiteral("<aspect>%1</aspect>").arg(aspect));
        builder.replace(QStringLiteral("<orientation>2</orientation>"),
                        QStringLiteral("<orientation>%1</orientation>").arg(orientation));
        QVERIFY(DemoOnSimulator::install(builder));

        MainWindow window;
        window.show();
        // Confirms that the window read the installed archive and not the built-in demo that
        // setTitle's window uses.
        QCOMPARE(window.getModel()->getPanelFilePath(), DemoOnSimulator::panelPath());
        CCanvas *c = window.getCanvas();
        QCOMPARE(QSize(c->getWidth(), c->getHeight()), canvas);
        // Two pixels of margin on each side, as startUpSettings sees the splitter placed at (2,
        // 2).
        const QSize expected = canvas + QSize(4, 4);
        QCOMPARE(window.size(), expected);
        // Minimum and maximum equal to the size is what fixes it, and what the resize below is
        // checked against.
        QCOMPARE(window.minimumSize(), expected);
        QCOMPARE(window.maximumSize(), expected);

        // The user cannot make it larger: a resize is held to the fixed size.
        window.resize(expected + QSize(100, 50));
        QCOMPARE(window.size(), expected);

        // A later panel change repeats the fit.
        window.updateViews();
        QCOMPARE(window.size(), expected);
    }

    void startUpSettings()
    {
        UScreenMetrics::pinResolution(100.0f);
        QVERIFY(DemoOnSimulator::install(DemoArchiveBuilder()));
        MainWindow window;
        window.setApplication(qApp);
        window.show();

        // Nothing follows the dash, as in the "empty" row of setTitle_data.
        QCOMPARE(window.windowTitle(), QStringLiteral("Vantor Remote - "));
        QVERIFY(window.getModel());
        QVERIFY(window.getView());
        QCOMPARE(window.getModel()->getInterfaceProperty("rightClickEnable"), QVariant(false));
        QCOMPARE(window.font().family(), QStringLiteral("Calibri"));
        QCOMPARE(window.contextMenuPolicy(), Qt::NoContextMenu);
        // Kept enabled: a disabled window container takes no panel input.
        QVERIFY(window.isEnabled());
        QVERIFY(window.centralWidget()->isEnabled());

        // The panel sits inside a 2-pixel margin, sized to the canvas.
        QResizeEvent event(window.size(), window.size());
        QCoreApplication::sendEvent(&window, &event);
        QSplitter *splitter = window.getSplitter();
        QVERIFY(splitter);
        QCOMPARE(splitter->pos(), QPoint(2, 2));
        QCOMPARE(splitter->size(), QSize(window.getCanvas()->getWidth(), window.getCanvas()->getHeight()));
    }

    // Only the text after the last slash is kept as the name, so a path ending in a slash gives
    // the same title as an empty one.
    void setTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << ""
                               << "Vantor Remote - ";
        QTest::newRow("no slash") << "Demo.cpz"
                                  << "Vantor Remote - Demo.cpz";
        QTest::newRow("path") << "/home/a/Designs/download.cpn"
                              << "Vantor Remote - download.cpn";
        QTest::newRow("trailing slash") << "/home/a/"
                                        << "Vantor Remote - ";
    }

    void setTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        UScreenMetrics::pinResolution(100.0f);
        // No archive is installed here, and the title depends only on the path given.
        MainWindow window; // the built-in demo
        window.setTitle(path);
        QCOMPARE(window.windowTitle(), title);
    }
};

VANTOR_TEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
