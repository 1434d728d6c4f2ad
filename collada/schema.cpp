// The schema tables: per COLLADA library, the element names the reader understands. Elements
// not listed are skipped with their whole subtree. Rows are searched first to last.
#include "collada/element.h"
#include "collada/geometry.h"
#include "collada/controller.h"
#include "collada/text_parse.h"

namespace {

// Short name to keep the rows narrow. A row with this flag carries type 0: the element makes no
// object of its own, and its children go to the nearest enclosing element that does. That is how
// CEl_Skin::addChild receives inputs that the document nests inside joints.
constexpr int32_t T = SchemaTransparent;

// Row layout, the same in every table: element name, type id, flags, and the table to use inside
// the element. A row with a null name ends each table. Of the asset block only the up axis is
// listed, so units and contributor data are passed over.
const SchemaEntry kUpAxisTable[] = {
    {"up_axis", TypeUpAxis, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};

// The table is flat: elements of different depth share it, and nesting comes from the document.
// With optics and technique_common transparent, perspective arrives directly at the camera, while
// xfov or znear arrive at perspective. The extra and technique rows let a target inside them reach
// the camera too.
const SchemaEntry kCamerasTable[] = {
    {"camera", TypeCamera, 0, nullptr},
    {"perspective", TypePerspective, 0, nullptr},
    {"xfov", TypeXFov, 0, nullptr},
    {"yfov", TypeYFov, 0, nullptr},
    {"aspect_ratio", TypeAspectRatio, 0, nullptr},
    {"znear", TypeZNear, 0, nullptr},
    {"zfar", TypeZFar, 0, nullptr},
    {"target", TypeTarget, 0, nullptr},
    {"extra", 0, T, nullptr},
    {"technique", 0, T, nullptr},
    {"optics", 0, T, nullptr},
    {"technique_common", 0, T, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Here source maps to TypeSamplerSource, the sampler's reference to a surface, whereas geometry,
// animation and controller tables map the same name to TypeSource, a data array holder. Such
// clashes are why each library has its own table. Because technique is transparent, blinn, lambert
// and phong become children of the profile itself.
const SchemaEntry kEffectsTable[] = {
    {"effect", TypeEffect, 0, nullptr},
    {"image", TypeImage, 0, nullptr},
    {"color", TypeColor, 0, nullptr},
    {"source", TypeSamplerSource, 0, nullptr},
    {"profile_common", TypeProfileCommon, 0, nullptr},
    {"newparam", TypeNewParam, 0, nullptr},
    {"sampler2D", TypeSampler2D, 0, nullptr},
    {"init_from", TypeInitFrom, 0, nullptr},
    {"wrap_s", TypeWrapS, 0, nullptr},
    {"wrap_t", TypeWrapT, 0, nullptr},
    {"minfilter", TypeMinFilter, 0, nullptr},
    {"magfilter", TypeMagFilter, 0, nullptr},
    {"mipfilter", TypeMipFilter, 0, nullptr},
    {"surface", TypeSurface, 0, nullptr},
    {"diffuse", TypeDiffuse, 0, nullptr},
    {"blinn", TypeBlinn, 0, nullptr},
    {"lambert", TypeLambert, 0, nullptr},
    {"phong", TypePhong, 0, nullptr},
    {"texture", TypeTexture, 0, nullptr},
    {"ambient", TypeAmbient, 0, nullptr},
    {"specular", TypeSpecular, 0, nullptr},
    {"emission", TypeEmission, 0, nullptr},
    {"reflective", TypeReflective, 0, nullptr},
    {"transparent", TypeTransparent, 0, nullptr},
    {"texture", TypeTexture, 0, nullptr},
    {"ambient", TypeAmbient, 0, nullptr},
    {"float", TypeFloat, 0, nullptr},
    {"reflectivity", TypeReflectivity, 0, nullptr},
    {"transparency", TypeTransparency, 0, nullptr},
    {"index_of_refraction", TypeIndexOfRefraction, 0, nullptr},
    {"shininess", TypeShininess, 0, nullptr},
    {"profile_glsl", TypeProfileGlsl, 0, nullptr},
    {"semantic", TypeSemantic, 0, nullptr},
    {"bool", TypeBool, 0, nullptr},
    {"bool2", TypeBool2, 0, nullptr},
    {"bool3", TypeBool3, 0, nullptr},
    {"bool4", TypeBool4, 0, nullptr},
    {"int", TypeInt, 0, nullptr},
    {"int2", TypeInt2, 0, nullptr},
    {"int3", TypeInt3, 0, nullptr},
    {"int4", TypeInt4, 0, nullptr},
    {"float", TypeFloat, 0, nullptr},
    {"float2", TypeFloat2, 0, nullptr},
    {"float3", TypeFloat3, 0, nullptr},
    {"float4", TypeFloat4, 0, nullptr},
    {"float2x2", TypeFloat2x2, 0, nullptr},
    {"float3x3", TypeFloat3x3, 0, nullptr},
    {"float4x4", TypeFloat4x4, 0, nullptr},
    {"code", TypeCode, 0, nullptr},
    {"pass", TypePass, 0, nullptr},
    {"shader", TypeShader, 0, nullptr},
    {"name", TypeName, 0, nullptr},
    {"bind", TypeBind, 0, nullptr},
    {"param", TypeParam, 0, nullptr},
    {"include", TypeInclude, 0, nullptr},
    {"technique", 0, T, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Since mesh is transparent, sources, vertices and primitives are handed to the geometry. Likewise
// ph passes its p and h children up to polygons, so an outline with holes arrives there as a p
// followed by its h elements.
const SchemaEntry kGeometriesTable[] = {
    {"geometry", TypeGeometry, 0, nullptr},
    {"source", TypeSource, 0, nullptr},
    {"accessor", TypeAccessor, 0, nullptr},
    {"float_array", TypeFloatArray, 0, nullptr},
    {"param", TypeParam, 0, nullptr},
    {"vertices", TypeVertices, 0, nullptr},
    {"input", TypeInput, 0, nullptr},
    {"triangles", TypeTriangles, 0, nullptr},
    {"polylist", TypePolylist, 0, nullptr},
    {"p", TypeP, 0, nullptr},
    {"vcount", TypeVCount, 0, nullptr},
    {"polygons", TypePolygons, 0, nullptr},
    {"ph", 0, T, nullptr},
    {"h", TypeHole, 0, nullptr},
    {"mesh", 0, T, nullptr},
    {"technique_common", 0, T, nullptr},
    {nullptr, 0, 0, nullptr},
};

// An image is known only by its init_from reference; pixel data embedded in the document is not
// listed and is skipped.
const SchemaEntry kImagesTable[] = {
    {"init_from", TypeInitFrom, 0, nullptr},
    {"image", TypeImage, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};

// The kind of light is a child element, not an attribute: technique_common is transparent, so
// directional, point, spot or ambient reaches the light, and color and attenuation belong to that
// child.
const SchemaEntry kLightsTable[] = {
    {"light", TypeLight, 0, nullptr},
    {"directional", TypeDirectional, 0, nullptr},
    {"point", TypePoint, 0, nullptr},
    {"spot", TypeSpot, 0, nullptr},
    {"color", TypeColor, 0, nullptr},
    {"ambient", TypeAmbient, 0, nullptr},
    {"constant_attenuation", TypeConstantAttenuation, 0, nullptr},
    {"linear_attenuation", TypeLinearAttenuation, 0, nullptr},
    {"quadratic_attenuation", TypeQuadraticAttenuation, 0, nullptr},
    {"falloff_angle", TypeFalloffAngle, 0, nullptr},
    {"falloff_exponent", TypeFalloffExponent, 0, nullptr},
    {"technique_common", 0, T, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Repeats the value and sampler rows of the effects table because setparam can override an
// effect's parameters with the same types. A value type added to one table is not seen by the
// other.
const SchemaEntry kMaterialsTable[] = {
    {"material", TypeMaterial, 0, nullptr},
    {"instance_effect", TypeInstanceEffect, 0, nullptr},
    {"setparam", TypeSetParam, 0, nullptr},
    {"semantic", TypeSemantic, 0, nullptr},
    {"bool", TypeBool, 0, nullptr},
    {"bool2", TypeBool2, 0, nullptr},
    {"bool3", TypeBool3, 0, nullptr},
    {"bool4", TypeBool4, 0, nullptr},
    {"int", TypeInt, 0, nullptr},
    {"int2", TypeInt2, 0, nullptr},
    {"int3", TypeInt3, 0, nullptr},
    {"int4", TypeInt4, 0, nullptr},
    {"float", TypeFloat, 0, nullptr},
    {"float2", TypeFloat2, 0, nullptr},
    {"float3", TypeFloat3, 0, nullptr},
    {"float4", TypeFloat4, 0, nullptr},
    {"float2x2", TypeFloat2x2, 0, nullptr},
    {"float3x3", TypeFloat3x3, 0, nullptr},
    {"float4x4", TypeFloat4x4, 0, nullptr},
    {"sampler2D", TypeSampler2D, 0, nullptr},
    {"init_from", TypeInitFrom, 0, nullptr},
    {"wrap_s", TypeWrapS, 0, nullptr},
    {"wrap_t", TypeWrapT, 0, nullptr},
    {"minfilter", TypeMinFilter, 0, nullptr},
    {"magfilter", TypeMagFilter, 0, nullptr},
    {"mipfilter", TypeMipFilter, 0, nullptr},
    {"surface", TypeSurface, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Shared by visual scenes and node libraries, so both read nodes alike. The node row names no
// further table, as nested nodes use these same rows. Transparent bind_material and
// technique_common let instance_material reach the instance_geometry or instance_controller around
// them.
const SchemaEntry kNodeTable[] = {
    {"node", TypeNode, 0, nullptr},
    {"rotate", TypeRotate, 0, nullptr},
    {"translate", TypeTranslate, 0, nullptr},
    {"scale", TypeScale, 0, nullptr},
    {"matrix", TypeMatrix, 0, nullptr},
    {"lookat", TypeLookAt, 0, nullptr},
    {"skew", TypeSkew, 0, nullptr},
    {"instance_geometry", TypeInstanceGeometry, 0, nullptr},
    {"instance_camera", TypeInstanceCamera, 0, nullptr},
    {"instance_light", TypeInstanceLight, 0, nullptr},
    {"instance_material", TypeInstanceMaterial, 0, nullptr},
    {"instance_controller", TypeInstanceController, 0, nullptr},
    {"instance_node", TypeInstanceNode, 0, nullptr},
    {"skeleton", TypeSkeleton, 0, nullptr},
    {"bind_vertex_input", TypeBindVertexInput, 0, nullptr},
    {"bind_material", 0, T, nullptr},
    {"technique_common", 0, T, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Entering a node switches to kNodeTable, so transforms and instances are recognised only inside a
// node, not directly under visual_scene.
const SchemaEntry kVisualScenesTable[] = {
    {"visual_scene", TypeVisualScene, 0, nullptr},
    {"node", TypeNode, 0, kNodeTable},
    {nullptr, 0, 0, nullptr},
};

// A sampler here is an animation curve's set of inputs, unrelated to the effects' sampler2D.
const SchemaEntry kAnimationsTable[] = {
    {"animation", TypeAnimation, 0, nullptr},
    {"source", TypeSource, 0, nullptr},
    {"accessor", TypeAccessor, 0, nullptr},
    {"technique_common", 0, T, nullptr},
    {"param", TypeParam, 0, nullptr},
    {"float_array", TypeFloatArray, 0, nullptr},
    {"name_array", TypeNameArray, 0, nullptr},
    {"channel", TypeChannel, 0, nullptr},
    {"sampler", TypeSampler, 0, nullptr},
    {"input", TypeInput, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Inputs under joints go to the skin and those under targets to the morph, but vertex_weights has
// its own type and keeps its inputs. That separation matters because JOINT occurs in both places.
// The two name arrays keep distinct types since CEl_Skin::resolve looks up joints by sid first for
// name_array and by id alone for idref_array.
const SchemaEntry kControllersTable[] = {
    {"controller", TypeController, 0, nullptr},
    {"source", TypeSource, 0, nullptr},
    {"accessor", TypeAccessor, 0, nullptr},
    {"technique_common", 0, T, nullptr},
    {"input", TypeInput, 0, nullptr},
    {"joints", 0, T, nullptr},
    {"vertex_weights", TypeVertexWeights, 0, nullptr},
    {"vcount", TypeVCount, 0, nullptr},
    {"v", TypeV, 0, nullptr},
    {"param", TypeParam, 0, nullptr},
    {"float_array", TypeFloatArray, 0, nullptr},
    {"name_array", TypeNameArray, 0, nullptr},
    {"idref_array", TypeIdrefArray, 0, nullptr},
    {"skin", TypeSkin, 0, nullptr},
    {"bind_shape_matrix", TypeBindShapeMatrix, 0, nullptr},
    {"morph", TypeMorph, 0, nullptr},
    {"targets", 0, T, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Has only the node row, so a library node is read with the same table as a scene node.
const SchemaEntry kNodesTable[] = {
    {"node", TypeNode, 0, kNodeTable},
    {nullptr, 0, 0, nullptr},
};

// Each library row switches to that library's table, which keeps names such as source from being
// confused between libraries. The scene row has no table of its own; its instance_visual_scene
// child is therefore listed here beside it.
const SchemaEntry kTopLevelTable[] = {
    {"asset", TypeAsset, 0, kUpAxisTable},
    {"library_cameras", TypeLibraryCameras, 0, kCamerasTable},
    {"library_effects", TypeLibraryEffects, 0, kEffectsTable},
    {"library_geometries", TypeLibraryGeometries, 0, kGeometriesTable},
    {"library_images", TypeLibraryImages, 0, kImagesTable},
    {"library_lights", TypeLibraryLights, 0, kLightsTable},
    {"library_materials", TypeLibraryMaterials, 0, kMaterialsTable},
    {"library_visual_scenes", TypeLibraryVisualScenes, 0, kVisualScenesTable},
    {"library_animations", TypeLibraryAnimations, 0, kAnimationsTable},
    {"library_controllers", TypeLibraryControllers, 0, kControllersTable},
    {"library_nodes", TypeLibraryNodes, 0, kNodesTable},
    {"scene", TypeScene, 0, nullptr},
    {"instance_visual_scene", TypeInstanceVisualScene, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};

}  // namespace

const SchemaEntry* topLevelSchema() { return kTopLevelTable; }

// Returns a pointer into static tables, which the caller must not free. Test the pointer, not the
// type, to detect an unknown element: a transparent row is a match although its type is 0.
const SchemaEntry* findSchemaEntry(const SchemaEntry* table, const char* name) {
    if (!table || !name) return nullptr;
    // The null name is the only stop, so a table without its closing row would be read past its
    // end.
    for (const SchemaEntry* row = table; row->name; ++row) {
        // Ignoring case lets lower-case rows match the standard's mixed spelling: profile_COMMON
        // finds profile_common, and Name_array finds name_array.
        if (equalsNoCase(row->name, name)) return row;
    }
    return nullptr;
}
