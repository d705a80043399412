// Panels of many pictures as people make them, opened by the main window:
// pages with a large background picture of their own, and a page of icons
// of their own. Every page is built at once and one shown at a time: going
// through every page with the application's own page switching, each page
// shows its own pictures, never the placeholder that the picture budget
// shows beyond its limit.

#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "TestEnvironment.h"
#include "WorstPanelGenerator.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WImage.h"
#include "Widgets/WPicture.h"
#include "Widgets/WPictureProvider.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Image.Ready.
constexpr int Ready = 1;

// The panel's pictures the page shown shows: every QML Image served by a
// WPicture of the panel that is effectively visible.
QList<QQuickItem *> shownPanelPictures(QQuickItem *root)
{
    QList<QQuickItem *> pictures;
    const auto items = root->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        const WPicture *picture = item->inherits("QQuickImage") ? pictureOf(item) : nullptr;
        if (picture && item->isVisible() && picture->path().contains(QLatin1String("image/p")))
            pictures.append(item);
    }
    return pictures;
}

// What is wrong with the pictures shown, or nothing once each shows its own
// picture, decoded.
QString faultOf(const QList<QQuickItem *> &pictures, int expected)
{
    if (pictures.size() != expected)
        return QStringLiteral("%1 pictures shown, not %2").arg(pictures.size()).arg(expected);
    for (QQuickItem *image : pictures) {
        const QString shown = WPictureProvider::pictureUrlOf(image->property("source").toString());
        if (shown == QLatin1String(WImage::FallbackSource))
            return QStringLiteral("the placeholder in place of a picture");
        if (!shown.contains(QLatin1String("/image/p")) || image->property("status").toInt() != Ready)
            return QStringLiteral("%1 not shown yet")
                .arg(shown.isEmpty() ? QStringLiteral("a picture") : shown);
    }
    return QString();
}

} // namespace

class TestPicturePages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        DemoOnSimulator::setUpTestCase();
    }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup()
    {
        DemoOnSimulator::removeDesigns();
        verifyPicturesGivenBack();
    }

    void everyPageShowsItsOwnPictures_data()
    {
        QTest::addColumn<int>("panel"); // WorstPanelGenerator::PicturePanel
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("picturesOnPage");
        QTest::newRow("50 pages of different backgrounds of 1920 x 1080")
            << int(WorstPanelGenerator::PicturePanel::Backgrounds) << 50 << QSize(1920, 1080)
            << QList<int>(50, 1);
        QTest::newRow("400 different icons of 64 x 64")
            << int(WorstPanelGenerator::PicturePanel::Icons) << 400 << QSize(64, 64) << QList<int>{400, 0};
    }

    void everyPageShowsItsOwnPictures()
    {
        QFETCH(int, panel);
        QFETCH(int, count);
        QFETCH(QSize, size);
        QFETCH(QList<int>, picturesOnPage);
        // The generator's archives end in ".cpz"; the one opened at start-up
        // is "download.cpn".
        const QString packed = m_work.filePath(QStringLiteral("Pictures.cpz"));
        QString error;
        QVERIFY2(WorstPanelGenerator::writePicturePanel(WorstPanelGenerator::PicturePanel(panel), count, size,
                                                        DemoArchiveBuilder::demoFolder(), packed,
                                                        m_work.path(), &error),
                 qPrintable(error));
        QVERIFY(QDir().mkpath(DemoOnSimulator::designsFolder()));
        QVERIFY(QFile::rename(packed, DemoOnSimulator::panelPath()));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QVERIFY(model);
        QTRY_COMPARE_WITH_TIMEOUT(DemoOnSimulator::currentPanel(model),
                                  WorstPanelGenerator::picturePageName(0), patience());
        QQuickItem *root = window.getView()->contentItem();

        // Every page in turn, and the first once more.
        for (int step = 0; step <= picturesOnPage.size(); ++step) {
            const int page = step % int(picturesOnPage.size());
            QCOMPARE(DemoOnSimulator::currentPanel(model), WorstPanelGenerator::picturePageName(page));
            QString fault;
            QVERIFY2(
                QTest::qWaitFor(
                    [&] {
                        fault = faultOf(shownPanelPictures(root), picturesOnPage.at(page));
                        return fault.isEmpty();
                    },
                    // Opening decodes every page's pictures in the background,
                    // the first page's among them: a loaded machine takes long.
                    patience(60000)),
                qPrintable(QStringLiteral("%1: %2").arg(WorstPanelGenerator::picturePageName(page), fault)));
            QVERIFY(model->changePanel(1));
        }
    }
};

VANTOR_TEST_MAIN(TestPicturePages)
#include "tst_PicturePages.moc"
