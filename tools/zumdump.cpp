// zumdump: prints what a ZUM file holds, or its posed world-space triangles as Wavefront OBJ.
// Exit 0 on success, 1 for a file that cannot be read or is not a valid ZUM file (or cannot be
// posed at the frame asked for), 2 for a usage error.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "scenelib/zum_obj.h"
#include "scenelib/zum_reader.h"
#include "scenelib/zum_summary.h"

namespace {

// Goes to stdout when help is asked for and to stderr after a usage error.
constexpr const char* kUsage =
    "usage: zumdump [--json | --obj [--frame=K]] FILE.zum\n"
    "Prints the version, options and history texts, counts, nodes, meshes with their stream\n"
    "formats, materials, textures, lights and cameras of a ZUM file.\n"
    "  --json       print the same as one JSON object\n"
    "  --obj        print the scene's triangles as Wavefront OBJ instead: every mesh node posed\n"
    "               in world space (animation and skinning applied), one group per mesh node\n"
    "  --frame=K    the frame to pose for --obj, 0 by default; K must lie in 0..frames-1\n"
    "               (only 0 for a static scene), anything else is refused\n";

enum class Output { Summary, Json, Obj };

// `frameGiven` is kept apart from `frame` because 0 is both the default and a valid request:
// --frame=0 without --obj must still be refused. `path` points into argv and is not owned.
struct Arguments {
    Output output = Output::Summary;
    bool frameGiven = false;
    uint32_t frame = 0;
    const char* path = nullptr;
};

// The whole text must be a decimal number that fits 32 bits. "12x" fails because parsing stops
// before the end, and "-1", "+1" and an empty text fail as well.
bool parseFrame(std::string_view text, uint32_t& frame) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), frame);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The two texts are printed back to back, so `what` has to bring its own trailing space when `arg`
// is not empty.
int usageError(const char* what, const char* arg) {
    std::fprintf(stderr, "zumdump: %s%s\n%s", what, arg, kUsage);
    return 2;
}

// 0 to go on, or the exit status.
int parseArguments(int argc, char** argv, Arguments& args) {
    // Noted first and judged after the loop, so the options may come in any order.
    bool json = false, obj = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--obj") {
            obj = true;
        } else if (arg.starts_with("--frame=")) {
            // 8 is the length of "--frame=". When the option is repeated the last value counts.
            if (!parseFrame(arg.substr(8), args.frame)) return usageError("not a frame number: ", argv[i]);
            args.frameGiven = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            // Negative, so that main can tell help from "go on" and turn it into exit status 0.
            // Arguments after it are not looked at, while a mistake before it is still reported.
            return -1;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to match and is taken as a file name.
            return usageError("unknown option ", argv[i]);
        } else if (args.path != nullptr) {
            return usageError("more than one file given", "");
        } else {
            args.path = argv[i];
        }
    }
    if (json && obj) return usageError("--json and --obj exclude each other", "");
    if (args.frameGiven && !obj) return usageError("--frame goes with --obj", "");
    if (args.path == nullptr) return usageError("no file given", "");
    args.output = obj ? Output::Obj : json ? Output::Json : Output::Summary;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    // Only 0 lets the program continue; help ends with 0 and a usage error with its own status.
    if (const int status = parseArguments(argc, argv, args); status != 0) return status < 0 ? 0 : status;

    std::vector<uint8_t> bytes;
    if (!zum::readWholeFile(args.path, bytes)) {
        std::fprintf(stderr, "zumdump: %s: cannot read the file\n", args.path);
        return 1;
    }
    zum::ZumFileContents contents;
    if (!zum::readZumContents(bytes, contents)) {
        std::fprintf(stderr, "zumdump: %s: not a valid ZUM file\n", args.path);
        return 1;
    }
    bytes = {};

    std::string text;
    if (args.output == Output::Obj) {
        // The frame is checked here and not while parsing, since its upper limit is known only
        // once the file has been read.
        const zum::ObjResult result = zum::appendPosedSceneObj(contents.scene, args.frame, text);
        if (result == zum::ObjResult::FrameOutOfRange) {
            // A static scene has a frame count of 0, and subtracting 1 from that would wrap to
            // 4294967295. With 5 frames the message says 0..4.
            const uint32_t last = contents.scene.numFrames == 0 ? 0 : contents.scene.numFrames - 1;
            std::fprintf(stderr, "zumdump: %s: frame %u is outside the scene's frames 0..%u\n", args.path, args.frame,
                         last);
            return 1;
        }
        if (result != zum::ObjResult::Ok) {
            std::fprintf(stderr, "zumdump: %s: cannot pose the scene: %s\n", args.path, zum::objResultText(result));
            return 1;
        }
    } else {
        text = args.output == Output::Json ? zum::describeJson(contents) : zum::describeText(contents);
    }
    // The text is complete before anything is printed, so a scene that cannot be posed leaves
    // stdout empty.
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing here lets a write error that shows up only now, such as a full disk, reach the exit
    // status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
