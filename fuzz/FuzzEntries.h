#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// The entry of every fuzz target: one function per input that reaches the
// application from outside, driving the same code the application runs on
// it. Each fuzz target calls one of them from LLVMFuzzerTestOneInput; the
// regression test replays the checked-in inputs through the same functions.
//
// They need an application object (QGuiApplication or QApplication) and a
// home folder of their own (the archive is unpacked into its Documents
// folder). They return 0; a fault shows as a crash, a sanitizer report or an
// assertion.
namespace FuzzEntries {

using Entry = int (*)(const uint8_t *data, size_t size);

struct Target
{
    const char *name; // the folder name under fuzz/corpus and fuzz/regressions
    Entry entry;
};

// A panel archive (".cpz") as it lies in the designs folder: unpacked as at
// start-up, and read as receive mode checks it.
int panelArchive(const uint8_t *data, size_t size);
// A design project (".vkp") read into a hardware tree.
int designProject(const uint8_t *data, size_t size);
// A panel file (".cpf") read into controls over the demo's hardware tree.
int panelFile(const uint8_t *data, size_t size);
// A skin file read into the QML interface object's properties.
int skin(const uint8_t *data, size_t size);
// Bytes from a processor, in the chunks the first byte sets, through the TCP
// transport's framing and dispatch into the processor protocol, whose routing
// table holds the queries of the demo panel's controls.
int processorReplies(const uint8_t *data, size_t size);
// Datagrams from a KA24 array (one a line) through the UDP transport into the
// array protocol, with a request of every type waiting.
int arrayReplies(const uint8_t *data, size_t size);
// socket.io frames (one a line) from a VoltariQ amplifier's stream, handed to
// both of its consumers as the stream client does.
int amplifierStream(const uint8_t *data, size_t size);
// A VoltariQ REST answer body, checked as the REST client checks it and read
// as the fetch of the dashboard reads it.
int amplifierRest(const uint8_t *data, size_t size);
// A panel sent to receive mode (in the chunks the first byte sets), written
// and checked as the model does before it replaces the current panel.
int receiveTransfer(const uint8_t *data, size_t size);
// A shown text's markup (UTF-8) read as a label and as a button reads it,
// measured, and the tables Qt builds of the markup written of it compared
// with the cells the reader counted: never more.
int richText(const uint8_t *data, size_t size);

// Every target of fuzz/FuzzTargets.h, in its order.
QList<Target> targets();

// Reads what the entries share (the demo's design project and panel) ahead of
// the first input, so that no input pays for it.
void prepare();

// Splits the input at the first byte into the chunk size (1 to 256) and the
// rest, as the transport targets read it.
QList<QByteArray> chunksOf(const uint8_t *data, size_t size);

} // namespace FuzzEntries
