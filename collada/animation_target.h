// Where an animation channel writes: its target address ("nodeId/sid.X", "nodeId/sid(3)",
// "nodeId/sid(1)(2)", "nodeId/sid1/sid2.ANGLE") parsed, and resolved to the transform element
// of a node and the element's values it drives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collada/node_transform.h"

class CElementRegistry;
class CEl_Node;

// The member part of an address after the last sid.
struct TargetSelector {
    enum class Kind { Whole, Member, Angle, Index, RowColumn };
    Kind kind = Kind::Whole;
    size_t index = 0;   // Member: 0..3 (X Y Z W, R G B A, U V, S T P Q); Index: i; RowColumn: row
    size_t column = 0;  // RowColumn only
};

struct ChannelAddress {
    std::string nodeId;               // before the first '/'
    std::vector<std::string> sidPath;  // at least one: nested node sids, then the element's sid
    TargetSelector selector;
};

// Nullopt for a target without a sid, an empty part or a selector this reader does not know.
std::optional<ChannelAddress> parseChannelTarget(std::string_view target);

// The values of an element that a selector drives: [first, first + count).
struct ValueSlots {
    size_t first = 0;
    size_t count = 0;
};

// Nullopt when the selector names no value of the element: a member or index past its values,
// .ANGLE of anything but a rotate, (i)(j) of anything but a matrix.
std::optional<ValueSlots> selectedValues(TransformElementKind kind, const TargetSelector& selector);

// The node values a channel drives.
struct ChannelBinding {
    CEl_Node* node = nullptr;
    size_t element = 0;  // index into node->transformElements()
    ValueSlots slots;
};

// Finds the node by id, walks nested sids through its descendant nodes, and takes the last sid
// as one of that node's transform elements. Nullopt when any step finds nothing.
std::optional<ChannelBinding> resolveChannelTarget(const CElementRegistry& registry, const ChannelAddress& address);
