// Shared helpers of the export tests: a log capture and small hand-made scene descriptions.
#pragma once

#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "collada/scene_description.h"

// A log to hand to the code under test, read back line by line as the log would show it.
class LogCapture {
public:
    Diagnostics diagnostics;
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
};

// A log for calls whose lines a test does not read (emptied at each call).
Diagnostics& UnreadLog();

// A node record of `kind` with a name and a parent.
CNodeDescription MakeRecord(int32_t index, int32_t kind, const std::string& name, int32_t parent = -1);
// A unit quad (two triangles, one normal, one UV set) as the COLLADA extraction produces it,
// shifted by `dx` along x.
CMeshDescription QuadMesh(float dx = 0);

// One conversion through the real pipeline, in-process, as the worker runs it. `switches` are command-line switches applied to default options ("-cs=d3d" ...).
struct ConversionResult {
    bool written = false;
    std::vector<std::string> log;
};
ConversionResult ConvertFile(const std::string& input, const std::string& output,
                             const std::vector<std::string>& switches = {});

// A fresh empty directory under the system's temporary directory, removed on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
