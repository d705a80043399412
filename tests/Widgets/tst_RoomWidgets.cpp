// The room tile, the combined-rooms list and the combo selector from their
// real QML files, bound to the nodes of a room-combining group.

#include "CostlyTexts.h"
#include "EventMarkers.h"
#include "QmlMessageGuard.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Hardware/HChassis.h"
#include "Hardware/HNodeFactory.h"
#include "Hardware/HRCGroup.h"
#include "Hardware/HRCGroupInfo.h"
#include "Hardware/HRCRoom.h"
#include "Hardware/HRoot.h"
#include "Hardware/RCCombo.h"
#include "Hardware/RCGroup.h"
#include "Protocol/PProtocol.h"
#include "Transforms/TPassThrough.h"
#include "Widgets/WActiveCombo.h"
#include "Widgets/WComboSelection.h"
#include "Widgets/WRoomSelection.h"

#include <QApplication>
#include <QColor>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

// A protocol that records the command texts handed to it.
class CommandRecorder : public PProtocol
{
public:
    bool send(TTransform *transform) override
    {
        QString text;
        transform->getData(text);
        sent.append(text);
        return accept;
    }
    QString getProtocolName() override { return QStringLiteral("Commands"); }

    QStringList sent;
    bool accept = true;
};

// A chassis whose book holds rooms 1..count of group 1 ("Hall-One", ...),
// with the group node and its rooms.
struct Rooms
{
    explicit Rooms(int count)
    {
        static const QStringList names = {"One", "Two", "Three", "Four", "Five"};
        root.addNode(chassis);
        for (int room = 1; room <= count; ++room)
            chassis->getRCGroupInfo()->addRoom(room, "Hall-" + names.value(room - 1), 1, RoomType_Combiner,
                                               100 + room, {});
        group->setID("1");
        chassis->addNode(group);
        group->addRCRooms(&factory, false);
    }

    HRCRoom *room(int number) const { return qobject_cast<HRCRoom *>(group->getNode(number - 1)); }
    HRCGroupInfo *book() const { return chassis->getRCGroupInfo(); }

    HRoot root;
    HChassis *chassis = new HChassis;
    HRCGroup *group = new HRCGroup;
    HNodeFactory factory;
};

template <typename Widget> Widget *make(WidgetScene &scene, const QString &keyword)
{
    auto *widget = qobject_cast<Widget *>(scene.create(keyword));
    if (widget)
        widget->setType(keyword);
    return widget;
}

// The visual descendants of an item (list delegates are no QObject children).
void descendants(QQuickItem *item, QList<QQuickItem *> &items)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        items << child;
        descendants(child, items);
    }
}

void give(WWidget *widget, const QString &key, const QString &value)
{
    QString name = key;
    widget->process(name, value);
}

// Group 1 of room 1 ("Hall-One"), which combines, and room 2 (`second`),
// which may only join room 3, with a tile for each: room 1 alone is the
// selected combination 0, so room 2 cannot join it.
struct RefusedJoin
{
    RefusedJoin(WidgetScene &scene, const QString &second)
    {
        root.addNode(chassis);
        HRCGroupInfo *book = chassis->getRCGroupInfo();
        book->addRoom(1, "Hall-One", 1, RoomType_Combiner, 101, {});
        book->addRoom(2, second, 1, RoomType_Router, 102, {3});
        group->setID("1");
        chassis->addNode(group);
        group->addRCRooms(&factory, false);
        book->setCombosFromGRCResponse("GRC 1,\r");
        group->setSelectedComboIndex(0);
        for (int i = 0; i < 2; ++i) {
            auto *tile = make<WRoomSelection>(scene, "roomselector");
            give(tile, "polygon", "0,0 50,0 50,50 0,50");
            tile->setNode(group->getNode(i));
            tiles << tile;
        }
    }

    HRoot root;
    HChassis *chassis = new HChassis;
    HRCGroup *group = new HRCGroup;
    HNodeFactory factory;
    QList<WRoomSelection *> tiles;
};

// An item that draws a text as a Text item does (its line box fills the
// item), and counts how often its text is read: each read is one look at it.
class TextProbe : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(qreal contentWidth READ width CONSTANT)
    Q_PROPERTY(qreal contentHeight READ height CONSTANT)
    Q_PROPERTY(qreal leftPadding READ none CONSTANT)
    Q_PROPERTY(qreal topPadding READ none CONSTANT)
    Q_PROPERTY(qreal rightPadding READ none CONSTANT)
    Q_PROPERTY(qreal bottomPadding READ none CONSTANT)
    Q_PROPERTY(int effectiveHorizontalAlignment READ left CONSTANT)
    Q_PROPERTY(int verticalAlignment READ top CONSTANT)

public:
    TextProbe(QQuickItem *parent, const QRectF &box) : QQuickItem(parent)
    {
        setPosition(box.topLeft());
        setSize(box.size());
    }
    QString text() const
    {
        ++reads;
        return QStringLiteral("Hall");
    }
    qreal none() const { return 0; }
    int left() const { return Qt::AlignLeft; }
    int top() const { return Qt::AlignTop; }

    mutable int reads = 0;
};

// A combination selector's plate at `box` (the height given).
QQuickItem *plateAt(WidgetScene &scene, const QRectF &box)
{
    auto *selector = make<WComboSelection>(scene, "comboselector");
    if (!selector)
        return nullptr;
    give(selector, "x", QString::number(box.x()));
    give(selector, "y", QString::number(box.y()));
    give(selector, "width", QString::number(box.width()));
    give(selector, "height", QString::number(box.height()));
    return qobject_cast<QQuickItem *>(selector->getWidget());
}

} // namespace

class RoomWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void tileShowsWhetherTheRoomIsCombined()
    {
        QmlMessageGuard guard;
        WidgetScene scene;
        Rooms rooms(4);
        auto *tile = make<WRoomSelection>(scene, "roomselector");
        QVERIFY(tile);
        auto *root = qobject_cast<QQuickItem *>(tile->getWidget());
        QVERIFY(root);
        QCOMPARE(tile->getSelectedOpacity(), 0.3f);
        give(tile, "selectedOpacity", "0.7");
        give(tile, "polygon", "3,3 93,3 93,63 3,63");
        QCOMPARE(tile->getSelectedOpacity(), 0.7f);
        QCOMPARE(tile->getUnselectedOpacity(), 0.3f);
        QString fieldColor = QStringLiteral("fieldcolor");
        QVERIFY(tile->process(fieldColor, "red")); // taken, no effect
        QCOMPARE(tile->getVertices().size(), 4);

        tile->setNode(rooms.room(3));
        QVERIFY(!tile->isSelected());
        rooms.group->setQueryResponse("GRC 1,[3,4]\r");
        QTRY_VERIFY_WITH_TIMEOUT(tile->isSelected(), patience());
        QCOMPARE(tile->getColor(), QString("crimson"));
        rooms.group->setQueryResponse("GRC 1,\r");
        QTRY_VERIFY_WITH_TIMEOUT(!tile->isSelected(), patience());

        // A room without a group answers "purple": shown as selected.
        HRCRoom orphan;
        tile->setNode(&orphan);
        tile->setState();
        QVERIFY(tile->isSelected());
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join('\n')));
    }

    // Two tiles of one room: one click sends one command; a command that
    // cannot be sent leaves the tiles as the device last reported.
    void twoTilesOfOneRoomSendOnce()
    {
        WidgetScene scene;
        Rooms rooms(4);
        CommandRecorder protocol;
        TPassThrough transform;
        QList<WRoomSelection *> tiles;
        for (int i = 0; i < 2; ++i) {
            auto *tile = make<WRoomSelection>(scene, "roomselector");
            QVERIFY(tile);
            give(tile, "polygon", "0,0 50,0 50,50 0,50");
            tile->setNode(rooms.room(4));
            tile->setTransform(&transform);
            tile->setProtocol(&protocol);
            tiles << tile;
        }
        auto *partner = make<WRoomSelection>(scene, "roomselector");
        give(partner, "polygon", "0,0 50,0 50,50 0,50");
        partner->setNode(rooms.room(3));
        partner->setTransform(&transform);
        partner->setProtocol(&protocol);

        // A press that counts tells its room at once.
        QSignalSpy clicks3(rooms.room(3), &HRCRoom::roomControlClicked);
        QSignalSpy clicks4(rooms.room(4), &HRCRoom::roomControlClicked);
        QVERIFY(partner->outputPressed(25, 25));
        QVERIFY(tiles.at(0)->outputPressed(25, 25));
        QTRY_COMPARE_WITH_TIMEOUT(protocol.sent, QStringList{"SRC 1,[3,4]\r"}, patience());
        QTRY_VERIFY_WITH_TIMEOUT(tiles.at(0)->isSelected() && tiles.at(1)->isSelected(), patience());
        // One click each; the command reaches both tiles of room 4 in one
        // delivery, and one of them sent it. (A second one would also show
        // before the next command, below.)
        QCOMPARE(clicks3.count() + clicks4.count(), 2);
        QCOMPARE(protocol.sent.size(), 1);

        // Outside the outline: nothing.
        QVERIFY(tiles.at(1)->outputPressed(80, 25));
        QCOMPARE(clicks4.count(), 1);
        QCOMPARE(protocol.sent.size(), 1);

        // The device confirmed [3,4]; room 4 leaves, but the command fails.
        rooms.group->setQueryResponse("GRC 1,[3,4]\r");
        protocol.accept = false;
        QTest::ignoreMessage(QtWarningMsg, "WRoomSelection: the room-combining command could not be sent");
        QVERIFY(tiles.at(1)->outputPressed(25, 25));
        QTRY_COMPARE_WITH_TIMEOUT(protocol.sent.size(), 2, patience());
        QCOMPARE(protocol.sent.last(), QString("SRC 1,3,4,S\r"));
        QCOMPARE(protocol.sent, (QStringList{"SRC 1,[3,4]\r", "SRC 1,3,4,S\r"}));
        // The click's colour and the restored state are posted to the tiles
        // by now; once delivered, the tiles show the device's last word.
        QVERIFY(waitPastPostedEvents());
        QVERIFY(tiles.at(0)->isSelected() && tiles.at(1)->isSelected());
        QCOMPARE(rooms.book()->getRCGroup(1)->getCombo(0)->getRoomList(), (QList<int>{3, 4}));
    }

    void refusedClickShowsAMessageOnce()
    {
        QmlMessageGuard guard;
        WidgetScene scene;
        RefusedJoin rooms(scene, "Hall-Two");
        const QList<WRoomSelection *> &tiles = rooms.tiles;
        auto *second = make<WRoomSelection>(scene, "roomselector");
        give(second, "polygon", "0,0 50,0 50,50 0,50");
        second->setNode(rooms.group->getNode(1));
        tiles.at(1)->setVisible(true);
        second->setVisible(true);
        QSignalSpy first(tiles.at(1), &WRoomSelection::roomCombineFailed);
        QSignalSpy other(second, &WRoomSelection::roomCombineFailed);

        QTest::ignoreMessage(QtWarningMsg,
                             "Room Combine Failure: Cannot add 'Hall-Two' to the selected combination.");
        tiles.at(0)->outputPressed(10, 10); // room 1 alone into combo 0
        tiles.at(1)->outputPressed(10, 10); // room 2 may only join room 3
        QTRY_COMPARE_WITH_TIMEOUT(first.count() + other.count(), 1, patience());
        const QList<QVariant> args = first.isEmpty() ? other.first() : first.first();
        QCOMPARE(args.at(0).toString(), QString("Cannot add 'Hall-Two' to the selected combination."));
        QVERIFY(!tiles.at(1)->isSelected());
        // The message shows on the tile, without a modal box.
        auto *message = qobject_cast<QQuickItem *>((first.isEmpty() ? second : tiles.at(1))->getWidget())
                            ->findChild<QQuickItem *>("failureMessage");
        QVERIFY(message);
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), patience());
        QVERIFY(guard.contains("Room Combine Failure"));
    }

    void combinedRoomNames()
    {
        QmlMessageGuard guard;
        WidgetScene scene(true); // lists lay out their entries in a window
        Rooms rooms(5);
        auto *list = make<WActiveCombo>(scene, "activeroomcombo");
        QVERIFY(list);
        give(list, "separator", ", ");
        give(list, "sideMargins", "6");
        QCOMPARE(list->getSeparator(), QString(", "));
        QCOMPARE(list->getSideMargins(), 6);
        list->setNode(rooms.room(3));
        QSignalSpy changes(list, &WActiveCombo::otherRoomNamesChanged);
        rooms.group->setQueryResponse("GRC 1,[1,3,5]\r");
        QTRY_COMPARE_WITH_TIMEOUT(list->getRoomNames(), (QList<QString>{"One", "Five"}), patience());
        QCOMPARE(list->getCount(), 2);
        rooms.group->setQueryResponse("GRC 1,[1,3,5]\r"); // the same names: no change
        QVERIFY(waitPastPostedEvents());                  // the list has taken the reply
        QCOMPARE(changes.count(), 1);

        // What the list shows, wide enough for both names.
        give(list, "width", "400");
        give(list, "height", "40");
        list->setVisible(true);
        scene.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window(), patience()));
        auto *view = qobject_cast<QQuickItem *>(list->getWidget())->findChild<QQuickItem *>("names");
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("count").toInt(), 2, patience());
        QStringList texts;
        for (int index = 0; index < 2; ++index) {
            QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry),
                                      Q_ARG(int, index));
            QVERIFY2(entry, qPrintable(QStringLiteral("%1 %2 %3")
                                           .arg(index)
                                           .arg(view->width())
                                           .arg(view->property("contentWidth").toDouble())));
            texts << entry->property("text").toString();
        }
        QCOMPARE(texts.join('|'), QString("Combined w/ One, |Five"));
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join('\n')));
    }

    // Room names and the separator come from the files: the list of combined
    // rooms shows each as its text item can lay it out, a costly one
    // shortened with one warning.
    void combinedRoomsShowNamesAsMeasured_data() { CostlyTexts::addRows(); }

    void combinedRoomsShowNamesAsMeasured()
    {
        QFETCH(QString, text);
        QFETCH(bool, costly);
        WidgetScene scene;
        HRoot root;
        auto *chassis = new HChassis;
        root.addNode(chassis);
        chassis->getRCGroupInfo()->addRoom(1, "Hall-One", 1, RoomType_Combiner, 101, {});
        chassis->getRCGroupInfo()->addRoom(2, "Hall-" + text, 1, RoomType_Combiner, 102, {});
        auto *group = new HRCGroup;
        group->setID("1");
        chassis->addNode(group);
        HNodeFactory factory;
        group->addRCRooms(&factory, false);
        auto *list = make<WActiveCombo>(scene, "activeroomcombo");
        QVERIFY(list);
        CostlyTexts::expectOneWarning("Combined rooms' separator", costly);
        give(list, "separator", text);
        QVERIFY(CostlyTexts::shownAsMeasured(list->getSeparator(), text, costly));
        CostlyTexts::expectOneWarning("Combined rooms", costly);
        list->setNode(group->getNode(0));
        group->setQueryResponse("GRC 1,[1,2]\r");
        QTRY_COMPARE_WITH_TIMEOUT(list->getCount(), 1, patience());
        QVERIFY(CostlyTexts::shownAsMeasured(list->getRoomNames().value(0), text, costly));
        group->setQueryResponse("GRC 1,[1,2]\r"); // the same rooms: measured once
        QVERIFY(waitPastPostedEvents());
    }

    // The failure message names the room: it shows as its text item can lay
    // it out, a costly one shortened with one warning.
    void combineFailureShowsTheNameAsMeasured_data() { CostlyTexts::addRows(); }

    void combineFailureShowsTheNameAsMeasured()
    {
        QFETCH(QString, text);
        QFETCH(bool, costly);
        WidgetScene scene;
        RefusedJoin rooms(scene, "Hall-" + text);
        const QList<WRoomSelection *> &tiles = rooms.tiles;
        QSignalSpy failures(tiles.at(1), &WRoomSelection::roomCombineFailed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Room Combine Failure: Cannot add "));
        CostlyTexts::expectOneWarning("Room Combine Failure", costly);
        tiles.at(0)->outputPressed(10, 10); // room 1 alone into combo 0
        tiles.at(1)->outputPressed(10, 10); // room 2 may only join room 3
        QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, patience());
        const QString message = "Cannot add 'Hall-" + text + "' to the selected combination.";
        QVERIFY(CostlyTexts::shownAsMeasured(failures.first().at(0).toString(), message, costly));
    }

    // The panel file's border keys draw the list's border; names that do not
    // fit show a scroll bar.
    void combinedRoomsListBorderAndScrollBar_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("combined");
        QTest::addColumn<QColor>("borderColor");
        QTest::addColumn<double>("borderWidth");
        QTest::addColumn<bool>("scrollBar");

        const QColor skin("#A8AAAD"); // the interface's border colour
        QTest::newRow("defaults, names fit")
            << QStringList{"width", "400"} << "[1,3]" << skin << 1.0 << false;
        QTest::newRow("border keys") << QStringList{"width",   "400",         "bordercolor",
                                                    "#ff8000", "borderwidth", "3"}
                                     << "[1,3]" << QColor("#ff8000") << 3.0 << false;
        QTest::newRow("no border") << QStringList{"width", "400", "borderwidth", "0"} << "[1,3]" << skin
                                   << 0.0 << false;
        QTest::newRow("names do not fit")
            << QStringList{"width", "120"} << "[1,2,3,4,5]" << skin << 1.0 << true;
    }

    void combinedRoomsListBorderAndScrollBar()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, combined);
        QFETCH(QColor, borderColor);
        QFETCH(double, borderWidth);
        QFETCH(bool, scrollBar);

        QmlMessageGuard guard;
        WidgetScene scene(true);
        Rooms rooms(5);
        auto *list = make<WActiveCombo>(scene, "activeroomcombo");
        QVERIFY(list);
        auto *root = qobject_cast<QQuickItem *>(list->getWidget());
        give(list, "separator", ", ");
        give(list, "height", "40");
        for (int i = 0; i + 1 < keys.size(); i += 2)
            give(list, keys.at(i), keys.at(i + 1));
        list->setNode(rooms.room(3));
        rooms.group->setQueryResponse(QStringLiteral("GRC 1,%1\r").arg(combined));
        QTRY_VERIFY_WITH_TIMEOUT(list->getCount() > 0, patience());
        list->setVisible(true);
        scene.window()->resize(500, 100);
        scene.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window(), patience()));

        QCOMPARE(QQmlProperty::read(root, "border.color").value<QColor>(), borderColor);
        QCOMPARE(QQmlProperty::read(root, "border.width").toDouble(), borderWidth);

        QList<QQuickItem *> items;
        descendants(root, items);
        QQuickItem *bar = nullptr;
        for (QQuickItem *item : qAsConst(items))
            bar = item->inherits("QQuickScrollBar") ? item : bar;
        QVERIFY(bar);
        auto *view = root->findChild<QQuickItem *>("names");
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("count").toInt(), list->getCount(), patience());
        // The scroll bar stays on exactly when the names are wider than the
        // list: not only while the list scrolls (it then fades out).
        enum Policy { AsNeeded, AlwaysOff, AlwaysOn };
        QCOMPARE(view->property("contentWidth").toDouble() > view->width(), scrollBar);
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("policy").toInt(), int(scrollBar ? AlwaysOn : AlwaysOff),
                                  patience());
        const auto handleShown = [bar] {
            auto *handle = bar->property("contentItem").value<QQuickItem *>();
            return bar->isVisible() && handle && handle->isVisible() && handle->opacity() > 0 &&
                   handle->width() > 0 && bar->property("size").toDouble() < 1.0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(handleShown(), scrollBar, patience());
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join('\n')));
    }

    void comboSelector()
    {
        QmlMessageGuard guard;
        WidgetScene scene;
        Rooms rooms(5);
        auto *selector = make<WComboSelection>(scene, "comboselector");
        QVERIFY(selector);
        // Without a node: the seven default colours, index 0, clicks do nothing.
        QCOMPARE(selector->getCount(), 7);
        QCOMPARE(selector->getSelectedIndex(), 0);
        selector->selectorClicked(3);
        QCOMPARE(selector->getSelectedIndex(), 0);

        selector->setNode(rooms.group);
        QCOMPARE(selector->getComboColors(), (QList<QString>{"crimson", "orange"}));
        QSignalSpy selections(selector, &WComboSelection::selectedIndexChanged);
        selector->selectorClicked(1);
        QCOMPARE(rooms.group->getSelectedComboIndex(), 1);
        QCOMPARE(selections.count(), 1);
        guard.clear();
        // Indexes from QML are checked against the group's combos.
        selector->selectorClicked(5);
        selector->selectorClicked(-1);
        QTest::ignoreMessage(QtWarningMsg, "WComboSelection: no combination 2");
        selector->setSelectedIndex(2);
        QCOMPARE(rooms.group->getSelectedComboIndex(), 1);
        selector->setSelectedIndex(0);
        QCOMPARE(rooms.group->getSelectedComboIndex(), 0);

        // Bound to a room: no swatch.
        selector->setNode(rooms.room(1));
        QCOMPARE(selector->getCount(), 0);
    }
    // A plate given less than 35 pixels grows to 35 where nothing stops it,
    // to a control beneath its given height, and to a text beside it that
    // reaches below its top (above such a text that starts within its given
    // height; never below its given height).
    void plateStopsAtWhatIsBeneath_data()
    {
        QTest::addColumn<QRectF>("beneath");
        QTest::addColumn<bool>("isText");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qreal>("height");
        // Given 10 instead, with a text at 120 drawn above its control beneath.
        QTest::addColumn<qreal>("shrunk");
        // The plate lies at 100,100, 200 wide, given 20.
        QTest::newRow("nothing") << QRectF() << false << true << 35.0 << 20.0;
        QTest::newRow("control far beneath") << QRectF(100, 150, 200, 20) << false << true << 35.0 << 20.0;
        QTest::newRow("control beneath") << QRectF(120, 130, 50, 20) << false << true << 30.0 << 20.0;
        QTest::newRow("control beside") << QRectF(300, 130, 50, 20) << false << true << 35.0 << 20.0;
        QTest::newRow("hidden control") << QRectF(120, 130, 50, 20) << false << false << 35.0 << 20.0;
        QTest::newRow("control within the given height")
            << QRectF(100, 105, 100, 10) << false << true << 35.0 << 20.0;
        QTest::newRow("text beneath") << QRectF(100, 128, 100, 16) << true << true << 28.0 << 20.0;
        QTest::newRow("text within the given height")
            << QRectF(150, 110, 100, 16) << true << true << 10.0 << 10.0;
        QTest::newRow("text from above the top") << QRectF(100, 90, 100, 16) << true << true << 20.0 << 10.0;
        QTest::newRow("text above the top") << QRectF(100, 70, 100, 16) << true << true << 35.0 << 20.0;
        QTest::newRow("text beside") << QRectF(40, 110, 60, 16) << true << true << 35.0 << 20.0;
        QTest::newRow("hidden text") << QRectF(100, 110, 100, 16) << true << false << 35.0 << 20.0;
    }

    void plateStopsAtWhatIsBeneath()
    {
        QFETCH(QRectF, beneath);
        QFETCH(bool, isText);
        QFETCH(bool, shown);
        QFETCH(qreal, height);
        QFETCH(qreal, shrunk);
        QmlMessageGuard guard;
        WidgetScene scene;
        if (!beneath.isEmpty()) {
            QQuickItem *item =
                isText ? new TextProbe(scene.container(), beneath) : new QQuickItem(scene.container());
            item->setPosition(beneath.topLeft());
            item->setSize(beneath.size());
            item->setVisible(shown);
        }
        QQuickItem *plate = plateAt(scene, QRectF(100, 100, 200, 20));
        QVERIFY(plate);
        QTRY_COMPARE_WITH_TIMEOUT(plate->height(), height, patience());
        // Settled: the next turns change nothing.
        QCoreApplication::processEvents();
        QCOMPARE(plate->height(), height);

        // The plate shrinks back to a given height above what stops it, and
        // stops above the text of a control beneath that is drawn above its top.
        auto *control = new QQuickItem(scene.container());
        control->setPosition(QPointF(100, 160));
        control->setSize(QSizeF(200, 40));
        new TextProbe(control, QRectF(10, -40, 100, 16)); // at 120 in the page
        plate->setHeight(10);
        QTRY_COMPARE_WITH_TIMEOUT(plate->height(), shrunk, patience());
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join('\n')));
    }

    // A page of plates, each with a text beneath it, moves: every plate looks
    // for its room once, and each text is looked at a fixed number of times
    // whatever the number of plates beside it (at most twice, for 40 plates
    // as for 80), not once for every plate.
    void platesLookAtEachNeighbourOnceALayout_data()
    {
        QTest::addColumn<int>("plates");
        QTest::newRow("40 plates") << 40;
        QTest::newRow("80 plates") << 80;
    }

    void platesLookAtEachNeighbourOnceALayout()
    {
        QFETCH(int, plates);
        QmlMessageGuard guard;
        WidgetScene scene;
        QList<QQuickItem *> shown;
        QList<TextProbe *> texts;
        for (int i = 0; i < plates; ++i) {
            const QRectF box((i % 2) * 100, (i / 2) * 100, 90, 20);
            shown << plateAt(scene, box);
            QVERIFY(shown.last());
            texts << new TextProbe(scene.container(), box.translated(0, 50));
        }
        const auto allOf = [&shown](qreal height) {
            return std::all_of(shown.cbegin(), shown.cend(),
                               [height](QQuickItem *plate) { return plate->height() == height; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allOf(35), patience());
        QCoreApplication::processEvents();
        for (TextProbe *text : std::as_const(texts))
            text->reads = 0;

        // The page moves down a pixel, its texts then 30 below their plates.
        for (int i = 0; i < plates; ++i) {
            texts[i]->setY(shown[i]->y() + 31);
            shown[i]->setY(shown[i]->y() + 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allOf(30), patience());
        QCoreApplication::processEvents();
        int most = 0;
        for (const TextProbe *text : std::as_const(texts))
            most = qMax(most, text->reads);
        QVERIFY2(most <= 2,
                 qPrintable(
                     QStringLiteral("a text beside %1 plates was looked at %2 times").arg(plates).arg(most)));
        QVERIFY2(guard.problems().isEmpty(), qPrintable(guard.problems().join('\n')));
    }
};

VANTOR_TEST_MAIN(RoomWidgetsTest)
#include "tst_RoomWidgets.moc"
