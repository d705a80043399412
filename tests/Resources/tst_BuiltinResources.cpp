/*
 * Checks resources built into the program: the English translation loads but holds no entries,
 * names en_US, and once installed passes keys through unchanged. Every skin image of both skins
 * and of the seven accent colours must load as a picture with an alpha channel, at least 16 pixels
 * on each side.
 */
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTranslator>
#include <QtTest>

class TestBuiltinResources : public QObject
{
    Q_OBJECT

private slots:
    void englishTranslationIsEmpty()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/translations/translate_en.qm")));
        QVERIFY(translator.isEmpty());
        QCOMPARE(translator.language(), QStringLiteral("en_US"));
        // Installing an empty translation reports false, yet it is installed;
        // keys pass through unchanged.
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(QCoreApplication::translate("PInterface", "IDS_NETWORK_ERROR"),
                 QStringLiteral("IDS_NETWORK_ERROR"));
        QCoreApplication::removeTranslator(&translator);
    }

    void skinImagesAreReadablePictures_data()
    {
        QTest::addColumn<QString>("path");
        // Nine images in each of two skins and two in each of seven accents make 32 rows, each
        // named by its resource path so a failure shows the file.
        for (const char *skin : {"Light", "Dark"}) {
            for (const char *file : {"arrow_right", "arrow_left", "menu", "indicator_red", "indicator_ylw",
                                     "indicator_grn", "mute_off", "logo_talvo", "logo_vnz"}) {
                const QString path = QStringLiteral(":/images/skins/%1/%2.png").arg(skin, file);
                QTest::newRow(qPrintable(path)) << path;
            }
        }
        for (const char *accent : {"Black", "Blue", "Green", "Pink", "Red", "White", "Yellow"}) {
            for (const char *file : {"arrow_down", "mute_on"}) {
                const QString path = QStringLiteral(":/images/skins/Accent/%1/%2.png").arg(accent, file);
                QTest::newRow(qPrintable(path)) << path;
            }
        }
    }

    void skinImagesAreReadablePictures()
    {
        QFETCH(QString, path);
        const QImage image(path);
        // A null image means the path is missing or the file is no readable picture; the path is
        // printed with the failure.
        QVERIFY2(!image.isNull(), qPrintable(path));
        QVERIFY(image.width() >= 16 && image.height() >= 16);
        QVERIFY(image.hasAlphaChannel());
    }
};

VANTOR_TEST_MAIN(TestBuiltinResources)
#include "tst_BuiltinResources.moc"
