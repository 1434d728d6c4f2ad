// zumview: looks at a ZUM file as the target renderer draws it. Without options it opens a
// window; --screenshot draws one picture without user input and writes it as PNG.
// Exit 0 on success, 1 for a file that cannot be read, drawn or written (or no OpenGL), 2 for
// a usage error.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fx.h>

#include "viewer/offscreen_view.h"
#include "viewer/viewer_session.h"
#include "viewer/viewer_window.h"

namespace {

// Goes to stdout for --help and to stderr behind the error text otherwise; the defaults it names
// repeat those in Arguments and must change with them.
constexpr const char* kUsage =
    "usage: zumview [FILE.zum]\n"
    "       zumview --screenshot=OUT.png [--frame=K] [--size=WxH] FILE.zum\n"
    "       zumview --bench=N [--size=WxH] FILE.zum\n"
    "Shows a ZUM file as a renderer draws it: mouse left orbits, middle (or shift + left) pans,\n"
    "right or the wheel zooms.\n"
    "  --screenshot=OUT.png  draw the scene framed as on opening and write the picture, no window\n"
    "  --frame=K             the frame to draw, 0 by default; K must lie in 0..frames-1\n"
    "  --size=WxH            picture size in pixels, 640x480 by default (at most 4096 a side)\n"
    "  --bench=N             print the load time and the frames per second of N draws\n";

struct Arguments {
    std::string screenshot;
    uint32_t frame = 0;
    // Kept apart from the number because --frame=0 equals the default, yet must still be refused
    // without --screenshot or --bench.
    bool frameGiven = false;
    int width = 640, height = 480;
    // 0 means that no benchmark was asked for, which is why --bench=0 is refused.
    uint32_t benchFrames = 0;
    std::string path;
};

// Accepts the text only if it is a number from its first character to its last: from_chars stops
// at the first foreign character, so for "12a" the end pointer falls short and the result is
// false. Blanks, a plus sign and overflow fail too, as does a minus for an unsigned T. The value
// may be written even on false (12 in this example), so callers must give up then.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Splits at the first x: "640x480" gives "640" and "480", while "640x480x2" fails because "480x2"
// is not wholly a number. Negative sides do parse, as the target is a signed int, and are caught
// by the range checks.
bool parseSize(std::string_view text, int& width, int& height) {
    const size_t x = text.find('x');
    return x != std::string_view::npos && parseNumber(text.substr(0, x), width) &&
           parseNumber(text.substr(x + 1), height) && width >= 1 && height >= 1 &&
           width <= viewer::kMaxScreenshotSide && height <= viewer::kMaxScreenshotSide;
}

int usageError(const char* what, const char* arg) {
    std::fprintf(stderr, "zumview: %s%s\n%s", what, arg, kUsage);
    return 2;
}

// 0 to go on, -1 to stop successfully, or the exit status.
int parseArguments(int argc, char** argv, Arguments& args) {
    bool sizeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--screenshot=")) {
            // 13 is the length of the prefix; the other options cut off theirs in the same way, so
            // a renamed option needs a new count.
            args.screenshot = arg.substr(13);
            if (args.screenshot.empty()) return usageError("no picture file given", "");
        } else if (arg.starts_with("--frame=")) {
            if (!parseNumber(arg.substr(8), args.frame)) return usageError("not a frame number: ", argv[i]);
            args.frameGiven = true;
        } else if (arg.starts_with("--size=")) {
            if (!parseSize(arg.substr(7), args.width, args.height)) return usageError("not a size: ", argv[i]);
            sizeGiven = true;
        } else if (arg.starts_with("--bench=")) {
            if (!parseNumber(arg.substr(8), args.benchFrames) || args.benchFrames == 0)
                return usageError("not a number of frames: ", argv[i]);
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            // Help ends the parsing at once: later arguments go unchecked, while a mistake in an
            // earlier one has already been reported.
            return -1;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is taken as a file name; a file whose name starts with a dash has to be
            // given as "./-name".
            return usageError("unknown option ", argv[i]);
        } else if (!args.path.empty()) {
            return usageError("more than one file given", "");
        } else {
            args.path = argv[i];
        }
    }
    // The combinations are checked only after the whole command line is read, so the options may
    // come in any order.
    const bool headless = !args.screenshot.empty() || args.benchFrames > 0;
    if (!args.screenshot.empty() && args.benchFrames > 0) return usageError("--screenshot and --bench exclude each other", "");
    if ((args.frameGiven || sizeGiven) && !headless) return usageError("--frame and --size go with --screenshot or --bench", "");
    if (headless && args.path.empty()) return usageError("no file given", "");
    return 0;
}

// Tells only that DISPLAY is set and not empty, not that a server answers there.
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The application with only the program name: our own options are not FOX's.
struct Application {
    FXApp app{"zumview", "Meshwright"};
    // FOX takes argc by reference and argv as a writable array, so both are members with the
    // application's lifetime. The name fills its eight bytes with seven letters and the closing
    // zero.
    int argc = 1;
    char name[8] = "zumview";
    char* argv[2] = {name, nullptr};
    Application() {
        app.init(argc, argv);
        app.create();
    }
};

// Loads first and asks for a display afterwards, so a bad file or frame number is reported even on
// a machine without X. The picture branch returns before the benchmark begins.
int headless(const Arguments& args) {
    const auto start = std::chrono::steady_clock::now();
    viewer::ViewerSession session;
    if (!session.open(args.path)) {
        std::fprintf(stderr, "zumview: %s\n", session.message().c_str());
        return 1;
    }
    if (args.frame != 0 && !session.setFrame(args.frame)) {
        std::fprintf(stderr, "zumview: %s: %s\n", args.path.c_str(), session.message().c_str());
        return 1;
    }
    // Taken before the warnings and the start of FOX, so the load time covers just opening the
    // file and choosing the frame.
    const double loadMs = millisecondsSince(start);
    // A missing texture is only a warning and leaves the exit status alone.
    for (const std::string& missing : session.textures().missing)
        std::fprintf(stderr, "zumview: %s: texture %s, drawn untextured\n", args.path.c_str(), missing.c_str());
    if (!haveDisplay()) {
        std::fprintf(stderr, "zumview: no X display to draw on (set DISPLAY, e.g. under xvfb-run)\n");
        return 1;
    }
    Application application;
    if (!args.screenshot.empty()) {
        viewer::Image picture;
        std::string error;
        if (!viewer::renderScreenshot(&application.app, session, args.width, args.height, picture, error)) {
            std::fprintf(stderr, "zumview: %s\n", error.c_str());
            return 1;
        }
        if (!viewer::writePng(args.screenshot, picture)) {
            std::fprintf(stderr, "zumview: %s: cannot write the picture\n", args.screenshot.c_str());
            return 1;
        }
        return 0;
    }

    viewer::OffscreenView view(&application.app, args.width, args.height);
    if (!view.ready()) {
        std::fprintf(stderr, "zumview: no OpenGL on this display\n");
        return 1;
    }
    view.setScene(session);
    viewer::OrbitCamera camera = viewer::frameBounds(session.drawScene().bounds);
    // This draw stays outside the measured time, as the upload happens once and would distort the
    // average.
    view.draw(session, camera, {});  // uploads the textures
    const auto drawStart = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < args.benchFrames; ++i) {
        // Turning the camera a little before each draw makes the benchmark cover many view
        // directions instead of one.
        viewer::orbit(camera, 2, 0);
        view.draw(session, camera, {});
    }
    const double drawMs = millisecondsSince(drawStart);
    size_t triangles = 0;
    for (const auto& mesh : session.drawScene().meshes) triangles += mesh.triangles.size() / 3;
    // 100 draws in 500 ms give 1000 * 100 / 500 = 200 frames per second.
    std::printf("triangles: %zu\nload: %.1f ms\ndraw: %u frames in %.1f ms, %.1f frames per second\n", triangles,
                loadMs, args.benchFrames, drawMs, 1000.0 * args.benchFrames / drawMs);
    if (session.frameCount() > 1) {
        // Posing is timed last because setFrame changes the session's current frame, which the
        // draws above rely on. At most 20 frames are posed, so long animations do not prolong the
        // run.
        const auto poseStart = std::chrono::steady_clock::now();
        const uint32_t frames = std::min<uint32_t>(session.frameCount(), 20);
        for (uint32_t f = 0; f < frames; ++f) (void)session.setFrame(f);
        std::printf("pose: %.1f ms per frame\n", millisecondsSince(poseStart) / frames);
    }
    return 0;
}

int windowed(const Arguments& args) {
    if (!haveDisplay()) {
        std::fprintf(stderr, "zumview: no X display to open a window on\n");
        return 1;
    }
    Application application;
    // Not deleted here, since FOX destroys top-level windows together with the application. The
    // file is opened after create and show, when the window exists on the display.
    auto* window = new viewer::ViewerWindow(&application.app, 1100, 750);
    window->create();
    window->show(PLACEMENT_SCREEN);
    if (!args.path.empty()) window->openFile(args.path);
    return application.app.run();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status != 0) return status < 0 ? 0 : status;
    return args.screenshot.empty() && args.benchFrames == 0 ? windowed(args) : headless(args);
}
