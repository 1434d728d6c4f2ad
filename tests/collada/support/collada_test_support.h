// Helpers shared by the COLLADA reader tests: log capture and documents from inline text.
#pragma once

#include <memory>
#include <string>

#include "app/diagnostics.h"
#include "collada/element.h"

// A log to hand to the code under test, read back as the log would show it.
class LogCapture {
public:
    Diagnostics diagnostics;
    std::string text() const { return diagnostics.joined(); }
    bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }
};

// Parses a document from inline XML; null when it does not parse or is not COLLADA.
std::unique_ptr<CEl_Collada> parseText(const std::string& xml);
// Wraps `body` in a COLLADA root element.
std::string colladaDocument(const std::string& body);
// Writes `content` to a file in a fresh temporary folder and returns its path.
std::string writeTempFile(const std::string& name, const std::string& content);
// Path of a fixture under tests/data/collada.
std::string fixturePath(const std::string& name);

// First element of `document` with this id, cast to T (null when absent).
template <typename T>
T* elementById(CEl_Collada& document, const char* id) {
    return static_cast<T*>(document.registry().find(id, MatchId, ListAllElements));
}
