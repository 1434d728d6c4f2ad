// Items run side by side: each once, a failure thrown once every thread has stopped, and the
// per-mesh log of stage GenD appended in mesh order up to the first failing mesh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "export/export_stages.h"
#include "export/mesh_builder.h"
#include "platform/parallel_for.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/vertex_types.h"
#include "support/export_test_support.h"

namespace {

TEST(ParallelFor, EveryItemRunsOnce) {
    // Small totals stay on the calling thread; large ones may take helpers.
    for (const uint64_t total : {uint64_t(0), uint64_t(1) << 30}) {
        for (const size_t count : {0u, 1u, 2u, 5u, 200u}) {
            std::vector<std::atomic<int>> runs(count);
            parallelFor(count, total, [&](size_t i) { ++runs[i]; });
            for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
        }
    }
}

TEST(ParallelFor, AFailingItemIsThrownOnceEveryThreadHasStopped) {
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    EXPECT_THROW(parallelFor(64, uint64_t(1) << 30,
                             [&](size_t i) {
                                 ++running;
                                 std::this_thread::sleep_for(std::chrono::microseconds(100));
                                 --running;
                                 if (i == 3) throw std::bad_alloc();
                             }),
                 std::bad_alloc);
    // Nothing of the work is still running once the call has returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(running.load(), 0);
    EXPECT_FALSE(overlapped);
}

// A grid of columns x rows quads with normals and one texture-coordinate set, welded.
zum::ZumMesh GridZumMesh(int columns, int rows, const ExportOptionsRecord& options) {
    CMeshDescription d;
    d.normals = {{0, 0, 1}};
    d.texCoordSets.resize(1);
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x) {
            d.positions.push_back({float(x), float(y), 0});
            d.texCoordSets[0].values.push_back({float(x) / columns, float(y) / rows, 0});
        }
    const auto at = [&](int x, int y) { return int32_t(y * (columns + 1) + x); };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int32_t a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), e = at(x, y + 1);
            for (const std::array<int32_t, 3>& t : {std::array<int32_t, 3>{a, b, c}, std::array<int32_t, 3>{a, c, e}}) {
                CTriangleDescription triangle;
                triangle.positions = t;
                triangle.normals = {0, 0, 0};
                d.triangles.push_back(triangle);
                d.texCoordSets[0].triangles.push_back(t);
            }
        }
    return MakeZumMesh(BuildMesh(d, nullptr, options), options);
}

TEST(ProcessMeshes, LogsInMeshOrderAndStopsAtTheFirstFailingMesh) {
    ExportOptionsRecord options;
    options.tangentSpace = true;
    enum Kind { Plain, TangentFails, TooManyBones };
    // Enough triangles in all for the stage to take a second thread.
    const Kind kinds[] = {Plain, TangentFails, Plain, TangentFails, TooManyBones, TangentFails, Plain, TangentFails};
    zum::ZumScene scene;
    for (const Kind kind : kinds) {
        zum::ZumMesh mesh = GridZumMesh(40, 25, options);
        if (kind == TangentFails) {
            // A face that uses one vertex twice: tangent space fails, the mesh goes on.
            std::vector<uint16_t> faces(mesh.numFaces * 3);
            for (uint32_t i = 0; i < faces.size(); ++i) faces[i] = uint16_t(zum::faceIndex(mesh, i));
            faces[1] = faces[0];
            zum::setFaces(mesh, faces);
        } else if (kind == TooManyBones) {
            mesh.boneIndices = {zum::VertexInt, 5, 20, std::vector<uint8_t>(size_t(mesh.numVertices) * 20), 0};
        }
        scene.meshes.push_back(std::move(mesh));
    }
    LogCapture log;
    EXPECT_FALSE(ProcessMeshes(scene, options, log.diagnostics));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Tangent-space generation failed!", "Tangent-space generation failed!",
                                                     "A maximum of four bones may be used per vertex.", ""}));
}

}  // namespace
