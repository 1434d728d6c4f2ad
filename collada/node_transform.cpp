#include "collada/node_transform.h"

#include <cmath>

#include "collada/data_source.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

zum::Vector3 vectorAt(const std::vector<float>& v, size_t at) { return {v[at], v[at + 1], v[at + 2]}; }

zum::Matrix rotationMatrix(const std::vector<float>& v) {
    const zum::Vector3 axis = zum::vectorNormalise(vectorAt(v, 0));
    if (axis.x == 0 && axis.y == 0 && axis.z == 0) return zum::matrixIdentity();
    // matrixRotationAxis holds the column-vector form; used with row vectors that turns the
    // other way, so it is built for the opposite angle.
    return zum::matrixRotationAxis(axis, static_cast<float>(-v[3] * kDegreesToRadians));
}

// Rows x, y, z and the eye: the inverse of a camera's view matrix.
zum::Matrix lookAtMatrix(const std::vector<float>& v) {
    const zum::Vector3 eye = vectorAt(v, 0), interest = vectorAt(v, 3), up = vectorAt(v, 6);
    const zum::Vector3 z = zum::vectorNormalise({eye.x - interest.x, eye.y - interest.y, eye.z - interest.z});
    const zum::Vector3 x = zum::vectorNormalise(zum::vectorCross(up, z));
    const zum::Vector3 y = zum::vectorCross(z, x);
    zum::Matrix m = zum::matrixIdentity();
    m[0] = x.x, m[1] = x.y, m[2] = x.z;
    m[4] = y.x, m[5] = y.y, m[6] = y.z;
    m[8] = z.x, m[9] = z.y, m[10] = z.z;
    m[12] = eye.x, m[13] = eye.y, m[14] = eye.z;
    return m;
}

// The RenderMan skew: points move along the translation axis b, so that the rotation axis a
// turns by the angle towards b. With a2 the unit part of a perpendicular to b, p' = p +
// alpha (a2 . p) b.
zum::Matrix skewMatrix(const std::vector<float>& v) {
    const double angle = v[0] * kDegreesToRadians;
    const zum::Vector3 a = vectorAt(v, 1);
    const zum::Vector3 b = zum::vectorNormalise(vectorAt(v, 4));
    const float along = zum::vectorDot(a, b);
    const zum::Vector3 a2 = zum::vectorNormalise({a.x - b.x * along, a.y - b.y * along, a.z - b.z * along});
    const double an1 = zum::vectorDot(a, a2), an2 = along;
    const double rx = an1 * std::cos(angle) - an2 * std::sin(angle);
    const double ry = an1 * std::sin(angle) + an2 * std::cos(angle);
    // An angle at or past the one between the axes has no shear to stand for.
    if (rx <= 0 || an1 == 0) return zum::matrixIdentity();
    const auto alpha = static_cast<float>(ry / rx - an2 / an1);
    zum::Matrix m = zum::matrixIdentity();
    const float a2v[3] = {a2.x, a2.y, a2.z}, bv[3] = {b.x, b.y, b.z};
    // Row vectors: p'_j = p_j + alpha (sum_i p_i a2_i) b_j, so m(i, j) += alpha a2_i b_j.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[4 * i + j] += alpha * a2v[i] * bv[j];
    return m;
}

// A matrix element keeps its translation, rotation and scale; shear and stretch rotation have
// no place in a node record's transform. Keeping the decomposed quaternion reproduces the
// rotation exactly, which an Euler-angle round trip would only approximate.
zum::Matrix rebuiltMatrix(const float* values) {
    const zum::AffineParts parts = zum::decomposeAffine(matrixFromColladaValues(values));
    zum::Matrix out = zum::matrixScaling(parts.scale.x, parts.scale.y, parts.scale.z);
    out = zum::matrixMultiply(out, zum::quaternionToMatrix(parts.rotation));
    return zum::matrixMultiply(out, zum::matrixTranslation(parts.translation.x, parts.translation.y, parts.translation.z));
}

}  // namespace

size_t transformValueCount(TransformElementKind kind) {
    switch (kind) {
        case TransformElementKind::Translate:
        case TransformElementKind::Scale: return 3;
        case TransformElementKind::Rotate: return 4;
        case TransformElementKind::Matrix: return 16;
        case TransformElementKind::LookAt: return 9;
        case TransformElementKind::Skew: return 7;
    }
    return 0;
}

zum::Matrix transformElementMatrix(const TransformElement& element, bool keepShear) {
    const std::vector<float>& v = element.values;
    if (v.size() < transformValueCount(element.kind)) return zum::matrixIdentity();
    switch (element.kind) {
        case TransformElementKind::Translate: return zum::matrixTranslation(v[0], v[1], v[2]);
        case TransformElementKind::Scale: return zum::matrixScaling(v[0], v[1], v[2]);
        case TransformElementKind::Rotate: return rotationMatrix(v);
        case TransformElementKind::Matrix:
            return keepShear ? matrixFromColladaValues(v.data()) : rebuiltMatrix(v.data());
        case TransformElementKind::LookAt: return lookAtMatrix(v);
        case TransformElementKind::Skew: return skewMatrix(v);
    }
    return zum::matrixIdentity();
}

zum::Matrix composeTransformElements(std::span<const TransformElement> elements, bool keepShear) {
    zum::Matrix local = zum::matrixIdentity();
    for (const TransformElement& element : elements)
        local = zum::matrixMultiply(transformElementMatrix(element, keepShear), local);
    return local;
}
