// A node's transform elements as written (translate, rotate, scale, matrix, lookat, skew) and
// the matrices they stand for. Animation replaces element values and composes them again, so
// the elements are kept with their sids rather than only as one product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scenelib/math.h"

enum class TransformElementKind : int32_t { Translate, Rotate, Scale, Matrix, LookAt, Skew };

struct TransformElement {
    TransformElementKind kind = TransformElementKind::Translate;
    std::string sid;            // empty when the element has none
    std::vector<float> values;  // exactly transformValueCount(kind) values, as written
};

// Values an element of the kind carries: translate and scale 3, rotate 4 (axis, then degrees),
// matrix 16 (row by row, for column vectors), lookat 9 (eye, interest, up), skew 7 (degrees,
// rotation axis, translation axis).
size_t transformValueCount(TransformElementKind kind);

// The element's matrix in the program's row-vector convention (p' = p x M), with the meaning
// the document gives it for column vectors: a positive rotate angle turns counter-clockwise
// seen from the axis tip, lookat places the node at the eye looking down its -Z at the
// interest point, skew shears along the translation axis, and a matrix keeps its translation,
// rotation and scale (shear and stretch rotation are dropped unless `keepShear`). A zero rotation axis gives the
// identity.
zum::Matrix transformElementMatrix(const TransformElement& element, bool keepShear = false);

// A node's local matrix: the elements in document order, the last written applying first to
// the geometry (M = T1 . T2 ... Tn for column vectors, so Tn x ... x T1 here). `keepShear`
// keeps matrix elements whole.
zum::Matrix composeTransformElements(std::span<const TransformElement> elements, bool keepShear = false);
