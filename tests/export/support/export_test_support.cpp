#include "export_test_support.h"

#include <algorithm>

#include "app/converter_context.h"

LogCapture::LogCapture() {
    GetConverterContext().SetLogSink([this](std::string_view text) {
        pending_ += text;
        size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            lines_.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
    });
}

LogCapture::~LogCapture() { GetConverterContext().SetSilentLog(); }

bool LogCapture::contains(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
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
    const int order[6] = {0, 1, 2, 0, 2, 3};
    mesh.normals = {{0, 0, 1}};
    mesh.texCoordSets.resize(1);
    for (int i = 0; i < 6; ++i) {
        mesh.positions.push_back(corners[order[i]]);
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
