// Morph controllers: the base mesh under chains of morphs and skins, with the instance's
// material bindings, one warning per mesh, and chains that loop or lead nowhere.

#include <gtest/gtest.h>

#include "collada/collada_loader.h"
#include "collada/scene_builder.h"
#include "collada/controller.h"
#include "collada/controller_extraction.h"
#include "support/collada_test_support.h"

namespace {

TEST(ColladaMorph, SourcesComeDownToAGeometryOrASkin) {
    std::unique_ptr<CEl_Collada> document = parseColladaFile(fixturePath("morph.dae").c_str());
    ASSERT_NE(document, nullptr);
    const CElementRegistry& registry = document->registry();
    struct Case {
        const char* url;
        const char* expectedId;  // null: comes to nothing
        bool throughMorph;
    };
    const Case cases[] = {
        {"#base", "base", false},
        {"#morph", "base", true},
        {"#morph-of-morph", "base", true},
        {"#skin-of-morph", "skin-of-morph", false},  // a skin ends the walk
        {"#morph-of-skin", "skin-of-morph", true},
        {"#loop-a", nullptr, false},
        {"#dangling", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        const MeshSource found = resolveMeshSource(c.url, registry);
        const char* id = found.element ? found.element->getId() : nullptr;
        EXPECT_STREQ(id, c.expectedId) << (c.url ? c.url : "null");
        EXPECT_EQ(found.throughMorph, c.throughMorph) << (c.url ? c.url : "null");
    }
    // The skin's geometry is the morph's base.
    auto* skin = elementById<CEl_Controller>(*document, "skin-of-morph")->skin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->geometry(), elementById<CEl_Base>(*document, "base"));
    EXPECT_TRUE(skin->sourceIsMorph());
}

TEST(ColladaMorph, InstancesExportTheBaseMeshWithOneWarningEach) {
    std::unique_ptr<CEl_Collada> document = parseColladaFile(fixturePath("morph.dae").c_str());
    ASSERT_NE(document, nullptr);
    CSceneBuilder builder;
    ExportOptionsRecord options;
    options.exportSkin = true;
    options.exportNormals = false;
    LogCapture log;
    ASSERT_TRUE(builder.buildDescription(document.get(), options, log.diagnostics));
    EXPECT_EQ(log.text(),
              "Warning: Morph targets are not exported; Morphed is exported with its base mesh.\n"
              "Warning: Morph targets are not exported; Skinned is exported with its base mesh.\n"
              "Warning: Morph targets are not exported; MorphOfSkin is exported with its base mesh.\n");

    const std::vector<CNodeDescription>& records = builder.description().nodes;
    auto record = [&](const std::string& name) -> const CNodeDescription* {
        for (const CNodeDescription& r : records)
            if (r.name == name) return &r;
        return nullptr;
    };
    const std::vector<std::array<float, 3>> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

    // A morph of a morph: the base quad in the node's own space, bound to its material.
    const CNodeDescription* morphed = record("Morphed");
    ASSERT_NE(morphed, nullptr);
    EXPECT_EQ(morphed->kind, NodeRecordMesh);
    EXPECT_EQ(morphed->mesh.positions, quad);
    EXPECT_EQ(morphed->mesh.triangles.size(), 2u);
    EXPECT_EQ(morphed->materialIndex, 0);
    EXPECT_TRUE(morphed->skinSets.empty());

    // A skin over the morph, and a morph over that skin: the base quad posed by the joint.
    const CNodeDescription* bone = record("bone");
    ASSERT_NE(bone, nullptr);
    for (const char* name : {"Skinned", "MorphOfSkin"}) {
        const CNodeDescription* skinned = record(name);
        ASSERT_NE(skinned, nullptr) << name;
        EXPECT_EQ(skinned->kind, NodeRecordMesh) << name;
        ASSERT_EQ(skinned->mesh.positions.size(), 4u) << name;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(skinned->mesh.positions[i][0], quad[i][0]) << name << i;
            EXPECT_EQ(skinned->mesh.positions[i][1], quad[i][1]) << name << i;
            EXPECT_EQ(skinned->mesh.positions[i][2], 5.0f) << name << i;
        }
        ASSERT_EQ(skinned->skinSets.size(), 1u) << name;
        ASSERT_EQ(skinned->skinSets[0].vertices.size(), 4u) << name;
        for (const auto& influences : skinned->skinSets[0].vertices) {
            ASSERT_EQ(influences.size(), 1u) << name;
            EXPECT_EQ(influences[0].bone, bone->index) << name;
            EXPECT_EQ(influences[0].weight, 1.0f) << name;
        }
    }

    // Chains that loop or lead nowhere leave a transform node, without a warning.
    for (const char* name : {"Looped", "Dangling"}) {
        const CNodeDescription* none = record(name);
        ASSERT_NE(none, nullptr) << name;
        EXPECT_EQ(none->kind, NodeRecordTransform) << name;
        EXPECT_TRUE(none->mesh.positions.empty()) << name;
    }
}

TEST(ColladaMorph, LongChainsAreCutOff) {
    // kMaxMorphChain morphs above a geometry are followed; one more and the chain comes to
    // nothing, so a hostile document cannot make the walk long.
    auto chain = [](int morphs) {
        std::string controllers;
        for (int i = 1; i <= morphs; ++i) {
            const std::string below = i == 1 ? "#tri" : "#m" + std::to_string(i - 1);
            controllers += "<controller id=\"m" + std::to_string(i) + "\"><morph source=\"" + below +
                           "\"/></controller>";
        }
        return colladaDocument(R"(<library_geometries><geometry id="tri"><mesh/></geometry></library_geometries>
            <library_controllers>)" + controllers + "</library_controllers>");
    };
    for (int morphs : {kMaxMorphChain, kMaxMorphChain + 1}) {
        std::unique_ptr<CEl_Collada> document = parseText(chain(morphs));
        ASSERT_NE(document, nullptr);
        const std::string top = "#m" + std::to_string(morphs);
        const MeshSource found = resolveMeshSource(top.c_str(), document->registry());
        EXPECT_EQ(found.element != nullptr, morphs <= kMaxMorphChain) << morphs;
    }
}

}  // namespace
