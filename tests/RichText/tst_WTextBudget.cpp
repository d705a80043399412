// Texts that widgets show in place of their panel file's texts ("*LABEL*"
// replaced by the label of the control's hardware node) are measured as they
// are shown, and weighed where they are shown: the panel reader never sees
// them. What they weigh beyond their file texts shares one room for the
// whole panel (32,768 characters); a text that finds none is shown cut to
// its file text's length, as plain text, and the panel is told once.
#include "FakeHardwareNode.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "RichText/WTextBounds.h"
#include "RichText/WTextBudget.h"
#include "Widgets/WWidget.h"

#include <QApplication>
#include <QQuickItem>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The room that the substituted texts of one panel share, in characters.
constexpr int Room = 32768;

// The warning of a text shown as plain text, and of the room used up.
const QRegularExpression PlainWarning(QStringLiteral("^Widget text: the text .* - shown as plain text$"));
const QRegularExpression NoRoomWarning(
    QStringLiteral("^Widget text: the panel's texts made of node labels and captions weigh more than .*"));

// Widgets of one keyword from their QML file, each held by a control bound
// to a node of the same label.
struct Widgets
{
    Widgets(const QString &keyword, const QString &nodeLabel, int count) : node(nodeLabel)
    {
        for (int i = 0; i < count; ++i) {
            controls.push_back(std::make_unique<CControl>());
            controls.back()->setNode(&node);
            WWidget *widget = scene.create(keyword);
            if (!widget)
                return;
            widget->setParent(controls.back().get());
            widget->setType(keyword);
            made.append(widget);
        }
    }

    FakeHardwareNode node;
    std::vector<std::unique_ptr<CControl>> controls;
    WidgetScene scene;
    QList<WWidget *> made;
};

} // namespace

class TestWTextBudget : public QObject
{
    Q_OBJECT

private slots:
    void substitutedTextsAreWeighedAsShown_data();
    void substitutedTextsAreWeighedAsShown();
    void textsRefusedForTheirShapeWeighTheirLength_data();
    void textsRefusedForTheirShapeWeighTheirLength();
    void aReplacedPanelKeepsItsBookingsToItself();
};

// A text too costly to lay out shows shortened: it weighs no more than a
// plain text of its length, so that a panel the weight admits with plain
// texts opens with such texts too (shortened), rather than being refused.
void TestWTextBudget::textsRefusedForTheirShapeWeighTheirLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");

    QTest::newRow("letter and digit of two directions")
        << QString::fromUtf16(u"\u05d01").repeated(2048) << int(WTextPictures::Plain);
    QTest::newRow("Arabic digits") << QString::fromUtf16(u"a\u0660").repeated(2048)
                                   << int(WTextPictures::Plain);
    QTest::newRow("explicit embeddings")
        << QString::fromUtf16(u"a\u202eb\u202c").repeated(1024) << int(WTextPictures::Plain);
    QTest::newRow("marks beyond the basic plane")
        << QStringLiteral("a") + QString::fromUcs4(U"\U000E0100").repeated(2047) << int(WTextPictures::Plain);
    QTest::newRow("very large glyphs")
        << QStringLiteral("<span style='font-size:2000pt'>%1</span>").arg(QString(4000, QLatin1Char('x')))
        << int(WTextPictures::Rich);
}

void TestWTextBudget::textsRefusedForTheirShapeWeighTheirLength()
{
    QFETCH(QString, text);
    QFETCH(int, format);
    const auto shown = WTextPictures::Format(format);
    QVERIFY2(!WTextBounds::measure(text, WTextPictures::showsMarkup(shown, text)).refusal().isEmpty(),
             "the row's text must be too costly to show whole");
    QCOMPARE(WTextBudget::shownWeight(text, shown), qint64(text.size()));
}

void TestWTextBudget::substitutedTextsAreWeighedAsShown_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("nodeLabel");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("whole");     // what a widget with room shows
    QTest::addColumn<QString>("cut");       // what the others show
    QTest::addColumn<bool>("plainWarning"); // the whole text is shortened too

    const QString letters(4000, QLatin1Char('w'));
    // Each within the bounds of one shown text: 8 of them fill the room.
    QTest::newRow("labels of a node labelled with 4,000 letters")
        << "label"
        << "text"
        << "text" << letters << 20 << letters << "wwwwwww" << false;
    // Of what styled text knows: a caption is shown as the application
    // wrote it again, here as it stands.
    const QString span = QStringLiteral("<font color=\"#c00000\">%1</font>").arg(QString(2000, 'w'));
    QTest::newRow("button captions of a node labelled with markup")
        << "button"
        << "ontext"
        << "onText" << span << 40 << span << "wwwwwww" << false;
    QTest::newRow("meter titles of a node labelled with 4,000 letters")
        << "meter"
        << "text"
        << "text" << letters << 20 << letters << "wwwwwww" << false;
    // Beyond the bounds of one shown text: shortened as it is shown, and
    // weighing what its widget holds.
    const QString tooLong(20000, QLatin1Char('w'));
    QTest::newRow("labels of a node labelled with 20,000 letters")
        << "label"
        << "text"
        << "text" << tooLong << 3 << QString(256, 'w') + QChar(0x2026) << "wwwwwww" << true;
}

void TestWTextBudget::substitutedTextsAreWeighedAsShown()
{
    QFETCH(QString, keyword);
    QFETCH(QString, key);
    QFETCH(QString, property);
    QFETCH(QString, nodeLabel);
    QFETCH(int, count);
    QFETCH(QString, whole);
    QFETCH(QString, cut);
    QFETCH(bool, plainWarning);
    if (plainWarning)
        QTest::ignoreMessage(QtWarningMsg, PlainWarning);
    QTest::ignoreMessage(QtWarningMsg, NoRoomWarning);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    Widgets widgets(keyword, nodeLabel, count);
    QCOMPARE(widgets.made.size(), count);
    int shownWhole = 0;
    for (WWidget *widget : widgets.made) {
        QString name = key;
        widget->process(name, QStringLiteral("*LABEL*"));
        const QString shown = widget->getWidget()->property(property.toLatin1().constData()).toString();
        if (shown == whole) {
            // Shown whole only while the room lasts: none after a cut one.
            QCOMPARE(shownWhole, int(widgets.made.indexOf(widget)));
            ++shownWhole;
        } else {
            QCOMPARE(shown, cut);
        }
    }
    QVERIFY(shownWhole >= 1);
    QVERIFY2(shownWhole < count, "every substituted text shown whole: nothing bounds the panel's texts");
    QVERIFY(qint64(shownWhole) * (nodeLabel.size() - 7) <= Room);
    QVERIFY(qint64(shownWhole + 1) * (nodeLabel.size() - 7) > Room / 2);
}

// The widgets of a panel that another replaces go by deferred deletion,
// after the next panel is read: what they booked stays in their panel's
// room, and giving it back leaves the next panel's room as it is.
void TestWTextBudget::aReplacedPanelKeepsItsBookingsToItself()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const QString letters(4000, QLatin1Char('w'));
    auto showAll = [&letters](const Widgets &widgets) {
        for (WWidget *widget : widgets.made) {
            QString name = QStringLiteral("text");
            widget->process(name, QStringLiteral("*LABEL*"));
            if (widget->getWidget()->property("text").toString() != letters)
                return false;
        }
        return true;
    };
    // Eight of them take 31,944 of the room's 32,768 characters.
    const qint64 filled = 8 * (letters.size() - 7);
    WTextBudget::startNewPanel();
    auto shown = std::make_unique<Widgets>(QStringLiteral("label"), letters, 8);
    QCOMPARE(shown->made.size(), 8);
    QVERIFY(showAll(*shown));
    QCOMPARE(WTextBudget::current()->booked(), filled);

    WTextBudget::startNewPanel();
    Widgets next(QStringLiteral("label"), letters, 8);
    QCOMPARE(next.made.size(), 8);
    QVERIFY2(showAll(next), "the panel replaced takes room of the next one");
    shown.reset();
    QCOMPARE(WTextBudget::current()->booked(), filled);
}

VANTOR_TEST_MAIN(TestWTextBudget)
#include "tst_WTextBudget.moc"
