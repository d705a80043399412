#pragma once

#include <QString>

class HNode;

// A text picture of a hardware tree for golden-file tests: one line per node,
// indented two blanks per depth, with
//   category "label" "title" type=<type number> id=<id text> node=<node ID>
//   index=<index> port=<port index> pin=<pin index> flags=<flag names>
// and, for a chassis, its address, serial port, platform, transport kind
// (the transport's class, "none" before one is made) and protocol name, and
// the words "hexar" and "dashboard" when those marks are set.
// The root itself is the first line.
namespace HardwareTreeDump {

QString dump(HNode *root);
QString flagNames(int flags);

// Compares a dump with the expected file; when the environment variable
// VANTOR_UPDATE_GOLDEN is set, writes the file instead. On a difference the
// message names the first differing line.
bool matchesGoldenFile(const QString &dumpText, const QString &path, QString *message);

} // namespace HardwareTreeDump
