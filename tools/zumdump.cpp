// zumdump: prints what a ZUM file holds. Exit 0 on success, 1 for a file that cannot be read or
// is not a valid ZUM file, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scenelib/zum_reader.h"
#include "scenelib/zum_summary.h"

namespace {

constexpr const char* kUsage =
    "usage: zumdump [--json] FILE.zum\n"
    "Prints the version, options and history texts, counts, nodes, meshes with their stream\n"
    "formats, materials, textures, lights and cameras of a ZUM file.\n"
    "  --json   print the same as one JSON object\n";

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--json") == 0) {
            json = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "zumdump: unknown option %s\n%s", arg, kUsage);
            return 2;
        } else if (path != nullptr) {
            std::fprintf(stderr, "zumdump: more than one file given\n%s", kUsage);
            return 2;
        } else {
            path = arg;
        }
    }
    if (path == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::vector<uint8_t> bytes;
    if (!zum::readWholeFile(path, bytes)) {
        std::fprintf(stderr, "zumdump: %s: cannot read the file\n", path);
        return 1;
    }
    zum::ZumFileContents contents;
    if (!zum::readZumContents(bytes, contents)) {
        std::fprintf(stderr, "zumdump: %s: not a valid ZUM file\n", path);
        return 1;
    }
    const std::string text = json ? zum::describeJson(contents) : zum::describeText(contents);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
