/*
 * Turns the text frames of an amplifier's WebSocket stream into VxqWebSocketModel levels. The
 * stream hands each frame to onMessage through its second success callback. _extractJsonFromMsg
 * keeps only frames starting 42[. _parseJson then walks the JSON down to readings.meters, writes
 * the input and output levels into m_lastModel with their 0..1 mapping, and emits
 * audioModelUpdate. m_lastModel is the state kept between frames: a frame that fails a check
 * leaves it as it was, and a disconnection resets it. The stream is held through a QPointer, which
 * reads null once the stream object is destroyed.
 */
#include "Rest/VxqModelRepository.h"

#include "Interface/IWebSocketClient.h"
#include "Rest/RestLog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {
// Caps the frame text quoted in warnings at 512 characters and appends "..." when it cuts; a
// 2000-character frame logs its first 512.
QString excerpt(const QString &text)
{
    constexpr int limit = 512;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("...");
}

// ReferenceRms is the RMS read as 0 dBFS. FloorDbfs is the result for no signal. MinimumDbfs to
// MaximumDbfs is the span that _normalizeDbfs spreads over 0..1.
constexpr double ReferenceRms = 40.0;
constexpr double FloorDbfs = -60.0;
constexpr double MinimumDbfs = -50.0;
constexpr double MaximumDbfs = 0.0;
} // namespace

VxqModelRepository::VxqModelRepository(QObject *parent) : QObject(parent)
{
    // Registers the model type with Qt's meta-type system, so audioModelUpdate can carry it over
    // queued connections.
    qRegisterMetaType<VxqWebSocketModel>();
}

VxqModelRepository::~VxqModelRepository()
{
    // The stream may outlive us: it must not call back into a deleted repository.
    if (m_pWebSocketClient) {
        // Only the callbacks need clearing: Qt ends the signal connection by itself when either
        // object is destroyed.
        m_pWebSocketClient->setSecondSuccessCallBack({});
        m_pWebSocketClient->setSecondErrorCallBack({});
    }
}

void VxqModelRepository::connectWithWebsocketInstance(IWebSocketClient *client)
{
    // A null client is ignored, and any stream taken before stays in use.
    if (!client)
        return;
    // Drops the signal connections of a stream taken before, so its disconnection no longer clears
    // this model.
    if (m_pWebSocketClient)
        disconnect(m_pWebSocketClient, nullptr, this, nullptr);
    m_pWebSocketClient = client;
    // Every text frame of the stream reaches onMessage through this lambda. It captures this,
    // which is why the destructor clears it.
    client->setSecondSuccessCallBack([this](const QString &message) { onMessage(message); });
    // Stream errors are ignored; the model keeps its last levels until a disconnection clears
    // them.
    client->setSecondErrorCallBack([](const QString &) {});
    connect(client, &IWebSocketClient::websocketDisconnected, this,
            &VxqModelRepository::onWebsocketDisconnect);
}

void VxqModelRepository::start()
{
    if (!m_pWebSocketClient) {
        qCWarning(lcRest) << "VXQ meter feed: no stream to start.";
        return;
    }
    // start leaves a running stream alone, while restartWebSocketClient restarts it regardless.
    if (!m_pWebSocketClient->getIsRunning())
        m_pWebSocketClient->restart();
}

void VxqModelRepository::stop()
{
    if (m_pWebSocketClient)
        m_pWebSocketClient->close();
}

bool VxqModelRepository::isRunning() const
{
    // False once the stream object is destroyed, as the QPointer then reads null.
    return m_pWebSocketClient && m_pWebSocketClient->getIsRunning();
}

void VxqModelRepository::restartWebSocketClient()
{
    if (!m_pWebSocketClient) {
        qCWarning(lcRest) << "VXQ meter feed: no stream to restart.";
        return;
    }
    m_pWebSocketClient->restart();
}

void VxqModelRepository::onWebsocketDisconnect()
{
    // The model is cleared before the signal, so a listener that calls getLastModel sees empty
    // level lists rather than the last frame's.
    _clearModel();
    emit websocketDisconnect();
}

void VxqModelRepository::_clearModel()
{
    m_lastModel = VxqWebSocketModel();
}

void VxqModelRepository::onMessage(const QString &message)
{
    // Frames that are not events yield an empty string and are ignored without a warning; the
    // model _parseJson returns is not used here.
    const QString json = _extractJsonFromMsg(message);
    if (!json.isEmpty())
        _parseJson(json);
}

QString VxqModelRepository::_extractJsonFromMsg(const QString &message) const
{
    // Keeps only frames of the form 42[...] and drops the two-character prefix, so 42["ev",{...}]
    // becomes the JSON array ["ev",{...}]; any other frame gives an empty string.
    return message.startsWith(QLatin1String("42[")) ? message.mid(2) : QString();
}

VxqWebSocketModel VxqModelRepository::_parseJson(const QString &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    // The frame must be a JSON array whose second element is an object holding
    // payload.readings.meters. Each failed step logs its reason with an excerpt and returns the
    // unchanged model without emitting.
    if (document.isNull() || !document.isArray()) {
        // A document that parses but is not an array has no parse error to report, hence the fixed
        // reason.
        const QString reason = parseError.error == QJsonParseError::NoError
                                   ? QStringLiteral("not an array")
                                   : parseError.errorString() + QStringLiteral(" at offset ") +
                                         QString::number(parseError.offset);
        qCWarning(lcRest).noquote() << "Invalid JSON Received from WebSocket: " + excerpt(json) + " (" +
                                           reason + ")";
        return m_lastModel;
    }
    const QJsonArray frame = document.array();
    if (frame.size() < 2 || !frame.at(1).isObject()) {
        qCWarning(lcRest).noquote() << "Unexpected JSON structure obtained from WebSocket: " + excerpt(json);
        return m_lastModel;
    }
    const QJsonObject event = frame.at(1).toObject();
    if (!event.contains(QLatin1String("payload"))) {
        qCWarning(lcRest).noquote() << "WebSocket JSON does not have payload member: " + excerpt(json);
        return m_lastModel;
    }
    if (!event.value(QLatin1String("payload")).isObject()) {
        qCWarning(lcRest).noquote() << "WebSocket payload member is not an object: " + excerpt(json);
        return m_lastModel;
    }
    const QJsonObject payload = event.value(QLatin1String("payload")).toObject();
    if (!payload.contains(QLatin1String("readings"))) {
        qCWarning(lcRest).noquote() << "WebSocket payload does not contain readings member: " + excerpt(json);
        return m_lastModel;
    }
    if (!payload.value(QLatin1String("readings")).isObject()) {
        qCWarning(lcRest).noquote() << "WebSocket readings member is not an object. " + excerpt(json);
        return m_lastModel;
    }
    const QJsonObject readings = payload.value(QLatin1String("readings")).toObject();
    // Readings without meters return quietly: no warning and no update.
    if (!readings.contains(QLatin1String("meters")))
        return m_lastModel; // a slows frame
    if (!readings.value(QLatin1String("meters")).isObject()) {
        qCWarning(lcRest).noquote() << "WebSocket meters member is not an object: " + excerpt(json);
        return m_lastModel;
    }
    const QJsonObject meters = readings.value(QLatin1String("meters")).toObject();

    if (!meters.contains(QLatin1String("source_selection"))) {
        qCWarning(lcRest).noquote() << "WebSocket meters does not contain source_selection member: " +
                                           excerpt(json);
        return m_lastModel;
    }
    if (!meters.value(QLatin1String("source_selection")).isArray()) {
        qCWarning(lcRest).noquote() << "WebSocket source_selection member is not an array: " + excerpt(json);
        return m_lastModel;
    }
    const QJsonArray sources = meters.value(QLatin1String("source_selection")).toArray();
    // The input lists take the frame's source count, so a frame with fewer sources shortens them.
    // An entry that is not an object reads as an empty one: it gives a level of -1, which
    // normalizes to 0.
    const int sourceCount = int(sources.size());
    m_lastModel.analogInputLevels.resize(sourceCount);
    m_lastModel.normalizedAnalogInputLevels.resize(sourceCount);
    m_lastModel.digitalInputLevels.resize(sourceCount);
    m_lastModel.normalizedDigitalInputLevels.resize(sourceCount);
    for (int i = 0; i < sourceCount; ++i) {
        const QJsonObject entry = sources.at(i).toObject();
        m_lastModel.analogInputLevels[i] = _extractAnalogInputRms(entry);
        m_lastModel.normalizedAnalogInputLevels[i] = _rmsToNormalizedValue(m_lastModel.analogInputLevels[i]);
        m_lastModel.digitalInputLevels[i] = _extractDigitalInputRms(entry);
        m_lastModel.normalizedDigitalInputLevels[i] =
            _rmsToNormalizedValue(m_lastModel.digitalInputLevels[i]);
    }

    // When the output checks below fail, the input levels are already written into m_lastModel, so
    // getLastModel shows them although no update is emitted.
    if (!meters.contains(QLatin1String("output_process"))) {
        qCWarning(lcRest).noquote() << "WebSocket meters does not contain output_process member: " +
                                           excerpt(json);
        return m_lastModel;
    }
    if (!meters.value(QLatin1String("output_process")).isArray()) {
        qCWarning(lcRest).noquote() << "WebSocket output_process is not an array: " + excerpt(json);
        return m_lastModel;
    }
    const QJsonArray outputs = meters.value(QLatin1String("output_process")).toArray();
    const int outputCount = int(outputs.size());
    m_lastModel.outputLevels.resize(outputCount);
    m_lastModel.normalizedOutputLevels.resize(outputCount);
    for (int j = 0; j < outputCount; ++j) {
        const QJsonObject entry = outputs.at(j).toObject();
        // The value passes through float, so output levels keep only single precision. A missing
        // meter_v_post_rms reads as 0 and normalizes to 0.
        const double rms = double(float(entry.value(QLatin1String("meter_v_post_rms")).toDouble(0.0)));
        m_lastModel.outputLevels[j] = rms;
        m_lastModel.normalizedOutputLevels[j] = _rmsToNormalizedValue(rms);
    }

    // Emitted once per complete meters frame, carrying a copy of the whole model.
    emit audioModelUpdate(m_lastModel);
    return m_lastModel;
}

double VxqModelRepository::_extractInputRms(const QJsonObject &entry, QString key) const
{
    if (!entry.contains(key))
        return -1.0;
    // Scales the meter value by 2.5, so 4.0 gives 10.0. A missing key, or a result not above
    // 1e-10, gives -1, which _rmsToDbfs maps to the floor.
    const double value = entry.value(key).toDouble(0.0) * 2.5;
    return value > 1e-10 ? value : -1.0;
}

double VxqModelRepository::_extractDigitalInputRms(const QJsonObject &entry) const
{
    return _extractInputRms(entry, QStringLiteral("meter_peak_0"));
}

double VxqModelRepository::_extractAnalogInputRms(const QJsonObject &entry) const
{
    // The analog level is the first positive one of meter_peak_1, meter_peak_2 and meter_peak_3,
    // or -1 when none is positive.
    double level = _extractInputRms(entry, QStringLiteral("meter_peak_1"));
    if (level <= 0)
        level = _extractInputRms(entry, QStringLiteral("meter_peak_2"));
    if (level <= 0)
        level = _extractInputRms(entry, QStringLiteral("meter_peak_3"));
    return level;
}

double VxqModelRepository::_rmsToDbfs(double rms)
{
    // Zero, negative and NaN levels all fail rms > 0 and give the floor.
    if (!(rms > 0))
        return FloorDbfs;
    // With the next line this reduces to 60 × ln(rms / 40) / ln(4000). So 40 gives 0 dBFS, 0.01
    // gives -60 dBFS, and 1.0 gives about -26.7 dBFS.
    const double scale = 60.0 / -std::log(0.01 / ReferenceRms);
    return 20.0 * std::log10(rms / ReferenceRms) * scale * std::log(10.0) / 20.0 + FloorDbfs + 60.0;
}

double VxqModelRepository::_normalizeDbfs(double dbfs)
{
    const double clamped = std::clamp(dbfs, MinimumDbfs, MaximumDbfs);
    // Maps -50..0 dBFS linearly onto 0.05..1.05; -26.7 dBFS gives about 0.516.
    double normalized = (clamped - MinimumDbfs) / (MaximumDbfs - MinimumDbfs) + 0.05;
    // Levels at or below -49.75 dBFS, the floor included, read as exactly 0 rather than 0.05.
    if (normalized <= 0.055)
        normalized = 0.0;
    // Levels above -2.5 dBFS would pass 1 and are held at 1.
    if (normalized > 1.0)
        normalized = 1.0;
    return normalized;
}

double VxqModelRepository::_rmsToNormalizedValue(double rms)
{
    return _normalizeDbfs(_rmsToDbfs(rms));
}
