/*
 * Checks the `USettings` stores inside the temporary test home. Each store opens under its own
 * organisation and application names. Values are kept per store, and a batch `update` writes only
 * the changed keys with at most one sync. The Designs store lands as a plist in the application
 * folder.
 */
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
        // Every settings file written below must fall under the temp folder rather than the real
        // home.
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
        // The rows differ in organisation or application spelling and spacing, so each store maps
        // to its own settings file.
        QTest::newRow("proxy") << int(USettings::Store::Proxy) << "Talvo" << "VantorRemote";
        QTest::newRow("fullscreen") << int(USettings::Store::Fullscreen) << "Talo" << "VantorRemote";
        QTest::newRow("dashboard") << int(USettings::Store::Dashboard) << "Talvo" << "Vantor Remote";
    }

    void storesAreNamedAndSeparate()
    {
        QFETCH(int, store);
        QFETCH(QString, organisation);
        QFETCH(QString, application);
        // The data column holds an int, so it is cast back to the enum here.
        auto settings = USettings::open(USettings::Store(store));
        QCOMPARE(settings->organizationName(), organisation);
        QCOMPARE(settings->applicationName(), application);
        QVERIFY(settings->fileName().startsWith(QDir::homePath()));
    }

    void valuesRoundTripPerStore()
    {
        USettings::setValue(USettings::Store::Proxy, USettings::KeyVxqIp, "127.0.0.5");
        QCOMPARE(USettings::value(USettings::Store::Proxy, USettings::KeyVxqIp).toString(), QString("127.0.0.5"));
        // A key written to Proxy must stay absent from Fullscreen, which gives an invalid
        // QVariant.
        QVERIFY(!USettings::value(USettings::Store::Fullscreen, USettings::KeyVxqIp).isValid());
        USettings::remove(USettings::Store::Proxy, USettings::KeyVxqIp);
        QVERIFY(!USettings::value(USettings::Store::Proxy, USettings::KeyVxqIp).isValid());
    }

    // A batch writes the keys whose stored value differs (a file store reads
    // everything back as text) and syncs once, or not at all.
    void updateWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("batch");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("syncs");

        // An empty store written with these three keys gives three writes and one sync.
        const QVariantMap proxy{{"proxyType", "rtc"}, {"isVxqIpSet", false}, {"vxqIp", QString()}};
        QTest::newRow("empty store") << QVariantMap() << proxy << 3 << 1;
        // The stored false and empty text read back as text, yet they must still count as equal to
        // the batch.
        QTest::newRow("same values, bool and empty text") << proxy << proxy << 0 << 0;
        QTest::newRow("one value differs")
            << proxy << QVariantMap{{"proxyType", "vkd"}, {"vxqIp", QString()}} << 1 << 1;
        QTest::newRow("bool flips") << proxy << QVariantMap{{"isVxqIpSet", true}} << 1 << 1;
        QTest::newRow("an empty text is a value")
            << QVariantMap{{"proxyType", "rtc"}} << QVariantMap{{"vxqIp", QString()}} << 1 << 1;
        QTest::newRow("nothing to write") << proxy << QVariantMap() << 0 << 0;
    }

    void updateWritesOnlyWhatChanged()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, batch);
        QFETCH(int, written);
        QFETCH(int, syncs);

        const auto store = USettings::Store::Dashboard;
        // Clearing before and after each row keeps rows from seeing each other's keys.
        USettings::open(store)->clear();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            USettings::setValue(store, it.key(), it.value());

        USettings::Values values;
        for (auto it = batch.cbegin(); it != batch.cend(); ++it)
            values.append({it.key(), it.value()});
        // `syncCount` is a running total across tests, so only the difference is checked.
        const int before = USettings::syncCount();
        QCOMPARE(USettings::update(store, values), written);
        QCOMPARE(USettings::syncCount() - before, syncs);

        // What a fresh reader sees is the batch over the stored values.
        QVariantMap expected = stored;
        // Batch values overwrite stored ones with the same key.
        expected.insert(batch);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(USettings::value(store, it.key()).toString(), it.value().toString());
        USettings::open(store)->clear();
    }

    void designsStoreIsThePlistInTheApplicationFolder()
    {
        USettings::setValue(USettings::Store::Designs, USettings::KeyDesignsPath, "Vantor/Designs");
        // The single write must create settings.plist under the temp folder.
        const QFileInfo plist(QDir(USettings::applicationFolder()).filePath("settings.plist"));
        QVERIFY(plist.exists());
        QVERIFY(plist.absoluteFilePath().startsWith(QDir::tempPath()));
        QCOMPARE(USettings::value(USettings::Store::Designs, USettings::KeyDesignsPath).toString(),
                 QString("Vantor/Designs"));
    }
};

VANTOR_TEST_MAIN(TestUSettings)
#include "tst_USettings.moc"
