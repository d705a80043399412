/*
 * Checks the dashboard's three list models against hand-built status objects: the device list
 * model's roles and the texts it gives cards, the feature model that tracks a device's display
 * rows, and the proxy model's pie slices, family filter, ordering and expand state. Devices builds
 * the objects and keeps them alive while the models hold raw pointers to them. titlesOf and
 * slicesOf flatten model output into strings so a whole result compares in one QCOMPARE. Models
 * under change are watched by a QAbstractItemModelTester, created before any data is set so it
 * sees every insert and reset signal.
 */
#include "CostlyTexts.h"
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "DeviceStatus/ViewModel/DeviceStatusDeviceFeatureListModel.h"
#include "DeviceStatus/ViewModel/DeviceStatusDeviceListModel.h"
#include "DeviceStatus/ViewModel/DeviceStatusProxyListModel.h"
#include "RichText/WShownPlainText.h"
#include "RichText/WTextBounds.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QtTest>

#include <memory>
#include <vector>

using Device = DeviceStatusInterfaceObject;
using Row = DeviceStatusInterfaceFeatureDisplayObject;

namespace {
// Devices with a given type and status, as a refresh leaves them.
struct Devices
{
    // Creates a device with a loopback address and runs it through processDeviceOverallStatus only
    // for a nonzero status. Status 0 leaves the object as constructed, which deviceListRoles shows
    // as the waiting text and loading image. The returned pointer stays valid as long as the
    // Devices value lives.
    Device *add(const QString &type, const QString &title, int status)
    {
        auto device = std::make_unique<Device>();
        device->setDeviceType(type);
        device->setDisplayTitle(title);
        device->setIpAddress("127.0.0.1");
        if (status)
            device->processDeviceOverallStatus(Device::DeviceStatus(status));
        owned.push_back(std::move(device));
        list.append(owned.back().get());
        return owned.back().get();
    }
    // Owns every added device. Growing the vector moves the unique_ptrs but not the objects, so
    // pointers already in list stay valid.
    std::vector<std::unique_ptr<Device>> owned;
    // Raw pointers in insertion order, the form that setDeviceStatusInterfaceObjectList and
    // populateDataForPieChart take.
    QList<Device *> list;
};

QStringList titlesOf(const QAbstractItemModel &model)
{
    QStringList titles;
    // Reads column 0 of each top-level row by the display-title role, so it works on the list
    // model and on the proxy alike.
    for (int row = 0; row < model.rowCount(); ++row)
        titles.append(model.index(row, 0).data(DeviceStatusDeviceListModel::DisplayTitleRole).toString());
    return titles;
}

QStringList slicesOf(const QList<QSharedPointer<PieChartSliceData>> &slices)
{
    QStringList texts;
    for (const auto &slice : slices)
        texts.append(
            QStringLiteral("%1=%2 %3").arg(slice->getLabel()).arg(slice->getValue()).arg(slice->getColor()));
    return texts;
}
} // namespace

class TestDeviceStatusListModels : public QObject
{
    Q_OBJECT

private slots:
    // Runs pending deleteLater deletions after each test, so objects scheduled for deletion during
    // one test are gone before the next one starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A device's label and address come from the design file: each shows on
    // the cards and the details as its text item can lay it out, a costly
    // one shortened with one warning, when the dashboard takes the device.
    void cardsShowLabelsAndAddressesAsMeasured_data() { CostlyTexts::addRows(); }

    void cardsShowLabelsAndAddressesAsMeasured()
    {
        QFETCH(QString, text);
        QFETCH(bool, costly);
        // Both expectations are registered before the model is given the device and its card is
        // read.
        CostlyTexts::expectOneWarning("Dashboard device label", costly);
        CostlyTexts::expectOneWarning("Dashboard device address", costly);
        Devices devices;
        Device *array = devices.add("KA24", text, 0);
        // The address gets the same text, so one data row tests both roles.
        array->setIpAddress(text);
        DeviceStatusDeviceListModel model;
        model.setDeviceStatusInterfaceObjectList(devices.list, true);
        const QModelIndex card = model.index(0, 0);
        QVERIFY(CostlyTexts::shownAsMeasured(
            card.data(DeviceStatusDeviceListModel::DisplayTitleRole).toString(), text, costly));
        QVERIFY(CostlyTexts::shownAsMeasured(card.data(DeviceStatusDeviceListModel::IpAddressRole).toString(),
                                             text, costly));
    }

    // An admitted label far longer than a card's line, with line breaks:
    // the card is handed one line of what a line could ever hold, its start.
    void cardsShowLongLabelsOnOneLine()
    {
        // A label that measure admits must not trigger the shortening warning, so any such warning
        // fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("shown shortened")));
        const QString label = QStringLiteral("Array on the left\n").repeated(150);
        // Precondition: 150 copies of an 18-character line (2700 characters) pass measurement, so
        // the cut seen below comes from fitting one line, not from a refusal.
        QVERIFY(WTextBounds::measure(label, false).refusal().isEmpty());
        Devices devices;
        Device *array = devices.add("KA24", label, 0);
        array->setIpAddress(label);
        DeviceStatusDeviceListModel model;
        model.setDeviceStatusInterfaceObjectList(devices.list, true);
        const QModelIndex card = model.index(0, 0);
        // Expected card text: the first LineCharacters characters, with each line break turned
        // into a space, followed by U+2026, an ellipsis.
        const QString line =
            label.left(WShownPlainText::LineCharacters).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
            QChar(0x2026);
        QCOMPARE(card.data(DeviceStatusDeviceListModel::DisplayTitleRole).toString(), line);
        QCOMPARE(card.data(DeviceStatusDeviceListModel::IpAddressRole).toString(), line);
    }

    void deviceListRoles()
    {
        Devices devices;
        // Status 3 gives the fault text and colour checked below. The VXQ device with status 0
        // stays in its initial state.
        Device *array = devices.add("KA24", "Array", 3);
        devices.add("VXQ", "Amp", 0);
        DeviceStatusDeviceListModel model;
        // The tester is attached before the list is set, so it checks the signals that the set
        // emits.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDeviceStatusInterfaceObjectList(devices.list, true);
        QCOMPARE(model.rowCount(), 2);
        // Custom roles start at 257 (Qt::UserRole + 1) and run to 268, twelve in all; the checks
        // below read them by number.
        QCOMPARE(model.roleNames().value(257), QByteArray("displayTitle"));
        QCOMPARE(model.roleNames().value(268), QByteArray("secondaryText"));
        QCOMPARE(model.roleNames().size(), 12);
        const QModelIndex first = model.index(0, 0);
        QCOMPARE(first.data(257).toString(), QString("Array"));
        QCOMPARE(first.data(258).toString(), QString("Fault Detected"));
        QCOMPARE(first.data(259).toInt(), 3);
        QCOMPARE(first.data(260).toBool(), false);
        QVERIFY(qobject_cast<DeviceStatusDeviceFeatureListModel *>(first.data(261).value<QObject *>()));
        QCOMPARE(first.data(262).toInt(), 1);
        QCOMPARE(first.data(263).toString(), QString("127.0.0.1"));
        // With a status set, the waiting text (264) and the image (265) are empty; the status-0
        // device below has both.
        QCOMPARE(first.data(264).toString(), QString());
        QCOMPARE(first.data(265).toString(), QString());
        QCOMPARE(first.data(266).value<const Device *>(), array);
        QCOMPARE(first.data(267).toString(), QString("#cf000f"));
        QCOMPARE(first.data(268).toString(), QString()); // no modules (yet)
        const QModelIndex second = model.index(1, 0);
        QCOMPARE(second.data(264).toString(),
                 QString("Please wait while we gather information from the device"));
        QCOMPARE(second.data(265).toString(), QString("qrc:/images/loadingInfo.png"));
        // Only the custom roles answer, so Qt::DisplayRole is invalid. Rows have no children, so
        // the model is flat.
        QVERIFY(!first.data(Qt::DisplayRole).isValid());
        QVERIFY(!model.index(0, 0, first).isValid());
    }

    void featureModelFollowsTheRows()
    {
        Devices devices;
        Device *array = devices.add("KA24", "Array", 0);
        DeviceStatusDeviceFeatureListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model is attached while the device has no rows. Later additions show up without
        // setting the object again, so the model follows the device's own list.
        model.setDeviceStatusInterfaceObject(array);
        QCOMPARE(model.rowCount(), 0);
        array->addDisplayItemIndicator("Fault", Row::Green, Row::SeqFaultRows);
        array->addDisplayItemText("Firmware Version", "1.62", Row::SeqFirmwareVersion);
        array->addDisplayItemError("Warning at Module: 1", Row::Yellow, "20", "Temperature Warning",
                                   Row::SeqTemperatureWarning);
        // Rows are ordered by their sequence key, not by insertion: the firmware row, added
        // second, comes first, then the fault indicator, then the error row.
        QCOMPARE(model.rowCount(), 3);
        // Six roles, 257 to 262; role 263 lies past them and gives an invalid value.
        QCOMPARE(model.roleNames().size(), 6);
        QCOMPARE(model.index(0, 0).data(258).toString(), QString("Firmware Version"));
        QCOMPARE(model.index(0, 0).data(257).toString(), QString("typeText"));
        QCOMPARE(model.index(0, 0).data(259).toString(), QString("1.62"));
        QCOMPARE(model.index(1, 0).data(260).toString(), QString("green"));
        QCOMPARE(model.index(2, 0).data(261).toString(), QString("20"));
        QCOMPARE(model.index(2, 0).data(262).toString(), QString("Temperature Warning"));
        QCOMPARE(model.index(2, 0).data(260).toString(), QString("yellow"));
        QVERIFY(!model.index(0, 0).data(263).isValid());
        // Clearing the device's rows empties the model too.
        array->cleanInterfaceObject();
        QCOMPARE(model.rowCount(), 0);
    }

    void pieSlicesAndCounts()
    {
        Devices devices;
        devices.add("KA24", "A1", 7);
        devices.add("KA24", "A2", 3);
        devices.add("KA24", "A3", 7);
        devices.add("KOR", "Other", 3);
        DeviceStatusProxyListModel proxy;
        // The spy must count exactly one emission for this single populate call.
        QSignalSpy slices(&proxy, &DeviceStatusProxyListModel::sliceDataChanged);
        // Two KA24 devices with status 7 and one with status 3 give two slices. The KOR device
        // counts in neither family, so the KA24 count is 3 and the VXQ count is 0.
        proxy.populateDataForPieChart(devices.list);
        QCOMPARE(slices.count(), 1);
        QCOMPARE(slicesOf(proxy.ka24SliceList()),
                 QStringList({"Connected=2 #009944", "Fault Detected=1 #cf000f"}));
        QVERIFY(proxy.vxqSliceList().isEmpty());
        QCOMPARE(proxy.getKA24Count(), QString("3"));
        QCOMPARE(proxy.getVXQCount(), QString("0"));
        QVERIFY(proxy.getIsKA24Found());
        // isVXQFound is read through the property system, the way QML reads it.
        QVERIFY(!proxy.property("isVXQFound").toBool());

        // The list properties as QML reads them.
        QQmlListProperty<PieChartSliceData> list = proxy.getKA24Slices();
        QCOMPARE(list.count(&list), 2);
        QCOMPARE(list.at(&list, 1)->getLabel(), QString("Fault Detected"));
        // An index past the end yields nullptr.
        QCOMPARE(list.at(&list, 2), nullptr);
        QQmlListProperty<PieChartSliceData> amplifiers = proxy.getVXQSlices();
        QCOMPARE(amplifiers.count(&amplifiers), 0);
    }

    void filterSortAndCollapse()
    {
        Devices devices;
        // Statuses 7, 4, 0, 3, 2 and 7 across two families; the proxy is expected to keep one
        // family and order it by status value.
        devices.add("KA24", "A connected", 7);
        devices.add("VXQ", "V warning", 4);
        devices.add("KA24", "A connecting", 0);
        devices.add("KA24", "A fault", 3);
        devices.add("VXQ", "V unreachable", 2);
        devices.add("KA24", "A second connected", 7);
        DeviceStatusDeviceListModel list;
        DeviceStatusProxyListModel proxy;
        proxy.setSourceModel(&list);
        QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The list is set through the proxy, which passes it on to its source model. The source
        // shows all six rows, the proxy none until a family is chosen.
        proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        QCOMPARE(list.rowCount(), 6);
        QCOMPARE(proxy.rowCount(), 0); // no family chosen

        proxy.filterByKA24(true);
        // KA24 rows in ascending status, 0, 3, 7, 7, with the two status-7 devices in their
        // insertion order.
        QCOMPARE(titlesOf(proxy),
                 QStringList({"A connecting", "A fault", "A connected", "A second connected"}));
        // Choosing VXQ replaces the KA24 filter rather than adding to it, and its rows come in
        // status order 2 then 4.
        proxy.filterByVXQ(true);
        QCOMPARE(titlesOf(proxy), QStringList({"V unreachable", "V warning"}));

        QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
        // Proxy row 1 is "V warning", which is devices.list index 1. Only that device is expanded,
        // not the other VXQ device at index 4.
        proxy.updateCollapsePropertyForIndex(proxy.index(1, 0));
        QVERIFY(devices.list.at(1)->isExpanded());
        QVERIFY(!devices.list.at(4)->isExpanded());
        QCOMPARE(proxy.index(1, 0).data(260).toBool(), true);
        QVERIFY(changed.count() >= 1);
        // The last dataChanged carries only role 260, the expanded flag read above.
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{260});
        // The call is also made with an invalid index; nothing is checked after it.
        proxy.updateCollapsePropertyForIndex(QModelIndex());
        // The next list update collapses it again.
        proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        QVERIFY(!devices.list.at(1)->isExpanded());
    }
};

VANTOR_TEST_MAIN(TestDeviceStatusListModels)
#include "tst_DeviceStatusListModels.moc"
