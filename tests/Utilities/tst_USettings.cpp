#include "TestEnvironment.h"
#include "Utilities/USettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

class TestUSettings : public QObject
{
    Q_OBJECT

private slots:
    void userFoldersAreTemporary()
    {
        const QString home = QDir::homePath();
        QVERIFY(home.startsWith(QDir::tempPath()));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY2(documents.startsWith(home), qPrintable(documents));
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    }

    void storesAreNamedAndSeparate_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("application");
        QTest::newRow("proxy") << int(USettings::Store::Proxy) << "Talvo" << "VantorRemote";
        QTest::newRow("fullscreen") << int(USettings::Store::Fullscreen) << "Talo" << "VantorRemote";
        QTest::newRow("dashboard") << int(USettings::Store::Dashboard) << "Talvo" << "Vantor Remote";
    }

    void storesAreNamedAndSeparate()
    {
        QFETCH(int, store);
        QFETCH(QString, organisation);
        QFETCH(QString, application);
        auto settings = USettings::open(USettings::Store(store));
        QCOMPARE(settings->organizationName(), organisation);
        QCOMPARE(settings->applicationName(), application);
        QVERIFY(settings->fileName().startsWith(QDir::homePath()));
    }

    void valuesRoundTripPerStore()
    {
        USettings::setValue(USettings::Store::Proxy, USettings::KeyVxqIp, "127.0.0.5");
        QCOMPARE(USettings::value(USettings::Store::Proxy, USettings::KeyVxqIp).toString(), QString("127.0.0.5"));
        QVERIFY(!USettings::value(USettings::Store::Fullscreen, USettings::KeyVxqIp).isValid());
        USettings::remove(USettings::Store::Proxy, USettings::KeyVxqIp);
        QVERIFY(!USettings::value(USettings::Store::Proxy, USettings::KeyVxqIp).isValid());
    }

    void designsStoreIsThePlistInTheApplicationFolder()
    {
        USettings::setValue(USettings::Store::Designs, USettings::KeyDesignsPath, "Vantor/Designs");
        const QFileInfo plist(QDir(USettings::applicationFolder()).filePath("settings.plist"));
        QVERIFY(plist.exists());
        QVERIFY(plist.absoluteFilePath().startsWith(QDir::tempPath()));
        QCOMPARE(USettings::value(USettings::Store::Designs, USettings::KeyDesignsPath).toString(),
                 QString("Vantor/Designs"));
    }
};

VANTOR_TEST_MAIN(TestUSettings)
#include "tst_USettings.moc"
