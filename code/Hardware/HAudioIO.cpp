/*
 * Gives an input or output module its category and template path from the platform's module
 * dictionaries. getPath picks the input or output dictionary by direction. findInDict reads that
 * dictionary, returns the template path and sets the card class that getNodeCategory and
 * getExpandedNodeList use.
 */
#include "Hardware/HAudioIO.h"

#include <QFile>

HAudioIO::HAudioIO() = default;

// Any module type starting with VOIP is looked up as VOIP. The card class stays Analog I/O until a
// dictionary entry changes it.
HAudioIO::HAudioIO(const QString &moduleType, iotype direction)
    : m_moduleType(moduleType.startsWith("VOIP") ? QStringLiteral("VOIP") : moduleType),
      m_cardClass(QStringLiteral("Analog I/O")), m_direction(direction)
{
}

QString HAudioIO::findInDict(const QString &dictName)
{
    const QString folder = ":/data/" + getPlatform() + "/";
    QFile file(folder + dictName);
    // A missing dictionary gives an empty path and leaves the card class unchanged.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();

    // Each line: module type, tab, template file, tab, card class.
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // Strips any mix of trailing newlines and carriage returns.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // The blank lines that end a dictionary are no entries.
        if (line.isEmpty())
            continue;
        const QStringList columns = line.split('\t');
        if (columns.at(0) != m_moduleType)
            continue;

        // The first entry for the module type wins. For an entry XYZ, tab, xyz.qml, tab, Digital
        // In, the class becomes Digital I/O and the path is the folder plus xyz.qml. A class text
        // with an unknown prefix keeps the current class.
        const QString templateFile = columns.value(1);
        const QString cardClass = columns.mid(2).join('\t');
        if (cardClass.startsWith("Digit"))
            m_cardClass = QStringLiteral("Digital I/O");
        else if (cardClass.startsWith("PSTN"))
            m_cardClass = QStringLiteral("PSTN I/O");
        else if (cardClass.startsWith("VoIP"))
            m_cardClass = QStringLiteral("VoIP I/O");
        else if (cardClass.startsWith("USB"))
            m_cardClass = QStringLiteral("USB I/O");
        else if (cardClass.startsWith("Dante"))
            m_cardClass = QStringLiteral("Dante I/O");
        else if (cardClass.startsWith("Amp I/O"))
            m_cardClass = QStringLiteral("Amp I/O");
        return folder + templateFile;
    }
    return QString();
}

void HAudioIO::updateFromReload(HNode *) {}

bool HAudioIO::getExpandedNodeList(QString category, QList<HNode *> *list)
{
    // A null list gives false. An Analog I/O request takes every audio card class, so a Dante I/O
    // card is listed for it and for any Dante category, but not for Digital I/O.
    if (!list)
        return false;
    bool matches = false;
    if (category == QStringLiteral("Analog I/O")) {
        // A request for analog I/O lists every audio I/O card.
        const QStringList cardClasses = {QStringLiteral("Analog I/O"), QStringLiteral("Digital I/O"),
                                         QStringLiteral("PSTN I/O"),   QStringLiteral("VoIP I/O"),
                                         QStringLiteral("USB I/O"),    QStringLiteral("Dante I/O"),
                                         QStringLiteral("Amp I/O")};
        matches = cardClasses.contains(m_cardClass);
    } else if (category == QStringLiteral("Digital I/O")) {
        matches = m_cardClass == QStringLiteral("Digital I/O");
    } else if (category.startsWith("Dante")) {
        matches = m_cardClass == QStringLiteral("Dante I/O");
    }
    if (matches)
        list->append(this);
    return matches;
}

// The control name is unused. IoNone and IoLink have no dictionary and give an empty path.
QString HAudioIO::getPath(const QString &)
{
    if (m_direction == IoInput)
        return findInDict("InputModules.dict");
    if (m_direction == IoOutput)
        return findInDict("OutputModules.dict");
    return QString();
}

QString HAudioIO::getNodeCategory()
{
    return m_cardClass;
}
