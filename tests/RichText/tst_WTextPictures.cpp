// The data: pictures inside the texts of widgets, from their real QML files:
// every text that can show one holds it within the picture budget at what it
// decodes, and the texts together take no more than their share of it. A
// text nested too deep to lay out is shown as plain text, a widget's or a
// title's alike.
#include "DataPictureUrl.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "TestEnvironment.h"
#include "TextPictureSource.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "RichText/WShownText.h"
#include "RichText/WTextBounds.h"
#include "RichText/WTextPictures.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QQuickItem>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

const QSize PictureSize(800, 600);

// What an item of `format` shows of `text` within the bounds: markup as
// the application wrote it again, any other text as it stands.
QString written(const QString &text, WTextPictures::Format format = WTextPictures::Rich)
{
    if (!WTextPictures::showsMarkup(format, text))
        return text;
    return WTextBounds::measure(text, true, WTextPictures::subsetOf(format)).shown();
}

qint64 placeholderBytes()
{
    return WImageBudget::bytesOf(QImageReader(QStringLiteral(":/images/default.png")).size());
}

// What the data: pictures of all texts may take of the budget.
const qint64 TextShare = qint64(16) * 1024 * 1024;

// The budget's warning when it refuses a picture.
const QRegularExpression Refused(QStringLiteral("the panel's pictures need more than .* MB once decoded"));

// One widget of a keyword from its QML file, held by a control.
struct WidgetRig
{
    explicit WidgetRig(const QString &keyword)
    {
        widget = scene.create(keyword);
        root = widget ? qobject_cast<QQuickItem *>(widget->getWidget()) : nullptr;
        if (widget) {
            widget->setParent(&control);
            widget->setType(keyword);
        }
    }

    bool process(const QString &key, const QString &value)
    {
        QString name = key;
        return widget->process(name, value);
    }

    WidgetScene scene;
    CControl control;
    WWidget *widget = nullptr;
    QQuickItem *root = nullptr;
};

} // namespace

class TestWTextPictures : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void captionsHoldTheirPictures_data();
    void captionsHoldTheirPictures();
    void textsTakeAShareOfTheBudget();
    void iconsBookedAtWhatTheyHold_data();
    void iconsBookedAtWhatTheyHold();
    void deepTextsShowAsPlainText_data();
    void deepTextsShowAsPlainText();
    void titlesPassTheSameGate_data();
    void titlesPassTheSameGate();
    void textsShowInTheFormatTheyWereMeasuredIn_data();
    void textsShowInTheFormatTheyWereMeasuredIn();
};

void TestWTextPictures::cleanup()
{
    verifyPicturesGivenBack();
}

void TestWTextPictures::captionsHoldTheirPictures_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("warning");

    // Each picture is named by the source that decodes it at the size it
    // is drawn at ({A} and {B} at 800 x 600, {a8} and {b8} at 8 x 6), and
    // its tag says that size.
    QTest::newRow("level-button caption")
        << "levelbutton"
        << "<img src=\"{a}\"> and <img src=\"{b}\">"
        << "<img src=\"{A}\" width=\"800\" height=\"600\" /> and <img src=\"{p}\" width=\"800\" "
           "height=\"600\" />"
        << Refused.pattern();
    QTest::newRow("panel-link text") << "panellink"
                                     << "<img src=\"{a}\"> and <img src=\"{b}\">"
                                     << "<img src=\"{A}\" width=\"800\" height=\"600\" /> and <img "
                                        "src=\"{p}\" width=\"800\" height=\"600\" />"
                                     << Refused.pattern();
    // Drawn small, both pictures are decoded small: both fit.
    QTest::newRow("panel-link text drawn small")
        << "panellink"
        << "<img src=\"{a}\" width=\"8\" height=\"6\"> and <img src=\"{b}\" width=\"8\" height=\"6\">"
        << "<img src=\"{a8}\" width=\"8\" height=\"6\" /> and <img src=\"{b8}\" width=\"8\" height=\"6\" />"
        << QString();
    // Only one fits, however often the text names it.
    QTest::newRow("level-button caption naming one picture twice")
        << "levelbutton"
        << "<img src=\"{a}\"><img src=\"{a}\">"
        << "<img src=\"{A}\" width=\"800\" height=\"600\" /><img src=\"{A}\" width=\"800\" "
           "height=\"600\" />"
        << QString();
}

// Room for one picture: the second is refused and named by the default
// picture in the text the item shows.
void TestWTextPictures::captionsHoldTheirPictures()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, warning);

    const QString a = dataPictureUrl(Qt::red, PictureSize);
    const QString b = dataPictureUrl(Qt::green, PictureSize);
    const auto expand = [&](QString pattern) {
        return pattern.replace(QLatin1String("{a}"), a)
            .replace(QLatin1String("{b}"), b)
            .replace(QLatin1String("{A}"), textDataSource(a, PictureSize))
            .replace(QLatin1String("{a8}"), textDataSource(a, QSize(8, 6)))
            .replace(QLatin1String("{b8}"), textDataSource(b, QSize(8, 6)))
            .replace(QLatin1String("{p}"), QLatin1String(WImage::FallbackSource));
    };
    WImageBudget *budget = WImageBudget::instance();
    const qint64 limit = WImageBudget::bytesOf(PictureSize) + 2 * placeholderBytes();
    budget->setLimitBytes(limit);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    auto rig = std::make_unique<WidgetRig>(keyword);
    QVERIFY(rig->root);
    rig->process(QStringLiteral("text"), expand(text));
    QCOMPARE(rig->root->property("text").toString(), expand(shown));
    QVERIFY(budget->usedBytes() > 0);
    QVERIFY(budget->usedBytes() <= limit);
    rig.reset();
    QCOMPARE(budget->usedBytes(), qint64(0));
}

// Six labels, each with a picture of its own of 1024 x 1024 pixels (4 MB
// decoded): the budget has room for all, the texts' share for four. When
// labels go, the refused pictures come back.
void TestWTextPictures::textsTakeAShareOfTheBudget()
{
    WImageBudget *budget = WImageBudget::instance();
    QCOMPARE(budget->limitBytes(), WImageBudget::DefaultLimitBytes);
    QTest::ignoreMessage(QtWarningMsg, Refused);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    const QSize size(1024, 1024);
    const int count = 6;
    WidgetScene scene;
    CControl control;
    QList<QPointer<WWidget>> labels;
    QStringList texts;
    for (int index = 0; index < count; ++index) {
        texts.append(QStringLiteral("Zone <img src=\"%1\">")
                         .arg(dataPictureUrl(QColor::fromRgb(index * 40, 0, 0), size)));
        labels.append(scene.create(QStringLiteral("label")));
        QVERIFY(labels.last());
        labels.last()->setParent(&control);
        QString key = QStringLiteral("text");
        labels.last()->process(key, texts.last());
    }
    const auto showsPicture = [&](int index) {
        return labels.at(index)->getWidget()->property("text").toString().contains(
            textDataSource(dataPictureUrl(QColor::fromRgb(index * 40, 0, 0), size), size));
    };
    const auto shownCount = [&] {
        int shown = 0;
        for (int index = 0; index < count; ++index) {
            if (labels.at(index) && showsPicture(index))
                ++shown;
        }
        return shown;
    };
    const qint64 share = TextShare;
    QCOMPARE(shownCount(), int(share / WImageBudget::bytesOf(size)));
    QVERIFY(budget->usedBytes() <= share + count * placeholderBytes());

    // Two labels that show their pictures go: two refused ones come back.
    int gone = 0;
    for (int index = 0; index < count && gone < 2; ++index) {
        if (showsPicture(index)) {
            // The QML item owns its widget.
            delete labels.at(index)->getWidget();
            ++gone;
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(shownCount(), int(share / WImageBudget::bytesOf(size)), patience());
    QVERIFY(budget->usedBytes() <= share + count * placeholderBytes());
}

void TestWTextPictures::iconsBookedAtWhatTheyHold_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("shown");
    QTest::newRow("1000 pixels square") << 1000 << true;
    QTest::newRow("beyond what a text decodes") << 2100 << false;
}

// An icon's directory says 16 x 16; the PNG it holds is what the label's
// item decodes, and what the budget books (or refuses).
void TestWTextPictures::iconsBookedAtWhatTheyHold()
{
    QFETCH(int, side);
    QFETCH(bool, shown);
    const QString url = lyingIconUrl(side);
    QByteArray bytes = QByteArray::fromBase64(url.section(QLatin1Char(','), 1).toLatin1());
    QBuffer buffer(&bytes);
    QCOMPARE(QImageReader(&buffer).size(), QSize(16, 16));
    QCOMPARE(WTextPictures::dataPictureSize(url), QSize(side, side));

    WImageBudget *budget = WImageBudget::instance();
    if (!shown)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("a data: picture would take more "
                                                               "than 16 MB once decoded")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    WidgetRig rig(QStringLiteral("label"));
    QVERIFY(rig.root);
    const QString text = QStringLiteral("Zone <img src=\"%1\">").arg(url);
    rig.process(QStringLiteral("text"), text);
    const QString onItem = rig.root->property("text").toString();
    const QString drawn = QStringLiteral("width=\"%1\" height=\"%1\"").arg(side);
    if (shown) {
        QCOMPARE(
            onItem,
            QStringLiteral("Zone <img src=\"%1\" %2 />").arg(textDataSource(url, QSize(side, side)), drawn));
        QCOMPARE(budget->textUsedBytes(), WImageBudget::bytesOf(QSize(side, side)));
    } else {
        QCOMPARE(
            onItem,
            QStringLiteral("Zone <img src=\"%1\" %2 />").arg(QLatin1String(WImage::FallbackSource), drawn));
        QVERIFY(budget->textUsedBytes() <= placeholderBytes());
    }
}

namespace {

QString nested(const QString &open, int depth, const QString &inside = QStringLiteral("Deep"))
{
    return open.repeated(depth) + inside;
}

// What a text shows once refused: its first characters and an ellipsis.
QString shortened(const QString &plain)
{
    return plain.left(WTextBounds::ShortenedCharacters) + QChar(0x2026);
}

// `length` characters of words.
QString words(int length)
{
    return QStringLiteral("lorem ipsum dolor sit amet ").repeated(length / 27 + 1).left(length);
}

// `length` characters that switch writing direction every two, with no
// place to break a line.
QString twoDirections(int length)
{
    return QStringLiteral("ab\u05d0\u05d1").repeated(length / 4);
}

// The warning of a text shown as plain text.
const QRegularExpression PlainWarning(QStringLiteral("Widget text: the text .* - shown as plain text"));

} // namespace

void TestWTextPictures::deepTextsShowAsPlainText_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString table = QStringLiteral("<table><tr><td>");
    const QString row = QStringLiteral("<tr><td>a</td><td>b</td></tr>");
    QTest::newRow("label: tables 12 deep") << "label" << nested(table, 12) << "Deep";
    QTest::newRow("label: tables 12 deep, closed")
        << "label" << nested(table, 12) + QStringLiteral("</td></tr></table>").repeated(12) << "Deep";
    QTest::newRow("label: bold 3,000 deep, markup characters kept")
        << "label" << nested(QStringLiteral("<b>"), 3000, QStringLiteral("R&D")) << "R&amp;D";
    QTest::newRow("button caption: bold 3,000 deep")
        << "button" << nested(QStringLiteral("<b>"), 3000) << "Deep";
    // Qt's parser nests these spellings exactly as a plain table.
    QTest::newRow("label: tables 20 deep, a space after <")
        << "label" << nested(QStringLiteral("< table><tr><td>"), 20) << "Deep";
    QTest::newRow("label: tables 20 deep, each closed in a comment")
        << "label" << nested(QStringLiteral("<table><tr><td><!--</table>-->"), 20) << "Deep";
    // Within the depth, but laying them out would take too long.
    QTest::newRow("label: 600 characters inside 8 tables")
        << "label" << nested(table, 8, words(600)) << shortened(words(600));
    const QString cells = QStringLiteral("<table>") +
                          (QStringLiteral("<tr>") + QStringLiteral("<td>c").repeated(10)).repeated(15) +
                          QStringLiteral("</table>");
    QTest::newRow("label: 150 cells inside 4 tables")
        << "label" << nested(table, 4, cells) << QStringLiteral("c").repeated(150);
    // No markup at all, but too long for one shown text, or laid out in
    // time that grows with the square of its runs.
    QTest::newRow("label: 64,000 letters")
        << "label" << QString(64000, QLatin1Char('x')) << shortened(QString(64000, QLatin1Char('x')));
    const QString everyLetter = QStringLiteral("a\u05d0").repeated(2048);
    QTest::newRow("button caption: 4,096 characters switching direction at every letter")
        << "button" << everyLetter << shortened(everyLetter);
    QTest::newRow("meter title: 64,000 letters")
        << "meter" << QString(64000, QLatin1Char('x')) << shortened(QString(64000, QLatin1Char('x')));
    const QString marks = QLatin1Char('a') + QString(3000, QChar(0x0301));
    QTest::newRow("label: 3,000 combining marks on one letter") << "label" << marks << shortened(marks);
    // What real panels hold is laid out as it stands.
    QTest::newRow("label: tables 8 deep") << "label" << nested(table, 8) << QString();
    QTest::newRow("label: 40 rows") << "label"
                                    << QStringLiteral("<table>") + row.repeated(40) +
                                           QStringLiteral("</table>")
                                    << QString();
    QTest::newRow("label: 20 tables one after another")
        << "label" << QStringLiteral("<table><tr><td>x</td></tr></table>").repeated(20) << QString();
    // Cheap to parse and to lay out: what Qt builds of them is measured, not
    // their tags.
    QTest::newRow("label: lists 200 deep") << "label" << nested(QStringLiteral("<ul><li>"), 200) << QString();
    QTest::newRow("label: bold 500 deep")
        << "label" << nested(QStringLiteral("<b>"), 500, QStringLiteral("R&D")) << QString();
    QTest::newRow("label: 80 paragraphs left open")
        << "label" << nested(QStringLiteral("<p>line<br>"), 80) << QString();
    QTest::newRow("label: bold, colour, a link and a table of 12 by 12 cells")
        << "label"
        << QStringLiteral("<b>Hall</b> <font color=\"#c00000\">A</font> <a href=\"#b\">B</a><table>") +
               (QStringLiteral("<tr>") + QStringLiteral("<td>12</td>").repeated(12) + QStringLiteral("</tr>"))
                   .repeated(12) +
               QStringLiteral("</table>")
        << QString();
    QTest::newRow("label: 4,000 letters") << "label" << QString(4000, QLatin1Char('x')) << QString();
    QTest::newRow("label: 1,000 characters switching direction")
        << "label" << twoDirections(1000) << QString();
}

// A text nested too deep is shown without its markup, with one warning,
// before its layout could take the item's time; the panel holding it opens.
void TestWTextPictures::deepTextsShowAsPlainText()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const bool refused = !shown.isEmpty();
    const WTextPictures::Format format = keyword == QLatin1String("label")   ? WTextPictures::Rich
                                         : keyword == QLatin1String("meter") ? WTextPictures::Plain
                                                                             : WTextPictures::Auto;
    QCOMPARE(
        WTextBounds::measure(text, WTextPictures::showsMarkup(format, text), WTextPictures::subsetOf(format))
            .refusal()
            .isEmpty(),
        !refused);
    // Once for each text of the widget that shows it: a button shows its
    // caption on and off.
    const int texts = keyword == QLatin1String("button") ? 2 : 1;
    for (int shownBy = 0; refused && shownBy < texts; ++shownBy)
        QTest::ignoreMessage(QtWarningMsg, PlainWarning);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    WidgetRig rig(keyword);
    QVERIFY(rig.root);
    const bool button = keyword == QLatin1String("button");
    const char *property = button ? "offText" : "text";
    const QString key = button ? QStringLiteral("title") : QStringLiteral("text");
    rig.process(key, text);
    QCOMPARE(rig.root->property(property).toString(), refused ? shown : written(text, format));
    // Shown again (the same text, as after a budget change): no second
    // warning.
    if (refused) {
        rig.process(key, text);
        QCOMPARE(rig.root->property(property).toString(), shown);
    }
}

void TestWTextPictures::titlesPassTheSameGate_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("warning");
    QTest::newRow("a provider's picture at 8000 x 8000")
        << "Hall <img src=\"image://vantorpicture/8000x8000/qrc/images/default.png\">"
        << "Hall "
        << "Widget text: the image .*vantorpicture.* is not loaded";
    QTest::newRow("a picture from the network") << "<img src=\"http://127.0.0.1/a.png\">Hall"
                                                << "Hall"
                                                << "Widget text: the image .* is not loaded";
    QTest::newRow("bold 3,000 deep") << nested(QStringLiteral("<b>"), 3000) << "Deep"
                                     << PlainWarning.pattern();
    QTest::newRow("a title of 64,000 letters")
        << QString(64000, QLatin1Char('x')) << shortened(QString(64000, QLatin1Char('x')))
        << PlainWarning.pattern();
    QTest::newRow("a title with markup") << "<b>Hall</b> 1"
                                         << "<b>Hall</b> 1" << QString();
}

// The tool bar's and the status bar's titles go through the gate of the
// widgets' texts.
void TestWTextPictures::titlesPassTheSameGate()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QFETCH(QString, warning);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    WShownText text;
    text.setText(title);
    QCOMPARE(text.shown(), shown);
}

namespace {

// The Text item of a widget's QML file that draws `shown` (followed by
// anything, as a level button's value), or null.
QQuickItem *textItemShowing(QQuickItem *root, const QString &shown)
{
    const QList<QQuickItem *> items = root->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        if (item->inherits("QQuickText") && item->property("text").toString().startsWith(shown))
            return item;
    }
    return nullptr;
}

} // namespace

void TestWTextPictures::textsShowInTheFormatTheyWereMeasuredIn_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");    // Qt::TextFormat
    QTest::addColumn<QString>("shown"); // the text the Text item draws, as laid out

    // Styled text would print what a title element holds (60,000
    // characters); the document the text was measured as drops it.
    const QString titled = QStringLiteral("<b>x</b><title>") + QStringLiteral("\u05d01").repeated(30000) +
                           QStringLiteral("</title>");
    QTest::newRow("command button titled with a title element")
        << "cmdbutton"
        << "title"
        << "text" << titled << int(Qt::RichText) << "x";
    QTest::newRow("command button titled with a style element")
        << "cmdbutton"
        << "title"
        << "text"
        << "<style>p { color: red }</style><b>Go</b>" << int(Qt::RichText) << "Go";
    QTest::newRow("button caption in bold") << "button"
                                            << "title"
                                            << "offText"
                                            << "<b>Mute</b>" << int(Qt::RichText) << "Mute";
    QTest::newRow("button caption") << "button"
                                    << "title"
                                    << "offText"
                                    << "Mute" << int(Qt::PlainText) << "Mute";
    QTest::newRow("button caption with a '<' that is no tag") << "button"
                                                              << "title"
                                                              << "offText"
                                                              << "a < b" << int(Qt::PlainText) << "a < b";
    QTest::newRow("panel link in italics") << "panellink"
                                           << "text"
                                           << "text"
                                           << "<i>Home</i>" << int(Qt::RichText) << "Home";
    QTest::newRow("level button caption in bold") << "levelbutton"
                                                  << "text"
                                                  << "text"
                                                  << "<b>Gain</b>" << int(Qt::RichText) << "Gain";
    QTest::newRow("level button caption") << "levelbutton"
                                          << "text"
                                          << "text"
                                          << "Gain" << int(Qt::PlainText) << "Gain";
    // A reference is markup too: the caption shows the character it names.
    const QString zone = QStringLiteral("Zone &lt;A&gt;");
    QTest::newRow("button caption with references") << "button"
                                                    << "title"
                                                    << "offText" << zone << int(Qt::RichText) << "Zone <A>";
    QTest::newRow("command button caption with references")
        << "cmdbutton"
        << "title"
        << "text" << zone << int(Qt::RichText) << "Zone <A>";
    // A text link's caption: tst_WTextLink.
    QTest::newRow("panel link with references") << "panellink"
                                                << "text"
                                                << "text" << zone << int(Qt::RichText) << "Zone <A>";
    QTest::newRow("level button caption with references")
        << "levelbutton"
        << "text"
        << "text" << zone << int(Qt::RichText) << "Zone <A>";
    // What Qt Quick's styled text knows of a caption is all that is kept.
    QTest::newRow("command button caption with a table")
        << "cmdbutton"
        << "title"
        << "text"
        << "<table><tr><td>Go</td><td>now</td></tr></table>" << int(Qt::RichText) << "Go now";
}

// Every item that shows a file-borne text shows it in the format it was
// measured in: rich text for what it read as markup, plain text for the
// rest, never the automatic format, which would read markup as styled text.
void TestWTextPictures::textsShowInTheFormatTheyWereMeasuredIn()
{
    QFETCH(QString, keyword);
    QFETCH(QString, key);
    QFETCH(QString, property);
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(QString, shown);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    WidgetRig rig(keyword);
    QVERIFY(rig.root);
    rig.process(key, text);
    // Markup as the application wrote it again, of what styled text knows.
    const QString given = rig.root->property(property.toLatin1().constData()).toString();
    QCOMPARE(given,
             format == Qt::RichText ? WTextBounds::measure(text, true, WMarkupTree::Styled).shown() : text);
    QQuickItem *item = textItemShowing(rig.root, given);
    QVERIFY(item);
    QCOMPARE(item->property("textFormat").toInt(), format);
    // What the document laid out holds: the measured text, no more.
    QTextDocument document;
    if (format == Qt::RichText)
        document.setHtml(item->property("text").toString());
    else
        document.setPlainText(item->property("text").toString());
    QVERIFY2(document.toPlainText().startsWith(shown), qPrintable(document.toPlainText().left(80)));
    QVERIFY(document.characterCount() < shown.size() + 16);
}

VANTOR_TEST_MAIN(TestWTextPictures)
#include "tst_WTextPictures.moc"
