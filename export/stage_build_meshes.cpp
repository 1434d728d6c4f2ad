// Stage "GenA": from description records to meshes, nodes, lights, cameras and materials.
#include <algorithm>

#include "export/export_stages.h"
#include "platform/parallel_for.h"

namespace {

// The limit itself is allowed: a mesh of 65535 vertices is kept, and its highest index, 65534,
// fits the 16-bit face lists that the later triangle steps read.
constexpr uint32_t kMaxMeshVertices = 65535;

// The skin data a record's mesh is built with: the set named "Skin" when it covers every
// position. A set of that name that does not is ignored (`ignored`, reported by the caller).
struct SkinChoice {
    // Points into the record's own skinSets, so it is valid just until BuildRecordMesh releases
    // them. Null means the mesh is built without skin data.
    const CSkinSetDescription* set = nullptr;
    bool ignored = false;
};

// The first set named "Skin" decides, and a later set of the same name is not looked at. With 100
// positions, a set of 98 vertices gives a null set and ignored = true. A record with no such set
// also gets a null set, but without the warning.
SkinChoice ChooseSkin(const CNodeDescription& record) {
    for (const CSkinSetDescription& set : record.skinSets) {
        if (set.name != "Skin") continue;
        if (set.vertices.size() == record.mesh.positions.size()) return {&set, false};
        return {nullptr, true};
    }
    return {};
}

// A record's mesh as built, on whichever thread built it.
struct BuiltMesh {
    MeshBuilder mesh;
    bool tooManyVertices = false;  // emptied
};

// The index of an equal mesh already in the list, or the new mesh's index.
int32_t AddSharedMesh(std::vector<MeshBuilder>& meshes, BuiltMesh&& built) {
    // A linear search, so the first equal mesh wins and each new mesh is compared with all the
    // distinct ones before it. On a match nothing is moved out of `built`, and the duplicate is
    // freed with the caller's local.
    for (size_t i = 0; i < meshes.size(); ++i)
        if (MeshesEqual(meshes[i], built.mesh)) return static_cast<int32_t>(i);
    meshes.push_back(std::move(built.mesh));
    return static_cast<int32_t>(meshes.size() - 1);
}

// Appends one frame's N values to the end of a track. The pointer carries no length, so N has to
// be given at the call and `values` must hold at least that many.
template <size_t N>
void CopyEntry(std::vector<zum::Scalar>& track, const float* values) {
    track.insert(track.end(), values, values + N);
}

// Makes the part of a node that is the same for every kind of record. The caller still has to set
// node.index, whose meaning depends on the kind. The parent index stays a description index here;
// FinishScene later turns it into a node position, using descriptionIndex as the key.
NodeWork MakeNodeWork(const CNodeDescription& record, uint32_t numFrames, const ExportOptionsRecord& options) {
    NodeWork work;
    work.descriptionIndex = record.index;
    work.node.parentIndex = record.parentIndex;
    work.node.materialIndex = record.materialIndex;
    work.node.name = record.name;
    // Tracks only when the record was sampled for every scene frame.
    const bool animated = numFrames > 0 && record.frames.size() >= numFrames;
    // Either the separate parts or the matrix is filled, not both. BuildAnimation picks the static
    // values it keeps by the same option, so the two choices have to agree.
    if (!options.exportMatrices) {
        const CTransformDescription& t = record.transform;
        std::copy(t.translation.begin(), t.translation.end(), work.staticPosition.begin());
        std::copy(t.rotation.begin(), t.rotation.end(), work.staticRotation.begin());
        std::copy(t.scale.begin(), t.scale.end(), work.staticScale.begin());
        if (animated) {
            for (uint32_t f = 0; f < numFrames; ++f) {
                const CTransformDescription& frame = record.frames[f];
                CopyEntry<3>(work.node.positionTrack, frame.translation.data());
                CopyEntry<4>(work.node.rotationTrack, frame.rotation.data());
                CopyEntry<3>(work.node.scaleTrack, frame.scale.data());
                // A scale entry is seven scalars wide, three factors and four zeros, so frame 2
                // starts at scalar 14. FinishTrack steps through the track by the full entry width
                // and compares the whole entry bitwise with staticScale, so without the zeros
                // every later frame would be read from the wrong place.
                work.node.scaleTrack.insert(work.node.scaleTrack.end(), 4, 0.0f);
            }
        }
    } else {
        work.staticMatrix = record.transform.matrix;
        if (animated)
            for (uint32_t f = 0; f < numFrames; ++f) CopyEntry<16>(work.node.matrixTrack, record.frames[f].matrix.data());
    }
    return work;
}

// Builds one record's mesh and releases the record's corner lists and skin sets, on whichever
// thread builds it, so the description and the welded meshes are not held side by side.
BuiltMesh BuildRecordMesh(CNodeDescription& record, const SkinChoice& skin, const ExportOptionsRecord& options) {
    BuiltMesh built;
    // The skin set lives inside the record, so this must run before the record's skin sets are
    // released below.
    built.mesh = BuildMesh(record.mesh, skin.set, options);
    // Tested on the built mesh and not on the record's position count, because building decides
    // how many vertices there are.
    if (built.mesh.vertexCount() > kMaxMeshVertices) {
        built.mesh.empty();
        built.tooManyVertices = true;
    }
    // Name, transform and frames stay in the record, since MakeNodeWork reads them after all
    // meshes are built.
    record.mesh = CMeshDescription{};
    record.skinSets = {};
    return built;
}

// Meshes are built side by side; log lines, sharing and node order follow the record order.
void BuildMeshNodes(CSceneDescription& description, const ExportOptionsRecord& options, ExportWork& work,
                    Diagnostics& diagnostics) {
    // Pointers into description.nodes, so that list must not grow or shrink while they are in use.
    // The position in this list is also the position in `skins` and `built`.
    std::vector<CNodeDescription*> records;
    uint64_t triangles = 0;
    for (CNodeDescription& record : description.nodes) {
        const bool wanted = record.kind == NodeRecordMesh || (record.kind == NodeRecordJoint && options.exportBoneGeometry);
        if (!wanted) continue;
        records.push_back(&record);
        triangles += record.mesh.triangles.size();
    }
    // Chosen before any mesh is built: building releases the skin sets.
    std::vector<SkinChoice> skins;
    for (const CNodeDescription* record : records) skins.push_back(ChooseSkin(*record));

    // Sized before the threads start, so each job writes its own element and no lock is needed.
    std::vector<BuiltMesh> built(records.size());
    parallelFor(records.size(), triangles, [&](size_t i) { built[i] = BuildRecordMesh(*records[i], skins[i], options); });
    // Back on one thread: the log, the shared mesh list and the node list are all changed here.
    for (size_t i = 0; i < records.size(); ++i) {
        const CNodeDescription& record = *records[i];
        diagnostics.message("%s", record.name.c_str());
        if (skins[i].ignored) diagnostics.text("Warning: Ignoring skinning information as some/all vertices do not have data.");
        if (built[i].tooManyVertices)
            diagnostics.text("Warning: Not exporting mesh data for '" + record.name +
                             "' as it has more than 65535 vertices.");
        BuiltMesh mesh = std::move(built[i]);  // freed at once when an equal mesh is shared
        NodeWork node = MakeNodeWork(record, work.numFrames, options);
        // Records with equal meshes still get a node each, but with the same mesh index. Three
        // records whose first and last meshes are equal give the indices 0, 1, 0.
        node.node.index = AddSharedMesh(work.meshes, std::move(mesh));
        work.nodes.push_back(std::move(node));
    }
}

void BuildLightNodes(const CSceneDescription& description, const ExportOptionsRecord& options, ExportWork& work,
                     Diagnostics& diagnostics) {
    for (const CNodeDescription& record : description.nodes) {
        if (record.kind != NodeRecordLight) continue;
        diagnostics.message("%s", record.name.c_str());
        const CLightDescription& block = record.light;
        zum::ZumLight light;
        // Still a description index; FinishScene replaces it with a node position, or -1 when the
        // target made no node.
        light.targetIndex = block.targetIndex;
        std::copy(block.colour.begin(), block.colour.end(), light.colour.begin());
        light.type = static_cast<uint32_t>(block.type);
        light.constantAttenuation = block.constantAttenuation;
        light.linearAttenuation = block.linearAttenuation;
        light.quadraticAttenuation = block.quadraticAttenuation;
        light.falloffAngle = block.falloffAngle;
        light.falloffExponent = block.falloffExponent;
        NodeWork node = MakeNodeWork(record, work.numFrames, options);
        // Read before the light is added, so it is the new light's own position: with two lights
        // in the list it is 2. Lights are not shared as meshes are.
        node.node.index = static_cast<int32_t>(work.lights.size());
        work.lights.push_back(light);
        work.nodes.push_back(std::move(node));
    }
}

void BuildCameraNodes(const CSceneDescription& description, const ExportOptionsRecord& options, ExportWork& work,
                      Diagnostics& diagnostics) {
    for (const CNodeDescription& record : description.nodes) {
        if (record.kind != NodeRecordCamera) continue;
        diagnostics.message("%s", record.name.c_str());
        const CCameraDescription& block = record.camera;
        zum::ZumCamera camera;
        camera.targetIndex = block.targetIndex;
        camera.fov = block.fov;
        camera.far = block.far;
        camera.near = block.near;
        // Samples beyond the scene's frames are cut off: 31 samples for 30 frames keep the first
        // 30. Too few samples leave the camera with its static field of view.
        if (work.numFrames > 0 && block.fovFrames.size() >= work.numFrames) {
            camera.fovAnimation.assign(block.fovFrames.begin(), block.fovFrames.begin() + work.numFrames);
            // The comparison is exact and against the static value, so a track that holds one
            // steady but different value is kept.
            const bool constant = std::all_of(camera.fovAnimation.begin(), camera.fovAnimation.end(),
                                              [&](float f) { return f == camera.fov; });
            if (constant) camera.fovAnimation.clear();
        }
        NodeWork node = MakeNodeWork(record, work.numFrames, options);
        node.node.index = static_cast<int32_t>(work.cameras.size());
        work.cameras.push_back(std::move(camera));
        work.nodes.push_back(std::move(node));
    }
}

void BuildOtherNodes(const CSceneDescription& description, const ExportOptionsRecord& options, ExportWork& work,
                     Diagnostics& diagnostics) {
    for (const CNodeDescription& record : description.nodes) {
        const int32_t kind = record.kind;
        if (kind == NodeRecordMesh || kind == NodeRecordCamera || kind == NodeRecordLight) continue;
        // The counterpart of the test in BuildMeshNodes; without it a joint exported with its
        // geometry would become two nodes.
        if (kind == NodeRecordJoint && options.exportBoneGeometry) continue;
        diagnostics.message("%s", record.name.c_str());
        NodeWork node = MakeNodeWork(record, work.numFrames, options);
        // No entry in the mesh, light or camera list belongs to this node.
        node.node.index = -1;
        work.nodes.push_back(std::move(node));
    }
}

// Gives each distinct name one place in the list, in order of first use: "a", "b", "a" yield 0, 1,
// 0. Names are compared exactly, and an empty one gives -1 and adds nothing.
int32_t TextureIndex(std::vector<std::string>& textures, const std::string& name) {
    if (name.empty()) return -1;
    auto found = std::find(textures.begin(), textures.end(), name);
    if (found != textures.end()) return static_cast<int32_t>(found - textures.begin());
    textures.push_back(name);
    return static_cast<int32_t>(textures.size() - 1);
}

// Makes one material per record, in record order and without merging equal ones. Nodes carry the
// record's material index unchanged, so skipping or reordering a material here would make them
// point at the wrong one.
void BuildMaterials(const CSceneDescription& description, ExportWork& work) {
    for (const CMaterialDescription& record : description.materials) {
        zum::ZumMaterial material;
        material.name = record.name;
        for (int slot = 0; slot < zum::kMaterialTextureSlots; ++slot)
            material.textureIndices[slot] = TextureIndex(work.textures, record.textures[slot]);
        material.opacity = record.opacity;
        material.ambient = record.ambient;
        material.diffuse = record.diffuse;
        material.specular = record.specular;
        material.shininess = record.shininess;
        material.blendSrcRgb = static_cast<uint32_t>(record.blendSrcRgb);
        material.blendSrcAlpha = static_cast<uint32_t>(record.blendSrcAlpha);
        material.blendDstRgb = static_cast<uint32_t>(record.blendDstRgb);
        material.blendDstAlpha = static_cast<uint32_t>(record.blendDstAlpha);
        material.blendOpRgb = static_cast<uint32_t>(record.blendOpRgb);
        material.blendOpAlpha = static_cast<uint32_t>(record.blendOpAlpha);
        material.blendColour = record.blendColour;
        material.blendFactor = record.blendFactor;
        material.flags = static_cast<uint32_t>(record.flags);
        // An empty name leaves the material's default value in place.
        if (!record.effectFile.empty()) material.effectFile = record.effectFile;
        if (!record.effectName.empty()) material.effectName = record.effectName;
        // Comes after the record's blend values and flags are copied, because it overrides the
        // four factors and adds to the flags. An opacity of 0.5 ends with 770 and 771 whatever the
        // record asked for, while the blend operations, colour and factor stay as recorded.
        if (material.opacity != 1.0f) {
            material.flags |= zum::MaterialBlend;
            material.blendSrcRgb = material.blendSrcAlpha = 770;  // SRC_ALPHA
            material.blendDstRgb = material.blendDstAlpha = 771;  // ONE_MINUS_SRC_ALPHA
        }
        work.materials.push_back(std::move(material));
    }
}

}  // namespace

// Fills the work record that the later stages take over. When geometry is exported, the mesh and
// skin data of the exported records are used up, so the description can't be built from a second
// time.
void BuildMeshes(CSceneDescription& description, const ExportOptionsRecord& options, ExportWork& work,
                 Diagnostics& diagnostics) {
    // When this is false the frame count becomes 0, which keeps MakeNodeWork and the camera step
    // from making any tracks.
    const bool sampled = options.exportControllers || !options.exportObjectSpace;
    // Both ends count, so frames 0 to 29 give 30. The sum is done in 64 bits because the full
    // 32-bit range would overflow; a reversed range comes out as zero or less and is treated as no
    // animation.
    const int64_t frames = int64_t(description.lastFrame) - int64_t(description.firstFrame) + 1;
    work.numFrames = (sampled && frames > 0 && frames <= UINT32_MAX) ? static_cast<uint32_t>(frames) : 0;
    work.ambientColour = description.ambientColour;

    if (options.exportGeometry) BuildMeshNodes(description, options, work, diagnostics);
    // Must be taken right after the mesh nodes and before any others are added: later steps treat
    // the first numMeshNodes nodes as the ones whose index names a mesh. Without geometry it is 0.
    work.numMeshNodes = static_cast<uint32_t>(work.nodes.size());
    BuildLightNodes(description, options, work, diagnostics);
    BuildCameraNodes(description, options, work, diagnostics);
    BuildOtherNodes(description, options, work, diagnostics);
    if (options.exportMaterials) BuildMaterials(description, work);
}
