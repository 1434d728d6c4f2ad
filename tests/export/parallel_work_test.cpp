// Work shared with an extra thread must finish in item order: each item once, its results
// visible at its turn, an exception met on the extra thread thrown at that item's turn, and
// the per-mesh log of stage GenD replayed in mesh order up to the first failing mesh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "export/export_stages.h"
#include "export/mesh_builder.h"
#include "export/parallel_work.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/vertex_types.h"
#include "support/export_test_support.h"

namespace {

TEST(OrderedWork, EveryItemRunsOnceAndIsDoneAtItsTurn) {
    for (const bool extraThread : {false, true}) {
        for (const size_t count : {0u, 1u, 2u, 5u, 200u}) {
            std::vector<int> runs(count, 0);
            std::vector<size_t> squares(count, 0);
            {
                OrderedWork work(
                    count,
                    [&](size_t i) {
                        ++runs[i];
                        squares[i] = i * i;
                    },
                    extraThread);
                for (size_t i = 0; i < count; ++i) {
                    work.finish(i);
                    ASSERT_EQ(squares[i], i * i) << count << " " << i;
                }
            }
            EXPECT_EQ(runs, std::vector<int>(count, 1)) << count << " " << extraThread;
        }
    }
}

TEST(OrderedWork, FailureOnTheExtraThreadIsThrownAtItsItemsTurn) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable started;
    size_t firstExtraItem = SIZE_MAX;
    bool waitedInVain = false;
    const size_t count = 6;
    OrderedWork work(
        count,
        [&](size_t i) {
            std::unique_lock<std::mutex> lock(mutex);
            if (std::this_thread::get_id() != caller) {
                firstExtraItem = std::min(firstExtraItem, i);
                started.notify_all();
                throw std::bad_alloc();
            }
            // The caller waits (bounded, once) until the extra thread has taken an item of its own.
            if (!waitedInVain)
                waitedInVain = !started.wait_for(lock, std::chrono::seconds(10), [&] { return firstExtraItem != SIZE_MAX; });
        },
        true);
    size_t thrownAt = SIZE_MAX;
    for (size_t i = 0; i < count && thrownAt == SIZE_MAX; ++i) {
        try {
            work.finish(i);
        } catch (const std::bad_alloc&) {
            thrownAt = i;
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (firstExtraItem == SIZE_MAX) GTEST_SKIP() << "no extra thread to be had";
    EXPECT_EQ(thrownAt, firstExtraItem);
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
    EXPECT_FALSE(ProcessMeshes(scene, options));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Tangent-space generation failed!", "Tangent-space generation failed!",
                                                     "A maximum of four bones may be used per vertex.", ""}));
}

}  // namespace
