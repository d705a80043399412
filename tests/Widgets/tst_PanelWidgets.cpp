/*
 * Reads a panel file holding a label and a button into controls whose widgets come from the real
 * widget factory, against a chassis whose protocol records traffic. `writePanel` writes the panel
 * text to a temporary UTF-16 file. `Hardware` builds the node tree that the panel's connection and
 * node ids resolve to. The test then reads the panel and checks the widgets, their visibility, the
 * button's binding to the transform and protocol, a device reply, a press, and the release of
 * items when the panel closes. `cleanup` checks that the transform factory holds no controls once
 * deferred deletes have run.
 */
#include "RecordingProtocol.h"
#include "TestBlockNode.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"
#include "Widgets/WButton.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WLabel.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Records the values widgets send and the queries controls make.
class DeviceRecorder : public RecordingProtocol
{
public:
    // Records the transform's data as text; returning true reports the send as done.
    bool send(TTransform *transform) override
    {
        QString text;
        transform->getData(text);
        sent.append(text);
        return true;
    }
    // Counts each query without reading the transform.
    bool receive(TTransform *) override
    {
        ++queries;
        return true;
    }

    // Texts in the order they were sent.
    QStringList sent;
    int queries = 0;
};

// A processor (node id 12) with one mixer block (31), whose protocol records.
struct Hardware
{
    // The maker is installed only while this chassis is built and then reset, so `protocol` points
    // at the recorder this chassis made.
    Hardware()
    {
        HChassis::setProtocolMaker([this](const QString &) {
            protocol = new DeviceRecorder();
            return protocol;
        });
        chassis = new HChassis();
        HChassis::setProtocolMaker({});
        // Id 12 matches the panel's "Chassis|||12" connection, and the mixer's id 31 and name
        // match each control's nodeID and block.
        chassis->setNodeID(12);
        chassis->setLabel(QStringLiteral("KOR Rack"));
        root.addNode(chassis);
        mixer = new TestBlockNode(QStringLiteral("Mixer 1"), QStringLiteral("Blocks"), 31);
        chassis->addNode(mixer);
    }

    HRoot root;
    HChassis *chassis = nullptr;
    TestBlockNode *mixer = nullptr;
    DeviceRecorder *protocol = nullptr;
};

// The button's `sparkle` keyword is unknown to the factory. The label text "*LABEL* mute" is
// expected to read "Mixer 1 mute". The attribute set "F,O" gives the values the button alternates
// between.
const char panelText[] = R"(<?xml version="1.0" encoding="UTF-16"?>
<VKD>
  <Version><appVersion>4.2.0</appVersion><fileVersion>3</fileVersion></Version>
  <Scenes>
    <Scene name="Main">
      <Panels>
        <Panel name="Room" type="complete">
          <Controls>
            <Control name="Caption" type="Label">
              <block>Mixer 1</block><nodeID>31</nodeID><nodeCategory>Blocks</nodeCategory>
              <connection>Chassis|||12</connection>
              <Property name="widget">
                <label><x>5</x><y>5</y><width>80</width><height>20</height><text>*LABEL* mute</text></label>
              </Property>
            </Control>
            <Control name="Mute" type="Button">
              <block>Mixer 1</block><nodeID>31</nodeID><nodeCategory>Blocks</nodeCategory>
              <connection>Chassis|||12</connection>
              <Property name="widget">
                <sparkle><x>1</x><y>1</y></sparkle>
                <button><x>5</x><y>30</y><width>60</width><height>30</height><action>alternating</action><title>Mute</title></button>
              </Property>
              <Property name="attributes">
                <list><index1>3</index1><struct>1</struct><set>F,O</set><transform>chrL</transform></list>
              </Property>
            </Control>
          </Controls>
        </Panel>
      </Panels>
    </Scene>
  </Scenes>
</VKD>
)";

// The panel file as the design tool writes it: UTF-16 with a byte-order mark.
QString writePanel(const QTemporaryDir &dir)
{
    // Returns an empty path if the file cannot be opened; the test checks for that.
    const QString path = dir.filePath(QStringLiteral("room.cpf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Little-endian UTF-16 with a byte-order mark, matching the encoding the XML declaration
    // names.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    file.write(encoder.encode(QString::fromUtf8(panelText)));
    return path;
}

} // namespace

// A panel file read into controls whose widgets come from the real factory
// and the real control QML files.
class TestPanelWidgets : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void panelControlsGetLiveWidgets();
};

void TestPanelWidgets::cleanup()
{
    // Controls' deletions are posted, so they are flushed before checking that no control is still
    // registered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(TTransformFactory().getControlList().isEmpty());
}

void TestPanelWidgets::panelControlsGetLiveWidgets()
{
    QTemporaryDir dir;
    const QString path = writePanel(dir);
    QVERIFY(!path.isEmpty());

    WidgetScene scene;
    // Parented to the scene's container so it goes with the scene; it is unset from the delegate
    // at the end while the scene still exists.
    auto *factory = new WWidgetFactory;
    factory->setContext(scene.engine()->rootContext());
    factory->setParent(scene.container());
    WDelegate::instance()->setFactory(factory);
    // Declared outside the inner block so the node tree outlives the controls bound to it.
    Hardware hardware;
    {
        CComposite root;
        root.setType(QStringLiteral("Scenes"));
        QVERIFY(root.readPanelFile(path, &hardware.root, nullptr, QString(), nullptr, nullptr));

        CControl *caption = root.findControl(QStringLiteral("Caption"));
        CControl *mute = root.findControl(QStringLiteral("Mute"));
        QVERIFY(caption && mute);

        // The keyword nobody knows left nothing: one widget and one item each.
        QCOMPARE(caption->getWidgets().size(), 1);
        QCOMPARE(mute->getWidgets().size(), 1);
        // One QML item for each control; the unknown keyword added none.
        QCOMPARE(scene.container()->childItems().size(), 2);

        auto *label = qobject_cast<WLabel *>(caption->findWidget(QStringLiteral("label")));
        auto *button = qobject_cast<WButton *>(mute->findWidget(QStringLiteral("button")));
        QVERIFY(label && button);
        QCOMPARE(label->getText(), QStringLiteral("Mixer 1 mute"));
        QCOMPARE(button->getWidgetBounds(), QRectF(5, 30, 60, 30));
        QCOMPARE(button->getWidget()->property("onText").toString(), QStringLiteral("Mute"));

        // Hidden until the panel is shown.
        QVERIFY(!button->getWidget()->property("visible").toBool());
        root.setVisible(true);
        QVERIFY(button->getWidget()->property("visible").toBool());

        // Initialisation bound the button and asked for the first state.
        QCOMPARE(button->getTransform(), mute->getTransform());
        QCOMPARE(button->getProtocol(), hardware.protocol);
        // Initialisation made exactly one query and sent nothing.
        QCOMPARE(hardware.protocol->queries, 1);
        QVERIFY(hardware.protocol->sent.isEmpty());

        // The device says "on": shown, and nothing goes back.
        QString reply = QStringLiteral("O");
        // "O" is the second value of the set, and it shows as checked.
        mute->getTransform()->replyData(reply);
        QCOMPARE(button->getWidget()->property("checked").toBool(), true);
        QVERIFY(hardware.protocol->sent.isEmpty());

        // A press turns it off on the device.
        button->outputPressed();
        // Pressing a checked button sends the other value, "F", and unchecks it.
        QCOMPARE(hardware.protocol->sent, QStringList{"F"});
        QCOMPARE(button->getWidget()->property("checked").toBool(), false);

        // Closing the panel releases the QML items.
        root.clearControls();
        // The items go by deferred delete, so the queue is flushed before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(scene.container()->childItems().isEmpty());
    }
    WDelegate::instance()->setFactory(nullptr);
}

VANTOR_TEST_MAIN(TestPanelWidgets)
#include "tst_PanelWidgets.moc"
