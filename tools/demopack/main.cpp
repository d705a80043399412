// Packs the demonstration archive: demopack <demo folder> <archive path>.
//
// The folder holds the panel file "Demo.cpf" (UTF-16 with byte-order mark),
// the design project "project/Demo.vkp" and the pictures under "image/". The
// archive gets them in this order, the pictures sorted by name.

#include "Utilities/UArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QXmlDefaultHandler>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "demopack: %s\n", qPrintable(message));
    return 1;
}

class ErrorCatcher : public QXmlDefaultHandler
{
public:
    bool fatalError(const QXmlParseException &exception) override
    {
        message = QStringLiteral("line %1, column %2: %3")
                      .arg(exception.lineNumber())
                      .arg(exception.columnNumber())
                      .arg(exception.message());
        return false;
    }
    QString message;
};

// The panel and the design go through the same parser as the application's
// readers, so a broken demo stops the build instead of the program.
QString xmlError(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    QXmlInputSource source(&file);
    QXmlSimpleReader reader;
    ErrorCatcher catcher;
    reader.setContentHandler(&catcher);
    reader.setErrorHandler(&catcher);
    if (!reader.parse(&source))
        return catcher.message.isEmpty() ? QStringLiteral("is no well-formed XML") : catcher.message;
    return {};
}

bool startsWithUtf16Mark(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\xFE\xFF", 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return fail(QStringLiteral("usage: demopack <demo folder> <archive path>"));
    const QDir demo(QString::fromLocal8Bit(argv[1]));
    const QString target = QString::fromLocal8Bit(argv[2]);

    const QString panel = demo.filePath(QStringLiteral("Demo.cpf"));
    const QString design = demo.filePath(QStringLiteral("project/Demo.vkp"));
    for (const QString &path : {panel, design}) {
        if (!QFileInfo(path).isFile())
            return fail(path + QStringLiteral(" is missing"));
        const QString error = xmlError(path);
        if (!error.isEmpty())
            return fail(path + QStringLiteral(": ") + error);
    }
    if (!startsWithUtf16Mark(panel))
        return fail(panel + QStringLiteral(" must be UTF-16 (big-endian) with the byte-order mark FE FF"));

    const QDir images(demo.filePath(QStringLiteral("image")));
    const QStringList pictures = images.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (pictures.isEmpty())
        return fail(images.path() + QStringLiteral(" holds no pictures"));

    UArchive archive;
    archive.setPath(target);
    archive.addFile(panel, QString());
    archive.addFile(design, QStringLiteral("project"));
    for (const QString &picture : pictures)
        archive.addFile(images.filePath(picture), QStringLiteral("image"));
    if (!archive.write())
        return fail(QStringLiteral("cannot write ") + target);
    return 0;
}
