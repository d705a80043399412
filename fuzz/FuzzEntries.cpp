#include "FuzzEntries.h"

#include "Controls/CCanvas.h"
#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Dialog/DDialogService.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/ITcpClient.h"
#include "Interface/ITcpClientThread.h"
#include "Interface/ITcpServer.h"
#include "Interface/IUDPClient.h"
#include "Interface/IWebSocketClient.h"
#include "Model/MModel.h"
#include "Model/MProject.h"
#include "Protocol/PFileProtocol.h"
#include "Protocol/PKA24Protocol.h"
#include "Protocol/PVKDProtocol.h"
#include "Protocol/PVXQProtocol.h"
#include "Rest/VxqModelRepository.h"
#include "RichText/WMarkupReader.h"
#include "RichText/WMarkupWriter.h"
#include "RichText/WTextBounds.h"
#include "Transforms/TText.h"
#include "Utilities/UArchive.h"
#include "Xml/SSkin.h"
#include "Xml/XPanelFileCheck.h"
#include "Xml/XmlParser.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <vector>

#ifndef VANTOR_SOURCE_DIR
#error "VANTOR_SOURCE_DIR names the repository the demo design is read from"
#endif

namespace FuzzEntries {
namespace {

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// A folder of our own for the files an input is written to.
QString scratchPath(const QString &name)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantor-fuzz-XXXXXX"));
    return folder.path() + QLatin1Char('/') + name;
}

bool writeScratch(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readSource(const char *relativePath)
{
    QFile file(QStringLiteral(VANTOR_SOURCE_DIR "/") + QLatin1String(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whatever the code under test left for later (deferred deletions, queued
// calls) runs before the next input.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QByteArray> linesOf(const uint8_t *data, size_t size)
{
    return bytesOf(data, size).split('\n');
}

HChassis *firstChassis(HRoot *root)
{
    QList<HNode *> nodes;
    root->getNodeList(QStringLiteral("Chassis"), &nodes);
    for (HNode *node : qAsConst(nodes)) {
        if (auto *chassis = dynamic_cast<HChassis *>(node))
            return chassis;
    }
    return nullptr;
}

void collectLeaves(CComposite *composite, QList<CControl *> *leaves)
{
    for (int i = 0; i < composite->getCount(); ++i) {
        CControl *child = composite->getControl(i);
        if (auto *inner = qobject_cast<CComposite *>(child))
            collectLeaves(inner, leaves);
        else if (child)
            leaves->append(child);
    }
}

// The demo's design project and panel file, read once: the hardware and
// control trees the processor target routes replies into.
struct DemoPanel
{
    HRoot root;
    MProject project;
    CCanvas canvas;
    CComposite scenes;
    QPointer<PVKDProtocol> protocol;
    std::unique_ptr<ITcpClient> registrar;

    DemoPanel()
    {
        scenes.setType(QStringLiteral("Scenes"));
        const QString design = scratchPath(QStringLiteral("demo.vkp"));
        writeScratch(design, readSource("demo/project/Demo.vkp"));
        root.loadModel(design, &project, false);
        scenes.readPanelFile(QStringLiteral(VANTOR_SOURCE_DIR "/demo/Demo.cpf"), &root, nullptr, QString(),
                             &project, &canvas);

        HChassis *chassis = firstChassis(&root);
        protocol = chassis ? qobject_cast<PVKDProtocol *>(chassis->getProtocol()) : nullptr;
        if (!protocol)
            return;
        // Every control asks for its state once, as the first polling walk
        // does: that fills the routing table.
        registrar = std::make_unique<ITcpClient>();
        protocol->setInterface(registrar.get());
        QList<CControl *> leaves;
        collectLeaves(&scenes, &leaves);
        for (CControl *control : qAsConst(leaves)) {
            if (control->getTransform() && control->getTransform()->getNode())
                protocol->receive(control->getTransform());
        }
        protocol->setInterface(nullptr);
        settle();
    }
};

DemoPanel &demoPanel()
{
    static DemoPanel panel;
    return panel;
}

QByteArray demoDesign()
{
    static const QByteArray design = readSource("demo/project/Demo.vkp");
    return design;
}

} // namespace

QList<QByteArray> chunksOf(const uint8_t *data, size_t size)
{
    QList<QByteArray> chunks;
    if (size == 0)
        return chunks;
    const int chunkSize = int(data[0]) + 1;
    const QByteArray rest = bytesOf(data + 1, size - 1);
    for (int pos = 0; pos < rest.size(); pos += chunkSize)
        chunks.append(rest.mid(pos, chunkSize));
    return chunks;
}

int panelArchive(const uint8_t *data, size_t size)
{
    const QString path = scratchPath(QStringLiteral("download.cpn"));
    if (!writeScratch(path, bytesOf(data, size)))
        return 0;

    // Receive mode's check: the panel file read without unpacking.
    QByteArray panel;
    QString reason;
    if (UArchive::readFile(path, QStringLiteral(".cpf"), XmlParser::MaxPanelFileBytes, &panel, &reason))
        Q_ASSERT(panel.size() <= XmlParser::MaxPanelFileBytes);

    // Start-up: unpacked into the Documents folder, the files found in it.
    UArchive archive;
    if (archive.isArchive(path) && archive.extract(path)) {
        const QString root = QDir(archive.getArchiveFolder()).canonicalPath();
        for (const char *suffix : {".cpf", ".vkp", ".png"}) {
            // An entry whose block does not unpack leaves no file behind its
            // name (opening then says the file does not exist); any file that
            // is there lies inside the folder.
            const QFileInfo found(archive.findFile(QLatin1String(suffix)));
            if (found.exists())
                Q_ASSERT(found.canonicalFilePath().startsWith(root + QLatin1Char('/')));
        }
        QString image = QStringLiteral("image/logo.png");
        archive.fixPath(image);
    }
    settle();
    return 0;
}

int designProject(const uint8_t *data, size_t size)
{
    const QString path = scratchPath(QStringLiteral("project.vkp"));
    if (!writeScratch(path, bytesOf(data, size)))
        return 0;
    {
        HRoot root;
        MProject project;
        root.loadModel(path, &project, false);
    }
    settle();
    return 0;
}

int panelFile(const uint8_t *data, size_t size)
{
    const QString design = scratchPath(QStringLiteral("panel-design.vkp"));
    writeScratch(design, demoDesign());
    {
        HRoot root;
        MProject project;
        root.loadModel(design, &project, false);
        CCanvas canvas;
        CComposite scenes;
        scenes.setType(QStringLiteral("Scenes"));
        const QString panel = scratchPath(QStringLiteral("panel.cpf"));
        if (writeScratch(panel, bytesOf(data, size)))
            scenes.readPanelFile(panel, &root, nullptr, QString(), &project, &canvas);
    }
    settle();
    return 0;
}

int skin(const uint8_t *data, size_t size)
{
    QObject target;
    SSkin reader;
    reader.setInterface(&target);
    QByteArray bytes = bytesOf(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.loadFromDevice(buffer);
    return 0;
}

int processorReplies(const uint8_t *data, size_t size)
{
    DemoPanel &demo = demoPanel();
    if (!demo.protocol)
        return 0;
    {
        // A fresh transport for every input, so that no framing state of an
        // earlier one carries over; the routing table stays.
        ITcpClient transport;
        transport.setProtocol(demo.protocol);
        demo.protocol->setInterface(&transport);
        transport.setSupportsSubscriptions(true);
        ITcpClientThread *worker = transport.getWorker();
        worker->onStartMessageProcessing();
        for (const QByteArray &chunk : chunksOf(data, size)) {
            transport.receiveData(chunk);
            // One tick of the dispatch timer.
            QMetaObject::invokeMethod(worker, "onDispatch", Qt::DirectConnection);
            if (!demo.protocol)
                break;
        }
        if (demo.protocol)
            demo.protocol->setInterface(nullptr);
    }
    settle();
    return 0;
}

int arrayReplies(const uint8_t *data, size_t size)
{
    {
        const QHostAddress device(QStringLiteral("127.0.0.1"));
        IUDPClient transport;
        PKA24Protocol protocol;
        transport.setAddress(device);
        // The discard port: the queries go nowhere, the replies come from the input.
        transport.setPort(9);
        transport.setProtocol(&protocol);
        protocol.setInterface(&transport);
        if (!transport.open())
            return 0;

        // Every request type waits for its answer, as the dashboard asks.
        std::vector<std::unique_ptr<TText>> requests;
        for (int type = PKA24Protocol::FirstRequestType; type <= PKA24Protocol::LastRequestType; ++type) {
            requests.push_back(std::make_unique<TText>());
            requests.back()->setRequestType(type);
            protocol.send(requests.back().get());
        }
        for (const QByteArray &datagram : linesOf(data, size))
            transport.receiveDatagram(datagram, device, 9);
        transport.close();
        settle();
    }
    settle();
    return 0;
}

int amplifierStream(const uint8_t *data, size_t size)
{
    {
        // Wired as a VoltariQ chassis wires its stream, never opened.
        IWebSocketClient stream;
        PVXQProtocol protocol;
        VxqModelRepository meters;
        protocol.connectWithWebsocketInstance(&stream);
        meters.connectWithWebsocketInstance(&stream);
        for (const QByteArray &frame : linesOf(data, size))
            QMetaObject::invokeMethod(&stream, "onMesssageReceived", Qt::DirectConnection,
                                      Q_ARG(QString, QString::fromUtf8(frame)));
    }
    settle();
    return 0;
}

int amplifierRest(const uint8_t *data, size_t size)
{
    // The REST client accepts a JSON object only; the fetch reads its
    // "clientId" to know which of its four requests it answers.
    const QJsonDocument answer = QJsonDocument::fromJson(bytesOf(data, size));
    if (!answer.isObject())
        return 0;
    {
        PVXQProtocol protocol;
        const QString clientId = answer.object().value(QLatin1String("clientId")).toString();
        if (clientId.startsWith(QLatin1String("VNZ-")))
            protocol.parseApiResponse(answer, clientId.mid(4));
        for (const char *name :
             {"BackupStategyMode", "InputPriorities", "MatrixSelection", "PilotToneFaults"})
            protocol.parseApiResponse(answer, QLatin1String(name));
        PVXQProtocol::stripAPIResponseAndGetValues(answer);
    }
    settle();
    return 0;
}

namespace {
// Answers every box with its escape button, shows nothing, and puts the
// previous presenter back when it goes.
class QuietPresenter : public DDialogPresenter
{
public:
    QuietPresenter() : m_previous(DDialogService::presenter()) { DDialogService::setPresenter(this); }
    ~QuietPresenter() override { DDialogService::setPresenter(m_previous); }
    QMessageBox::StandardButton exec(const DMessage &, QWidget *) override { return QMessageBox::Cancel; }
    void notify(const DMessage &, QWidget *) override {}
    void open(QMessageBox *box) override { box->deleteLater(); }

private:
    DDialogPresenter *m_previous;
};
} // namespace

int receiveTransfer(const uint8_t *data, size_t size)
{
    const QString path = scratchPath(QStringLiteral("received.cpn"));
    QFile::remove(path);
    {
        ITcpServer server;
        PFileProtocol protocol;
        protocol.setInterface(&server);
        // A refused transfer tells the user in a box: answer it unseen.
        QuietPresenter quiet;
        protocol.setFileChecker(&XPanelFileCheck::check);
        // The design tool sends its chunks and closes the connection.
        protocol.setDownloadDialog([data, size](PFileProtocol *receiver, IInterface *transport) {
            for (const QByteArray &chunk : chunksOf(data, size))
                receiver->readData(chunk, QString());
            emit transport->connectionClose();
        });
        if (protocol.receive(path)) {
            QString reason;
            Q_ASSERT(XPanelFileCheck::check(path, &reason));
        }
    }
    settle();
    return 0;
}

namespace {
// A document that loads nothing its markup names.
class UnloadedDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

qint64 builtCells(QTextFrame *root)
{
    qint64 cells = 0;
    std::vector<QTextFrame *> frames{root};
    while (!frames.empty()) {
        QTextFrame *frame = frames.back();
        frames.pop_back();
        if (const auto *table = qobject_cast<QTextTable *>(frame))
            cells += qint64(table->rows()) * table->columns();
        const QList<QTextFrame *> children = frame->childFrames();
        frames.insert(frames.end(), children.cbegin(), children.cend());
    }
    return cells;
}
} // namespace

int richText(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(bytesOf(data, size));
    for (const WMarkupTree::Subset subset : {WMarkupTree::Rich, WMarkupTree::Styled}) {
        WTextBounds::measure(text, true, subset);
        // The reader's bounds as the measure sets them.
        WMarkupReader::Bounds bounds;
        bounds.characters = WTextBounds::MaxCharacters;
        bounds.parseWork = WTextBounds::MaxLayoutWork;
        bounds.cells = WTextBounds::MaxLayoutWork / 8;
        const WMarkupTree tree = WMarkupReader::read(text, subset, bounds);
        if (tree.stop() != WMarkupTree::Stop::None)
            continue;
        // The cells counted before Qt builds anything are never fewer than
        // it builds of the markup written.
        UnloadedDocument document;
        document.setHtml(WMarkupWriter::write(tree));
        const qint64 built = builtCells(document.rootFrame());
        if (built > tree.cells())
            qFatal("rich text: %lld cells counted, Qt built %lld", tree.cells(), built);
    }
    return 0;
}

void prepare()
{
    demoDesign();
    demoPanel();
}

QList<Target> targets()
{
    return {
#define VANTOR_FUZZ_TARGET(name, entry) {#name, &entry},
#include "FuzzTargets.h"
#undef VANTOR_FUZZ_TARGET
    };
}

} // namespace FuzzEntries
