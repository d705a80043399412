/*
 * Exercises WDialer end to end: DialerRig builds one dialer control with PVKDProtocol on a
 * RecordingInterface and a real QML item. Tests feed device replies through the protocol and then
 * read back the dialer's state, status text, timers, QML item properties and the set commands
 * written. reply() polls whatever query the transform has armed and answers it with a GA line
 * through readData. Keypad and panel actions are emitted as WDialer signals or invoked by name on
 * the widget or its QML root. DialerPeriods and TranslationInstalled hold process-wide settings
 * only for their scope, and a fresh QmlMessageGuard per test makes cleanup fail on any QML
 * message. Most tests reply IDLE first, so the dialer leaves its startup state before the case
 * under test.
 */
#include "FakeHardwareNode.h"
#include "ObjectCount.h"
#include "Patience.h"
#include "QmlMessageGuard.h"
#include "RecordingInterface.h"
#include "RewritingTranslator.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Model/MModel.h"
#include "Protocol/PVKDProtocol.h"
#include "Transforms/TTransform.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WDialer.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using Keys = QList<QPair<QString, QString>>;

// One dialer control as a panel builds it: a telephone block labelled
// "Telephone" with the processor protocol on a recording transport, a "text"
// transform with structure 8, and a real QmlDialer.qml item from the factory.
class DialerRig
{
public:
    // The call type lands in the block's callType attribute. Extra keys are appended after the
    // default geometry, so they are processed after it and a repeated key is handed to
    // processWidget a second time. The steps run in a fixed sequence: block attributes and
    // terminateAttributes, then widget keys and terminateWidget, then init, and only then the
    // widget lookup.
    explicit DialerRig(const QString &callType = QStringLiteral("PSTN"), const Keys &keys = Keys())
        : node(QStringLiteral("Telephone"))
    {
        // The scene's container owns the factory. Pointing the delegate singleton at it lets
        // control->init() build the QmlDialer item through it. The destructor detaches it again
        // before the next rig installs its own.
        auto *factory = new WWidgetFactory;
        factory->setContext(scene.engine()->rootContext());
        factory->setParent(scene.container());
        WDelegate::instance()->setFactory(factory);

        // The transport starts online. The offline tests switch it with setStatus(false) to play a
        // device that no longer answers.
        transport.setStatus(true);
        protocol.setInterface(&transport);
        node.setProtocol(&protocol);
        control = std::make_unique<CControl>();
        control->setNode(&node);
        control->setTitle(QStringLiteral("Dialer"));
        control->setType(QStringLiteral("Dialer"));
        QString block = QStringLiteral("text");
        attribute(block, QStringLiteral("transform"), QStringLiteral("text"));
        attribute(block, QStringLiteral("struct"), QStringLiteral("8"));
        attribute(block, QStringLiteral("index1"), QStringLiteral("0"));
        attribute(block, QStringLiteral("callType"), callType);
        control->terminateAttributes(block);

        // The widget keyword ties processWidget, terminateWidget and findWidget to the same widget
        // entry.
        QString keyword = QStringLiteral("dialer");
        // Default geometry of 10,10 at 180 by 363. keysAndColours reads x and height back, and the
        // scale test starts from these numbers.
        Keys all{{"x", "10"}, {"y", "10"}, {"width", "180"}, {"height", "363"}};
        all += keys;
        for (const auto &entry : all) {
            QString key = entry.first;
            control->processWidget(keyword, key, entry.second);
        }
        control->terminateWidget(keyword);
        control->init();
        // qobject_cast leaves dialer null if the widget is missing or of another type, and root
        // stays null with it. Tests that need them check with QVERIFY.
        dialer = qobject_cast<WDialer *>(control->findWidget(keyword));
        if (dialer)
            root = qobject_cast<QQuickItem *>(dialer->getWidget());
        // Anything written during construction is dropped, so every count or comparison of writes
        // only sees traffic the test itself caused. startsUpQuietly relies on this when it expects
        // zero writes.
        transport.writes.clear();
    }

    // The control goes first, while the delegate still has its factory and the node, protocol and
    // transport it uses are alive. Flushing DeferredDelete then destroys objects queued with
    // deleteLater before the scene member is torn down, so they don't outlive the engine.
    ~DialerRig()
    {
        control.reset();
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every block attribute passes through here, so the block name and key reach processAttributes
    // as plain local strings.
    void attribute(QString &block, const QString &key, const QString &value)
    {
        QString name = key;
        control->processAttributes(block, name, value);
    }

    // The control owns the transform. Tests read its armed query index and its poll rate through
    // it.
    TTransform *transform() const { return control->getTransform(); }

    // The device answers the query the widget has armed now: the poll goes
    // out through the protocol and the reply comes back through it.
    void reply(const QString &value)
    {
        // The index is read before the poll goes out because the answer must name the query that
        // was asked. At startup the armed query is QueryState, and the poll and answer carry index
        // 1, for example GA"Telephone">0>1=IDLE. The caller-ID query goes out as index 2.
        const int which = transform()->getQueryIndex2();
        // receive() writes the poll to the transport; startsUpQuietly sees it as the last write,
        // GA"Telephone">0>1 with a CR.
        protocol.receive(transform());
        const QString line = QStringLiteral("GA\"Telephone\">0>%1=%2\r").arg(which).arg(value);
        // The reply is parsed exactly as bytes from the device would be. The value is inserted
        // unquoted, so tests pass quotes themselves when a case needs them.
        protocol.readData(line.toUtf8(), QString());
    }

    // Written set commands, without their CR.
    QList<QByteArray> sent() const
    {
        // GA polls are left out, so a test compares only the commands a key press or request
        // caused.
        QList<QByteArray> commands;
        for (const RecordingInterface::Write &write : transport.writes) {
            // A missing trailing CR is tolerated, and the command is then kept whole.
            if (write.bytes.startsWith("MA"))
                commands.append(write.bytes.chopped(write.bytes.endsWith('\r') ? 1 : 0));
        }
        return commands;
    }

    void type(const QString &digits)
    {
        // Each character becomes its own digit signal, as separate key presses would. The dialer's
        // filter therefore sees one character at a time.
        for (const QChar c : digits)
            emit dialer->digit(QString(c));
    }

    // Searches the visual item tree from the widget's root item. A null root or a missing name
    // gives null.
    QQuickItem *item(const char *name) const { return findItem(root, QLatin1String(name)); }

    // Repeater delegates are child items without being child objects.
    static QQuickItem *findItem(QQuickItem *item, const QString &name)
    {
        // Null guard so the search can start from a root that was never found.
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        // Depth-first and pre-order: the item itself, then each child subtree in childItems()
        // order. The first match wins, which is why collectItems exists for names used more than
        // once.
        const auto children = item->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    // Looks up the QTimer by objectName among the dialer's QObject children. A missing name gives
    // null, and the tests dereference the result directly.
    QTimer *timer(const char *name) const { return dialer->findChild<QTimer *>(QLatin1String(name)); }

    // Members are destroyed in reverse order: the protocol goes before the transport it writes to,
    // and the scene goes last, after everything built into it.
    WidgetScene scene;
    FakeHardwareNode node;
    RecordingInterface transport;
    PVKDProtocol protocol;
    std::unique_ptr<CControl> control;
    // Non-owning. The widget belongs to the control and is gone once the control is reset.
    WDialer *dialer = nullptr;
    QQuickItem *root = nullptr;
};

// The rewriting translation installed for as long as it lives, when asked for.
class TranslationInstalled
{
public:
    // The choice is made at run time, so one data-driven test can run both untranslated and
    // translated rows with the same code.
    explicit TranslationInstalled(bool install) : m_installed(install)
    {
        if (m_installed)
            QCoreApplication::installTranslator(&m_translator);
    }
    // Removal mirrors installation. Copying is deleted so that two objects never try to remove the
    // same translator.
    ~TranslationInstalled()
    {
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
    }
    TranslationInstalled(const TranslationInstalled &) = delete;
    TranslationInstalled &operator=(const TranslationInstalled &) = delete;

private:
    // The translator is a member, so its address stays fixed for as long as it is installed.
    RewritingTranslator m_translator;
    bool m_installed;
};

// The items of a name under an item, visual children included.
void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (!item)
        return;
    if (item->objectName() == name)
        found.append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectItems(child, name, found);
}

// Dialers built while it lives take the given periods; the product's own
// come back when it ends, a failed test included.
class DialerPeriods
{
public:
    // Periods are given as {callEndedMs, statusMs}: {300, 400} sets the call-ended timer to 300 ms
    // and the status timer to 400 ms. Only dialers built after this point take them.
    explicit DialerPeriods(const WDialer::Periods &periods) { WDialer::setDefaultPeriods(periods); }
    // An empty Periods puts back the product's values. The destructor also runs when a QCOMPARE
    // returns early, so a failed test can't leave shortened periods for the next one.
    ~DialerPeriods() { WDialer::setDefaultPeriods({}); }
    DialerPeriods(const DialerPeriods &) = delete;
    DialerPeriods &operator=(const DialerPeriods &) = delete;
};

// "Call Ended" for a tenth of a second: a test waits for its end without
// sitting out the real two seconds, which periodsAreTheDialersOwn pins.
constexpr int ShortCallEndedMs = 100;

// Whether the next two polls both ask: the fast rate asks on every visit.
bool pollsFast(TTransform *transform)
{
    // Both calls count as visits, so calling this helper moves the transform's poll schedule on by
    // two.
    transform->isTimeToPoll();
    return transform->isTimeToPoll();
}

} // namespace

class TestWDialer : public QObject
{
    Q_OBJECT

private slots:
    // A new guard per test, so messages from one test are never blamed on another.
    void init() { m_guard = std::make_unique<QmlMessageGuard>(); }
    void cleanup()
    {
        // Deletes queued with deleteLater are carried out first, so messages QML prints while
        // items are destroyed are caught before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Fails with every collected problem, one per line, rather than only the first.
        QVERIFY2(m_guard->problems().isEmpty(), qPrintable(m_guard->problems().join(QLatin1Char('\n'))));
        m_guard.reset();
    }

    // The dialer's periods are constants of the product; a test may shorten
    // them for the dialers it builds, and they come back unchanged.
    void periodsAreTheDialersOwn()
    {
        // Pins the product's own periods in milliseconds: 1000 for the call timer, 2000 for call
        // ended, 5000 for status and 490 for caller ID. Other tests shorten two of them, and this
        // test proves the defaults they leave behind.
        QCOMPARE(WDialer::CallTimerMs, 1000);
        QCOMPARE(WDialer::CallEndedTimerMs, 2000);
        QCOMPARE(WDialer::StatusTimerMs, 5000);
        QCOMPARE(WDialer::CallerIdTimerMs, 490);
        QCOMPARE(WDialer::defaultPeriods().callEndedMs, WDialer::CallEndedTimerMs);
        QCOMPARE(WDialer::defaultPeriods().statusMs, WDialer::StatusTimerMs);
        {
            // A dialer built with no override takes the constants for all four timers.
            DialerRig rig;
            QCOMPARE(rig.timer("callTimer")->interval(), WDialer::CallTimerMs);
            QCOMPARE(rig.timer("callEndedTimer")->interval(), WDialer::CallEndedTimerMs);
            QCOMPARE(rig.timer("statusTimer")->interval(), WDialer::StatusTimerMs);
            QCOMPARE(rig.timer("callerIdTimer")->interval(), WDialer::CallerIdTimerMs);
        }
        {
            // Only the call-ended and status timers follow the override. The call timer and
            // caller-ID timer keep their constants.
            DialerPeriods shortened({300, 400});
            DialerRig rig;
            QCOMPARE(rig.timer("callEndedTimer")->interval(), 300);
            QCOMPARE(rig.timer("statusTimer")->interval(), 400);
            QCOMPARE(rig.timer("callTimer")->interval(), WDialer::CallTimerMs);
            QCOMPARE(rig.timer("callerIdTimer")->interval(), WDialer::CallerIdTimerMs);
        }
        // Built after the override's scope has ended: the defaults are back.
        DialerRig rig;
        QCOMPARE(rig.timer("callEndedTimer")->interval(), WDialer::CallEndedTimerMs);
        QCOMPARE(rig.timer("statusTimer")->interval(), WDialer::StatusTimerMs);
    }

    void startsUpQuietly()
    {
        DialerRig rig;
        QVERIFY(rig.dialer);
        // Before any answer the dialer is in Startup, shows "---", has the state query armed and
        // keeps the configured call type.
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_Startup);
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("---"));
        QCOMPARE(rig.transform()->getQueryIndex2(), int(WDialer::QueryState));
        QCOMPARE(rig.dialer->getCallType(), QStringLiteral("PSTN"));
        // The control's first query asks for the call state.
        QCOMPARE(rig.transport.writes.size(), 0);
        // The first poll goes out only when the reply is driven, and it asks the state query.
        rig.reply(QStringLiteral("\"IDLE\""));
        QCOMPARE(rig.transport.writes.last().bytes, QByteArray("GA\"Telephone\">0>1\r"));
        // Startup to IDLE: no "Call Ended".
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_HangUp);
        QCOMPARE(rig.dialer->getStatusText(), QString());
        QVERIFY(!rig.timer("callEndedTimer")->isActive());
        QVERIFY(rig.timer("statusTimer")->isActive());
    }

    // One row per state word. The columns are the state it must give, the status text, whether
    // hold is flagged, and whether polling runs at the fast rate. Fast polling belongs to the
    // ringing and dialing states. HangUp, Active, Busy, Hold and unknown words poll slowly. Words
    // with and without surrounding quotes are both accepted.
    void stateWords_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("fast");

        QTest::newRow("HANGUP") << "HANGUP" << int(WDialer::State_HangUp) << "" << false << false;
        QTest::newRow("ACTIVE") << "ACTIVE" << int(WDialer::State_Active) << "00:00" << false << false;
        QTest::newRow("quoted INCOMING")
            << "\"INCOMING\"" << int(WDialer::State_Incoming) << "Incoming" << false << true;
        QTest::newRow("ACTIVE_INCOMING") << "ACTIVE_INCOMING" << int(WDialer::State_ActiveIncoming)
                                         << "Active + Incoming" << false << true;
        QTest::newRow("OUTGOING") << "OUTGOING" << int(WDialer::State_Outgoing) << "Dialing" << false << true;
        QTest::newRow("RINGBACK") << "RINGBACK" << int(WDialer::State_RingBack) << "Dialing" << false << true;
        QTest::newRow("BUSY") << "BUSY" << int(WDialer::State_Busy) << "Busy" << false << false;
        QTest::newRow("DIALING") << "DIALING" << int(WDialer::State_Dialing) << "Dialing" << false << true;
        QTest::newRow("DIALTONE") << "DIALTONE" << int(WDialer::State_DialTone) << "Dialing" << false << true;
        QTest::newRow("HOLD") << "\"HOLD\"" << int(WDialer::State_Hold) << "Hold" << true << false;
        // Neither an unknown word nor a lowercase known word is an error. Both fall into
        // State_OTHER with an empty status.
        QTest::newRow("unknown word") << "TRANSFER" << int(WDialer::State_OTHER) << "" << false << false;
        QTest::newRow("words are case-sensitive")
            << "idle" << int(WDialer::State_OTHER) << "" << false << false;
    }

    void stateWords()
    {
        QFETCH(QString, reply);
        QFETCH(int, state);
        QFETCH(QString, status);
        QFETCH(bool, hold);
        QFETCH(bool, fast);

        DialerRig rig;
        // Leaving Startup first makes every row a transition out of HangUp, the way a live device
        // reports.
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(reply);
        QCOMPARE(int(rig.dialer->getDialerState()), state);
        QCOMPARE(rig.dialer->getStatusText(), status);
        QCOMPARE(rig.dialer->getIsHoldActive(), hold);
        QCOMPARE(pollsFast(rig.transform()), fast);
        // Only an active call runs the call timer that drives the elapsed-time status.
        QCOMPARE(rig.timer("callTimer")->isActive(), state == WDialer::State_Active);
        // The two incoming states arm the caller-ID query at once and start its timer; every other
        // state keeps the state query armed.
        const bool asksCallerId = state == WDialer::State_Incoming || state == WDialer::State_ActiveIncoming;
        QCOMPARE(rig.transform()->getQueryIndex2(),
                 int(asksCallerId ? WDialer::QueryCallerId : WDialer::QueryState));
        QCOMPARE(rig.timer("callerIdTimer")->isActive(), asksCallerId);
    }

    // Two kinds of error reply: the quoted word ERROR and the protocol's own sync-error message.
    void errorsAreSignsOfLife_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("ERROR") << "\"ERROR\"";
        QTest::newRow("sync error") << PVKDProtocol::MessageSyncError;
    }

    void errorsAreSignsOfLife()
    {
        QFETCH(QString, reply);
        DialerRig rig;
        // The status timer is stopped by hand, so seeing it active afterwards proves the error
        // reply restarted it. State and status are left as BUSY set them.
        rig.reply(QStringLiteral("BUSY"));
        rig.timer("statusTimer")->stop();
        rig.reply(reply);
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_Busy);
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("Busy"));
        QVERIFY(rig.timer("statusTimer")->isActive());
    }

    // Formatting rules as the rows pin them. Three digits or fewer show as typed. Four to seven
    // get a dash after the third. Eight to ten put the first three in parentheses, so 55512345
    // becomes (555) 123-45. Eleven or more digits, or any star, pound or plus, show unformatted.
    void numberFormat_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("three digits") << "555"
                                      << "555";
        QTest::newRow("four digits") << "5551"
                                     << "555-1";
        QTest::newRow("seven digits") << "5551234"
                                      << "555-1234";
        QTest::newRow("eight digits") << "55512345"
                                      << "(555) 123-45";
        QTest::newRow("ten digits") << "5551234567"
                                    << "(555) 123-4567";
        QTest::newRow("eleven digits") << "15551234567"
                                       << "15551234567";
        QTest::newRow("star") << "555*12"
                              << "555*12";
        QTest::newRow("pound") << "5551#"
                               << "5551#";
        QTest::newRow("plus") << "+4912345"
                              << "+4912345";
    }

    void numberFormat()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QCOMPARE(WDialer::formatNumber(number), shown);
    }

    // Below an hour the text is mm:ss; from 3600 s on it is h:mm:ss with no upper limit on hours.
    // 3725 s is 1 h 2 min 5 s, giving 1:02:05, and 90061 s is 25 h 1 min 1 s, giving 25:01:01.
    void callTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("65 s") << qint64(65) << "01:05";
        QTest::newRow("last minute") << qint64(3599) << "59:59";
        QTest::newRow("one hour") << qint64(3600) << "1:00:00";
        QTest::newRow("3725 s") << qint64(3725) << "1:02:05";
        QTest::newRow("a day") << qint64(90061) << "25:01:01";
    }

    void callTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(WDialer::formatCallTime(seconds), text);
    }

    void keypadEditsTheNumber()
    {
        DialerRig rig;
        rig.reply(QStringLiteral("IDLE"));
        rig.type(QStringLiteral("55512"));
        // The number is kept raw, and the display text is the formatted form: 55512 shows as
        // 555-12.
        QCOMPARE(rig.dialer->getDisplayText(), QStringLiteral("555-12"));
        emit rig.dialer->backspace();
        QCOMPARE(rig.dialer->getDisplayText(), QStringLiteral("555-1"));
        rig.type(QStringLiteral("2345678"));
        // Eleven digits after appending 2345678 to 5551, so the display falls back to the raw
        // number.
        QCOMPARE(rig.dialer->getDisplayText(), QStringLiteral("55512345678"));

        // Only what a keypad can type goes in.
        for (const char *key : {"A", "12", "", "-", "\"", "\r", ";"})
            emit rig.dialer->digit(QString::fromLatin1(key));
        QCOMPARE(rig.dialer->getNumber(), QStringLiteral("55512345678"));
        // Plus comes only from a held key; a plain digit "+" is not accepted as a tone either (see
        // the requests rows). Star and pound may be tapped.
        emit rig.dialer->digitHeld(QStringLiteral("+"));
        emit rig.dialer->digit(QStringLiteral("*"));
        emit rig.dialer->digit(QStringLiteral("#"));
        QCOMPARE(rig.dialer->getNumber(), QStringLiteral("55512345678+*#"));

        // At most 64 characters.
        rig.type(QString(80, QLatin1Char('9')));
        QCOMPARE(rig.dialer->getNumber().size(), WDialer::MaxNumberLength);

        // A held backspace clears the whole number and its display in one step.
        emit rig.dialer->backspaceHeld();
        QCOMPARE(rig.dialer->getNumber(), QString());
        QCOMPARE(rig.dialer->getDisplayText(), QString());
        // Editing on its own, in any amount, writes no set command.
        QVERIFY(rig.sent().isEmpty());
    }

    // Expected commands per request, after a number 5551234 is typed and the given state is
    // reached. Dialing sends >2 with the quoted number, ending sends >3, accepting >4, hold >6,
    // and tones and the flash go as >1= followed by the key or "!". An empty list means the
    // request must write nothing in that state.
    void requests_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QList<QByteArray>>("sent");
        using Sent = QList<QByteArray>;

        QTest::newRow("call from idle") << "IDLE"
                                        << "callOrEnd" << Sent{"MA \"Telephone\">2=\"5551234\""};
        QTest::newRow("call on dial tone") << "DIALTONE"
                                           << "callOrEnd" << Sent{"MA \"Telephone\">2=\"5551234\""};
        QTest::newRow("call in an unknown state") << "TRANSFER"
                                                  << "callOrEnd" << Sent{"MA \"Telephone\">2=\"5551234\""};
        // callOrEnd(true) comes from the separate call key. Even during an active call it never
        // ends the call.
        QTest::newRow("alternate call never ends") << "ACTIVE"
                                                   << "callOrEnd true" << Sent{};
        QTest::newRow("end during a call") << "ACTIVE"
                                           << "callOrEnd" << Sent{"MA \"Telephone\">3"};
        QTest::newRow("end while ringing back") << "RINGBACK"
                                                << "callOrEnd" << Sent{"MA \"Telephone\">3"};
        QTest::newRow("end") << "IDLE"
                             << "end" << Sent{"MA \"Telephone\">3"};
        QTest::newRow("decline and stay") << "ACTIVE_INCOMING"
                                          << "declineAndStayActive" << Sent{"MA \"Telephone\">3"};
        QTest::newRow("accept") << "INCOMING"
                                << "accept" << Sent{"MA \"Telephone\">4"};
        QTest::newRow("end and accept") << "ACTIVE_INCOMING"
                                        << "endAndAccept" << Sent{"MA \"Telephone\">4"};
        // Hold and accept write two commands, hold first.
        QTest::newRow("hold and accept")
            << "ACTIVE_INCOMING"
            << "holdAndAccept" << Sent{"MA \"Telephone\">6", "MA \"Telephone\">4"};
        QTest::newRow("hold") << "ACTIVE"
                              << "hold" << Sent{"MA \"Telephone\">6"};
        QTest::newRow("hold when not active") << "RINGBACK"
                                              << "hold" << Sent{};
        QTest::newRow("tone during a call") << "ACTIVE"
                                            << "digit 7" << Sent{"MA \"Telephone\">1=7"};
        QTest::newRow("tone on dial tone") << "DIALTONE"
                                           << "digit #" << Sent{"MA \"Telephone\">1=#"};
        // Plus has no tone, so a digit "+" during a call writes nothing.
        QTest::newRow("no plus tone") << "ACTIVE"
                                      << "digit +" << Sent{};
        QTest::newRow("digit while idle") << "IDLE"
                                          << "digit 7" << Sent{};
        QTest::newRow("digit while busy") << "BUSY"
                                          << "digit 7" << Sent{};
        QTest::newRow("flash") << "ACTIVE"
                               << "addCallOrFlash" << Sent{"MA \"Telephone\">1=!"};
        QTest::newRow("flash answers a waiting call") << "ACTIVE_INCOMING"
                                                      << "addCallOrFlash" << Sent{"MA \"Telephone\">1=!"};
        QTest::newRow("no flash while idle") << "IDLE"
                                             << "addCallOrFlash" << Sent{};
        QTest::newRow("directory") << "IDLE"
                                   << "directory" << Sent{};
        QTest::newRow("seven held five seconds") << "ACTIVE"
                                                 << "digitHeldFiveSeconds" << Sent{};
    }

    void requests()
    {
        QFETCH(QString, state);
        QFETCH(QString, request);
        QFETCH(QList<QByteArray>, sent);

        DialerRig rig;
        // The number is typed while idle, then the row's state is reached. Writes are cleared so
        // only the request's own traffic remains.
        rig.reply(QStringLiteral("IDLE"));
        rig.type(QStringLiteral("5551234"));
        rig.reply(state);
        rig.transport.writes.clear();

        WDialer *d = rig.dialer;
        if (request == QLatin1String("callOrEnd"))
            emit d->callOrEnd(false);
        else if (request == QLatin1String("callOrEnd true"))
            emit d->callOrEnd(true);
        else if (request.startsWith(QLatin1String("digit ")))
            emit d->digit(request.mid(6));
        else if (request == QLatin1String("digitHeldFiveSeconds"))
            emit d->digitHeldFiveSeconds(QStringLiteral("7"));
        else
            QVERIFY(QMetaObject::invokeMethod(d, request.toLatin1().constData()));
        QCOMPARE(rig.sent(), sent);

        // Set commands of the telephone block wait up to a second.
        for (const RecordingInterface::Write &write : rig.transport.writes) {
            QVERIFY(write.bytes.endsWith('\r'));
            QCOMPARE(write.timeout, PVKDProtocol::DialerTimeoutMs);
        }
    }

    void callEndsAndRedials()
    {
        // Call-ended shortened to ShortCallEndedMs so the QTRY below waits only briefly; status
        // keeps its real period.
        DialerPeriods periods({ShortCallEndedMs, WDialer::StatusTimerMs});
        DialerRig rig;
        rig.reply(QStringLiteral("IDLE"));
        rig.type(QStringLiteral("5551234"));
        emit rig.dialer->callOrEnd(false);
        // The number is remembered as last dialled when the call is placed, before the device
        // confirms anything.
        QCOMPARE(rig.dialer->getLastDialled(), QStringLiteral("5551234"));
        rig.reply(QStringLiteral("OUTGOING"));
        rig.reply(QStringLiteral("ACTIVE"));
        // Placed by us: no caller ID to ask for.
        QCOMPARE(rig.dialer->getIdString(), QString());
        QVERIFY(!rig.timer("callerIdTimer")->isActive());
        // An active outgoing call polls at the slow rate, with the state query only.
        QVERIFY(!pollsFast(rig.transform()));
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("00:00"));

        // ACTIVE to IDLE is the end of a call: "Call Ended" shows, the display is cleared and the
        // call-ended timer runs. A Startup to IDLE change does none of this.
        rig.reply(QStringLiteral("IDLE"));
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("Call Ended"));
        QCOMPARE(rig.dialer->getDisplayText(), QString());
        QVERIFY(rig.timer("callEndedTimer")->isActive());
        // The call key does nothing while "Call Ended" shows.
        rig.transport.writes.clear();
        emit rig.dialer->callOrEnd(false);
        QVERIFY(rig.sent().isEmpty());
        // After the call-ended period the status empties, and the number is still empty for the
        // redial below.
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialer->getStatusText(), QString(), patience());
        QCOMPARE(rig.dialer->getNumber(), QString());

        // An empty number brings the last one back; the next press dials it.
        emit rig.dialer->callOrEnd(false);
        QVERIFY(rig.sent().isEmpty());
        QCOMPARE(rig.dialer->getDisplayText(), QStringLiteral("555-1234"));
        emit rig.dialer->callOrEnd(false);
        QCOMPARE(rig.sent(), QList<QByteArray>{"MA \"Telephone\">2=\"5551234\""});
    }

    // One row per caller-ID reply, each run untranslated and again with the rewriting translator,
    // prefixed "translated, ". For PSTN the reply is split on "&": the part before the first "&"
    // is not shown, the second part is the number and everything after the second "&" is the name,
    // so "Smith & Sons" stays whole. Surrounding quotes are removed. An empty name or the word
    // UNKNOWN leaves the caller unnamed and the query keeps running. VoIP takes the whole text as
    // the id and shows no number.
    void callerId_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("callType");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("stillAsking");

        // "UNKNOWN" in the id column is the mark of a caller without a name,
        // shown translated; every other id is the caller's own text.
        const struct
        {
            const char *name;
            const char *callType;
            const char *reply;
            const char *id;
            const char *shown;
            bool stillAsking;
        } rows[] = {
            {"analog, name with &", "PSTN", "\"12140000&5551234&Smith & Sons\"", "Smith & Sons", "555-1234",
             false},
            {"analog, ten digits", "PSTN", "01&5551234567&Jane", "Jane", "(555) 123-4567", false},
            {"analog, no name yet", "PSTN", "01&5551234&", "UNKNOWN", "555-1234", true},
            {"analog, nothing", "PSTN", "\"\"", "UNKNOWN", "", true},
            {"analog, the device names no caller", "PSTN", "01&5551234&UNKNOWN", "UNKNOWN", "555-1234", true},
            {"analog, name with <", "PSTN", "01&5551234&Jane <Doe>", "Jane <Doe>", "555-1234", false},
            {"analog, name like a translated mark", "PSTN", "01&5551234&<UNKNOWN>", "<UNKNOWN>", "555-1234",
             false},
            {"VoIP takes the whole text", "VoIP", "\"Jane Doe <5551234>\"", "Jane Doe <5551234>", "", false},
            {"VoIP, number alone", "VoIP", "<5551234>", "<5551234>", "", false},
            {"markup stays text", "VoIP", "<b>Jane</b>", "<b>Jane</b>", "", false},
        };
        // Running every row both ways proves the unknown mark is compared as a value and not as
        // shown text: "<UNKNOWN>" from the device is a real name even while the translation shows
        // the mark that way.
        for (const bool translated : {false, true}) {
            for (const auto &row : rows) {
                QTest::addRow("%s%s", translated ? "translated, " : "", row.name)
                    << translated << row.callType << row.reply << row.id << row.shown << row.stillAsking;
            }
        }
    }

    void callerId()
    {
        QFETCH(bool, translated);
        QFETCH(QString, callType);
        QFETCH(QString, reply);
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QFETCH(bool, stillAsking);

        TranslationInstalled translation(translated);
        // With the rewriting translator installed the mark reads <UNKNOWN>; an UNKNOWN in the id
        // column is swapped for whichever form applies.
        const QString unknown = translated ? QStringLiteral("<UNKNOWN>") : QStringLiteral("UNKNOWN");
        if (id == QLatin1String("UNKNOWN"))
            id = unknown;

        DialerRig rig(callType);
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(QStringLiteral("INCOMING"));
        // Before any caller-ID answer the id shows the unknown mark.
        QCOMPARE(rig.dialer->getIdString(), unknown);
        rig.transport.writes.clear();
        rig.reply(reply);
        // The caller ID is always polled, never subscribed.
        QCOMPARE(rig.transport.writes.first().bytes, QByteArray("GA\"Telephone\">0>2\r"));
        QCOMPARE(rig.dialer->getIdString(), id);
        QCOMPARE(rig.dialer->getDisplayText(), shown);
        QCOMPARE(rig.timer("callerIdTimer")->isActive(), stillAsking);
        // Once answered, the armed query goes back to the state; the timer alone decides whether
        // it is armed again.
        QCOMPARE(rig.transform()->getQueryIndex2(), int(WDialer::QueryState));

        // Every line that shows the caller shows the text as it came, as plain text.
        QList<QQuickItem *> lines;
        // The caller appears in two incomingLine items and in firstLine. The two incoming lines
        // show the id, firstLine shows the formatted number, and all three use PlainText, so
        // markup such as <b> stays literal text.
        collectItems(rig.root, QStringLiteral("incomingLine"), lines);
        QCOMPARE(lines.size(), 2);
        lines.prepend(rig.item("firstLine"));
        const QStringList texts{id, id, shown};
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY(lines.at(i));
            QCOMPARE(lines.at(i)->property("text").toString(), texts.at(i));
            QCOMPARE(lines.at(i)->property("textFormat").toInt(), int(Qt::PlainText));
        }

        // Accepted: a caller without a name is still asked for, a named one is not.
        rig.reply(QStringLiteral("ACTIVE"));
        QCOMPARE(pollsFast(rig.transform()), stillAsking);
        QCOMPARE(rig.transform()->getQueryIndex2(),
                 int(stillAsking ? WDialer::QueryCallerId : WDialer::QueryState));
        QCOMPARE(rig.dialer->getIdString(), id);
    }

    // A call through its states, its failures and back, with every text the
    // dialer translates rewritten: from the start, or switched on mid-call.
    void callInATranslation_data()
    {
        QTest::addColumn<bool>("fromTheStart");
        QTest::newRow("translated from the start") << true;
        QTest::newRow("translated during the call") << false;
    }

    void callInATranslation()
    {
        QFETCH(bool, fromTheStart);

        // A model is attached so that the status timeout can report a lost device;
        // statusCheckNeedsAModel shows that nothing happens without one.
        MModel model;
        std::unique_ptr<TranslationInstalled> translation;
        if (fromTheStart)
            translation = std::make_unique<TranslationInstalled>(true);
        DialerPeriods periods({ShortCallEndedMs, WDialer::StatusTimerMs});
        DialerRig rig;
        rig.control->setModel(&model);
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(QStringLiteral("INCOMING"));
        rig.reply(QStringLiteral("01&5551234&"));
        // In the second row the translator arrives only after the caller's number, and the same
        // translated texts are expected from here on as in the first row.
        if (!translation)
            translation = std::make_unique<TranslationInstalled>(true);

        // No name yet: the accepted call keeps asking for it.
        rig.reply(QStringLiteral("ACTIVE"));
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("<UNKNOWN>"));
        QVERIFY(pollsFast(rig.transform()));
        QCOMPARE(rig.transform()->getQueryIndex2(), int(WDialer::QueryCallerId));
        QVERIFY(rig.timer("callerIdTimer")->isActive());
        // A name arriving later during the call ends the asking and stops the caller-ID timer.
        rig.reply(QStringLiteral("01&5551234&Alice"));
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("Alice"));
        QVERIFY(!rig.timer("callerIdTimer")->isActive());

        // A second call waits; the flash exchanges the callers.
        rig.reply(QStringLiteral("ACTIVE_INCOMING"));
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("<Active + Incoming>"));
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("<UNKNOWN>"));
        rig.reply(QStringLiteral("01&5559876&Bob"));
        rig.reply(QStringLiteral("ACTIVE"));
        // With both callers known, each flash swaps the shown caller: Alice first, then Bob.
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("Alice"));
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("Bob"));

        // The device's sync error is a sign of life; a word that only looks
        // like its translation is no call state the dialer knows.
        rig.timer("statusTimer")->stop();
        rig.reply(PVKDProtocol::MessageSyncError);
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_Active);
        QVERIFY(rig.timer("statusTimer")->isActive());
        // A word equal to the translated form of the sync error is not recognised, and the state
        // becomes OTHER.
        rig.reply(QStringLiteral("<SYNC_ERROR>"));
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_OTHER);

        // The device goes out of reach, and comes back.
        rig.reply(QStringLiteral("ACTIVE"));
        rig.transport.setStatus(false);
        // The status slot is called directly instead of waiting for the five-second period. With a
        // model attached and the transport offline, the dialer hangs up and shows No Connection.
        QVERIFY(QMetaObject::invokeMethod(rig.dialer, "onStatusUpdateTimeout"));
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_HangUp);
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("<No Connection>"));
        rig.transport.setStatus(true);
        rig.reply(QStringLiteral("BUSY"));
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("<Busy>"));
        rig.reply(QStringLiteral("IDLE"));
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("<Call Ended>"));

        // Flashes without a waiting call: the saved pair, then the conference.
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialer->getStatusText(), QString(), patience());
        rig.type(QStringLiteral("5551234"));
        rig.reply(QStringLiteral("ACTIVE"));
        // No call is waiting: after two flashes the id shows the conference mark, and a third
        // flash keeps it while still sending the flash command.
        emit rig.dialer->addCallOrFlash();
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("<CONFERENCE>"));
        rig.transport.writes.clear();
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("<CONFERENCE>"));
        QCOMPARE(rig.sent(), QList<QByteArray>{"MA \"Telephone\">1=!"});
    }

    // Each round answers the caller-ID query with no name, which arms the state query again. The
    // toggle slot is then called by hand and may arm caller ID once more. Rounds are counted until
    // the caller-ID timer stops, and it must stop after MaxCallerIdRounds plus one rearms. The
    // loop bound of 60 keeps the test finite even if the timer never stops.
    void callerIdIsAskedAgainForAtMost41Rounds()
    {
        DialerRig rig;
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(QStringLiteral("INCOMING"));
        int rearmed = 0;
        for (int i = 0; i < 60; ++i) {
            rig.reply(QStringLiteral("01&5551234&"));
            QCOMPARE(rig.transform()->getQueryIndex2(), int(WDialer::QueryState));
            QVERIFY(QMetaObject::invokeMethod(rig.dialer, "onQueryTypeToggleTimerTimeout"));
            if (rig.transform()->getQueryIndex2() == WDialer::QueryCallerId)
                ++rearmed;
            if (!rig.timer("callerIdTimer")->isActive())
                break;
        }
        QCOMPARE(rearmed, WDialer::MaxCallerIdRounds + 1);
        QVERIFY(!rig.timer("callerIdTimer")->isActive());

        // A name ends the asking at once.
        rig.reply(QStringLiteral("01&5551234&"));
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(QStringLiteral("INCOMING"));
        QVERIFY(rig.timer("callerIdTimer")->isActive());
        rig.reply(QStringLiteral("01&5551234&Jane"));
        QVERIFY(!rig.timer("callerIdTimer")->isActive());
        // Once a name is known, the toggle slot no longer arms caller ID.
        QVERIFY(QMetaObject::invokeMethod(rig.dialer, "onQueryTypeToggleTimerTimeout"));
        QCOMPARE(rig.transform()->getQueryIndex2(), int(WDialer::QueryState));
    }

    void activeWithUnknownCallerKeepsAsking()
    {
        DialerRig rig;
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(QStringLiteral("INCOMING"));
        rig.reply(QStringLiteral("01&5551234&"));
        rig.reply(QStringLiteral("ACTIVE"));
        // Accepting while the caller is unnamed keeps the fast rate and the caller-ID query until
        // a name comes.
        QVERIFY(pollsFast(rig.transform()));
        QCOMPARE(rig.transform()->getQueryIndex2(), int(WDialer::QueryCallerId));
        rig.reply(QStringLiteral("01&5551234&Jane"));
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("Jane"));
        QVERIFY(!rig.timer("callerIdTimer")->isActive());
    }

    void flashSwapsCallers()
    {
        DialerRig rig;
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(QStringLiteral("INCOMING"));
        rig.reply(QStringLiteral("01&5551234&Alice"));
        rig.reply(QStringLiteral("ACTIVE"));
        rig.reply(QStringLiteral("ACTIVE_INCOMING"));
        // A waiting call starts unnamed, untranslated here, even though the first caller was
        // named; Bob's answer then fills it in.
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("UNKNOWN"));
        rig.reply(QStringLiteral("01&5559876&Bob"));
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("Bob"));
        rig.reply(QStringLiteral("ACTIVE"));

        // Each flash swaps both the id and the displayed number between the two callers, and each
        // sends one flash command.
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("Alice"));
        QCOMPARE(rig.dialer->getDisplayText(), QStringLiteral("555-1234"));
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("Bob"));
        QCOMPARE(rig.dialer->getDisplayText(), QStringLiteral("555-9876"));
        QCOMPARE(rig.sent(), (QList<QByteArray>{"MA \"Telephone\">1=!", "MA \"Telephone\">1=!"}));
    }

    void flashWithoutWaitingCallShowsConference()
    {
        DialerRig rig;
        rig.reply(QStringLiteral("IDLE"));
        rig.type(QStringLiteral("5551234"));
        rig.reply(QStringLiteral("ACTIVE"));
        // With no waiting call, the first flash shows an empty id and the second the conference
        // mark; three flashes make three commands.
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QString());
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("CONFERENCE"));
        emit rig.dialer->addCallOrFlash();
        QCOMPARE(rig.dialer->getIdString(), QStringLiteral("CONFERENCE"));
        QCOMPARE(rig.sent().size(), 3);
    }

    void offlineDeviceShowsNoConnection()
    {
        // The model lets the status timeout act, and a 200 ms status period makes the QTRY wait
        // short.
        MModel model;
        // A status time of a fifth of a second: the real one is pinned above.
        DialerPeriods periods({WDialer::CallEndedTimerMs, 200});
        DialerRig rig;
        rig.control->setModel(&model);
        rig.transport.setStatus(false);
        rig.transport.writes.clear();
        // Nothing answers: "No Connection" after the status time.
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialer->getStatusText(), QStringLiteral("No Connection"), patience());
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_HangUp);
        // The keypad still edits; nothing reaches the transport.
        rig.type(QStringLiteral("5551234"));
        emit rig.dialer->callOrEnd(false);
        emit rig.dialer->end();
        QVERIFY(rig.transport.writes.isEmpty());
        // The status timer keeps running, so the dialer keeps checking for the device.
        QVERIFY(rig.timer("statusTimer")->isActive());

        // Back online: the next state reply restores the state's status.
        rig.transport.setStatus(true);
        // The first state reply after the device returns replaces No Connection with that state's
        // own status.
        rig.reply(QStringLiteral("BUSY"));
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("Busy"));
    }

    void statusCheckNeedsAModel()
    {
        DialerRig rig;
        rig.transport.setStatus(false);
        QVERIFY(QMetaObject::invokeMethod(rig.dialer, "onStatusUpdateTimeout"));
        // Without a model the timeout changes nothing, even with the transport offline.
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_Startup);
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("---"));
    }

    void lostDeviceDuringACall()
    {
        MModel model;
        DialerRig rig;
        rig.control->setModel(&model);
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(QStringLiteral("ACTIVE"));
        rig.transport.setStatus(false);
        QVERIFY(QMetaObject::invokeMethod(rig.dialer, "onStatusUpdateTimeout"));
        // Losing the device mid-call hangs up, starts the call-ended timer and stops the call
        // timer that counts elapsed time.
        QCOMPARE(rig.dialer->getDialerState(), WDialer::State_HangUp);
        QCOMPARE(rig.dialer->getStatusText(), QStringLiteral("No Connection"));
        QVERIFY(rig.timer("callEndedTimer")->isActive());
        QVERIFY(!rig.timer("callTimer")->isActive());
    }

    void keysAndColours()
    {
        // QTest::ignoreMessage keeps the expected warning from counting as a test failure. The
        // guard still records it, which is why it is checked and then cleared before cleanup.
        QTest::ignoreMessage(QtWarningMsg, "WDialer: unknown colour Purple - the keypad is drawn in black");
        // An unknown colour name falls back to black with one warning. Colour parts are taken
        // modulo 256, so a blue of 300 becomes 44, written here as quint8(300).
        // alwaysShowCallAndEnd 1 reads as true and id 7 as 7. The default geometry still applies
        // because these keys only add to it.
        DialerRig rig(QStringLiteral("PSTN"), Keys{{"primaryColor", "Purple"},
                                                   {"secondaryColorRed", "10"},
                                                   {"secondaryColorGreen", "20"},
                                                   {"secondaryColorBlue", "300"},
                                                   {"alwaysShowCallAndEnd", "1"},
                                                   {"id", "7"}});
        QVERIFY(rig.dialer);
        QCOMPARE(rig.dialer->getPrimaryColor(), QStringLiteral("black"));
        QCOMPARE(rig.root->property("primaryColor").value<QColor>(), QColor("#000000"));
        QCOMPARE(rig.dialer->getSecondaryColor(), QColor(10, 20, quint8(300), 255));
        QVERIFY(rig.dialer->getAlwaysShowCallAndEnd());
        QCOMPARE(rig.dialer->getID(), 7u);
        QCOMPARE(rig.root->property("x").toReal(), 10.0);
        QCOMPARE(rig.root->property("height").toReal(), 363.0);
        // One warning, and nothing else.
        QCOMPARE(m_guard->problems().size(), 1);
        QVERIFY(m_guard->contains(QStringLiteral("WDialer: unknown colour Purple")));
        m_guard->clear();

        // A known colour name is kept as given, drives the root's primaryColor and picks the key
        // images from the relative folder named after the colour.
        DialerRig pink(QStringLiteral("PSTN"), Keys{{"primaryColor", "pink"}});
        QCOMPARE(pink.dialer->getPrimaryColor(), QStringLiteral("pink"));
        QCOMPARE(pink.root->property("primaryColor").value<QColor>(), QColor("#E91E63"));
        auto *seven = pink.item("key_7");
        QVERIFY(seven);
        QCOMPARE(seven->property("imageNormal").toString(),
                 QStringLiteral("../../images/dialer/pink/7_normal.png"));
    }

    // Seven colours, ten keys and two press states give 140 per-colour paths, plus four images
    // shared by all colours: 144 rows in all, each a Qt resource path.
    void keyImagesAreBuiltIn_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *colour : {"black", "blue", "green", "pink", "red", "white", "yellow"}) {
            for (const char *key :
                 {"0", "5", "9", "asterisk", "pound", "backspace", "hold", "resume", "flash", "add"}) {
                for (const char *state : {"normal", "pressed"}) {
                    const QString path =
                        QStringLiteral(":/images/dialer/%1/%2_%3.png").arg(colour, key, state);
                    QTest::newRow(qPrintable(path)) << path;
                }
            }
        }
        for (const char *common : {"call", "end_call", "accept", "decline"}) {
            const QString path = QStringLiteral(":/images/dialer/%1.png").arg(common);
            QTest::newRow(qPrintable(path)) << path;
        }
    }

    void keyImagesAreBuiltIn()
    {
        QFETCH(QString, path);
        // Loaded straight from the resource system; a missing or unreadable file gives a null
        // image and the path is printed on failure.
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QVERIFY(image.hasAlphaChannel());
        QVERIFY(image.width() >= 64);
    }

    // The visible column lists space-separated tokens, matched one by one against the items
    // checked below. PSTN shows a flash key during a call, VoIP shows hold and add.
    // alwaysShowCallAndEnd adds the alternate key on PSTN, puts end_call on the main key and has
    // no effect on VoIP.
    void keypadFollowsTheState_data()
    {
        QTest::addColumn<QString>("callType");
        QTest::addColumn<bool>("callAndEnd");
        QTest::addColumn<QString>("state");
        // Visible: hold, add or flash, alternate call, placeholder, incoming panel.
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("callImage");

        QTest::newRow("PSTN idle") << "PSTN" << false << "IDLE"
                                   << "placeholder"
                                   << "call.png";
        QTest::newRow("PSTN active") << "PSTN" << false << "ACTIVE"
                                     << "placeholder flash"
                                     << "end_call.png";
        QTest::newRow("PSTN call and end, idle") << "PSTN" << true << "IDLE"
                                                 << "alternate"
                                                 << "end_call.png";
        QTest::newRow("VoIP idle") << "VoIP" << false << "IDLE"
                                   << "placeholder"
                                   << "call.png";
        QTest::newRow("VoIP active") << "VoIP" << false << "ACTIVE"
                                     << "hold add"
                                     << "end_call.png";
        QTest::newRow("VoIP ignores call and end") << "VoIP" << true << "ACTIVE"
                                                   << "hold add"
                                                   << "end_call.png";
        QTest::newRow("incoming") << "VoIP" << false << "INCOMING"
                                  << "placeholder incoming"
                                  << "end_call.png";
        QTest::newRow("waiting call") << "PSTN" << false << "ACTIVE_INCOMING"
                                      << "placeholder incoming"
                                      << "end_call.png";
        QTest::newRow("unknown word edits") << "PSTN" << false << "TRANSFER"
                                            << "placeholder"
                                            << "call.png";
    }

    void keypadFollowsTheState()
    {
        QFETCH(QString, callType);
        QFETCH(bool, callAndEnd);
        QFETCH(QString, state);
        QFETCH(QString, visible);
        QFETCH(QString, callImage);

        DialerRig rig(callType, Keys{{"alwaysShowCallAndEnd", callAndEnd ? "1" : "0"}});
        rig.reply(QStringLiteral("IDLE"));
        rig.reply(state);
        const QStringList shown = visible.split(QLatin1Char(' '));
        auto isShown = [&](const char *name) {
            QQuickItem *item = rig.item(name);
            return item && item->isVisible();
        };
        // QQuickItem::isVisible reports effective visibility, which includes ancestors, so the
        // root is made visible first.
        rig.root->setVisible(true);
        QCOMPARE(isShown("key_hold"), shown.contains(QStringLiteral("hold")));
        QCOMPARE(isShown("key_addOrFlash"),
                 shown.contains(QStringLiteral("flash")) || shown.contains(QStringLiteral("add")));
        QCOMPARE(isShown("key_alternateCall"), shown.contains(QStringLiteral("alternate")));
        QCOMPARE(isShown("holdPlaceholder"), shown.contains(QStringLiteral("placeholder")));
        QCOMPARE(isShown("incomingPanel"), shown.contains(QStringLiteral("incoming")));
        // The incoming panel dims the keypad to 0.3 opacity; otherwise the keypad is fully opaque.
        QCOMPARE(rig.item("keypad")->opacity(), shown.contains(QStringLiteral("incoming")) ? 0.3 : 1.0);
        // A shown add-or-flash key must carry the picture for its role: flash_normal on PSTN,
        // add_normal on VoIP.
        if (shown.contains(QStringLiteral("flash")) || shown.contains(QStringLiteral("add")))
            QVERIFY(rig.item("key_addOrFlash")
                        ->property("imageNormal")
                        .toString()
                        .contains(visible.contains(QStringLiteral("flash")) ? QStringLiteral("flash_normal")
                                                                            : QStringLiteral("add_normal")));
        QVERIFY(rig.item("key_callOrEnd")->property("imageNormal").toString().endsWith(callImage));
        // Only VoIP shows a decline key on the incoming panel.
        QCOMPARE(isShown("key_decline"), shown.contains(QStringLiteral("incoming")) && callType == "VoIP");

        // The backspace key shows only while a number is being edited.
        rig.type(QStringLiteral("12"));
        // The backspace key appears only in the states where the keypad edits the number, here
        // IDLE and an unknown word, and only once digits are typed.
        const bool editing = state == QLatin1String("IDLE") || state == QLatin1String("TRANSFER");
        QCOMPARE(isShown("key_backspace"), editing);
    }

    // Panel keys are QML functions on the root item. accept during a waiting call sends the flash,
    // not >4, and with alwaysShowCallAndEnd the main key ends even while idle.
    void panelKeysRaiseTheirRequests_data()
    {
        QTest::addColumn<bool>("callAndEnd");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("accept a call") << false << "INCOMING"
                                       << "acceptPressed" << QByteArray("MA \"Telephone\">4");
        QTest::newRow("accept a waiting call by flash")
            << false << "ACTIVE_INCOMING"
            << "acceptPressed" << QByteArray("MA \"Telephone\">1=!");
        QTest::newRow("call key dials") << false << "IDLE"
                                        << "callOrEndPressed" << QByteArray("MA \"Telephone\">2=\"5551234\"");
        QTest::newRow("call and end: the main key ends")
            << true << "IDLE"
            << "callOrEndPressed" << QByteArray("MA \"Telephone\">3");
    }

    void panelKeysRaiseTheirRequests()
    {
        QFETCH(bool, callAndEnd);
        QFETCH(QString, state);
        QFETCH(QString, function);
        QFETCH(QByteArray, sent);

        DialerRig rig(QStringLiteral("PSTN"), Keys{{"alwaysShowCallAndEnd", callAndEnd ? "1" : "0"}});
        rig.reply(QStringLiteral("IDLE"));
        rig.type(QStringLiteral("5551234"));
        rig.reply(state);
        rig.transport.writes.clear();
        // Calls the QML function by name on the root item; a missing function makes invokeMethod
        // return false.
        QVERIFY(QMetaObject::invokeMethod(rig.root, function.toLatin1().constData()));
        QCOMPARE(rig.sent(), QList<QByteArray>{sent});
    }

    // A panel may hold hundreds of dialers: a key of the keypad, which shows
    // a picture alone, makes no texts and no state machine of its own. A
    // whole dialer (its control, widget, item and nineteen keys) keeps
    // fewer than 600 objects alive.
    void dialerKeepsFewObjects()
    {
        // The rig lives only inside the block, so objects are counted while the whole dialer
        // exists; the limit is checked after it is gone.
        int alive = 0;
        {
            ObjectCount count;
            DialerRig rig;
            QVERIFY(rig.root);
            alive = count.alive();
        }
        QVERIFY2(alive < 600, qPrintable(QStringLiteral("%1 objects").arg(alive)));
        DialerRig rig;
        auto *five = rig.item("key_5");
        QVERIFY(five);
        // A picture-only key makes no texts.
        const auto items = five->findChildren<QQuickItem *>();
        QCOMPARE(std::count_if(items.cbegin(), items.cend(),
                               [](const QQuickItem *item) { return item->inherits("QQuickText"); }),
                 0);
    }

    void scaleAndOffsetKeepTheProportions()
    {
        DialerRig rig;
        QSignalSpy corrections(rig.dialer, &WDialer::aspectRatioCorrectionActivationChanged);
        // Scaling the 10,10 180 by 363 widget by 2 gives position 5,20 and size 360 by 726.
        // Aspect-ratio correction switches on, and the change signal fires twice.
        rig.dialer->scale(2.0f, false);
        QCOMPARE(rig.root->property("x").toReal(), 5.0);
        QCOMPARE(rig.root->property("y").toReal(), 20.0);
        QCOMPARE(rig.root->property("width").toReal(), 360.0);
        QCOMPARE(rig.root->property("height").toReal(), 726.0);
        QVERIFY(rig.dialer->getIsAspectRatioCorrectionActive());
        QCOMPARE(corrections.count(), 2);
        // The keys follow the new size (the height came last); the widget
        // item takes the proportions.
        QCOMPARE(rig.root->property("buttonWidth").toReal(), 118.5);
        // The widget item's size is built from the key sizes plus spacing: three keys wide plus 6
        // and six keys high plus 15.
        QCOMPARE(rig.dialer->width(), 3 * 118.5 + 6);
        QCOMPARE(rig.dialer->height(), 6 * 118.0 + 15);

        // The offset is added to the scaled position, 5+3 and 20+4, and aspect-ratio correction
        // stays on.
        rig.dialer->offset(QPointF(3, 4));
        QCOMPARE(rig.root->property("x").toReal(), 8.0);
        QCOMPARE(rig.root->property("y").toReal(), 24.0);
        QVERIFY(rig.dialer->getIsAspectRatioCorrectionActive());
    }

private:
    // Created in init() and checked and reset in cleanup(), so it covers exactly one test
    // function.
    std::unique_ptr<QmlMessageGuard> m_guard;
};

// TestWDialer is declared in this .cpp, so the moc output for its Q_OBJECT is included straight
// after the main.
VANTOR_TEST_MAIN(TestWDialer)
#include "tst_WDialer.moc"
