// Fuzz target for the ZUM reader: whole-scene reads (then the runtime and both summaries of
// an accepted scene) and text-only reads of options, history and both.
#include <cstddef>
#include <cstdint>
#include <span>

#include "scenelib/scene_eval.h"
#include "scenelib/zum_reader.h"
#include "scenelib/zum_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    zum::ZumScene scene;
    if (zum::readFile(bytes, &scene, nullptr, 0, nullptr, 0)) {
        (void)zum::initRuntime(scene);
    }

    zum::ZumFileContents contents;
    if (zum::readZumContents(bytes, contents)) {
        (void)zum::describeText(contents);
        (void)zum::describeJson(contents);
    }

    // Small buffers so that cut texts are exercised too.
    char options[64];
    char history[16];
    (void)zum::readFile(bytes, nullptr, options, sizeof options, nullptr, 0);
    (void)zum::readFile(bytes, nullptr, nullptr, 0, history, sizeof history);
    (void)zum::readFile(bytes, nullptr, options, sizeof options, history, sizeof history);
    return 0;
}
