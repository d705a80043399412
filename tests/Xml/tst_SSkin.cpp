/*
 * Tests SSkin, which reads a named skin or accent XML file and copies its string values as
 * properties onto an interface object. A skin sets a fixed list of names and an accent a shorter
 * one. loadSkin takes the name by reference and rewrites it to the name actually loaded, falling
 * back to Light for any name it cannot use. loadSkinList appends names from a line-per-name text
 * file, and loadFromDevice parses a skin document from any QIODevice. Most checks use a bare
 * QObject, where every value becomes a dynamic property that can be listed; one uses a QML object
 * whose declared properties must catch every value.
 */
#include "TestEnvironment.h"
#include "Xml/SSkin.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// The exact names a full skin must set, no more and no fewer, compared after sorting.
const QStringList SkinProperties{
    "textColor",          "canvasColor",  "nullRegionColor", "statusBarColor",   "statusBarShadow",
    "statusBarTextColor", "toolBarColor", "toolBarShadow",   "toolBarTextColor", "grooveColor1",
    "borderColor",        "pageInActive", "linkInActive",    "rightArrow",       "leftArrow",
    "setupButton",        "connectInd",   "muteOff",         "talvoLogo",        "vnzLogo"};
// The only names loading an accent adds.
const QStringList AccentProperties{"accentColor", "downArrow", "muteOn"};

// Sorted so the comparison does not depend on the order SSkin set them in; only dynamic properties
// are listed, so values that landed on declared properties do not appear.
QStringList dynamicNames(const QObject &object)
{
    QStringList names;
    for (const QByteArray &name : object.dynamicPropertyNames())
        names.append(QString::fromLatin1(name));
    names.sort();
    return names;
}

// Takes its argument by value so the shared constant lists stay unsorted.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Images in the skins are relative to the QML files in qrc:/qml/objects/.
QString resourceOf(const QString &imagePath)
{
    // For "../../images/skins/Dark/mute_off.png", resolving against qrc:/qml/objects/ climbs two
    // folders to /images/skins/Dark/mute_off.png, and the ":" prefix makes that the resource path
    // QFile checks.
    return QStringLiteral(":") + QUrl(QStringLiteral("qrc:/qml/objects/")).resolved(QUrl(imagePath)).path();
}

std::unique_ptr<QObject> createInterfaceStandIn(QQmlEngine &engine)
{
    // The fixture declares the interface's properties; on failure the component errors are logged
    // and a null pointer is returned for the caller's QVERIFY to catch.
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(VANTOR_TESTS_SOURCE_DIR)
                                                         + "/support/fixtures/InterfaceStandIn.qml"));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    return object;
}

} // namespace

class TestSSkin : public QObject
{
    Q_OBJECT

private slots:
    void loadsSkinOrAccentWithFallback_data()
    {
        // Each row gives the name passed in, the name loadSkin must leave behind, the property
        // list expected and, for skins, the textColor; accents set no textColor, so that column is
        // empty there. Every unusable name, including lower-case "dark", paths leaving the folder
        // and the list file itself, falls back to Light rather than failing.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("textColor");
        QTest::newRow("Light") << "Light"
                               << "Light" << SkinProperties << "#231F20";
        QTest::newRow("Dark") << "Dark"
                              << "Dark" << SkinProperties << "#FFFFFF";
        QTest::newRow("accent") << "Blue"
                                << "Blue" << AccentProperties << "";
        QTest::newRow("names are case-sensitive") << "dark"
                                                  << "Light" << SkinProperties << "#231F20";
        QTest::newRow("unknown accent") << "Purple"
                                        << "Light" << SkinProperties << "#231F20";
        QTest::newRow("empty") << ""
                               << "Light" << SkinProperties << "#231F20";
        QTest::newRow("list file is no skin") << "SkinList"
                                              << "Light" << SkinProperties << "#231F20";
        QTest::newRow("path out of the folder") << "../skins/Dark"
                                                << "Light" << SkinProperties << "#231F20";
        QTest::newRow("backslash") << "..\\Dark"
                                   << "Light" << SkinProperties << "#231F20";
    }

    void loadsSkinOrAccentWithFallback()
    {
        QFETCH(QString, name);
        QFETCH(QString, loaded);
        QFETCH(QStringList, properties);
        QFETCH(QString, textColor);
        QObject target;
        SSkin skin;
        skin.setInterface(&target);
        // loadSkin returns true even when it fell back; only the rewritten name shows what
        // happened.
        QVERIFY(skin.loadSkin(name));
        QCOMPARE(name, loaded);
        QCOMPARE(dynamicNames(target), sorted(properties));
        if (!textColor.isEmpty())
            QCOMPARE(target.property("textColor").toString(), textColor);
    }

    void withoutTargetLoadsNothing()
    {
        SSkin skin;
        QString name = QStringLiteral("Dark");
        // With no interface set the call still succeeds and keeps the name; there is simply
        // nothing to write to.
        QVERIFY(skin.loadSkin(name));
        QCOMPARE(name, QStringLiteral("Dark"));
    }

    void pushesIntoTheInterface()
    {
        QQmlEngine engine;
        // Declared after the engine, so the object is destroyed before the engine that made it.
        std::unique_ptr<QObject> intrf = createInterfaceStandIn(engine);
        QVERIFY(intrf);
        SSkin skin;
        skin.setInterface(intrf.get());
        QString skinName = QStringLiteral("Dark");
        QString accentName = QStringLiteral("Green");
        QVERIFY(skin.loadSkin(skinName));
        QVERIFY(skin.loadSkin(accentName));

        // Every value lands on a declared property: nothing is misspelt.
        QVERIFY2(intrf->dynamicPropertyNames().isEmpty(), qPrintable(dynamicNames(*intrf).join(',')));
        QCOMPARE(intrf->property("canvasColor").value<QColor>(), QColor("#464949"));
        QCOMPARE(intrf->property("nullRegionColor").value<QColor>(), QColor::fromRgba(0xC0231F20));
        QCOMPARE(intrf->property("accentColor").value<QColor>(), QColor("#8BC34A"));
        QCOMPARE(intrf->property("menuColor").value<QColor>(), QColor("#FFFFFF")); // no skin sets it
        QCOMPARE(intrf->property("talvoLogo").toString(),
                 QStringLiteral("../../images/skins/Dark/logo_talvo.png"));
        QCOMPARE(intrf->property("vnzLogo").toString(),
                 QStringLiteral("../../images/skins/Dark/logo_vnz.png"));
        // One mute convention: the accent's picture for on, the skin's for off.
        QCOMPARE(intrf->property("muteOn").toString(),
                 QStringLiteral("../../images/skins/Accent/Green/mute_on.png"));
        QCOMPARE(intrf->property("muteOff").toString(),
                 QStringLiteral("../../images/skins/Dark/mute_off.png"));

        // A skin loaded later replaces the skin values and keeps the accent.
        QString light = QStringLiteral("Light");
        QVERIFY(skin.loadSkin(light));
        QCOMPARE(intrf->property("canvasColor").value<QColor>(), QColor("#FFFFFF"));
        QCOMPARE(intrf->property("accentColor").value<QColor>(), QColor("#8BC34A"));
    }

    void everyListedSkinHasItsFileAndImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("properties");
        // Rows come from the built-in list files, so a skin or accent added to a list is checked
        // here with no edit.
        QList<QString> skins;
        QList<QString> accents;
        QVERIFY(SSkin().loadSkinList(QStringLiteral(":/skins/SkinList.txt"), &skins));
        QVERIFY(SSkin().loadSkinList(QStringLiteral(":/skins/AccentList.txt"), &accents));
        for (const QString &name : skins)
            QTest::newRow(qPrintable(name)) << name << SkinProperties;
        for (const QString &name : accents)
            QTest::newRow(qPrintable(name)) << name << AccentProperties;
    }

    void everyListedSkinHasItsFileAndImages()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, properties);
        QObject target;
        SSkin skin;
        skin.setInterface(&target);
        QString loaded = name;
        QVERIFY(skin.loadSkin(loaded));
        QCOMPARE(loaded, name);
        QCOMPARE(dynamicNames(target), sorted(properties));
        for (const QString &property : properties) {
            const QString value = target.property(property.toLatin1().constData()).toString();
            if (value.endsWith(QLatin1String(".png"))) {
                // Every image must sit in a folder named after the skin or accent, such as /Dark/
                // or /Green/, so a value copied from another skin fails.
                QVERIFY2(value.contains(QLatin1Char('/') + name + QLatin1Char('/')), qPrintable(value));
                QVERIFY2(QFile::exists(resourceOf(value)), qPrintable(value));
            } else {
                // Any non-image value must be a colour QColor accepts by name or by #hex form.
                QVERIFY2(QColor::isValidColorName(value), qPrintable(property + "=" + value));
            }
        }
        // The connection indicator has all three states in every skin.
        if (properties == SkinProperties) {
            for (const char *state : {"red", "ylw", "grn"})
                QVERIFY(QFile::exists(QStringLiteral(":/images/skins/%1/indicator_%2.png").arg(name, state)));
        }
    }

    void readsListFiles_data()
    {
        // Line ends may be LF or CRLF and the last line may lack one; bytes are read as UTF-8; an
        // empty file succeeds with no names.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("last line without end") << QByteArray("Light\nDark") << QStringList{"Light", "Dark"};
        QTest::newRow("carriage returns") << QByteArray("Light\r\nDark\r\n") << QStringList{"Light", "Dark"};
        QTest::newRow("utf-8") << QByteArray("L\xC3\xA9ger\n")
                               << QStringList{QString::fromUtf8("L\xC3\xA9ger")};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void readsListFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("list.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The list starts with an entry to show that loadSkinList appends rather than replacing.
        QList<QString> list{QStringLiteral("kept")};
        QVERIFY(SSkin().loadSkinList(file.fileName(), &list));
        QCOMPARE(list, QStringList{"kept"} + names);
    }

    void builtInListsAreExact()
    {
        QList<QString> skins;
        QList<QString> accents;
        QVERIFY(SSkin().loadSkinList(QStringLiteral(":/skins/SkinList.txt"), &skins));
        QVERIFY(SSkin().loadSkinList(QStringLiteral(":/skins/AccentList.txt"), &accents));
        QCOMPARE(skins, (QList<QString>{"Light", "Dark"}));
        QCOMPARE(accents, (QList<QString>{"Black", "Blue", "Green", "Pink", "Red", "White", "Yellow"}));
    }

    void listFailuresLeaveTheListAlone()
    {
        QList<QString> list{QStringLiteral("kept")};
        // A missing file returns false and leaves the existing entry alone; a null list pointer
        // also gives false, even for a file that exists.
        QVERIFY(!SSkin().loadSkinList(QStringLiteral(":/skins/Missing.txt"), &list));
        QCOMPARE(list, QList<QString>{"kept"});
        QVERIFY(!SSkin().loadSkinList(QStringLiteral(":/skins/SkinList.txt"), nullptr));
    }

    void readsSkinXml_data()
    {
        // Only children of a string element inside a Skin element become properties, whatever
        // encloses Skin; other type elements, empty values and a root other than Skin set nothing
        // yet still succeed. A parse error returns false but keeps the values set before it.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("expected"); // name=value, in any order
        QTest::newRow("one property")
            << QByteArray("<Skin><string><textColor>#010203</textColor></string></Skin>") << true
            << QStringList{"textColor=#010203"};
        QTest::newRow("int type sets nothing")
            << QByteArray("<Skin><int><textSize>12</textSize></int></Skin>") << true << QStringList{};
        QTest::newRow("other type sets nothing")
            << QByteArray("<Skin><color><textColor>#010203</textColor></color></Skin>") << true
            << QStringList{};
        QTest::newRow("root is not Skin")
            << QByteArray("<Theme><string><textColor>#010203</textColor></string></Theme>") << true
            << QStringList{};
        QTest::newRow("elements around Skin are ignored")
            << QByteArray("<Theme><Skin><string><a>1</a></string></Skin></Theme>") << true
            << QStringList{"a=1"};
        QTest::newRow("second string element")
            << QByteArray("<Skin><string><a>1</a></string>\n<string><b>2</b></string></Skin>") << true
            << QStringList{"a=1", "b=2"};
        // Indentation text between elements is dropped, while the spaces inside the value element
        // survive, giving " x ".
        QTest::newRow("white space between elements dropped")
            << QByteArray("<Skin>\n <string>\n  <a> x </a>\n </string>\n</Skin>\n") << true
            << QStringList{"a= x "};
        QTest::newRow("value with entities is one value")
            << QByteArray("<Skin><string><a>left &amp; right &lt;&#x41;&gt;</a></string></Skin>") << true
            << QStringList{"a=left & right <A>"};
        QTest::newRow("empty element sets nothing")
            << QByteArray("<Skin><string><a></a><b/></string></Skin>") << true << QStringList{};
        // The single non-ASCII byte is read in the declared encoding and must equal the character
        // built from UTF-8 in the expected column; the extra processing instruction is skipped.
        QTest::newRow("processing instruction")
            << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1252\"?><?x y?><Skin><string><a>\xE9</a>"
                          "</string></Skin>")
            << true << QStringList{QString::fromUtf8("a=\xC3\xA9")};
        QTest::newRow("broken file keeps what came before")
            << QByteArray("<Skin><string><a>1</a><b>2</c></string></Skin>") << false << QStringList{"a=1"};
        QTest::newRow("truncated file")
            << QByteArray("<Skin><string><a>1</a><b>2") << false << QStringList{"a=1"};
        // The explicit length of 9 keeps the leading zero bytes, which would otherwise end the C
        // string at once.
        QTest::newRow("not xml") << QByteArray("\x00\x01garbage", 9) << false << QStringList{};
        // A 64-character tag name is refused with a warning and skipped, and the following element
        // is still read.
        QTest::newRow("name too long for a property")
            << QByteArray("<Skin><string><" + QByteArray(64, 'p') + ">1</" + QByteArray(64, 'p')
                          + "><a>2</a>"
                            "</string></Skin>")
            << true << QStringList{"a=2"};
        // A tag name outside Latin-1 cannot become a property name, so it too is skipped with a
        // warning.
        QTest::newRow("name beyond Latin-1")
            << QByteArray("<Skin><string><\xCE\xB1>1</\xCE\xB1><a>2</a></string></Skin>") << true
            << QStringList{"a=2"};
    }

    void readsSkinXml()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, result);
        QFETCH(QStringList, expected);
        if (!result)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line"));
        // Both unusable-name rows have tags starting with "name ", which picks out the rows that
        // expect that warning.
        if (QByteArray(QTest::currentDataTag()).startsWith("name "))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skin property name not usable"));
        QObject target;
        SSkin skin;
        skin.setInterface(&target);
        // QBuffer wraps the fetched bytes, so loadFromDevice is tested without a file.
        QBuffer buffer(&xml);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(skin.loadFromDevice(buffer), result);
        QStringList got;
        // Each value is read back as name=value so the comparison checks the text as well as the
        // names, after sorting both sides.
        for (const QByteArray &name : target.dynamicPropertyNames())
            got.append(QString::fromLatin1(name) + "=" + target.property(name.constData()).toString());
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }
};

VANTOR_TEST_MAIN(TestSSkin)
#include "tst_SSkin.moc"
