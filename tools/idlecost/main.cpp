// vantor-idlecost: what N connected, idle device transports cost while nothing
// is sent. It listens on 127.0.0.1 itself, connects N TCP transports to that
// listener, lets them settle, then prints the process's CPU time over the
// window as a share of one core:
//
//   vantor-idlecost [--clients 20] [--seconds 20]
//
// The window ends before the host watchdog's first expiry (30 s), which would
// run a ping.

#include "Interface/ITcpClient.h"
#include "Protocol/PProtocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The transports trace every step; only the figures are wanted here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Connected transports."),
                                     QStringLiteral("n"), QStringLiteral("20"));
    QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                     QStringLiteral("Measured window (at most 25)."), QStringLiteral("s"),
                                     QStringLiteral("20"));
    parser.addOption(clientsOption);
    parser.addOption(secondsOption);
    parser.process(app);
    const int clients = qBound(1, parser.value(clientsOption).toInt(), 500);
    const int seconds = qBound(1, parser.value(secondsOption).toInt(), 25);

    QTcpServer listener;
    listener.setMaxPendingConnections(clients + 1);
    if (!listener.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    QObject::connect(&listener, &QTcpServer::newConnection, [&]() {
        while (QTcpSocket *socket = listener.nextPendingConnection())
            accepted.emplace_back(socket);
    });

    PProtocol protocol;
    std::vector<std::unique_ptr<ITcpClient>> transports;
    for (int i = 0; i < clients; ++i) {
        auto client = std::make_unique<ITcpClient>();
        client->setProtocol(&protocol);
        client->setAddress(QHostAddress(QHostAddress::LocalHost));
        client->setPort(listener.serverPort());
        client->open();
        transports.push_back(std::move(client));
    }

    double startCpu = 0;
    QElapsedTimer wall;
    QTimer::singleShot(1000, [&]() {
        int online = 0;
        for (const auto &client : transports)
            online += client->isOnline() ? 1 : 0;
        std::printf("clients %d, online %d\n", clients, online);
        startCpu = cpuSeconds();
        wall.start();
    });
    QTimer::singleShot(1000 + seconds * 1000, [&]() {
        const double cpu = cpuSeconds() - startCpu;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        std::printf("window %.1f s, cpu %.3f s, %.2f %% of one core\n", elapsed, cpu, 100.0 * cpu / elapsed);
        for (auto &client : transports)
            client->close();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    return app.exec();
}
