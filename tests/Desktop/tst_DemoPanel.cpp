// The built-in demo in the main window: it opens without a QML problem, its
// panels are scaled from their bounds controls, and real clicks on its panel
// links and its region show the linked panel.

#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "EventMarkers.h"
#include "ExpectedDialogs.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "RewritingTranslator.h"
#include "TestEnvironment.h"

#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WFrame.h"
#include "Widgets/WImage.h"
#include "Widgets/WPanelLink.h"
#include "Widgets/WRegion.h"

#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Collects, while it lives, what the QML engine and the control QML files
// report: messages of the QML and JavaScript categories, messages about a
// QML file, and the widget factory's load errors.
class QmlProblems
{
public:
    QmlProblems() { s_previous = qInstallMessageHandler(&QmlProblems::handler); }
    ~QmlProblems()
    {
        qInstallMessageHandler(s_previous);
        s_problems.clear();
    }

    // Every problem seen: the demo must open without any.
    QStringList unexpected() const { return s_problems; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QString category = QString::fromLatin1(context.category ? context.category : "");
        const QString file = QString::fromLatin1(context.file ? context.file : "");
        const bool scriptDebug =
            (type == QtDebugMsg || type == QtInfoMsg) && (category == "qml" || category == "js");
        const bool qmlWarning =
            type != QtDebugMsg && type != QtInfoMsg &&
            (category.startsWith("qml") || category.startsWith("js") || category.startsWith("qt.qml") ||
             category.startsWith("qt.quick") || file.endsWith(".qml") || message.contains(".qml") ||
             message.contains("QML", Qt::CaseSensitive));
        if (scriptDebug || qmlWarning || message.contains("Error loading QML"))
            s_problems << message;
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList s_problems;
    static inline QtMessageHandler s_previous = nullptr;
};

QQuickItem *itemOf(WWidget *widget)
{
    return widget ? qobject_cast<QQuickItem *>(widget->getWidget()) : nullptr;
}

WWidget *firstWidget(MModel *model, unsigned int controlId)
{
    CControl *control = model->getRootControl()->findControl(controlId);
    return control && !control->getWidgets().isEmpty() ? control->getWidgets().first() : nullptr;
}

void clickAt(MainWindow &window, QQuickItem *item, QPointF point)
{
    QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(point).toPoint());
}

QString currentPanel(MModel *model)
{
    return model->getCurrentPanel() ? model->getCurrentPanel()->getTitle() : QString();
}

// Control ids of the demo.
constexpr unsigned int HomeBounds = 1001;
constexpr unsigned int HomeLogo = 1003;
constexpr unsigned int ToMixer = 1007;
constexpr unsigned int HomeRegion = 1009;
constexpr unsigned int MixerBounds = 2001;
constexpr unsigned int MixerTitle = 2003;
constexpr unsigned int MixerFrame = 2004;
constexpr unsigned int ToHome = 2008;

} // namespace

class TestDemoPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup()
    {
        UScreenMetrics::pinResolution(100.0f);
        DemoOnSimulator::removeDesigns();
    }

    void builtInDemoOpensWithoutQmlProblems()
    {
        QmlProblems problems;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QCOMPARE(model->getPanelFilePath(), QStringLiteral(":/data/Vantor/Demo.cpz"));
        QCOMPARE(currentPanel(model), QStringLiteral("Home"));

        // Every picture of the panels comes from the archive and loads.
        QList<QObject *> pictures;
        const auto widgets = window.getView()->rootObject()->findChildren<WWidget *>();
        for (WWidget *widget : widgets) {
            QString source;
            if (qobject_cast<WImage *>(widget))
                source = widget->getProperty("path").toString();
            else if (qobject_cast<WPanelLink *>(widget))
                source = widget->getProperty("imagePath").toString();
            else
                continue;
            QVERIFY2(source.startsWith(QStringLiteral("file:")), qPrintable(source));
            const auto images = itemOf(widget)->findChildren<QQuickItem *>();
            for (QQuickItem *image : images) {
                if (image->inherits("QQuickImage"))
                    pictures << image;
            }
        }
        // A backdrop and a link on each of the five panels, the logo, the home panel's links to the
        // rooms and the buttons.
        QCOMPARE(pictures.size(), 13);
        for (QObject *picture : std::as_const(pictures))
            QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1, patience()); // Image.Ready

        // Both panels' bounds and frames loaded; the region too.
        QVERIFY(qobject_cast<WFrame *>(firstWidget(model, HomeBounds)));
        QVERIFY(qobject_cast<WFrame *>(firstWidget(model, MixerFrame)));
        QVERIFY(qobject_cast<WRegion *>(firstWidget(model, HomeRegion)));
        QVERIFY(itemOf(firstWidget(model, HomeLogo))->isVisible());

        QVERIFY2(problems.unexpected().isEmpty(), qPrintable(problems.unexpected().join(QLatin1Char('\n'))));
    }

    void boundsGiveThePanelsScale_data()
    {
        QTest::addColumn<float>("dpi");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSize>("bounds");
        QTest::addColumn<qreal>("scale");

        // The panel's part of the canvas is its height less the tool and
        // status bars (8.25 % each): at 100 dpi the 7-inch landscape canvas
        // is 600 x 360, so 300.6 pixels high; at 140 dpi 420.84; the
        // portrait canvas (360 x 600) 501.
        QTest::newRow("demo, 100 dpi") << 100.0f << "2" << QSize(800, 480) << 300.6 / 480;
        QTest::newRow("demo, 140 dpi") << 140.0f << "2" << QSize(800, 480) << 420.84 / 480;
        QTest::newRow("taller bounds") << 100.0f << "2" << QSize(800, 600) << 300.6 / 600;
        QTest::newRow("portrait canvas") << 100.0f << "1" << QSize(800, 480) << 501.0 / 480;
    }

    void boundsGiveThePanelsScale()
    {
        QFETCH(float, dpi);
        QFETCH(QString, orientation);
        QFETCH(QSize, bounds);
        QFETCH(qreal, scale);

        UScreenMetrics::pinResolution(dpi);
        DemoArchiveBuilder builder;
        builder.replace(QStringLiteral("<orientation>2</orientation>"),
                        QStringLiteral("<orientation>%1</orientation>").arg(orientation));
        // The backdrops share the size, but a background does not count.
        builder.replace(QStringLiteral("<width>800</width>"),
                        QStringLiteral("<width>%1</width>").arg(bounds.width()));
        builder.replace(QStringLiteral("<height>480</height>"),
                        QStringLiteral("<height>%1</height>").arg(bounds.height()));
        QVERIFY(DemoOnSimulator::install(builder));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();

        for (unsigned int id : {HomeBounds, MixerBounds}) {
            const QRectF shown = firstWidget(model, id)->getBounds();
            QVERIFY2(qAbs(shown.height() - bounds.height() * scale) < 0.01,
                     qPrintable(QStringLiteral("bounds %1 high").arg(shown.height())));
        }
        // The controls follow: the panel link 80 high at y 360.
        const QRectF link = firstWidget(model, ToMixer)->getBounds();
        QVERIFY2(qAbs(link.height() - 80 * scale) < 0.01, qPrintable(QString::number(link.height())));
        QVERIFY2(qAbs(link.y() - 360 * scale) < 0.01, qPrintable(QString::number(link.y())));
    }

    void clicksOnLinksAndRegionShowTheLinkedPanel()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QCOMPARE(currentPanel(model), QStringLiteral("Home"));
        QQuickItem *mixerTitle = itemOf(firstWidget(model, MixerTitle));
        QVERIFY(!mixerTitle->isVisible());

        QQuickItem *toMixer = itemOf(firstWidget(model, ToMixer));
        clickAt(window, toMixer, QPointF(toMixer->width() / 2, toMixer->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(currentPanel(model), QStringLiteral("Mixer"), patience());
        QVERIFY(mixerTitle->isVisible());
        QVERIFY(!toMixer->isVisible());
        QCOMPARE(model->getInterfaceProperty("pageIndex").toInt(), 1);

        QQuickItem *toHome = itemOf(firstWidget(model, ToHome));
        clickAt(window, toHome, QPointF(toHome->width() / 2, toHome->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(currentPanel(model), QStringLiteral("Home"), patience());
        QVERIFY(!mixerTitle->isVisible());

        // The region: a press beside the arrow's head does nothing, one on its shaft jumps.
        QQuickItem *region = itemOf(firstWidget(model, HomeRegion));
        clickAt(window, region, QPointF(region->width() * 0.9, region->height() * 0.1));
        // A press that counts starts the region's jump timer inside the press.
        auto *regionWidget = qobject_cast<WRegion *>(firstWidget(model, HomeRegion));
        QVERIFY(regionWidget && !regionWidget->isJumpPending());
        QVERIFY(waitPastTimersDueWithin(WRegion::JumpInterval));
        QCOMPARE(currentPanel(model), QStringLiteral("Home"));
        clickAt(window, region, QPointF(region->width() * 0.3, region->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(currentPanel(model), QStringLiteral("Mixer"), patience());
    }

    void linkToAMissingPanelWarnsAndStays()
    {
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("No link has been defined"));
        DemoArchiveBuilder builder;
        builder.replace(QStringLiteral("<path>..\\Demo\\Mixer</path>"),
                        QStringLiteral("<path>..\\Demo\\Nowhere</path>"));
        QVERIFY(DemoOnSimulator::install(builder));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QQuickItem *toMixer = itemOf(firstWidget(model, ToMixer));
        QTest::ignoreMessage(QtWarningMsg, "Warning: Error - No link has been defined for this region.\n\n"
                                           "Please set a link using the properties panel...\\Demo\\Nowhere");
        clickAt(window, toMixer, QPointF(toMixer->width() / 2, toMixer->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 1, patience());
        QCOMPARE(boxes.texts().first(),
                 QStringLiteral("Error - No link has been defined for this region.\n\nPlease set a "
                                "link using the properties panel...\\Demo\\Nowhere"));
        QCOMPARE(currentPanel(model), QStringLiteral("Home"));
        QVERIFY(toMixer->isVisible());
    }

    // Under a translation that changes every text, the setup menu shows the
    // translated entries and "Receive..." still runs receive mode (its box,
    // translated too, is cancelled at once).
    void setupMenuWorksUnderATranslation()
    {
        RewritingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        MModel::setReceivePort(0);
        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("<Receive Control Panel...>"), QMessageBox::Cancel);

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QQuickItem *root = window.getView()->rootObject();
        QQuickItem *setup = findItem(root, QStringLiteral("setupButton"));
        QVERIFY(setup);
        clickAt(window, setup, QPointF(setup->width() / 2, setup->height() / 2));
        QQuickItem *receive = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (receive = findItem(root, QStringLiteral("menuEntry3"))) && receive->isVisible(), patience());
        QCOMPARE(receive->property("text").toString(), QStringLiteral("<Receive...>"));

        // The user's own Cancel is no fault: told as information.
        QTest::ignoreMessage(QtInfoMsg,
                             "Receive mode: the panel file is kept because the transfer was cancelled.");
        QSignalSpy waiting(model, &MModel::receiveWaiting);
        clickAt(window, receive, QPointF(receive->width() / 2, receive->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(waiting.count(), 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(!model->isReceiving(), patience());
        QCOMPARE(boxes.titles(), QStringList{"<Receive Control Panel...>"});
        QCOMPARE(currentPanel(model), QStringLiteral("Home"));
        QCoreApplication::removeTranslator(&translator);
        MModel::setReceivePort(10056);
    }
};

VANTOR_TEST_MAIN(TestDemoPanel)
#include "tst_DemoPanel.moc"
