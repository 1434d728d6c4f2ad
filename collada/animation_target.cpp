/*
 * Turns a channel's target text into the exact values it drives, in two steps. parseChannelTarget
 * works on the text alone and splits it into a node id, a path of sids and a selector.
 * resolveChannelTarget then finds the node in the registry, walks down the path and picks the
 * transform element named by the last sid. The selector becomes a range of values only there,
 * because what it may pick depends on the element's kind. A step that fails gives nullopt, and no
 * state is kept between calls.
 */
#include "collada/animation_target.h"

#include <charconv>

#include "collada/element.h"
#include "collada/scene_graph.h"
#include "collada/text_parse.h"

namespace {

// Larger indices cannot name a value of any transform element.
constexpr size_t kMaxIndex = 64;

// Member names of the common vector-like types; exporters differ in letter case.
std::optional<TargetSelector> memberSelector(std::string_view name) {
    // Kept apart from the members because it fits only a rotate element, which is not known until
    // the target is resolved.
    if (equalsNoCase(name, "ANGLE")) return TargetSelector{TargetSelector::Kind::Angle};
    struct Member {
        const char* name;
        size_t index;
    };
    // Several names share an index: X, R, U and S all mean value 0. Whether the element has that
    // many values is checked later, in selectedValues.
    static constexpr Member kMembers[] = {{"X", 0}, {"Y", 1}, {"Z", 2}, {"W", 3}, {"R", 0}, {"G", 1}, {"B", 2},
                                          {"A", 3}, {"U", 0}, {"V", 1}, {"S", 0}, {"T", 1}, {"P", 2}, {"Q", 3}};
    for (const Member& member : kMembers)
        if (equalsNoCase(name, member.name)) return TargetSelector{TargetSelector::Kind::Member, member.index};
    return std::nullopt;
}

// "(i)" at the front of `text`: the index, and `text` advanced past it.
std::optional<size_t> takeIndex(std::string_view& text) {
    // The shortest index, "(0)", has three characters.
    if (text.size() < 3 || text.front() != '(') return std::nullopt;
    const size_t close = text.find(')');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    size_t index = 0;
    const char* begin = text.data() + 1;
    const char* end = text.data() + close;
    const auto [stop, error] = std::from_chars(begin, end, index);
    // The number must fill the brackets: from_chars stops at the x in "(1x)", and it accepts
    // neither a minus sign nor a leading space.
    if (error != std::errc() || stop != end || index >= kMaxIndex) return std::nullopt;
    text.remove_prefix(close + 1);
    return index;
}

// Takes nothing, ".name", "(i)" or "(i)(j)". Text left over, such as a third index, makes the
// whole selector invalid.
std::optional<TargetSelector> parseSelector(std::string_view text) {
    if (text.empty()) return TargetSelector{};
    if (text.front() == '.') return memberSelector(text.substr(1));
    const std::optional<size_t> first = takeIndex(text);
    if (!first) return std::nullopt;
    if (text.empty()) return TargetSelector{TargetSelector::Kind::Index, *first};
    const std::optional<size_t> second = takeIndex(text);
    if (!second || !text.empty()) return std::nullopt;
    return TargetSelector{TargetSelector::Kind::RowColumn, *first, *second};
}

// An element may have no sid; the null test must come before the comparison, which would read
// through the pointer.
bool hasSid(const CEl_Base& element, const std::string& sid) {
    const char* own = element.getSid();
    return own && sid == own;
}

// The first descendant node (breadth first, so the nearest) whose sid is `sid`.
CEl_Node* descendantWithSid(CEl_Node& from, const std::string& sid) {
    // The vector serves as the queue and grows during the walk, so it is read by index: an insert
    // may invalidate iterators. `from` itself is not tested.
    std::vector<CEl_Node*> level(from.childNodes().begin(), from.childNodes().end());
    // Each node is visited once: a node has one parent, so the walk ends with the tree.
    for (size_t at = 0; at < level.size(); ++at) {
        CEl_Node* node = level[at];
        if (!node) continue;
        if (hasSid(*node, sid)) return node;
        level.insert(level.end(), node->childNodes().begin(), node->childNodes().end());
    }
    return nullptr;
}

}  // namespace

// "arm/hand/rotateZ.ANGLE" gives the node id "arm", the sids "hand" and "rotateZ" and the angle
// selector. A successful result has at least one sid.
std::optional<ChannelAddress> parseChannelTarget(std::string_view target) {
    const size_t slash = target.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    ChannelAddress address;
    address.nodeId = std::string(target.substr(0, slash));
    std::string_view rest = target.substr(slash + 1);
    // Moves every segment but the last into the path; an empty one, as in "arm//rotateZ", refuses
    // the target.
    for (size_t next = rest.find('/'); next != std::string_view::npos; next = rest.find('/')) {
        if (next == 0) return std::nullopt;
        address.sidPath.emplace_back(rest.substr(0, next));
        rest.remove_prefix(next + 1);
    }
    // Only the last segment is searched for a selector, so a dot in the node id or an earlier sid
    // stays part of the name.
    const size_t selectorStart = rest.find_first_of(".(");
    const std::string_view sid = rest.substr(0, selectorStart);
    if (sid.empty()) return std::nullopt;
    address.sidPath.emplace_back(sid);
    const std::optional<TargetSelector> selector =
        parseSelector(selectorStart == std::string_view::npos ? std::string_view() : rest.substr(selectorStart));
    if (!selector) return std::nullopt;
    address.selector = *selector;
    return address;
}

std::optional<ValueSlots> selectedValues(TransformElementKind kind, const TargetSelector& selector) {
    const size_t count = transformValueCount(kind);
    // A single value, or nullopt when the element's kind has too few.
    auto one = [count](size_t index) -> std::optional<ValueSlots> {
        if (index >= count) return std::nullopt;
        return ValueSlots{index, 1};
    };
    switch (selector.kind) {
        case TargetSelector::Kind::Whole: return ValueSlots{0, count};
        case TargetSelector::Kind::Member:
        case TargetSelector::Kind::Index: return one(selector.index);
        case TargetSelector::Kind::Angle:
            if (kind != TransformElementKind::Rotate) return std::nullopt;
            return one(3);
        case TargetSelector::Kind::RowColumn:
            // Row i, column j of the matrix as written, row by row.
            if (kind != TransformElementKind::Matrix || selector.index >= 4 || selector.column >= 4) return std::nullopt;
            // "(1)(2)" is value 4 x 1 + 2 = 6. Row and column are each limited to 3 above, as
            // "(0)(5)" would otherwise pass for value 5, which is row 1, column 1.
            return one(4 * selector.index + selector.column);
    }
    return std::nullopt;
}

std::optional<ChannelBinding> resolveChannelTarget(const CElementRegistry& registry, const ChannelAddress& address) {
    if (address.sidPath.empty()) return std::nullopt;
    auto* node = dynamic_cast<CEl_Node*>(registry.find(address.nodeId.c_str(), MatchId, TypeNode));
    // The last sid is left out because it names a transform element, not a node. A failed lookup
    // or step leaves `node` null and ends the loop.
    for (size_t i = 0; node && i + 1 < address.sidPath.size(); ++i) node = descendantWithSid(*node, address.sidPath[i]);
    if (!node) return std::nullopt;
    const std::string& sid = address.sidPath.back();
    const std::vector<TransformElement>& elements = node->transformElements();
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].sid != sid) continue;
        const std::optional<ValueSlots> slots = selectedValues(elements[i].kind, address.selector);
        // The first element with the sid decides: if the selector does not fit it, later elements
        // with the same sid are not tried.
        if (!slots) return std::nullopt;
        // The element is given by index, so the caller can apply it to its own copy of the element
        // list.
        return ChannelBinding{node, i, *slots};
    }
    return std::nullopt;
}
