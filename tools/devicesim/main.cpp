// vantor-devicesim: simulated Vantor devices on a loopback address, for tests
// and for running the application next to something alive.
//
//   vantor-devicesim [--address 127.0.0.1] [--tcp-port 10055] [--udp-port 49494]
//                    [--no-subscriptions] [--fault NAME[:PARAM]] [--quiet]
//
// Port 0 picks a free port. On start it prints "tcp <address>:<port>",
// "udp <address>:<port>" and "ready"; then one line per received command
// (unless --quiet). Commands on standard input, one per line:
//   fault NAME [PARAM]       none, silent, nak, nakbusy, close, reset, refuse,
//                            slow, split, merge, garbage
//   set QUERY VALUE          a processor value, e.g. set GA"Mixer 1">3 -10.5
//   array QUERY VALUE        an array value, e.g. array STATUS 1 1 0
//   subscriptions on|off
//   rooms GROUP [LISTS]      room combinations, e.g. rooms 1 [1,2][3,4]
//   srcfault none|ignore|refuse  SRC commands ignored (ACK) or refused (NAK)
//   drop | reset             close or reset every TCP connection
//   quit

#include "DeviceSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// "QUERY VALUE": the value is the last word, the query everything before it.
bool splitQueryValue(const QByteArray &text, QByteArray *query, QByteArray *value)
{
    const QByteArray trimmed = text.trimmed();
    const int space = trimmed.lastIndexOf(' ');
    if (space <= 0)
        return false;
    *query = trimmed.left(space).trimmed();
    *value = trimmed.mid(space + 1);
    return true;
}

bool applyFault(DeviceSimulator &sim, const QString &faultText)
{
    const QStringList parts = faultText.split(QRegularExpression(QStringLiteral("[: ]")), Qt::SkipEmptyParts);
    SimFault fault;
    if (parts.isEmpty() || !simFaultFromName(parts.first(), &fault))
        return false;
    sim.setFault(fault, parts.size() > 1 ? parts.at(1).toInt() : 0);
    return true;
}

void runCommand(DeviceSimulator &sim, const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    const int space = trimmed.indexOf(' ');
    const QByteArray verb = space < 0 ? trimmed : trimmed.left(space);
    const QByteArray rest = space < 0 ? QByteArray() : trimmed.mid(space + 1);
    QByteArray query, value;

    if (verb == "fault") {
        say(applyFault(sim, QString::fromUtf8(rest))
                ? QStringLiteral("ok")
                : QStringLiteral("unknown fault; one of: ") + simFaultNames().join(QLatin1Char(' ')));
    } else if (verb == "set" && splitQueryValue(rest, &query, &value)) {
        say(sim.processor().setValue(query, value) ? QStringLiteral("ok") : QStringLiteral("not a query"));
    } else if (verb == "array" && splitQueryValue(rest, &query, &value)) {
        sim.array().setValue(query, value);
        say(QStringLiteral("ok"));
    } else if (verb == "rooms") {
        // The same text a whole-state "SRC" command carries.
        const QByteArray trimmedRest = rest.trimmed();
        const int gap = trimmedRest.indexOf(' ');
        const QByteArray arguments =
            gap < 0 ? trimmedRest + ',' : trimmedRest.left(gap) + ',' + trimmedRest.mid(gap + 1).trimmed();
        say(sim.roomCombining().apply(arguments) ? QStringLiteral("ok") : QStringLiteral("not rooms"));
    } else if (verb == "srcfault") {
        const QByteArray mode = rest.trimmed();
        const bool known = mode == "none" || mode == "ignore" || mode == "refuse";
        if (known)
            sim.roomCombining().setSrcFault(mode == "ignore"   ? SimRoomCombining::SrcFault::Ignore
                                            : mode == "refuse" ? SimRoomCombining::SrcFault::Refuse
                                                               : SimRoomCombining::SrcFault::None);
        say(known ? QStringLiteral("ok") : QStringLiteral("not a fault: ") + QString::fromUtf8(mode));
    } else if (verb == "subscriptions") {
        sim.processor().setSubscriptionsSupported(rest == "on");
        say(QStringLiteral("ok"));
    } else if (verb == "drop" || verb == "reset") {
        sim.tcp().disconnectClients(verb == "reset");
        say(QStringLiteral("ok"));
    } else if (verb == "quit") {
        QCoreApplication::quit();
    } else if (!verb.isEmpty()) {
        say(QStringLiteral("unknown command: ") + QString::fromUtf8(trimmed));
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantor-devicesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Vantor devices on a loopback address."));
    parser.addHelpOption();
    const QCommandLineOption addressOption(QStringLiteral("address"),
                                           QStringLiteral("Loopback address (127.0.0.0/8)."),
                                           QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption tcpOption(
        QStringLiteral("tcp-port"), QStringLiteral("Processor TCP port (0: any free)."),
        QStringLiteral("port"), QString::number(DeviceSimulator::DefaultTcpPort));
    const QCommandLineOption udpOption(
        QStringLiteral("udp-port"), QStringLiteral("Array UDP port (0: any free)."), QStringLiteral("port"),
        QString::number(DeviceSimulator::DefaultUdpPort));
    const QCommandLineOption noSubOption(QStringLiteral("no-subscriptions"),
                                         QStringLiteral("The processor answers the probe with \"SUB,no\"."));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
                                         QStringLiteral("Start with a fault: ") +
                                             simFaultNames().join(QLatin1Char(' ')),
                                         QStringLiteral("name[:param]"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Do not print received commands."));
    parser.addOptions({addressOption, tcpOption, udpOption, noSubOption, faultOption, quietOption});
    parser.process(app);

    const QHostAddress address(parser.value(addressOption));
    if (address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback()) {
        std::fprintf(stderr, "vantor-devicesim: --address must lie in 127.0.0.0/8\n");
        return 2;
    }
    bool tcpOk = false, udpOk = false;
    const uint tcpPort = parser.value(tcpOption).toUInt(&tcpOk);
    const uint udpPort = parser.value(udpOption).toUInt(&udpOk);
    if (!tcpOk || !udpOk || tcpPort > 65535 || udpPort > 65535) {
        std::fprintf(stderr, "vantor-devicesim: ports must be numbers from 0 to 65535\n");
        return 2;
    }

    DeviceSimulator sim;
    sim.processor().setSubscriptionsSupported(!parser.isSet(noSubOption));
    sim.log().setEcho(!parser.isSet(quietOption));
    if (!sim.start(quint16(tcpPort), quint16(udpPort), address)) {
        std::fprintf(stderr, "vantor-devicesim: cannot listen\n");
        return 1;
    }
    if (parser.isSet(faultOption) && !applyFault(sim, parser.value(faultOption))) {
        std::fprintf(stderr, "vantor-devicesim: unknown fault\n");
        return 2;
    }

    say(QStringLiteral("tcp %1:%2").arg(address.toString()).arg(sim.tcpPort()));
    say(QStringLiteral("udp %1:%2").arg(address.toString()).arg(sim.udpPort()));
    say(QStringLiteral("ready"));

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            input.setEnabled(false); // end of input: keep running
            return;
        }
        pending.append(buffer, int(count));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            runCommand(sim, pending.left(end));
            pending.remove(0, end + 1);
        }
        if (pending.size() > 64 * 1024)
            pending.clear();
    });
    return app.exec();
}
