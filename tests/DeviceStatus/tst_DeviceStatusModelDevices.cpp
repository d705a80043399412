/*
 * Opens a panel archive in a full MModel and checks that the device-status list the dashboard
 * reads is built once per panel. writeArchiveWithAnArray fills a temporary archive from the polled
 * fixtures and adds one array node. The test then calls the dashboard check and the list getter
 * again and compares them with the first result.
 */
#include "Controls/CCanvas.h"
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "Hardware/HChassis.h"
#include "InterfaceStandIn.h"
#include "Model/MModel.h"
#include "TestEnvironment.h"
#include "Utilities/UArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
QByteArray readModelFixture(const QString &name)
{
    // Returns empty bytes when the fixture can't be opened; the replacements below then do
    // nothing, and the archive lacks the expected content.
    QFile file(QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Model/fixtures/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The polled panel with a design that also holds one loudspeaker array.
bool writeArchiveWithAnArray(const QString &archivePath)
{
    QTemporaryDir sources;
    const QString panel = sources.filePath(QStringLiteral("Polled.cpf"));
    const QString design = sources.filePath(QStringLiteral("Polled.vkp"));
    QByteArray panelBytes = readModelFixture(QStringLiteral("polled.cpf"));
    // Both fixtures carry a @PORT@ placeholder, and each is set to the same value.
    panelBytes.replace("@PORT@", "1");
    QByteArray designBytes = readModelFixture(QStringLiteral("polled.vkp"));
    designBytes.replace("@PORT@", "1");
    // The array node goes just before the closing Nodes tag, so it joins the fixture's nodes. Its
    // label and address are what the test expects on the status object.
    designBytes.replace("</Nodes>", R"(    <Node className="Talvo.Fabrix.Nodes.Devices.Zarn" typeNumber="9">
      <Property name="title" value="KA24" />
      <Property name="label" value="Left Array" />
      <Property name="nodeID" value="7" />
      <Property name="ipAddress" value="127.0.0.7" />
    </Node>
  </Nodes>)");
    if (!writeFile(panel, panelBytes) || !writeFile(design, designBytes))
        return false;
    UArchive writer;
    writer.setPath(archivePath);
    // The panel goes at the archive's root and the design under project.
    writer.addFile(panel, QString());
    writer.addFile(design, QStringLiteral("project"));
    return writer.write();
}

} // namespace

class TestDeviceStatusModelDevices : public QObject
{
    Q_OBJECT

private slots:
    // The tool bar asks for the device list on every rebuild; the devices
    // and a refresh they run stay the same.
    void oneStatusObjectPerDeviceForThePanel()
    {
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("Arrays.cpz"));
        QVERIFY(writeArchiveWithAnArray(archive));
        CCanvas canvas;
        InterfaceStandIn standIn;
        {
            MModel model;
            model.setCanvas(&canvas);
            model.setInterfaceObject(&standIn);
            model.initModel();
            model.openPanel(archive);
            QVERIFY(model.shouldDisplayDeviceStatusDashboard());
            const QList<DeviceStatusInterfaceObject *> first = model.getDeviceStatusList();
            QCOMPARE(first.size(), 1);
            QCOMPARE(first.at(0)->getDeviceType(), 1);
            QCOMPARE(first.at(0)->getDisplayTitle(), QString("Left Array"));
            QCOMPARE(first.at(0)->getIpAddress(), QString("127.0.0.7"));
            // A QPointer is cleared if the object is deleted, so a rebuild that replaced the
            // status object would not leave device dangling.
            QPointer<DeviceStatusInterfaceObject> device = first.at(0);
            device->setExpanded(true);

            // Repeated calls must not rebuild the list: the same pointers come back, the parent
            // still has one status child, and the expanded flag set above survives.
            QVERIFY(model.shouldDisplayDeviceStatusDashboard());
            QVERIFY(model.shouldDisplayDeviceStatusDashboard());
            QCOMPARE(model.getDeviceStatusList(), first);
            QCOMPARE(device->parent()->findChildren<DeviceStatusInterfaceObject *>().size(), 1);
            QVERIFY(device->isExpanded());
        }
        canvas.setModel(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

VANTOR_TEST_MAIN(TestDeviceStatusModelDevices)
#include "tst_DeviceStatusModelDevices.moc"
