#include "material_scene.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "collada/material_hooks.h"
#include "collada_test_support.h"

MaterialScene::MaterialScene(const std::string& libraries, const ExportOptionsRecord& start) : options(start) {
    installMaterialHooks(GetSceneBuilderHooks());
    std::string folder = (std::filesystem::temp_directory_path() / "mw_materials_XXXXXX").string();
    if (mkdtemp(folder.data())) directory = folder;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    std::string body = libraries;
    if (body.find("<library_visual_scenes") == std::string::npos)
        body += R"(<library_visual_scenes><visual_scene id="vs"/></library_visual_scenes>
                   <scene><instance_visual_scene url="#vs"/></scene>)";
    document = parseText(colladaDocument(body));
    if (document) ok = builder.buildDescription(document.get(), options);
}

MaterialScene::~MaterialScene() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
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
    std::ifstream in(directory / name, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
