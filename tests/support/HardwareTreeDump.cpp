/*
 * Renders a hardware node tree as indented text and compares that text with a stored golden file.
 * dump starts at the root and calls dumpNode, which writes one line per node, each node before its
 * children. chassisFields adds the extra fields for a chassis, and flagNames turns flag bits into
 * names. matchesGoldenFile either rewrites the file or reports the first line that differs.
 */
#include "HardwareTreeDump.h"

#include "Hardware/HChassis.h"
#include "Hardware/HNode.h"
#include "Interface/IInterface.h"
#include "Protocol/PProtocol.h"

#include <QFile>
#include <QStringList>

namespace HardwareTreeDump {

QString flagNames(int flags)
{
    // The order of this table sets the order of names in the output. A bit set in the flags but
    // missing from the table is silently left out.
    static const struct
    {
        int bit;
        const char *name;
    } names[] = {{HNode::FlagChassis, "chassis"},
                 {HNode::FlagEmpty, "empty"},
                 {HNode::FlagInPanel, "inpanel"},
                 {HNode::FlagKeep, "keep"},
                 {HNode::FlagMain, "main"},
                 {HNode::FlagConnection, "connection"},
                 {HNode::FlagReferenced, "referenced"}};
    QStringList parts;
    for (const auto &entry : names) {
        if (flags & entry.bit)
            parts << QLatin1String(entry.name);
    }
    // With no known bit set the result is "-", so the flags column is never blank. For example,
    // FlagKeep with FlagChassis gives "chassis|keep".
    return parts.isEmpty() ? QStringLiteral("-") : parts.join('|');
}

namespace {

QString chassisFields(HChassis *chassis)
{
    // Either of these may be null; the format below prints "none" for it instead of calling
    // through it.
    IInterface *transport = chassis->getInterface();
    PProtocol *protocol = chassis->getProtocol();
    return QStringLiteral(" address=%1 serial=%2 platform=%3 transport=%4 protocol=%5")
               .arg(chassis->getIPAddress(), chassis->getSerialPort(), chassis->getPlatform(),
                    transport ? QString::fromLatin1(transport->metaObject()->className())
                              : QStringLiteral("none"),
                    protocol ? protocol->getProtocolName() : QStringLiteral("none")) +
           (chassis->isHexar() ? QStringLiteral(" hexar") : QString()) +
           (chassis->isNodeForHealthDashboard() ? QStringLiteral(" dashboard") : QString());
}

void dumpNode(HNode *node, int depth, QStringList &lines)
{
    // The indent is two blanks per level, so depth 2 gives four blanks. Each chained single arg
    // fills the lowest placeholder still left, so the last one lands in %10.
    QString line = QString(depth * 2, ' ') +
                   QStringLiteral("%1 \"%2\" \"%3\" type=%4 id=%5 node=%6 index=%7 port=%8 pin=%9 flags=%10")
                       .arg(node->getNodeCategory(), node->getLabel(), node->getTitle(), node->getTypeNum(),
                            node->getID())
                       .arg(node->getNodeID())
                       .arg(node->getIndex())
                       .arg(node->getPortIndex())
                       .arg(node->getPinIndex())
                       .arg(flagNames(node->getFlags()));
    if (HChassis *chassis = node->asChassis())
        line += chassisFields(chassis);
    lines << line;
    // Children are read by index from 0 until getNode returns null. A node without children gives
    // only its own line.
    for (int i = 0; HNode *child = node->getNode(i); ++i)
        dumpNode(child, depth + 1, lines);
}

} // namespace

QString dump(HNode *root)
{
    QStringList lines;
    if (root)
        dumpNode(root, 0, lines);
    // A null root gives just "\n". Otherwise the text ends with exactly one newline after the last
    // node line.
    return lines.join('\n') + '\n';
}

bool matchesGoldenFile(const QString &dumpText, const QString &path, QString *message)
{
    // In update mode the dump becomes the new expected file and the check passes without any
    // comparison.
    if (qEnvironmentVariableIsSet("VANTOR_UPDATE_GOLDEN")) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *message = "cannot write " + path;
            return false;
        }
        out.write(dumpText.toUtf8());
        return true;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *message = "cannot read " + path;
        return false;
    }
    const QString expected = QString::fromUtf8(in.readAll());
    // Equal texts pass at once; the line walk below only runs to build the message.
    if (expected == dumpText)
        return true;
    // Both texts end in a newline, so each split ends with an empty element. value(i) gives an
    // empty string past the end, so a line missing from one side shows up as a difference against
    // an empty line.
    const QStringList want = expected.split('\n');
    const QStringList got = dumpText.split('\n');
    for (int i = 0; i < qMax(want.size(), got.size()); ++i) {
        if (want.value(i) != got.value(i)) {
            *message = QStringLiteral("line %1 differs\n  expected: %2\n  actual:   %3\nwhole dump:\n%4")
                           .arg(i + 1)
                           .arg(want.value(i), got.value(i), dumpText);
            // Only the first difference is reported, followed by the whole actual dump.
            break;
        }
    }
    return false;
}

} // namespace HardwareTreeDump
