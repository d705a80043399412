/*
 * Tests command buttons and text links, each built through a CControl the way a panel builds its
 * controls. The control's node carries a protocol that records sent values as integers. LinkRig
 * installs a widget factory on the WDelegate singleton, feeds the control its attributes and
 * widget keys, and inits it. Tests either call the widget's process with one key and read the QML
 * property it sets, or click the real QML item in a window. They then check the flash, the
 * commands handed on, what was sent and how device replies change the link.
 */
#include "FakeHardwareNode.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Transforms/TTransform.h"
#include "Widgets/WCmdButton.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WTextLink.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

using Keys = QList<QPair<QString, QString>>;

// Records each sent transform as an int, read through getData; value stays 0 if getData writes
// nothing. Every receive reports success.
class NumberRecordingProtocol : public RecordingProtocol
{
public:
    bool send(TTransform *transform) override
    {
        int value = 0;
        transform->getData(value);
        sent.append(value);
        return true;
    }
    bool receive(TTransform *) override { return true; }

    QList<int> sent;
};

// A node with an index number, as the design gives parameter sets.
class IndexedNode : public FakeHardwareNode
{
public:
    // Index 4: the "index of the node" row expects 4 even though its key gives "9".
    explicit IndexedNode(const QString &label) : FakeHardwareNode(label) { m_index = 4; }
};

// Takes the commands a command button hands over.
class CommandTaker : public WWidget
{
public:
    // One entry per hand-over, so the list's size counts presses that reached a linked widget.
    void doCommand(QString command) override { commands.append(command); }
    QStringList commands;
};

// One control with a widget of the keyword, initialised like a panel
// control: a node with the recording protocol, a "bin8" transform and the
// real QML file, in a window when asked.
class LinkRig
{
public:
    // The factory must be installed on the delegate before the control creates its widget. Its
    // context is the scene engine's root context, and it is parented to the scene's container.
    // Attributes are fed under the "list" block and closed with terminateAttributes, then the
    // widget keys under the keyword, closed with terminateWidget, and only then init. widget and
    // root stay null if no widget of the keyword was made.
    LinkRig(const QString &keyword, const Keys &keys, bool withWindow = false)
        : scene(withWindow), node(QStringLiteral("Banquet"))
    {
        auto *factory = new WWidgetFactory;
        factory->setContext(scene.engine()->rootContext());
        factory->setParent(scene.container());
        WDelegate::instance()->setFactory(factory);

        node.setProtocol(&protocol);
        control = std::make_unique<CControl>();
        control->setNode(&node);
        QString block = QStringLiteral("list");
        for (const auto &[key, value] : Keys{{"transform", "bin8"}, {"struct", "4"}}) {
            QString name = key;
            control->processAttributes(block, name, value);
        }
        control->terminateAttributes(block);
        QString name = keyword;
        for (const auto &entry : keys) {
            QString key = entry.first;
            control->processWidget(name, key, entry.second);
        }
        control->terminateWidget(name);
        control->init();
        widget = control->findWidget(keyword);
        if (widget)
            root = qobject_cast<QQuickItem *>(widget->getWidget());
    }

    // The control goes first, while the factory is still installed. Then the factory is removed
    // from the singleton so later tests do not use it. Then deferred deletes are flushed before
    // the scene member is destroyed.
    ~LinkRig()
    {
        control.reset();
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // replyData takes its argument by non-const reference, hence the local copy.
    void reply(const QString &text)
    {
        QString copy = text;
        control->getTransform()->replyData(copy);
    }

    // The control is made visible before the window is shown, so the click at the root's centre
    // lands on a drawn item.
    void click()
    {
        control->setVisible(true);
        scene.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window(), patience()));
        const QPointF centre = root->mapToScene(QPointF(root->width() / 2, root->height() / 2));
        QTest::mouseClick(scene.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Widgets are made in this scene's engine context; passing true to the constructor gives a
    // window to click in.
    WidgetScene scene;
    IndexedNode node;
    NumberRecordingProtocol protocol;
    std::unique_ptr<CControl> control;
    // Null if the control holds no widget of the keyword; root is then null too.
    WWidget *widget = nullptr;
    QQuickItem *root = nullptr;
};

} // namespace

// Command buttons and text links: their keys, and a click through the real
// QML files with its flash.
class TestWTextLink : public QObject
{
    Q_OBJECT

private slots:
    // Flushes deferred deletes left by each test before the next one starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void commandButtonKeys_data();
    void commandButtonKeys();
    void commandButtonHandsItsCommandOnceAndFlashes();
    void textLinkKeys_data();
    void textLinkKeys();
    void textLinkShowsReferencesAsCharacters();
    void textLinkSendsOnceAndFollowsTheDevice();
};

// Each row gives one key and value, whether process accepts it, and the QML property and value
// expected afterwards. missingPicture names an image URL whose failed load the test waits for.
void TestWTextLink::commandButtonKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    // The picture the button's image cannot open (these names name none).
    QTest::addColumn<QString>("missingPicture");

    QTest::newRow("title") << "title"
                           << "Call" << true << "text" << QVariant("Call") << "";
    QTest::newRow("title shows") << "title"
                                 << "Call" << true << "hasText" << QVariant(true) << "";
    // A name without a dot is a built-in picture.
    QTest::newRow("built-in image") << "onimage"
                                    << "mic" << true << "image" << QVariant("../images/mic.png")
                                    << "qrc:/images/mic.png";
    QTest::newRow("image with dot") << "onimage"
                                    << "pictures/mic.svg" << true << "image" << QVariant("pictures/mic.svg")
                                    << "qrc:/qmlcontrol/pictures/mic.svg";
    QTest::newRow("image shows") << "onimage"
                                 << "mic" << true << "hasImage" << QVariant(true) << "qrc:/images/mic.png";
    // The test sets hasImage to true first, so false here shows that an empty onimage clears it.
    QTest::newRow("no image") << "onimage"
                              << "" << true << "hasImage" << QVariant(false) << "";
    QTest::newRow("imagesize") << "imagesize"
                               << "0.5" << true << "imageSize" << QVariant(0.5) << "";
    QTest::newRow("hasBorder") << "hasBorder"
                               << "1" << true << "hasBorder" << QVariant(true) << "";
    // process reports "text" as no key of a command button and leaves the text empty.
    QTest::newRow("text is no key") << "text"
                                    << "Call" << false << "text" << QVariant("") << "";
}

void TestWTextLink::commandButtonKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, taken);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    QFETCH(QString, missingPicture);

    // The image asks the picture provider for the file at its drawn size.
    if (!missingPicture.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                QStringLiteral("QML QQuickImage: Failed to get image from provider: "
                               "image://vantorpicture/[0-9]+x[0-9]+/") +
                QRegularExpression::escape(
                    QString(missingPicture).replace(QStringLiteral("qrc:/"), QStringLiteral("qrc/"))) +
                QLatin1Char('$')));
    WidgetScene scene;
    auto *button = qobject_cast<WCmdButton *>(scene.create(QStringLiteral("cmdbutton")));
    QVERIFY(button);
    // Only the empty-image row needs hasImage set beforehand, to prove it gets cleared.
    if (value.isEmpty())
        button->getWidget()->setProperty("hasImage", true);
    QCOMPARE(button->process(key, value), taken);
    const QVariant actual = button->getWidget()->property(property.toLatin1().constData());
    // A double is compared by value, so the variant's stored type does not matter.
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(actual.toDouble(), expected.toDouble());
    else
        QCOMPARE(actual, expected);
    // The picture loads in the background: its warning comes when it fails.
    if (!missingPicture.isEmpty()) {
        // Looks through every descendant for a QQuickImage; the last one found is kept.
        const QObject *image = nullptr;
        const auto items = button->getWidget()->findChildren<QQuickItem *>();
        for (const QQuickItem *item : items) {
            if (item->inherits("QQuickImage"))
                image = item;
        }
        QVERIFY(image);
        // Image.Error
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 3, patience());
    }
}

// A click on a command button flashes it for a 200 ms timer and hands its command once to the
// linked widget. The device is never involved, and with no link a click hands nothing on.
void TestWTextLink::commandButtonHandsItsCommandOnceAndFlashes()
{
    LinkRig rig(QStringLiteral("cmdbutton"),
                Keys{{"x", "20"},
                     {"y", "20"},
                     {"width", "120"},
                     {"height", "40"},
                     {"command", "PRESET 2"},
                     {"title", "Go"}},
                true);
    QVERIFY(rig.widget);
    QmlMessageGuard qmlMessages;
    CommandTaker taker;
    rig.widget->setLink(&taker);
    auto *flash = rig.root->findChild<QObject *>(QStringLiteral("flashTimer"));
    QVERIFY(flash);
    QCOMPARE(flash->property("interval").toInt(), 200);
    // Waits for any flash from start-up to end, so the flash checked after the click comes from
    // the click.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.root->property("flash").toBool(), patience());

    rig.click();
    QVERIFY(rig.root->property("flash").toBool());
    QCOMPARE(taker.commands, QStringList{"PRESET 2"});
    // The flash ends by itself; the button talks to no device.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.root->property("flash").toBool(), patience(5000));
    QCOMPARE(taker.commands.size(), 1);
    QVERIFY(rig.protocol.sent.isEmpty());

    // Without a linked widget a press does nothing.
    rig.widget->setLink(static_cast<WWidget *>(nullptr));
    rig.click();
    QCOMPARE(taker.commands.size(), 1);
    // The guard was created after the rig, so only messages from the clicks count.
    QCOMPARE(qmlMessages.problems(), QStringList());
}

// A text of "?" takes the node's label, "Banquet". The index key yields the node's own index, 4,
// while paramidx sets the index directly. A scale of 1 hides the image. buttonmode maps "Button"
// to true and "Blank" to false, and the command button's own keys work on a text link too.
void TestWTextLink::textLinkKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("text") << "text"
                          << "Lecture"
                          << "text" << QVariant("Lecture");
    QTest::newRow("text of the node") << "text"
                                      << "?"
                                      << "text" << QVariant("Banquet");
    QTest::newRow("index of the node") << "index"
                                       << "9"
                                       << "index" << QVariant(4);
    QTest::newRow("paramidx") << "paramidx"
                              << "2"
                              << "index" << QVariant(2);
    QTest::newRow("scale hides the image") << "scale"
                                           << "1"
                                           << "hasImage" << QVariant(false);
    QTest::newRow("button mode") << "buttonmode"
                                 << "Button"
                                 << "buttonMode" << QVariant(true);
    QTest::newRow("blank mode") << "buttonmode"
                                << "Blank"
                                << "buttonMode" << QVariant(false);
    // The button's keys apply.
    QTest::newRow("button key") << "hasBorder"
                                << "0"
                                << "hasBorder" << QVariant(false);
    QTest::newRow("button image") << "onimage"
                                  << "led_on"
                                  << "onImage" << QVariant("../images/ledOn.png");
}

// Applies one key to a text link and reads back the QML property that key should set.
void TestWTextLink::textLinkKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    LinkRig rig(QStringLiteral("textlink"), Keys{{"x", "1"}, {"hasImage", "1"}});
    QVERIFY(rig.widget);
    // hasImage starts true so that the scale row can show it turning false.
    rig.root->setProperty("hasImage", true);
    QVERIFY(rig.widget->process(key, value));
    QCOMPARE(rig.root->property(property.toLatin1().constData()), expected);
}

// A caption's references are markup: the link shows the characters they
// name, as rich text.
void TestWTextLink::textLinkShowsReferencesAsCharacters()
{
    // A caption's character references must reach a rich-text item unchanged, so that it shows the
    // characters they name.
    LinkRig rig(QStringLiteral("textlink"), Keys{{"x", "1"}});
    QVERIFY(rig.widget);
    QString key = QStringLiteral("text");
    QVERIFY(rig.widget->process(key, QStringLiteral("Zone &lt;A&gt;")));
    const QString shown = rig.root->property("text").toString();
    QQuickItem *text = nullptr;
    // Finds the QQuickText holding the root's text; the last match is kept.
    for (QQuickItem *item : rig.root->findChildren<QQuickItem *>()) {
        if (item->inherits("QQuickText") && item->property("text").toString() == shown)
            text = item;
    }
    QVERIFY(text);
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::RichText));
    QTextDocument document;
    // QTextDocument parses the text as HTML, turning the references back into "<" and ">".
    document.setHtml(shown);
    QCOMPARE(document.toPlainText(), QStringLiteral("Zone <A>"));
}

// A click on a text link flashes it for a 100 ms timer and sends its paramidx once. Its highlight
// follows only the device's reply: "0x2" makes it current and "0x3" clears it, and neither reply
// is sent back.
void TestWTextLink::textLinkSendsOnceAndFollowsTheDevice()
{
    LinkRig rig(
        QStringLiteral("textlink"),
        Keys{{"x", "20"}, {"y", "20"}, {"width", "120"}, {"height", "40"}, {"text", "?"}, {"paramidx", "2"}},
        true);
    auto *link = qobject_cast<WTextLink *>(rig.widget);
    QVERIFY(link);
    QmlMessageGuard qmlMessages;
    auto *flash = rig.root->findChild<QObject *>(QStringLiteral("flashTimer"));
    QVERIFY(flash);
    QCOMPARE(flash->property("interval").toInt(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.root->property("flash").toBool(), patience());

    rig.click();
    QVERIFY(rig.root->property("flash").toBool());
    // The recording protocol reads the sent transform as an int, giving the paramidx, 2.
    QCOMPARE(rig.protocol.sent, QList<int>{2});
    QTRY_VERIFY_WITH_TIMEOUT(!rig.root->property("flash").toBool(), patience(5000));
    QCOMPARE(rig.protocol.sent.size(), 1);
    // The click alone does not highlight the link: the device's answer does.
    QVERIFY(rig.root->property("current").toInt() != 2);
    // The reply goes through the control's transform, as a device answer would.
    rig.reply(QStringLiteral("0x2"));
    QCOMPARE(link->getCurrent(), 2);
    QCOMPARE(rig.root->property("current").toInt(), 2);
    QVERIFY(rig.root->property("isCurrent").toBool());
    rig.reply(QStringLiteral("0x3"));
    QVERIFY(!rig.root->property("isCurrent").toBool());
    // Nothing went back.
    QCOMPARE(rig.protocol.sent.size(), 1);
    QCOMPARE(qmlMessages.problems(), QStringList());
}

VANTOR_TEST_MAIN(TestWTextLink)
#include "tst_WTextLink.moc"
