// Reading design project files into the hardware tree: golden dumps of small
// designs, refused versions, malformed files, reloads, assignments, room
// combining across chassis, the proxy settings and tear-down.

#include "ChassisTitleWarning.h"
#include "ExpectedDialogs.h"
#include "HardwareTreeDump.h"
#include "MessageLog.h"
#include "RewritingTranslator.h"
#include "TestEnvironment.h"

#include "Hardware/HBlock.h"
#include "Hardware/HChassis.h"
#include "Hardware/HGroup.h"
#include "Hardware/HParameterSetList.h"
#include "Hardware/HRCGroup.h"
#include "Hardware/HRCGroupInfo.h"
#include "Hardware/HRoot.h"
#include "Model/MProject.h"
#include "Protocol/PProtocol.h"
#include "Utilities/USettings.h"
#include "Xml/XVKPHandler.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Stands in for the protocol factory: a protocol that tells its platform.
class PlatformProtocol : public PProtocol
{
public:
    // An empty platform is stored as "(no platform)", so the name this protocol reports is never
    // empty.
    explicit PlatformProtocol(const QString &platform)
        : m_name(platform.isEmpty() ? QStringLiteral("(no platform)") : platform)
    {
    }
    // Returns the platform the maker was called with (or the placeholder), which lets the protocol
    // name show each chassis's platform.
    QString getProtocolName() override { return m_name; }

private:
    QString m_name;
};

// Joins the name onto the tests' fixtures folder; whether the file exists is not checked here.
QString fixture(const QString &name)
{
    return QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Hardware/fixtures/") + name;
}

// What the reader logs when it refuses a design for its version: older than
// the oldest read, or no version number at all.
void expectRefusedVersion(const QString &path, bool unreadable = false)
{
    // Each ignoreMessage both silences and requires its message, in this order; the unreadable
    // flag picks the "no version number" wording over the "older than 4.2" one.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(unreadable ? "^Design file version \".*\" is no version number; "
                                                         "the file is refused\\.$"
                                                       : "^Design file version \".*\" is older than 4\\.2; "
                                                         "the file is refused\\.$"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(unreadable ? "^Fatal error on line 2, column \\d+: design file "
                                                         "version .* is not a version number$"
                                                       : "^Fatal error on line 2, column \\d+: design file "
                                                         "version .* is not supported$"));
    // Matched as a plain string, not a pattern, so the path must be given exactly as the reader
    // reports it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Could not read " + path));
}

// Casts each node that getNodeList returns for "Chassis"; the tests index the result by position,
// so they rely on the order in which the chassis were read.
QList<HChassis *> chassisOf(HNode *root)
{
    QList<HNode *> nodes;
    root->getNodeList(QStringLiteral("Chassis"), &nodes);
    QList<HChassis *> chassis;
    for (HNode *node : qAsConst(nodes))
        chassis << node->asChassis();
    return chassis;
}

// Pre-order, depth-first walk: the node, then each child in index order; a null from getNode ends
// a level. Used to compare node identities before and after a reload.
void collectNodes(HNode *node, QList<HNode *> &nodes)
{
    nodes << node;
    for (int i = 0; HNode *child = node->getNode(i); ++i)
        collectNodes(child, nodes);
}

// Looks only at direct children and returns the first whose label matches exactly, or null when
// none does.
HNode *childLabelled(HNode *parent, const QString &label)
{
    for (int i = 0; HNode *child = parent->getNode(i); ++i) {
        if (child->getLabel() == label)
            return child;
    }
    return nullptr;
}

// Runs the deferred deletions the chassis leave behind.
void flushDeferredDeletes()
{
    // Deletes the objects queued with deleteLater, then handles any other pending events, so nodes
    // torn down by one step are gone before the next load.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// init() gives each test a fresh temporary folder and a dialog recorder; cleanup() drops the
// recorder and runs the deferred deletions.
class DesignProjectTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goldenFiles_data();
    void goldenFiles();
    void versions_data();
    void versions();
    void oldVersionFileBuildsNothing();
    void brokenFiles_data();
    void brokenFiles();
    void missingFileFails();
    void nodeInsideNodeDropsBoth();
    void designWithoutMainChassisDropsGroups();
    void projectSectionReachesProject();
    // Both data functions share translationColumn, so these tests run with and without the
    // rewriting translator.
    void assignmentsFillGroupsAndLists_data() { translationColumn(); }
    void assignmentsFillGroupsAndLists();
    void roomsOfOtherChassisJoinTheMainChassis_data() { translationColumn(); }
    void roomsOfOtherChassisJoinTheMainChassis();
    void reloadKeepsEveryNode();
    void reloadKeepsFirstAddress();
    void proxyAddressStoredOnFirstRead();
    void proxyAddressThatIsNoAddressIsIgnored();
    void loadThenClear();
    void prunedMeteredNodeLeavesTheChassisList();

private:
    // Read as they stand and with every text the application translates
    // rewritten: categories are identifiers, never translated texts.
    static void translationColumn()
    {
        QTest::addColumn<bool>("translated");
        QTest::newRow("as written") << false;
        QTest::newRow("every text translated") << true;
    }
    // Thin wrapper; project may be null and reload is off by default.
    bool load(HRoot &root, const QString &path, bool reload = false, MProject *project = nullptr);
    // Returns the written file's path, or an empty string when the file cannot be opened.
    QString writeDesign(const QString &name, const QByteArray &content);

    // Replaced in init(), so every test writes into its own empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The boxes of refused design files, as title and text.
    QStringList warningBoxes() const;

    // Records the boxes shown during a test; init() allows only the design file error title.
    std::unique_ptr<ExpectedDialogs> m_boxes;
};

void DesignProjectTest::initTestCase()
{
    // Every chassis built by any test gets a PlatformProtocol naming its platform, in place of the
    // application's protocol factory.
    HChassis::setProtocolMaker([](const QString &platform) { return new PlatformProtocol(platform); });
}

void DesignProjectTest::init()
{
    // Replacing the pointer deletes the previous test's folder.
    m_dir = std::make_unique<QTemporaryDir>();
    // Without a usable folder, writeDesign could not work, so the test stops here.
    QVERIFY(m_dir->isValid());
    m_boxes = std::make_unique<ExpectedDialogs>();
    // Refused design files show a box with this title; allowing it lets those tests inspect the
    // box.
    m_boxes->allow(QStringLiteral("Open Vantor Designer File Error"));
    // Both stores are cleared so a value one test stores, such as the proxy address, cannot change
    // another test's result.
    USettings::open(USettings::Store::Proxy)->clear();
    USettings::open(USettings::Store::Fullscreen)->clear();
}

QStringList DesignProjectTest::warningBoxes() const
{
    QStringList boxes;
    // Each box becomes "title\ntext", the form versions() checks with startsWith and contains.
    for (const ShownDialog &box : m_boxes->shown())
        boxes << box.message.title + "\n" + box.message.text;
    return boxes;
}

void DesignProjectTest::cleanup()
{
    // The recorder is dropped first, then queued deletions run so no node outlives the test.
    m_boxes.reset();
    flushDeferredDeletes();
}

bool DesignProjectTest::load(HRoot &root, const QString &path, bool reload, MProject *project)
{
    // loadModel takes the project before the reload flag, the reverse of this wrapper's order.
    return root.loadModel(path, project, reload);
}

QString DesignProjectTest::writeDesign(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // Nothing is written when opening fails; the caller gets an empty path.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// --- Golden dumps ----------------------------------------------------------------------

void DesignProjectTest::goldenFiles_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QStringList>("unknownTypes"); // the device types the title list lacks
    QTest::newRow("every device and card kind") << "devices" << QStringList();
    QTest::newRow("blocks kept and dropped") << "blocks" << QStringList();
    QTest::newRow("groups, sets, lists and room combining") << "design" << QStringList();
    // The loader warns once for each unknown device type; the expected warnings are registered
    // before loading.
    QTest::newRow("unknown device among known ones") << "unknown-device" << QStringList{"KOR-999", "KOR-998"};
    QTest::newRow("networked amplifier") << "vxq" << QStringList();
}

void DesignProjectTest::goldenFiles()
{
    QFETCH(QString, design);
    QFETCH(QStringList, unknownTypes);
    // Each registered warning must then appear, or the test fails.
    for (const QString &type : unknownTypes)
        QTest::ignoreMessage(QtWarningMsg, unknownChassisTitleWarning(type).constData());
    HRoot root;
    // Reads the design's .vkp fixture; its .dump sibling holds the expected tree.
    QVERIFY(load(root, fixture(design + ".vkp")));
    // Configuring shows each chassis's transport kind.
    for (HChassis *chassis : chassisOf(&root))
        chassis->configureInterface();

    QString message;
    // The whole tree's dump is compared with the golden file; on a mismatch message explains the
    // difference.
    QVERIFY2(HardwareTreeDump::matchesGoldenFile(HardwareTreeDump::dump(&root), fixture(design + ".dump"),
                                                 &message),
             qPrintable(message));
    // A readable design shows no error box.
    QVERIFY(warningBoxes().isEmpty());
}

// --- Versions -----------------------------------------------------------------------------

void DesignProjectTest::versions_data()
{
    // versions() declares the same enum again; rows carry the outcome as an int, so both lists
    // must keep this order.
    enum Outcome { Accepted, Older, Unreadable };
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<int>("outcome");
    QTest::newRow("4.2") << R"(version="4.2")" << int(Accepted);
    // Version parts compare as numbers, not text: "4.10" and "4.19" pass although they sort before
    // "4.2" as strings.
    QTest::newRow("4.10 is newer than 4.2") << R"(version="4.10")" << int(Accepted);
    QTest::newRow("4.19 is newer than 4.2") << R"(version="4.19")" << int(Accepted);
    QTest::newRow("4.2.1") << R"(version="4.2.1")" << int(Accepted);
    QTest::newRow("5") << R"(version="5")" << int(Accepted);
    QTest::newRow("4.1") << R"(version="4.1")" << int(Older);
    // A single number counts as that major version with minor 0, here 4.0, which is below 4.2.
    QTest::newRow("4 is 4.0") << R"(version="4")" << int(Older);
    QTest::newRow("3.99") << R"(version="3.99")" << int(Older);
    // An empty or missing version is refused as older, not as unreadable.
    QTest::newRow("empty") << R"(version="")" << int(Older);
    QTest::newRow("missing") << R"(name="no version")" << int(Older);
    // Texts that are no version say nothing about the file's age.
    QTest::newRow("malformed") << R"(version="4.x")" << int(Unreadable);
    // A sign, a non-number, an exponent, an empty part or a signed part each makes the text
    // unreadable rather than old.
    QTest::newRow("negative") << R"(version="-4.2")" << int(Unreadable);
    QTest::newRow("nan") << R"(version="nan")" << int(Unreadable);
    QTest::newRow("inf") << R"(version="inf")" << int(Unreadable);
    QTest::newRow("exponent") << R"(version="1e9")" << int(Unreadable);
    QTest::newRow("empty part") << R"(version="4..2")" << int(Unreadable);
    QTest::newRow("signed part") << R"(version="4.+2")" << int(Unreadable);
}

void DesignProjectTest::versions()
{
    enum Outcome { Accepted, Older, Unreadable };
    QFETCH(QString, attribute);
    QFETCH(int, outcome);
    const QString path = writeDesign("version.vkp", "<?xml version=\"1.0\"?>\n<Project " +
                                                        attribute.toUtf8() + "><Nodes/></Project>\n");
    // Accepted versions register no expected warnings, so any warning they caused would still be
    // printed.
    if (outcome != Accepted)
        expectRefusedVersion(path, outcome == Unreadable);
    HRoot root;
    // load returns true only for an accepted version.
    QCOMPARE(load(root, path), outcome == Accepted);
    // A refused file shows exactly one box; an accepted one shows none.
    QCOMPARE(warningBoxes().size(), outcome == Accepted ? 0 : 1);
    if (outcome == Accepted)
        return;
    // Only refused files reach here, so the box list holds one entry.
    const QString box = warningBoxes().first();
    QVERIFY(box.startsWith("Open Vantor Designer File Error\n"));
    QVERIFY(box.contains("cannot open this file. (version: "));
    // The box wording tells the two refusals apart.
    QCOMPARE(box.contains("earlier than Vantor v4.2"), outcome == Older);
    QCOMPARE(box.contains("is not a version number"), outcome == Unreadable);
}

void DesignProjectTest::oldVersionFileBuildsNothing()
{
    // old-version.vkp is refused for its age, so the unreadable wording is not expected.
    expectRefusedVersion(fixture("old-version.vkp"));
    HRoot root;
    QVERIFY(!load(root, fixture("old-version.vkp")));
    QCOMPARE(warningBoxes().size(), 1);
    // The box quotes the version read from the file, here 4.1.
    QVERIFY(warningBoxes().first().contains("(version: 4.1)"));
    // A refused file attaches no node to the root.
    QCOMPARE(root.getCount(), 0);
}

// --- Broken files ---------------------------------------------------------------------------

void DesignProjectTest::brokenFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("chassisKept");
    // The only fixture row: its fault comes after one complete chassis, which stays attached. The
    // other rows name files brokenFiles() writes itself.
    QTest::newRow("unclosed node") << fixture("malformed.vkp") << 1;
    QTest::newRow("empty file") << QString("empty") << 0;
    QTest::newRow("random bytes") << QString("random") << 0;
    QTest::newRow("truncated in an attribute") << QString("truncated") << 0;
}

void DesignProjectTest::brokenFiles()
{
    QFETCH(QString, path);
    QFETCH(int, chassisKept);
    if (path == "empty") {
        path = writeDesign("empty.vkp", QByteArray());
    } else if (path == "random") {
        QByteArray bytes;
        // 4096 bytes from a fixed formula, the same on every run, so a failure can be replayed.
        for (int i = 0; i < 4096; ++i)
            bytes.append(char((i * 7919 + 13) % 256));
        path = writeDesign("random.vkp", bytes);
    } else if (path == "truncated") {
        // The text ends inside the typeNumber value, so the parser reaches end of input in the
        // middle of a tag.
        path = writeDesign("truncated.vkp", "<?xml version=\"1.0\"?>\n<Project version=\"4.2\"><Nodes><Node "
                                            "className=\"Talvo.Fabrix.Nodes.Devices.KOR\" typeNumber=\"1");
    }
    MessageLog log;
    HRoot root;
    QVERIFY(!load(root, path));
    // Either the parser's fatal error or the failure to read satisfies the check.
    QVERIFY(log.contains("Fatal error on line") || log.contains("Could not read"));
    QCOMPARE(chassisOf(&root).size(), chassisKept);
    // Unlike a refused version, a broken file shows no box.
    QVERIFY(warningBoxes().isEmpty());
    // What was attached before the fault stays usable and goes cleanly.
    QVERIFY(!root.clear());
    QCOMPARE(root.getCount(), 0);
}

void DesignProjectTest::missingFileFails()
{
    // The missing file is named with its path; the reason follows " : ".
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot open design file .*/absent\\.vkp : "));
    HRoot root;
    // The file is never written, so the temporary folder does not hold it.
    QVERIFY(!load(root, m_dir->filePath("absent.vkp")));
    QCOMPARE(root.getCount(), 0);
}

void DesignProjectTest::nodeInsideNodeDropsBoth()
{
    // A Gain node nested inside the KOR node's own Nodes element: the reader logs that a node
    // starts inside another and, with no active chassis, deletes the parsed node, so the load
    // succeeds yet the root stays empty.
    const QString path = writeDesign("nested.vkp", R"(<?xml version="1.0"?>
<Project version="4.2"><Nodes>
  <Node className="Talvo.Fabrix.Nodes.Devices.KOR" typeNumber="1">
    <Property name="title" value="KOR-310" />
    <Nodes>
      <Node className="Talvo.Fabrix.Nodes.Gain" typeNumber="1"><Property name="title" value="Gain" /></Node>
    </Nodes>
  </Node>
</Nodes></Project>
)");
    MessageLog log;
    HRoot root;
    QVERIFY(load(root, path));
    QVERIFY(log.contains("a node starts inside another"));
    QVERIFY(log.contains("ActiveChassis is null. Deleting parsed node."));
    QCOMPARE(root.getCount(), 0);
}

void DesignProjectTest::designWithoutMainChassisDropsGroups()
{
    // The one chassis is not the main chassis, so the groups and room-combining entries have
    // nowhere to attach, while the chassis itself is kept.
    const QString path = writeDesign("no-main.vkp", R"(<?xml version="1.0"?>
<Project version="4.2">
  <Nodes>
    <Node className="Talvo.Fabrix.Nodes.Devices.KOR" typeNumber="1">
      <Property name="title" value="KOR-310" />
      <Property name="ipAddress" value="127.0.0.1" />
    </Node>
  </Nodes>
  <Groups><Group id="1"><Property name="label" value="Orphan" /></Group></Groups>
  <RCGroups><RCGroup id="1"><Property name="label" value="Orphan Rooms" /></RCGroup></RCGroups>
  <Assignment><Group id="1"><Assign targetID="5" /></Group><RCGroup id="1" /></Assignment>
</Project>
)");
    MessageLog log;
    HRoot root;
    QVERIFY(load(root, path));
    // Exactly two attach failures are logged, and the chassis keeps no child.
    QCOMPARE(log.count("Failed to select chassis to attach node."), 2);
    QCOMPARE(chassisOf(&root).size(), 1);
    QCOMPARE(chassisOf(&root).first()->getCount(), 0);
}

// --- Contents ----------------------------------------------------------------------------------

void DesignProjectTest::projectSectionReachesProject()
{
    MProject project;
    HRoot root;
    // devices.vkp carries a project section; its facility name must reach the MProject passed in.
    QVERIFY(load(root, fixture("devices.vkp"), false, &project));
    QCOMPARE(project.getFacilityName(), QString("Device Hall"));
}

void DesignProjectTest::assignmentsFillGroupsAndLists()
{
    QFETCH(bool, translated);
    // The translator is installed only for the translated row.
    RewritingTranslator translator;
    if (translated)
        QCoreApplication::installTranslator(&translator);
    // The guard calls removeTranslator on every exit, including the early return of a failed
    // check.
    const auto uninstall = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    HRoot root;
    QVERIFY(load(root, fixture("design.vkp")));

    auto *selector = qobject_cast<HGroup *>(root.findNode("Groups", "id", "2"));
    QVERIFY(selector);
    // The selector's target id, label list and type number come from the assignment section of
    // design.vkp.
    QCOMPARE(selector->getTargetID(), 105);
    // The Assign inside the room-combining entry reaches no group.
    QCOMPARE(selector->getLabelList(), (QList<QString>{"Podium", "<1>", "<2>", "<3>"}));
    QCOMPARE(selector->getTypeNum(), QString("3"));

    auto *list = qobject_cast<HParameterSetList *>(root.findNode("ParameterSetLists", "id", "9"));
    QVERIFY(list);
    QList<QString> labels;
    QList<int> ids;
    QVERIFY(list->getItemandIndexLists(labels, ids));
    QCOMPARE(labels, (QList<QString>{"Lecture", "Banquet"}));
    // For design.vkp the list yields two labels but three ids: 7, 8 and 12.
    QCOMPARE(ids, (QList<int>{7, 8, 12}));
    QCOMPARE(list->getTitle(), QString("PSetList"));

    HNode *set = root.findNode("ParameterSets", "id", "7");
    QVERIFY(set);
    QCOMPARE(set->getTitle(), QString("ParamSet"));
    QVERIFY(!set->getEmpty());
    // Groups, sets and lists hang below the main chassis, read after them.
    HChassis *main = chassisOf(&root).value(1);
    // value(1) gives null when fewer than two chassis were read, which this check catches; the
    // main chassis is the second one in design.vkp.
    QVERIFY(main && main->isMain());
    QCOMPARE(selector->getParent(), main);
    QCOMPARE(list->getParent(), main);
    QCOMPARE(selector->getMainChassis(), main);
    // The chassis read before the main one learns it too.
    QCOMPARE(chassisOf(&root).value(0)->getMainChassis(), main);
}

void DesignProjectTest::roomsOfOtherChassisJoinTheMainChassis()
{
    QFETCH(bool, translated);
    RewritingTranslator translator;
    if (translated)
        QCoreApplication::installTranslator(&translator);
    const auto uninstall = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    HRoot root;
    QVERIFY(load(root, fixture("design.vkp")));
    const QList<HChassis *> chassis = chassisOf(&root);
    // design.vkp holds two chassis: index 0 is called east here, index 1, the main chassis, west.
    QCOMPARE(chassis.size(), 2);
    HRCGroupInfo *east = chassis.at(0)->getRCGroupInfo();
    HRCGroupInfo *west = chassis.at(1)->getRCGroupInfo();

    QCOMPARE(east->getRoomCount(), 1);
    // The main chassis lists 3 rooms; room (1, 3) bears the name East-Lobby, joined from the other
    // chassis.
    QCOMPARE(west->getRoomCount(), 3);
    QCOMPARE(west->getRoomName(1, 3), QString("East-Lobby"));
    // Copies, never shared records.
    QVERIFY(west->getRoomInfo(1, 3) != east->getRoomInfo(1, 3));
    // Room (1, 1) can combine with rooms 2 and 3 and is a router; the joined room is a combiner.
    QCOMPARE(west->getRoomInfo(1, 1)->getCanCombineList(), (QList<int>{2, 3}));
    QCOMPARE(west->getRoomInfo(1, 1)->getRoomType(), RoomType_Router);
    QCOMPARE(west->getRoomInfo(1, 3)->getRoomType(), RoomType_Combiner);

    auto *group = qobject_cast<HRCGroup *>(root.findNode("RCGroups", "id", "1"));
    QVERIFY(group);
    QCOMPARE(group->getCount(), 3);
    // Room nodes in the group are labelled with their names in square brackets.
    QCOMPARE(group->getNode(0)->getLabel(), QString("[West-Hall A]"));
    QCOMPARE(group->getNode(2)->getLabel(), QString("[East-Lobby]"));
    // The joined room keeps its node id, 201.
    QCOMPARE(group->getNode(2)->getNodeID(), 201);
    QCOMPARE(west->getRCGroup(1)->getName(), QString("Halls"));
    QCOMPARE(group->getComboColorList(), (QList<QString>{"crimson"}));
}

void DesignProjectTest::reloadKeepsEveryNode()
{
    HRoot root;
    QVERIFY(load(root, fixture("design.vkp")));
    QList<HNode *> first;
    collectNodes(&root, first);
    // Dump taken before the reload, to show the reload changes nothing the dump shows.
    const QString firstDump = HardwareTreeDump::dump(&root);
    HNode *someGroup = root.findNode("Groups", "id", "1");
    QVERIFY(someGroup);
    // One node's referenced flag is cleared, so the check below proves the reload sets it again.
    someGroup->clrFlag(HNode::FlagReferenced);

    // With reload true the same file is read into the existing tree.
    QVERIFY(load(root, fixture("design.vkp"), true));
    QList<HNode *> second;
    collectNodes(&root, second);
    // Same node pointers in the same order: the reload reuses the nodes instead of creating new
    // ones.
    QCOMPARE(second, first);
    QCOMPARE(HardwareTreeDump::dump(&root), firstDump);
    for (HNode *node : qAsConst(second)) {
        // Every node but the root must be flagged referenced after the reload.
        if (node != &root)
            QVERIFY2(node->getFlag(HNode::FlagReferenced), qPrintable(node->getLabel()));
    }
    // The assignments were read again into the groups found again.
    auto *selector = qobject_cast<HGroup *>(root.findNode("Groups", "id", "2"));
    // The four labels of the first read (see assignmentsFillGroupsAndLists) become eight: the
    // second read appends to the list instead of replacing it.
    QCOMPARE(selector->getLabelList().size(), 8);
}

void DesignProjectTest::reloadKeepsFirstAddress()
{
    QFile original(fixture("design.vkp"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray changed = original.readAll();
    // Gives the changed file another address, which the reload must not take over.
    changed.replace(R"(value="127.0.0.1")", R"(value="127.0.0.99")");
    // Zone 2 leaves the design and Zone 3 (another block) comes in.
    changed.replace(R"(<Property name="label" value="Zone 2" />
      <Property name="nodeID" value="104" />)",
                    R"(<Property name="label" value="Zone 3" />
      <Property name="nodeID" value="106" />)");
    // The changed file goes to the temporary folder; the fixture itself stays untouched.
    const QString path = writeDesign("changed.vkp", changed);

    HRoot root;
    QVERIFY(load(root, fixture("design.vkp")));
    HChassis *west = chassisOf(&root).value(1);
    QVERIFY(load(root, path, true));
    // The reload keeps the same chassis object.
    QCOMPARE(chassisOf(&root).value(1), west);
    // It also keeps the address of the first read, not 127.0.0.99.
    QCOMPARE(west->getIPAddress(), QString("127.0.0.1"));
    // A node the file no longer holds stays, unreferenced; the new one is added.
    HNode *zone2 = childLabelled(west, "Zone 2");
    HNode *zone3 = childLabelled(west, "Zone 3");
    QVERIFY(zone2 && zone3);
    // The node only the first file held is still a child but is no longer flagged referenced.
    QVERIFY(!zone2->getFlag(HNode::FlagReferenced));
    QVERIFY(zone3->getFlag(HNode::FlagReferenced));
}

// --- Proxy settings ------------------------------------------------------------------------------

void DesignProjectTest::proxyAddressStoredOnFirstRead()
{
    {
        // Scoped, so this tree is destroyed and its deletions flushed before the second read.
        HRoot root;
        QVERIFY(load(root, fixture("vxq.vkp")));
        // The first read stores the file's proxy address and marks it as set.
        QCOMPARE(USettings::value(USettings::Store::Proxy, USettings::KeyVxqIp).toString(),
                 QString("127.0.0.9"));
        QCOMPARE(USettings::value(USettings::Store::Proxy, USettings::KeyIsVxqIpSet).toBool(), true);
        HChassis *amp = chassisOf(&root).value(1);
        QVERIFY(amp && amp->isVxqChassis());
        QVERIFY(amp->getIsVxqUsePcProxy());
        // The amplifier learns the first chassis as its main chassis.
        QCOMPARE(amp->getMainChassis(), chassisOf(&root).value(0));
        // One metered node, "Amp Output", is listed for the amplifier.
        QCOMPARE(amp->getMeteredNodeList()->size(), 1);
        QCOMPARE(amp->getMeteredNodeList()->first()->getTitle(), QString("Amp Output"));
    }
    flushDeferredDeletes();

    // The user's address stored since wins over the file's at the next read.
    USettings::setValue(USettings::Store::Proxy, USettings::KeyVxqIp, "127.0.0.10");
    // The second read finds an address already stored.
    HRoot root;
    QVERIFY(load(root, fixture("vxq.vkp")));
    HChassis *amp = chassisOf(&root).value(1);
    QCOMPARE(amp->getPcProxyIp(), QString("127.0.0.10"));
    QCOMPARE(USettings::value(USettings::Store::Proxy, USettings::KeyVxqIp).toString(),
             QString("127.0.0.10"));
}

void DesignProjectTest::proxyAddressThatIsNoAddressIsIgnored()
{
    QFile original(fixture("vxq.vkp"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray changed = original.readAll();
    // The appended text makes the value no IP address.
    changed.replace(R"(value="127.0.0.9")", R"(value="127.0.0.9; rm -rf")");
    const QString path = writeDesign("bad-proxy.vkp", changed);

    MessageLog log;
    HRoot root;
    QVERIFY(load(root, path));
    // The reader logs that the value is no IP address.
    QVERIFY(log.contains("VXQProxyIpOnPC is no IP address"));
    // Nothing is stored, and the amplifier's proxy address stays empty.
    QVERIFY(!USettings::open(USettings::Store::Proxy)->contains(USettings::KeyVxqIp));
    QCOMPARE(chassisOf(&root).value(1)->getPcProxyIp(), QString());
}

// --- Tear-down ------------------------------------------------------------------------------------

void DesignProjectTest::loadThenClear()
{
    // Held on the heap so the root itself can be deleted at the end.
    auto root = std::make_unique<HRoot>();
    // Each design in turn is loaded into the same root, configured, then cleared, so every
    // fixture's tree is built and torn down.
    for (const char *design : {"devices.vkp", "blocks.vkp", "design.vkp", "vxq.vkp"}) {
        QVERIFY(load(*root, fixture(design)));
        for (HChassis *chassis : chassisOf(root.get()))
            chassis->configureInterface();
        QVERIFY(!root->clear());
        // After clear the root holds no children, ready for the next design.
        QCOMPARE(root->getCount(), 0);
        flushDeferredDeletes();
    }
    // This last tree is not cleared: deleting the root must take it down whole.
    QVERIFY(load(*root, fixture("design.vkp")));
    root.reset(); // deleting the root takes the whole tree
    flushDeferredDeletes();
}

void DesignProjectTest::prunedMeteredNodeLeavesTheChassisList()
{
    HRoot root;
    QVERIFY(load(root, fixture("devices.vkp")));
    // The sixth chassis of devices.vkp; its title confirms which one it is.
    HChassis *amplifier = chassisOf(&root).value(5);
    QVERIFY(amplifier);
    QCOMPARE(amplifier->getTitle(), QString("DV-4120"));
    // Two metered nodes before pruning.
    QCOMPARE(amplifier->getMeteredNodeList()->size(), 2);
    HNode *output = childLabelled(amplifier, "Amp Channel 1");
    // Marks one channel as used by a panel, so pruning keeps it.
    output->setInPanel(true);

    // Closing the design removes every node no control uses.
    root.removeInPanel(false);
    // Only the amplifier chassis is left, and its metered list shrinks to the one kept node.
    QCOMPARE(chassisOf(&root), QList<HChassis *>{amplifier});
    QCOMPARE(*amplifier->getMeteredNodeList(), QList<HNode *>{output});
}

VANTOR_TEST_MAIN(DesignProjectTest)
#include "tst_DesignProject.moc"
