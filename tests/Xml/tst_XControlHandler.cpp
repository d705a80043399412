#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "FakePanelHost.h"
#include "FakeWidgets.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Model/MProject.h"
#include "QueryRecordingProtocol.h"
#include "RecordingInterface.h"
#include "TestBlockNode.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"
#include "Transforms/TTransform.h"
#include "Transforms/TTransformFactory.h"
#include "Utilities/UScreenMetrics.h"
#include "Views/VModeManager.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WPicture.h"
#include "Widgets/WPolygon.h"
#include "Widgets/WWidgetFactory.h"
#include "Xml/XControlHandler.h"
#include "Xml/XPanelCounter.h"
#include "Xml/XmlParser.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// Reading panel files into the control tree: scenes, panels and controls,
// their widgets, attributes and transforms, the hardware nodes they bind
// (found or made), and the canvas, project and connection sections.
class TestXControlHandler : public QObject
{
    Q_OBJECT

private:
    static QString fixture(const QString &name)
    {
        return QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Xml/fixtures/panels/") + name;
    }

    // The hardware tree the panel fixture names: chassis 12 ("KOR Rack") with
    // a mixer (31), a selector group found by label and one found by id.
    struct Hardware
    {
        HRoot root;
        HChassis *chassis = nullptr;
        TestBlockNode *mixer = nullptr;
        TestBlockNode *source = nullptr;
        TestBlockNode *zone = nullptr;
        QueryRecordingProtocol *protocol = nullptr;

        Hardware()
        {
            HChassis::setProtocolMaker([this](const QString &) {
                protocol = new QueryRecordingProtocol();
                return protocol;
            });
            chassis = new HChassis();
            HChassis::setProtocolMaker({});
            chassis->setNodeID(12);
            chassis->setLabel(QStringLiteral("KOR Rack"));
            root.addNode(chassis);
            mixer = new TestBlockNode(QStringLiteral("Mixer 1"), QStringLiteral("Blocks"), 31);
            source = new TestBlockNode(QStringLiteral("Source Select"), QStringLiteral("Groups"), 50,
                                       QStringLiteral("Group"), QStringLiteral("3"));
            zone = new TestBlockNode(QStringLiteral("Old name"), QStringLiteral("Groups"), 40,
                                     QStringLiteral("Group"), QStringLiteral("3"));
            chassis->addNode(mixer);
            chassis->addNode(source);
            chassis->addNode(zone);
        }
    };

    // A panel file of one scene with `pages` pages of `controls` controls,
    // each with the widgets `widgets`; `rootAttributes` go on its root.
    static QByteArray panelText(int pages, int controls, const QByteArray &widgets,
                                const QByteArray &rootAttributes)
    {
        QByteArray text = "<VKD" + rootAttributes + "><Scenes><Scene name=\"Main\"><Panels>";
        for (int page = 1; page <= pages; ++page) {
            text += "<Panel name=\"P" + QByteArray::number(page) + "\"><Controls>";
            for (int i = 1; i <= controls; ++i)
                text += "<Control name=\"L" + QByteArray::number(i) +
                        "\" type=\"Label\"><Property name=\"widget\">" + widgets + "</Property></Control>";
            text += "</Controls></Panel>";
        }
        return text + "</Panels></Scene></Scenes></VKD>";
    }

    // A panel file of one scene whose `controls` controls each name `pairs`
    // blocks of their own, each followed by a connection: the even ones to
    // chassis 12 by its id, the odd ones to a chassis by its label.
    static QByteArray blockPanel(int controls, int pairs, const QByteArray &label)
    {
        QByteArray text = "<VKD><Scenes><Scene name=\"Main\"><Panels><Panel name=\"P\"><Controls>";
        for (int control = 1; control <= controls; ++control) {
            text += "<Control name=\"C" + QByteArray::number(control) + "\" type=\"Label\">";
            for (int pair = 0; pair < pairs; ++pair)
                text += "<block>B" + QByteArray::number(control) + "." + QByteArray::number(pair) +
                        "</block><connection>" + (pair % 2 == 0 ? QByteArray("Chassis|||12") : label) +
                        "</connection>";
            text += "</Control>";
        }
        return text + "</Controls></Panel></Panels></Scene></Scenes></VKD>";
    }

    static CComposite *child(CControl *control, int index)
    {
        auto *composite = qobject_cast<CComposite *>(control);
        return composite ? qobject_cast<CComposite *>(composite->getControl(index)) : nullptr;
    }

    // A page of the file: its widgets in one control.
    static QByteArray pageOf(const QByteArray &name, const QByteArray &widgets)
    {
        return "<Panel name=\"" + name +
               "\"><Controls><Control name=\"C\" type=\"Label\"><Property "
               "name=\"widget\">" +
               widgets + "</Property></Control></Controls></Panel>";
    }

    static QByteArray fileOf(const QByteArray &pages)
    {
        return "<VKD><Scenes><Scene name=\"Main\"><Panels>" + pages + "</Panels></Scene></Scenes></VKD>";
    }

    // What the reader weighs the file: the whole weight when it passes, the
    // weight where it stopped when it refuses it.
    static int weightOf(const QByteArray &file, bool *refused = nullptr)
    {
        XControlHandler reader;
        const bool passed = XmlParser::parseData(file, &reader, QStringLiteral("levers.cpf"));
        if (refused)
            *refused = !passed;
        return reader.counter().weight();
    }

    // A widget of `kind` covering the window's 1,600 x 1,000.
    static QByteArray covering(const QByteArray &kind)
    {
        return "<" + kind + "><width>1600</width><height>1000</height><fieldcolor>#40A8AAAD</fieldcolor></" +
               kind + ">";
    }

    FakeWidgetFactory *m_factory = nullptr;
    std::unique_ptr<QObject> m_qmlCanvas;

private slots:
    // The weight sees every item as the application draws it: each page
    // scaled by its own bounds, a bounds item's rectangle as the page's, a
    // background picture filling the page whatever its rectangle, a
    // region's or room tile's outline where its vertices lie, an item
    // below the window drawing nothing of it. None of these levers makes a
    // file weigh less than it does without it; the counts are those such
    // files were admitted with while everything was drawn.
    void drawnGeometryLevers_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("lever");
        QTest::addColumn<bool>("refused"); // the file with the lever
        const QByteArray frame = covering("frame");
        const QByteArray farLabel = pageOf("Far", "<label><y>999980</y></label>");
        QTest::newRow("a label far down a second page, 100 frames")
            << fileOf(pageOf("P", frame.repeated(100))) << fileOf(pageOf("P", frame.repeated(100)) + farLabel)
            << false;
        QTest::newRow("a label far down a second page, 5,963 frames")
            << fileOf(pageOf("P", frame.repeated(5963)))
            << fileOf(pageOf("P", frame.repeated(5963)) + farLabel) << true;
        const QByteArray background = "<image><path>back.png</path><y>1000000</y><height>1000000</height>"
                                      "<backgroundFillMode>1</backgroundFillMode></image>";
        const QList<QPair<QByteArray, int>> behind = {
            {"button", 5882},      {"frame", 5882}, {"meterimage", 5882}, {"label", 5882},
            {"levelbutton", 1470}, {"dialer", 230}, {"slider", 2941},     {"meter", 905}};
        for (const auto &[kind, admitted] : behind) {
            // A file its kinds' weights refuse before the end is no test of
            // what it draws: at most as many as read to the end.
            const int count =
                qMin(admitted, 11000 / (WWidgetFactory::weightOfKeyword(QString::fromLatin1(kind)) + 1));
            QTest::addRow("a background picture behind 20 %s", kind.constData())
                << fileOf(pageOf("P", covering(kind).repeated(20)))
                << fileOf(pageOf("P", background + covering(kind).repeated(20))) << false;
            QTest::addRow("a background picture behind %d %s", count, kind.constData())
                << fileOf(pageOf("P", covering(kind).repeated(count)))
                << fileOf(pageOf("P", background + covering(kind).repeated(count))) << true;
        }
        const QByteArray bounds = "<bounds><width>1600</width><height>1000</height></bounds>";
        for (const QByteArray &kind : {QByteArray("region"), QByteArray("roomselector")}) {
            // The outline's origin lies 3 pixels left of and above the item.
            const QByteArray outline = "<polygon>3,3 1603,3 1603,1003 3,1003</polygon>"
                                       "<fieldcolor>#40FF0000</fieldcolor>";
            const QByteArray sized =
                "<" + kind + "><width>1600</width><height>1000</height>" + outline + "</" + kind + ">";
            const QByteArray unsized = "<" + kind + ">" + outline + "</" + kind + ">";
            for (const int count : {20, 3970})
                QTest::addRow("%d %s fills covering the page without a size", count, kind.constData())
                    << fileOf(pageOf("P", bounds + sized.repeated(count)))
                    << fileOf(pageOf("P", bounds + unsized.repeated(count))) << (count > 20);
        }
        const QByteArray farFrame = "<frame><y>100000</y><width>1</width><height>1</height></frame>";
        for (const int count : {20, 5800})
            QTest::addRow("a bounds item, %d frames covering it and a frame far below", count)
                << fileOf(pageOf("P", bounds + frame.repeated(count)))
                << fileOf(pageOf("P", bounds + frame.repeated(count) + farFrame)) << (count > 20);
    }

    void drawnGeometryLevers()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, lever);
        QFETCH(bool, refused);
        if (refused) {
            for (int pass = 0; pass < 2; ++pass) {
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression("^Fatal error on line \\d+, column \\d+"));
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
            }
        }
        // Both files read to the end (the drawn weight refuses them there):
        // the weights compare whole.
        bool baseRefused = false;
        const int baseWeight = weightOf(base, &baseRefused);
        QCOMPARE(baseRefused, refused);
        bool leverRefused = false;
        const int leverWeight = weightOf(lever, &leverRefused);
        QVERIFY2(leverWeight >= baseWeight,
                 qPrintable(QStringLiteral("%1 < %2").arg(leverWeight).arg(baseWeight)));
        QCOMPARE(leverRefused, refused);
    }

    // Only one page is shown at a time: the page that draws the most weighs
    // what it draws, wherever it stands among the pages that draw less.
    void heaviestPageWeighsWhatItDraws_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray heavy = pageOf("Heavy", covering("frame").repeated(140));
        const QByteArray light = pageOf("Light", covering("frame").repeated(2));
        QTest::newRow("first") << fileOf(heavy + light + light);
        QTest::newRow("between") << fileOf(light + heavy + light);
        QTest::newRow("last") << fileOf(light + light + heavy);
    }

    void heaviestPageWeighsWhatItDraws()
    {
        QFETCH(QByteArray, file);
        XControlHandler reader;
        QVERIFY2(XmlParser::parseData(file, &reader, QStringLiteral("pages.cpf")),
                 qPrintable(XmlParser::lastError()));
        // 144 frames made (2 each), 140 covering the window drawn (80 each).
        QCOMPARE(reader.counter().weight(), 144 * 2 + 140 * 80);
        QCOMPARE(reader.counter().drawnWeight(), 140 * 80);
    }

    // The refusal says what the panel weighs against the limit, and which
    // page and kind weigh the most: what to remove.
    void weightRefusalSaysWhatToRemove_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("drawn past the weight")
            << fileOf(pageOf("Other", "<label/>") + pageOf("Mixer", covering("frame").repeated(150)))
            << QStringLiteral("page 'Mixer': 150 frames weigh 12,300; the panel weighs 12,301, the limit is "
                              "12,000");
        QTest::newRow("made past the weight")
            << fileOf(pageOf("Mixer", QByteArray("<label><x>1</x></label>").repeated(6001)))
            << QStringLiteral(
                   "page 'Mixer': 6,001 labels weigh 12,001; the panel weighs at least 12,001 (the "
                   "read stopped here), the limit is 12,000");
    }

    void weightRefusalSaysWhatToRemove()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, refusal);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
        QVERIFY(!XPanelCounter::check(file, QStringLiteral("refused.cpf")));
        QVERIFY2(XmlParser::lastError().endsWith(refusal), qPrintable(XmlParser::lastError()));
    }

    // A picture weighs the bytes it decodes at the size it is drawn, and
    // reading it: every picture key of a widget, each picture and size
    // once.
    void everyPictureKeyWeighs()
    {
        const QByteArray bounds = "<bounds><width>1600</width><height>1000</height></bounds>";
        const auto file = [&bounds](const QByteArray &pictures) {
            return fileOf(pageOf("P", bounds +
                                          "<button><x>80</x><y>0</y><width>64</width><height>40</height>" +
                                          pictures + "</button>"));
        };
        const int one = weightOf(file("<onimage>on.png</onimage>"));
        const int two = weightOf(file("<onimage>on.png</onimage><offimage>off.png</offimage>"));
        QVERIFY2(two > one, qPrintable(QStringLiteral("%1, %2").arg(one).arg(two)));
        // The same picture under both keys at the same size is one decode.
        QCOMPARE(weightOf(file("<onimage>on.png</onimage><offimage>on.png</offimage>")), one);
    }

    // Panels with many pictures as people make them open: buttons with
    // icons of their own, pages with backgrounds of their own (the picture
    // budget holds what all pages decode together).
    void picturePanelsAsPeopleMakeThemOpen_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray bounds = "<bounds><width>1600</width><height>1000</height></bounds>";
        QByteArray icons;
        for (int i = 0; i < 400; ++i)
            icons += "<button><x>" + QByteArray::number(i % 20 * 80) + "</x><y>" +
                     QByteArray::number(i / 20 * 50) +
                     "</y><width>64</width><height>40</height><onimage>icon" + QByteArray::number(i) +
                     ".png</onimage></button>";
        QTest::newRow("400 buttons with icons of their own") << fileOf(pageOf("Icons", bounds + icons));
        QByteArray small;
        for (int picture = 1; picture <= 1000; ++picture)
            small += "<image><path>i" + QByteArray::number(picture) +
                     ".png</path><width>32</width><height>32</height></image>";
        QTest::newRow("1,000 different pictures of 32 x 32") << fileOf(pageOf("Small", bounds + small));
        QByteArray labels;
        for (int label = 0; label < 20; ++label)
            labels += "<label><x>" + QByteArray::number(label * 80) + "</x><text>Zone</text></label>";
        QByteArray pages;
        for (int page = 0; page < 50; ++page)
            pages += pageOf("Room " + QByteArray::number(page),
                            bounds + "<image><path>back" + QByteArray::number(page) +
                                ".png</path><backgroundFillMode>2</backgroundFillMode></image>" + labels);
        QTest::newRow("50 pages with backgrounds of their own and 20 labels") << fileOf(pages);
    }

    void picturePanelsAsPeopleMakeThemOpen()
    {
        QFETCH(QByteArray, file);
        bool refused = true;
        const int weight = weightOf(file, &refused);
        QVERIFY2(!refused, qPrintable(XmlParser::lastError()));
        qDebug() << "weighs" << weight;
    }

    // Only one page is shown at a time, and a large picture of a hidden page
    // is not held decoded: every decode weighs up to a small picture's
    // decode on all pages together, and what it decodes beyond that only on
    // the page that decodes the most beyond it. Reading every picture
    // weighs as it does.
    void picturesOfPagesNeverShownTogetherDoNotAddUp_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QSize>>("decodes"); // the pages', in order
        QTest::addColumn<double>("drawn");         // what the heaviest drawn page draws
        const QByteArray bounds = "<bounds><width>1600</width><height>1000</height></bounds>";
        QByteArray backgrounds;
        for (int page = 0; page < 50; ++page)
            backgrounds += pageOf("Room " + QByteArray::number(page),
                                  bounds + "<image><path>back" + QByteArray::number(page) +
                                      ".png</path><backgroundFillMode>2</backgroundFillMode></image>");
        QTest::newRow("50 pages of different backgrounds")
            << fileOf(backgrounds) << QList<QSize>(50, QSize(1600, 1000))
            << double(XPanelCounter::PicturePanelWeight);
        // Pictures of their own size on each page: the heaviest wherever it
        // stands.
        const QList<QSize> sizes = {QSize(1600, 1000), QSize(800, 500), QSize(400, 250)};
        const QList<QList<int>> orders = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
        for (const QList<int> &order : orders) {
            QByteArray pages;
            QList<QSize> decodes;
            for (const int index : order) {
                const QSize size = sizes.at(index);
                pages +=
                    pageOf("Page " + QByteArray::number(index),
                           bounds + "<image><path>picture" + QByteArray::number(index) +
                               ".png</path><width>" + QByteArray::number(size.width()) + "</width><height>" +
                               QByteArray::number(size.height()) + "</height></image>");
                decodes << size;
            }
            QTest::addRow("pictures of three sizes, the largest on page %d", int(order.indexOf(0)) + 1)
                << fileOf(pages) << decodes << double(XPanelCounter::PicturePanelWeight);
        }
    }

    void picturesOfPagesNeverShownTogetherDoNotAddUp()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QSize>, decodes);
        QFETCH(double, drawn);
        XControlHandler reader;
        QVERIFY2(XmlParser::parseData(file, &reader, QStringLiteral("pictures.cpf")),
                 qPrintable(XmlParser::lastError()));
        // Held while hidden: at most a picture decoded at once.
        const qint64 mostHeld = qint64(WPicture::MostPixelsDecodedAtOnce) * 4;
        double reading = 0;
        qint64 held = 0;
        QList<qint64> beyond;
        for (const QSize &size : decodes) {
            const qint64 bytes = qint64(size.width()) * size.height() * 4;
            reading += XPanelCounter::PictureWeight + double(bytes) / XPanelCounter::DecodeBytesPerReadWeight;
            held += qMin(bytes, mostHeld);
            beyond << bytes - qMin(bytes, mostHeld);
        }
        const qint64 heaviest = *std::max_element(beyond.cbegin(), beyond.cend());
        const auto weightShowing = [&](qint64 shown) {
            return int(
                std::floor(drawn + reading + double(held + shown) / XPanelCounter::BytesPerWeight + 0.5));
        };
        QCOMPARE(reader.counter().drawnWeight(), weightShowing(heaviest));
        // Any other page shown alone would weigh less.
        for (const qint64 bytes : beyond) {
            if (bytes < heaviest)
                QVERIFY(weightShowing(bytes) < reader.counter().drawnWeight());
        }
    }

    // The README's figure: labels with a short text at their ordinary size
    // (75 x 20) on a page of 1,600 x 1,000 weigh 2 each and draw a
    // 1,066th of the window each; a file holds 5,782 of them.
    void shortLabelsAsTheReadmeSays()
    {
        const QByteArray bounds = "<bounds><width>1600</width><height>1000</height></bounds>";
        const QByteArray label = "<label><text>Hi</text></label>";
        QVERIFY2(XPanelCounter::check(fileOf(pageOf("P", bounds + label.repeated(5782))),
                                      QStringLiteral("ok.cpf")),
                 qPrintable(XmlParser::lastError()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
        QVERIFY(!XPanelCounter::check(fileOf(pageOf("P", bounds + label.repeated(5783))),
                                      QStringLiteral("over.cpf")));
    }

    void init()
    {
        m_factory = new FakeWidgetFactory();
        WDelegate::instance()->setFactory(m_factory);
        UScreenMetrics::pinResolution(72.0f);
        UScreenMetrics::pinPrimaryScreenSize(QSize(1920, 1080));
        m_qmlCanvas = std::make_unique<QObject>();
        VModeManager::instance()->setQMLCanvas(m_qmlCanvas.get());
    }

    void cleanup()
    {
        VModeManager::instance()->setQMLCanvas(nullptr);
        m_qmlCanvas.reset();
        WDelegate::instance()->setFactory(nullptr);
        m_factory = nullptr;
        UScreenMetrics::unpin();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(TTransformFactory().getControlList().isEmpty());
    }

    void readsScenesPanelsAndControls()
    {
        Hardware hardware;
        CComposite root;
        root.setType(QStringLiteral("Scenes"));
        QVERIFY(
            root.readPanelFile(fixture("panel.cpf"), &hardware.root, nullptr, QString(), nullptr, nullptr));

        QCOMPARE(root.getCount(), 2);
        CComposite *main = child(&root, 0);
        CComposite *second = child(&root, 1);
        QVERIFY(main && second);
        QCOMPARE(main->getTitle(), QStringLiteral("Main"));
        QCOMPARE(main->getType(), QStringLiteral("Panels"));
        QCOMPARE(main->getSection(), QStringLiteral("Scene"));
        QCOMPARE(second->getTitle(), QStringLiteral("Second"));

        QCOMPARE(main->getCount(), 2);
        CComposite *levels = child(main, 0);
        CComposite *extras = child(main, 1);
        QCOMPARE(levels->getTitle(), QStringLiteral("Levels"));
        QCOMPARE(levels->getType(), QStringLiteral("Controls"));
        QCOMPARE(levels->getSection(), QStringLiteral("Panel"));
        QCOMPARE(levels->getPanelType(), QStringLiteral("complete"));
        QCOMPARE(extras->getPanelType(), QStringLiteral("template"));
        // No "type": derived when the panel opened, still empty then.
        QCOMPARE(child(second, 0)->getPanelType(), QStringLiteral("complete"));

        QStringList controls;
        for (int i = 0; i < levels->getCount(); ++i) {
            CControl *control = levels->getControl(i);
            controls << QStringLiteral("%1/%2/%3/%4")
                            .arg(control->getTitle(), control->getType(), control->getSection())
                            .arg(control->getID());
            QCOMPARE(control->getParent(), levels);
        }
        QCOMPARE(controls, QStringList({"Gain/Slider/Control/1001", "Mute/Button/Control/1002",
                                        "Source/DropList/Control/1003", "Zone/DropList/Control/1004"}));
        QCOMPARE(root.getPath(levels->getControl(1)), QStringLiteral("..\\Main\\Levels\\Mute"));
    }

    void bindsControlsToHardwareNodes()
    {
        Hardware hardware;
        CComposite root;
        QVERIFY(
            root.readPanelFile(fixture("panel.cpf"), &hardware.root, nullptr, QString(), nullptr, nullptr));
        CComposite *levels = child(child(&root, 0), 0);

        // By category and node id; the next control without "block" keeps the
        // block fields of the one before.
        QCOMPARE(levels->getControl(0)->getNode(), hardware.mixer);
        QCOMPARE(levels->getControl(1)->getNode(), hardware.mixer);
        // Node id 0: by label, through a chassis named by its label.
        QCOMPARE(levels->getControl(2)->getNode(), hardware.source);
        // Found by id: a selector group takes the block name as its label.
        QCOMPARE(levels->getControl(3)->getNode(), hardware.zone);
        QCOMPARE(hardware.zone->getLabel(), QStringLiteral("Zone Select"));
        QCOMPARE(hardware.mixer->getLabel(), QStringLiteral("Mixer 1"));

        for (TestBlockNode *node : {hardware.mixer, hardware.source, hardware.zone}) {
            QVERIFY(node->getFlag(HNode::FlagInPanel));
            QVERIFY(node->completions > 0);
            QCOMPARE(node->getProtocol(), hardware.protocol);
        }
        QVERIFY(hardware.chassis->getFlag(HNode::FlagConnection));
        QCOMPARE(levels->getControl(0)->getLabel(), QStringLiteral("Mixer 1"));

        // A block the chassis does not have is made there, labelled with its name.
        CControl *fresh = child(child(&root, 0), 1)->getControl(1);
        QCOMPARE(fresh->getTitle(), QStringLiteral("Fresh"));
        QVERIFY(fresh->getNode());
        QCOMPARE(fresh->getNode()->getLabel(), QStringLiteral("New Block"));
        QCOMPARE(fresh->getNode()->getParent(), hardware.chassis);
        QCOMPARE(hardware.chassis->getCount(), 4);

        // A chassis reference that matches nothing leaves the control without a node.
        CControl *note = child(child(&root, 0), 1)->getControl(0);
        QCOMPARE(note->getTitle(), QStringLiteral("Note"));
        QVERIFY(!note->getNode());
    }

    void connectionsFindOrMakeTheirChassis()
    {
        Hardware hardware;
        CComposite root;
        QVERIFY(
            root.readPanelFile(fixture("panel.cpf"), &hardware.root, nullptr, QString(), nullptr, nullptr));

        // "Chassis|||12" finds chassis 12 and gives it the section's keys.
        QCOMPARE(hardware.chassis->getTitle(), QStringLiteral("KOR 8"));
        QCOMPARE(hardware.chassis->getIPAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(hardware.root.getCount(), 2);
        // A label that no chassis has makes one, labelled with the reference.
        HNode *lobby = hardware.root.findNode(QStringLiteral("Chassis"), QStringLiteral("label"),
                                              QStringLiteral("Lobby Amp"));
        QVERIFY(lobby);
        QVERIFY(lobby->asChassis());
        QCOMPARE(lobby->getParent(), &hardware.root);
        QCOMPARE(lobby->asChassis()->getIPAddress(), QStringLiteral("127.0.0.2"));
    }

    void connectionValuesAreChecked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("transport");
        QTest::newRow("loopback address and port") << "127.0.0.1"
                                                   << "10055" << true;
        QTest::newRow("not an address") << "rack; rm -rf"
                                        << "10055" << false;
        QTest::newRow("port out of range") << "127.0.0.1"
                                           << "70000" << false;
        QTest::newRow("port zero") << "127.0.0.1"
                                   << "0" << false;
    }

    // A panel file's connection values get the checks of a design file's.
    void connectionValuesAreChecked()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, transport);
        HChassis::setProtocolMaker([](const QString &) { return new QueryRecordingProtocol(); });
        HChassis::setTransportMaker([](const QString &) { return new RecordingInterface(); });
        HRoot hardware;
        CComposite root;
        QByteArray text =
            QStringLiteral("<VKD><Connections><Connection name=\"Hall\"><Property name=\"attributes\">"
                           "<ipaddress>%1</ipaddress><serialport>%2</serialport>"
                           "</Property></Connection></Connections></VKD>")
                .arg(address, port)
                .toUtf8();
        root.readControl(&hardware, text);
        HNode *hall =
            hardware.findNode(QStringLiteral("Chassis"), QStringLiteral("label"), QStringLiteral("Hall"));
        QVERIFY(hall && hall->asChassis());
        if (!transport)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not valid"));
        hall->asChassis()->configureInterface();
        QCOMPARE(hall->asChassis()->getInterface() != nullptr, transport);
        HChassis::setProtocolMaker({});
        HChassis::setTransportMaker({});
    }

    void handsWidgetKeysToTheirWidgets()
    {
        Hardware hardware;
        CComposite root;
        QVERIFY(
            root.readPanelFile(fixture("panel.cpf"), &hardware.root, nullptr, QString(), nullptr, nullptr));
        CControl *gain = child(child(&root, 0), 0)->getControl(0);
        const QList<WWidget *> widgets = gain->getWidgets();
        QCOMPARE(widgets.size(), 2);
        auto *slider = qobject_cast<RecordingWidget *>(widgets.at(0));
        auto *label = qobject_cast<RecordingWidget *>(widgets.at(1));
        QVERIFY(slider && label);
        QCOMPARE(slider->getType(), QStringLiteral("slider"));
        QCOMPARE(label->getType(), QStringLiteral("label"));

        // Creation order on the first key, then every key, then initialisation.
        QCOMPARE(slider->calls.mid(0, 5),
                 QStringList({"setNode", "setParent", "load", "process:x=10", "process:y=20"}));
        QVERIFY(slider->calls.contains("process:link=2"));
        QCOMPARE(slider->getNode(), hardware.mixer);
        QCOMPARE(slider->getParentControl(), gain);
        QCOMPARE(slider->getBounds(), QRectF(10, 20, 40, 200));
        QCOMPARE(slider->getID(), 1u);
        QCOMPARE(slider->getLinkedWidget(), label);
        QCOMPARE(slider->calls.mid(slider->calls.indexOf("setTransform")),
                 QStringList({"setTransform", "configure", "initialUpdate"}));
        QCOMPARE(slider->getTransform(), gain->getTransform());
        QCOMPARE(slider->getProtocol(), hardware.protocol);
        QCOMPARE(slider->configured, gain->getAttributes());

        // A value over two lines: the line break and indentation become one
        // space, the double space inside stays.
        CControl *note = child(child(&root, 0), 1)->getControl(0);
        auto *title = qobject_cast<RecordingWidget *>(note->findWidget(QStringLiteral("label")));
        QVERIFY(title);
        QVERIFY(title->calls.contains(QStringLiteral("process:title=Welcome to the  hall")));
        // Without a node the widgets get no protocol.
        QVERIFY(!title->getProtocol());
    }

    void handsAttributesAndMakesTransforms()
    {
        Hardware hardware;
        CComposite root;
        QVERIFY(
            root.readPanelFile(fixture("panel.cpf"), &hardware.root, nullptr, QString(), nullptr, nullptr));
        CComposite *levels = child(child(&root, 0), 0);
        CControl *gain = levels->getControl(0);
        CAttributes *attributes = gain->getAttributes();
        QCOMPARE(attributes->getAttributeType(), QStringLiteral("range"));
        QCOMPARE(attributes->getIndex1(), 3);
        QCOMPARE(attributes->getStruct(), 1u);
        QCOMPARE(attributes->getMinimum(), -60.0f);
        QCOMPARE(attributes->getMaximum(), 12.0f);
        QCOMPARE(attributes->getFormatPrecision(), 1); // set when the block ended
        QCOMPARE(levels->getControl(1)->getAttributes()->getSet(), QStringLiteral("F,O"));

        QStringList kinds;
        for (int i = 0; i < levels->getCount(); ++i) {
            TTransform *transform = levels->getControl(i)->getTransform();
            kinds << (transform ? transform->getType() : QStringLiteral("-"));
        }
        QCOMPARE(kinds, QStringList({"GrpV", "Bin8", "StrL", "-"}));
        QCOMPARE(gain->getTransform()->getAttributes(), attributes);
        QCOMPARE(gain->getTransform()->getNode(), hardware.mixer);
        QCOMPARE(root.getActiveCount(), 3);
        // Initialisation asked every control with a transform and a node for its state.
        QCOMPARE(hardware.protocol->queries.size(), 3);
    }

    void handsCanvasProjectAndVersionSections()
    {
        Hardware hardware;
        CComposite root;
        CCanvas canvas;
        MProject project;
        QVERIFY(
            root.readPanelFile(fixture("panel.cpf"), &hardware.root, nullptr, QString(), &project, &canvas));
        QCOMPARE(canvas.getDevice(), QStringLiteral("Tablet"));
        QCOMPARE(canvas.getSkin(), QStringLiteral("Dark"));
        QCOMPARE(canvas.getAccent(), QStringLiteral("Green"));
        QCOMPARE(canvas.getAspect(), 1.6f);
        QCOMPARE(canvas.getText(), QStringLiteral("  Main  hall  "));
        QVERIFY(!canvas.getCentered());
        // Applied at the end of "orientation": 6.238 inches at 1.6 and 72 dpi.
        QCOMPARE(canvas.getWidth(), 238);
        QCOMPARE(canvas.getHeight(), 380);
        QCOMPARE(m_qmlCanvas->property("topRow").toString(),
                 QStringLiteral("qrc:/qml/objects/QmlToolBarObject.qml"));
        QCOMPARE(project.getFacilityName(), QStringLiteral("Grand & Ballroom"));
    }

    void skipsElementsOutOfPlace()
    {
        HRoot hardware;
        CComposite root;
        QVERIFY(
            root.readPanelFile(fixture("misplaced.cpf"), &hardware, nullptr, QString(), nullptr, nullptr));
        QCOMPARE(hardware.getCount(), 0); // no chassis for a stray connection
        QCOMPARE(root.getCount(), 1);
        CComposite *main = child(&root, 0);
        QCOMPARE(main->getTitle(), QStringLiteral("Main"));
        QCOMPARE(main->getCount(), 1);
        CComposite *real = child(main, 0);
        QCOMPARE(real->getTitle(), QStringLiteral("Real"));
        QCOMPARE(real->getCount(), 1);
        QCOMPARE(real->getControl(0)->getTitle(), QStringLiteral("Kept"));
        QCOMPARE(real->getControl(0)->getID(), 78u);
    }

    // The whole file is checked before anything of it is made.
    void brokenFileBuildsNothing()
    {
        Hardware hardware;
        CComposite root;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not read"));
        QVERIFY(!root.readPanelFile(fixture("truncated.cpf"), &hardware.root, nullptr, QString(), nullptr,
                                    nullptr));
        QCOMPARE(root.getCount(), 0);
        QVERIFY(m_factory->made.isEmpty());
        QCOMPARE(hardware.root.getCount(), 1); // no chassis made for its connections
        QVERIFY(hardware.protocol->queries.isEmpty());
    }

    void wholeFileLimits_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("controls");      // per page
        QTest::addColumn<int>("widgets");       // per control
        QTest::addColumn<QByteArray>("widget"); // each of them
        QTest::addColumn<QByteArray>("extra");  // inside the last control
        QTest::addColumn<QString>("refusal");   // "" when the file opens
        const int controls = XPanelCounter::MaxControls;
        const QByteArray label = "<label><x>1</x></label>";
        const int meterWeight = WWidgetFactory::weightOfKeyword(QStringLiteral("meter"));
        const int dialerWeight = WWidgetFactory::weightOfKeyword(QStringLiteral("dialer"));
        const int per = XPanelCounter::TextPerWeight;
        const QString weighsMore = QStringLiteral("the limit is 12,000");
        // A widget weighs its kind's weight plus 1 for every started `per`
        // characters of its key texts: a label with a short key text 2, a
        // dialer one more than its kind. Every page holds a bounds item of
        // the window's size (which weighs 2 with its texts) in its first
        // control: a widget of 1 x 1 draws a millionth of the window, a few
        // thousandths together: nothing.
        const QByteArray dot = "<width>1</width><height>1</height>";
        QTest::newRow("controls over the limit, no page over it")
            << 3 << (controls / 3 + 1) << 0 << label << QByteArray()
            << QStringLiteral("a panel file holds more than %1 controls").arg(controls);
        QTest::newRow("controls exactly at the limit")
            << 3 << controls / 3 << 0 << label << QByteArray() << QString();
        QTest::newRow("labels exactly at the weight, white space between keys")
            << 3 << 1999 << 1 << QByteArray("<label>\n  <width>1</width>\n  <height>1</height>\n</label>")
            << QByteArray() << QString();
        QTest::newRow("labels over the weight, white space between keys")
            << 3 << 2000 << 1 << QByteArray("<label>\n  <width>1</width>\n  <height>1</height>\n</label>")
            << QByteArray() << weighsMore;
        QTest::newRow("one control with labels over the weight")
            << 1 << 1 << 6001 << label << QByteArray() << weighsMore;
        const QByteArray dialer = "<dialer>" + dot + "</dialer>";
        const int dialers = (12000 - 2) / (dialerWeight + 1);
        QTest::newRow("dialers up to the weight") << 1 << dialers << 1 << dialer << QByteArray() << QString();
        QTest::newRow("dialers over the weight")
            << 1 << dialers + 1 << 1 << dialer << QByteArray() << weighsMore;
        QTest::newRow("meters over the weight") << 1 << 1 << 12000 / (meterWeight + 1) + 1
                                                << "<meter>" + dot + "</meter>" << QByteArray() << weighsMore;
        // A meter weighs the ticks its scale draws beyond those of the
        // default meter: 1,000 high from -6,000 to 0 it draws 51 (one every
        // 120), 40 more, which weigh 24; its texts weigh 1. One 1 wide
        // and 1,000 high draws a 1,600th of the window.
        const QByteArray longScale = "<meter><width>1</width><height>1000</height><minimum>-6000</minimum>"
                                     "<maximum>0</maximum></meter>";
        const int longScaleMeters = int((12000 - 2) / (meterWeight + 24 + 1 + 80.0 / 1600));
        QTest::newRow("meters of long scales up to the weight")
            << 1 << 1 << longScaleMeters << longScale << QByteArray() << QString();
        QTest::newRow("meters of long scales over the weight")
            << 1 << 1 << longScaleMeters + 1 << longScale << QByteArray() << weighsMore;
        QTest::newRow("900 meters 1,000 high from -6,000 to 0")
            << 1 << 900 << 1 << longScale << QByteArray() << weighsMore;
        // At the default height the same scale draws 11 ticks (one every
        // 600), as the default meter does: no more than its kind.
        const int defaultHeightMeters = (12000 - 2) / (meterWeight + 1) - 1;
        QTest::newRow("meters 320 high from -6,000 to 0, as many as their kind admits")
            << 1 << defaultHeightMeters << 1
            << QByteArray("<meter><width>1</width><height>320</height><minimum>-6000</minimum>"
                          "<maximum>0</maximum></meter>")
            << QByteArray() << QString();
        // The last of a key given twice is the one the meter keeps.
        QTest::newRow("meters of long scales given short at last")
            << 1 << defaultHeightMeters << 1
            << QByteArray(
                   "<meter><width>1</width><height>1000</height><minimum>-6000</minimum><maximum>0</maximum>"
                   "<height>320</height></meter>")
            << QByteArray() << QString();
        QTest::newRow("meters of short scales given long at last")
            << 1 << defaultHeightMeters << 1
            << QByteArray(
                   "<meter><width>1</width><height>320</height><minimum>-6000</minimum><maximum>0</maximum>"
                   "<height>1000</height></meter>")
            << QByteArray() << weighsMore;
        // All key texts of a widget count together: a label with one
        // character more than `per` weighs 3, one more than twice `per` 4.
        const QByteArray textFull = "<text>" + QByteArray(per - 2, 't') + "</text>" + dot;
        QTest::newRow("labels with texts up to the weight")
            << 1 << 4 << 999 << "<label>" + textFull + "<title>t</title></label>" << QByteArray()
            << QString();
        QTest::newRow("labels with texts over the weight")
            << 1 << 4 << 1000 << "<label>" + textFull + textFull + "<title>t</title></label>" << QByteArray()
            << weighsMore;
        QTest::newRow("one label over the weight by its texts")
            << 1 << 1 << 1
            << "<label>" + QByteArray("<text>" + QByteArray(per * 32, 't') + "</text>").repeated(12000 / 32) +
                   "</label>"
            << QByteArray() << weighsMore;
        const auto labelOf = [](const QString &text) {
            return "<label><width>1</width><height>1</height><text>" + text.toHtmlEscaped().toUtf8() +
                   "</text></label>";
        };
        const QString table = QStringLiteral("<table><tr><td>");
        // Each of these is within every bound of one text, but together they
        // would lay out for seconds: their work weighs.
        const QByteArray deepCaption = labelOf(table.repeated(8) + QString(40, QLatin1Char('w')));
        QTest::newRow("labels of 40 characters inside 8 tables up to the weight")
            << 1 << 1 << 14 << deepCaption << QByteArray() << QString();
        QTest::newRow("labels of 40 characters inside 8 tables over the weight")
            << 1 << 1 << 15 << deepCaption << QByteArray() << weighsMore;
        // A region weighs the vertices it draws, 1 for every started 4,
        // and the characters that give them, 1 for every started 64: 4,096
        // vertices of one digit (16,384 characters) weigh 1,024 and 256
        // beside the region's 2. Every text of its vertex list draws all
        // the vertices it holds so far once more.
        const QByteArray digits = QByteArray("1,2 ").repeated(4096);
        const QByteArray bigRegion = "<region><polygon>" + digits + "</polygon></region>";
        QTest::newRow("one region of 4,096 vertices")
            << 1 << 1 << 1 << bigRegion << QByteArray() << QString();
        QTest::newRow("9 regions of 4,096 vertices, 11,538 together")
            << 1 << 1 << 9 << bigRegion << QByteArray() << QString();
        QTest::newRow("10 regions of 4,096 vertices, 12,820 together")
            << 1 << 1 << 10 << bigRegion << QByteArray() << weighsMore;
        QTest::newRow("46 regions of 4,096 one-digit vertices")
            << 1 << 46 << 1 << bigRegion << QByteArray() << weighsMore;
        QTest::newRow("10 room tiles of 4,096 vertices, 12,820 together")
            << 1 << 1 << 10 << "<roomselector><polygon>" + digits + "</polygon></roomselector>"
            << QByteArray() << weighsMore;
        QTest::newRow("one region given its 4,096 vertices in 64 texts")
            << 1 << 1 << 1
            << "<region>" + ("<polygon>" + QByteArray("1,2 ").repeated(64) + "</polygon>").repeated(64) +
                   "</region>"
            << QByteArray() << weighsMore;
        QTest::newRow("20 regions of 500 vertices")
            << 1 << 20 << 1
            << "<region><polygon>" + QByteArray("100.25,200.75 ").repeated(500) + "</polygon></region>"
            << QByteArray() << QString();
        // Texts without a vertex are read and scanned all the same: 60 of
        // 65,400 characters weigh 61,313.
        QTest::newRow("one region of 60 long texts without a vertex")
            << 1 << 1 << 1
            << "<region>" + ("<polygon>" + QByteArray("a ").repeated(32700) + "</polygon>").repeated(60) +
                   "</region>"
            << QByteArray() << weighsMore;
        // What an item draws weighs by its share of the panel: a frame
        // covering it 80, a fader 280, a meter picture 260, a picture 160
        // and its decode 226, a level button 83 (80 and 3 held for its
        // size).
        const QByteArray fullFrame =
            "<frame><width>1600</width><height>1000</height><fieldcolor>#40A8AAAD</fieldcolor></frame>";
        QTest::newRow("6,000 translucent frames covering the panel")
            << 1 << 1 << 6000 << fullFrame << QByteArray() << weighsMore;
        QTest::newRow("140 translucent frames covering the panel, 11,480 together")
            << 1 << 1 << 140 << fullFrame << QByteArray() << QString();
        QTest::newRow("150 translucent frames covering the panel, 12,300 together")
            << 1 << 1 << 150 << fullFrame << QByteArray() << weighsMore;
        // One page is shown at a time: 2,000 frames made (4,000) and one
        // page of 40 drawn (3,200).
        QTest::newRow("40 translucent frames covering the panel on each of 50 pages")
            << 50 << 1 << 40 << fullFrame << QByteArray() << QString();
        // The page's bounds are its first bounds item's (1,600 x 1,000,
        // which draws nothing; a second one changes nothing): each frame of
        // 128 x 80 covers 0.64 % of the window, 3,000 weigh 6,000 and draw
        // 1,536.
        const QByteArray bounds = "<Property name=\"widget\"><bounds><width>1280</width><height>800</height>"
                                  "</bounds></Property>";
        QTest::newRow("3,000 frames of a hundredth of the panel")
            << 1 << 3000 << 1 << QByteArray("<frame><width>128</width><height>80</height></frame>") << bounds
            << QString();
        QTest::newRow("3,000 faders covering the panel")
            << 1 << 3000 << 1 << QByteArray("<slider><width>1280</width><height>800</height></slider>")
            << QByteArray() << weighsMore;
        QTest::newRow("6,000 meter pictures covering the panel")
            << 1 << 6000 << 1
            << QByteArray("<meterimage><width>1280</width><height>800</height></meterimage>") << QByteArray()
            << weighsMore;
        QTest::newRow("1,500 level buttons covering the panel")
            << 1 << 1500 << 1
            << QByteArray("<levelbutton><width>1280</width><height>800</height></levelbutton>")
            << QByteArray() << weighsMore;
        QByteArray differentPictures;
        for (int picture = 1; picture <= 300; ++picture)
            differentPictures += "<image><path>p" + QByteArray::number(picture) +
                                 ".png</path><width>1280</width><height>800</height></image>";
        QTest::newRow("300 different pictures covering the panel")
            << 1 << 1 << 1 << differentPictures << QByteArray() << weighsMore;
        // One decode for every picture at every size: 1,000 small copies of
        // one weigh 3,000, what they draw (a 1,600th of the window each)
        // and one read and decode.
        QTest::newRow("1,000 small copies of one picture")
            << 1 << 1 << 1000
            << QByteArray("<image><path>icon.png</path><width>32</width><height>32</height></image>")
            << QByteArray() << QString();
        // A background picture fills the panel: 20 pages showing the same
        // one weigh one decode and one page drawn.
        QTest::newRow("the same background picture on each of 20 pages")
            << 20 << 1 << 1
            << QByteArray("<image><path>back.png</path><backgroundFillMode>1</backgroundFillMode></image>")
            << QByteArray() << QString();
        // A widget is the element directly under the widget property; one
        // inside a widget's key (here a dialer that would be built for a
        // label's weight) is refused, and so is any element in a key.
        const QString nested =
            QStringLiteral("a widget's key holds the element \"x\" (a widget inside a widget");
        QTest::newRow("a dialer inside a label")
            << 1 << 1 << 1 << QByteArray("<label><dialer><x>1</x></dialer></label>") << QByteArray()
            << nested;
        QTest::newRow("an element inside a key")
            << 1 << 1 << 1 << QByteArray("<label><text><x>1</x></text></label>") << QByteArray() << nested;
        // Scenes and pages together: the file's one scene and its pages.
        QTest::newRow("pages exactly at the limit")
            << XPanelCounter::MaxPages - 1 << 0 << 0 << label << QByteArray() << QString();
        QTest::newRow("pages over the limit")
            << XPanelCounter::MaxPages << 0 << 0 << label << QByteArray()
            << QStringLiteral("a panel file holds more than %1 scenes and pages")
                   .arg(XPanelCounter::MaxPages);
        // A property's name spelled with a reference is the same name.
        QTest::newRow("dialers under a widget property named with a reference")
            << 1 << 1 << 0 << label
            << "<Property name=\"&#119;idget\">" + dialer.repeated(dialers + 1) + "</Property>" << weighsMore;
        // Keys of a widget after the widget property closed belong to no
        // widget, nor do those under another property.
        QTest::newRow("widget keys outside the widget property")
            << 1 << 1 << 0 << label
            << "<Property name=\"attributes\"><Property name=\"widget\"/>" + label.repeated(12001) +
                   "</Property>"
            << QString();
        // Panels people make open: large, at the sizes the kinds are drawn.
        const auto sized = [](const char *kind, int width, int height) {
            return "<" + QByteArray(kind) + "><width>" + QByteArray::number(width) + "</width><height>" +
                   QByteArray::number(height) + "</height></" + QByteArray(kind) + ">";
        };
        QTest::newRow("50 dialers at their size")
            << 1 << 50 << 1 << sized("dialer", 180, 363) << QByteArray() << QString();
        QTest::newRow("200 meters at their size")
            << 1 << 200 << 1 << sized("meter", 25, 320) << QByteArray() << QString();
        QTest::newRow("200 faders at their size")
            << 1 << 200 << 1 << sized("slider", 50, 212) << QByteArray() << QString();
        QTest::newRow("300 level buttons on 3 pages")
            << 3 << 100 << 1 << sized("levelbutton", 200, 60) << QByteArray() << QString();
        QTest::newRow("600 panel links on 6 pages")
            << 6 << 100 << 1 << sized("panellink", 75, 20) << QByteArray() << QString();
        QTest::newRow("400 text links on 4 pages")
            << 4 << 100 << 1 << sized("textlink", 75, 20) << QByteArray() << QString();
        QTest::newRow("a floor plan of 60 rooms of 100 vertices")
            << 1 << 60 << 1
            << "<region><polygon>" + QByteArray("1234.5,678.25 ").repeated(100) + "</polygon></region>"
            << QByteArray() << QString();
    }

    // Controls and the weight of widgets are bounded over the whole file,
    // every page together; a file over a bound builds nothing, not even what
    // comes before the limit.
    void wholeFileLimits()
    {
        QFETCH(int, pages);
        QFETCH(int, controls);
        QFETCH(int, widgets);
        QFETCH(QByteArray, widget);
        QFETCH(QByteArray, extra);
        QFETCH(QString, refusal);
        QByteArray text = "<VKD><Scenes><Scene name=\"Main\"><Panels>";
        const QByteArray bounds = "<bounds><width>1600</width><height>1000</height></bounds>";
        for (int page = 1; page <= pages; ++page) {
            text += "<Panel name=\"P" + QByteArray::number(page) + "\"><Controls>";
            for (int i = 1; i <= controls; ++i) {
                text += "<Control name=\"L" + QByteArray::number(i) +
                        "\" type=\"Label\"><Property name=\"widget\">" + (i == 1 ? bounds : QByteArray()) +
                        widget.repeated(widgets) + "</Property>";
                if (page == pages && i == controls)
                    text += extra;
                text += "</Control>";
            }
            text += "</Controls></Panel>";
        }
        text += "</Panels></Scene></Scenes></VKD>";

        m_factory->keywords << QStringLiteral("dialer") << QStringLiteral("meter") << QStringLiteral("region")
                            << QStringLiteral("roomselector") << QStringLiteral("image")
                            << QStringLiteral("meterimage") << QStringLiteral("levelbutton")
                            << QStringLiteral("panellink") << QStringLiteral("textlink");
        CComposite root;
        if (!refusal.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
        }
        const bool read = root.readControl(nullptr, text) != nullptr;
        QCOMPARE(read, refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QVERIFY2(XmlParser::lastError().contains(refusal), qPrintable(XmlParser::lastError()));
            QCOMPARE(root.getCount(), 0);
            QCOMPARE(m_factory->made.size(), 0);
            return;
        }
        QVERIFY2(XmlParser::lastError().isEmpty(), qPrintable(XmlParser::lastError()));
        CComposite *scene = child(&root, 0);
        QVERIFY(scene);
        QCOMPARE(scene->getCount(), pages);
        int built = 0;
        for (int page = 0; page < pages; ++page)
            built += child(scene, page)->getCount();
        QCOMPARE(built, pages * controls);
        QCOMPARE(m_factory->made.size(),
                 pages * controls * widgets + int(extra.count("<bounds>")) + (controls > 0 ? pages : 0));
    }

    // Every kind the factory builds weighs what it draws: 160 items covering
    // the panel on one page draw at least 160 x 80, past the weight, while
    // 160 of a four hundredth of it each draw a four hundredth of that. A
    // kind whose own weight admits fewer at any size is tried with as many
    // as it admits (138 dialers: 11,868 made, covering the panel 138 x 134
    // drawn and held, at a four hundredth of it 46). A bounds
    // item draws nothing; a region or room tile draws where its vertices
    // lie, weighed by them.
    void everyKindWeighsWhatItDraws()
    {
        const QStringList keywords = WWidgetFactory::keywords();
        QVERIFY(keywords.size() >= 19);
        for (const QString &keyword : keywords) {
            if (keyword == QLatin1String("bounds") || keyword == QLatin1String("region") ||
                keyword == QLatin1String("roomselector"))
                continue;
            // As many as the kind's weight admits at a small size, 160 at most.
            const int count = qMin(160, 11900 / (WWidgetFactory::weightOfKeyword(keyword) + 1));
            const auto file = [&keyword, count](int width, int height) {
                const QByteArray kind = keyword.toUtf8();
                const QByteArray widget = "<" + kind + "><width>" + QByteArray::number(width) +
                                          "</width><height>" + QByteArray::number(height) + "</height></" +
                                          kind + ">";
                return panelText(1, count, widget, QByteArray())
                    .replace("<Controls>", "<Controls><Control name=\"B\" type=\"Bounds\"><Property "
                                           "name=\"widget\"><bounds><width>1280</width><height>800</height>"
                                           "</bounds></Property></Control>");
            };
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
            QVERIFY2(!XPanelCounter::check(file(1280, 800), QStringLiteral("full.cpf")), qPrintable(keyword));
            QVERIFY2(XmlParser::lastError().contains(QStringLiteral("the limit is 12,000")),
                     qPrintable(keyword + QLatin1Char(' ') + XmlParser::lastError()));
            QVERIFY2(XPanelCounter::check(file(64, 40), QStringLiteral("small.cpf")),
                     qPrintable(keyword + QLatin1Char(' ') + XmlParser::lastError()));
        }
    }

    // The demo panel, with its background pictures, frames and faders, is
    // far within the weight, what it draws included.
    void demoPanelIsWithinTheWeight()
    {
        QFile file(QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/../demo/Demo.cpf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        XControlHandler reader;
        QVERIFY2(XmlParser::parseData(file.readAll(), &reader, QStringLiteral("Demo.cpf")),
                 qPrintable(XmlParser::lastError()));
        qDebug() << "Demo panel: weight" << reader.counter().weight() << "of which drawn and decoded"
                 << reader.counter().drawnWeight();
        QVERIFY(reader.counter().weight() < 3000);
        QVERIFY(reader.counter().drawnWeight() > 0);
    }

    // A text that a widget shows never refuses its file: one too costly to
    // lay out is shown shortened, as plain text, by its item (whose
    // warning this reader leaves to it), and weighs what the item holds. The
    // texts of other keys are no shown texts (a region's vertex list, a drop
    // list's entries, each bounded as the list shows it) and weigh their
    // characters. Panels as people make them open.
    void shownTextsNeverRefuseTheFile_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("copies"); // of the widget, each with the text
        const auto table = [](int rows, int columns, const QString &cell) {
            return QStringLiteral("<table border=1>") +
                   (QStringLiteral("<tr>") + QStringLiteral("<td>%1</td>").arg(cell).repeated(columns) +
                    QStringLiteral("</tr>"))
                       .repeated(rows) +
                   QStringLiteral("</table>");
        };
        const auto outline = [](int count) {
            QString vertices;
            for (int vertex = 0; vertex < count; ++vertex)
                vertices += QStringLiteral("%1.25,%2.75 ").arg(100 + vertex % 90).arg(200 + vertex / 3);
            return vertices;
        };
        const QString vertices = outline(500);
        QStringList entries;
        for (int entry = 1; entry <= 400; ++entry)
            entries << QStringLiteral("Preset number %1").arg(entry);
        QTest::newRow("a region of 500 vertices") << "region"
                                                  << "polygon" << vertices << 1;
        QTest::newRow("a drop list of 400 inline items") << "droplist"
                                                         << "msg" << entries.join(',') << 1;
        QTest::newRow("a 20 x 6 table with bold cells")
            << "label"
            << "text" << table(20, 6, QStringLiteral("<b>12.5</b>")) << 1;
        QTest::newRow("a 20 x 8 table") << "label"
                                        << "text" << table(20, 8, QStringLiteral("12.5")) << 1;
        QTest::newRow("a 13 x 13 table") << "label"
                                         << "text" << table(13, 13, QStringLiteral("12")) << 1;
        QStringList words;
        for (int word = 1; word <= 161; ++word)
            words << QStringLiteral("<b>word%1</b>").arg(word);
        QTest::newRow("a note of 161 bold words") << "label"
                                                  << "text" << words.join(' ') << 1;
        QTest::newRow("a note of 5,000 characters")
            << "label"
            << "text" << QStringLiteral("Lorem ipsum dolor sit amet ").repeated(200).left(5000) << 1;
        // Large panels as people make them: a floor plan, preset lists,
        // tables of figures, notes.
        QTest::newRow("40 regions of 500 vertices") << "region"
                                                    << "polygon" << vertices << 40;
        QTest::newRow("10 regions of 2,000 vertices") << "region"
                                                      << "polygon" << outline(2000) << 10;
        QTest::newRow("20 drop lists of 400 inline items") << "droplist"
                                                           << "msg" << entries.join(',') << 20;
        QTest::newRow("20 labels of a 20 x 6 table with bold cells")
            << "label"
            << "text" << table(20, 6, QStringLiteral("<b>12.5</b>")) << 20;
        QTest::newRow("30 notes of 5,000 characters")
            << "label"
            << "text" << QStringLiteral("Lorem ipsum dolor sit amet ").repeated(200).left(5000) << 30;
        // Beyond the bounds of one shown text: shown shortened.
        const QString nested = QStringLiteral("<table><tr><td>");
        QTest::newRow("a label of 12 nested tables")
            << "label"
            << "text" << nested.repeated(12) + QStringLiteral("Deep") << 1;
        QTest::newRow("a label of 20 nested tables, a space after <")
            << "label"
            << "text" << QStringLiteral("< table><tr><td>").repeated(20) + QStringLiteral("Deep") << 1;
        QTest::newRow("a label of 20 nested tables, each closed in a comment")
            << "label"
            << "text"
            << QStringLiteral("<table><tr><td><!--</table>-->").repeated(20) + QStringLiteral("Deep") << 1;
        QTest::newRow("a label of 600 characters inside 8 tables")
            << "label"
            << "text" << nested.repeated(8) + QString(600, QLatin1Char('w')) << 1;
        QTest::newRow("a label of 64,000 letters") << "label"
                                                   << "text" << QString(64000, QLatin1Char('w')) << 1;
        QTest::newRow("a button caption of 4,000 characters switching direction at every letter")
            << "button"
            << "ontext" << QStringLiteral("a\u05d0").repeated(2000) << 1;
        // Shortened, each weighs its characters (what its item holds), not
        // the work of laying the whole of it out (about 1.5 million units).
        QTest::newRow("labels of 6,000 characters inside 8 tables")
            << "label"
            << "text" << nested.repeated(8) + QString(6000, QLatin1Char('w')) << 20;
    }

    void shownTextsNeverRefuseTheFile()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, copies);
        const QByteArray widget = QStringLiteral("<%1><%2>%3</%2></%1>")
                                      .arg(keyword, key, text.toHtmlEscaped())
                                      .toUtf8()
                                      .repeated(copies);
        QByteArray file = panelText(1, 1, widget, QByteArray());
        m_factory->keywords << QStringLiteral("region") << QStringLiteral("droplist");
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY2(XPanelCounter::check(file, QStringLiteral("shown.cpf")), qPrintable(XmlParser::lastError()));
        CComposite root;
        QVERIFY2(root.readControl(nullptr, file), qPrintable(XmlParser::lastError()));
        QCOMPARE(m_factory->made.size(), copies);
        // Handed on whole: what is shown is the widget's to decide.
        QVERIFY(m_factory->made.first()->calls.contains(QStringLiteral("process:%1=%2").arg(key, text)));
    }

    // Every "connection" key of a control binds it to a block and makes one
    // when the device has no block of that name: each is counted before one
    // is made, over the whole file, and a file over the bound makes none.
    void blocksAreCountedBeforeTheyAreMade_data()
    {
        QTest::addColumn<int>("controls");
        QTest::addColumn<int>("pairs"); // block and connection keys in each control
        QTest::addColumn<bool>("refused");
        const int max = XPanelCounter::MaxBlocks;
        QTest::newRow("one control, at the bound") << 1 << max << false;
        QTest::newRow("one control, one over the bound") << 1 << max + 1 << true;
        QTest::newRow("two controls, over the bound together") << 2 << max / 2 + 1 << true;
    }

    void blocksAreCountedBeforeTheyAreMade()
    {
        QFETCH(int, controls);
        QFETCH(int, pairs);
        QFETCH(bool, refused);
        const QString refusal =
            QStringLiteral("a panel file assigns its controls to blocks more than %1 times")
                .arg(XPanelCounter::MaxBlocks);
        Hardware hardware;
        auto *lobby = new HChassis();
        lobby->setLabel(QStringLiteral("Lobby"));
        hardware.root.addNode(lobby);
        QByteArray text = blockPanel(controls, pairs, "Lobby");
        if (refused) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
        }
        // The check that receiving runs, building nothing.
        QCOMPARE(XPanelCounter::check(text, QStringLiteral("check")), !refused);
        if (refused) {
            QVERIFY2(XmlParser::lastError().contains(refusal), qPrintable(XmlParser::lastError()));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line \\d+, column \\d+"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
        }
        CComposite root;
        QCOMPARE(root.readControl(&hardware.root, text) != nullptr, !refused);
        const int made = refused ? 0 : controls * pairs;
        QCOMPARE(hardware.chassis->getCount() + lobby->getCount(), 3 + made);
        if (refused) {
            QVERIFY2(XmlParser::lastError().contains(refusal), qPrintable(XmlParser::lastError()));
            QCOMPARE(root.getCount(), 0);
            return;
        }
        // Each block once, under the device its connection names.
        QCOMPARE(lobby->getCount(), made / 2);
        QCOMPARE(hardware.chassis->findNode(QStringLiteral("label"), QStringLiteral("B1.0"))->getParent(),
                 hardware.chassis);
        QCOMPARE(lobby->findNode(QStringLiteral("label"), QStringLiteral("B1.1"))->getParent(), lobby);
    }

    // Finding a block or a device by its label costs about the same however
    // many blocks the reader made before: four times the blocks take about
    // four times the processor time. Walking every block made so far for
    // each one took about sixteen times.
    void bindingBlocksGrowsWithTheBlocks()
    {
        auto read = [](int pairs) -> qint64 {
            Hardware hardware;
            auto *lobby = new HChassis();
            lobby->setLabel(QStringLiteral("Lobby"));
            hardware.root.addNode(lobby);
            QByteArray text = blockPanel(1, pairs, "Lobby");
            CComposite root;
            ThreadCpuTimer timer;
            if (!root.readControl(&hardware.root, text) || lobby->getCount() != pairs / 2)
                return -1;
            return qMax<qint64>(1, timer.elapsed());
        };
        const int large = XPanelCounter::MaxBlocks;
        const qint64 small = read(large / 4);
        const qint64 spent = read(large);
        QVERIFY(small > 0 && spent > 0);
        qDebug() << "Binding blocks:" << small << "ms for" << large / 4 << "," << spent << "ms for" << large;
        QVERIFY2(spent < 8 * small + 200, qPrintable(QStringLiteral("%1 ms for %2 blocks, %3 ms for %4")
                                                         .arg(small)
                                                         .arg(large / 4)
                                                         .arg(spent)
                                                         .arg(large)));
    }

    // The reader builds by local names (its XML reader processes namespaces)
    // and counts by the same names: a prefix on an element or on the widget
    // property's name attribute hides nothing from the count, and a file the
    // reader would not finish is refused by the check alone too.
    void countsByTheNamesItBuildsBy_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal");
        const int dialerWeight = WWidgetFactory::weightOfKeyword(QStringLiteral("dialer"));
        const int dialers = XPanelCounter::MaxWeight / (dialerWeight + 1);
        const QByteArray dialer = "<v:dialer><x>1</x><y>100000</y></v:dialer>";
        const QString weighsMore = QStringLiteral("the limit is 12,000");
        const QByteArray declared = " xmlns:v=\"urn:vantor\"";
        QTest::newRow("prefixed dialers over the weight")
            << panelText(1, dialers + 1, dialer, declared) << weighsMore;
        QTest::newRow("prefixed dialers over the weight, prefix not declared")
            << panelText(1, dialers + 1, dialer, QByteArray()) << weighsMore;
        QTest::newRow("prefixed widget property name")
            << panelText(1, dialers + 1, "<dialer><x>1</x></dialer>", declared)
                   .replace("<Property name=", "<Property v:name=")
            << weighsMore;
        QTest::newRow("prefixed widget property")
            << panelText(1, dialers + 1, "<dialer><x>1</x></dialer>", declared)
                   .replace("<Property ", "<v:Property ")
                   .replace("</Property>", "</v:Property>")
            << weighsMore;
        QTest::newRow("prefixed controls over the limit")
            << panelText(3, XPanelCounter::MaxControls / 3 + 1, QByteArray(), declared)
                   .replace("<Control ", "<v:Control ")
                   .replace("</Control>", "</v:Control>")
                   .replace("Controls>", "v:Controls>")
            << QStringLiteral("a panel file holds more than %1 controls").arg(XPanelCounter::MaxControls);
        QTest::newRow("prefixed pages over the limit")
            << panelText(XPanelCounter::MaxPages, 0, QByteArray(), declared)
                   .replace("<Panel ", "<v:Panel ")
                   .replace("</Panel>", "</v:Panel>")
            << QStringLiteral("a panel file holds more than %1 scenes and pages")
                   .arg(XPanelCounter::MaxPages);
        QTest::newRow("a mismatched end tag")
            << panelText(1, 2, "<label><x>1</x></label>", QByteArray()).replace("</Panel>", "</Panelz>")
            << QStringLiteral("tag mismatch");
        // The same names the other way round: what is counted is built.
        QTest::newRow("prefixed dialers up to the weight")
            << panelText(1, dialers, dialer, declared) << QString();
    }

    void countsByTheNamesItBuildsBy()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);
        m_factory->keywords << QStringLiteral("dialer");
        if (!refusal.isEmpty()) {
            for (int pass = 0; pass < 2; ++pass) {
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression("^Fatal error on line \\d+, column \\d+"));
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not read"));
            }
        }
        // The check that receiving runs: the reader, building nothing.
        QCOMPARE(XPanelCounter::check(text, QStringLiteral("panel text")), refusal.isEmpty());
        QVERIFY2(XmlParser::lastError().contains(refusal), qPrintable(XmlParser::lastError()));
        QVERIFY(m_factory->made.isEmpty());

        CComposite root;
        const bool read = root.readControl(nullptr, text) != nullptr;
        QCOMPARE(read, refusal.isEmpty());
        QVERIFY2(XmlParser::lastError().contains(refusal), qPrintable(XmlParser::lastError()));
        if (!refusal.isEmpty()) {
            QCOMPARE(root.getCount(), 0);
            QVERIFY(m_factory->made.isEmpty());
            return;
        }
        const int built = child(child(&root, 0), 0)->getCount();
        QCOMPARE(m_factory->made.size(), built);
        QCOMPARE(m_factory->made.size(),
                 XPanelCounter::MaxWeight / (WWidgetFactory::weightOfKeyword(QStringLiteral("dialer")) + 1));
    }

    // The counter weighs a widget by the factory's own table of kinds: every
    // kind the factory builds has a weight of its own; a name it does not
    // build weighs 1.
    void widgetKindsWeighWhatTheFactorySays()
    {
        const QStringList keywords = WWidgetFactory::keywords();
        QVERIFY(keywords.contains(QStringLiteral("dialer")));
        for (const QString &keyword : keywords) {
            QVERIFY2(WWidgetFactory::weightOfKeyword(keyword) >= 1, qPrintable(keyword));
            QCOMPARE(XPanelCounter::widgetWeight(keyword), WWidgetFactory::weightOfKeyword(keyword));
        }
        QCOMPARE(WWidgetFactory::weightOfKeyword(QStringLiteral("dropsite")), 0);
        QCOMPARE(XPanelCounter::widgetWeight(QStringLiteral("dropsite")), 1);
    }

    // Opened for a model, the panel reads into the model's project and
    // canvas, gives the model its file version and every control the model.
    void opensIntoTheModelsProjectAndCanvas()
    {
        Hardware hardware;
        CComposite root;
        CCanvas canvas;
        MProject project;
        FakePanelHost host;
        host.project = &project;
        host.canvas = &canvas;
        canvas.setModel(&host);
        root.open(fixture("panel.cpf"), &hardware.root, nullptr, &host);
        QCOMPARE(project.getFacilityName(), QStringLiteral("Grand & Ballroom"));
        QCOMPARE(canvas.getSkin(), QStringLiteral("Dark"));
        QCOMPARE(host.fileVersion, QStringLiteral("3"));
        QVERIFY(host.calls.contains(QStringLiteral("skin Dark")));
        CControl *gain = root.findControl(QStringLiteral("Gain"));
        QVERIFY(gain);
        QCOMPARE(gain->getModel(), &host);
        QCOMPARE(root.getModel(), &host);
    }

    void missingFileReadsNothing()
    {
        CComposite root;
        QVERIFY(!root.readPanelFile(fixture("no-such.cpf"), nullptr, nullptr, QString(), nullptr, nullptr));
        QCOMPARE(root.getCount(), 0);
        // Without a model nothing is read either, and the model is handed down.
        root.open(fixture("panel.cpf"), nullptr, nullptr, nullptr);
        QCOMPARE(root.getCount(), 0);
        QCOMPARE(WDelegate::instance()->getPath(), fixture("panel.cpf"));
    }

    void filterReadsOneControlOfATemplate()
    {
        HRoot hardware;
        TestBlockNode source(QStringLiteral("Phone 1"), QStringLiteral("Blocks"), 5);
        CComposite root;
        QVERIFY(root.readPanelFile(fixture("template.xml"), &hardware, &source, QStringLiteral("Mute"),
                                   nullptr, nullptr));
        // A template has no scenes or panels: its controls go to the root.
        QCOMPARE(root.getCount(), 1);
        CControl *mute = root.getControl(0);
        QCOMPARE(mute->getTitle(), QStringLiteral("Mute"));
        QCOMPARE(mute->getID(), 12u);
        QCOMPARE(mute->getNode(), &source);
        QCOMPARE(mute->getTransform()->getType(), QStringLiteral("Bin8"));

        CComposite all;
        QVERIFY(all.readPanelFile(fixture("template.xml"), &hardware, nullptr, QString(), nullptr, nullptr));
        QCOMPARE(all.getCount(), 2);
    }

    void readControlReturnsTheOneNewControl()
    {
        CComposite root;
        QByteArray one(
            "<VKD><Controls><Control name=\"Solo\" type=\"Label\"><id>5</id></Control></Controls></VKD>");
        CControl *solo = root.readControl(nullptr, one);
        QVERIFY(solo);
        QCOMPARE(solo->getTitle(), QStringLiteral("Solo"));
        QByteArray two("<VKD><Controls><Control name=\"A\" type=\"Label\"/><Control name=\"B\" "
                       "type=\"Label\"/></Controls></VKD>");
        QVERIFY(!root.readControl(nullptr, two));
        QCOMPARE(root.getCount(), 3);
    }

    void cleanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << "Gain"
                               << "Gain";
        QTest::newRow("spaces kept") << "  Main  hall  "
                                     << "  Main  hall  ";
        QTest::newRow("indentation around a value") << "\n\t\tvalue\n\t"
                                                    << "value";
        QTest::newRow("value over two lines") << "first line\r\n\t\tsecond"
                                              << "first line second";
        QTest::newRow("tabs inside, no space") << "a\t\tb"
                                               << "a b";
        QTest::newRow("white space only") << " \t\r\n "
                                          << "";
        QTest::newRow("spaces only") << "    "
                                     << "";
        // The cleaning works on characters: a value may hold any text.
        QTest::newRow("marker-like text") << "a &sp; b"
                                          << "a &sp; b";
        QTest::newRow("marker-like text, no space") << "x&sp;y\t"
                                                    << "x&sp;y";
        // White space other than spaces, tabs and line breaks.
        QTest::newRow("a non-breaking space only") << QStringLiteral("\u00a0") << "";
        QTest::newRow("a non-breaking space inside") << QStringLiteral("a\u00a0b") << "a b";
    }

    void cleanText()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(XControlHandler::cleanText(text), clean);
    }
};

VANTOR_TEST_MAIN(TestXControlHandler)
#include "tst_XControlHandler.moc"
