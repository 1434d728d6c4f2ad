/*
 * Supplies export tests with input and gathers what the code under test leaves behind. Hand-built
 * records and a quad feed it directly, while ConvertFile parses switches into a job, runs the
 * conversion and returns its success with the captured log lines. Temporary directories and the
 * byte reader serve tests that go through real files.
 */
#include "export_test_support.h"

#include <algorithm>


std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> lines;
    const std::string text = diagnostics.joined();
    size_t from = 0;
    // Only text ended by a newline counts: "a\n\nb" gives "a" and an empty line, and drops "b".
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

bool LogCapture::contains(const std::string& line) const {
    const std::vector<std::string> all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

Diagnostics& UnreadLog() {
    // One log per thread. The returned reference stays valid, but the next call on the same thread
    // empties it.
    thread_local Diagnostics log;
    log = Diagnostics();
    return log;
}

CNodeDescription MakeRecord(int32_t index, int32_t kind, const std::string& name, int32_t parent) {
    CNodeDescription record;
    record.index = index;
    record.kind = kind;
    record.name = name;
    record.parentIndex = parent;
    return record;
}

CMeshDescription QuadMesh(float dx) {
    CMeshDescription mesh;
    const std::array<float, 3> corners[4] = {{dx, 0, 0}, {dx + 1, 0, 0}, {dx + 1, 1, 0}, {dx, 1, 0}};
    // Both triangles run counterclockwise seen from +z, which agrees with the single normal.
    // Shared corners are written out again, giving six positions.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    mesh.normals = {{0, 0, 1}};
    mesh.texCoordSets.resize(1);
    for (int i = 0; i < 6; ++i) {
        mesh.positions.push_back(corners[order[i]]);
        // Taking dx off again keeps the UVs in 0..1 wherever the quad stands.
        mesh.texCoordSets[0].values.push_back({corners[order[i]][0] - dx, corners[order[i]][1], 0});
    }
    for (int t = 0; t < 2; ++t) {
        CTriangleDescription tri;
        tri.positions = {3 * t, 3 * t + 1, 3 * t + 2};
        tri.normals = {0, 0, 0};
        mesh.triangles.push_back(tri);
        mesh.texCoordSets[0].triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    return mesh;
}

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/command_line.h"
#include "app/conversion_worker.h"
#include "export/conversion.h"

ConversionResult ConvertFile(const std::string& input, const std::string& output,
                             const std::vector<std::string>& switches) {
    ConversionJob job;
    job.inputPath = input;
    job.outputPath = output;
    // These pointers refer to the strings in `switches`, which outlive the parsing.
    std::vector<const char*> arguments;
    for (const std::string& s : switches) arguments.push_back(s.c_str());
    std::string ignoredInput, ignoredOutput;
    ParseCommandLine(MakeArgumentList(static_cast<int>(arguments.size()), arguments.data()), job.options,
                     ignoredInput, ignoredOutput);
    ConversionResult result;
    {
        LogCapture log;
        result.written = convert(job, log.diagnostics);
        result.log = log.lines();
    }
    return result;
}

TempDir::TempDir(const std::string& tag) {
    static int counter = 0;
    // The process id separates test processes running at once, the counter separates directories
    // within one process.
    path_ = (std::filesystem::temp_directory_path() /
             ("mw_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                .string();
    // A process id can be reused, so an older run may have left a directory of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
