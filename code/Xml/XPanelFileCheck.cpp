#include "Xml/XPanelFileCheck.h"

#include "Hardware/HChassis.h"
#include "Utilities/UArchive.h"
#include "Xml/XPanelCounter.h"
#include "Xml/XVKPHandler.h"
#include "Xml/XmlParser.h"

#include <QFile>
#include <QFileInfo>

bool XPanelFileCheck::check(const QString &path, QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return refuse(tr("the file does not exist"));
    // The panel file as opening reads it: out of the archive (whose
    // directory is read by the same rules as when it is unpacked), or the
    // file itself; then every bound of the panel reader over its bytes.
    QByteArray panel;
    if (UArchive::instance()->isArchive(path)) {
        QString why;
        if (!UArchive::readFile(path, QStringLiteral(".cpf"), XmlParser::MaxPanelFileBytes, &panel, &why))
            return refuse(why);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(tr("its panel file cannot be read (%1)").arg(file.errorString()));
        if (!XmlParser::readAll(&file, &panel, path))
            return refuse(tr("its panel file cannot be read (%1)").arg(XmlParser::lastError()));
    }
    // The panel file's connections that find no device of the design add
    // devices to the design's: both are counted together, as opening counts
    // the devices it built.
    QByteArray designBytes;
    const XVKPHandler::FileVersion design = scanDesign(path, &designBytes);
    const QString refusal = refusedDesign(design);
    bool unsure = false;
    if (!XPanelCounter::check(panel, path, design.devices, &unsure) &&
        !(unsure && refusal.isEmpty() && passesWithKeptDevices(panel, path, designBytes, design.devices)))
        return refuse(tr("its panel file cannot be read (%1)").arg(XmlParser::lastError()));
    if (!refusal.isEmpty())
        return refuse(refusal);
    return true;
}

XVKPHandler::FileVersion XPanelFileCheck::scanDesign(const QString &archivePath, QByteArray *design)
{
    if (!UArchive::instance()->isArchive(archivePath) ||
        !UArchive::readFile(archivePath, QStringLiteral(".vkp"), XmlParser::MaxDesignFileBytes, design,
                            nullptr))
        return XVKPHandler::FileVersion();
    return XVKPHandler::checkFileVersion(*design, archivePath);
}

bool XPanelFileCheck::passesWithKeptDevices(const QByteArray &panel, const QString &path,
                                            const QByteArray &design,
                                            const XPanelCounter::DesignDevices &named)
{
    XPanelCounter::DesignDevices kept;
    if (XVKPHandler::keptDevices(design, path, &kept))
        return XPanelCounter::check(panel, path, kept);
    // A design that does not read whole: its devices count as its file
    // names them, and the first count's reason stands.
    XPanelCounter::check(panel, path, named);
    return false;
}

QString XPanelFileCheck::refusedDesign(const XVKPHandler::FileVersion &found)
{
    if (found.tooManyDevices())
        return tr("its design project holds more than %1 devices, more than any installation has: the file "
                  "is damaged or was not saved by Vantor Designer")
            .arg(HChassis::MaxDevices);
    const QString version = XVKPHandler::shownVersion(found.version);
    switch (found.check) {
    case XVKPHandler::VersionCheck::Supported:
        break;
    case XVKPHandler::VersionCheck::Older:
        return version.trimmed().isEmpty()
                   ? tr("its design project has no version, so it was saved before Vantor Designer 4.2; "
                        "open it in the latest Vantor Designer and save it again")
                   : tr("its design project was saved in version %1, before Vantor Designer 4.2; open it in "
                        "the latest Vantor Designer and save it again")
                         .arg(version);
    case XVKPHandler::VersionCheck::Unreadable:
        return tr("its design project's version \"%1\" is not a version number: the file is damaged or was "
                  "not saved by Vantor Designer")
            .arg(version);
    }
    return QString();
}
