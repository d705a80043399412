/*
 * Checks the drop-list widget as a panel builds it. DropListRig gives a CControl a ListingNode, a
 * ChoiceRecordingProtocol and a "bin8" transform, feeds it widget keys, and then finds the
 * resulting WDropList and its QML root item. Device replies enter through the transform's
 * replyData, and user choices through listSelect or pop-up clicks. Every number the control tries
 * to send lands in the protocol's sent list, where the tests compare it. initTestCase builds one
 * temporary folder of list files, links, a named pipe and oversized files, against which
 * listFilePaths checks which names the "file" key may read, and cleanup clears the delegate's
 * panel path and flushes deferred deletions between tests.
 */
#include "FakeHardwareNode.h"
#include "MessageLog.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "RichText/WShownPlainText.h"
#include "RichText/WTextBounds.h"
#include "Transforms/TTransform.h"
#include "Views/VModeManager.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WDropList.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

using Keys = QList<QPair<QString, QString>>;

// Records the number each choice hands to the transform; offline when told.
class ChoiceRecordingProtocol : public RecordingProtocol
{
public:
    // While accepts is false this refuses and records nothing, standing in for a protocol that
    // cannot send; otherwise it reads the transform's value as an int and appends it to sent
    // before reporting success.
    bool send(TTransform *transform) override
    {
        if (!accepts)
            return false;
        int value = 0;
        transform->getData(value);
        sent.append(value);
        return true;
    }
    // Replies are fed in directly through DropListRig::reply, so receiving always succeeds and
    // records nothing.
    bool receive(TTransform *) override { return true; }

    // Every value send accepted, in call order; tests compare the whole list, so one extra send
    // makes a test fail.
    QList<int> sent;
    // choiceThatIsNotSentIsNotShown sets this to false to check that a refused send leaves the
    // shown entry alone.
    bool accepts = true;
};

// A node that lists items and indexes of its own (as a parameter-set list
// does) and background-music sources (as a block does).
class ListingNode : public FakeHardwareNode
{
public:
    using FakeHardwareNode::FakeHardwareNode;

    // Always succeeds and hands out the node's own lists unchanged, so the "node" key yields the
    // ids 7, 8 and 12 rather than positions.
    bool getItemandIndexLists(QList<QString> &items, QList<int> &indexes) override
    {
        items = ownItems;
        indexes = ownIndexes;
        return true;
    }
    // Fails on an empty source list, so a list built from this node succeeds only when sources has
    // entries.
    bool getBGMSourceList(QList<QString> &list) override
    {
        list = sources;
        return !sources.isEmpty();
    }

    QStringList ownItems;
    QList<int> ownIndexes;
    QStringList sources;
};

// One drop-list control initialised like a panel control: a node with the
// recording protocol, a "bin8" transform and a real QmlDroplist.qml item.
class DropListRig
{
public:
    // Works in the order a panel file is read: node lists and the widget factory first, then the
    // protocol, the "list" attribute block, the "droplist" widget block and finally init(). list
    // and root stay null when no WDropList comes out, and every test checks list before using it.
    DropListRig(const Keys &keys, const QString &nodeTitle = QString(), bool withWindow = false)
        : scene(withWindow), node(QStringLiteral("Source 1"))
    {
        // A title of "PSetList" is what the parameter-set tests pass; the other tests leave it
        // empty.
        node.setTitle(nodeTitle);
        node.ownItems = {"Lecture", "Banquet", "Panel"};
        // The ids are unlike the positions on purpose, so a test can tell whether an id or a
        // position was sent.
        node.ownIndexes = {7, 8, 12};
        node.sources = {"None", "Radio", "Playlist"};
        // The factory is parented to the scene's container, so the scene deletes it; the
        // destructor takes it out of WDelegate first.
        auto *factory = new WWidgetFactory;
        factory->setContext(scene.engine()->rootContext());
        factory->setParent(scene.container());
        WDelegate::instance()->setFactory(factory);

        node.setProtocol(&protocol);
        control = std::make_unique<CControl>();
        control->setNode(&node);
        control->setType(QStringLiteral("DropList"));
        QString block = QStringLiteral("list");
        // The attribute values are given as a panel would write them; each key is copied into a
        // local first, because processAttributes takes the name as a modifiable string.
        for (const auto &[key, value] : Keys{{"transform", "bin8"}, {"struct", "1"}, {"index1", "3"}}) {
            QString name = key;
            control->processAttributes(block, name, value);
        }
        control->terminateAttributes(block);

        // The same keyword names the widget block and then finds the widget with findWidget.
        QString keyword = QStringLiteral("droplist");
        for (const auto &entry : keys) {
            QString key = entry.first;
            control->processWidget(keyword, key, entry.second);
        }
        control->terminateWidget(keyword);
        control->init();
        // qobject_cast gives null if the widget is missing or is not a WDropList.
        list = qobject_cast<WDropList *>(control->findWidget(keyword));
        if (list)
            root = qobject_cast<QQuickItem *>(list->getWidget());
    }

    // The control and its widget are destroyed while the factory is still installed. The factory
    // is then cleared and deferred deletions are run, so no QML object of this rig survives into
    // the next test.
    ~DropListRig()
    {
        control.reset();
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Hands a reply string to the transform as though it came from the device; the copy is needed
    // because replyData takes a modifiable string.
    void reply(const QString &text)
    {
        QString copy = text;
        control->getTransform()->replyData(copy);
    }

    // Reads what the QML item currently shows, which can differ from the stored entry (see the
    // shortening tests).
    QString shownText() const { return root->property("currentText").toString(); }

    // Declared first, so the scene exists before the node and control are set up and is destroyed
    // after them.
    WidgetScene scene;
    ListingNode node;
    ChoiceRecordingProtocol protocol;
    std::unique_ptr<CControl> control;
    WDropList *list = nullptr;
    QQuickItem *root = nullptr;
};

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Numbered lines, each ending in a newline: lines(2) gives "Entry 1\nEntry 2\n".
QByteArray lines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "Entry " + QByteArray::number(i) + '\n';
    return text;
}

// Depth-first search for the first text item (by a class name starting with QQuickText) whose text
// property equals text. It returns null when item is null or nothing matches, and is used to check
// how an entry is rendered, not just what it holds.
QQuickItem *textItemShowing(QQuickItem *item, const QString &text)
{
    if (!item)
        return nullptr;
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("QQuickText")) &&
        item->property("text").toString() == text)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = textItemShowing(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

class TestWDropList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void listSources_data();
    void listSources();
    void listFilePaths_data();
    void listFilePaths();
    void choicesAndReplies();
    void longEntriesShowShortened();
    void admittedEntriesShowOneLine();
    void parameterSetListSendsThePosition();
    void choosingTheCurrentEntryAgain_data();
    void choosingTheCurrentEntryAgain();
    void choiceThatIsNotSentIsNotShown();
    void popupChoosesAndCloses();

private:
    // Removed with everything in it when the test object is destroyed, after all tests have run.
    QTemporaryDir m_files;
    // The "panel" subfolder, against which the list files are named.
    QString m_panelFolder;
};

void TestWDropList::initTestCase()
{
    // panel/ holds the panel file and its lists; beside it a file no list may reach.
    QVERIFY(m_files.isValid());
    QDir root(m_files.path());
    QVERIFY(root.mkpath(QStringLiteral("panel/sub")) && root.mkpath(QStringLiteral("panel/folder")));
    m_panelFolder = root.filePath(QStringLiteral("panel"));
    const QDir panel(m_panelFolder);
    QVERIFY(writeFile(root.filePath(QStringLiteral("secret.txt")), "Secret\n"));
    QVERIFY(writeFile(panel.filePath(QStringLiteral("Panel.cpf")), "<VKD/>"));
    QVERIFY(writeFile(panel.filePath(QStringLiteral("list.txt")), "Alpha\n\nGamma\n"));
    QVERIFY(writeFile(panel.filePath(QStringLiteral("sub/list.txt")), "Left\r\nRight"));
    // One byte over the size limit, so this file is refused for its size alone.
    QVERIFY(writeFile(panel.filePath(QStringLiteral("big.txt")),
                      QByteArray(WDropList::MaxListFileBytes + 1, 'x')));
    // Exactly the line limit, which is accepted; the next file has one line more and is refused.
    QVERIFY(writeFile(panel.filePath(QStringLiteral("edge.txt")), lines(WDropList::MaxListFileLines)));
    QVERIFY(writeFile(panel.filePath(QStringLiteral("long.txt")), lines(WDropList::MaxListFileLines + 1)));
    // UTF-16 little-endian with a byte-order mark, so the "byte-order mark" row checks that the
    // accented names come back as text.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QVERIFY(writeFile(panel.filePath(QStringLiteral("wide.txt")), utf16(QStringLiteral("Zürich\nGenève\n"))));
    // A relative link that stays inside the panel folder; the next two lead outside it, one to a
    // file and one ("up") to the whole temporary folder.
    QVERIFY(QFile::link(QStringLiteral("list.txt"), panel.filePath(QStringLiteral("in-link.txt"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("secret.txt")),
                        panel.filePath(QStringLiteral("out-link.txt"))));
    QVERIFY(QFile::link(root.path(), panel.filePath(QStringLiteral("up"))));
    // A named pipe. Opening one for reading blocks until a writer appears, and the "pipe" row
    // expects an empty list; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(panel.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
}

void TestWDropList::cleanup()
{
    // listFilePaths sets the panel path; clearing it keeps later tests from resolving names
    // against this folder.
    WDelegate::instance()->setPath(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWDropList::listSources_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("nodeTitle");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<int>>("indexes");

    // With no "index" key, the indexes are the positions counted from 1.
    QTest::newRow("inline") << Keys{{"msg", "A,B,C"}} << QString() << QStringList{"A", "B", "C"}
                            << QList<int>{1, 2, 3};
    // Sections are kept as written; the first empty one ends the list.
    QTest::newRow("inline stops at a gap")
        << Keys{{"msg", " A,,B"}} << QString() << QStringList{" A"} << QList<int>{1};
    // The very first section is empty, so nothing is listed.
    QTest::newRow("inline leading comma")
        << Keys{{"msg", ",A"}} << QString() << QStringList{} << QList<int>{};
    // The "index" values 0, 4 and 7 are expected back as 1, 5 and 8.
    QTest::newRow("index override with 0") << Keys{{"msg", "A,B,C"}, {"index", "0,4,7"}} << QString()
                                           << QStringList{"A", "B", "C"} << QList<int>{1, 5, 8};
    // Here 3 is expected as 4, and the non-number "x" as 1.
    QTest::newRow("index override") << Keys{{"msg", "A,B"}, {"index", "3,x"}} << QString()
                                    << QStringList{"A", "B"} << QList<int>{4, 1};
    // A later source rebuilds both lists.
    QTest::newRow("index before items")
        << Keys{{"index", "5,6"}, {"msg", "A,B"}} << QString() << QStringList{"A", "B"} << QList<int>{1, 2};
    // Items and ids come straight from ListingNode, with the ids unchanged.
    QTest::newRow("node lists") << Keys{{"node", "ItemAndIndexes"}} << QString("PSetList")
                                << QStringList{"Lecture", "Banquet", "Panel"} << QList<int>{7, 8, 12};
    // The key's value is not looked at; the node's sources get indexes from 0.
    QTest::newRow("sources count from 0") << Keys{{"sourceList", "anything"}} << QString()
                                          << QStringList{"None", "Radio", "Playlist"} << QList<int>{0, 1, 2};
    // The node is no group: nothing is loaded.
    QTest::newRow("group on a plain node")
        << Keys{{"msg", "A"}, {"group", "1"}} << QString() << QStringList{"A"} << QList<int>{1};
}

void TestWDropList::listSources()
{
    QFETCH(Keys, keys);
    QFETCH(QString, nodeTitle);
    QFETCH(QStringList, items);
    QFETCH(QList<int>, indexes);

    // A fresh rig per row, so no row sees another's lists.
    DropListRig rig(keys, nodeTitle);
    QVERIFY(rig.list);
    QCOMPARE(rig.list->getItemList(), items);
    QCOMPARE(rig.list->getIndexList(), indexes);
}

void TestWDropList::listFilePaths_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("items");

    const QStringList alpha{"Alpha", "", "Gamma"};
    QTest::newRow("beside the panel") << "list.txt" << alpha;
    QTest::newRow("in a sub-folder") << "sub/list.txt" << QStringList{"Left", "Right"};
    QTest::newRow("windows separators") << "sub\\list.txt" << QStringList{"Left", "Right"};
    QTest::newRow("dot segment") << "./sub//list.txt" << QStringList{"Left", "Right"};
    QTest::newRow("link inside the folder") << "in-link.txt" << alpha;
    QTest::newRow("byte-order mark") << "wide.txt" << QStringList{"Zürich", "Genève"};
    // The expected list is unused for this row: listFilePaths checks its length and last line
    // instead.
    QTest::newRow("1000 lines") << "edge.txt" << QStringList{};

    // Hostile or broken names: an empty list and a warning.
    QTest::newRow("parent folder") << "../secret.txt" << QStringList{};
    QTest::newRow("parent folder inside") << "sub/../../secret.txt" << QStringList{};
    QTest::newRow("parent folder, windows") << "..\\secret.txt" << QStringList{};
    // This path resolves back into the panel folder yet is still expected to be refused, so a
    // parent segment is refused wherever it leads.
    QTest::newRow("harmless parent folder") << "sub/../list.txt" << QStringList{};
    // listFilePaths replaces @ROOT@ with the temporary folder's absolute path.
    QTest::newRow("absolute") << "@ROOT@/secret.txt" << QStringList{};
    QTest::newRow("system file") << "/etc/passwd" << QStringList{};
    QTest::newRow("drive letter") << "C:\\secret.txt" << QStringList{};
    QTest::newRow("url") << "file:secret.txt" << QStringList{};
    QTest::newRow("network share") << "\\\\127.0.0.1\\share\\list.txt" << QStringList{};
    QTest::newRow("link leading out") << "out-link.txt" << QStringList{};
    QTest::newRow("folder link leading out") << "up/secret.txt" << QStringList{};
    QTest::newRow("missing") << "missing.txt" << QStringList{};
    QTest::newRow("folder") << "folder" << QStringList{};
    QTest::newRow("pipe") << "pipe" << QStringList{};
    QTest::newRow("too large") << "big.txt" << QStringList{};
    QTest::newRow("too long") << "long.txt" << QStringList{};
    QTest::newRow("empty name") << "" << QStringList{};
}

void TestWDropList::listFilePaths()
{
    QFETCH(QString, value);
    QFETCH(QStringList, items);
    // Only the "absolute" row contains the marker.
    value.replace(QLatin1String("@ROOT@"), m_files.path());
    const bool edge = value == QLatin1String("edge.txt");

    WidgetScene scene;
    // No control here: the widget comes straight from the scene, and only its keys are exercised.
    auto *list = qobject_cast<WDropList *>(scene.create(QStringLiteral("droplist")));
    QVERIFY(list);
    // Relative names are resolved beside this panel file, that is, in the panel folder.
    WDelegate::instance()->setPath(m_panelFolder + QStringLiteral("/Panel.cpf"));
    // Something loaded before is replaced either way.
    QString key = QStringLiteral("msg");
    // Two entries are loaded first, so an empty result can only come from the file key replacing
    // them.
    list->process(key, QStringLiteral("Old,List"));

    // Created after the first key, so it holds only what the file key logged.
    MessageLog log;
    key = QStringLiteral("file");
    // The key counts as taken even when the file is refused; the refusal shows in the empty list
    // and in the message.
    QVERIFY(list->process(key, value));
    if (edge) {
        // The 1000 lines are numbered from 1, so the last one kept is "Entry 1000".
        QCOMPARE(list->getItemList().size(), WDropList::MaxListFileLines);
        QCOMPARE(list->getItemList().last(), QStringLiteral("Entry 1000"));
    } else {
        QCOMPARE(list->getItemList(), items);
    }
    // Items and indexes stay one for one, also after a refusal.
    QCOMPARE(list->getIndexList().size(), list->getItemList().size());
    // Every refusal says why.
    QCOMPARE(log.contains(QStringLiteral("Drop list:")), list->getItemList().isEmpty());
}

void TestWDropList::choicesAndReplies()
{
    // The "x", alignment and border keys check that plain widget keys reach the QML item next to
    // the list keys.
    DropListRig rig(
        Keys{{"x", "10"}, {"msg", "A,B,C"}, {"index", "0,4,7"}, {"hasBorder", "1"}, {"align", "Right"}});
    QVERIFY(rig.list);
    QCOMPARE(rig.root->property("hasBorder").toBool(), true);
    QCOMPARE(rig.root->property("horizontalAlignment").toInt(), int(Qt::AlignRight));

    // A reply selects the entry with that index; nothing goes back.
    rig.reply(QStringLiteral("8"));
    // The indexes read as 1, 5 and 8, so the reply 8 selects C at position 2.
    QCOMPARE(rig.shownText(), QStringLiteral("C"));
    QCOMPARE(rig.root->property("currentIndex").toInt(), 2);
    QVERIFY(rig.protocol.sent.isEmpty());

    // A choice sends the entry's index, once.
    rig.list->listSelect(1);
    // B's index is 5 and is sent once; the second listSelect(1), on the entry already chosen,
    // sends nothing.
    QCOMPARE(rig.protocol.sent, QList<int>{5});
    QCOMPARE(rig.shownText(), QStringLiteral("B"));
    rig.list->listSelect(1);
    QCOMPARE(rig.protocol.sent, QList<int>{5});

    // An index no entry has: nothing selected, the text stays.
    MessageLog quiet;
    // No entry has index 3, so the current index becomes -1 while the shown text keeps B.
    rig.reply(QStringLiteral("3"));
    QCOMPARE(rig.list->getCurrentIndex(), -1);
    QCOMPARE(rig.shownText(), QStringLiteral("B"));
    // Then any entry is sent, the shown one too.
    rig.list->listSelect(1);
    QCOMPARE(rig.protocol.sent, (QList<int>{5, 5}));
    // No choice (-1) and positions outside the list send nothing.
    rig.list->listSelect(-1);
    // Position 3 is past the last entry, which is at 2.
    rig.list->outputCurrentIndex(3);
    QCOMPARE(rig.protocol.sent, (QList<int>{5, 5}));
}

// An entry too long to lay out as one shown text shows its beginning, with
// a warning; choosing it sends its index as any other.
void TestWDropList::longEntriesShowShortened()
{
    // 16000 characters mixing two scripts, far too long for one shown text.
    const QString longEntry = QStringLiteral("ab\u05d0\u05d1").repeated(4000);
    DropListRig rig(Keys{{"msg", QStringLiteral("A,") + longEntry}, {"index", "0,4"}});
    QVERIFY(rig.list);
    // The expected warning is registered before the choice; failOnWarning then fails the test on
    // any other warning.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Drop list: an item cannot be shown whole: .* - shown shortened$")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    rig.list->listSelect(1);
    QCOMPARE(rig.protocol.sent, QList<int>{5});
    // The shown text is the first ShortenedCharacters characters followed by an ellipsis, U+2026.
    QCOMPARE(rig.shownText(), longEntry.left(WTextBounds::ShortenedCharacters) + QChar(0x2026));
    // The stored entry keeps every character; only its display is shortened.
    QCOMPARE(rig.list->getItemList().at(1), longEntry);
    rig.list->listSelect(0);
    QCOMPARE(rig.shownText(), QStringLiteral("A"));
}

// An admitted entry far longer than a line, with line breaks: the list is
// handed one line of what a line could ever hold, without a warning, and
// choosing it sends its index.
void TestWDropList::admittedEntriesShowOneLine()
{
    // 200 lines of 13 characters each, 2600 characters in all.
    const QString longEntry = QStringLiteral("Lecture hall\n").repeated(200);
    // A precondition: the text measurement admits this entry, so no warning is expected.
    QVERIFY(WTextBounds::measure(longEntry, false).refusal().isEmpty());
    DropListRig rig(Keys{{"msg", QStringLiteral("A,") + longEntry}, {"index", "0,4"}});
    QVERIFY(rig.list);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    rig.list->listSelect(1);
    QCOMPARE(rig.protocol.sent, QList<int>{5});
    // The first LineCharacters characters, with each line break turned into a space, then an
    // ellipsis.
    QCOMPARE(rig.shownText(),
             longEntry.left(WShownPlainText::LineCharacters).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                 QChar(0x2026));
    QCOMPARE(rig.list->getItemList().at(1), longEntry);
}

void TestWDropList::parameterSetListSendsThePosition()
{
    DropListRig rig(Keys{{"node", "ItemAndIndexes"}, {"index1ForQuery", "2"}}, QStringLiteral("PSetList"));
    QVERIFY(rig.list);
    // The "PSetList" node title together with the "node" source makes this a parameter-set list.
    QVERIFY(rig.list->isParameterSetList());
    // The query asks for 2 > 0 whatever the key's positive value.
    QCOMPARE(rig.control->getTransform()->getQueryIndex1(), 2);
    QCOMPARE(rig.control->getTransform()->getQueryIndex2(), 0);

    // A reply counts positions from 1.
    rig.reply(QStringLiteral("1"));
    // So the reply 1 shows Lecture, the entry at position 0.
    QCOMPARE(rig.shownText(), QStringLiteral("Lecture"));
    // The position goes out counted from 1, not the set's id.
    rig.list->listSelect(2);
    // Position 2 (Panel) goes out as 3, not as its id 12.
    QCOMPARE(rig.protocol.sent, QList<int>{3});
    QCOMPARE(rig.shownText(), QStringLiteral("Panel"));

    // Without the query key a parameter-set list sends the set's id.
    DropListRig ids(Keys{{"node", "ItemAndIndexes"}}, QStringLiteral("PSetList"));
    // Banquet, at position 1, sends its id 8.
    ids.list->listSelect(1);
    QCOMPARE(ids.protocol.sent, QList<int>{8});
}

void TestWDropList::choosingTheCurrentEntryAgain_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("nodeTitle");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QList<int>>("sent");

    // Each kind is one key set; sources count from 0, and the others from 1.
    const Keys inline_{{"msg", "A,B,C"}};
    const Keys sources{{"sourceList", "any"}};
    const Keys sets{{"node", "ItemAndIndexes"}, {"index1ForQuery", "2"}};
    const Keys setIds{{"node", "ItemAndIndexes"}};
    const QString pset = QStringLiteral("PSetList");
    // Each kind: the entry the device reported chosen again, then one entry chosen twice.
    QTest::newRow("inline, the reported entry")
        << inline_ << QString() << "2" << QList<int>{1} << QList<int>{};
    // Choosing C twice sends its index 3 only once.
    QTest::newRow("inline, twice") << inline_ << QString() << QString() << QList<int>{2, 2} << QList<int>{3};
    // Sources count from 0, so the reply 1 selects Radio at position 1.
    QTest::newRow("sources, the reported entry")
        << sources << QString() << "1" << QList<int>{1} << QList<int>{};
    QTest::newRow("sources, twice") << sources << QString() << QString() << QList<int>{2, 2} << QList<int>{2};
    // A lowercase title does not make a parameter-set list: choosing the reported entry, twice,
    // sends nothing.
    QTest::newRow("not quite a parameter set") << inline_ << "psetlist"
                                               << "2" << QList<int>{1, 1} << QList<int>{};
    // A parameter set chosen again is recalled again.
    QTest::newRow("parameter sets, the reported entry")
        << sets << pset << "2" << QList<int>{1} << QList<int>{2};
    // Panel, at position 2, goes out as 3 on both choices.
    QTest::newRow("parameter sets, twice")
        << sets << pset << QString() << QList<int>{2, 2} << QList<int>{3, 3};
    // The reply 2 selects position 1, Banquet, and choosing it again sends its id 8; in the next
    // row Panel's id 12 goes out on each of three choices.
    QTest::newRow("parameter-set ids, the reported entry")
        << setIds << pset << "2" << QList<int>{1} << QList<int>{8};
    QTest::newRow("parameter-set ids, three times")
        << setIds << pset << QString() << QList<int>{2, 2, 2} << QList<int>{12, 12, 12};
}

void TestWDropList::choosingTheCurrentEntryAgain()
{
    QFETCH(Keys, keys);
    QFETCH(QString, nodeTitle);
    QFETCH(QString, reply);
    QFETCH(QList<int>, choices);
    QFETCH(QList<int>, sent);

    DropListRig rig(keys, nodeTitle);
    QVERIFY(rig.list);
    // An empty reply column means no reply is given before the choices.
    if (!reply.isEmpty()) {
        rig.reply(reply);
        // The reply must have selected the first choice, so that choice really is the current
        // entry chosen again.
        QCOMPARE(rig.list->getCurrentIndex(), choices.first());
    }
    for (int choice : qAsConst(choices))
        rig.list->listSelect(choice);
    QCOMPARE(rig.protocol.sent, sent);
    // Sent or not, the chosen entry is shown.
    QCOMPARE(rig.shownText(), rig.list->getItemList().at(choices.last()));
    QCOMPARE(rig.list->getCurrentIndex(), choices.last());
}

void TestWDropList::choiceThatIsNotSentIsNotShown()
{
    // Three entries but only two indexes, 1 and 2, so C has none.
    DropListRig rig(Keys{{"msg", "A,B,C"}, {"index", "1,2"}});
    QVERIFY(rig.list);
    // Index 1 belongs to A.
    rig.reply(QStringLiteral("1"));
    QCOMPARE(rig.shownText(), QStringLiteral("A"));

    // Offline: the choice queues nothing and the list keeps the device's entry.
    rig.protocol.accepts = false;
    // The refused send leaves A shown, and the current index at 0.
    rig.list->listSelect(1);
    QCOMPARE(rig.shownText(), QStringLiteral("A"));
    QCOMPARE(rig.list->getCurrentIndex(), 0);
    // More entries than indexes: the last one has nothing to send.
    rig.protocol.accepts = true;
    // C has no index, so nothing is sent and A stays shown.
    rig.list->listSelect(2);
    QCOMPARE(rig.shownText(), QStringLiteral("A"));
    QVERIFY(rig.protocol.sent.isEmpty());

    // Back online the same choice goes out.
    rig.list->listSelect(1);
    // B's index 2, now accepted.
    QCOMPARE(rig.protocol.sent, QList<int>{2});
    QCOMPARE(rig.shownText(), QStringLiteral("B"));
}

void TestWDropList::popupChoosesAndCloses()
{
    DropListRig rig(
        Keys{
            {"x", "20"}, {"y", "20"}, {"width", "160"}, {"height", "32"}, {"msg", "<b>Bold</b>,Plain,Third"}},
        QString(), true);
    QVERIFY(rig.list);
    // No arrow picture here: when this test scene tears its window down, Qt's
    // software scene graph keeps a shown picture's texture, which the leak
    // checker reports. The application's own window lets it go.
    rig.scene.interfaceObject()->setProperty("downArrow", QString());
    // Its problems() must be empty when the test ends.
    QmlMessageGuard qmlMessages;
    rig.control->setVisible(true);
    QQuickWindow *window = rig.scene.window();
    window->show();
    // Clicks reach the items only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window, patience()));

    // The control spans x 20 to 180 and y 20 to 52, so (100, 36) falls inside it. The lambda
    // returns whatever pop-up the list then has, or null if none opened.
    const auto openPopup = [&]() -> QQuickItem * {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 36));
        return qobject_cast<QQuickItem *>(rig.list->getPopup());
    };

    // A click beside the menu closes the pop-up without a choice.
    QQuickItem *popup = openPopup();
    QVERIFY(popup);
    // The pop-up is registered with the mode manager and placed in the window's content item;
    // index -1 means no entry is current yet.
    QCOMPARE(VModeManager::instance()->getObject(), popup);
    QCOMPARE(popup->parentItem(), window->contentItem());
    QCOMPARE(popup->property("index").toInt(), -1);
    // (5, 5) lies outside both the control and the menu.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.list->getPopup(), patience());
    QVERIFY(!VModeManager::instance()->getObject());
    // So does the mode manager's cancel.
    QVERIFY(openPopup());
    VModeManager::instance()->cancelObject();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.list->getPopup(), patience());
    QVERIFY(!VModeManager::instance()->getObject());
    // Neither way of closing sent anything.
    QVERIFY(rig.protocol.sent.isEmpty());

    // A click on an entry sends it and shows it, as plain text.
    popup = openPopup();
    QVERIFY(popup);
    // Found by objectName in the pop-up's QML.
    auto *view = popup->findChild<QQuickItem *>(QStringLiteral("popupListView"));
    QVERIFY(view);
    QQuickItem *entry = nullptr;
    // The view may not have created its delegates yet, so itemAtIndex is retried until it returns
    // an item.
    QTRY_VERIFY_WITH_TIMEOUT(
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, 0)) &&
            entry,
        patience());
    // The entry shows the markup characters literally, not bold text.
    QQuickItem *entryText = textItemShowing(entry, QStringLiteral("<b>Bold</b>"));
    QVERIFY(entryText);
    QCOMPARE(entryText->property("textFormat").toInt(), 0); // Text.PlainText
    const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
    // Clicks the middle of the first entry, in scene coordinates.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.list->getPopup(), patience());
    // Bold is at position 0, with index 1.
    QCOMPARE(rig.protocol.sent, QList<int>{1});
    QCOMPARE(rig.shownText(), QStringLiteral("<b>Bold</b>"));
    // The control itself also shows the markup as plain text.
    QQuickItem *shown = textItemShowing(rig.root, QStringLiteral("<b>Bold</b>"));
    QVERIFY(shown);
    QCOMPARE(shown->property("textFormat").toInt(), 0);

    // A reply while the pop-up is open moves the list; that entry is then not sent.
    popup = openPopup();
    QVERIFY(popup);
    // Bold, chosen above, is current when the pop-up opens again.
    QCOMPARE(popup->property("index").toInt(), 0);
    // The reply 2 selects Plain, at position 1, while the pop-up is open.
    rig.reply(QStringLiteral("2"));
    QCOMPARE(rig.shownText(), QStringLiteral("Plain"));
    // Choosing Plain, now current, closes the pop-up without sending.
    rig.list->listSelect(1);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.list->getPopup(), patience());
    QCOMPARE(rig.protocol.sent, QList<int>{1});
    QCOMPARE(qmlMessages.problems(), QStringList());
}

VANTOR_TEST_MAIN(TestWDropList)
#include "tst_WDropList.moc"
