// vantor-devicesim: simulated Vantor devices on a loopback address, for tests
// and for running the application next to something alive.
//
//   vantor-devicesim [--address 127.0.0.1] [--tcp-port 10055] [--udp-port 49494]
//                    [--no-subscriptions] [--fault NAME[:PARAM]] [--quiet]
//                    [--amp-port PORT] [--still]
//
// Port 0 picks a free port. On start it prints "tcp <address>:<port>",
// "udp <address>:<port>", with --amp-port "amp <address>:<port>", and "ready"; then one line per received
// command (unless --quiet). Commands on standard input, one per line:
//   fault NAME [PARAM]       none, silent, nak, nakbusy, close, reset, refuse,
//                            slow, split, merge, garbage
//   set QUERY VALUE          a processor value, e.g. set GA"Mixer 1">3 -10.5
//   array QUERY VALUE        an array value, e.g. array STATUS 1 1 0
//   subscriptions on|off
//   rooms GROUP [LISTS]      room combinations, e.g. rooms 1 [1,2][3,4]
//   srcfault none|ignore|refuse  SRC commands ignored (ACK) or refused (NAK)
//   drop | reset             close or reset every TCP connection
//   quit
// Telephone blocks (LABEL is one word or "a quoted label"; the line
// "Telephone" exists from the start):
//   line LABEL analog|voip   adds a line
//   ring LABEL NUMBER [NAME] an incoming call with its caller ID
//   answer LABEL             the far end answers the dialled call at once (it
//                            answers by itself after 1.5 s anyway)
//   hangup LABEL             the far end hangs up
//   phone LABEL WORD         any call-state word, e.g. phone Telephone BUSY
//
// The networked amplifier's WebSocket stream (--amp-port PORT, on the same port as
// the REST side; not started without it) and moving meter levels:
//   meter SLOT LEVELS        the levels of a meter query, e.g. meter 1 -12,-30,-45,-60
//                            (stops the moving levels)
//   amp in SOURCE VALUE      an input source's "meter_peak_N" value, e.g. amp in 0 4.0
//   amp out CHANNEL RMS      an output's "meter_v_post_rms", e.g. amp out 0 10.0
//   amp stop | amp start     stop or resume the readings frames
//   amp rate METERS SLOWS    frame intervals in ms (defaults 100 and 1000)
//   amp close | amp drop     end the streams cleanly or drop them
//   amp delay MS             answer every REST request MS ms late (0: at once)
//
// Many processors at once (for measuring the application on large systems):
//   --devices N              N simulated devices on N consecutive addresses
//                            from --address on (127.0.0.11, 127.0.0.12, ...),
//                            each on the same ports; "tcp"/"udp" lines for
//                            each. Commands on standard input go to the first.
//   --watch TEXT             prints "watch <microseconds> <address> <command>"
//                            for each received command containing TEXT (may
//                            be given more than once), the time on the
//                            system's monotonic clock (CLOCK_MONOTONIC)

#include "DeviceSimulator.h"
#include "SimAmplifierRest.h"
#include "SimAmplifierStream.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHttpServer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <memory>
#include <vector>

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

// A leading label, one word or quoted; the rest goes to *rest.
QByteArray takeLabel(const QByteArray &text, QByteArray *rest)
{
    const QByteArray trimmed = text.trimmed();
    int end = -1;
    QByteArray label;
    if (trimmed.startsWith('"')) {
        end = trimmed.indexOf('"', 1);
        if (end < 0)
            return QByteArray();
        label = trimmed.mid(1, end - 1);
        ++end;
    } else {
        end = trimmed.indexOf(' ');
        label = end < 0 ? trimmed : trimmed.left(end);
    }
    *rest = end < 0 ? QByteArray() : trimmed.mid(end).trimmed();
    return label;
}

// Runs a telephone command; returns what to tell the user ("ok" when done).
QString runTelephoneCommand(DeviceSimulator &sim, const QByteArray &verb, const QByteArray &arguments)
{
    QByteArray rest;
    const QByteArray label = takeLabel(arguments, &rest);
    SimTelephone &phone = sim.telephone();
    const QString name = QString::fromUtf8(label);
    if (label.isEmpty())
        return QStringLiteral("which line? e.g. %1 Telephone").arg(QString::fromUtf8(verb));
    const QString ok = QStringLiteral("ok");
    if (verb == "line") {
        if (rest != "analog" && rest != "voip")
            return QStringLiteral("a line is analog or voip, e.g. line Office voip");
        phone.addLine(label, rest == "voip" ? SimTelephone::Kind::Voip : SimTelephone::Kind::Analog);
        return ok;
    }
    if ((verb == "answer" || verb == "hangup") && !phone.hasLine(label))
        return QStringLiteral("there is no line %1 (the line Telephone exists from the start)").arg(name);
    if (verb == "ring") {
        const int space = rest.indexOf(' ');
        const QByteArray number = space < 0 ? rest : rest.left(space);
        const QByteArray callerName = space < 0 ? QByteArray() : rest.mid(space + 1).trimmed();
        if (number.isEmpty() || !phone.ring(label, number, callerName))
            return QStringLiteral("ring needs a number, e.g. ring Telephone 5551234 Jane Doe");
        return ok;
    }
    if (verb == "answer") {
        if (phone.remoteAnswer(label))
            return ok;
        return QStringLiteral("the line %1 is not ringing a dialled call (it is %2): the far end answers "
                              "a call dialled on the panel by itself after %3 s")
            .arg(name, QString::fromUtf8(phone.state(label)))
            .arg(phone.answerDelay() / 1000.0);
    }
    if (verb == "hangup") {
        phone.remoteHangUp(label);
        return ok;
    }
    if (verb == "phone") {
        if (rest.isEmpty() || !phone.forceState(label, rest))
            return QStringLiteral("phone needs a call-state word, e.g. phone Telephone BUSY");
        return ok;
    }
    return QStringLiteral("unknown telephone command");
}

// Levels that move on their own, so that meters fed by the simulator show
// something alive: the processor's meter slot 1 and the amplifier's first
// input and output.
struct MovingLevels
{
    bool enabled = true;
    double phase = 0.0;

    void step(DeviceSimulator &sim, SimAmplifierStream *stream)
    {
        if (!enabled)
            return;
        phase += 0.15;
        QList<QByteArray> levels;
        for (int channel = 0; channel < 4; ++channel) {
            const double db = -30.0 + 24.0 * std::sin(phase + channel * 0.9);
            levels.append(QByteArray::number(db, 'f', 1));
        }
        sim.processor().setMeterValues("1", levels);
        if (stream) {
            const double share = 0.5 + 0.5 * std::sin(phase);
            stream->setInputLevel(0, 16.0 * share);
            stream->setOutputLevel(0, 40.0 * share);
        }
    }
};

bool runAmplifierCommand(SimAmplifierStream *stream, SimAmplifierRest *ampRest, const QByteArray &rest)
{
    if (!stream)
        return false;
    const QList<QByteArray> words = rest.simplified().split(' ');
    const QByteArray verb = words.value(0);
    bool first = true, second = true;
    if (verb == "in" && words.size() == 3)
        stream->setInputLevel(words.at(1).toInt(&first), words.at(2).toDouble(&second));
    else if (verb == "out" && words.size() == 3)
        stream->setOutputLevel(words.at(1).toInt(&first), words.at(2).toDouble(&second));
    else if (verb == "stop" || verb == "start")
        stream->setStreaming(verb == "start");
    else if (verb == "rate" && words.size() == 3) {
        stream->setMetersInterval(words.at(1).toInt(&first));
        stream->setSlowsInterval(words.at(2).toInt(&second));
    } else if (verb == "delay" && words.size() == 2 && ampRest) {
        ampRest->setResponseDelay(words.at(1).toInt(&first));
    } else if (verb == "close")
        stream->closeClients();
    else if (verb == "drop")
        stream->dropClients();
    else
        return false;
    return first && second;
}

void runCommand(DeviceSimulator &sim, const QByteArray &line, SimAmplifierStream *stream,
                SimAmplifierRest *ampRest, MovingLevels &moving)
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
    } else if (verb == "line" || verb == "ring" || verb == "answer" || verb == "hangup" || verb == "phone") {
        say(runTelephoneCommand(sim, verb, rest));
    } else if (verb == "meter" && splitQueryValue(rest, &query, &value)) {
        moving.enabled = false;
        sim.processor().setMeterValues(query, value.split(','));
        say(QStringLiteral("ok"));
    } else if (verb == "amp") {
        say(runAmplifierCommand(stream, ampRest, rest)
                ? QStringLiteral("ok")
                : QStringLiteral("not an amplifier command (or no --amp-port)"));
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
    const QCommandLineOption ampOption(
        QStringLiteral("amp-port"),
        QStringLiteral(
            "Amplifier port for its REST side and WebSocket stream (0: any free); off by default."),
        QStringLiteral("port"));
    const QCommandLineOption stillOption(QStringLiteral("still"),
                                         QStringLiteral("Meter levels stay where they are set."));
    const QCommandLineOption devicesOption(
        QStringLiteral("devices"), QStringLiteral("Simulated devices on consecutive addresses (default 1)."),
        QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption watchOption(
        QStringLiteral("watch"), QStringLiteral("Print received commands containing the text, time-stamped."),
        QStringLiteral("text"));
    parser.addOptions({addressOption, tcpOption, udpOption, noSubOption, faultOption, quietOption, ampOption,
                       stillOption, devicesOption, watchOption});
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

    bool countOk = false;
    const int deviceCount = parser.value(devicesOption).toInt(&countOk);
    const quint32 lastAddress = address.toIPv4Address() + quint32(qMax(deviceCount, 1) - 1);
    if (!countOk || deviceCount < 1 || deviceCount > 250 || (lastAddress >> 24) != 127) {
        std::fprintf(stderr, "vantor-devicesim: --devices must be 1 to 250, all addresses in 127.0.0.0/8\n");
        return 2;
    }
    const QStringList watched = parser.values(watchOption);
    std::vector<std::unique_ptr<DeviceSimulator>> sims;
    for (int i = 0; i < deviceCount; ++i) {
        const QHostAddress deviceAddress(address.toIPv4Address() + quint32(i));
        sims.push_back(std::make_unique<DeviceSimulator>());
        DeviceSimulator &device = *sims.back();
        device.processor().setSubscriptionsSupported(!parser.isSet(noSubOption));
        device.log().setEcho(!parser.isSet(quietOption));
        if (!device.start(quint16(tcpPort), quint16(udpPort), deviceAddress)) {
            std::fprintf(stderr, "vantor-devicesim: cannot listen on %s\n",
                         qPrintable(deviceAddress.toString()));
            return 1;
        }
        if (parser.isSet(faultOption) && !applyFault(device, parser.value(faultOption))) {
            std::fprintf(stderr, "vantor-devicesim: unknown fault\n");
            return 2;
        }
        say(QStringLiteral("tcp %1:%2").arg(deviceAddress.toString()).arg(device.tcpPort()));
        say(QStringLiteral("udp %1:%2").arg(deviceAddress.toString()).arg(device.udpPort()));
        // The array answers with the values of an installed array, the
        // processor with a value for every control of the demo.
        device.array().loadTypicalValues();
        device.loadDemoValues();
        if (!watched.isEmpty()) {
            SimCommandLog *log = &device.log();
            const QString where = deviceAddress.toString();
            QObject::connect(log, &SimCommandLog::commandLogged, &app,
                             [log, where, watched](const QByteArray &command) {
                                 const QString text = QString::fromLatin1(command);
                                 for (const QString &watch : watched) {
                                     if (text.contains(watch)) {
                                         say(QStringLiteral("watch %1 %2 %3")
                                                 .arg(log->entries().constLast().monotonicUs)
                                                 .arg(where, SimCommandLog::printable(command)));
                                         break;
                                     }
                                 }
                             });
        }
    }
    DeviceSimulator &sim = *sims.front();
    // The networked amplifier: REST ("POST /am") and the WebSocket stream on one port.
    QHttpServer ampServer;
    SimAmplifierRest ampRest;
    std::unique_ptr<SimAmplifierStream> stream;
    if (parser.isSet(ampOption)) {
        bool ampOk = false;
        const uint ampPort = parser.value(ampOption).toUInt(&ampOk);
        ampRest.install(&ampServer);
        stream = std::make_unique<SimAmplifierStream>(&sim.log());
        const quint16 bound =
            ampOk && ampPort <= 65535 ? stream->listenWith(&ampServer, address, quint16(ampPort)) : 0;
        if (bound == 0) {
            std::fprintf(stderr, "vantor-devicesim: cannot listen on the amplifier port\n");
            return 1;
        }
        say(QStringLiteral("amp %1:%2").arg(address.toString()).arg(bound));
    }
    MovingLevels moving;
    moving.enabled = !parser.isSet(stillOption);
    QTimer movingTimer;
    QObject::connect(&movingTimer, &QTimer::timeout, &app, [&] { moving.step(sim, stream.get()); });
    movingTimer.start(200);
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
            runCommand(sim, pending.left(end), stream.get(), &ampRest, moving);
            pending.remove(0, end + 1);
        }
        if (pending.size() > 64 * 1024)
            pending.clear();
    });
    return app.exec();
}
