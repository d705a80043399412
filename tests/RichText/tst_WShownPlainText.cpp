// A name shown on one line of a menu or a list: handed to its item no longer
// than a line could ever hold, on one line, its start kept.
#include "TestEnvironment.h"

#include "RichText/WShownPlainText.h"
#include "RichText/WTextBounds.h"

#include <QtTest>

Q_LOGGING_CATEGORY(lcShownTest, "vantor.test.shown")

class TestWShownPlainText : public QObject
{
    Q_OBJECT

private slots:
    void namesAreCutToOneLine_data();
    void namesAreCutToOneLine();
    void costlyNamesAreShortenedWithAWarning();
    void richTitlesGiveTheirPlainTextOnOneLine_data();
    void richTitlesGiveTheirPlainTextOnOneLine();
};

void TestWShownPlainText::namesAreCutToOneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("characters");
    QTest::addColumn<QString>("shown");

    const int line = WShownPlainText::LineCharacters;
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("ordinary name") << QStringLiteral("Hall \u05d0\u05d1 2") << line
                                   << QStringLiteral("Hall \u05d0\u05d1 2");
    QTest::newRow("exactly a line") << QString(line, QLatin1Char('a')) << line
                                    << QString(line, QLatin1Char('a'));
    // One past the bound is enough to cut: the result is LineCharacters units plus the ellipsis,
    // one more than a line, which is the bound checked in costlyNamesAreShortenedWithAWarning.
    QTest::newRow("one beyond a line")
        << QString(line + 1, QLatin1Char('a')) << line << QString(line, QLatin1Char('a')) + ellipsis;
    QTest::newRow("2,603 characters")
        << QString(2603, QLatin1Char('b')) << line << QString(line, QLatin1Char('b')) + ellipsis;
    // Each line break becomes one space and none are merged: "\r\n" gives two spaces, so "b\r\nc"
    // shows as "b  c".
    QTest::newRow("line breaks of every kind") << QStringLiteral("a\nb\r\nc\u2028d\u2029e\u0085f\vg\fh")
                                               << line << QStringLiteral("a b  c d e f g h");
    // The bound of 8 falls inside the first emoji, whose surrogate pair is UTF-16 units 8 and 9,
    // so the cut moves back to 7 units and the ellipsis follows the seven x's.
    QTest::newRow("no half surrogate pair at the cut")
        << QString(7, QLatin1Char('x')) + QStringLiteral("\U0001F3B5\U0001F3B5") << 8
        << QString(7, QLatin1Char('x')) + ellipsis;
    // The same cut holds for the narrower bound a message box passes in place of LineCharacters.
    QTest::newRow("a line of a message box")
        << QString(300, QLatin1Char('c')) << WShownPlainText::BoxLineCharacters
        << QString(WShownPlainText::BoxLineCharacters, QLatin1Char('c')) + ellipsis;
}

void TestWShownPlainText::namesAreCutToOneLine()
{
    QFETCH(QString, name);
    QFETCH(int, characters);
    QFETCH(QString, shown);
    // Cutting a name to its line is what its line shows: no warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    // The lcShownTest category and the "Menu" label are passed in; any warning oneLine logged
    // would fail the row through failOnWarning.
    QCOMPARE(WShownPlainText::oneLine(name, lcShownTest(), "Menu", characters), shown);
}

// A name beyond the bounds of a shown text is shortened, with its warning,
// and then is one line as any other.
void TestWShownPlainText::costlyNamesAreShortenedWithAWarning()
{
    // 20,000 repeats of a letter, an alef and a newline exceed the text bounds, as the next line
    // proves before oneLine is called.
    const QString name = QString::fromUtf8("a\u05d0\n").repeated(20000);
    // Measured as plain text (false), as a name is, so the refusal comes from its characters and
    // not from markup.
    QVERIFY(!WTextBounds::measure(name, false).refusal().isEmpty());
    // The warning is expected to start with the label passed to oneLine and end with the fixed
    // suffix; the ignored message also keeps it from being reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Menu: .* - shown shortened$")));
    const QString shown = WShownPlainText::oneLine(name, lcShownTest(), "Menu");
    QVERIFY(shown.size() <= WShownPlainText::LineCharacters + 1);
    QVERIFY(!shown.contains(QLatin1Char('\n')));
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // The newlines became spaces, so the name's start is still there.
    QVERIFY(shown.startsWith(QString::fromUtf8("a\u05d0 a\u05d0 ")));
}

void TestWShownPlainText::richTitlesGiveTheirPlainTextOnOneLine_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("plain");

    const QString letters(140, QLatin1Char('m'));
    QTest::newRow("bold word and letters")
        << QStringLiteral("<b>Main</b> ") + letters << QStringLiteral("Main ") + letters;
    QTest::newRow("two lines") << QStringLiteral("<b>Main</b><br>Hall") << QStringLiteral("Main Hall");
    QTest::newRow("two paragraphs") << QStringLiteral("<p>Main</p><p>Hall</p>")
                                    << QStringLiteral("Main Hall");
    QTest::newRow("a reference") << QStringLiteral("Zone &lt;A&gt;") << QStringLiteral("Zone <A>");
    QTest::newRow("a table's cells") << QStringLiteral("<table><tr><td>Main</td><td>Hall</td></tr></table>")
                                     << QStringLiteral("Main Hall");
    // Cells and rows left open still end where the next one starts, each becoming a
    // space-separated word.
    QTest::newRow("a table's rows, a cell left open")
        << QStringLiteral("<table><tr><td>ta<td>tb<tr><td>tc</table>") << QStringLiteral("ta tb tc");
    // Markup is reduced to its plain text first, then cut like any name: 3,000 letters become
    // LineCharacters plus the ellipsis.
    QTest::newRow("far beyond a line")
        << QStringLiteral("<i>%1</i>").arg(QString(3000, QLatin1Char('w')))
        << QString(WShownPlainText::LineCharacters, QLatin1Char('w')) + QChar(0x2026);
}

void TestWShownPlainText::richTitlesGiveTheirPlainTextOnOneLine()
{
    QFETCH(QString, markup);
    QFETCH(QString, plain);
    QCOMPARE(WShownPlainText::oneLineOfMarkup(markup), plain);
}

VANTOR_TEST_MAIN(TestWShownPlainText)
#include "tst_WShownPlainText.moc"
