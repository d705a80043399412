/*
 * Tests the REST poller: startRestPoll polls at once and then each period through a child timer,
 * and stopRestPoll stops that timer and may be called again. Each poll prepares two JSON READ
 * requests that lastPoll keeps, so the tests inspect the requests without a server. Without an
 * address a poll only warns, and an invalid address prepares nothing.
 */
#include "MessageLog.h"
#include "Patience.h"
#include "Rest/VxqRestApiRepository.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>

class TestVxqRestApiRepository : public QObject
{
    Q_OBJECT

private slots:
    void startPollsAtOnceAndStopStops()
    {
        VxqRestApiRepository repository;
        QVERIFY(!repository.isPollRunning());
        repository.setVxqIpAddress("127.0.0.1");
        repository.startRestPoll();
        QVERIFY(repository.isPollRunning());
        // The count is 1 right after start, before the timer has fired.
        QCOMPARE(repository.pollCount(), 1);
        repository.stopRestPoll();
        QVERIFY(!repository.isPollRunning());
        // A second stop leaves it stopped.
        repository.stopRestPoll();
        QVERIFY(!repository.isPollRunning());
    }

    void pollWithoutAddressOnlyWarns()
    {
        VxqRestApiRepository repository;
        MessageLog log;
        repository.startRestPoll();
        // One poll without an address warns twice and prepares no request.
        QCOMPARE(log.count("Trying to POST while VXQ IP is not set."), 2);
        QVERIFY(repository.lastPoll().isEmpty());
    }

    // Each poll prepares the output-channel and the input-matrix reads.
    void pollPreparesTwoReads()
    {
        VxqRestApiRepository repository;
        repository.setVxqIpAddress("127.0.0.1");
        repository.onPollLoopTimeout();
        const QList<VxqRestApiRepository::PreparedRequest> poll = repository.lastPoll();
        QCOMPARE(poll.size(), 2);
        // The first read is of the output-process channels, the second of the input matrix, in
        // that order.
        const QStringList paths{"/Device/Audio/Presets/Live/OutputProcess/Channels/",
                                "/Device/Audio/Presets/Live/InputMatrix"};
        for (int i = 0; i < 2; ++i) {
            // Both go to port 80 at path /am of the set address, as JSON, with Basic authorization
            // from a fixed credential pair encoded in Base64.
            QCOMPARE(poll[i].request.url(), QUrl("http://127.0.0.1:80/am"));
            QCOMPARE(poll[i].request.header(QNetworkRequest::ContentTypeHeader).toString(),
                     QString("application/json"));
            QCOMPARE(poll[i].request.rawHeader("Authorization"),
                     "Basic " + QByteArray("kelvinmax:kelvinmax").toBase64());
            const QJsonObject body = QJsonDocument::fromJson(poll[i].body).object();
            // The body is indented JSON, so it holds line breaks.
            QVERIFY(poll[i].body.contains('\n')); // indented
            QCOMPARE(body.value("clientId").toString(), QString("x8-panel"));
            const QJsonObject action = body.value("payload").toObject().value("action").toObject();
            QCOMPARE(action.value("type").toString(), QString("READ"));
            QCOMPARE(action.value("values").toArray(), (QJsonArray{QJsonObject{{"id", paths[i]}}}));
        }
    }

    void invalidAddressPreparesNothing()
    {
        VxqRestApiRepository repository;
        // The trailing path makes the address neither an IP address nor a host name.
        repository.setVxqIpAddress("127.0.0.1/x");
        MessageLog log;
        repository.onPollLoopTimeout();
        QVERIFY(repository.lastPoll().isEmpty());
        QVERIFY(log.contains("neither an IP address nor a host name"));
    }

    // A second start polls at once and starts the period over.
    void restartPollsAtOnceAndKeepsThePeriod()
    {
        VxqRestApiRepository repository;
        repository.setVxqIpAddress("127.0.0.1");
        // A period of 150 keeps the test short; QTRY waits for the timer's own poll.
        repository.setPollInterval(150);
        repository.startRestPoll();
        QTRY_COMPARE_WITH_TIMEOUT(repository.pollCount(), 2, patience(5000));
        // The restart polls synchronously, so the count is 3 at once, and the restarted timer
        // brings 4.
        repository.startRestPoll();
        QCOMPARE(repository.pollCount(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(repository.pollCount(), 4, patience(5000));
        repository.stopRestPoll();
        // Stopped, the period's timer no longer runs: no poll can follow.
        auto *timer = repository.findChild<QTimer *>();
        QVERIFY(timer && !timer->isActive());
        QCOMPARE(repository.pollCount(), 4);
    }

    // Started with the default period, the first poll goes at once and the
    // next one is due five seconds later.
    void defaultPeriodIsFiveSeconds()
    {
        VxqRestApiRepository repository;
        repository.setVxqIpAddress("127.0.0.1");
        repository.startRestPoll();
        QCOMPARE(repository.pollCount(), 1);
        auto *timer = repository.findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        // A coarse timer may be due up to 5 % later than its interval.
        const int due = timer->remainingTime();
        // The lower bound leaves room for the time passed since the start.
        QVERIFY2(due > 4500 && due <= 5250, qPrintable(QString::number(due)));
        repository.stopRestPoll();
    }
};

VANTOR_TEST_MAIN(TestVxqRestApiRepository)
#include "tst_VxqRestApiRepository.moc"
