#pragma once

// Fixtures of the model's tests: the polled panel and design of
// tests/Model/fixtures, archives made of them, and the deletions the chassis
// leave behind.

#include "Controls/CCanvas.h"
#include "Model/MModel.h"
#include "Utilities/UArchive.h"
#include "Utilities/USettings.h"

#include "InterfaceStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace ModelFixtures {

inline QString fixture(const QString &name)
{
    return QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Model/fixtures/") + name;
}

inline QByteArray readFixture(const QString &name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The polled panel and its design with the processor at the given port.
inline QByteArray polledFile(const QString &name, quint16 port, const QString &facility)
{
    QByteArray bytes = readFixture(name);
    bytes.replace("@PORT@", QByteArray::number(port));
    bytes.replace("Polled Room", facility.toUtf8());
    return bytes;
}

// Packs the polled panel into an archive at the path.
inline bool writePolledArchive(const QString &archivePath, quint16 port, const QString &facility)
{
    QTemporaryDir sources;
    const QString panel = sources.filePath(QStringLiteral("Polled.cpf"));
    const QString design = sources.filePath(QStringLiteral("Polled.vkp"));
    if (!writeFile(panel, polledFile(QStringLiteral("polled.cpf"), port, facility)) ||
        !writeFile(design, polledFile(QStringLiteral("polled.vkp"), port, facility)))
        return false;
    UArchive writer;
    writer.setPath(archivePath);
    writer.addFile(panel, QString());
    writer.addFile(design, QStringLiteral("project"));
    return writer.write();
}

// An archive of the given files (name in the archive -> contents).
inline bool writeArchive(const QString &archivePath, const QList<QPair<QString, QByteArray>> &files)
{
    QTemporaryDir sources;
    UArchive writer;
    writer.setPath(archivePath);
    for (const auto &file : files) {
        const QString folder = file.first.contains('/') ? file.first.section('/', 0, 0) : QString();
        const QString source = sources.filePath(file.first.section('/', -1));
        if (!writeFile(source, file.second))
            return false;
        writer.addFile(source, folder);
    }
    return writer.write();
}

// The bytes of an archive holding the files (name in the archive, from its
// leading "/", -> contents) exactly as listed, duplicate names and names no
// file system takes included, which the archive writer never makes.
inline QByteArray rawArchive(const QList<QPair<QString, QByteArray>> &files)
{
    auto word = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    quint32 offset = 8;
    for (const auto &file : files)
        offset += 12 + 2 * quint32(file.first.size());
    QByteArray directory = word(0x10000000) + word(quint32(files.size()));
    QByteArray blocks;
    for (const auto &file : files) {
        const QByteArray block = qCompress(file.second);
        directory += word(quint32(file.first.size()));
        for (const QChar c : file.first)
            directory.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        directory += word(offset) + word(quint32(block.size()));
        blocks += block;
        offset += quint32(block.size());
    }
    return directory + blocks;
}

// A panel file of `pages` pages of `controls` labels each, every label with
// `widgets` widgets (`element` each), written tersely.
inline QByteArray labelPanel(int pages, int controls, int widgets,
                             const QByteArray &element = "<label><x>1</x></label>")
{
    QByteArray text = "<VKD><Scenes><Scene name=\"Main\"><Panels>";
    const QByteArray widget = element.repeated(widgets);
    for (int page = 1; page <= pages; ++page) {
        text += "<Panel name=\"P" + QByteArray::number(page) + "\"><Controls>";
        for (int i = 1; i <= controls; ++i)
            text += "<Control name=\"L" + QByteArray::number(i) +
                    "\" type=\"Label\"><Property name=\"widget\">" + widget + "</Property></Control>";
        text += "</Controls></Panel>";
    }
    return text + "</Panels></Scene></Scenes></VKD>";
}

// A design or panel file whose one large internal entity is used many times.
inline QByteArray entityBomb()
{
    QByteArray data = "<?xml version=\"1.0\"?>\n<!DOCTYPE VKD [\n<!ENTITY big \"" + QByteArray(100000, 'x') +
                      "\">\n]>\n<VKD><Project><v>";
    for (int i = 0; i < 6000; ++i)
        data += "&big;";
    return data + "</v></Project></VKD>\n";
}

// Sends the deferred deletions the chassis leave behind.
inline void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A canvas and the steps every model test takes with a model on it.
class ModelRig
{
protected:
    CCanvas m_canvas;

    std::unique_ptr<MModel> makeModel(InterfaceStandIn &standIn)
    {
        auto model = std::make_unique<MModel>();
        model->setCanvas(&m_canvas);
        model->setInterfaceObject(&standIn);
        model->initModel();
        return model;
    }

    void destroyModel(std::unique_ptr<MModel> &model)
    {
        model.reset();
        m_canvas.setModel(nullptr);
        flushDeletions();
    }

    static void goOnline(MModel &model)
    {
        model.setOnline(true);
        model.loadInterfaces();
        model.loadControlState();
    }

    static QString designsFolder(const QString &stored)
    {
        USettings::setValue(USettings::Store::Designs, QString::fromLatin1(USettings::KeyDesignsPath),
                            stored);
        return MModel::getDesignsFolder();
    }
};

} // namespace ModelFixtures
