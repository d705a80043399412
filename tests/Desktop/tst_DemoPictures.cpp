// The demo's pictures as a user sees them. On every panel, in the Light and
// the Dark skin, each picture of a control (button, command button, text
// link, panel link, meter image, dialer key) is compared with a high-quality
// reduction of its source picture to the device pixels it covers (smooth, in
// premultiplied alpha), laid over what is drawn behind it: a picture filtered
// a second time between pixels comes out soft, one reduced with the colour of
// its transparent pixels gets dark fringes. And the Home panel's links show
// their pictures in the first frame that shows the links.
//
// With VANTOR_TEST_GRABS naming a folder, each picture's shown and expected
// pixels are saved there as <skin>-<panel>-<n>-shown.png / -expected.png.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WPanelLink.h"
#include "Widgets/WPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Image.Ready; Image.Stretch and Image.PreserveAspectFit.
constexpr int Ready = 1;
constexpr int Stretch = 0;
constexpr int PreserveAspectFit = 1;

// The mean difference (0..255, over every colour channel) and the difference
// of the darkest grey that a picture may show against its expected pixels.
constexpr double MostMeanDifference = 1.0;
constexpr int MostDarkestDifference = 3;

// True for a picture that is the panel's background.
bool isBackground(const QQuickItem *image)
{
    for (const QQuickItem *item = image; item; item = item->parentItem()) {
        const QVariant mode = item->property("backgroundFillMode");
        if (mode.isValid())
            return mode.toInt() >= 0;
    }
    return false;
}

// The control pictures shown: stretched or fitted and centred, loaded from a
// picture of the panel or the application; backgrounds, under everything
// else, are left out.
QList<QQuickItem *> shownPictures(QQuickItem *root)
{
    QList<QQuickItem *> pictures;
    const auto items = root->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        const WPicture *picture = item->inherits("QQuickImage") ? pictureOf(item) : nullptr;
        const int mode = item->property("fillMode").toInt();
        if (picture && !picture->path().isEmpty() && effectiveOpacity(item) > 0.0 &&
            item->property("status").toInt() == Ready && (mode == Stretch || mode == PreserveAspectFit) &&
            !WPicture::localFileOf(picture->path()).isEmpty() && !isBackground(item))
            pictures.append(item);
    }
    return pictures;
}

// Where a stretched or fitted, centred QML Image paints, in its own
// coordinates (a fitted picture at whole-unit offsets, as QQuickImage
// places it).
QRectF paintedRect(const QQuickItem *image)
{
    if (image->property("fillMode").toInt() == Stretch)
        return QRectF(QPointF(0, 0), image->size());
    const qreal width = image->property("paintedWidth").toReal();
    const qreal height = image->property("paintedHeight").toReal();
    return QRectF(int((image->width() - width) / 2), int((image->height() - height) / 2), width, height);
}

// The device pixels a picture is painted on.
QRect devicePixelsOf(const QQuickItem *image, qreal ratio)
{
    const QRectF scene = image->mapRectToScene(paintedRect(image));
    const QRectF device(scene.topLeft() * ratio, scene.size() * ratio);
    return QRect(QPoint(qRound(device.left()), qRound(device.top())),
                 QSize(qRound(device.width()), qRound(device.height())));
}

struct Comparison
{
    double meanDifference = 0;
    int shownDarkest = 255;
    int expectedDarkest = 255;
};

Comparison compare(const QImage &shown, const QImage &expected)
{
    Comparison result;
    qint64 total = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            total +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            result.shownDarkest = std::min(result.shownDarkest, qGray(a));
            result.expectedDarkest = std::min(result.expectedDarkest, qGray(b));
        }
    }
    result.meanDifference = double(total) / (3.0 * qMax(1, shown.width() * shown.height()));
    return result;
}

} // namespace

class TestDemoPictures : public QObject
{
    Q_OBJECT

private:
    // The faults of the pictures on the panel shown.
    QStringList checkPanel(QQuickWindow *view, const QString &name)
    {
        QStringList faults;
        const qreal ratio = view->effectiveDevicePixelRatio();
        const QList<QQuickItem *> pictures = shownPictures(view->contentItem());
        const QImage shown = view->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QString grabs = qEnvironmentVariable("VANTOR_TEST_GRABS");
        for (int i = 0; i < pictures.size(); ++i) {
            QQuickItem *picture = pictures.at(i);
            const QString file = WPicture::localFileOf(pictureOf(picture)->path());
            const QRect pixels = devicePixelsOf(picture, ratio);
            if (pixels.isEmpty() || !shown.rect().contains(pixels))
                continue;
            const QImage source = QImage(file)
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                      .scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // What is drawn behind the picture: the scene without it.
            const qreal opacity = picture->opacity();
            picture->setOpacity(0.0);
            QImage expected =
                view->grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(pixels);
            picture->setOpacity(opacity);
            QPainter painter(&expected);
            painter.setOpacity(effectiveOpacity(picture));
            painter.drawImage(0, 0, source);
            painter.end();
            const QImage onScreen = shown.copy(pixels);
            const Comparison result = compare(onScreen, expected);
            const QString description =
                QStringLiteral("%1: %2 at %3,%4 %5x%6: mean difference %7, darkest %8 (expected %9)")
                    .arg(name, QFileInfo(file).fileName())
                    .arg(pixels.x())
                    .arg(pixels.y())
                    .arg(pixels.width())
                    .arg(pixels.height())
                    .arg(result.meanDifference, 0, 'f', 2)
                    .arg(result.shownDarkest)
                    .arg(result.expectedDarkest);
            qInfo().noquote() << description;
            if (result.meanDifference > MostMeanDifference ||
                std::abs(result.shownDarkest - result.expectedDarkest) > MostDarkestDifference)
                faults << description;
            if (!grabs.isEmpty()) {
                QDir().mkpath(grabs);
                const QString stem = QDir(grabs).filePath(QStringLiteral("%1-%2").arg(name).arg(i));
                onScreen.save(stem + QStringLiteral("-shown.png"));
                expected.save(stem + QStringLiteral("-expected.png"));
            }
        }
        if (pictures.isEmpty())
            faults << name + QStringLiteral(": no picture shown");
        return faults;
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }
    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void picturesMatchASmoothReductionOfTheirSource_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::newRow("Light") << QStringLiteral("Light");
        QTest::newRow("Dark") << QStringLiteral("Dark");
    }

    void picturesMatchASmoothReductionOfTheirSource()
    {
        QFETCH(QString, skin);
        DeviceSimulator sim;
        sim.loadDemoValues();
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort(), skin));

        MainWindow window;
        QVERIFY(DemoOnSimulator::showOnline(window));
        MModel *model = window.getModel();

        QStringList faults;
        QStringList visited;
        while (!visited.contains(DemoOnSimulator::currentPanel(model))) {
            const QString panel = DemoOnSimulator::currentPanel(model);
            visited << panel;
            QVERIFY2(DemoOnSimulator::settle(window.getView()), qPrintable(panel));
            faults << checkPanel(window.getView(), skin + QLatin1Char('-') + panel);
            model->changePanel(1);
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << "FAULT" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
        QVERIFY2(visited.size() >= 5, qPrintable(visited.join(QLatin1String(", "))));
    }

    // The first frame that shows the Home panel's links shows their pictures:
    // small pictures of the panel are not left to the background loader.
    void homeLinksShowTheirPicturesInTheFirstFrame()
    {
        DeviceSimulator sim;
        sim.loadDemoValues();
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

        MainWindow window;
        QQuickWindow *view = window.getView();
        int linksShown = -1;
        QStringList notReady;
        // Each frame, before the scene is handed to the renderer.
        QObject::connect(view, &QQuickWindow::afterAnimating, view, [&] {
            if (linksShown >= 0)
                return;
            const auto links = view->contentItem()->findChildren<WPanelLink *>();
            QList<QQuickItem *> shownLinks;
            for (WPanelLink *link : links) {
                auto *root = qobject_cast<QQuickItem *>(link->getWidget());
                if (root && root->isVisible() && root->property("imageValid").toBool())
                    shownLinks.append(root);
            }
            if (shownLinks.isEmpty())
                return;
            linksShown = int(shownLinks.size());
            for (QQuickItem *root : std::as_const(shownLinks)) {
                const auto images = root->findChildren<QQuickItem *>();
                for (QQuickItem *image : images) {
                    if (pictureOf(image) && image->property("status").toInt() != Ready)
                        notReady << QStringLiteral("%1 (status %2)")
                                        .arg(pictureOf(image)->path())
                                        .arg(image->property("status").toInt());
                }
            }
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        QTRY_VERIFY_WITH_TIMEOUT(linksShown >= 0, patience());
        QCOMPARE(linksShown, 3);
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady.join(QLatin1String(", "))));
    }
};

VANTOR_TEST_MAIN(TestDemoPictures)
#include "tst_DemoPictures.moc"
