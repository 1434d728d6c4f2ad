/*
 * Turns the index lists of triangles, polylist and polygons groups into one numbering of triangle
 * corners and reads the vertex data behind each corner. resolve() runs the steps in a fixed order:
 * slotInputs() picks the accessors and sets indexStride_, takeIndexLists() brings in the numbers,
 * and makeTriangles() sets triangleCount_, dividing by the stride. After that, corners run from 0
 * to 3 * triangleCount_ - 1. Each group class maps a corner to an index tuple in cornerTuple(),
 * and a slot's offset within that tuple gives the index to pass to its accessor.
 */
#include "collada/geometry.h"

#include <algorithm>
#include <set>

#include "collada/text_parse.h"
#include "scenelib/polygon_triangulation.h"

bool CEl_Geometry::addChild(CEl_Base* child) {
    if (!child) return false;
    switch (child->typeId()) {
        case TypeTriangles: ++triangles_; break;
        case TypePolylist: ++polylists_; break;
        case TypePolygons: ++polygons_; break;
        case TypeSource:
        // Sources and vertices are kept without being counted as primitive groups. Types not named
        // here are refused and not appended.
        case TypeVertices: appendChild(child); return true;
        default: return false;
    }
    ++primitiveCount_;
    appendChild(child);
    return true;
}

std::vector<CEl_Primitive*> CEl_Geometry::primitives() const {
    std::vector<CEl_Primitive*> groups;
    for (CEl_Base* child : children()) {
        int32_t type = child->typeId();
        if (type == TypeTriangles || type == TypePolylist || type == TypePolygons) {
            groups.push_back(static_cast<CEl_Primitive*>(child));
        }
    }
    return groups;
}

// --- Primitive groups -------------------------------------------------------------------------

bool CEl_Primitive::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "count")) {
        // In this file just CEl_Triangles uses the count, and only as an upper limit; the other
        // groups derive theirs from the index lists.
        count_ = parseLeadingInt(value);
    } else if (equalsNoCase(name, "material")) {
        material_ = value;
    } else {
        return false;
    }
    return true;
}

// A second position, normal or colour input replaces the first, while texture coordinates take the
// next free slot in document order, whatever their set number.
void CEl_Primitive::slotInput(const CEl_Input& input, int32_t offset) {
    InputSlot* slot = nullptr;
    switch (input.semantic()) {
        case SemanticPosition: slot = &position_; break;
        case SemanticNormal: slot = &normal_; break;
        case SemanticColor: slot = &colour_; break;
        case SemanticTexCoord:
            if (texCoordSlotCount_ >= kMaxTexCoordSets) {
                droppedTexCoordSets_ = true;
                return;
            }
            slot = &texCoords_[static_cast<size_t>(texCoordSlotCount_)];
            break;
        default: return;
    }
    // Only inputs whose source resolved to a `source` element fill a slot.
    const CEl_Accessor* accessor = input.accessor();
    if (!accessor) return;
    // Counted only once the accessor is known, so the used slots have no gaps: if the first of
    // three sets does not resolve, the other two fill slots 0 and 1.
    if (input.semantic() == SemanticTexCoord) ++texCoordSlotCount_;
    *slot = InputSlot{accessor, offset, input.set()};
}

// Clears all slots first, so that resolving again does not add the texture coordinate sets a
// second time.
void CEl_Primitive::slotInputs() {
    inputCount_ = 0;
    position_ = normal_ = colour_ = InputSlot{};
    texCoords_.fill(InputSlot{});
    texCoordSlotCount_ = 0;
    droppedTexCoordSets_ = false;
    std::set<int32_t> offsets;
    for (const CEl_Base* child : children()) {
        if (child->typeId() != TypeInput) continue;
        const auto& input = *static_cast<const CEl_Input*>(child);
        ++inputCount_;
        // Each input's offset is noted before its semantic is looked at, because an input nobody
        // reads still takes up a place in every tuple.
        offsets.insert(input.offset());
        if (input.semantic() == SemanticVertex) {
            // The inputs of the referenced vertices element take the VERTEX input's offset.
            // Nested VERTEX inputs are not followed, so a vertices element cannot loop.
            const CEl_Base* vertices = input.resolvedSource();
            if (!vertices || vertices->typeId() != TypeVertices) continue;
            for (const CEl_Base* inner : vertices->children()) {
                if (inner->typeId() != TypeInput) continue;
                const auto& innerInput = *static_cast<const CEl_Input*>(inner);
                if (innerInput.semantic() != SemanticVertex) slotInput(innerInput, input.offset());
            }
        } else {
            slotInput(input, input.offset());
        }
    }
    // Inputs with the same offset share one index: offsets 0, 1 and 1 give a stride of 2.
    indexStride_ = static_cast<int32_t>(offsets.size());
}

// Returns true only if the group has at least one triangle. A group without inputs has a stride of
// 0 and must skip makeTriangles(), which divides by it.
bool CEl_Primitive::resolve(CElementRegistry* registry) {
    if (!registry) return false;
    slotInputs();
    takeIndexLists();
    triangleCount_ = 0;
    if (indexStride_ > 0) makeTriangles();
    return triangleCount_ > 0;
}

void CEl_Primitive::takeIndices() {
    if (indexChild_) indices_ = takeIndexList(*indexChild_);
    // Forgetting the child makes this a one-time step: when resolve() runs again, the indices
    // already taken stay as they are.
    indexChild_ = nullptr;
}

std::optional<int32_t> CEl_Primitive::slotIndex(int64_t corner, const InputSlot& slot) const {
    const std::vector<int32_t>* list = nullptr;
    int64_t tuple = 0;
    if (!cornerTuple(corner, list, tuple) || !list) return std::nullopt;
    return tupleIndex(*list, tuple, slot);
}

std::optional<int32_t> CEl_Primitive::tupleIndex(const std::vector<int32_t>& list, int64_t tuple,
                                                 const InputSlot& slot) const {
    // With a stride of 2, tuple 5 and offset 1 lead to entry 11. The product is formed in 64 bits,
    // and a place outside the list gives no index instead of a read past its end.
    const int64_t at = tuple * indexStride_ + slot.offset;
    if (at < 0 || at >= static_cast<int64_t>(list.size())) return std::nullopt;
    return list[static_cast<size_t>(at)];
}

namespace {

// Reads up to `maxValues` values of record `index` of a slot; 0 without an accessor or index.
int readSlot(const InputSlot& slot, const std::optional<int32_t>& index, float* out, int maxValues) {
    if (!slot.accessor || !index) return 0;
    // May deliver fewer values than asked for; the rest of out keeps what the caller put there,
    // such as a third texture coordinate of 0.
    return slot.accessor->fetch(*index, out, maxValues);
}

}  // namespace

bool CEl_Primitive::fetchCorner(int64_t corner, PrimitiveVertex& out) const {
    // Valid only after resolve(), as triangleCount_ is the limit. On failure out may be partly
    // reset, so callers must go by the return value.
    if (corner < 0 || corner >= 3 * triangleCount_) return false;
    // Field by field: this runs for every corner, and a whole-object reset compiles to a
    // slow block fill.
    out.position = {0, 0, 0};
    out.hasPosition = false;
    out.normal = {0, 1, 0};
    out.hasNormal = false;
    out.colour = {0, 0, 0, 1};
    out.hasColour = false;
    for (std::array<float, 3>& uvw : out.texCoords) uvw = {0, 0, 0};
    out.texCoordSets = 0;

    // The corner's tuple is looked up once and shared by every input.
    const std::vector<int32_t>* list = nullptr;
    int64_t tuple = 0;
    if (!cornerTuple(corner, list, tuple) || !list) return false;
    auto indexOf = [&](const InputSlot& slot) { return tupleIndex(*list, tuple, slot); };

    float values[4] = {0, 0, 0, 0};
    int n = readSlot(position_, indexOf(position_), values, 3);
    // The position is the one input a corner cannot do without; the ones below fall back to the
    // defaults set above.
    if (n == 0) return false;
    for (int k = 0; k < n; ++k) out.position[static_cast<size_t>(k)] = values[k];
    out.hasPosition = true;

    if (normal_.accessor) {
        float normal[3] = {0, 0, 0};
        n = readSlot(normal_, indexOf(normal_), normal, 3);
        if (n > 0) {
            out.normal = {normal[0], normal[1], normal[2]};
            out.hasNormal = true;
        }
    }

    if (colour_.accessor) {
        // Alpha starts at 1, so a colour source with three components comes out opaque.
        float colour[4] = {0, 0, 0, 1};
        n = readSlot(colour_, indexOf(colour_), colour, 4);
        if (n > 0) {
            out.colour = {colour[0], colour[1], colour[2], colour[3]};
            out.hasColour = true;
        }
    }

    for (int32_t set = 0; set < texCoordSlotCount_; ++set) {
        const InputSlot& slot = texCoords_[static_cast<size_t>(set)];
        float uvw[3] = {0, 0, 0};
        // Stops at the first set that cannot be read, so texCoordSets counts an unbroken run from
        // set 0 and later sets stay zero.
        if (readSlot(slot, indexOf(slot), uvw, 3) == 0) break;
        out.texCoords[static_cast<size_t>(set)] = {uvw[0], uvw[1], uvw[2]};
        out.texCoordSets = set + 1;
    }
    return true;
}

// Fills out with the position, normal and colour indices, then one for each of kMaxTexCoordSets
// sets; the buffer must hold 3 + kMaxTexCoordSets values. An input that is absent or points
// outside the list gives -1, and unlike in fetchCorner() a missing position is no failure.
bool CEl_Primitive::cornerSlotIndices(int64_t corner, int32_t* out) const {
    // Runs for every corner of a mesh: the plain triangle list skips the virtual call.
    if (corner < 0 || corner >= 3 * triangleCount_) return false;
    const std::vector<int32_t>* list = nullptr;
    int64_t tuple = 0;
    // Must stay in step with CEl_Triangles::cornerTuple(), which returns the same list and number.
    if (typeId() == TypeTriangles) {
        list = &indices_;
        tuple = corner;
    } else if (!cornerTuple(corner, list, tuple) || !list) {
        return false;
    }
    // The tuple's place is found once, each slot is one bounds check.
    const int64_t base = tuple * indexStride_;
    const int64_t size = static_cast<int64_t>(list->size());
    const int32_t* indices = list->data();
    auto indexOf = [&](const InputSlot& slot) -> int32_t {
        if (!slot.accessor) return -1;
        const int64_t at = base + slot.offset;
        return (at >= 0 && at < size) ? indices[at] : -1;
    };
    out[0] = indexOf(position_);
    out[1] = indexOf(normal_);
    out[2] = indexOf(colour_);
    int set = 0;
    for (; set < texCoordSlotCount_; ++set) out[3 + set] = indexOf(texCoords_[static_cast<size_t>(set)]);
    // Unused sets are filled in too, so that no entry is left unset.
    for (; set < kMaxTexCoordSets; ++set) out[3 + set] = -1;
    return true;
}

// Appends corner numbers counted from the polygon's first tuple, so callers add their own base.
// holeStarts counts the same way. points is scratch space that callers pass again for the next
// polygon to reuse its memory.
void CEl_Primitive::polygonTriangles(const std::vector<int32_t>& list, int64_t first, int64_t count,
                                     std::span<const uint32_t> holeStarts, std::vector<uint32_t>& triangles,
                                     std::vector<std::array<float, 3>>& points) const {
    points.clear();
    bool positioned = position_.accessor && count <= static_cast<int64_t>(zum::kMaxPolygonCorners);
    // Ends at the first corner without a position, since the triangulation needs all of them.
    for (int64_t k = 0; k < count && positioned; ++k) {
        float values[3] = {0, 0, 0};
        const std::optional<int32_t> index = tupleIndex(list, first + k, position_);
        positioned = index && position_.accessor->fetch(*index, values, 3) > 0;
        points.push_back({values[0], values[1], values[2]});
    }
    if (positioned) {
        zum::triangulatePolygon(points, holeStarts, triangles);
        return;
    }
    // Without positions there is nothing to measure; such a polygon's corners do not extract
    // anyway.
    const int64_t outline = holeStarts.empty() ? count : std::min<int64_t>(holeStarts[0], count);
    // A fan around corner 0 of the outline alone, leaving holes out: five corners give 0 1 2, 0 2
    // 3 and 0 3 4.
    for (int64_t k = 1; k + 1 < outline; ++k) {
        triangles.push_back(0);
        triangles.push_back(static_cast<uint32_t>(k));
        triangles.push_back(static_cast<uint32_t>(k + 1));
    }
}

// Gives -1 for a corner out of range as well as for one without a position index.
int32_t CEl_Primitive::positionIndex(int64_t corner) const {
    if (corner < 0 || corner >= 3 * triangleCount_) return -1;
    return slotIndex(corner, position_).value_or(-1);
}

// --- triangles --------------------------------------------------------------------------------

bool CEl_Triangles::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeP) {
        // A further index list replaces this one, as only the last is remembered for
        // takeIndices().
        indexChild_ = child;
        hasIndices_ = true;
    } else if (child->typeId() != TypeInput) {
        return false;
    }
    appendChild(child);
    return true;
}

void CEl_Triangles::takeIndexLists() { takeIndices(); }

void CEl_Triangles::makeTriangles() {
    if (!hasIndices_) return;
    // The count attribute may promise more triangles than the index list holds; only those
    // the list can supply exist.
    const int64_t tuples = static_cast<int64_t>(indices_.size()) / indexStride_;
    // With 45 indices and a stride of 2 there are 22 whole tuples, enough for 7 triangles, so a
    // count of 10 becomes 7. A negative count gives 0.
    triangleCount_ = std::max<int64_t>(0, std::min<int64_t>(count_, tuples / 3));
}

bool CEl_Triangles::cornerTuple(int64_t corner, const std::vector<int32_t>*& list, int64_t& tuple) const {
    // Corners and tuples coincide in a plain triangle list. The corner is not checked here;
    // callers compare it with triangleCount_ or check the resulting place in the list.
    list = &indices_;
    tuple = corner;
    return true;
}

// --- polylist ---------------------------------------------------------------------------------

bool CEl_Polylist::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeP) {
        indexChild_ = child;
        hasIndices_ = true;
    } else if (child->typeId() == TypeVCount) {
        // Read as soon as the child is added, unlike the indices, which wait for takeIndexLists();
        // the child must therefore hold its numbers by now.
        vcount_ = takeIndexList(*child);
        hasVcount_ = true;
    } else if (child->typeId() != TypeInput) {
        return false;
    }
    appendChild(child);
    return true;
}

void CEl_Polylist::takeIndexLists() { takeIndices(); }

void CEl_Polylist::makeTriangles() {
    triangleList_.clear();
    if (!hasIndices_ || !hasVcount_) return;
    // vcount comes from the file: a polygon of fewer than 3 corners makes no triangle, and the
    // list ends where the corners run past the index list, so no triangle refers outside it
    // and its size is bounded by the file.
    const int64_t tuples = static_cast<int64_t>(indices_.size()) / indexStride_;
    // A simple polygon makes corners - 2 triangles: room for those up front spares the copies
    // of a growing list.
    int64_t expected = 0;
    int64_t covered = 0;
    for (int32_t corners : vcount_) {
        // Ends on the same condition as the loop below, so the reserved size covers just the
        // polygons that loop will reach. Counts of 4, 3 and 2 over 9 tuples reserve 6 + 3 + 0
        // entries.
        if (corners < 0 || covered + corners > tuples) break;
        if (corners >= 3) expected += 3 * (static_cast<int64_t>(corners) - 2);
        covered += corners;
    }
    triangleList_.reserve(static_cast<size_t>(expected));
    int64_t base = 0;
    std::vector<uint32_t> triangles;
    std::vector<std::array<float, 3>> points;
    for (int32_t corners : vcount_) {
        if (corners < 0 || base + corners > tuples) break;
        // A triangle needs no triangulation and keeps its corners in file order.
        if (corners == 3) {
            triangleList_.insert(triangleList_.end(), {base, base + 1, base + 2});
        } else if (corners > 3) {
            triangles.clear();
            polygonTriangles(indices_, base, corners, {}, triangles, points);
            // The numbers are relative to the polygon: with a base of 3, corners 0 1 2 become
            // tuples 3 4 5.
            for (uint32_t k : triangles) triangleList_.push_back(base + k);
        }
        // Polygons of fewer than 3 corners advance the base too, because their tuples still occupy
        // the index list; otherwise the polygons after them would read the wrong ones.
        base += corners;
    }
    triangleCount_ = static_cast<int64_t>(triangleList_.size() / 3);
}

bool CEl_Polylist::cornerTuple(int64_t corner, const std::vector<int32_t>*& list, int64_t& tuple) const {
    // Checks against triangleList_ itself, so the look-up below holds for any corner passed in.
    if (corner < 0 || corner >= static_cast<int64_t>(triangleList_.size())) return false;
    list = &indices_;
    tuple = triangleList_[static_cast<size_t>(corner)];
    return true;
}

// --- polygons ---------------------------------------------------------------------------------

bool CEl_Polygons::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeP) {
        // Outlines and holes are not appended as children. Only their pointers are kept, so the
        // elements must live until takeIndexLists() has read them.
        polygonChildren_.push_back({child, {}});
        return true;
    }
    if (child->typeId() == TypeHole) {
        // A hole belongs to the outline added last, so one that comes before any outline is
        // refused.
        if (polygonChildren_.empty()) return false;
        polygonChildren_.back().holes.push_back(child);
        return true;
    }
    if (child->typeId() != TypeInput) return false;
    appendChild(child);
    return true;
}

void CEl_Polygons::takeIndexLists() {
    for (const PolygonChildren& children : polygonChildren_) {
        polygonList_.push_back(takeIndexList(*children.outline));
        // Added for each outline, with or without holes, so that polygonList_ and holeStarts_
        // share one index in makeTriangles().
        holeStarts_.emplace_back();
        if (children.holes.empty() || indexStride_ == 0) continue;
        // Holes follow the outline in the same list, each from a whole tuple on.
        std::vector<int32_t>& list = polygonList_.back();
        const auto stride = static_cast<size_t>(indexStride_);
        for (CEl_Base* hole : children.holes) {
            // Cuts off an incomplete tuple, so that the next hole starts on a tuple boundary: with
            // a stride of 2, nine outline numbers shrink to eight and the hole starts at tuple 4.
            list.resize(list.size() / stride * stride);
            const uint64_t start = list.size() / stride;
            // Past this size polygonTriangles() does not triangulate anyway, so the remaining
            // holes are left out.
            if (start >= zum::kMaxPolygonCorners) break;
            holeStarts_.back().push_back(static_cast<uint32_t>(start));
            const std::vector<int32_t> indices = takeIndexList(*hole);
            list.insert(list.end(), indices.begin(), indices.end());
        }
        list.resize(list.size() / stride * stride);
    }
    // The lists are taken once; keeping the children would append every polygon again on another
    // resolve().
    polygonChildren_.clear();
}

void CEl_Polygons::makeTriangles() {
    corners_.clear();
    std::vector<uint32_t> triangles;
    std::vector<std::array<float, 3>> points;
    for (size_t j = 0; j < polygonList_.size(); ++j) {
        const int64_t n = static_cast<int64_t>(polygonList_[j].size()) / indexStride_;
        const auto polygon = static_cast<int64_t>(j);
        // Three tuples make a plain triangle only if none of them belongs to a hole, as n counts
        // outline and hole corners together.
        if (n == 3 && holeStarts_[j].empty()) {
            corners_.insert(corners_.end(), {{0, polygon}, {1, polygon}, {2, polygon}});
            continue;
        }
        if (n < 3) continue;
        triangles.clear();
        polygonTriangles(polygonList_[j], 0, n, holeStarts_[j], triangles, points);
        // k may point at a hole's corner as well, since the holes follow the outline in the same
        // list.
        for (uint32_t k : triangles) corners_.push_back({k, polygon});
    }
    triangleCount_ = static_cast<int64_t>(corners_.size() / 3);
}

bool CEl_Polygons::cornerTuple(int64_t corner, const std::vector<int32_t>*& list, int64_t& tuple) const {
    if (corner < 0 || corner >= static_cast<int64_t>(corners_.size())) return false;
    // A corner stores its polygon besides its tuple number because each polygon has its own index
    // list, with tuples counted from 0.
    const Corner& c = corners_[static_cast<size_t>(corner)];
    list = &polygonList_[static_cast<size_t>(c.polygon)];
    tuple = c.ordinal;
    return true;
}
