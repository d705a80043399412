/*
 * Serves the simulated amplifier's REST endpoint from an in-memory table keyed by device path.
 * install() routes POST /am to handle(). handle() logs each JSON-object body and applies the
 * faults that replace the answer. It then checks Basic credentials, builds the answer through
 * answerFor(), reshapes and pads it, and writes it at once, after a delay, or once holding is
 * released. A pending answer shares its responder through a shared pointer and watches its socket
 * through a QPointer, so a late write is skipped when the client has gone.
 */
#include "SimAmplifierRest.h"

#include <QDebug>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

#include <sys/socket.h>

namespace {
const QString Live = QStringLiteral("/Device/Audio/Presets/Live");

QString strategyPath(int strategy, const QString &leaf)
{
    // For example, strategy 2 with leaf "/Enable/Value" gives Live +
    // "/SourceSelection/BackupStrategy/BackupStrategy-2/Enable/Value".
    return Live + QStringLiteral("/SourceSelection/BackupStrategy/BackupStrategy-%1").arg(strategy) + leaf;
}

QJsonObject boolData(bool value)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("BOOL")},
                       {QStringLiteral("boolValue"), value}};
}

QJsonObject intData(int value)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("INT")}, {QStringLiteral("intValue"), value}};
}

// A reset rather than an orderly close: linger off, then abort.
void resetConnection(QTcpSocket *socket)
{
    if (!socket)
        return;
    const qintptr descriptor = socket->socketDescriptor();
    // A descriptor below 0 means no open socket, so only abort() runs.
    if (descriptor >= 0) {
        // Linger on with a zero timeout makes the close send a reset instead of an orderly
        // shutdown.
        struct linger off = {1, 0};
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &off, sizeof(off));
    }
    socket->abort();
}
} // namespace

SimAmplifierRest::SimAmplifierRest(QObject *parent) : QObject(parent)
{
    // This runs on construction, so every path of the typical configuration has a value before a
    // test changes it.
    loadTypicalConfiguration();
}

SimAmplifierRest::~SimAmplifierRest() = default;

void SimAmplifierRest::install(QHttpServer *server)
{
    if (!server)
        return;
    server->route(QStringLiteral("/am"), QHttpServerRequest::Method::Post,
                  [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                      handle(request, responder);
                  });
}

void SimAmplifierRest::setAccount(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void SimAmplifierRest::loadTypicalConfiguration()
{
    // The arguments are enable, pilot tone and custom threshold, in that order.
    setBackupStrategy(0, true, false, true);   // signal presence
    setBackupStrategy(1, true, true, false);   // pilot tone
    setBackupStrategy(2, false, false, false); // forced
    setBackupStrategy(3, true, false, true);   // signal presence
    for (int channel = 0; channel < 4; ++channel) {
        // Analog n is 4(n-1), Dante n is 4(n-1)+2: each channel falls back
        // from its analog input to its Dante input, then to nothing.
        setPrioritySource(channel, 0, 4 * channel);
        // For channel 2 this gives priority 0 source 8, priority 1 source 10, and priorities 2 and
        // 3 set to -1.
        setPrioritySource(channel, 1, 4 * channel + 2);
        setPrioritySource(channel, 2, -1);
        setPrioritySource(channel, 3, -1);
        // Each channel leaves only its own matrix input unmuted; channel 1 mutes inputs 0, 2 and
        // 3.
        for (int mute = 0; mute < 4; ++mute)
            setMatrixMute(channel, mute, mute != channel);
        // Channels 0 and 1 get pilot tone and load monitoring, and only channel 0 checks nominal
        // impedance.
        const bool monitored = channel < 2;
        setOutputEnable(channel, QStringLiteral("PilotToneGenerator"), monitored);
        setOutputEnable(channel, QStringLiteral("PilotTone"), monitored);
        setOutputEnable(channel, QStringLiteral("LoadMonitor"), monitored);
        setOutputEnable(channel, QStringLiteral("NominalImpedance"), channel == 0);
    }
}

void SimAmplifierRest::setBackupStrategy(int strategy, bool enable, bool pilotTone, bool customThreshold)
{
    setData(strategyPath(strategy, QStringLiteral("/Enable/Value")), boolData(enable));
    setData(strategyPath(strategy, QStringLiteral("/PilotTone/Enable/Value")), boolData(pilotTone));
    setData(strategyPath(strategy, QStringLiteral("/CustomThresholdSignalDetect/Enable/Value")),
            boolData(customThreshold));
}

void SimAmplifierRest::setPrioritySource(int channel, int source, int id)
{
    setData(Live + QStringLiteral("/SourceSelection/RoutingChannel-%1/Src-%2/Value").arg(channel).arg(source),
            intData(id));
}

void SimAmplifierRest::setMatrixMute(int channel, int mute, bool muted)
{
    setData(Live + QStringLiteral("/InputMatrix/Channels/Channel-%1/Mute-%2/Value").arg(channel).arg(mute),
            boolData(muted));
}

void SimAmplifierRest::setOutputEnable(int channel, const QString &leaf, bool enabled)
{
    setData(Live + QStringLiteral("/OutputProcess/Channels/Channel-%1/").arg(channel) + leaf +
                QStringLiteral("/Enable/Value"),
            boolData(enabled));
}

void SimAmplifierRest::setData(const QString &path, const QJsonObject &data)
{
    // Insert replaces an existing entry, so a later call overrides the typical configuration.
    m_values.insert(path, data);
}

QStringList SimAmplifierRest::clientIds() const
{
    QStringList ids;
    // A request without a string clientId adds an empty string, which keeps this list aligned with
    // requests().
    for (const QJsonObject &request : m_requests)
        ids.append(request.value(QLatin1String("clientId")).toString());
    return ids;
}

QJsonObject SimAmplifierRest::answerFor(const QJsonObject &request) const
{
    // A missing payload or action yields empty objects, so the answer carries an empty values
    // array instead of failing.
    const QJsonObject action =
        request.value(QLatin1String("payload")).toObject().value(QLatin1String("action")).toObject();
    QJsonArray values;
    const QJsonArray asked = action.value(QLatin1String("values")).toArray();
    for (const QJsonValue &entry : asked) {
        const QString id = entry.toObject().value(QLatin1String("id")).toString();
        const auto found = m_values.constFind(id);
        // Ids not in the table are left out, so the answer can hold fewer entries than were asked;
        // the entries that remain keep the request's order.
        if (found != m_values.constEnd())
            values.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("data"), *found}});
    }
    // The action type is echoed from the request, so a READ is answered as READ.
    const QJsonObject answerAction{{QStringLiteral("type"), action.value(QLatin1String("type"))},
                                   {QStringLiteral("values"), values}};
    return QJsonObject{
        {QStringLiteral("clientId"), request.value(QLatin1String("clientId"))},
        {QStringLiteral("payload"), QJsonObject{{QStringLiteral("type"), QStringLiteral("ACTION")},
                                                {QStringLiteral("action"), answerAction}}}};
}

bool SimAmplifierRest::isAuthorized(const QHttpServerRequest &request) const
{
    // The expected value is rebuilt on each call, so setAccount takes effect from the next
    // request.
    const QByteArray expected = "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();
    for (const auto &header : request.headers()) {
        // Only the first Authorization header counts; a request with none is refused.
        if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            return header.second == expected;
    }
    return false;
}

void SimAmplifierRest::handle(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    // A body that is not a JSON object is not logged, but it still passes the fault and
    // authorization checks before it gets 400.
    const QJsonDocument body = QJsonDocument::fromJson(request.body());
    if (body.isObject()) {
        m_requests.append(body.object());
        emit requestReceived(body.object().value(QLatin1String("clientId")).toString());
    }

    // These faults act before authorization, so even wrong credentials see the reset, the silence
    // or the 401.
    switch (m_fault) {
    case Fault::Reset:
        resetConnection(responder.socket());
        return;
    case Fault::Hang:
        return; // the responder goes without a word; the client waits
    case Fault::Unauthorized:
        responder.write({{"WWW-Authenticate", "Basic realm=\"amplifier\""}},
                        QHttpServerResponder::StatusCode::Unauthorized);
        return;
    default:
        break;
    }
    if (!isAuthorized(request)) {
        responder.write({{"WWW-Authenticate", "Basic realm=\"amplifier\""}},
                        QHttpServerResponder::StatusCode::Unauthorized);
        return;
    }
    if (!body.isObject()) {
        responder.write(QHttpServerResponder::StatusCode::BadRequest);
        return;
    }
    QJsonObject answer = answerFor(body.object());
    QByteArray bytes;
    switch (m_fault) {
    // The bytes stay empty, so a 200 with no body goes out, and padding is skipped because nothing
    // starts with '{'.
    case Fault::EmptyBody:
        break;
    case Fault::WrongClientId:
        answer.insert(QStringLiteral("clientId"), QStringLiteral("other-client"));
        bytes = QJsonDocument(answer).toJson();
        break;
    case Fault::FirstClientId:
        // m_requests holds at least the current body, because object bodies are appended above.
        answer.insert(QStringLiteral("clientId"), m_requests.first().value(QLatin1String("clientId")));
        bytes = QJsonDocument(answer).toJson();
        break;
    case Fault::NextClientId: {
        static const QStringList chain{
            QStringLiteral("VNZ-BackupStategyMode"), QStringLiteral("VNZ-InputPriorities"),
            QStringLiteral("VNZ-MatrixSelection"), QStringLiteral("VNZ-PilotToneFaults")};
        // For example, "VNZ-InputPriorities" (step 1) becomes "VNZ-MatrixSelection", the last id
        // wraps to the first, and ids outside the chain stay unchanged.
        const int step = int(chain.indexOf(answer.value(QLatin1String("clientId")).toString()));
        if (step >= 0)
            answer.insert(QStringLiteral("clientId"), chain.at((step + 1) % chain.size()));
        bytes = QJsonDocument(answer).toJson();
        break;
    }
    case Fault::JsonArray:
        // The array's text starts with '[', so the padding step below skips it.
        bytes = QJsonDocument(QJsonArray{answer}).toJson();
        break;
    default:
        bytes = QJsonDocument(answer).toJson();
        break;
    }
    // With padding 3, an answer beginning {"clientId"… becomes {"padding":"xxx","clientId"….
    if (m_answerPadding > 0 && bytes.startsWith('{')) {
        // Spliced into the text: a large answer costs the simulator nothing
        // worth measuring.
        bytes.insert(1, "\"padding\":\"" + QByteArray(m_answerPadding, 'x') + "\",");
    }
    if (m_responseDelayMs <= 0 && !m_holdingAnswers) {
        responder.write(bytes, QByteArrayLiteral("application/json"));
        return;
    }
    // A slow or busy amplifier: the answer is written later.
    PendingAnswer pending;
    // The responder is moved into a shared pointer, so every copy of PendingAnswer, in the held
    // list or in a timer lambda, refers to one responder.
    pending.responder = std::make_shared<QHttpServerResponder>(std::move(responder));
    // The QPointer turns null if the socket is destroyed before the late write.
    pending.socket = pending.responder->socket();
    pending.bytes = bytes;
    // Holding takes precedence over the delay: held answers wait for release and then still wait
    // the response delay.
    if (m_holdingAnswers)
        m_heldAnswers.append(pending);
    else
        answerLater(pending, m_responseDelayMs);
}

void SimAmplifierRest::answerLater(const PendingAnswer &answer, int delayMs)
{
    // A negative delay is clamped to 0. The timer's context is this, so destroying the simulator
    // drops the pending writes.
    QTimer::singleShot(std::max(delayMs, 0), this, [answer]() {
        // The state check also covers a socket that still exists but has already disconnected.
        if (answer.socket && answer.socket->state() == QAbstractSocket::ConnectedState)
            answer.responder->write(answer.bytes, QByteArrayLiteral("application/json"));
    });
}

void SimAmplifierRest::setHoldingAnswers(bool holding)
{
    m_holdingAnswers = holding;
    // Holding again leaves the answers already kept untouched.
    if (holding)
        return;
    // The list is swapped out, so heldAnswerCount() reads 0 at once. Each released answer gets its
    // own timer; three answers with a 100 ms delay all go out about 100 ms later.
    const QList<PendingAnswer> held = std::exchange(m_heldAnswers, {});
    for (const PendingAnswer &answer : held)
        answerLater(answer, m_responseDelayMs);
}
