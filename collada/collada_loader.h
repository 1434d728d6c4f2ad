// Loading a COLLADA file into the element tree (libxml2 parse events, factory, resolve pass).
//
// The reader never trusts the file: the XML parser runs without network access, without
// external entities or DTD loading, with entity expansion bounded, and with its size limits
// lifted only for text nodes (real exporters write arrays beyond 10 MB). Files and buffers are
// read from parse events (collada/streaming_reader.h), without a DOM, so nesting depth
// cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <memory>

#include "app/diagnostics.h"
#include "collada/element.h"

// Once per process (or per conversion) before and after loading; pairs of calls are harmless.
void InitColladaParser();
void ShutdownColladaParser();

// Parses a file into a finished, resolved document. Logs only "Failed to parse %s\n" when
// the XML does not parse. Null when it does not parse or the root element is not named
// COLLADA (any letter case).
std::unique_ptr<CEl_Collada> parseColladaFile(const char* path, Diagnostics& diagnostics);
// The same from a memory buffer; `label` is the name used in the log line.
std::unique_ptr<CEl_Collada> parseColladaMemory(const char* data, size_t size, const char* label,
                                                Diagnostics& diagnostics);
// Both without a log, for callers that only want the document (tests, fuzzing, benchmarks).
std::unique_ptr<CEl_Collada> parseColladaFile(const char* path);
std::unique_ptr<CEl_Collada> parseColladaMemory(const char* data, size_t size, const char* label);

// The read stage of a conversion: logs "Parsing %s", parses the file and ends with
// "Complete.\n" whatever happened. Null when the file does not parse.
std::unique_ptr<CEl_Collada> readColladaDocument(const char* path, Diagnostics& diagnostics);
