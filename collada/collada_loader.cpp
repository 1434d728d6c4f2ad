#include "collada/collada_loader.h"

#include <libxml/parser.h>

#include "collada/streaming_reader.h"

namespace {

// No network, no external entities or DTD loading, no entity substitution into the tree.
// XML_PARSE_HUGE lifts the 10 MB text-node limit that real exporters' arrays exceed; it also
// lifts the parser's own entity-amplification guard, so entity declarations are refused
// outright by the reader. COLLADA documents have no use for them.
constexpr int kParseOptions = XML_PARSE_HUGE | XML_PARSE_NONET;

}  // namespace

void InitColladaParser() {
    LIBXML_TEST_VERSION;
    xmlInitParser();
}

void ShutdownColladaParser() {
    // Releasing the parser's global state is left to process exit: another thread may still
    // be parsing (tests, the GUI's next conversion), and libxml2 does not support cleaning up
    // under a live parser.
}

std::unique_ptr<CEl_Collada> parseColladaFile(const char* path, Diagnostics& diagnostics) {
    if (!path) return nullptr;
    StreamedDocument read = readColladaStream(path, nullptr, 0, kParseOptions);
    // Well-formed XML whose root is not a COLLADA element is not a scene either; say so, or the
    // conversion would end with no word of why.
    if (!read.document) diagnostics.message("Failed to parse %s\n", path);
    return std::move(read.document);
}

std::unique_ptr<CEl_Collada> parseColladaMemory(const char* data, size_t size, const char* label,
                                                Diagnostics& diagnostics) {
    if (!data || size > static_cast<size_t>(INT32_MAX)) return nullptr;
    StreamedDocument read =
        readColladaStream(label, data, size, kParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!read.parsed) diagnostics.message("Failed to parse %s\n", label ? label : "");
    return std::move(read.document);
}

std::unique_ptr<CEl_Collada> parseColladaFile(const char* path) {
    Diagnostics dropped;
    return parseColladaFile(path, dropped);
}

std::unique_ptr<CEl_Collada> parseColladaMemory(const char* data, size_t size, const char* label) {
    Diagnostics dropped;
    return parseColladaMemory(data, size, label, dropped);
}

std::unique_ptr<CEl_Collada> readColladaDocument(const char* path, Diagnostics& diagnostics) {
    if (!path) return nullptr;
    diagnostics.message("Parsing %s", path);
    std::unique_ptr<CEl_Collada> document = parseColladaFile(path, diagnostics);
    diagnostics.message("Complete.\n");
    return document;
}
