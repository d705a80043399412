// The record of the starts that opened the start-up panel: a panel that the
// two starts before this one left unfinished is skipped once, and anything
// that says the file or its fate changed starts the count again.

#include "Model/MModel.h"
#include "Model/MStartupRecord.h"
#include "Utilities/USettings.h"

#include "ExpectedDialogs.h"
#include "InterfaceStandIn.h"
#include "ModelFixtures.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace ModelFixtures;

class TestMStartupRecord : public QObject, private ModelRig
{
    Q_OBJECT

private slots:
    void init() { MStartupRecord::clear(); }

    // Steps, one letter each: "o" a start opens the panel, "s" a start skips
    // it, "O" a start opens another panel, "f" the first frame is shown, "c"
    // a panel is received, "m" the file is replaced under the same name.
    void starts_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("one unfinished start never skips") << "oofo";
        QTest::newRow("two unfinished starts skip the third, the fourth opens") << "ooso";
        QTest::newRow("the count starts again after a skip") << "oosoosoo";
        QTest::newRow("a shown panel clears the mark") << "ofofofo";
        QTest::newRow("shown after one unfinished start") << "oofoo";
        QTest::newRow("another panel in between") << "oOoo";
        QTest::newRow("a received panel") << "oocoo";
        QTest::newRow("the file replaced under the same name") << "oomoo";
    }

    void starts()
    {
        QFETCH(QString, steps);
        QTemporaryDir folder;
        const QString panel = folder.filePath(QStringLiteral("download.cpn"));
        const QString other = folder.filePath(QStringLiteral("download.cpf"));
        QVERIFY(write(panel, "first"));
        QVERIFY(write(other, "other"));
        for (int i = 0; i < steps.size(); ++i) {
            const QString at = QStringLiteral("step %1 of %2").arg(i + 1).arg(steps);
            switch (steps.at(i).toLatin1()) {
            case 'o':
                QVERIFY2(!MStartupRecord::beginOpening(panel), qPrintable(at));
                break;
            case 's':
                QVERIFY2(MStartupRecord::beginOpening(panel), qPrintable(at));
                break;
            case 'O':
                QVERIFY2(!MStartupRecord::beginOpening(other), qPrintable(at));
                break;
            case 'f':
                MStartupRecord::firstFrameShown();
                break;
            case 'c':
                MStartupRecord::clear();
                break;
            case 'm':
                QVERIFY(write(panel, "a new panel"));
                break;
            }
        }
    }

    // Each start writes the record once when it begins to open and once
    // when it has shown the panel; nothing more.
    void writesOncePerStep()
    {
        QTemporaryDir folder;
        const QString panel = folder.filePath(QStringLiteral("download.cpn"));
        QVERIFY(write(panel, "first"));
        const int before = USettings::syncCount();
        QVERIFY(!MStartupRecord::beginOpening(panel));
        QCOMPARE(USettings::syncCount(), before + 1);
        QCOMPARE(MStartupRecord::unfinishedStarts(panel), 1);
        MStartupRecord::firstFrameShown();
        QCOMPARE(USettings::syncCount(), before + 2);
        QCOMPARE(MStartupRecord::unfinishedStarts(panel), 0);
        // The frames after the first change nothing.
        MStartupRecord::firstFrameShown();
        QCOMPARE(USettings::syncCount(), before + 2);
    }

    // A settings folder that cannot be written (here a file stands in its
    // place, which no process can write into, whoever it runs as): no start
    // is recorded, and the user and the log are told so once, before the
    // panel opens.
    void unwritableSettingsAreToldOnce()
    {
        const QString store = USettings::open(USettings::Store::Startup)->fileName();
        const QString folder = QFileInfo(store).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(write(folder, "no folder"));
        const QString text = QStringLiteral("Vantor Remote cannot write its settings (%1), so its start-ups "
                                            "cannot be recorded")
                                 .arg(QDir::toNativeSeparators(store));

        const QString panel = designsFolder(QStringLiteral("/Designs")) + QStringLiteral("/download.cpf");
        QVERIFY(QDir().mkpath(QFileInfo(panel).absolutePath()));
        QVERIFY(write(panel, labelPanel(1, 1, 1)));
        bool recorded = true;
        QVERIFY(!MStartupRecord::beginOpening(panel, &recorded));
        QVERIFY(!recorded);

        {
            ExpectedDialogs boxes;
            boxes.expect(text);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(text)));
            InterfaceStandIn standIn;
            auto model = makeModel(standIn);
            model->openStartupPanel();
            QCOMPARE(model->getOpenError(), QString());
            // Opened again (a panel received), nothing more is said.
            MStartupRecord::clear();
            model->openStartupPanel();
            QCOMPARE(boxes.texts(ShownDialog::Notice).size(), 1);
            destroyModel(model);
        }
        QVERIFY(QFile::remove(folder));
        USettings::remove(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath));
        // A store that can be written again records the starts again.
        MStartupRecord::clear();
        QVERIFY(!MStartupRecord::beginOpening(panel, &recorded));
        QVERIFY(recorded);
        QCOMPARE(MStartupRecord::unfinishedStarts(panel), 1);
    }

private:
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        // A replaced file differs in size or time; keep the time apart too.
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(QDateTime::currentDateTime().addSecs(bytes.size()),
                                QFileDevice::FileModificationTime);
    }
};

VANTOR_TEST_MAIN(TestMStartupRecord)
#include "tst_MStartupRecord.moc"
