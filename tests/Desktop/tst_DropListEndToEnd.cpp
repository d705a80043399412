// Drop lists through the whole application over loopback: the main window
// opens a panel archive whose processor is the device simulator, a device
// value selects an entry, a choice made in the real pop-up goes on the wire,
// and a parameter-set list sends the chosen position.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UArchive.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WDropList.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Builds a panel archive whose three drop lists talk to the device simulator, then drives the real
// main window against it. installPanelFor puts the simulator's TCP port into the @PORT@
// placeholders, writes the design, panel and list files, packs them with UArchive and copies the
// archive to DemoOnSimulator::panelPath(). This must happen after the simulator starts and before
// MainWindow is made. The test finds the lists with dropLists and checks the entries that device
// values select. It then clicks entries through chooseInPopup and counts what reached the
// simulator's log, once with subscriptions and once with polling.
const char designText[] = R"(<?xml version="1.0" encoding="Windows-1252"?>
<Project version="4.2" name="Lists">
  <Nodes>
    <Node className="Talvo.Fabrix.Nodes.Devices.KOR" cardType="" typeNumber="0" portIndex="0">
      <Property name="title" value="KOR-310" />
      <Property name="label" value="List Processor" />
      <Property name="nodeID" value="1" />
      <Property name="deviceType" value="KOR-310" />
      <Property name="ipAddress" value="127.0.0.1" />
      <Property name="ipPort" value="@PORT@" />
      <Property name="serialPortNumber" value="@PORT@" />
      <Property name="isMainKOR" value="True" />
    </Node>
    <Node className="Talvo.Fabrix.Nodes.Gain" cardType="" typeNumber="0" portIndex="0">
      <Property name="title" value="Gain" />
      <Property name="label" value="Program" />
      <Property name="nodeID" value="2" />
    </Node>
  </Nodes>
  <ParameterSets>
    <ParameterSet id="7">
      <Property name="title" value="Param. Set" />
      <Property name="label" value="Lecture" />
    </ParameterSet>
    <ParameterSet id="8">
      <Property name="title" value="Param. Set" />
      <Property name="label" value="Banquet" />
    </ParameterSet>
  </ParameterSets>
  <ParameterSetLists>
    <PanelList id="9">
      <Property name="title" value="PSet List" />
      <Property name="label" value="Room Modes" />
    </PanelList>
  </ParameterSetLists>
  <Assignment>
    <PanelList id="9">
      <Assign targetID="7" />
      <Assign targetID="8" />
    </PanelList>
  </Assignment>
</Project>
)";

// The three controls sit at y 40, 120 and 200, the order dropLists relies on. Source pairs each
// text in msg with the value at the same place in index: Podium 2, Lectern 4, Stream 6. Modes
// lists the parameter sets assigned to list 9, giving Lecture and Banquet. Zones reads its entries
// from zones.txt.
const char panelText[] = R"(<?xml version="1.0" encoding="UTF-16"?>
<VKD>
	<Version><appVersion>4.2</appVersion><fileVersion>3.1</fileVersion></Version>
	<Connections>
		<Connection name="Chassis|||1">
			<Property name="attributes">
				<title>KOR-310</title><ipaddress>127.0.0.1</ipaddress><ipport>@PORT@</ipport>
				<serialport>@PORT@</serialport><platform>KOR</platform>
			</Property>
		</Connection>
	</Connections>
	<Canvas>
		<Property name="attributes">
			<device>Lists</device><skin>Light</skin><accent>Blue</accent><size>7</size>
			<aspect>1.66667</aspect><orientation>2</orientation><horizcenter>1</horizcenter>
			<multiplyScaleFactor>1</multiplyScaleFactor>
		</Property>
	</Canvas>
	<Scenes>
		<Scene name="Main">
			<Panels>
				<Panel name="Home" type="complete">
					<Controls>
						<Control name="Source" type="DropList">
							<block>Program</block><nodeID>2</nodeID><nodeCategory>Blocks</nodeCategory>
							<connection>Chassis|||1</connection>
							<Property name="widget">
								<droplist><x>40</x><y>40</y><width>240</width><height>40</height><z>1</z>
									<msg>Podium,Lectern,Stream</msg><index>2,4,6</index><hasBorder>1</hasBorder></droplist>
							</Property>
							<Property name="attributes">
								<list><index1>5</index1><struct>1</struct><transform>bin8</transform></list>
							</Property>
						</Control>
						<Control name="Modes" type="DropList">
							<block>Room Modes</block>
							<connection>Chassis|||1</connection>
							<Property name="widget">
								<droplist><x>40</x><y>120</y><width>240</width><height>40</height><z>1</z>
									<node>ItemAndIndexes</node><index1ForQuery>2</index1ForQuery></droplist>
							</Property>
							<Property name="attributes">
								<list><struct>4</struct><transform>bin8</transform></list>
							</Property>
						</Control>
						<Control name="Zones" type="DropList">
							<block>Program</block><nodeID>2</nodeID><nodeCategory>Blocks</nodeCategory>
							<connection>Chassis|||1</connection>
							<Property name="widget">
								<droplist><x>40</x><y>200</y><width>240</width><height>40</height><z>1</z>
									<file>zones.txt</file></droplist>
							</Property>
							<Property name="attributes">
								<list><index1>6</index1><struct>1</struct><transform>bin8</transform></list>
							</Property>
						</Control>
					</Controls>
				</Panel>
			</Panels>
		</Scene>
	</Scenes>
</VKD>
)";

// Depth first, each item before its children; a null root adds nothing.
void collectDropLists(QQuickItem *item, QList<WDropList *> &lists)
{
    if (!item)
        return;
    if (auto *list = qobject_cast<WDropList *>(item))
        lists.append(list);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectDropLists(child, lists);
}

// The panel's drop lists from top to bottom.
QList<WDropList *> dropLists(VQmlFrame *view)
{
    QList<WDropList *> lists;
    // With no view the result is an empty list.
    collectDropLists(view ? view->rootObject() : nullptr, lists);
    // Sorting by the widget's top edge makes positions 0, 1 and 2 Source, Modes and Zones. The
    // three y values are distinct, so the unstable sort still gives one order.
    std::sort(lists.begin(), lists.end(),
              [](WDropList *a, WDropList *b) { return a->getWidgetBounds().y() < b->getWidgetBounds().y(); });
    return lists;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // False when the file cannot be opened or fewer bytes than given were written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QPoint centreOf(QQuickItem *item)
{
    // Scene coordinates, which is what mouse events on the view window take, rounded to a whole
    // point.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestDropListEndToEnd : public QObject
{
    Q_OBJECT

private:
    // The panel archive as the design tool exports it, pointed at the simulator.
    bool installPanelFor(const DeviceSimulator &sim)
    {
        // The temporary folder is deleted when work goes out of scope, so the packed archive is
        // copied out before returning.
        QTemporaryDir work;
        const QByteArray port = QByteArray::number(sim.tcpPort());
        QDir(work.path()).mkpath(QStringLiteral("project"));
        const QString panel = work.filePath(QStringLiteral("Lists.cpf"));
        const QString design = work.filePath(QStringLiteral("project/Lists.vkp"));
        const QString zones = work.filePath(QStringLiteral("zones.txt"));
        // The port is put in before encoding, and the FE FF mark matches the UTF-16 the panel text
        // declares.
        QStringEncoder encoder(QStringEncoder::Utf16BE);
        const QByteArray panelBytes =
            QByteArray("\xFE\xFF", 2) +
            QByteArray(encoder(QString::fromUtf8(panelText).replace("@PORT@", port)));
        // The zones file uses CRLF endings and holds one entry with markup; the test expects three
        // entries, markup kept as text.
        if (!writeFile(panel, panelBytes) ||
            !writeFile(design, QByteArray(designText).replace("@PORT@", port)) ||
            !writeFile(zones, "North\r\nSouth\r\n<b>East</b>\r\n"))
            return false;

        UArchive archive;
        const QString packed = work.filePath(QStringLiteral("packed.cpz"));
        archive.setPath(packed);
        archive.addFile(panel, QString());
        archive.addFile(design, QStringLiteral("project"));
        archive.addFile(zones, QString());
        if (!archive.write())
            return false;
        // QFile::copy does not overwrite an existing file, which is why cleanup removes the
        // designs after each row.
        QDir().mkpath(DemoOnSimulator::designsFolder());
        return QFile::copy(packed, DemoOnSimulator::panelPath());
    }

    // Opens the list's pop-up with a click and clicks its entry at position.
    void chooseInPopup(MainWindow &window, WDropList *list, int position)
    {
        // The click lands on the list's QML item; the pop-up then appears asynchronously, so
        // getPopup is polled until it is non-null.
        auto *item = qobject_cast<QQuickItem *>(list->getWidget());
        QVERIFY(item);
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
        QTRY_VERIFY_WITH_TIMEOUT(list->getPopup(), patience());
        auto *view = list->getPopup()->findChild<QQuickItem *>(QStringLiteral("popupListView"));
        QVERIFY(view);
        QQuickItem *entry = nullptr;
        // itemAtIndex gives null until the pop-up's view has made that delegate, so the call is
        // retried until an entry comes back.
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(view, "itemAtIndex",
                                                           Q_RETURN_ARG(QQuickItem *, entry),
                                                           Q_ARG(int, position)) &&
                                     entry,
                                 patience());
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centreOf(entry));
        // Waiting for the pop-up to close lets the next call start from a closed list.
        QTRY_VERIFY_WITH_TIMEOUT(!list->getPopup(), patience());
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    // Clears the installed panel so the next row's copy can succeed.
    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void listsFollowAndDriveTheDevice_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("device takes subscriptions") << true;
        QTest::newRow("device is polled") << false;
    }

    void listsFollowAndDriveTheDevice()
    {
        QFETCH(bool, subscriptions);
        DeviceSimulator sim;
        // Values are set before start so the first query or subscription already finds them.
        // Source's parameter 5 holds 4, which should show Lectern. The parameter set value 2
        // should show Banquet, the second entry.
        sim.processor().setSubscriptionsSupported(subscriptions);
        QVERIFY(sim.processor().setValue("GA\"Program\">5", "4"));
        QVERIFY(sim.processor().setValue("GS", "2"));
        QVERIFY(sim.start());
        QVERIFY(installPanelFor(sim));

        QmlMessageGuard qmlMessages;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        // Looked up only after the window is exposed, when the panel's QML has been built.
        const QList<WDropList *> lists = dropLists(window.getView());
        QCOMPARE(lists.size(), 3);
        WDropList *source = lists.at(0);
        WDropList *modes = lists.at(1);
        WDropList *zones = lists.at(2);
        QCOMPARE(modes->getItemList(), (QStringList{"Lecture", "Banquet"}));
        // The list file beside the panel file, read as plain lines.
        QCOMPARE(zones->getItemList(), (QStringList{"North", "South", "<b>East</b>"}));

        // The device's values select their entries: index 4 and parameter set 2.
        QTRY_COMPARE_WITH_TIMEOUT(source->getWidget()->property("currentText").toString(),
                                  QStringLiteral("Lectern"), patience());
        QTRY_COMPARE_WITH_TIMEOUT(modes->getWidget()->property("currentText").toString(),
                                  QStringLiteral("Banquet"), patience());

        // A choice in the pop-up sends the entry's index, once.
        chooseInPopup(window, source, 2);
        // Position 2 is Stream, whose index is 6, so exactly one set of 6 is expected.
        QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("SA \"Program\">5=6"), 1, patience());
        QCOMPARE(source->getWidget()->property("currentText").toString(), QStringLiteral("Stream"));

        // The entry already chosen sends nothing; the pop-up closes all the same.
        chooseInPopup(window, source, 2);
        // A parameter-set list sends the chosen position counted from 1.
        chooseInPopup(window, modes, 0);
        // Position 0 goes out as parameter set 1.
        QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("SS 1 "), 1, patience());
        QCOMPARE(modes->getWidget()->property("currentText").toString(), QStringLiteral("Lecture"));
        // Still one set of 6: choosing Stream again sent nothing.
        QCOMPARE(sim.log().count("SA \"Program\">5=6"), 1);

        // A later device change moves the list again.
        QVERIFY(sim.processor().setValue("GA\"Program\">5", "2"));
        QTRY_COMPARE_WITH_TIMEOUT(source->getWidget()->property("currentText").toString(),
                                  QStringLiteral("Podium"), patience());
        // The guard collected every QML warning or error since the window was made; none may have
        // come.
        QCOMPARE(qmlMessages.problems(), QStringList());
    }
};

// Defines the test program's main for this class.
VANTOR_TEST_MAIN(TestDropListEndToEnd)
#include "tst_DropListEndToEnd.moc"
