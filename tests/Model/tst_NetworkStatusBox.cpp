// The setup menu's network status of 256 devices, shown in its message box
// on a screen 800 pixels high: the box stays on the screen, its text scrolls
// inside it and its OK button is in view.

#include "Dialog/DDialogService.h"

#include "Patience.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int Devices = 256;
} // namespace

class TestNetworkStatusBox : public QObject
{
    Q_OBJECT

private slots:
    void fitsTheScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // 800 device pixels, whatever the ratio the window is drawn at.
        QCOMPARE(qRound(screen->geometry().height() * screen->devicePixelRatio()), 800);
        const QRect available = screen->availableGeometry();

        // The status text of 256 devices, as the setup menu gets it.
        QString status;
        for (int device = 1; device <= Devices; ++device)
            status += QStringLiteral("Device %1 - Offline - no connection\n\n").arg(device);

        // The box the setup menu's entry shows, as the application shows it.
        DMessage message;
        message.title = QStringLiteral("Network Status...");
        message.text = status;
        message.flags = Qt::CustomizeWindowHint;
        std::unique_ptr<QMessageBox> box(DDialogService::createBox(message, nullptr));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get(), patience()));
        const QRect frame = box->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("box %1x%2 at (%3, %4), screen %5x%6")
                                                           .arg(frame.width())
                                                           .arg(frame.height())
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(available.width())
                                                           .arg(available.height())));
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        QVERIFY(ok);
        QVERIFY(ok->isVisible());
        const QRect button(ok->mapTo(box.get(), QPoint(0, 0)), ok->size());
        QVERIFY(box->rect().contains(button));
        // The text is all there, to scroll through.
        QCOMPARE(box->text(), status);
        const auto labels = box->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                            [&status](const QLabel *label) { return label->text() == status; }));
        box.reset();
    }
};

// A screen of 1280 x 800 pixels, set before the application starts.
int main(int argc, char **argv)
{
    TestEnvironment testEnvironment;
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
        "screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    QApplication app(argc, argv);
    TestNetworkStatusBox testObject;
    return TestEnvironment::run(&testObject, argc, argv);
}

#include "tst_NetworkStatusBox.moc"
