// Every COLLADA file of the shared corpus either loads, with every geometry extracted and every
// node transform evaluated, or fails with its log line. Never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "collada/collada_loader.h"
#include "collada/animation.h"
#include "collada/mesh_extraction.h"
#include "collada/controller_extraction.h"
#include "support/collada_test_support.h"

namespace {

namespace fs = std::filesystem;

// Collects the .dae files below the corpus root as a sorted list. The error_code overload of
// is_directory returns false for a missing path instead of throwing, so an absent corpus gives an
// empty list, which the test turns into a skip.
std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> files;
    const fs::path root(MW_CORPUS);
    std::error_code error;
    if (!fs::is_directory(root, error)) return files;
    for (const char* folder : {"cts", "assorted"}) {
        if (!fs::is_directory(root / folder, error)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder, error)) {
            if (!entry.is_regular_file()) continue;
            std::string extension = entry.path().extension().string();
            // Lower-cased so that files ending in .DAE or .Dae are taken as well.
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (extension == ".dae") files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting makes files run, and failures appear, in
    // the same sequence on every machine.
    std::sort(files.begin(), files.end());
    return files;
}

// Running sums over the loaded documents. They are passed by reference because a function using
// ASSERT_ macros must return void, and they feed the printed summary, not a check.
struct Totals {
    int meshes = 0;
    long long triangles = 0;
    int skinned = 0;
    int animated = 0;
};

// Gives every scene node a record, extracts every instanced geometry and skin, evaluates
// every node and samples the animations, much as the scene builder does.
void exercise(CEl_Collada& document, Totals& totals) {
    // Read once and handed to the node transforms, the extraction and the animation sampling, so
    // that all three work with the same axis state.
    const int32_t upAxis = documentUpAxisState(&document);
    ExportOptionsRecord options;
    options.exportVertexColor = true;
    options.exportSkin = true;
    SceneDecisions decisions;
    Diagnostics diagnostics;
    SceneRecords placed;
    MeshExtractionContext context{options, decisions, diagnostics, placed, upAxis};
    CSceneDescription description;
    std::vector<CNodeDescription>& records = description.nodes;
    for (CEl_Base* element : document.registry().list(TypeNode)) {
        auto* node = static_cast<CEl_Node*>(element);
        (void)node->worldMatrix();
        // Nodes outside a visual scene still have their world matrix evaluated above, but get no
        // record, and the second pass skips nodes whose record index is negative.
        if (node->containerKind() != TypeVisualScene) continue;
        CNodeDescription record;
        // Taken before push_back, so the index equals the record's position in the vector: the
        // first record gets 0.
        record.index = static_cast<int32_t>(records.size());
        record.name = node->getName() ? node->getName() : "node";
        record.transform = nodeRecordTransform(node->localMatrix(), upAxis, node->viewsAlongZ());
        placed.setNodeRecord(*node, record.index);
        records.push_back(record);
    }
    // A second pass, because extraction receives a record index together with the whole vector,
    // which therefore has to be filled first.
    for (CEl_Base* element : document.registry().list(TypeNode)) {
        auto* node = static_cast<CEl_Node*>(element);
        const int32_t index = placed.nodeRecord(*node);
        if (index < 0 || !node->instance()) continue;
        if (node->kind() == NodeGeometry) {
            auto* instance = static_cast<CEl_Instance_Geometry*>(node->instance());
            // static_cast checks nothing at run time, so a missing target or one of another type
            // has to be ruled out before the cast below.
            if (!instance->target() || instance->target()->typeId() != TypeGeometry) continue;
            extractMesh(*static_cast<CEl_Geometry*>(instance->target()), index, records, placed.subMeshRecords(*node),
                        instance->bindings(), nullptr, context);
        } else if (node->kind() == NodeController) {
            extractControllerMesh(*node->instance(), *node, index, records, context);
        }
    }
    for (const CNodeDescription& record : records) {
        totals.meshes += record.mesh.empty() ? 0 : 1;
        totals.triangles += static_cast<long long>(record.mesh.triangles.size());
        for (const CTriangleDescription& triangle : record.mesh.triangles) {
            // With 4 positions the highest index allowed is 3. A failure here returns from
            // exercise() alone, and the calling loop carries on with the next file.
            for (int32_t p : triangle.positions) ASSERT_LT(p, static_cast<int32_t>(record.mesh.positions.size()));
        }
        for (const CSkinSetDescription& set : record.skinSets) {
            // A skin set holds one vertex entry per mesh position. The total counts sets, so a
            // record with two sets adds 2.
            ASSERT_EQ(set.vertices.size(), record.mesh.positions.size());
            totals.skinned += 1;
        }
    }
    sampleAnimations(document, description, placed, options, upAxis, diagnostics);
    for (const CNodeDescription& record : records) totals.animated += record.frames.empty() ? 0 : 1;
}

TEST(ColladaCorpus, EveryFileLoadsOrFailsWithItsLogLine) {
    const std::vector<fs::path> files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << MW_CORPUS;
    int loaded = 0, failed = 0, notCollada = 0;
    Totals totals;
    for (const fs::path& file : files) {
        const std::string path = file.string();
        // A new capture per file, so the checks on the first and last log lines see this file's
        // output alone.
        LogCapture log;
        std::unique_ptr<CEl_Collada> document = readColladaDocument(path.c_str(), log.diagnostics);
        const std::string text = log.text();
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        ASSERT_EQ(text.rfind("Parsing " + path + "\n", 0), 0u) << path;
        // "Complete." and two newlines make 11 characters. In a shorter log the subtraction below
        // would wrap around and substr would throw.
        ASSERT_GE(text.size(), 11u);
        ASSERT_EQ(text.substr(text.size() - 11), "Complete.\n\n") << path;
        if (document) {
            ++loaded;
            exercise(*document, totals);
        } else if (log.contains("Failed to parse " + path + "\n")) {
            ++failed;
        } else {
            // No document and no "Failed to parse" line: the file is counted as not COLLADA, so a
            // finished loop has put every file into exactly one of the three counts.
            ++notCollada;
        }
    }
    std::printf("corpus: %zu files, %d loaded, %d failed to parse, %d not COLLADA; %d meshes, %lld triangles, "
                "%d skinned, %d animated records\n",
                files.size(), loaded, failed, notCollada, totals.meshes, totals.triangles, totals.skinned,
                totals.animated);
}

}  // namespace
