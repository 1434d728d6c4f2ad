// The factory: one line per element class. Types without a class of their own (visual_scene,
// vertices, p, init_from, color, float, the typed value elements, skeleton, vcount, v, the
// libraries, ...) are plain elements that keep their text and children. New element classes
// plug in with one case here.
#include "collada/animation.h"
#include "collada/data_source.h"
#include "collada/element.h"
#include "collada/geometry.h"
#include "collada/scene_graph.h"
#include "collada/skin_controller.h"

std::unique_ptr<CEl_Base> createElement(int32_t typeId, CEl_Base* context, CEl_Collada* document) {
    switch (typeId) {
        // Scene graph.
        case TypeAsset: return std::make_unique<CEl_Asset>();
        case TypeUpAxis: return std::make_unique<CEl_UpAxis>();
        case TypeScene: return std::make_unique<CEl_Scene>();
        case TypeNode: {
            if (context && context->typeId() == TypeNode) {
                auto* parent = static_cast<CEl_Node*>(context);
                return std::make_unique<CEl_Node>(parent, parent->containerKind(), document);
            }
            return std::make_unique<CEl_Node>(nullptr, context ? context->typeId() : 0, document);
        }
        case TypeInstanceCamera:
        case TypeInstanceLight:
        case TypeInstanceNode:
        case TypeInstanceEffect:
        case TypeInstanceVisualScene: return std::make_unique<CEl_Instance>(typeId);
        case TypeInstanceGeometry: return std::make_unique<CEl_Instance_Geometry>();
        case TypeInstanceController: return std::make_unique<CEl_Instance_Controller>();
        case TypeInstanceMaterial: return std::make_unique<CEl_Instance_Material>();
        case TypeMaterial: return std::make_unique<CEl_MaterialBase>();

        // Data sources.
        case TypeSource: return std::make_unique<CEl_Source>();
        case TypeFloatArray: return std::make_unique<CEl_Float_Array>();
        case TypeNameArray: return std::make_unique<CEl_Name_Array>();
        case TypeIdrefArray: return std::make_unique<CEl_IDREF_Array>();
        case TypeAccessor: return std::make_unique<CEl_Accessor>();
        case TypeParam: return std::make_unique<CEl_Param>();
        case TypeInput: return std::make_unique<CEl_Input>();

        // Geometry.
        case TypeGeometry: return std::make_unique<CEl_Geometry>();
        case TypeTriangles: return std::make_unique<CEl_Triangles>();
        case TypePolylist: return std::make_unique<CEl_Polylist>();
        case TypePolygons: return std::make_unique<CEl_Polygons>();

        // Skin controllers.
        case TypeController: return std::make_unique<CEl_Controller>();
        case TypeSkin: return std::make_unique<CEl_Skin>();
        case TypeVertexWeights: return std::make_unique<CEl_Vertex_Weights>();

        // Animations.
        case TypeLibraryAnimations: return std::make_unique<CEl_Library_Animations>();
        case TypeAnimation: return std::make_unique<CEl_Animation>();
        case TypeSampler: return std::make_unique<CEl_Sampler>();
        case TypeChannel: return std::make_unique<CEl_Channel>();

        default: return std::make_unique<CEl_Base>(typeId);
    }
}
