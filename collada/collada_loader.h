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

#include "collada/element.h"

// Once per process (or per conversion) before and after loading; pairs of calls are harmless.
void InitColladaParser();
void ShutdownColladaParser();

// Parses a file into a finished, resolved document. Logs only "Failed to parse %s\n" when
// the XML does not parse. Null when it does not parse or the root element is not named
// COLLADA (any letter case).
std::unique_ptr<CEl_Collada> parseColladaFile(const char* path);
// The same from a memory buffer (tests, fuzzing); `label` is the name used in the log line.
std::unique_ptr<CEl_Collada> parseColladaMemory(const char* data, size_t size, const char* label);

class CColladaReader {
public:
    CColladaReader();
    ~CColladaReader();
    CColladaReader(const CColladaReader&) = delete;
    CColladaReader& operator=(const CColladaReader&) = delete;

    // Logs "Parsing %s", parses and builds the document, hands it to the converter context
    // (which then owns it and takes its up-axis state), and always ends with "Complete.\n".
    // A file that does not parse logs "Failed to parse %s\n" and leaves the context's
    // document as it was. Returns false only for a null path.
    bool load(const char* path);
};
