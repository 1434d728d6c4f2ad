// Meshes extracted ahead on a second thread, and large groups extracted in two halves, give the
// same description, options and log as extraction on the builder's thread: on scenes made to
// trip every hand-over (normals switched off half-way, split geometries, shared and unnamed
// instances, a one-time warning while preparing a group, index sets shared across the halves or
// within a triangle, a position paired with very many normals) and on every corpus file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/converter_context.h"
#include "app/log.h"
#include "collada/collada_loader.h"
#include "collada/extraction_prefetch.h"
#include "collada/scene_builder.h"
#include "support/collada_test_support.h"

namespace {

namespace fs = std::filesystem;

// Folds the raw bytes of a vector into h by xor and multiply, so both values and their order
// matter. Equality is bitwise: 0.0 and -0.0 differ. An element type holding pointers would not
// suit, since addresses change from build to build.
template <typename T>
void hashBytes(uint64_t& h, const std::vector<T>& values) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    for (size_t i = 0; i < values.size() * sizeof(T); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    // Mixing in the length marks where one vector ends. Without it, two elements in the first
    // vector and none in the second would hash like one in each.
    h = (h ^ values.size()) * 0x100000001b3ull;
}

// Turns a result into text with one line per record, so that a mismatch shows which record
// differs. What is not written here takes no part in the comparisons.
std::string dump(const CSceneDescription& description, const ExportOptionsRecord& options) {
    // Included because a build can change this option itself, when it meets a mesh without
    // normals.
    std::string out = "normals " + std::to_string(options.exportNormals) + "\n";
    for (const CNodeDescription& record : description.nodes) {
        const CMeshDescription& mesh = record.mesh;
        // Started afresh for each record, so a difference in one mesh does not spread to the lines
        // of later ones.
        uint64_t h = 0xcbf29ce484222325ull;
        hashBytes(h, mesh.positions);
        hashBytes(h, mesh.normals);
        hashBytes(h, mesh.colours);
        hashBytes(h, mesh.triangles);
        for (const CTexCoordSetDescription& set : mesh.texCoordSets) {
            hashBytes(h, set.values);
            hashBytes(h, set.triangles);
        }
        out += record.name + " " + std::to_string(record.index) + " " + std::to_string(record.parentIndex) + " " +
               std::to_string(record.kind) + " " + std::to_string(record.materialIndex) + " " +
               std::to_string(mesh.positions.size()) + "/" + std::to_string(mesh.triangles.size()) + " " +
               std::to_string(h) + "\n";
    }
    return out;
}

// What two builds are compared by. Both parts are plain strings, so a failed check prints the
// differing text.
struct Built {
    std::string description;
    std::string log;
};

// InTurn is the reference in each comparison; the other two modes have to reproduce its result.
enum class Extraction { InTurn, Ahead, InHalves };

// Runs one conversion with its own builder and log. The options are copied from start, so an
// export that gets switched off in this build is still on for the next one.
Built build(CEl_Collada& document, Extraction mode, const ExportOptionsRecord& start) {
    LogCapture log;
    // Without this, a warning given once in an earlier build would be missing from this log, and
    // two otherwise equal builds would compare as different.
    ClearWarnOnce();  // one conversion each
    CSceneBuilder builder;
    // At most one of the two features is on at a time, so a mismatch points at the feature that
    // caused it.
    builder.setExtractAhead(mode == Extraction::Ahead);
    // Every group of two or more triangles in halves, when that is asked for.
    builder.setSplitExtractionFrom(mode == Extraction::InHalves ? 2 : 0);
    ExportOptionsRecord options = start;
    const bool ok = builder.buildDescription(&document, options);
    // The options are dumped after the build, to catch changes made during it. A build that fails
    // is dumped too, so failures have to agree as well.
    return {(ok ? "built\n" : "not built\n") + dump(builder.description(), options), log.text()};
}

// A source of `count` records of `stride` values.
std::string source(const std::string& id, int count, int stride) {
    std::string values;
    // Gives 0, 1.75, 0.75, 2.5 and so on, repeating after 11 values. Multiples of 0.25 are exact
    // in binary, so no rounding enters. In a source of 24 records, records 0, 11 and 22 hold equal
    // values under different indices.
    for (int i = 0; i < count * stride; ++i) values += std::to_string((i * 7 % 11) * 0.25) + " ";
    std::string params;
    // Names the columns X, Y, Z in turn. A stride above 3 would run past the letter Z.
    for (int i = 0; i < stride; ++i) params += "<param name=\"" + std::string(1, char('X' + i)) + "\" type=\"float\"/>";
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(count * stride) +
           "\">" + values + "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
           std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" + params +
           "</accessor></technique_common></source>";
}

// A geometry of `groups` triangle groups over 4 positions; with normals and `uvSets` texture sets.
std::string geometry(const std::string& id, int groups, bool normals, int uvSets) {
    // All three sources are written whether or not an input refers to them, so the arguments
    // change just the groups.
    std::string g = "<geometry id=\"" + id + "\"><mesh>" + source(id + "-p", 4, 3) + source(id + "-n", 4, 3) +
                    source(id + "-t", 4, 2) + "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" +
                    id + "-p\"/></vertices>";
    for (int k = 0; k < groups; ++k) {
        g += "<triangles count=\"2\" material=\"m\"><input semantic=\"VERTEX\" source=\"#" + id + "-v\" offset=\"0\"/>";
        // Normals and texture sets share offset 1, so a corner is two numbers: its position and
        // one index used for all the rest. Each of those sources has 4 records, which keeps
        // indices 0 to 3 valid in all of them.
        if (normals) g += "<input semantic=\"NORMAL\" source=\"#" + id + "-n\" offset=\"1\"/>";
        for (int s = 0; s < uvSets; ++s)
            g += "<input semantic=\"TEXCOORD\" source=\"#" + id + "-t\" offset=\"1\" set=\"" + std::to_string(s) + "\"/>";
        // Even and odd groups get different corners. Both pair some position with two different
        // second indices: in the even list position 2 comes with 2 and then 3, in the odd one
        // position 0 comes with 1 and then 0.
        g += k % 2 ? "<p>0 1 1 2 2 3 0 0 2 2 3 1</p>" : "<p>0 0 1 1 2 2 2 3 1 0 3 1</p>";
        g += "</triangles>";
    }
    return g + "</mesh></geometry>";
}

TEST(ExtractionPrefetch, SameDescriptionOptionsAndLogAsExtractingInTurn) {
    // The order of the nodes matters. "b", which has no normals, comes after several meshes
    // extracted with them and before "a", "e" and "f", so work done ahead with normals on can be
    // out of date when it is needed. "c" has three groups to split, "d" has nine texture sets, and
    // "a" and "e" are instanced more than once, "e" also from a node without a name.
    const std::string body =
        "<library_geometries>" + geometry("a", 1, true, 1) + geometry("b", 1, false, 0) + geometry("c", 3, true, 2) +
        geometry("d", 1, true, 9) + geometry("e", 1, true, 0) +
        geometry("f", 1, true, 1) + "</library_geometries><library_visual_scenes><visual_scene id=\"vs\">"
        "<node id=\"na\"><instance_geometry url=\"#a\"/></node>"
        "<node name=\"nc\"><instance_geometry url=\"#c\"/><node id=\"child\"><instance_geometry url=\"#e\"/></node></node>"
        "<node><instance_geometry url=\"#e\"/></node>"
        "<node id=\"nd\"><instance_geometry url=\"#d\"/></node>"
        "<node id=\"nb\"><instance_geometry url=\"#b\"/></node>"
        "<node id=\"na2\"><instance_geometry url=\"#a\"/></node>"
        "<node id=\"ne\"><instance_geometry url=\"#e\"/></node>"
        "<node id=\"nf\"><instance_geometry url=\"#f\"/></node>"
        "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
    for (bool colours : {false, true}) {
        ExportOptionsRecord start;
        start.exportVertexColor = colours;
        // Fresh documents: preparing a group happens once per document.
        std::unique_ptr<CEl_Collada> inTurn = parseText(colladaDocument(body));
        ASSERT_TRUE(inTurn);
        const Built expected = build(*inTurn, Extraction::InTurn, start);
        // These three checks make sure the scene really sets off the cases it was made for.
        // Otherwise the comparisons below could agree without having tested them.
        EXPECT_NE(expected.log.find("Disabling the export of normals as mesh 'nb' has none."), std::string::npos);
        EXPECT_NE(expected.log.find("WARNING: Ignoring some UV coordinates"), std::string::npos);
        EXPECT_NE(expected.log.find("Splitting \"nc\""), std::string::npos);
        // How the two threads interleave can change from run to run, so one matching build would
        // prove little.
        for (int round = 0; round < 20; ++round) {
            std::unique_ptr<CEl_Collada> ahead = parseText(colladaDocument(body));
            ASSERT_TRUE(ahead);
            const Built got = build(*ahead, Extraction::Ahead, start);
            ASSERT_EQ(got.description, expected.description) << "round " << round;
            ASSERT_EQ(got.log, expected.log) << "round " << round;
            // A second build of the same document finds its groups prepared already.
            const Built again = build(*ahead, Extraction::Ahead, start);
            // The log is left out here, because a warning given while preparing a group is not
            // repeated for a document that is already prepared.
            ASSERT_EQ(again.description, expected.description);
        }
        // Parsed again, because the groups of the reference document were prepared by its own
        // build.
        std::unique_ptr<CEl_Collada> halves = parseText(colladaDocument(body));
        ASSERT_TRUE(halves);
        const Built got = build(*halves, Extraction::InHalves, start);
        EXPECT_EQ(got.description, expected.description);
        EXPECT_EQ(got.log, expected.log);
    }
}

// Five nodes, two jobs. "x" has no instance of its own, the unnamed node is left out, "z"
// instances the geometry that the skin uses as its source, and "w" repeats "a", whose groups are
// already listed for "y".
TEST(ExtractionPrefetch, JobsFollowTheWalkAndLeaveOutSkinnedAndUnnamed) {
    const std::string body = "<library_geometries>" + geometry("a", 2, true, 0) + geometry("b", 1, true, 0) +
                             "</library_geometries><library_controllers><controller id=\"k\"><skin source=\"#b\">"
                             "</skin></controller></library_controllers>"
                             "<library_visual_scenes><visual_scene id=\"vs\">"
                             "<node id=\"x\"><node name=\"y\"><instance_geometry url=\"#a\"/></node></node>"
                             "<node><instance_geometry url=\"#a\"/></node>"
                             "<node id=\"z\"><instance_geometry url=\"#b\"/></node>"
                             "<node id=\"w\"><instance_geometry url=\"#a\"/></node>"
                             "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
    std::unique_ptr<CEl_Collada> document = parseText(colladaDocument(body));
    ASSERT_TRUE(document);
    const std::vector<PrefetchJob> jobs = collectPrefetchJobs(*document);
    // Fatal on a mismatch, as the lines below index the list without a further check.
    ASSERT_EQ(jobs.size(), 2u);
    // One job per triangle group, in the order of the groups, named after the node and the group's
    // number.
    EXPECT_EQ(jobs[0].recordName, "y-submesh0");
    EXPECT_EQ(jobs[1].recordName, "y-submesh1");
}

// A group of `triangles` triangles over 24 positions and 24 normals whose corners pick their
// index pairs from a small pool, so that sets repeat within each half and across the halves,
// and the second half also reads sets of its own.
// Every fifth triangle repeats its first corner's pair in its last corner. With `crowded`,
// position 0 is paired with 12 normals in the first half and 12 others in the second: fewer
// than a position may share in either half, more than it may in the whole group.
std::string pooledGroup(const std::string& id, int triangles, bool crowded) {
    std::string g = "<geometry id=\"" + id + "\"><mesh>" + source(id + "-p", 24, 3) + source(id + "-n", 24, 3) +
                    "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
                    "-p\"/></vertices><triangles count=\"" + std::to_string(triangles) +
                    "\"><input semantic=\"VERTEX\" source=\"#" + id +
                    "-v\" offset=\"0\"/><input semantic=\"NORMAL\" source=\"#" + id + "-n\" offset=\"1\"/><p>";
    // A fixed seed and unsigned 32-bit arithmetic, which wraps in a defined way, produce the same
    // mesh on each run and platform.
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        // Takes the upper bits, because the low bits of such a generator repeat after short
        // periods. The result lies from 0 to range - 1.
        return (state >> 16) % range;
    };
    for (int t = 0; t < triangles; ++t) {
        uint32_t pairs[3][2];
        for (auto& pair : pairs) {
            // In the crowded case the random corners keep to positions 1 to 23, leaving position 0
            // to the middle corner set below.
            pair[0] = crowded ? 1 + next(23) : next(24);
            // The second half also reads pairs the first half has not.
            pair[1] = (pair[0] + next(t < triangles / 2 ? 3 : 6)) % 24;
        }
        // Applies to triangles 0, 5, 10 and so on. The crowded case then overwrites the middle
        // corner alone, so this repeat survives it.
        if (t % 5 == 0) std::copy(pairs[0], pairs[0] + 2, pairs[2]);
        if (crowded) {
            pairs[1][0] = 0;
            // With 200 triangles, numbers 0 to 99 use normals 0 to 11 and the rest use 12 to 23:
            // triangle 100 gives 100 % 12 + 12 = 16. Each half needs at least 12 triangles to
            // reach all its normals.
            pairs[1][1] = static_cast<uint32_t>(t) % 12 + (t < triangles / 2 ? 0 : 12);
        }
        // Written as position then normal, matching offsets 0 and 1, which makes six numbers per
        // triangle.
        for (auto& pair : pairs) g += std::to_string(pair[0]) + " " + std::to_string(pair[1]) + " ";
    }
    return g + "</p></triangles></mesh></geometry>";
}

TEST(SplitExtraction, SameDescriptionAsExtractingInTurn) {
    for (bool crowded : {false, true}) {
        const std::string body = "<library_geometries>" + pooledGroup("g", 200, crowded) +
                                 "</library_geometries><library_visual_scenes><visual_scene id=\"vs\">"
                                 "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"
                                 "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
        // Run without normals as well, where the pairs crowding position 0 differ in nothing that
        // is exported.
        for (bool normals : {true, false}) {
            ExportOptionsRecord start;
            start.exportNormals = normals;
            std::unique_ptr<CEl_Collada> inTurn = parseText(colladaDocument(body));
            // Each build gets its own document, so neither finds groups that the other has already
            // prepared.
            std::unique_ptr<CEl_Collada> halves = parseText(colladaDocument(body));
            ASSERT_TRUE(inTurn && halves);
            const Built expected = build(*inTurn, Extraction::InTurn, start);
            const Built got = build(*halves, Extraction::InHalves, start);
            EXPECT_EQ(got.description, expected.description) << "crowded " << crowded << " normals " << normals;
            EXPECT_EQ(got.log, expected.log);
        }
    }
}

// With no corpus, is_directory is false for both folders and the list comes back empty, which the
// test below reports as a skip.
std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    for (const char* folder : {"cts", "assorted"}) {
        const fs::path root = fs::path(MW_CORPUS) / folder;
        if (!fs::is_directory(root, error)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (entry.is_regular_file() && extension == ".dae") files.push_back(entry.path());
        }
    }
    // Sorted so that the first mismatch, which ends the test, is the same file on each run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ExtractionPrefetch, CorpusFilesBuildAlikeEitherWay) {
    const std::vector<fs::path> files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << MW_CORPUS;
    ExportOptionsRecord start;
    start.exportVertexColor = true;
    int compared = 0;
    for (const fs::path& file : files) {
        std::unique_ptr<CEl_Collada> inTurn, ahead, halves;
        {
            // Keeps the parsing messages out of the compared logs. The block ends before build()
            // opens a capture of its own.
            LogCapture quiet;
            inTurn = parseColladaFile(file.string().c_str());
            ahead = parseColladaFile(file.string().c_str());
            halves = parseColladaFile(file.string().c_str());
        }
        // A file that does not parse gives nothing to build, so it is passed over and not counted.
        if (!inTurn || !ahead || !halves) continue;
        const Built expected = build(*inTurn, Extraction::InTurn, start);
        const Built got = build(*ahead, Extraction::Ahead, start);
        ASSERT_EQ(got.description, expected.description) << file;
        ASSERT_EQ(got.log, expected.log) << file;
        // Split extraction is held against the same reference build, on a third document that
        // neither earlier build has touched.
        const Built split = build(*halves, Extraction::InHalves, start);
        ASSERT_EQ(split.description, expected.description) << file;
        ASSERT_EQ(split.log, expected.log) << file;
        ++compared;
    }
    // Shows how many files really took part, since those without a document were passed over.
    std::printf("%d corpus files built alike\n", compared);
}

}  // namespace
