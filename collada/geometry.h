// Meshes: a geometry with its sources, vertices and primitive groups (triangles, polylist,
// polygons). A polygon that the triangle fan around its first corner covers (every convex one)
// becomes that fan; the others are triangulated to cover exactly their area, holes of `ph` left
// open. Every index taken from the file is checked against the index list and the source it
// reads.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collada/data_source.h"
#include "collada/element.h"

// Type id of the `h` element (a hole of a `ph`), next to the ids of element.h.
inline constexpr int32_t TypeHole = 137;

class CEl_Geometry : public CEl_Base {
public:
    CEl_Geometry() : CEl_Base(TypeGeometry) {}
    // Accepts source, vertices, triangles, polylist and polygons (generic child list, document
    // order) and counts the primitive groups; refuses the rest.
    bool addChild(CEl_Base* child) override;

    int32_t primitiveCount() const { return primitiveCount_; }
    int32_t triangleGroupCount() const { return triangles_; }
    int32_t polylistCount() const { return polylists_; }
    int32_t polygonsCount() const { return polygons_; }
    // The primitive groups in document order.
    std::vector<class CEl_Primitive*> primitives() const;

private:
    int32_t primitiveCount_ = 0;
    int32_t triangles_ = 0;
    int32_t polylists_ = 0;
    int32_t polygons_ = 0;
};

constexpr int kMaxTexCoordSets = 8;
// Slots of a corner's index set: position, normal, colour and the texture-coordinate sets.
constexpr int kCornerSlotCount = 3 + kMaxTexCoordSets;

// One triangle corner as read from the sources.
struct PrimitiveVertex {
    std::array<float, 3> position{0, 0, 0};
    bool hasPosition = false;
    std::array<float, 3> normal{0, 1, 0};
    bool hasNormal = false;
    std::array<float, 4> colour{0, 0, 0, 1};
    bool hasColour = false;
    std::array<std::array<float, 3>, kMaxTexCoordSets> texCoords{};
    int32_t texCoordSets = 0;
};

// Where one input's values come from: the accessor of its source, its offset in the index
// tuple and its set.
struct InputSlot {
    const CEl_Accessor* accessor = nullptr;
    int32_t offset = 0;
    int32_t set = 0;
};

// A primitive group is finished by resolve(): the loader's resolve pass, once every number list
// has been read. From then on it is only read, so groups can be extracted side by side. A group
// built by hand reads no corners until it is resolved.
class CEl_Primitive : public CEl_Base {
public:
    explicit CEl_Primitive(int32_t typeId) : CEl_Base(typeId) {}
    bool setAttribute(const char* name, const char* value) override;
    // Takes the index lists out of the children (on the first run only; resolve may run twice),
    // sets up the input slots and the index stride and makes
    // the triangle list. Needs its inputs and their sources resolved: the registry resolves
    // groups after every other element. Everything but the taken lists is derived anew, so a
    // second run gives the same group. False when the group makes no triangle.
    bool resolve(CElementRegistry* registry) override;
    // Groups read their inputs' resolved sources, so they resolve after everything else; being
    // independent, they do so side by side. The work is the triangle count the group claims.
    uint64_t resolvesLastSideBySide() const override { return 1 + uint64_t(std::max(count_, 0)); }

    // Fills `out` for triangle corner `corner` (0 .. 3 x triangleCount - 1). False when the
    // corner is out of range or it has no position value.
    bool fetchCorner(int64_t corner, PrimitiveVertex& out) const;
    // Raw index into the position source for the corner, -1 when out of range.
    int32_t positionIndex(int64_t corner) const;
    // The source index each slot reads for the corner, in `kCornerSlotCount` entries: position,
    // normal, colour, then texture-coordinate sets 0..7; -1 where the corner's tuple has none
    // (a -1 reads no value, like a missing one). Two corners of a group with equal indices read
    // equal values. False when the corner is out of range.
    bool cornerSlotIndices(int64_t corner, int32_t* out) const;

    const char* material() const { return material_ ? material_->c_str() : nullptr; }
    int32_t count() const { return count_; }
    int32_t inputCount() const { return inputCount_; }
    int32_t indexStride() const { return indexStride_; }
    // Triangles the index lists hold, never more than they can supply whatever `count` says.
    int64_t triangleCount() const { return triangleCount_; }
    int32_t texCoordSlotCount() const { return texCoordSlotCount_; }
    // The group had more texture-coordinate inputs than a mesh can hold; the extra ones are left out.
    bool droppedTexCoordSets() const { return droppedTexCoordSets_; }
    const InputSlot& positionSlot() const { return position_; }
    const InputSlot& normalSlot() const { return normal_; }
    const InputSlot& colourSlot() const { return colour_; }
    const InputSlot& texCoordSlot(int i) const { return texCoords_[static_cast<size_t>(i)]; }

protected:
    // Takes the index lists of the children not yet taken; needs the index stride.
    virtual void takeIndexLists() = 0;
    // Makes the triangle list from the taken lists and the slots and sets triangleCount_;
    // runs with a non-zero stride only.
    virtual void makeTriangles() = 0;
    // Index tuple of a corner: the index list it lives in and the tuple number; false when the
    // corner has none.
    virtual bool cornerTuple(int64_t corner, const std::vector<int32_t>*& list, int64_t& tuple) const = 0;
    // The index of `slot` in the corner's tuple; nullopt beyond the index list.
    std::optional<int32_t> slotIndex(int64_t corner, const InputSlot& slot) const;
    // The index of `slot` in tuple `tuple` of `list`; nullopt beyond the list.
    std::optional<int32_t> tupleIndex(const std::vector<int32_t>& list, int64_t tuple, const InputSlot& slot) const;

    // Takes the index list of the `p` child met last, once.
    void takeIndices();

    // Appends to `triangles` the corner numbers (0 = tuple `first`), 3 per triangle, of the
    // polygon held by `count` tuples of `list` from tuple `first`, with holes from the corner
    // numbers in `holeStarts` on. Needs the input slots set up. A polygon that the fan around
    // its first corner covers, or whose corners do not all read a position, keeps that fan.
    // `points` is scratch space.
    void polygonTriangles(const std::vector<int32_t>& list, int64_t first, int64_t count,
                          std::span<const uint32_t> holeStarts, std::vector<uint32_t>& triangles,
                          std::vector<std::array<float, 3>>& points) const;

    std::optional<std::string> material_;
    CEl_Base* indexChild_ = nullptr;  // the p child whose list is not yet taken, owned by the registry
    std::vector<int32_t> indices_;
    bool hasIndices_ = false;
    int32_t count_ = 0;
    int32_t inputCount_ = 0;
    int32_t indexStride_ = 0;
    InputSlot position_;
    InputSlot normal_;
    std::array<InputSlot, kMaxTexCoordSets> texCoords_{};
    InputSlot colour_;
    int32_t texCoordSlotCount_ = 0;
    bool droppedTexCoordSets_ = false;
    int64_t triangleCount_ = 0;

private:
    // Sets up the slots and the stride from the input children.
    void slotInputs();
    void slotInput(const class CEl_Input& input, int32_t offset);
};

class CEl_Triangles : public CEl_Primitive {
public:
    CEl_Triangles() : CEl_Primitive(TypeTriangles) {}
    bool addChild(CEl_Base* child) override;

protected:
    void takeIndexLists() override;
    void makeTriangles() override;
    bool cornerTuple(int64_t corner, const std::vector<int32_t>*& list, int64_t& tuple) const override;
};

class CEl_Polylist : public CEl_Primitive {
public:
    CEl_Polylist() : CEl_Primitive(TypePolylist) {}
    bool addChild(CEl_Base* child) override;
    const std::vector<int32_t>& vcount() const { return vcount_; }

protected:
    void takeIndexLists() override;
    void makeTriangles() override;
    bool cornerTuple(int64_t corner, const std::vector<int32_t>*& list, int64_t& tuple) const override;

private:
    std::vector<int32_t> vcount_;
    bool hasVcount_ = false;
    std::vector<int64_t> triangleList_;  // corner ordinals within p, 3 per triangle
};

class CEl_Polygons : public CEl_Primitive {
public:
    CEl_Polygons() : CEl_Primitive(TypePolygons) {}
    bool addChild(CEl_Base* child) override;

protected:
    void takeIndexLists() override;
    void makeTriangles() override;
    bool cornerTuple(int64_t corner, const std::vector<int32_t>*& list, int64_t& tuple) const override;

private:
    struct Corner {
        int64_t ordinal;  // corner within its polygon
        int64_t polygon;
    };
    // The p children in document order, each with the h children that follow it (the holes of
    // a ph, whose own element is transparent).
    struct PolygonChildren {
        CEl_Base* outline = nullptr;
        std::vector<CEl_Base*> holes;
    };
    std::vector<PolygonChildren> polygonChildren_;
    // Per polygon its outline's indices followed by its holes'; holeStarts_ holds, per polygon,
    // the tuple where each hole begins.
    std::vector<std::vector<int32_t>> polygonList_;
    std::vector<std::vector<uint32_t>> holeStarts_;
    std::vector<Corner> corners_;
};
