/*
 * Stores the texts and children of parsed elements, then turns text references into links through
 * indexed lookups. Elements take in attributes, text and children while the tree is built, and the
 * registry files them by kind as it takes ownership. Once the tree is complete, resolveAll()
 * passes the registry to the elements, whose resolve() can call find(). The document root sorts
 * its own children into asset, scene and library slots, and two helpers convert vectors and scales
 * to the output axes.
 */
#include "collada/element.h"

#include "collada/text_parse.h"
#include "platform/parallel_for.h"

bool CEl_Base::setAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (equalsNoCase(name, "id")) {
        id_ = value;
    } else if (equalsNoCase(name, "name")) {
        name_ = value;
    } else if (equalsNoCase(name, "sid")) {
        sid_ = value;
    } else {
        return false;
    }
    return true;
}

bool CEl_Base::setText(const char* text) {
    if (!text) return false;
    text_ = text;
    return true;
}

bool CEl_Base::addChild(CEl_Base* child) {
    if (!child) return false;
    appendChild(child);
    return true;
}

bool CEl_Base::resolve(CElementRegistry* registry) { return registry != nullptr; }

// --- Registry ---------------------------------------------------------------------------------

std::vector<CEl_Base*>* CElementRegistry::listFor(int32_t key) {
    switch (key) {
        case TypeNode: return &nodes_;
        case TypeCamera: return &cameras_;
        case TypeGeometry: return &geometries_;
        case TypeLight: return &lights_;
        case TypeMaterial: return &materials_;
        case TypeEffect: return &effects_;
        case TypeVisualScene: return &visualScenes_;
        case TypeController: return &controllers_;
        case ListSourcesAndVertices: return &sources_;
        case ListDataArrays: return &dataArrays_;
        default: return &all_;
    }
}

const std::vector<CEl_Base*>& CElementRegistry::list(int32_t key) const {
    return *const_cast<CElementRegistry*>(this)->listFor(key);
}

// The returned pointer stays valid as owned_ grows, because reallocation moves the unique_ptrs and
// not the elements.
CEl_Base* CElementRegistry::add(std::unique_ptr<CEl_Base> element) {
    if (!element) return nullptr;
    CEl_Base* raw = element.get();
    // An index is a snapshot of list positions and texts, so one built earlier would miss the new
    // element.
    indexes_.clear();
    owned_.push_back(std::move(element));
    all_.push_back(raw);
    int32_t key = raw->typeId();
    if (key == TypeSource || key == TypeVertices) {
        // The range test relies on the array type ids staying adjacent, from 40 to 44.
        key = ListSourcesAndVertices;
    } else if (key >= TypeIdrefArray && key <= TypeFloatArray) {
        key = ListDataArrays;
    }
    std::vector<CEl_Base*>* kindList = listFor(key);
    // listFor() falls back to all_ for a kind without its own list, such as an image (63). Without
    // this test such an element would be entered twice.
    if (kindList != &all_) kindList->push_back(raw);
    return raw;
}

// Indexes are keyed by the list's address and built on the first lookup in that list. An id, name
// or sid set after that is not found until add() clears the indexes.
const CElementRegistry::ListIndex& CElementRegistry::indexFor(const std::vector<CEl_Base*>& list) const {
    auto found = indexes_.find(&list);
    if (found != indexes_.end()) return found->second;
    ListIndex& index = indexes_[&list];
    for (size_t i = 0; i < list.size(); ++i) {
        // emplace keeps the first position for a repeated text.
        if (const char* id = list[i]->getId()) index.ids.emplace(id, i);
        if (const char* name = list[i]->getName()) index.names.emplace(name, i);
        if (const char* sid = list[i]->getSid()) index.sids.emplace(sid, i);
    }
    return index;
}

CEl_Base* CElementRegistry::find(const char* url, uint32_t matchFlags, int32_t listKey) const {
    if (!url) return nullptr;
    // Only one '#' is dropped, so "##a" looks for "#a".
    if (*url == '#') ++url;
    const std::vector<CEl_Base*>& elements = list(listKey);
    if (elements.empty()) return nullptr;
    const ListIndex& index = indexFor(elements);
    // The earliest element matching any asked text wins, as in a walk of the list.
    size_t best = elements.size();
    const std::string key(url);
    auto consider = [&](const std::unordered_map<std::string, size_t>& map) {
        auto at = map.find(key);
        if (at != map.end() && at->second < best) best = at->second;
    };
    if (matchFlags & MatchId) consider(index.ids);
    if (matchFlags & MatchName) consider(index.names);
    if (matchFlags & MatchSid) consider(index.sids);
    return best < elements.size() ? elements[best] : nullptr;
}

void CElementRegistry::resolveAll() {
    std::vector<CEl_Base*> last;
    uint64_t lastWork = 0;
    // Index loop: resolve never adds elements, but keep it robust if one ever did.
    for (size_t i = 0; i < all_.size(); ++i) {
        // Deferred elements wait until the loop ends, so links made by elements created after them
        // are ready too.
        if (const uint64_t work = all_[i]->resolvesLastSideBySide()) {
            last.push_back(all_[i]);
            lastWork += work;
        } else {
            all_[i]->resolve(this);
        }
    }
    // Each touches only itself and reads links that no longer change.
    parallelFor(last.size(), lastWork, [&](size_t i) { last[i]->resolve(this); });
}

// --- Document root ----------------------------------------------------------------------------

namespace {

// A kind's position here is its slot in libraries_, so both must keep the same length.
constexpr int32_t kLibraryKinds[10] = {
    TypeLibraryVisualScenes, TypeLibraryMaterials, TypeLibraryGeometries, TypeLibraryLights,
    TypeLibraryImages,       TypeLibraryEffects,   TypeLibraryCameras,    TypeLibraryAnimations,
    TypeLibraryControllers,  TypeLibraryNodes,
};

// libraries() returns a reference, so the empty result needs an object that outlives the call.
const std::vector<CEl_Base*> kNoLibraries;

}  // namespace

int CEl_Collada::libraryIndex(int32_t typeId) {
    for (int i = 0; i < 10; ++i) {
        if (kLibraryKinds[i] == typeId) return i;
    }
    return -1;
}

bool CEl_Collada::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "version")) {
        version_ = value;
        return true;
    }
    return false;
}

// Accepted children go only into these slots, so the root's generic children() list stays empty.
bool CEl_Collada::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeAsset) {
        asset_ = child;
        return true;
    }
    if (child->typeId() == TypeScene) {
        scene_ = child;
        return true;
    }
    int index = libraryIndex(child->typeId());
    if (index < 0) return false;
    libraries_[index].push_back(child);
    return true;
}

CEl_Base* CEl_Collada::library(int32_t typeId) const {
    const std::vector<CEl_Base*>& list = libraries(typeId);
    return list.empty() ? nullptr : list.front();
}

const std::vector<CEl_Base*>& CEl_Collada::libraries(int32_t typeId) const {
    int index = libraryIndex(typeId);
    return index < 0 ? kNoLibraries : libraries_[index];
}

// Both conversions are pure rotations, so handedness is kept: (1, 2, 3) becomes (1, 3, -2) from Z
// up and (-2, 1, 3) from X up.
std::array<float, 3> toOutputAxes(const std::array<float, 3>& v, int32_t upAxisState) {
    if (upAxisState == kUpAxisZ) return {v[0], v[2], -v[1]};
    if (upAxisState == kUpAxisX) return {-v[1], v[0], v[2]};
    return v;
}

// Factors only swap places, since a negated one would mirror the object: (2, 3, 4) becomes (2, 4,
// 3) from Z up and (3, 2, 4) from X up.
std::array<float, 3> toOutputScale(const std::array<float, 3>& s, int32_t upAxisState) {
    if (upAxisState == kUpAxisZ) return {s[0], s[2], s[1]};
    if (upAxisState == kUpAxisX) return {s[1], s[0], s[2]};
    return s;
}
