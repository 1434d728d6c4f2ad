// The COLLADA element tree: the base element, the document root, the registry that owns every
// element, the schema tables that steer the reader's walk, and the factory that makes the
// typed element object for each understood element.
//
// Ownership: the document (CEl_Collada) owns its registry, and the registry owns every element
// made from the file. Every other pointer between elements (child lists, resolved links) is
// non-owning and stays valid as long as the document lives.
//
// Parse, resolve, use: element classes keep the raw attribute texts while the tree is built;
// only resolve() turns references into links, it may run more than once, and a null link
// means "unresolved" to every consumer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>


// Type ids of the understood elements. The numbers are fixed: libraries are looked up by them
// and the registry's list keys reuse them.
enum ElementType : int32_t {
    TypeNone = 0,
    TypeCollada = 1,
    TypeVisualScene = 2,
    TypeAsset = 3,
    TypeUpAxis = 4,
    TypeNode = 5,
    TypeRotate = 6,
    TypeTranslate = 7,
    TypeScale = 8,
    TypeMatrix = 9,
    TypeLookAt = 10,
    TypeSkew = 11,
    TypeInstanceCamera = 12,
    TypeInstanceController = 13,
    TypeInstanceGeometry = 14,
    TypeInstanceLight = 15,
    TypeInstanceNode = 16,
    TypeInstanceMaterial = 17,
    TypeInstanceEffect = 18,
    TypeLibraryAnimations = 19,
    TypeLibraryCameras = 21,
    TypeLibraryControllers = 22,
    TypeLibraryEffects = 23,
    TypeLibraryGeometries = 25,
    TypeLibraryImages = 26,
    TypeLibraryLights = 27,
    TypeLibraryMaterials = 28,
    TypeLibraryNodes = 29,
    TypeLibraryVisualScenes = 33,
    TypeScene = 34,
    TypeMaterial = 36,
    TypeGeometry = 38,
    TypeSource = 39,
    TypeIdrefArray = 40,
    TypeNameArray = 41,
    TypeFloatArray = 44,
    TypeAccessor = 45,
    TypeParam = 46,
    TypeVertices = 47,
    TypeInput = 48,
    TypeTriangles = 49,
    TypeP = 50,
    TypeInstanceVisualScene = 51,
    TypeLight = 52,
    TypeAmbient = 53,
    TypeDirectional = 54,
    TypePoint = 55,
    TypeSpot = 56,
    TypeConstantAttenuation = 57,
    TypeLinearAttenuation = 58,
    TypeQuadraticAttenuation = 59,
    TypeFalloffAngle = 60,
    TypeFalloffExponent = 61,
    TypeColor = 62,
    TypeImage = 63,
    TypeInitFrom = 64,
    TypeEffect = 65,
    TypeProfileCommon = 66,
    TypeSampler2D = 68,
    TypeSamplerSource = 69,
    TypeWrapS = 70,
    TypeWrapT = 71,
    TypeMinFilter = 72,
    TypeMagFilter = 73,
    TypeMipFilter = 74,
    TypeSurface = 75,
    TypeLambert = 76,
    TypePhong = 77,
    TypeBlinn = 78,
    TypeTexture = 79,
    TypeDiffuse = 80,
    TypeEmission = 81,
    TypeSpecular = 82,
    TypeReflective = 83,
    TypeTransparent = 84,
    TypeFloat = 85,
    TypeReflectivity = 86,
    TypeTransparency = 87,
    TypeIndexOfRefraction = 88,
    TypeShininess = 89,
    TypeNewParam = 90,
    TypePerspective = 91,
    TypeYFov = 93,
    TypeXFov = 94,
    TypeAspectRatio = 95,
    TypeZNear = 96,
    TypeZFar = 97,
    TypeCamera = 98,
    TypePolylist = 99,
    TypeVCount = 100,
    TypeAnimation = 101,
    TypeChannel = 102,
    TypeSampler = 103,
    TypeController = 104,
    TypeSkeleton = 105,
    TypeSkin = 106,
    TypeBindShapeMatrix = 107,
    TypeVertexWeights = 108,
    TypeV = 109,
    TypeTarget = 110,
    TypeProfileGlsl = 111,
    TypeSemantic = 112,
    TypeBool = 113,
    TypeBool2 = 114,
    TypeBool3 = 115,
    TypeBool4 = 116,
    TypeInt = 117,
    TypeInt2 = 118,
    TypeInt3 = 119,
    TypeInt4 = 120,
    TypeFloat2 = 121,
    TypeFloat3 = 122,
    TypeFloat4 = 123,
    TypeFloat2x2 = 124,
    TypeFloat3x3 = 125,
    TypeFloat4x4 = 126,
    TypeCode = 127,
    TypePass = 128,
    TypeShader = 129,
    TypeName = 130,
    TypeBind = 131,
    TypeBindVertexInput = 132,
    TypeInclude = 133,
    TypeSetParam = 134,
    TypePolygons = 135,
};

// Bits of find()'s match flags: which of an element's texts are compared with the URL.
enum MatchFlags : uint32_t {
    MatchName = 0x10,
    MatchId = 0x20,
    MatchSid = 0x40,
    MatchAny = 0x70,
};

// Keys of the registry's lists besides the type ids (nodes 5, cameras 98, geometries 38,
// lights 52, materials 36, effects 65, visual scenes 2, controllers 104).
enum RegistryListKey : int32_t {
    ListAllElements = 0,
    ListSourcesAndVertices = 99999,  // source (39) and vertices (47)
    ListDataArrays = 100000,         // idref_array, name_array, float_array (40 to 44)
};

class CElementRegistry;

// One element made from the file. Texts that the file did not give are null (not empty).
class CEl_Base {
public:
    explicit CEl_Base(int32_t typeId) : typeId_(typeId) {}
    CEl_Base(const CEl_Base&) = delete;
    CEl_Base& operator=(const CEl_Base&) = delete;
    virtual ~CEl_Base() = default;

    // Accepts id, name and sid (names compared without letter case) and keeps a copy; any other
    // attribute returns false and is ignored.
    virtual bool setAttribute(const char* name, const char* value);
    // Keeps a copy of the element's text.
    virtual bool setText(const char* text);
    // The base appends any non-null child to the generic child list; derived classes accept
    // only the children they understand and return false for the rest (the reader then drops
    // the child with its subtree).
    virtual bool addChild(CEl_Base* child);
    const char* getName() const { return name_ ? name_->c_str() : nullptr; }
    const char* getId() const { return id_ ? id_->c_str() : nullptr; }
    const char* getSid() const { return sid_ ? sid_->c_str() : nullptr; }
    virtual const char* getText() const { return text_ ? text_->c_str() : nullptr; }
    // Drops the kept text once the parent has parsed it (index lists), so the numbers are not
    // held twice; getText() is null afterwards.
    void releaseText() { text_.reset(); }
    // Turns references into links. Runs after the whole tree is built, possibly more than once.
    // The base does nothing and returns whether the registry is non-null.
    virtual bool resolve(CElementRegistry* registry);
    // Non-zero for an element that finishes itself in resolve() from links already resolved and
    // from its own children only, so that it can resolve after every other element and side by
    // side with the others of its kind: the work that takes (roughly items to go through).
    virtual uint64_t resolvesLastSideBySide() const { return 0; }

    int32_t typeId() const { return typeId_; }
    // The generic child list (non-owning), in the order addChild accepted the children.
    const std::vector<CEl_Base*>& children() const { return children_; }

protected:
    void appendChild(CEl_Base* child) {
        if (child) children_.push_back(child);
    }

private:
    int32_t typeId_;
    std::optional<std::string> id_;
    std::optional<std::string> name_;
    std::optional<std::string> sid_;
    std::optional<std::string> text_;
    std::vector<CEl_Base*> children_;
};

// Owns every element of one document and keeps them in lists by kind for lookups.
class CElementRegistry {
public:
    // Takes ownership, appends to the all-elements list and to the list of its kind.
    // Returns the element (null for null).
    CEl_Base* add(std::unique_ptr<CEl_Base> element);
    // The list for a key: a type id of the table above, ListSourcesAndVertices or
    // ListDataArrays; any other key (0 included) gives the all-elements list.
    const std::vector<CEl_Base*>& list(int32_t key) const;
    // First element of the list `listKey` whose id, name or sid (as `matchFlags` asks, checked
    // in that order) equals `url` without one leading '#'. Case-sensitive; no path parsing.
    // Null for a null url or when nothing matches. Answered from hash indexes built on first
    // use (the same result as walking the list), so resolving stays linear in the file.
    CEl_Base* find(const char* url, uint32_t matchFlags, int32_t listKey) const;
    // Calls resolve() on every element in creation order, then on the elements that resolve
    // last (resolvesLastSideBySide), side by side; results are ignored.
    void resolveAll();
    size_t size() const { return owned_.size(); }

private:
    std::vector<CEl_Base*>* listFor(int32_t key);

    // Position of the first element of a list whose id, name or sid is a given text.
    struct ListIndex {
        std::unordered_map<std::string, size_t> ids;
        std::unordered_map<std::string, size_t> names;
        std::unordered_map<std::string, size_t> sids;
    };
    const ListIndex& indexFor(const std::vector<CEl_Base*>& list) const;
    mutable std::map<const std::vector<CEl_Base*>*, ListIndex> indexes_;  // cleared by add()

    std::vector<std::unique_ptr<CEl_Base>> owned_;
    std::vector<CEl_Base*> all_;
    std::vector<CEl_Base*> nodes_;
    std::vector<CEl_Base*> cameras_;
    std::vector<CEl_Base*> geometries_;
    std::vector<CEl_Base*> lights_;
    std::vector<CEl_Base*> materials_;
    std::vector<CEl_Base*> effects_;
    std::vector<CEl_Base*> visualScenes_;
    std::vector<CEl_Base*> controllers_;
    std::vector<CEl_Base*> sources_;
    std::vector<CEl_Base*> dataArrays_;
};

class CEl_Asset;
class CEl_Scene;

// The document root (the COLLADA element). Owns the registry and through it every element;
// handed to the converter context, which owns it from then on.
class CEl_Collada : public CEl_Base {
public:
    CEl_Collada() : CEl_Base(TypeCollada) {}

    // Keeps `version` besides the base attributes.
    bool setAttribute(const char* name, const char* value) override;
    // Accepts asset and scene (each replaces the earlier one) and the ten library kinds
    // (kept in document order); refuses every other child.
    bool addChild(CEl_Base* child) override;

    CEl_Asset* asset() const;  // defined with CEl_Asset (scene_graph.cpp)
    CEl_Scene* scene() const;  // defined with CEl_Scene (scene_graph.cpp)
    const char* version() const { return version_ ? version_->c_str() : nullptr; }
    // First library of a kind by its type id (19, 21, 22, 23, 25, 26, 27, 28, 29, 33); null
    // for any other id or when the document has none.
    CEl_Base* library(int32_t typeId) const;
    // Every library of a kind in document order (empty for other ids).
    const std::vector<CEl_Base*>& libraries(int32_t typeId) const;

    CElementRegistry& registry() { return registry_; }
    const CElementRegistry& registry() const { return registry_; }

private:
    static int libraryIndex(int32_t typeId);

    CEl_Base* asset_ = nullptr;  // the asset element, once added
    CEl_Base* scene_ = nullptr;  // the scene element, once added
    std::optional<std::string> version_;
    std::vector<CEl_Base*> libraries_[10];
    CElementRegistry registry_;
};

// Up-axis state of a document for the converter.
inline constexpr int32_t kUpAxisNone = 0;  // no asset: taken as Y up
inline constexpr int32_t kUpAxisY = 1;
inline constexpr int32_t kUpAxisZ = 2;
inline constexpr int32_t kUpAxisX = 3;
int32_t documentUpAxisState(const CEl_Collada* document);

// A position or direction in the output's Y-up axes: Z up maps (x, y, z) to (x, z, -y), X up
// maps it to (-y, x, z).
std::array<float, 3> toOutputAxes(const std::array<float, 3>& v, int32_t upAxisState);
// A scale's factors in the output's axes (the same axes, without signs).
std::array<float, 3> toOutputScale(const std::array<float, 3>& s, int32_t upAxisState);

// One row of a schema table. A table ends with a row whose name is null.
struct SchemaEntry {
    const char* name;             // element name, matched without letter case
    int32_t typeId;               // ElementType
    int32_t flags;                // SchemaTransparent or 0
    const SchemaEntry* children;  // table for the children; null = the same table
};

// A transparent element makes no object: its children attach to the containing element.
constexpr int32_t SchemaTransparent = 2;

// The table the reader starts with at the children of the root element.
const SchemaEntry* topLevelSchema();
// First row of `table` whose name equals `name` without letter case, or null.
const SchemaEntry* findSchemaEntry(const SchemaEntry* table, const char* name);

// The factory: makes the object for an element of `typeId` found inside `context` (the
// element that will receive it through addChild). Never null for a non-transparent row: types without a class of their own
// become plain CEl_Base objects that keep their text and children.
std::unique_ptr<CEl_Base> createElement(int32_t typeId, CEl_Base* context);
