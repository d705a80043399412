// Labels read from a panel file take every key of their widget element before
// they lay their text out, and end up exactly as a label that was given the
// same keys one by one after it was complete: same text, format, font,
// colours, geometry and text size, the keys winning over the file's bindings.

#include "CostlyTexts.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"
#include "WidgetScene.h"

#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Hardware/HRoot.h"
#include "RichText/WTextBounds.h"
#include "Transforms/TTransformFactory.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WLabel.h"
#include "Widgets/WWidgetFactory.h"

#include <QApplication>
#include <QFont>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Keys = QList<QPair<QString, QString>>;

// What a label shows, property by property.
const char *const ShownProperties[] = {"text",
                                       "textFormat",
                                       "horizontalAlignment",
                                       "color",
                                       "textColor",
                                       "textSize",
                                       "font",
                                       "x",
                                       "y",
                                       "z",
                                       "width",
                                       "height",
                                       "rotation",
                                       "visible",
                                       "textScale",
                                       "enableEdit",
                                       "selEnable",
                                       "autoSize",
                                       "sliderLabel",
                                       "implicitWidth",
                                       "implicitHeight",
                                       "contentWidth",
                                       "contentHeight"};

QString panelFile(const QString &controlType, const Keys &keys)
{
    QString widget;
    for (const auto &key : keys)
        widget += QStringLiteral("<%1>%2</%1>").arg(key.first, key.second.toHtmlEscaped());
    return QStringLiteral("<VKD><Scenes><Scene name=\"S\"><Panels><Panel name=\"P\" type=\"complete\">"
                          "<Controls><Control name=\"Caption\" type=\"%1\"><id>7</id>"
                          "<Property name=\"widget\"><label>%2</label></Property>"
                          "</Control></Controls></Panel></Panels></Scene></Scenes></VKD>")
        .arg(controlType, widget);
}

QQuickItem *firstLabelItem(QQuickItem *container)
{
    const auto labels = container->findChildren<WLabel *>();
    return labels.isEmpty() ? nullptr : qobject_cast<QQuickItem *>(labels.first()->getWidget());
}

// The panel reader makes widgets through the application's own factory, in
// `scene`'s engine.
void useRealFactory(WidgetScene &scene)
{
    auto *factory = new WWidgetFactory();
    factory->setContext(scene.engine()->rootContext());
    factory->setParent(scene.container());
    WDelegate::instance()->setFactory(factory);
}

} // namespace

class TestLabelReading : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads a panel of a label showing `text` and `others` labels showing
    // `otherText` (as written in the file) through the real reader: read,
    // weighed and shown in a fraction of the first frame's time (more in an
    // unoptimized build with the sanitizers).
    static void readQuickly(const QString &text, const QString &otherText, int others, HRoot &hardware,
                            CComposite &root)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("panel.cpf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString other =
            QStringLiteral("<Control name=\"Other\" type=\"Label\"><Property name=\"widget\">"
                           "<label><text>%1</text></label></Property></Control>")
                .arg(otherText);
        file.write(panelFile(QStringLiteral("Label"), Keys{{"text", text}})
                       .replace(QStringLiteral("</Controls>"),
                                other.repeated(others) + QStringLiteral("</Controls>"))
                       .toUtf8());
        file.close();
        root.setType(QStringLiteral("Scenes"));
        ThreadCpuTimer cpu;
        QVERIFY(root.readPanelFile(path, &hardware, nullptr, QString(), nullptr, nullptr));
        QVERIFY2(cpu.elapsed() < patience(5000), qPrintable(QStringLiteral("%1 ms").arg(cpu.elapsed())));
    }

    // A label whose text is too costly to lay out does not keep its panel
    // from opening: the label shows the text shortened, as plain text, with
    // one warning, and the panel's other labels as they are written.
    void costlyTextOpensShortened_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("64,000 letters")
            << QString(64000, QLatin1Char('w')) << QString(256, 'w') + QChar(0x2026);
        QTest::newRow("20 tables nested, a space after each <")
            << QStringLiteral("< table><tr><td>").repeated(20) + QStringLiteral("Deep") << "Deep";
        QTest::newRow("600 characters inside 8 tables")
            << QStringLiteral("<table><tr><td>").repeated(8) + QString(600, QLatin1Char('w'))
            << QString(256, 'w') + QChar(0x2026);
        // Refused unbuilt, however their cells are spelt.
        QTest::newRow("150 rows of cells 20,480 columns wide, spelt with references")
            << QStringLiteral("<table>") +
                   QStringLiteral("<tr><td colspan=&#50;&#48;&#52;&#56;&#48;>x").repeated(150)
            << QString(150, QLatin1Char('x'));
        QTest::newRow("150 rows of cells 20,480 columns wide, the cell's name a reference")
            << QStringLiteral("<table>") + QStringLiteral("<tr><t&#100; colspan=20480>x").repeated(150)
            << QString(150, QLatin1Char('x'));
        // Refused for what the layout would add up.
        QTest::newRow("1,000 paragraphs 10,000 pixels apart")
            << QStringLiteral("<p style=\"margin-bottom:10000px\">x</p>").repeated(1000)
            << QString(256, 'x') + QChar(0x2026);
        QString faces;
        QString families;
        // Within the panel file's bound of a value's characters.
        for (int i = 0; i < 2600; ++i)
            faces += QStringLiteral("<font face=F%1>x</font>").arg(i);
        for (int i = 0; i < 1000; ++i)
            families += QStringLiteral("<span style=\"font-family:F%1\">x</span>").arg(i);
        // Refused for what Qt repeats: a line height on every line, a letter
        // spacing after every character, a word spacing at every space,
        // and the fonts of 1,150 spans.
        QTest::newRow("a line height of 10,000 px on 1,000 lines")
            << QStringLiteral("<p style=\"line-height:10000px\">") + QStringLiteral("x<br>").repeated(1000)
            << QString(256, 'x') + QChar(0x2026);
        QTest::newRow("a line height of 10,000 % at 128 px on 2,000 lines")
            << QStringLiteral("<p style=\"line-height:10000%;font-size:128px\">") +
                   QStringLiteral("x<br>").repeated(2000)
            << QString(256, 'x') + QChar(0x2026);
        QTest::newRow("4,000 characters 10,000 px apart")
            << QStringLiteral("<p style=\"letter-spacing:10000px\">%1</p>")
                   .arg(QString(4000, QLatin1Char('x')))
            << QString(256, 'x') + QChar(0x2026);
        QTest::newRow("2,000 words 10,000 px apart")
            << QStringLiteral("<p style=\"word-spacing:10000px\">%1</p>")
                   .arg(QStringLiteral("x ").repeated(2000))
            << QStringLiteral("x ").repeated(128) + QChar(0x2026);
        QTest::newRow("1,150 spans of distinct sizes and weights")
            << CostlyTexts::distinctFontSpans(1150) << QString(256, 'x') + QChar(0x2026);
        // Refused unbuilt: each picture makes Qt's parser go back over its
        // line.
        QTest::newRow("1,000 small pictures on one line")
            << QStringLiteral("x<img src=\"image/pic.png\" width=\"4\" height=\"4\">").repeated(1000)
            << QString(256, 'x') + QChar(0x2026);
        QTest::newRow("2,600 font faces") << faces << QString(256, 'x') + QChar(0x2026);
        QTest::newRow("1,000 font families in style") << families << QString(256, 'x') + QChar(0x2026);
    }

    void costlyTextOpensShortened()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Widget text: the text .* - shown "
                                                               "as plain text$")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        WidgetScene read;
        useRealFactory(read);
        HRoot hardware;
        CComposite root;
        readQuickly(text, QStringLiteral("&lt;b>Main&lt;/b> hall"), 1, hardware, root);
        if (QTest::currentTestFailed())
            return;

        const auto labels = read.container()->findChildren<WLabel *>();
        QCOMPARE(labels.size(), 2);
        QStringList texts;
        for (WLabel *label : labels)
            texts << label->getWidget()->property("text").toString();
        QStringList expected{shown, QStringLiteral("<b>Main</b> hall")};
        texts.sort();
        expected.sort();
        QCOMPARE(texts, expected);
    }

    // A margin written with an exponent is bounded as any other: the label
    // opens quickly, showing the markup the application wrote.
    void numbersWithExponentsOpenBounded()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        const QString text = QStringLiteral("<p style=\"margin-bottom:3e7px\">x</p><p>y</p>");
        WidgetScene read;
        useRealFactory(read);
        HRoot hardware;
        CComposite root;
        readQuickly(text, text.toHtmlEscaped(), 1, hardware, root);
        if (QTest::currentTestFailed())
            return;
        const QString written = WTextBounds::measure(text).shown();
        QVERIFY2(written.contains(QLatin1String("margin-bottom:10000px;")), qPrintable(written));
        const auto labels = read.container()->findChildren<WLabel *>();
        QCOMPARE(labels.size(), 2);
        for (WLabel *label : labels)
            QCOMPARE(label->getWidget()->property("text").toString(), written);
    }

    // A style sheet that Qt would match against every element and its
    // ancestors keeps none of its rules: three labels of 300 nested spans
    // open quickly, shown as the application wrote them.
    void styleSheetsOverDeepNestingOpenQuickly()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        const QString text = QStringLiteral("<style>") + QStringLiteral("zz *{color:red}").repeated(100) +
                             QStringLiteral("</style>") + QStringLiteral("<span>").repeated(300) +
                             QString(100, QLatin1Char('a'));
        WidgetScene read;
        useRealFactory(read);
        HRoot hardware;
        CComposite root;
        readQuickly(text, text.toHtmlEscaped(), 2, hardware, root);
        if (QTest::currentTestFailed())
            return;
        const auto labels = read.container()->findChildren<WLabel *>();
        QCOMPARE(labels.size(), 3);
        const QString written = WTextBounds::measure(text).shown();
        QVERIFY(!written.contains(QLatin1String("<style")));
        for (WLabel *label : labels)
            QCOMPARE(label->getWidget()->property("text").toString(), written);
    }

    void readLabelIsTheLabelGivenItsKeys_data()
    {
        QTest::addColumn<QString>("controlType");
        QTest::addColumn<Keys>("keys");

        const Keys geometry{{"x", "10"}, {"y", "20"}, {"width", "160"}, {"height", "30"}};
        QTest::newRow("text and geometry") << "Label" << (Keys{{"text", "Main hall"}} + geometry);
        QTest::newRow("geometry first") << "Label" << (geometry + Keys{{"text", "Main hall"}});
        QTest::newRow("bold, centred, coloured")
            << "Label"
            << (geometry +
                Keys{{"text", "Zone *LABEL*"}, {"face", "bold"}, {"align", "center"}, {"color", "#C01020"}});
        QTest::newRow("scaled and turned")
            << "Label"
            << (geometry + Keys{{"text", "Level"}, {"scale", "1.5"}, {"rotation", "90"}, {"align", "right"}});
        QTest::newRow("auto size, editable")
            << "Label"
            << (geometry +
                Keys{{"autosize", "true"}, {"edit", "true"}, {"select", "false"}, {"text", "Edit me"}});
        QTest::newRow("rich text and underline")
            << "Label" << (geometry + Keys{{"text", "<i>Stage</i> left"}, {"face", "underline"}, {"z", "3"}});
        QTest::newRow("a fader's caption")
            << "Slider" << (geometry + Keys{{"text", "Gain"}, {"color", "#00FF00"}});
        QTest::newRow("colour only") << "Label" << Keys{{"color", "#123456"}};
        QTest::newRow("no keys but text") << "Label" << Keys{{"text", "Plain"}};
    }

    void readLabelIsTheLabelGivenItsKeys()
    {
        QFETCH(QString, controlType);
        QFETCH(Keys, keys);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QML|qml")));

        // The label given its keys one by one once it is complete.
        WidgetScene given;
        CControl control;
        control.setTitle(QStringLiteral("Caption"));
        control.setType(controlType);
        auto *label = qobject_cast<WLabel *>(given.create(QStringLiteral("label")));
        QVERIFY(label);
        label->setParent(&control);
        label->setType(QStringLiteral("label"));
        auto *expected = qobject_cast<QQuickItem *>(label->getWidget());
        // The item inside the label that lays the text out.
        auto *laidOut = expected ? expected->findChild<QQuickItem *>(QStringLiteral("labelText")) : nullptr;
        QVERIFY(laidOut);
        QSignalSpy givenLayouts(laidOut, SIGNAL(contentSizeChanged()));
        for (const auto &key : keys) {
            QString name = key.first;
            label->process(name, key.second);
        }

        // The same keys read from a panel file.
        WidgetScene read;
        useRealFactory(read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("panel.cpf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(panelFile(controlType, keys).toUtf8());
        file.close();

        // The read label's bound colour when it enters the panel, before
        // the reader hands it any key: a complete item has evaluated its
        // bindings by then, one still being created has not.
        QVariant colourWhenPlaced;
        const QMetaObject::Connection watching =
            QObject::connect(read.container(), &QQuickItem::childrenChanged, this, [&] {
                const QList<QQuickItem *> items = read.container()->childItems();
                QQuickItem *item = items.isEmpty() ? nullptr : items.first();
                if (item && !colourWhenPlaced.isValid())
                    colourWhenPlaced = item->property("textColor");
            });
        HRoot hardware;
        CComposite root;
        root.setType(QStringLiteral("Scenes"));
        QVERIFY(root.readPanelFile(path, &hardware, nullptr, QString(), nullptr, nullptr));
        QObject::disconnect(watching);

        QQuickItem *actual = firstLabelItem(read.container());
        QVERIFY(actual);
        for (const char *property : ShownProperties)
            QVERIFY2(actual->property(property) == expected->property(property),
                     qPrintable(QStringLiteral("%1: read %2, given %3")
                                    .arg(QLatin1String(property))
                                    .arg(QDebug::toString(actual->property(property)))
                                    .arg(QDebug::toString(expected->property(property)))));
        // The keys were written before the label was complete, so before it
        // laid its text out; the label given its keys one by one followed
        // each of them.
        const QColor skinColour = given.interfaceObject()->property("textColor").value<QColor>();
        QCOMPARE(given.interfaceObject()->property("textColor"),
                 read.interfaceObject()->property("textColor"));
        QVERIFY(colourWhenPlaced.isValid());
        QVERIFY(colourWhenPlaced.value<QColor>() != skinColour);
        if (keys.size() > 3)
            QVERIFY(givenLayouts.count() > 1);
        root.clearControls();
    }
};

VANTOR_TEST_MAIN(TestLabelReading)
#include "tst_LabelReading.moc"
