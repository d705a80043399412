/*
 * Checks how WLabel turns the keys it is given into properties of its QML item: text with *LABEL*
 * placeholders, alignment, colour, size and faces, and data: pictures inside rich text. LabelRig
 * builds one label in a WidgetScene under a CControl, with a FakeHardwareNode when a node label is
 * given. Each test feeds keys through process or setTitle and reads the root item's properties
 * back. The picture tests set a byte limit on the one shared WImageBudget instance and compare
 * what each label shows, and what the budget holds, against that limit.
 */
#include "DataPictureUrl.h"
#include "FakeHardwareNode.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "TestEnvironment.h"
#include "TextPictureSource.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "RichText/WTextBounds.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WLabel.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

// A label from QmlLabel.qml, held by a control of the given title, type and
// node label (no node when the label is null).
struct LabelRig
{
    // If the scene's object is not a WLabel, label and root stay null while the control is still
    // set up; every test checks rig.label before touching either.
    LabelRig(const QString &title = QStringLiteral("Caption"), const QString &type = QStringLiteral("Label"),
             const QString &nodeLabel = QString())
    {
        label = qobject_cast<WLabel *>(scene.create(QStringLiteral("label")));
        root = label ? qobject_cast<QQuickItem *>(label->getWidget()) : nullptr;
        control.setTitle(title);
        control.setType(type);
        // A null QString means no node, but an empty, non-null label still creates one.
        if (!nodeLabel.isNull()) {
            node = std::make_unique<FakeHardwareNode>(nodeLabel);
            control.setNode(node.get());
        }
        if (label) {
            // With the control as QObject parent, the control deletes the label when the rig goes.
            // Members are destroyed in reverse order, so the control goes before the node it
            // points at and before the scene.
            label->setParent(&control);
            label->setType(QStringLiteral("label"));
        }
    }

    bool process(const QString &key, const QString &value)
    {
        QString name = key;
        return label->process(name, value);
    }

    // Reads from the QML root item, so it may only be called when the label was created; root is
    // null otherwise.
    QVariant property(const char *name) const { return root->property(name); }

    WidgetScene scene;
    std::unique_ptr<FakeHardwareNode> node;
    CControl control;
    WLabel *label = nullptr;
    QQuickItem *root = nullptr;
};

// Budget cost of one 800 x 600 picture, the size the picture tests expect dataPictureUrl pictures
// at.
const qint64 PictureBytes = WImageBudget::bytesOf(QSize(800, 600));

QSize placeholderSize()
{
    // QImageReader gives the resource's size from its header without decoding the whole image.
    return QImageReader(QStringLiteral(":/images/default.png")).size();
}

qint64 placeholderBytes()
{
    return WImageBudget::bytesOf(placeholderSize());
}

// The budget's warning when it refuses a picture.
const QRegularExpression Refused(QStringLiteral("the panel's pictures need more than .* MB once decoded"));

} // namespace

class TestWLabel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void placeholder_data();
    void placeholder();
    void keys_data();
    void keys();
    void faceWrapsTheCurrentText();
    void idAndLinkAreNotALabelsKeys();
    void setTitleWritesRichTextAsItStands();
    void sliderLabelOnlyInsideASlider_data();
    void sliderLabelOnlyInsideASlider();
    void textSizeFollowsTheHeight();
    void dataPicturesWithinTheBudget_data();
    void dataPicturesWithinTheBudget();
    void dataPicturesComeBackWhenRoomIsFreed();
};

// Qt calls this after every test function and after every data row, so the pictures one row takes
// from the shared budget are checked before the next row starts.
void TestWLabel::cleanup()
{
    verifyPicturesGivenBack();
}

void TestWLabel::placeholder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nodeLabel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // *LABEL* is replaced by the node's label at every occurrence, not just the first.
    QTest::newRow("twice") << "Caption"
                           << "Lobby"
                           << "*LABEL* / *LABEL*"
                           << "Lobby / Lobby";
    QTest::newRow("none") << "Caption"
                          << "Lobby"
                          << "Volume"
                          << "Volume";
    // With no node, the placeholder becomes empty and the brackets around it remain.
    QTest::newRow("no node") << "Caption" << QString() << "[*LABEL*]"
                             << "[]";
    // Under the exact title Room Name, a two-part node label such as Main-Lobby shows only its
    // second part, brackets kept. Three parts, or the title in another case, leave it whole.
    QTest::newRow("room name") << "Room Name"
                               << "[Main-Lobby]"
                               << "*LABEL*"
                               << "[Lobby]";
    QTest::newRow("room name three parts") << "Room Name"
                                           << "[Main-Hall-East]"
                                           << "*LABEL*"
                                           << "[Main-Hall-East]";
    QTest::newRow("room name lower case") << "room name"
                                          << "[Main-Lobby]"
                                          << "*LABEL*"
                                          << "[Main-Lobby]";
    // The placeholder is matched case-sensitively, so *label* stays as written.
    QTest::newRow("case of placeholder") << "Caption"
                                         << "Lobby"
                                         << "*label*"
                                         << "*label*";
}

void TestWLabel::placeholder()
{
    QFETCH(QString, title);
    QFETCH(QString, nodeLabel);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    LabelRig rig(title, QStringLiteral("Label"), nodeLabel);
    QVERIFY(rig.label);
    QVERIFY(rig.process(QStringLiteral("text"), text));
    QCOMPARE(rig.property("text").toString(), shown);
    // Every row expects Qt::RichText, including rows whose text has no markup at all.
    QCOMPARE(rig.property("textFormat").toInt(), int(Qt::RichText));
}

void TestWLabel::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // The expected values are Qt::AlignHCenter (4), Qt::AlignRight (2) and Qt::AlignLeft (1).
    // Align values match in any case, and an unknown one is still taken but falls back to left.
    QTest::newRow("align center any case") << "align"
                                           << "Center" << true << "horizontalAlignment" << QVariant(4);
    QTest::newRow("align right") << "align"
                                 << "RIGHT" << true << "horizontalAlignment" << QVariant(2);
    QTest::newRow("align other") << "align"
                                 << "middle" << true << "horizontalAlignment" << QVariant(1);
    QTest::newRow("color") << "color"
                           << "#FF0000" << true << "textColor" << QVariant(QColor(Qt::red));
    QTest::newRow("rotation") << "rotation"
                              << "90" << true << "rotation" << QVariant(90.0);
    QTest::newRow("scale") << "scale"
                           << "1.5" << true << "textScale" << QVariant(1.5);
    QTest::newRow("edit") << "edit"
                          << "true" << true << "enableEdit" << QVariant(true);
    // edit accepts only the lower-case true. TRUE is still taken as a key but leaves enableEdit
    // false.
    QTest::newRow("edit upper case") << "edit"
                                     << "TRUE" << true << "enableEdit" << QVariant(false);
    QTest::newRow("select") << "select"
                            << "false" << true << "selEnable" << QVariant(false);
    QTest::newRow("autosize") << "autosize"
                              << "true" << true << "autoSize" << QVariant(true);
    QTest::newRow("width") << "width"
                           << "120" << true << "width" << QVariant(120.0);
    // A value that is no number is still taken and gives a height of 0.
    QTest::newRow("height no number") << "height"
                                      << "tall" << true << "height" << QVariant(0.0);
    QTest::newRow("z") << "z"
                       << "4" << true << "z" << QVariant(4.0);
    // widthfract writes width rather than a property of its own. The fraction 0.5 is expected to
    // give 75, half of 150.
    QTest::newRow("fraction") << "widthfract"
                              << "0.5" << true << "width" << QVariant(75.0);
    // Keys are matched case-sensitively: X is refused and x stays at 0.
    QTest::newRow("X upper") << "X"
                             << "9" << false << "x" << QVariant(0.0);
    // title and unknown keys are refused and leave the text empty.
    QTest::newRow("title") << "title"
                           << "Hello" << false << "text" << QVariant("");
    QTest::newRow("unknown") << "font"
                             << "Arial" << false << "text" << QVariant("");
}

void TestWLabel::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, taken);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    LabelRig rig;
    QVERIFY(rig.label);
    // A refused key logs a debug message naming it. Registering it as ignored keeps the run quiet,
    // and the test fails if the message never comes.
    if (!taken)
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("Unexpected value for WLabel attribute name: .*" + key));
    QCOMPARE(rig.process(key, value), taken);
    const QVariant actual = rig.property(property.toLatin1().constData());
    // The item's property comes back in its own type, so doubles, colours and ints are each
    // converted before comparing. The last branch compares the QVariants as they are, for the bool
    // and string rows.
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(actual.toDouble(), expected.toDouble());
    else if (expected.typeId() == QMetaType::QColor)
        QCOMPARE(actual.value<QColor>(), expected.value<QColor>());
    else if (expected.typeId() == QMetaType::Int)
        QCOMPARE(actual.toInt(), expected.toInt());
    else
        QCOMPARE(actual, expected);
}

void TestWLabel::faceWrapsTheCurrentText()
{
    LabelRig rig;
    QVERIFY(rig.label);
    rig.process(QStringLiteral("text"), QStringLiteral("Zone"));
    // Each face wraps the text as it now stands, so italic goes around the bold applied before it.
    QVERIFY(rig.process(QStringLiteral("face"), QStringLiteral("bold")));
    QVERIFY(rig.process(QStringLiteral("face"), QStringLiteral("italic")));
    // A face that is not exactly one of the three changes nothing.
    QVERIFY(rig.process(QStringLiteral("face"), QStringLiteral("Bold")));
    QCOMPARE(rig.property("text").toString(), QStringLiteral("<i><b>Zone</b></i>"));
    // A later text replaces the styled one.
    rig.process(QStringLiteral("text"), QStringLiteral("Hall"));
    QCOMPARE(rig.property("text").toString(), QStringLiteral("Hall"));
}

void TestWLabel::idAndLinkAreNotALabelsKeys()
{
    LabelRig rig;
    QVERIFY(rig.label);
    // Neither refused value reaches the label; getID and getLink are checked to stay at 0 below.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unexpected value for WLabel attribute name: .*id"));
    QVERIFY(!rig.process(QStringLiteral("id"), QStringLiteral("12")));
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("Unexpected value for WLabel attribute name: .*link"));
    QVERIFY(!rig.process(QStringLiteral("link"), QStringLiteral("3")));
    QCOMPARE(rig.label->getID(), 0u);
    QCOMPARE(rig.label->getLink(), 0u);
}

void TestWLabel::setTitleWritesRichTextAsItStands()
{
    LabelRig rig(QStringLiteral("Caption"), QStringLiteral("Label"), QStringLiteral("Lobby"));
    QVERIFY(rig.label);
    // Unlike the text key, setTitle keeps *LABEL* as written even with a node present, yet still
    // sets the format to rich text.
    rig.label->setTitle(QStringLiteral("<b>*LABEL*</b>"));
    QCOMPARE(rig.property("text").toString(), QStringLiteral("<b>*LABEL*</b>"));
    QCOMPARE(rig.property("textFormat").toInt(), int(Qt::RichText));

    // Without a root item nothing is set and every key is refused.
    WLabel loose;
    QString key = QStringLiteral("text");
    QVERIFY(!loose.process(key, QStringLiteral("x")));
    loose.setTitle(QStringLiteral("ignored"));
    QVERIFY(loose.getText().isEmpty());
}

void TestWLabel::sliderLabelOnlyInsideASlider_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("sliderLabel");
    // Only the exact type Slider marks the label; the lower-case row does not.
    QTest::newRow("slider") << "Slider" << true;
    QTest::newRow("button") << "Button" << false;
    QTest::newRow("lower case") << "slider" << false;
}

void TestWLabel::sliderLabelOnlyInsideASlider()
{
    QFETCH(QString, type);
    QFETCH(bool, sliderLabel);

    LabelRig rig(QStringLiteral("Level"), type);
    QVERIFY(rig.label);
    // The flag is false right after construction, whatever the control's type.
    QCOMPARE(rig.property("sliderLabel").toBool(), false);
    // Any key that reaches the fraction handler marks it, not only fractions.
    rig.process(QStringLiteral("text"), QStringLiteral("Level"));
    QCOMPARE(rig.property("sliderLabel").toBool(), sliderLabel);
}

void TestWLabel::textSizeFollowsTheHeight()
{
    LabelRig rig;
    QVERIFY(rig.label);
    // Text size is half the height: a height of 40 gives 20.
    rig.process(QStringLiteral("height"), QStringLiteral("40"));
    QCOMPARE(rig.property("textSize").toDouble(), 20.0);
    // The scale multiplies it: 20 x 1.5 = 30.
    rig.process(QStringLiteral("scale"), QStringLiteral("1.5"));
    QCOMPARE(rig.property("textSize").toDouble(), 30.0);
    // With autosize on, a height of 30 gives 15, half the height with the 1.5 scale no longer
    // applied.
    rig.process(QStringLiteral("autosize"), QStringLiteral("true"));
    rig.process(QStringLiteral("height"), QStringLiteral("30"));
    QCOMPARE(rig.property("textSize").toDouble(), 15.0);
}

// In the texts below {a}, {b} and {c} stand for three pictures of 800 x 600
// pixels, {L} for one of 2049 x 2048, {x} for a data: URL that holds no
// picture, {p} for the placeholder.
void TestWLabel::dataPicturesWithinTheBudget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("warning");

    // As shown: each picture named by the source that decodes it at its
    // drawn size ({A}, {B}, {C} at 800 x 600, {A8}... at 8 x 6), its tag
    // giving that size ({wh}: 800 x 600; {pwh}: the placeholder's own).
    const QString three = QStringLiteral("<img src=\"{a}\"><img src=\"{b}\"> and <img src=\"{c}\">");
    // Every row runs under a limit of two 800 x 600 pictures plus two placeholders, so only a
    // third full-size picture goes over it.
    QTest::newRow("two pictures fit")
        << "<b>Zone</b> <img src=\"{a}\"> and <img src=\"{b}\">"
        << "<b>Zone</b> <img src=\"{A}\" {wh} /> and <img src=\"{B}\" {wh} />" << QString();
    // {a} and {b} fill the room. {c} is replaced by the placeholder, which costs only
    // placeholderBytes, and its tag still gets the 800 x 600 size.
    QTest::newRow("the third is refused")
        << three << "<img src=\"{A}\" {wh} /><img src=\"{B}\" {wh} /> and <img src=\"{p}\" {wh} />"
        << Refused.pattern();
    // One URL counts once however it is quoted, so {a}, {a}, {b} fits as two pictures.
    QTest::newRow("one picture named twice")
        << "<img src=\"{a}\"><img src='{a}'><img src={b}>"
        << "<img src=\"{A}\" {wh} /><img src=\"{A}\" {wh} /><img src=\"{B}\" {wh} />" << QString();
    // Each picture is decoded at the size its tag draws it at: all fit.
    QTest::newRow("width and height shrink the decode")
        << "<img width=\"8\" height=\"6\" src=\"{a}\"><img src=\"{b}\" width=8 height=6><img "
           "src=\"{c}\" width=\"8\" height=\"6\">"
        << "<img width=\"8\" height=\"6\" src=\"{A8}\" /><img src=\"{B8}\" width=\"8\" height=\"6\" /><img "
           "src=\"{C8}\" width=\"8\" height=\"6\" />"
        << QString();
    // One side given: the other follows the picture's aspect.
    QTest::newRow("width alone") << "<img src=\"{a}\" width=\"80\">"
                                 << "<img src=\"{A80}\" width=\"80\" height=\"60\" />" << QString();
    // Upper-case tags, a > inside an attribute, a line break with spaces around =, single quotes,
    // and a character reference in the scheme are all still found. {c-} is {c} without its first
    // five characters, and that third src is refused like a plain one.
    QTest::newRow("spelled otherwise")
        << "<IMG alt=\">\" SRC=\"{a}\"><img\nsrc = '{b}'><img src=\"&#100;ata:{c-}\">"
        << "<img src=\"{A}\" {wh} /><img src=\"{B}\" {wh} /><img src=\"{p}\" {wh} />" << Refused.pattern();
    // An unreadable data: URL becomes the placeholder at the placeholder's own size rather than
    // 800 x 600, and logs its own warning. The readable picture after it still fits.
    QTest::newRow("a picture that cannot be read")
        << "Zone <img src=\"{x}\"> <img src=\"{a}\">"
        << "Zone <img src=\"{p}\" {pwh} /> <img src=\"{A}\" {wh} />"
        << QStringLiteral("a data: picture cannot be read");
    // A background is no picture of the text the label shows: the markup
    // the application writes keeps none, so the pictures after it fit.
    QTest::newRow("a table background is dropped")
        << "<table background=\"{a}\"><tr><td>Zone</td></tr></table><img src=\"{b}\"><img src=\"{c}\">"
        << "<table><tr><td>Zone</td></tr></table><img src=\"{B}\" {wh} /><img src=\"{C}\" {wh} />"
        << QString();
    // The same holds for a background named in a style sheet: the written markup keeps no style
    // element at all.
    QTest::newRow("a style sheet's background is dropped")
        << "<style>td { background-image: url('{a}') }</style><table><tr><td>Zone</td></tr></table>"
           "<img src=\"{b}\"><img src=\"{c}\">"
        << "<table><tr><td>Zone</td></tr></table><img src=\"{B}\" {wh} /><img src=\"{C}\" {wh} />"
        << QString();
}

void TestWLabel::dataPicturesWithinTheBudget()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, warning);

    const QString a = dataPictureUrl(Qt::red);
    const QString b = dataPictureUrl(Qt::green);
    const QString c = dataPictureUrl(Qt::blue);
    // Turns a row's braced names into real markup. No braced name occurs inside another, so the
    // order of the replace calls does not change the result.
    const auto expand = [&](QString pattern) {
        // {L} is tested against the row's text, even when expanding shown, and a 2049 x 2048
        // picture is built only when that text names it. Otherwise {L} becomes empty.
        return pattern.replace(QLatin1String("{a}"), a)
            .replace(QLatin1String("{b}"), b)
            .replace(QLatin1String("{c}"), c)
            .replace(QLatin1String("{c-}"), c.mid(5))
            .replace(QLatin1String("{x}"), QLatin1String("data:image/png;base64,AAAAAAAA"))
            .replace(QLatin1String("{L}"), text.contains(QLatin1String("{L}"))
                                               ? dataPictureUrl(Qt::yellow, QSize(2049, 2048))
                                               : QString())
            .replace(QLatin1String("{p}"), QLatin1String(WImage::FallbackSource))
            .replace(QLatin1String("{A}"), textDataSource(a, QSize(800, 600)))
            .replace(QLatin1String("{B}"), textDataSource(b, QSize(800, 600)))
            .replace(QLatin1String("{C}"), textDataSource(c, QSize(800, 600)))
            .replace(QLatin1String("{A8}"), textDataSource(a, QSize(8, 6)))
            .replace(QLatin1String("{B8}"), textDataSource(b, QSize(8, 6)))
            .replace(QLatin1String("{C8}"), textDataSource(c, QSize(8, 6)))
            .replace(QLatin1String("{A80}"), textDataSource(a, QSize(80, 60)))
            .replace(QLatin1String("{wh}"), QLatin1String("width=\"800\" height=\"600\""))
            .replace(QLatin1String("{pwh}"), QStringLiteral("width=\"%1\" height=\"%2\"")
                                                 .arg(placeholderSize().width())
                                                 .arg(placeholderSize().height()));
    };
    // Room for two of the pictures.
    const qint64 limit = 2 * PictureBytes + 2 * placeholderBytes();
    // The budget is one shared instance, so its limit is set anew for every row.
    WImageBudget *budget = WImageBudget::instance();
    budget->setLimitBytes(limit);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // From here on, any warning other than the one ignored above fails the row.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    LabelRig rig;
    QVERIFY(rig.label);
    // Gives the item a width before the text arrives, for the contentWidth check at the end.
    rig.process(QStringLiteral("width"), QStringLiteral("200"));
    QVERIFY(rig.process(QStringLiteral("text"), expand(text)));
    // As the application wrote it again.
    QCOMPARE(rig.property("text").toString(), expand(shown));
    // The budget never goes over its limit. Every row decodes at least one picture of at least 8 x
    // 6, so something must be held.
    QVERIFY(budget->usedBytes() <= limit);
    QVERIFY(budget->usedBytes() >= WImageBudget::bytesOf(QSize(8, 6)));
    // The item lays the text out with the pictures it was given.
    QVERIFY(rig.root->property("contentWidth").toReal() > 0);
}

// The same picture in two labels is decoded once; another picture beyond
// the budget is refused, and comes back when the first label's text
// changes.
void TestWLabel::dataPicturesComeBackWhenRoomIsFreed()
{
    const QString red = dataPictureUrl(Qt::red);
    const QString green = dataPictureUrl(Qt::green);
    const QString stage = QStringLiteral("Stage <img src=\"%1\" />");
    const QString shown = QStringLiteral("Stage <img src=\"%1\" width=\"800\" height=\"600\" />");
    QString text = stage.arg(green);
    const QString placeholder = shown.arg(QLatin1String(WImage::FallbackSource));
    WImageBudget *budget = WImageBudget::instance();
    // Room for one 800 x 600 picture and two placeholders.
    budget->setLimitBytes(PictureBytes + 2 * placeholderBytes());
    // Only the refusal of green is expected here; any other warning fails the test.
    QTest::ignoreMessage(QtWarningMsg, Refused);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    LabelRig first;
    LabelRig again;
    // On the heap, so it can be destroyed partway through and the budget checked afterwards.
    auto second = std::make_unique<LabelRig>();
    QVERIFY(first.label && again.label && second->label);
    first.process(QStringLiteral("text"), stage.arg(red));
    again.process(QStringLiteral("text"), stage.arg(red));
    QCOMPARE(again.property("text").toString(), shown.arg(textDataSource(red, QSize(800, 600))));
    // Two labels with the same URL cost a single decode.
    QCOMPARE(budget->usedBytes(), PictureBytes);
    // setTitle goes through the budget as the text key does. Green does not fit beside red, so it
    // becomes the placeholder.
    second->label->setTitle(text);
    QCOMPARE(first.property("text").toString(), shown.arg(textDataSource(red, QSize(800, 600))));
    QCOMPARE(second->property("text").toString(), placeholder);
    // The placeholder adds its own cost on top of red.
    QCOMPARE(budget->usedBytes(), PictureBytes + placeholderBytes());

    // Red is freed only once both labels that hold it have let it go.
    first.process(QStringLiteral("text"), QStringLiteral("Stage"));
    again.process(QStringLiteral("text"), QStringLiteral("Stage"));
    text = shown.arg(textDataSource(green, QSize(800, 600)));
    // The refused picture comes back later rather than within the call, hence the polling wait.
    // The placeholder's cost is given back with it, so only green's remains.
    QTRY_COMPARE_WITH_TIMEOUT(second->property("text").toString(), text, patience());
    QCOMPARE(budget->usedBytes(), PictureBytes);
    // A face keeps the picture.
    second->process(QStringLiteral("face"), QStringLiteral("bold"));
    QCOMPARE(second->property("text").toString(), QStringLiteral("<b>%1</b>").arg(text));
    QCOMPARE(budget->usedBytes(), PictureBytes);

    // Destroying the last label that holds a picture brings the budget back to zero.
    second.reset();
    QCOMPARE(budget->usedBytes(), qint64(0));
}

VANTOR_TEST_MAIN(TestWLabel)
#include "tst_WLabel.moc"
