// The factory: one line per element class. Types without a class of their own (visual_scene,
// vertices, init_from, color, float, the typed value elements, skeleton, the libraries, ...) are plain elements that keep their text and children. New element classes
// plug in with one case here.
#include "collada/animation.h"
#include "collada/camera.h"
#include "collada/data_source.h"
#include "collada/effect.h"
#include "collada/element.h"
#include "collada/geometry.h"
#include "collada/glsl.h"
#include "collada/image.h"
#include "collada/light.h"
#include "collada/material.h"
#include "collada/scene_graph.h"
#include "collada/controller.h"

// Turns a numeric element type into a newly allocated object of the matching class and hands
// ownership to the caller. The choice rests on typeId alone, except for nodes and ambient
// elements, which also look at context, the element they are met in; context may be null. Classes
// that serve several types receive typeId in the constructor, so that the object still knows which
// one it stands for. An id without a case becomes a plain CEl_Base, so the result is never null.
std::unique_ptr<CEl_Base> createElement(int32_t typeId, CEl_Base* context) {
    switch (typeId) {
        // Scene graph.
        case TypeAsset: return std::make_unique<CEl_Asset>();
        case TypeUpAxis: return std::make_unique<CEl_UpAxis>();
        case TypeScene: return std::make_unique<CEl_Scene>();
        case TypeNode: {
            // The type id check is what makes the static_cast valid: TypeNode is built as CEl_Node
            // and as nothing else in this switch. A nested node takes over the container kind its
            // parent reports.
            if (context && context->typeId() == TypeNode) {
                auto* parent = static_cast<CEl_Node*>(context);
                return std::make_unique<CEl_Node>(parent, parent->containerKind());
            }
            // The top node of a tree has no parent node and gets the type id of the element it
            // sits in as its container kind, or 0 without a context.
            return std::make_unique<CEl_Node>(nullptr, context ? context->typeId() : 0);
        }
        case TypeInstanceCamera:
        case TypeInstanceLight:
        case TypeInstanceNode:
        case TypeInstanceEffect:
        case TypeInstanceVisualScene: return std::make_unique<CEl_Instance>(typeId);
        // Geometry instances need this class of their own: the prefetch casts a node's instance to
        // CEl_Instance_Geometry and skips the node when the cast fails.
        case TypeInstanceGeometry: return std::make_unique<CEl_Instance_Geometry>();
        case TypeInstanceController: return std::make_unique<CEl_Instance_Controller>();
        case TypeInstanceMaterial: return std::make_unique<CEl_Instance_Material>();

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
        // CEl_Geometry::primitives() casts elements of these three types to CEl_Primitive without
        // a check, so the classes built here must derive from it.
        case TypeTriangles: return std::make_unique<CEl_Triangles>();
        case TypePolylist: return std::make_unique<CEl_Polylist>();
        case TypePolygons: return std::make_unique<CEl_Polygons>();
        // The primitive groups tell an outline, a hole and a list of corner counts apart by type
        // id alone, so the shared class has to be given it.
        case TypeP:
        case TypeHole:
        case TypeVCount:
        case TypeV: return std::make_unique<CEl_Index_List>(typeId);

        // Skin and morph controllers.
        case TypeController: return std::make_unique<CEl_Controller>();
        // collectPrefetchJobs() finds bound geometries by casting the registered skins to
        // CEl_Skin. With another class here they would be extracted ahead as if they had no skin.
        case TypeSkin: return std::make_unique<CEl_Skin>();
        case TypeVertexWeights: return std::make_unique<CEl_Vertex_Weights>();
        case TypeMorph: return std::make_unique<CEl_Morph>();

        // Animations.
        case TypeLibraryAnimations: return std::make_unique<CEl_Library_Animations>();
        case TypeAnimation: return std::make_unique<CEl_Animation>();
        case TypeSampler: return std::make_unique<CEl_Sampler>();
        case TypeChannel: return std::make_unique<CEl_Channel>();

        // Materials, effects and images.
        case TypeMaterial: return std::make_unique<CEl_Material>();
        case TypeEffect: return std::make_unique<CEl_Effect>();
        case TypeProfileCommon: return std::make_unique<CEl_Profile_COMMON>();
        case TypeLambert: return std::make_unique<CEl_Lambert>();
        case TypePhong:
        case TypeBlinn: return std::make_unique<CEl_Phong>(typeId);
        case TypeAmbient:  // a light's colour inside a light, a shading colour elsewhere
            // Without a context the element counts as a shading colour.
            if (context && context->typeId() == TypeLight) return std::make_unique<CEl_LightType>(typeId);
            return std::make_unique<CEl_ColorOrTexture>(typeId);
        case TypeDiffuse:
        case TypeEmission:
        case TypeSpecular:
        case TypeReflective:
        case TypeTransparent: return std::make_unique<CEl_ColorOrTexture>(typeId);
        case TypeReflectivity:
        case TypeTransparency:
        case TypeIndexOfRefraction:
        case TypeShininess: return std::make_unique<CEl_FloatParam>(typeId);
        case TypeTexture: return std::make_unique<CEl_Texture>();
        case TypeNewParam: return std::make_unique<CEl_NewParam>();
        case TypeSetParam: return std::make_unique<CEl_SetParam>();
        case TypeSampler2D: return std::make_unique<CEl_Sampler2D>();
        case TypeSurface: return std::make_unique<CEl_Surface>();
        case TypeImage: return std::make_unique<CEl_Image>();

        // Lights and cameras.
        case TypeLight: return std::make_unique<CEl_Light>();
        // These share their class with the ambient element of a light, handled above.
        case TypeDirectional:
        case TypePoint:
        case TypeSpot: return std::make_unique<CEl_LightType>(typeId);
        case TypeCamera: return std::make_unique<CEl_Camera>();
        case TypePerspective: return std::make_unique<CEl_Perspective>();

        // GLSL profile.
        case TypeProfileGlsl: return std::make_unique<CEl_Profile_GLSL>();
        case TypeCode: return std::make_unique<CEl_Code>();
        case TypeInclude: return std::make_unique<CEl_Include>();
        case TypePass: return std::make_unique<CEl_Pass>();
        case TypeShader: return std::make_unique<CEl_Shader>();
        case TypeName: return std::make_unique<CEl_ShaderName>();
        case TypeBind: return std::make_unique<CEl_Bind>();
        case TypeBindVertexInput: return std::make_unique<CEl_Bind_Vertex_Input>();

        // Elements of type vertices end up here too. That is enough for
        // CEl_Primitive::slotInputs(), which reads just their type id and children.
        default: return std::make_unique<CEl_Base>(typeId);
    }
}
