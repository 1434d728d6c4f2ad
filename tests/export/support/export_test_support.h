// Shared helpers of the export tests: a log capture and small hand-made scene descriptions.
#pragma once

#include <string>
#include <vector>

#include "collada/scene_description.h"

// Installs a log sink that collects whole lines; restores a silent log on destruction.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& line) const;

private:
    std::vector<std::string> lines_;
    std::string pending_;
};

// A node record of `kind` with a name and a parent.
CNodeDescription MakeRecord(int32_t index, int32_t kind, const std::string& name, int32_t parent = -1);
// A unit quad (two triangles, one normal, one UV set) as the COLLADA extraction produces it,
// shifted by `dx` along x.
CMeshDescription QuadMesh(float dx = 0);

// One conversion through the real stages (load, build, write), in-process, as the worker runs
// it. `switches` are command-line switches applied to default options ("-cs=d3d" ...).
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
