/*
 * Runs a document through parsing and scene building once, in the constructor, and then answers
 * lookups by exact name from the finished description. The pointers handed out point into the
 * builder's description, so they must not outlive the scene.
 */
#include "material_scene.h"

#include "collada_test_support.h"

MaterialScene::MaterialScene(const std::string& libraries, const ExportOptionsRecord& start) : options(start) {
    std::string body = libraries;
    if (body.find("<library_visual_scenes") == std::string::npos)
        body += R"(<library_visual_scenes><visual_scene id="vs"/></library_visual_scenes>
                   <scene><instance_visual_scene url="#vs"/></scene>)";
    // When parsing fails the builder is not run and ok stays false, so a test should check ok
    // before it looks anything up.
    document = parseText(colladaDocument(body));
    if (document) ok = builder.buildDescription(document.get(), options, log);
}

const CMaterialDescription* MaterialScene::material(const std::string& name) const {
    for (const CMaterialDescription& m : description().materials)
        if (m.name == name) return &m;
    return nullptr;
}

const CNodeDescription* MaterialScene::node(const std::string& name) const {
    for (const CNodeDescription& n : description().nodes)
        if (n.name == name) return &n;
    return nullptr;
}

std::string MaterialScene::fileText(const std::string& name) const {
    // A later file of the same name replaces an earlier one, as it would on disk.
    std::string text;
    for (const CEffectFileDescription& file : description().effectFiles)
        if (file.fileName == name) text = file.text;
    return text;
}
