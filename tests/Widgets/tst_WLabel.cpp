#include "FakeHardwareNode.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Widgets/WLabel.h"

#include <QApplication>
#include <QColor>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

// A label from QmlLabel.qml, held by a control of the given title, type and
// node label (no node when the label is null).
struct LabelRig
{
    LabelRig(const QString &title = QStringLiteral("Caption"), const QString &type = QStringLiteral("Label"),
             const QString &nodeLabel = QString())
    {
        label = qobject_cast<WLabel *>(scene.create(QStringLiteral("label")));
        root = label ? qobject_cast<QQuickItem *>(label->getWidget()) : nullptr;
        control.setTitle(title);
        control.setType(type);
        if (!nodeLabel.isNull()) {
            node = std::make_unique<FakeHardwareNode>(nodeLabel);
            control.setNode(node.get());
        }
        if (label) {
            label->setParent(&control);
            label->setType(QStringLiteral("label"));
        }
    }

    bool process(const QString &key, const QString &value)
    {
        QString name = key;
        return label->process(name, value);
    }

    QVariant property(const char *name) const { return root->property(name); }

    WidgetScene scene;
    std::unique_ptr<FakeHardwareNode> node;
    CControl control;
    WLabel *label = nullptr;
    QQuickItem *root = nullptr;
};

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
};

void TestWLabel::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWLabel::placeholder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nodeLabel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("twice") << "Caption"
                           << "Lobby"
                           << "*LABEL* / *LABEL*"
                           << "Lobby / Lobby";
    QTest::newRow("none") << "Caption"
                          << "Lobby"
                          << "Volume"
                          << "Volume";
    QTest::newRow("no node") << "Caption" << QString() << "[*LABEL*]"
                             << "[]";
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
    QCOMPARE(rig.property("textFormat").toInt(), int(Qt::RichText));
}

void TestWLabel::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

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
    QTest::newRow("edit upper case") << "edit"
                                     << "TRUE" << true << "enableEdit" << QVariant(false);
    QTest::newRow("select") << "select"
                            << "false" << true << "selEnable" << QVariant(false);
    QTest::newRow("autosize") << "autosize"
                              << "true" << true << "autoSize" << QVariant(true);
    QTest::newRow("width") << "width"
                           << "120" << true << "width" << QVariant(120.0);
    QTest::newRow("height no number") << "height"
                                      << "tall" << true << "height" << QVariant(0.0);
    QTest::newRow("z") << "z"
                       << "4" << true << "z" << QVariant(4.0);
    QTest::newRow("fraction") << "widthfract"
                              << "0.5" << true << "width" << QVariant(75.0);
    QTest::newRow("X upper") << "X"
                             << "9" << false << "x" << QVariant(0.0);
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
    if (!taken)
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("Unexpected value for WLabel attribute name: .*" + key));
    QCOMPARE(rig.process(key, value), taken);
    const QVariant actual = rig.property(property.toLatin1().constData());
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
    QCOMPARE(rig.property("sliderLabel").toBool(), false);
    // Any key that reaches the fraction handler marks it, not only fractions.
    rig.process(QStringLiteral("text"), QStringLiteral("Level"));
    QCOMPARE(rig.property("sliderLabel").toBool(), sliderLabel);
}

void TestWLabel::textSizeFollowsTheHeight()
{
    LabelRig rig;
    QVERIFY(rig.label);
    rig.process(QStringLiteral("height"), QStringLiteral("40"));
    QCOMPARE(rig.property("textSize").toDouble(), 20.0);
    rig.process(QStringLiteral("scale"), QStringLiteral("1.5"));
    QCOMPARE(rig.property("textSize").toDouble(), 30.0);
    rig.process(QStringLiteral("autosize"), QStringLiteral("true"));
    rig.process(QStringLiteral("height"), QStringLiteral("30"));
    QCOMPARE(rig.property("textSize").toDouble(), 15.0);
}

VANTOR_TEST_MAIN(TestWLabel)
#include "tst_WLabel.moc"
