// The one list of fuzz targets, a line each: the target's name (its folder
// under fuzz/corpus and fuzz/regressions, and the program fuzz_<name>) and its
// entry in FuzzEntries.h. fuzz/CMakeLists.txt builds a program for every line,
// fuzz/run.sh runs every line and FuzzEntries::targets() (which the replay
// test walks) is made from it, so a target added here is built, fuzzed and
// replayed. Included with VANTOR_FUZZ_TARGET defined; no include guard.
VANTOR_FUZZ_TARGET(panel_archive, panelArchive)
VANTOR_FUZZ_TARGET(design_project, designProject)
VANTOR_FUZZ_TARGET(panel_file, panelFile)
VANTOR_FUZZ_TARGET(skin, skin)
VANTOR_FUZZ_TARGET(processor_replies, processorReplies)
VANTOR_FUZZ_TARGET(array_replies, arrayReplies)
VANTOR_FUZZ_TARGET(amplifier_stream, amplifierStream)
VANTOR_FUZZ_TARGET(amplifier_rest, amplifierRest)
VANTOR_FUZZ_TARGET(receive_transfer, receiveTransfer)
VANTOR_FUZZ_TARGET(rich_text, richText)
