/*
 * Turns inline XML into parsed documents and supplies file paths for tests that need a document on
 * disk.
 */
#include "collada_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "collada/collada_loader.h"

std::unique_ptr<CEl_Collada> parseText(const std::string& xml) {
    return parseColladaMemory(xml.data(), xml.size(), "inline.dae");
}

std::string colladaDocument(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\">\n" +
           body + "\n</COLLADA>\n";
}

std::string writeTempFile(const std::string& name, const std::string& content) {
    std::string folder = (std::filesystem::temp_directory_path() / "mw_collada_XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own buffer. On failure the
    // caller gets an empty path.
    if (!mkdtemp(folder.data())) return {};
    const std::string path = folder + "/" + name;
    // The unnamed stream closes at the end of this statement, so the content is written before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string fixturePath(const std::string& name) { return std::string(MW_TEST_DATA) + "/collada/" + name; }
