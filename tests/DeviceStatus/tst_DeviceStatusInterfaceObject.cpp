/*
 * Tests the device status object by driving it through a scripted protocol double and checking the
 * requests, rows and status it ends with. ScriptedProtocol records every request it is sent and
 * asks its script for an answer. arrayAnswer supplies the script, with replies for an array of
 * three modules and per-request overrides. ArrayRig ties one device to that protocol and waits
 * until the device reports its data ready once. describe then flattens the rows into strings that
 * are compared against the expectations. Answers arrive on a zero-delay timer, so the device only
 * sees them after its send call has returned, as with a real connection.
 */
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "DeviceStatus/Model/DeviceStatusInterfaceKA24ModuleObject.h"
#include "EventMarkers.h"
#include "Patience.h"
#include "Protocol/PProtocol.h"
#include "RewritingTranslator.h"
#include "TestEnvironment.h"
#include "Transforms/TText.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QtTest>

#include <functional>

using Device = DeviceStatusInterfaceObject;
using Row = DeviceStatusInterfaceFeatureDisplayObject;

using Values = QHash<QString, QString>;

namespace {
// The upper bound for every wait in this file; qWaitFor and the QTRY macros return as soon as
// their condition holds, so the bound only matters when a test fails.
const int WaitMs = patience(10000);

// An array's answer to one request: the reply line, the prefix it came under
// and the error text.
struct Answer
{
    // The whole reply line handed to setReplyData, prefix included, for example "GCP 3".
    QString reply;
    // Given to setReplyPrefix before the reply arrives.
    QString prefix;
    // Given to setErrorText; arrayAnswer sets it to IDS_NETWORK_ERROR for a "<network>" override
    // and leaves it empty otherwise.
    QString error;
    // When set, queue keeps the request in silentTexts and never answers it, which is how the
    // deadline cases leave a refresh hanging.
    bool silent = false;
};

// A protocol that answers from a script, from the event loop as the real
// ones do, and remembers what it was asked.
class ScriptedProtocol : public PProtocol
{
public:
    // The name decides whether queue reparents the request to the protocol and is what
    // getProtocolName returns.
    explicit ScriptedProtocol(QString name) : m_name(std::move(name)) {}

    // A transform that is not a TText casts to null, and queue ignores it; the call reports
    // success whatever the script answers.
    bool send(TTransform *transform) override
    {
        queue(qobject_cast<TText *>(transform));
        return true;
    }
    // Each batched send appends its size to batches, so a test can check how requests were
    // grouped, for example {8, 7, 7, 6} for a three-module array.
    bool send(QList<TTransform *> transforms) override
    {
        batches.append(transforms.size());
        for (TTransform *transform : transforms)
            queue(qobject_cast<TText *>(transform));
        return true;
    }
    QString getProtocolName() override { return m_name; }

    // Maps a request type and its data to an answer; when unset, queue treats every request as
    // silent.
    std::function<Answer(int type, const QString &data)> script;
    QStringList sent; // "type" or "type:data"
    // One entry per batched send, holding how many requests it carried; single sends add nothing
    // here.
    QList<int> batches;
    // Held through QPointer so that a request the device has already deleted reads as null when
    // refreshEndsOnce answers these late.
    QList<QPointer<TText>> silentTexts;

private:
    void queue(TText *text)
    {
        // Covers the null that a failed qobject_cast yields, so neither the record nor the script
        // sees such a transform.
        if (!text)
            return;
        QString data;
        text->getData(data);
        const int type = text->getRequestType();
        if (m_name == QLatin1String("VXQProtocol"))
            text->setParent(this); // the amplifier protocol takes its request over
        // Uses the same "type" or "type:data" form that arrayAnswer uses for its override keys, so
        // a key in sent can be copied straight into a test's values.
        sent.append(data.isEmpty() ? QString::number(type) : QString::number(type) + ':' + data);
        // Without a script every request counts as silent and stays unanswered.
        const Answer answer = script ? script(type, data) : Answer{QString(), QString(), QString(), true};
        if (answer.silent) {
            silentTexts.append(text);
            return;
        }
        // The device may delete the request before the timer fires, for example when a refresh
        // ends or a new one starts; the guard turns that into a no-op instead of a dangling
        // access.
        QPointer<TText> guard(text);
        // A zero timer puts the answer on the next pass of the event loop, never inside send; with
        // the protocol as context, the answer is dropped if the protocol is destroyed first.
        QTimer::singleShot(0, this, [guard, answer]() {
            if (!guard)
                return;
            guard->setReplyPrefix(answer.prefix);
            guard->setErrorText(answer.error);
            // answer is const inside this non-mutable lambda, so the reply is copied into a local
            // before it is handed over, after the prefix and error text are in place.
            QString reply = answer.reply;
            guard->setReplyData(reply);
        });
    }
    QString m_name;
};

// A well array of three modules, firmware 1.62, preset 3; `values` overrides
// the reply value of a request type ("type" or "type:data").
Answer arrayAnswer(int type, const QString &data, const QHash<QString, QString> &values, int modules = 3)
{
    // Built the same way as the entries in ScriptedProtocol::sent, for example "65:1 3" for type
    // 65 with data "1 3".
    const QString key = data.isEmpty() ? QString::number(type) : QString::number(type) + ':' + data;
    // Lookup order is the exact "type:data" key, then the bare type, then the fallback, so {"65:1
    // 3", ...} overrides only module 1's preset reply while {"65", ...} would override all three.
    auto value = [&](const QString &fallback) {
        return values.value(key, values.value(QString::number(type), fallback));
    };
    // A reply is the prefix, a space and the value; type 8 with no override gives "GCP 3" under
    // prefix "GCP".
    auto line = [&](const QString &prefix, const QString &fallback) {
        return Answer{prefix + ' ' + value(fallback), prefix, QString()};
    };
    // The "<network>" marker under either key turns the answer into a failed one: a timeout line
    // with no prefix and the IDS_NETWORK_ERROR error text.
    if (values.value(key) == QLatin1String("<network>") ||
        values.value(QString::number(type)) == QLatin1String("<network>"))
        return Answer{QStringLiteral("Timeout occoured"), QString(), QStringLiteral("IDS_NETWORK_ERROR")};
    if (type == 1)
        return line("ARRAY", QString::number(modules));
    if (type == 2)
        return line("AUDIOLEVEL", "1");
    if (type == 3)
        return line("INPUT", "ANALOG");
    if (type == 4)
        return line("GBKSTG", "SIGNAL");
    if (type == 5)
        return line("GINPUT", "DANTE");
    if (type == 6)
        return line("GETSBST", "0");
    if (type == 7)
        return line("GETSBTIME", "30");
    if (type == 8)
        return line("GCP", "3");
    // Types 9 to 11 are the first status query of modules 1 to 3 and 12 to 14 the second; type 10
    // with no override replies "STATUS 2 1 0".
    if (type >= 9 && type <= 11)
        return line(QStringLiteral("STATUS %1 1").arg(type - 8), "0");
    if (type >= 12 && type <= 14)
        return line(QStringLiteral("STATUS %1 0").arg(type - 11), "0");
    // Types 15 to 17 give the driver fault mask of modules 1 to 3, all bits clear by default.
    if (type >= 15 && type <= 17)
        return line(QStringLiteral("DRIVERFAULTS %1").arg(type - 14), "0x00000000");
    if (type == 18)
        return line("FW VERSION 1", "1.62 build 7");
    // Four temperature requests per module: type 26 gives module (5 / 4) + 1 = 2 and amplifier 5 %
    // 4 + 1 = 2, so it replies "TEMPERATURE 2 2 40".
    if (type >= 21 && type <= 32) {
        const int module = (type - 21) / 4 + 1;
        const int amplifier = (type - 21) % 4 + 1;
        return line(QStringLiteral("TEMPERATURE %1 %2").arg(module).arg(amplifier), "40");
    }
    // The request data becomes part of the prefix, so data "3" replies "GDESC 1 3 Main Hall".
    if (type == 33)
        return line("GDESC 1 " + data, "Main Hall");
    if (type == 65) {
        // A two-module array keeps its second module's presets under "3".
        int module = data.section(' ', 0, 0).toInt();
        if (modules == 2 && module == 3)
            module = 2;
        // The default reply names the module it was asked for and the array's module count; data
        // "2 3" on three modules gives "GDATA 2 3 MDN2:MDC3:BEAM3".
        return line("GDATA " + data, QStringLiteral("MDN%1:MDC%2:BEAM3").arg(module).arg(modules));
    }
    // Any other type gets an empty answer that is not silent, so the request is still answered.
    return Answer{};
}

// Flattens each row to type|name, then value when non-empty, colour for indicator and error rows,
// error code and error text when non-empty, and @sequence last, for example
// "typeIndicator|Fault|green@13".
QStringList describe(const QList<Row *> &rows)
{
    QStringList lines;
    for (const Row *row : rows) {
        QString line = row->getItemDisplayType() + '|' + row->getDisplayName();
        if (!row->getDisplayValue().isEmpty())
            line += '|' + row->getDisplayValue();
        if (row->getDisplayType() == Row::TypeIndicator || row->getDisplayType() == Row::TypeError)
            line += '|' + row->getIndicatorColorValue();
        if (!row->getErrorCode().isEmpty())
            line += '|' + row->getErrorCode();
        if (!row->getErrorDisplayValue().isEmpty())
            line += '|' + row->getErrorDisplayValue();
        line += '@' + QString::number(row->getSequenceNumber());
        lines.append(line);
    }
    return lines;
}

// One array device on a scripted protocol, refreshed to its end.
struct ArrayRig
{
    // The protocol is named "KA24" rather than "VXQProtocol", so queue leaves the requests with
    // the parent the device gave them.
    explicit ArrayRig(QHash<QString, QString> values = {}, int modules = 3) : protocol("KA24")
    {
        // values and modules are captured by copy, so the script stays valid after the
        // constructor's arguments are gone.
        protocol.script = [values, modules](int type, const QString &data) {
            return arrayAnswer(type, data, values, modules);
        };
        device.setDeviceType("KA24");
        device.setProtocol(&protocol);
        device.setDisplayTitle("Array");
        device.setIpAddress("127.0.0.1");
    }
    // The spy is created after the fetch, which works only because the device never signals inside
    // the call; after the first signal, processEvents lets a queued second one land, so a refresh
    // that ends twice fails the final check.
    bool refresh()
    {
        device.fetchDataForInterfaceObject();
        QSignalSpy ready(&device, &Device::interfaceObjectDataReady);
        if (!QTest::qWaitFor([&]() { return ready.count() >= 1; }, WaitMs))
            return false;
        QCoreApplication::processEvents();
        return ready.count() == 1;
    }
    QStringList rows() const { return describe(device.getSortedDisplayItemList()); }

    // Declared before device, so it is destroyed after it: the device never outlives the protocol
    // it points to.
    ScriptedProtocol protocol;
    Device device;
};
} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name without the suffix.
class TestDeviceStatusInterfaceObject : public QObject
{
    Q_OBJECT

private slots:
    // Deletes objects queued with deleteLater during the test just run, so none of them is still
    // alive when the next test starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Statuses 0 to 8 plus -1; 8 and -1 both expect "Unknown Error", so a value outside the table
    // falls back to that text and colour.
    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("hasMessage");
        QTest::addColumn<bool>("hasImage");
        QTest::newRow("0") << 0 << "Connecting"
                           << "#63c0df" << true << true;
        QTest::newRow("1") << 1 << "Restart Required"
                           << "#eaeaea" << true << true;
        QTest::newRow("2") << 2 << "Device Unreachable"
                           << "#eaeaea" << true << true;
        QTest::newRow("3") << 3 << "Fault Detected"
                           << "#cf000f" << false << false;
        QTest::newRow("4") << 4 << "Warning Detected"
                           << "#f0541e" << false << false;
        QTest::newRow("5") << 5 << "Standby"
                           << "#f5c122" << false << false;
        QTest::newRow("6") << 6 << "Unknown Status"
                           << "#7975a9" << true << true;
        QTest::newRow("7") << 7 << "Connected"
                           << "#009944" << false << false;
        QTest::newRow("8") << 8 << "Unknown Error"
                           << "#7975a9" << false << false;
        QTest::newRow("-1") << -1 << "Unknown Error"
                            << "#7975a9" << false << false;
    }
    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(bool, hasMessage);
        QFETCH(bool, hasImage);
        QCOMPARE(Device::statusText(status), text);
        QCOMPARE(Device::statusColor(status), color);
        QCOMPARE(!Device::statusSplitViewText(status).isEmpty(), hasMessage);
        // The picture beside the message: an image the view can load, not blank.
        const QString path = Device::statusImagePath(status);
        QCOMPARE(!path.isEmpty(), hasImage);
        if (hasImage) {
            QVERIFY2(path.startsWith(QLatin1String("qrc:/")), qPrintable(path));
            // mid(3) turns "qrc:/..." into ":/...", the form of resource path that QImage can
            // open.
            const QImage picture(path.mid(3));
            QVERIFY2(!picture.isNull(), qPrintable(path));
            // The scan stops at the first pixel with non-zero alpha; an image that is wholly
            // transparent leaves drawn false and fails.
            bool drawn = false;
            for (int y = 0; y < picture.height() && !drawn; ++y) {
                for (int x = 0; x < picture.width() && !drawn; ++x)
                    drawn = qAlpha(picture.pixel(x, y)) > 0;
            }
            QVERIFY2(drawn, qPrintable(path));
        }
    }

    // For an array, fault 3 outranks a later warning 4 or standby 5 and 1 outranks 2; for an
    // amplifier, a standby already merged outranks a later fault, and otherwise the same ordering
    // applies.
    void statusMerge_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<int>>("merges");
        QTest::addColumn<int>("expected");
        QTest::newRow("0 then 6") << "KA24" << QList<int>{6} << 6;
        QTest::newRow("3 then 4 stays 3") << "KA24" << QList<int>{3, 4} << 3;
        QTest::newRow("4 then 3 becomes 3") << "KA24" << QList<int>{4, 3} << 3;
        QTest::newRow("array: standby then fault") << "KA24" << QList<int>{5, 3} << 3;
        QTest::newRow("array: 2 then 1") << "KA24" << QList<int>{2, 1} << 1;
        QTest::newRow("amplifier: standby wins over a later fault") << "VXQ" << QList<int>{5, 3} << 5;
        QTest::newRow("amplifier: standby after a fault") << "VXQ" << QList<int>{3, 5, 2} << 5;
        QTest::newRow("amplifier: general rule") << "VXQ" << QList<int>{4, 3, 6} << 3;
    }
    void statusMerge()
    {
        QFETCH(QString, type);
        QFETCH(QList<int>, merges);
        // Each row starts from a new device, so merges never carry over between rows.
        Device device;
        device.setDeviceType(type);
        for (int status : merges)
            device.processDeviceOverallStatus(Device::DeviceStatus(status));
        QTEST(int(device.getDeviceStatus()), "expected");
    }

    void errorMappingAndPrefixes()
    {
        QCOMPARE(Device::getDeviceStatusForErrorResponse("IDS_NETWORK_ERROR"), Device::DeviceUnreachable);
        QCOMPARE(Device::getDeviceStatusForErrorResponse(""), Device::UnknownStatus);
        QCOMPARE(Device::getDeviceStatusForErrorResponse("IDS_NACK_RECEIVED"), Device::UnknownStatus);
        // The prefix and its separating space are removed, and the trailing space in "GCP 3 " goes
        // too; the match is case-sensitive, so "gcp 3" comes back unchanged.
        QCOMPARE(Device::stripReplyPrefix("GCP 3 ", "GCP"), QString("3"));
        QCOMPARE(Device::stripReplyPrefix("gcp 3", "GCP"), QString("gcp 3"));
        QCOMPARE(Device::stripReplyPrefix("TEMPERATURE 1 2 85", "TEMPERATURE 1 2"), QString("85"));
    }

    void deviceTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("array") << "KA24" << 1;
        QTest::newRow("amplifier") << "VXQ" << 2;
        // Only an exact, case-sensitive "KA24" gives 1 and "VXQ" gives 2; lower case, a trailing
        // space or any other type give 0.
        QTest::newRow("lower case") << "ka24" << 0;
        QTest::newRow("blank") << "VXQ " << 0;
        QTest::newRow("processor") << "KOR" << 0;
    }
    void deviceTypes()
    {
        QFETCH(QString, text);
        Device device;
        device.setDeviceType(text);
        QTEST(device.getDeviceType(), "type");
    }

    // A refresh ends at the latest after 15 s: a new device takes the default
    // deadline, which is that until a test shortens it.
    void refreshDeadlineDefault()
    {
        QCOMPARE(Device::DefaultRefreshDeadlineMs, 15000);
        QCOMPARE(Device::defaultRefreshDeadline(), 15000);
        QCOMPARE(Device().getRefreshDeadline(), 15000);
        // The default is static and taken by every device created afterwards, so it is restored
        // before any comparison: a failing QCOMPARE returns at once and would otherwise leave 700
        // for every later test.
        Device::setDefaultRefreshDeadline(700);
        const int shortened = Device().getRefreshDeadline();
        Device::setDefaultRefreshDeadline(Device::DefaultRefreshDeadlineMs);
        QCOMPARE(shortened, 700);
        QCOMPARE(Device().getRefreshDeadline(), 15000);
    }

    void moduleRequestPlans()
    {
        using Module = DeviceStatusInterfaceKA24ModuleObject;
        // Module 1's plan has eight types because firmware request 18 goes with it; modules 2 and
        // 3 have seven each, and module 4 has no plan.
        QCOMPARE(Module::requestTypesForModule(1), (QList<int>{9, 12, 15, 18, 21, 22, 23, 24}));
        QCOMPARE(Module::requestTypesForModule(2), (QList<int>{10, 13, 16, 25, 26, 27, 28}));
        QCOMPARE(Module::requestTypesForModule(3), (QList<int>{11, 14, 17, 29, 30, 31, 32}));
        QVERIFY(Module::requestTypesForModule(4).isEmpty());
    }

    // A whole refresh of a well array: the request plan, the rows in their
    // sorted order and the connected status.
    void arrayRefreshOfAWellArray()
    {
        ArrayRig rig;
        QVERIFY(rig.refresh());
        QCOMPARE(rig.device.getDeviceStatus(), Device::Connected);
        // Order expected: the module count, each module's plan in turn, six array-wide queries,
        // then the preset name request and one preset request per module.
        QCOMPARE(
            rig.protocol.sent,
            QStringList({"1",  "9",  "12", "15", "18", "21", "22", "23",   "24",     "10",     "13",
                         "16", "25", "26", "27", "28", "11", "14", "17",   "29",     "30",     "31",
                         "32", "4",  "5",  "2",  "6",  "7",  "8",  "33:3", "65:1 3", "65:2 3", "65:3 3"}));
        // Each module's plan goes as one batch of 8, 7 and 7, then the six array-wide queries as
        // one; the module count, preset name and preset requests go singly and add nothing here.
        QCOMPARE(rig.protocol.batches, (QList<int>{8, 7, 7, 6}));
        // Rows come in sequence order; Amplifier Clip and Amplifier Limit share sequence 8, and a
        // sequence such as 7 or 12 has no row in this case.
        QCOMPARE(
            rig.rows(),
            QStringList({"typeText|Firmware Version|1.62@0", "typeIndicator|Standby Status|gray@1",
                         "typeText|Auto-Standby|Enabled@2", "typeText|Currently Active Preset|Main Hall@3",
                         "typeText|Backup strategy Input Mode|Signal presence@4",
                         "typeText|Active Input Priority|DANTE@5", "typeIndicator|Signal Presence|green@6",
                         "typeIndicator|Amplifier Clip|gray@8", "typeIndicator|Amplifier Limit|gray@8",
                         "typeText|Module 1 Temperature|40C / 104F@9",
                         "typeText|Module 2 Temperature|40C / 104F@10",
                         "typeText|Module 3 Temperature|40C / 104F@11", "typeIndicator|Fault|green@13",
                         "typeIndicator|Warning|green@15", "typeIndicator|Driver Faults|green@17"}));
        // The texts stay the device's until the next refresh.
        QCOMPARE(rig.device.getTransformList().size(), 6);
        // One module object per module the array reported.
        QCOMPARE(rig.device.getModuleObjectList().size(), 3);
    }

    void arrayModuleRows_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("modules");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Module 1's derived temperature warning, expected in several rows below.
        const QString warning20 =
            "typeError|Warning at Module: 1|yellow|20|Temperature Warning (80-95 degree Celsius)@16";
        // One of module 1's four readings at 85 adds the warning row and leaves the overall status
        // at 4, and the plain green Warning indicator row is gone.
        QTest::newRow("module 1 at 85")
            << QHash<QString, QString>{{"21", "40"}, {"22", "85"}, {"23", "60"}, {"24", "0"}} << 3 << 4
            << QStringList{"typeText|Module 1 Temperature|85C / 185F@9", warning20}
            << QStringList{"typeIndicator|Warning|green@15"};
        // 80 and 95 both fall in the warning band, so the band includes its ends.
        QTest::newRow("80 is a warning")
            << QHash<QString, QString>{{"21", "80"}} << 3 << 4 << QStringList{warning20} << QStringList{};
        QTest::newRow("95 is a warning")
            << QHash<QString, QString>{{"21", "95"}} << 3 << 4 << QStringList{warning20} << QStringList{};
        // 96 is past the band: a fault row replaces the warning, status becomes 3, and the green
        // Fault indicator row is gone.
        QTest::newRow("96 is a fault") << QHash<QString, QString>{{"21", "96"}} << 3 << 3
                                       << QStringList{"typeError|Fault at Module: 1|red|1104|Temperature "
                                                      "Fault (over 95 degree Celsius)@14",
                                                      "typeIndicator|Warning|green@15"}
                                       << QStringList{warning20, "typeIndicator|Fault|green@13"};
        // Module 2's reply reports code 1104, so module 1's reading of 99 adds no second fault row
        // of its own.
        QTest::newRow("1104 of module 2 suppresses the derived fault")
            << QHash<QString, QString>{{"21", "99"}, {"10", "1104"}} << 3 << 3
            << QStringList{"typeError|Fault at Module: 2|red|1104|Temperature Fault (over 95 degree "
                           "Celsius)@13"}
            << QStringList{
                   "typeError|Fault at Module: 1|red|1104|Temperature Fault (over 95 degree Celsius)@14"};
        // Module 3 reports warning code 20 itself, so module 1's reading of 85 adds no derived
        // warning row.
        QTest::newRow("warning 20 reported suppresses the derived warning")
            << QHash<QString, QString>{{"22", "85"}, {"14", "20"}} << 3 << 4
            << QStringList{"typeError|Warning at Module: 3|yellow|20|Temperature Warning (80-95 degree "
                           "Celsius)@15"}
            << QStringList{warning20};
        // Codes without a known meaning appear with their raw number in an error row, red for the
        // fault query and yellow for the warning query.
        QTest::newRow("unknown codes")
            << QHash<QString, QString>{{"9", "77"}, {"13", "5"}} << 3 << 3
            << QStringList{"typeError|Fault at Module: 1|red|API Invalid response 77|Please connect to "
                           "Vantor Designer for more info@13",
                           "typeError|Warning at Module: 2|yellow|API Invalid response 5|Please connect to "
                           "Vantor Designer for more info@15"}
            << QStringList{"typeIndicator|Fault|green@13"};
        // A set bit in module 2's mask gives a red per-module indicator in place of the summary
        // row while the status stays 7.
        QTest::newRow("driver fault") << QHash<QString, QString>{{"16", "0x00000004"}} << 3 << 7
                                      << QStringList{"typeIndicator|Driver Fault at Module: 2|red@17"}
                                      << QStringList{"typeIndicator|Driver Faults|green@17"};
        // Firmware older than the expected version turns the firmware row into a warning, the
        // input priority row shows the input query's reply instead, and the backup strategy row is
        // gone.
        QTest::newRow("old firmware")
            << QHash<QString, QString>{{"18", "1.55 build 2"}} << 3 << 7
            << QStringList{"typeWarning|Firmware Version|1.55|Firmaware update recommended@0",
                           "typeText|Active Input Priority|ANALOG@5"}
            << QStringList{"typeText|Backup strategy Input Mode|Signal presence@4"};
        // A version that does not parse as a number is shown as it is and gets no update warning.
        QTest::newRow("nan is no old firmware")
            << QHash<QString, QString>{{"18", "nan"}} << 3 << 7
            << QStringList{"typeText|Firmware Version|nan@0",
                           "typeText|Backup strategy Input Mode|Signal presence@4"}
            << QStringList{"typeWarning|Firmware Version|nan|Firmaware update recommended@0"};
        // "1.100" is not taken as older, so the version cannot be compared as a plain decimal.
        QTest::newRow("1.10 is no old firmware")
            << QHash<QString, QString>{{"18", "1.100"}} << 3 << 7
            << QStringList{"typeText|Firmware Version|1.100@0"} << QStringList{};
        // A standby reply of 1, auto-standby time 0, a forced input mode and audio level 18 show
        // yellow standby, disabled auto-standby, FORCE and a red clip indicator, with status 4.
        QTest::newRow("standby, forced input, clipping")
            << QHash<QString, QString>{{"6", "1"}, {"4", "FORCE"}, {"2", "18"}, {"7", "0"}} << 3 << 4
            << QStringList{"typeIndicator|Standby Status|yellow@1", "typeText|Auto-Standby|Disabled@2",
                           "typeText|Backup strategy Input Mode|FORCE@4",
                           "typeIndicator|Amplifier Clip|red@8"}
            << QStringList{};
        QTest::newRow("limit") << QHash<QString, QString>{{"2", "19"}} << 3 << 4
                               << QStringList{"typeIndicator|Amplifier Limit|orange@8",
                                              "typeIndicator|Signal Presence|green@6"}
                               << QStringList{};
        // A preset whose module count of 2 differs from the array's 3 adds a 1103 row and makes
        // the status a fault.
        QTest::newRow("preset of another module count")
            << QHash<QString, QString>{{"65:1 3", "MDN1:MDC2:"}} << 3 << 3
            << QStringList{"typeError|Fault|red|1103|Module count mismatch error@13"}
            << QStringList{"typeIndicator|Fault|green@13"};
        // With two modules the reply to the request for module 3 is checked as module 2's, so
        // "MDN2:MDC2:" matches and no fault appears.
        QTest::newRow("two modules ask for 1 and 3, 3 reads as module 2")
            << QHash<QString, QString>{{"65:3 3", "MDN2:MDC2:"}} << 2 << 7
            << QStringList{"typeText|Module 2 Temperature|40C / 104F@10"}
            << QStringList{"typeIndicator|Fault|red@13"};
        // A preset reply that does not follow the pattern adds no fault.
        QTest::newRow("preset without the pattern")
            << QHash<QString, QString>{{"65:2 3", "garbage"}} << 3 << 7
            << QStringList{"typeIndicator|Fault|green@13"} << QStringList{};
        // A failed preset name request drops only that row; the status stays 7.
        QTest::newRow("current preset fails")
            << QHash<QString, QString>{{"8", "<network>"}} << 3 << 7 << QStringList{}
            << QStringList{"typeText|Currently Active Preset|Main Hall@3"};
        // One failed temperature request makes the status 2 while the rows already filled stay.
        QTest::newRow("a module request fails")
            << QHash<QString, QString>{{"22", "<network>"}} << 3 << 2
            << QStringList{"typeText|Module 1 Temperature|40C / 104F@9"} << QStringList{};
    }
    // Only the listed rows are checked, each by presence or absence, not their order or the full
    // list.
    void arrayModuleRows()
    {
        QFETCH(Values, values);
        QFETCH(int, modules);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        ArrayRig rig(values, modules);
        QVERIFY(rig.refresh());
        const QStringList rows = rig.rows();
        for (const QString &row : present)
            QVERIFY2(rows.contains(row), qPrintable(row + "\n in \n" + rows.join('\n')));
        for (const QString &row : absent)
            QVERIFY2(!rows.contains(row), qPrintable(row + "\n in \n" + rows.join('\n')));
        QTEST(int(rig.device.getDeviceStatus()), "status");
    }

    void twoModuleArrayAsksForPresetsOneAndThree()
    {
        // No overrides, two modules.
        ArrayRig rig({}, 2);
        QVERIFY(rig.refresh());
        QVERIFY(rig.protocol.sent.contains("65:1 3"));
        QVERIFY(rig.protocol.sent.contains("65:3 3"));
        QVERIFY(!rig.protocol.sent.contains("65:2 3"));
        QCOMPARE(rig.device.getDeviceStatus(), Device::Connected);
    }

    // The codes expected from one preset reply of module number 2 and count 3, checked against a
    // given module on an array of the given size.
    void presetCheck_data()
    {
        QTest::addColumn<int>("modules");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("module 2 of 3") << 3 << "2" << QStringList{};
        QTest::newRow("module 1 of 3") << 3 << "1" << QStringList{"1201"};
        QTest::newRow("module 2 of 2") << 2 << "2" << QStringList{"1103"};
        QTest::newRow("module 1 of 2") << 2 << "1" << QStringList{"1201", "1103"};
    }
    void presetCheck()
    {
        QFETCH(int, modules);
        QFETCH(QString, module);
        // The module objects of a finished refresh, then one reply checked
        // twice: each row comes once per refresh.
        ArrayRig fresh({}, modules);
        QVERIFY(fresh.refresh());
        // Rows added after this index come from the two validations alone.
        const int before = fresh.device.getDisplayItemList().size();
        fresh.device.validateResponseForPresetData(module, "MDN2:MDC3:BEAM1");
        // The second, identical validation must add nothing, so each code appears once in the
        // expected list.
        fresh.device.validateResponseForPresetData(module, "MDN2:MDC3:BEAM1");
        QStringList codes;
        const QList<Row *> rows = fresh.device.getDisplayItemList();
        for (int i = before; i < rows.size(); ++i)
            codes.append(rows.at(i)->getErrorCode());
        QTEST(codes, "codes");
    }

    // The refresh always ends, once: at a failure, at completion or at the deadline.
    void refreshEndsOnce_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Values>("values");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("warning");
        // A failed module count request ends with status 2; a count of 0, 4 or a non-number ends
        // with 6 and the exact warning given.
        QTest::newRow("array count fails")
            << "KA24" << QHash<QString, QString>{{"1", "<network>"}} << false << 2 << QString();
        QTest::newRow("no modules") << "KA24" << QHash<QString, QString>{{"1", "0"}} << false << 6
                                    << "Array \"\" \"\" reports no usable module count: \"ARRAY 0\"";
        QTest::newRow("more modules than an array has")
            << "KA24" << Values{{"1", "4"}} << false << 6
            << "Array \"\" \"\" reports no usable module count: \"ARRAY 4\"";
        QTest::newRow("module count no number")
            << "KA24" << QHash<QString, QString>{{"1", "x"}} << false << 6
            << "Array \"\" \"\" reports no usable module count: \"ARRAY x\"";
        // A device that never answers is ended by the 300 ms deadline with status 2 and a warning
        // naming that time.
        QTest::newRow("silent device: deadline") << "KA24" << QHash<QString, QString>{} << true << 2
                                                 << "No complete answer from \"\" \"\" within 300 ms";
        // A type with no request plan ends at once with status 6 and no warning.
        QTest::newRow("type nobody can query")
            << "KOR" << QHash<QString, QString>{} << false << 6 << QString();
    }
    void refreshEndsOnce()
    {
        QFETCH(QString, type);
        QFETCH(Values, values);
        QFETCH(bool, silent);
        QFETCH(QString, warning);
        // ignoreMessage also fails the test if the warning is not printed, so the exact text is
        // checked.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        // Named "KA24" for every row, including the type nobody can query.
        ScriptedProtocol protocol("KA24");
        protocol.script = [values, silent](int t, const QString &data) {
            return silent ? Answer{QString(), QString(), QString(), true} : arrayAnswer(t, data, values);
        };
        Device device;
        device.setDeviceType(type);
        device.setProtocol(&protocol);
        // Shortened so that the silent row ends quickly; the expected warning quotes this value.
        device.setRefreshDeadline(300);
        device.fetchDataForInterfaceObject();
        QSignalSpy ready(&device, &Device::interfaceObjectDataReady);
        QCOMPARE(ready.count(), 0); // never inside the call
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, WaitMs);
        QTEST(int(device.getDeviceStatus()), "status");
        QVERIFY(!device.isRefreshRunning());
        // A device the dashboard cannot query says so in a row.
        const QStringList unknownRow{
            "typeError|Unknown Status|gray|The dashboard cannot query this type of device@0"};
        // A failed array refresh leaves no rows, while an unqueryable type leaves exactly one
        // explaining why.
        QCOMPARE(describe(device.getDisplayItemList()), type == "KA24" ? QStringList() : unknownRow);

        // A late answer changes nothing.
        for (const QPointer<TText> &text : protocol.silentTexts) {
            if (!text)
                continue;
            text->setReplyPrefix("ARRAY");
            text->setErrorText("IDS_NETWORK_ERROR");
            QString reply = "Timeout occoured";
            text->setReplyData(reply);
        }
        // Whatever they could bring (a finish queued by them, the 300 ms
        // deadline left running) has had its turn, however late the loop runs.
        QVERIFY(waitPastTimersDueWithin(300));
        // No second end and no change of status, however late the answers came.
        QCOMPARE(ready.count(), 1);
        QTEST(int(device.getDeviceStatus()), "status");
    }

    void aRefreshForgetsTheLastOne()
    {
        // A temperature of 96 gives the first refresh a fault and some rows to forget.
        ArrayRig rig({{"21", "96"}});
        QVERIFY(rig.refresh());
        QCOMPARE(rig.device.getDeviceStatus(), Device::FaultDetected);
        QVERIFY(!rig.device.getDisplayItemList().isEmpty());
        rig.device.setExpanded(true);
        // The second fetch is made without waiting; the checks below run before any answer
        // arrives.
        rig.device.fetchDataForInterfaceObject();
        // Starting a refresh resets status, rows and module objects at once, while the expanded
        // flag and device type survive.
        QCOMPARE(rig.device.getDeviceStatus(), Device::Connecting);
        QVERIFY(rig.device.getDisplayItemList().isEmpty());
        QVERIFY(rig.device.getModuleObjectList().isEmpty());
        QVERIFY(rig.device.isExpanded());
        QCOMPARE(rig.device.getDeviceType(), 1);
    }

    void reboot_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("success");
        QTest::newRow("answered") << "" << true;
        QTest::newRow("failed") << "IDS_NETWORK_ERROR" << false;
    }
    void reboot()
    {
        QFETCH(QString, error);
        ScriptedProtocol protocol("KA24");
        // Every request gets the same reply; only the error text varies between the rows.
        protocol.script = [error](int, const QString &) { return Answer{"REBOOT", "REBOOT", error}; };
        Device device;
        device.setDeviceType("KA24");
        device.setProtocol(&protocol);
        QSignalSpy rebooted(&device, &Device::deviceRebooted);
        QSignalSpy ready(&device, &Device::interfaceObjectDataReady);
        device.rebootDevice();
        // A reboot is the single request 34, sent inside the call.
        QCOMPARE(protocol.sent, QStringList{"34"});
        QTRY_COMPARE_WITH_TIMEOUT(rebooted.count(), 1, WaitMs);
        // The signal's first argument carries success: true when the answer has no error text.
        QTEST(rebooted.at(0).at(0).toBool(), "success");
        // A reboot answer is not a refresh, so no data-ready signal follows.
        QCOMPARE(ready.count(), 0);

        Device amplifier;
        amplifier.setDeviceType("VXQ");
        amplifier.setProtocol(&protocol);
        amplifier.rebootDevice();
        // The same protocol is reused, so its record would grow if the amplifier had sent
        // anything.
        QCOMPARE(protocol.sent.size(), 1); // amplifiers are not rebooted
    }
    void amplifierFailures_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("translated");
        // Error keys are matched untranslated, whatever translation is installed.
        for (const bool translated : {false, true}) {
            const char *suffix = translated ? ", translated" : "";
            // A network key followed by more text still maps to unreachable 2; any other error
            // maps to 6.
            QTest::addRow("network%s", suffix) << "IDS_NETWORK_ERROR: no answer" << 2 << translated;
            QTest::addRow("network, key alone%s", suffix) << "IDS_NETWORK_ERROR" << 2 << translated;
            QTest::addRow("parsing%s", suffix) << "IDS_JSON_PARSING_ERROR_RECEIVED" << 6 << translated;
            QTest::addRow("other%s", suffix) << "Client ID not recognized" << 6 << translated;
        }
    }
    void amplifierFailures()
    {
        QFETCH(QString, error);
        QFETCH(bool, translated);
        RewritingTranslator translator;
        if (translated)
            QCoreApplication::installTranslator(&translator);
        // This name makes queue reparent each request to the protocol.
        ScriptedProtocol protocol("VXQProtocol");
        protocol.script = [error](int, const QString &) { return Answer{QString(), QString(), error}; };
        Device device;
        device.setDeviceType("VXQ");
        device.setProtocol(&protocol);
        device.fetchDataForInterfaceObject();
        QSignalSpy ready(&device, &Device::interfaceObjectDataReady);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, WaitMs);
        // The failed first request ends the refresh; nothing else is asked.
        QCOMPARE(protocol.sent, QStringList{"1"});
        QTEST(int(device.getDeviceStatus()), "status");
        // A failed amplifier refresh leaves no rows.
        QVERIFY(device.getDisplayItemList().isEmpty());
    }
};

VANTOR_TEST_MAIN(TestDeviceStatusInterfaceObject)
#include "tst_DeviceStatusInterfaceObject.moc"
