/*
 * Checks the demo panel archive held as a Qt resource. initTestCase unpacks it once through the
 * shared UArchive instance and keeps the paths where the panel (.cpf) and design (.vkp) files
 * landed; every later test reads those two paths. The tests parse both files as XML and
 * cross-check them: the archive directory, that both pass the SAX reader, and that the panel's
 * connection and bound controls match the design's processor node and blocks. They also check that
 * scene panels link to each other, that every image path resolves into the unpacked folder, and
 * that every widget keyword, button action and button type appears.
 */
#include "TestEnvironment.h"
#include "Utilities/UArchive.h"
#include "Utilities/UArchiveHeaderRecord.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlDefaultHandler>
#include <QXmlInputSource>
#include <QXmlSimpleReader>
#include <QtTest>

namespace {

const QString DemoArchive = QStringLiteral(":/data/Vantor/Demo.cpz");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array rather than an error, and so reaches the caller as
    // an empty document.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDomDocument parse(const QString &path)
{
    QDomDocument document;
    QString error;
    int line = 0;
    // A parse error is only logged with its line. The empty document is still returned, and the
    // calling test then fails on the elements it looks for.
    if (!document.setContent(readAll(path), &error, &line))
        qWarning() << path << "line" << line << error;
    return document;
}

QList<QDomElement> elements(const QDomNode &root, const QString &name)
{
    QList<QDomElement> found;
    // elementsByTagName searches every descendant, not only direct children. When root is not a
    // document, it is searched as an element.
    const QDomNodeList list = root.toDocument().isNull() ? root.toElement().elementsByTagName(name)
                                                         : root.toDocument().elementsByTagName(name);
    for (int i = 0; i < list.size(); ++i)
        found << list.at(i).toElement();
    return found;
}

QString childText(const QDomElement &element, const QString &name)
{
    // Returns the trimmed text of the first child with that name, or an empty string when there is
    // none, since a null element has empty text.
    return element.firstChildElement(name).text().trimmed();
}

// The design's Property values of one Node element.
QMap<QString, QString> properties(const QDomElement &node)
{
    QMap<QString, QString> values;
    // A later Property with the same name overwrites an earlier one, because QMap keeps one value
    // per key.
    for (QDomElement p = node.firstChildElement(QStringLiteral("Property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Property")))
        values.insert(p.attribute(QStringLiteral("name")), p.attribute(QStringLiteral("value")));
    return values;
}

// Keeps the reader's fatal error text so a failing QVERIFY2 can show where parsing stopped.
class ErrorCatcher : public QXmlDefaultHandler
{
public:
    bool fatalError(const QXmlParseException &exception) override
    {
        message = QStringLiteral("line %1: %2").arg(exception.lineNumber()).arg(exception.message());
        // Returning false makes the reader stop at the first fatal error.
        return false;
    }
    QString message;
};

} // namespace

class TestDemoArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unpacksWithBothFiles();
    void filesParseWithTheSaxReader();
    void designHasOneLocalProcessor();
    void panelControlsUseTheDesignsBlocks();
    void scenePanelsLinkToEachOther();
    void imagesComeFromTheArchive();
    void everyControlKindIsShown();

private:
    // Set by initTestCase and read by every other test; empty if the archive held no file ending
    // that way.
    QString m_panel;
    QString m_design;
};

void TestDemoArchive::initTestCase()
{
    // initTestCase runs once before the tests, and a failure here skips the rest of the class.
    QVERIFY(QFileInfo::exists(DemoArchive));
    UArchive *archive = UArchive::instance();
    QVERIFY(archive->isArchive(DemoArchive));
    QVERIFY(archive->extract(DemoArchive));
    // findFile matches the end of an entry's name and returns the local path of its unpacked copy.
    m_panel = archive->findFile(QStringLiteral(".cpf"));
    m_design = archive->findFile(QStringLiteral(".vkp"));
}

void TestDemoArchive::unpacksWithBothFiles()
{
    const UArchive *archive = UArchive::instance();
    // The unpack folder is "Archive" under the user's Documents folder.
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Archive");
    QCOMPARE(archive->getArchiveFolder(), folder);
    QCOMPARE(m_panel, folder + QStringLiteral("/Demo.cpf"));
    QCOMPARE(m_design, folder + QStringLiteral("/project/Demo.vkp"));
    QVERIFY(QFileInfo(m_panel).isFile());
    QVERIFY(QFileInfo(m_design).isFile());

    const UArchiveHeader &header = archive->getHeader();
    // Six entries in directory order: the panel, the design and four images.
    QCOMPARE(header.getCount(), 6);
    QCOMPARE(header.getRecord(0)->getName(), QStringLiteral("/Demo.cpf"));
    QCOMPARE(header.getRecord(1)->getName(), QStringLiteral("/project/Demo.vkp"));
    for (int i = 2; i < 6; ++i) {
        QVERIFY(header.getRecord(i)->getName().startsWith(QStringLiteral("/image/")));
        QVERIFY(QFileInfo(header.getRecord(i)->getPath()).isFile());
    }
    // The blocks start right after the directory.
    QCOMPARE(header.getRecord(0)->getOffset(), quint32(348));
}

void TestDemoArchive::filesParseWithTheSaxReader()
{
    // The panel file is UTF-16 with its byte-order mark, as the design tool writes it.
    QVERIFY(readAll(m_panel).startsWith(QByteArray("\xFE\xFF\0<\0?\0x\0m\0l", 12)));
    // Each file is fed to QXmlSimpleReader with the catcher as both content and error handler. A
    // failure reports the path and the caught message.
    for (const QString &path : {m_panel, m_design}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlInputSource source(&file);
        QXmlSimpleReader reader;
        ErrorCatcher catcher;
        reader.setContentHandler(&catcher);
        reader.setErrorHandler(&catcher);
        QVERIFY2(reader.parse(&source), qPrintable(path + QLatin1Char(' ') + catcher.message));
    }
    const QDomDocument design = parse(m_design);
    QCOMPARE(design.documentElement().tagName(), QStringLiteral("Project"));
    // The design's version attribute is read as a number and must be at least 4.2.
    QVERIFY(design.documentElement().attribute(QStringLiteral("version")).toDouble() >= 4.2);
    // The panel's root element is VKD, while the design's is Project.
    QCOMPARE(parse(m_panel).documentElement().tagName(), QStringLiteral("VKD"));
}

void TestDemoArchive::designHasOneLocalProcessor()
{
    const QDomDocument design = parse(m_design);
    QList<QMap<QString, QString>> chassis;
    for (const QDomElement &node : elements(design, QStringLiteral("Node"))) {
        // Each Node must sit directly under a Nodes element, since elements() also finds nested
        // matches.
        QCOMPARE(node.parentNode().nodeName(), QStringLiteral("Nodes"));
        // Only nodes of the KOR device class count as chassis. Their Property values are kept for
        // the checks below.
        if (node.attribute(QStringLiteral("className")) == QStringLiteral("Talvo.Fabrix.Nodes.Devices.KOR"))
            chassis << properties(node);
    }
    // There must be exactly one chassis, at the loopback address, with the port and nodeID that
    // the panel's connection repeats below.
    QCOMPARE(chassis.size(), 1);
    QCOMPARE(chassis[0].value(QStringLiteral("ipAddress")), QStringLiteral("127.0.0.1"));
    QCOMPARE(chassis[0].value(QStringLiteral("serialPortNumber")), QStringLiteral("10055"));
    QCOMPARE(chassis[0].value(QStringLiteral("isMainKOR")), QStringLiteral("True"));
    QVERIFY(chassis[0].value(QStringLiteral("deviceType")).startsWith(QStringLiteral("KOR")));
    QCOMPARE(chassis[0].value(QStringLiteral("nodeID")), QStringLiteral("1"));

    // The panel's connection names that chassis at the same address.
    const QDomDocument panel = parse(m_panel);
    const auto connections = elements(panel, QStringLiteral("Connection"));
    QCOMPARE(connections.size(), 1);
    // The connection name ends in the chassis's nodeID, 1.
    QCOMPARE(connections[0].attribute(QStringLiteral("name")), QStringLiteral("Chassis|||1"));
    // The connection's settings are text children of its first Property element, unlike the
    // design's name and value attributes.
    const QDomElement attributes = connections[0].firstChildElement(QStringLiteral("Property"));
    QCOMPARE(childText(attributes, QStringLiteral("ipaddress")), QStringLiteral("127.0.0.1"));
    QCOMPARE(childText(attributes, QStringLiteral("serialport")), QStringLiteral("10055"));
    QCOMPARE(childText(attributes, QStringLiteral("platform")), QStringLiteral("KOR"));
}

void TestDemoArchive::panelControlsUseTheDesignsBlocks()
{
    // Elements keep their places in the tree only while their document lives.
    const QDomDocument design = parse(m_design);
    const QDomDocument panel = parse(m_panel);
    QMap<QString, QString> blocks; // node ID -> label
    for (const QDomElement &node : elements(design, QStringLiteral("Node"))) {
        const auto values = properties(node);
        // Every node below the processor is a block (gain blocks, the telephone block).
        if (node.attribute(QStringLiteral("className")) != QStringLiteral("Talvo.Fabrix.Nodes.Devices.KOR"))
            blocks.insert(values.value(QStringLiteral("nodeID")), values.value(QStringLiteral("label")));
    }
    // At least one block must exist, or every lookup below would fail.
    QVERIFY(!blocks.isEmpty());

    int bound = 0;
    QSet<QString> kinds;
    for (const QDomElement &control : elements(panel, QStringLiteral("Control"))) {
        QCOMPARE(control.parentNode().nodeName(), QStringLiteral("Controls"));
        // The type is collected for every control, bound or not, before the connection check skips
        // the unbound ones.
        kinds << control.attribute(QStringLiteral("type"));
        // A control without a connection child is not bound to the chassis and gets no further
        // checks.
        if (control.firstChildElement(QStringLiteral("connection")).isNull())
            continue;
        ++bound;
        QCOMPARE(childText(control, QStringLiteral("connection")), QStringLiteral("Chassis|||1"));
        // Room-combining controls: rooms by the node ID of their room-combiner
        // block, the group by its label.
        const QString kind = control.attribute(QStringLiteral("type"));
        if (kind == QStringLiteral("RoomSelector")) {
            // Room selectors are not looked up in the blocks map. Their block text starts with
            // "[Rooms-Room " and their category is RCRooms.
            QVERIFY(childText(control, QStringLiteral("block")).startsWith(QStringLiteral("[Rooms-Room ")));
            QCOMPARE(childText(control, QStringLiteral("nodeCategory")), QStringLiteral("RCRooms"));
            continue;
        }
        if (kind == QStringLiteral("ComboSelector")) {
            // A combo selector names its group by the label "Demo Rooms".
            QCOMPARE(childText(control, QStringLiteral("block")), QStringLiteral("Demo Rooms"));
            continue;
        }
        const QString category = childText(control, QStringLiteral("nodeCategory"));
        // Every other bound control is in the Blocks or Analog I/O category. It must name a design
        // block by nodeID, and its block text must equal that node's label.
        QVERIFY2(category == QStringLiteral("Blocks") || category == QStringLiteral("Analog I/O"),
                 qPrintable(category));
        const QString id = childText(control, QStringLiteral("nodeID"));
        QVERIFY2(blocks.contains(id), qPrintable(id));
        QCOMPARE(childText(control, QStringLiteral("block")), blocks.value(id));
    }
    // At least two controls are bound to the chassis.
    QVERIFY(bound >= 2);
    // Each of these types must appear among all controls, bound or not.
    for (const QString &kind : {QStringLiteral("Label"), QStringLiteral("Button"), QStringLiteral("Slider"),
                                QStringLiteral("PanelLink"), QStringLiteral("Image")})
        QVERIFY2(kinds.contains(kind), qPrintable(kind));
}

void TestDemoArchive::scenePanelsLinkToEachOther()
{
    const QDomDocument panel = parse(m_panel);
    const auto scenes = elements(panel, QStringLiteral("Scene"));
    QVERIFY(!scenes.isEmpty());
    // Only the first scene is checked, and its name must appear in every link path.
    const QString scene = scenes[0].attribute(QStringLiteral("name"));
    QStringList panels;
    // Collects the scene's panel names, nested Panel elements included, since elements() searches
    // all descendants.
    for (const QDomElement &element : elements(scenes[0], QStringLiteral("Panel")))
        panels << element.attribute(QStringLiteral("name"));
    QVERIFY(panels.size() >= 2);

    // Each link names another panel of the scene in the control tree's path
    // form; together they lead both ways.
    QSet<QPair<QString, QString>> links;
    for (const QDomElement &element : elements(scenes[0], QStringLiteral("Panel"))) {
        for (const QDomElement &link : elements(element, QStringLiteral("panellink"))) {
            // A path of the form ..\<scene>\<panel> splits on backslashes into "..", the scene
            // name and the target panel.
            const QStringList path = childText(link, QStringLiteral("path")).split(QLatin1Char('\\'));
            QCOMPARE(path.size(), 3);
            QCOMPARE(path[0], QStringLiteral(".."));
            QCOMPARE(path[1], scene);
            QVERIFY(panels.contains(path[2]));
            // A link back to its own panel is rejected.
            QVERIFY(path[2] != element.attribute(QStringLiteral("name")));
            // Each link is stored as an (owning panel, target panel) pair.
            links.insert({element.attribute(QStringLiteral("name")), path[2]});
        }
    }
    // The first two panels must link to each other in both directions.
    QVERIFY(links.contains({panels[0], panels[1]}));
    QVERIFY(links.contains({panels[1], panels[0]}));
}

void TestDemoArchive::imagesComeFromTheArchive()
{
    const QDomDocument panel = parse(m_panel);
    QStringList paths;
    // Image controls give their picture in a path child; panel links give theirs in an imagepath
    // child.
    for (const QDomElement &image : elements(panel, QStringLiteral("image")))
        paths << childText(image, QStringLiteral("path"));
    for (const QDomElement &link : elements(panel, QStringLiteral("panellink")))
        paths << childText(link, QStringLiteral("imagepath"));

    QSet<QString> used;
    for (const QString &given : qAsConst(paths)) {
        QString path = given;
        // fixPath rewrites the path in place into the file URL of the unpacked copy and returns
        // false for anything outside the archive.
        QVERIFY2(UArchive::instance()->fixPath(path), qPrintable(given));
        // The URL is turned back into a local path for QImage; a null image means the file is
        // missing or cannot be loaded.
        const QString local = QUrl(path).toLocalFile();
        QVERIFY2(!QImage(local).isNull(), qPrintable(local));
        // A set, so several controls sharing one picture count once. The four distinct pictures
        // match the four /image/ records of the directory.
        used << local;
    }
    // Every picture of the archive is shown somewhere.
    QCOMPARE(used.size(), 4);
}

// The demo is where a user meets every kind of control: each widget keyword
// the factory knows, and each button action and type with a role of its own,
// appears on some panel.
void TestDemoArchive::everyControlKindIsShown()
{
    const QDomDocument panel = parse(m_panel);
    QSet<QString> keywords;
    QSet<QString> actions;
    QSet<QString> buttonTypes;
    QSet<QString> pictures;
    // Widget keywords are the tag names of the children of each Property whose name attribute is
    // "widget".
    for (const QDomElement &property : elements(panel, QStringLiteral("Property"))) {
        if (property.attribute(QStringLiteral("name")) != QStringLiteral("widget"))
            continue;
        for (QDomElement widget = property.firstChildElement(); !widget.isNull();
             widget = widget.nextSiblingElement())
            keywords << widget.tagName();
    }
    // Buttons give their action, type and on-state picture. Empty strings from missing children
    // also land in the sets but are never looked for.
    for (const QDomElement &button : elements(panel, QStringLiteral("button"))) {
        actions << childText(button, QStringLiteral("action"));
        buttonTypes << childText(button, QStringLiteral("buttonType"));
        pictures << childText(button, QStringLiteral("onimage"));
    }
    // Every keyword the widget factory registers must appear on some panel.
    for (const QString &keyword : WWidgetFactory::keywords())
        QVERIFY2(keywords.contains(keyword), qPrintable(keyword));
    // A standalone frame, not only the frames of composite controls.
    bool standaloneFrame = false;
    // Only a control element whose type is Frame counts, not frames nested inside other controls.
    for (const QDomElement &control : elements(panel, QStringLiteral("Control")))
        standaloneFrame |= control.attribute(QStringLiteral("type")) == QStringLiteral("Frame");
    QVERIFY(standaloneFrame);
    // Each listed action must be used by at least one button.
    for (const char *action : {"alternating", "sequence", "sendOthenF", "toggle", "pulse", "none",
                               "showSetupMenu", "showConnectionStatus"})
        QVERIFY2(actions.contains(QLatin1String(action)), action);
    for (const char *type : {"logicChannel", "logicSet", "logicReset", "virtualGPI", "virtualGPO", "setup",
                             "connectionIndicator"})
        QVERIFY2(buttonTypes.contains(QLatin1String(type)), type);
    // Lamps: buttons that only show a state, with the LED pictures.
    QVERIFY(pictures.contains(QStringLiteral("led_on")));
}

VANTOR_TEST_MAIN(TestDemoArchive)
#include "tst_DemoArchive.moc"
