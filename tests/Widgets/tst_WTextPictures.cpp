// The data: pictures inside the texts of widgets, from their real QML files:
// every text that can show one holds it within the picture budget, and the
// texts together take no more than their share of it.
#include "DataPictureUrl.h"
#include "Patience.h"
#include "PictureBudgetCheck.h"
#include "TestEnvironment.h"
#include "WidgetScene.h"

#include "Controls/CControl.h"
#include "Widgets/WImage.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WWidget.h"

#include <QApplication>
#include <QImageReader>
#include <QPointer>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

const QSize PictureSize(800, 600);

qint64 placeholderBytes()
{
    return WImageBudget::bytesOf(QImageReader(QStringLiteral(":/images/default.png")).size());
}

// What the data: pictures of all texts may take of the budget.
const qint64 TextShare = qint64(64) * 1024 * 1024;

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

    QTest::newRow("level-button caption") << "levelbutton"
                                          << "<img src=\"{a}\"> and <img src=\"{b}\">"
                                          << "<img src=\"{a}\"> and <img src=\"{p}\">" << Refused.pattern();
    QTest::newRow("panel-link text") << "panellink"
                                     << "<img src=\"{a}\"> and <img src=\"{b}\">"
                                     << "<img src=\"{a}\"> and <img src=\"{p}\">" << Refused.pattern();
    // The link's text is styled: its pictures come from the QML picture
    // cache, decoded at the size the tag asks for.
    QTest::newRow("panel-link text drawn small")
        << "panellink"
        << "<img src=\"{a}\" width=\"8\" height=\"6\"> and <img src=\"{b}\" width=\"8\" height=\"6\">"
        << "<img src=\"{a}\" width=\"8\" height=\"6\"> and <img src=\"{b}\" width=\"8\" height=\"6\">"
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

    const auto expand = [](QString pattern) {
        return pattern.replace(QLatin1String("{a}"), dataPictureUrl(Qt::red, PictureSize))
            .replace(QLatin1String("{b}"), dataPictureUrl(Qt::green, PictureSize))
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

// Six labels, each with a picture of its own of 2048 x 2048 pixels (16 MB
// decoded): the budget has room for all, the texts' share for four. When
// labels go, the refused pictures come back.
void TestWTextPictures::textsTakeAShareOfTheBudget()
{
    WImageBudget *budget = WImageBudget::instance();
    QCOMPARE(budget->limitBytes(), WImageBudget::DefaultLimitBytes);
    QTest::ignoreMessage(QtWarningMsg, Refused);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    const QSize size(2048, 2048);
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
    const auto shownCount = [&] {
        int shown = 0;
        for (int index = 0; index < count; ++index) {
            if (labels.at(index) &&
                labels.at(index)->getWidget()->property("text").toString() == texts.at(index))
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
        if (labels.at(index)->getWidget()->property("text").toString() == texts.at(index)) {
            // The QML item owns its widget.
            delete labels.at(index)->getWidget();
            ++gone;
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(shownCount(), int(share / WImageBudget::bytesOf(size)), patience());
    QVERIFY(budget->usedBytes() <= share + count * placeholderBytes());
}

VANTOR_TEST_MAIN(TestWTextPictures)
#include "tst_WTextPictures.moc"
