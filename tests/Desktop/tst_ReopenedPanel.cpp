// A panel opened again in the running window (after "Receive..." brought a
// panel) looks exactly like the same panel at a fresh start: the same scale,
// text size and line width on the interface, and every item of the scene at
// the same place and size with the same border, and the same texts made of
// node labels.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ExpectedDialogs.h"
#include "ItemSearch.h"
#include "PanelSender.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UArchive.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WLabel.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

void click(MainWindow &window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One item of the scene as drawn: its type and name, then its place, size
// and border width.
struct DrawnItem
{
    QString what;
    QList<double> measures;

    QString text() const
    {
        QStringList numbers;
        for (double measure : measures)
            numbers << QString::number(measure, 'f', 3);
        return what + QLatin1Char(' ') + numbers.join(QLatin1Char(' '));
    }
};

// Every item of the scene, in tree order; the setup menu (which fills when
// it is used) is left out.
void collectScene(QQuickItem *item, const QString &indent, QList<DrawnItem> &scene)
{
    if (!item || item->objectName() == QLatin1String("popupMenu"))
        return;
    DrawnItem drawn;
    drawn.what = indent + QString::fromLatin1(item->metaObject()->className()).section('_', 0, 0) +
                 QLatin1Char(' ') + item->objectName();
    drawn.measures = {item->x(), item->y(), item->width(), item->height()};
    if (QObject *border = item->property("border").value<QObject *>())
        drawn.measures << border->property("width").toDouble();
    scene << drawn;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectScene(child, indent + QLatin1Char(' '), scene);
}

// The first item drawn otherwise ("" when none): another type, place, size
// or border width (within rounding).
QString firstDifference(const QList<DrawnItem> &expected, const QList<DrawnItem> &actual)
{
    for (int index = 0; index < qMin(expected.size(), actual.size()); ++index) {
        const DrawnItem &a = expected.at(index);
        const DrawnItem &b = actual.at(index);
        bool same = a.what == b.what && a.measures.size() == b.measures.size();
        for (int m = 0; same && m < a.measures.size(); ++m)
            same = qAbs(a.measures.at(m) - b.measures.at(m)) < 0.05;
        if (!same)
            return QStringLiteral("item %1: %2 | %3").arg(index).arg(a.text(), b.text());
    }
    if (expected.size() != actual.size())
        return QStringLiteral("%1 items instead of %2").arg(actual.size()).arg(expected.size());
    return QString();
}

struct Look
{
    double pixelScale = 0;
    int textSize = 0;
    double viewScale = 0;
    QList<DrawnItem> scene;
};

Look lookOf(MainWindow &window)
{
    Look look;
    QObject *intrf = window.getView()->getInterface();
    look.pixelScale = intrf->property("pixelScale").toDouble();
    look.textSize = intrf->property("textSize").toInt();
    look.viewScale = intrf->property("viewScale").toDouble();
    collectScene(window.getView()->rootObject(), QString(), look.scene);
    return look;
}

// The look once the device's answers are in: nothing drawn has changed over
// four polling ticks (a second at the demo's pace). Counted in ticks, not in
// milliseconds: a loaded machine that answers late also ticks late, so the
// window is not over before the answers are in.
constexpr int SettledTicks = 4;

Look settledLookOf(MainWindow &window)
{
    Look look = lookOf(window);
    QTimer *polling = window.getModel()->getPollingTimer();
    if (!polling) {
        qWarning() << "The panel does not poll";
        return look;
    }
    int unchangedTicks = 0;
    const QMetaObject::Connection counting =
        QObject::connect(polling, &QTimer::timeout, polling, [&unchangedTicks] { ++unchangedTicks; });
    const bool settled = QTest::qWaitFor(
        [&]() {
            const Look now = lookOf(window);
            if (!firstDifference(look.scene, now.scene).isEmpty()) {
                look = now;
                unchangedTicks = 0;
            }
            return unchangedTicks >= SettledTicks;
        },
        patience());
    QObject::disconnect(counting);
    if (!settled)
        qWarning() << "The scene did not settle";
    return look;
}

// An archive of one page of `labels` labels showing "*LABEL*", each bound to
// a block labelled `nodeLabel` of the device "Rack".
QByteArray archiveOfSubstitutedLabels(int labels, const QString &nodeLabel)
{
    QByteArray controls;
    for (int i = 1; i <= labels; ++i)
        controls += "<Control name=\"L" + QByteArray::number(i) + "\" type=\"Label\"><block>" +
                    nodeLabel.toUtf8() +
                    "</block><connection>Rack</connection><Property name=\"widget\"><label><x>10</x><y>" +
                    QByteArray::number(20 * i) +
                    "</y><width>200</width><height>20</height><text>*LABEL*</text></label></Property>"
                    "</Control>";
    const QByteArray panel =
        "<VKD><Connections><Connection name=\"Rack\"><Property name=\"attributes\"><title>KOR-310</title>"
        "<ipaddress>127.0.0.1</ipaddress><serialport>1</serialport></Property></Connection></Connections>"
        "<Scenes><Scene name=\"Main\"><Panels><Panel name=\"P1\"><Controls>" +
        controls + "</Controls></Panel></Panels></Scene></Scenes></VKD>";
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Labels.cpf"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(panel) != panel.size())
        return QByteArray();
    out.close();
    UArchive writer;
    writer.setPath(folder.filePath(QStringLiteral("Labels.cpz")));
    writer.addFile(file, QString());
    return writer.write() ? fileBytes(folder.filePath(QStringLiteral("Labels.cpz"))) : QByteArray();
}

// What the labels of the scene show, once the widgets of a panel replaced
// are gone.
QStringList labelTexts(QQuickItem *item)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (WLabel *label : item->findChildren<WLabel *>(Qt::FindDirectChildrenOnly))
        texts << label->getWidget()->property("text").toString();
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        texts += labelTexts(child);
    return texts;
}

} // namespace

class TestReopenedPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DemoOnSimulator::setUpTestCase();
        MModel::setReceivePort(0);
    }

    void cleanupTestCase()
    {
        MModel::setReceivePort(10056);
        DemoOnSimulator::tearDownTestCase();
    }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    // The demo at a fresh start, then the same archive received through the
    // setup menu's "Receive...": the window shows it as it did at the start.
    void receivedPanelLooksLikeAFreshStart()
    {
        DeviceSimulator sim;
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));
        const QByteArray archive = fileBytes(DemoOnSimulator::panelPath());
        QVERIFY(!archive.isEmpty());

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QQuickItem *root = window.getView()->rootObject();
        const Look fresh = settledLookOf(window);
        QVERIFY(fresh.pixelScale > 0.5);

        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        std::unique_ptr<PanelSender> sender;
        QObject::connect(model, &MModel::receiveWaiting, model, [&]() {
            sender = std::make_unique<PanelSender>(model->listeningReceivePort(), archive);
            sender->start();
        });
        QQuickItem *setup = findItem(root, QStringLiteral("setupButton"));
        QVERIFY(setup);
        click(window, setup);
        QQuickItem *receive = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (receive = findItem(root, QStringLiteral("menuEntry3"))) && receive->isVisible(), patience());
        QSignalSpy waiting(model, &MModel::receiveWaiting);
        click(window, receive);
        QTRY_COMPARE_WITH_TIMEOUT(waiting.count(), 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(!model->isReceiving(), patience());
        QCOMPARE(sender->bytesSent(), qint64(archive.size()));
        QCOMPARE(fileBytes(DemoOnSimulator::panelPath()), archive);

        const Look reopened = settledLookOf(window);
        QCOMPARE(reopened.pixelScale, fresh.pixelScale);
        QCOMPARE(reopened.textSize, fresh.textSize);
        QCOMPARE(reopened.viewScale, fresh.viewScale);
        const QString difference = firstDifference(fresh.scene, reopened.scene);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        sender.reset();
    }

    // Eight labels of a 4,000-letter node label take 31,944 of the 32,768
    // characters of room that the texts made of node labels share: the
    // same panel received again, twice, shows them whole as at the start.
    // The widgets of the panel it replaces go only after it is read; what
    // they booked is no part of its room.
    void receivedPanelShowsTheTextsItShowed()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("made of node labels and captions weigh")));
        const QString nodeLabel(4000, QLatin1Char('w'));
        const QByteArray archive = archiveOfSubstitutedLabels(8, nodeLabel);
        QVERIFY(!archive.isEmpty());
        QDir().mkpath(DemoOnSimulator::designsFolder());
        QFile installed(DemoOnSimulator::panelPath());
        QVERIFY(installed.open(QIODevice::WriteOnly) && installed.write(archive) == archive.size());
        installed.close();

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QCOMPARE(model->getOpenError(), QString());
        QQuickItem *root = window.getView()->rootObject();
        const QStringList whole(8, nodeLabel);
        QCOMPARE(labelTexts(root), whole);

        for (int time = 1; time <= 2; ++time) {
            ExpectedDialogs boxes;
            boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
            std::unique_ptr<PanelSender> sender;
            const QMetaObject::Connection sending =
                QObject::connect(model, &MModel::receiveWaiting, model, [&]() {
                    sender = std::make_unique<PanelSender>(model->listeningReceivePort(), archive);
                    sender->start();
                });
            QVERIFY(model->receivePanel());
            QObject::disconnect(sending);
            QCOMPARE(model->getOpenError(), QString());
            QCOMPARE(labelTexts(root), whole);
            sender.reset();
        }
    }
};

VANTOR_TEST_MAIN(TestReopenedPanel)
#include "tst_ReopenedPanel.moc"
