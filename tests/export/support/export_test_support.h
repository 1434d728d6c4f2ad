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
