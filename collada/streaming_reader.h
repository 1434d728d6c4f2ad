// Reads a COLLADA file into the element tree straight from libxml2's parse events, without
// building a DOM first. The tree comes out as the DOM walk would make it: each understood
// element is made with its first run of text and its attributes, attached to its parent,
// then its children follow. Number lists are read beside the parse (NumberListReading).
#pragma once

#include <cstddef>
#include <memory>

#include "collada/element.h"

struct StreamedDocument {
    bool parsed = false;                   // well-formed XML, no entity declarations
    std::unique_ptr<CEl_Collada> document;  // null unless parsed and the root is COLLADA
};

// Reads the file at `path`, or `size` bytes at `memory` when that is not null (`path` then
// only names the document in libxml2's messages). `parseOptions` are libxml2's XML_PARSE_*
// bits. The document is resolved.
StreamedDocument readColladaStream(const char* path, const char* memory, size_t size, int parseOptions);
