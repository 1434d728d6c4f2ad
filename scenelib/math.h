// The scene library's small linear-algebra kit: 4x4 matrices, 3-vectors and quaternions.
//
// Conventions shared by the whole program:
// - A Matrix is 16 floats m0..m15, row-major, used with row vectors: p' = p x M, so
//   p'_j = x*m_j + y*m_(4+j) + z*m_(8+j) + w*m_(12+j). The translation sits in m12..m14;
//   m3, m7, m11 are 0 and m15 is 1 for every matrix built here.
// - matrixMultiply(A, B) applies A first, then B.
// - Quaternions are stored x, y, z, w; the identity is (0, 0, 0, 1).
#pragma once

#include <array>

namespace zum {

using Matrix = std::array<float, 16>;

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

// --- Matrices ---------------------------------------------------------------------------------

Matrix matrixIdentity();
Matrix matrixTranslation(float x, float y, float z);
Matrix matrixScaling(float x, float y, float z);
// Rotations by an angle in radians (m5 = cos, m6 = -sin, m9 = sin, m10 = cos for X, and so on).
Matrix matrixRotationX(float angle);
Matrix matrixRotationY(float angle);
Matrix matrixRotationZ(float angle);
// Rotation by `angle` radians about `axis` taken exactly as given (not normalised), with
// k = cos, s = sin, u = 1 - k: m0 = k + u*x*x, m1 = u*x*y - s*z, m2 = u*x*z + s*y, and so on.
Matrix matrixRotationAxis(Vector3 axis, float angle);
// View matrix of an eye at `eye` looking at `interest`: z = normalise(eye - interest),
// x = normalise(up) x z (not normalised), y = z x x; columns 0..2 hold x, y, z and the
// translation row is -(x.eye), -(y.eye), -(z.eye).
Matrix matrixLookAt(Vector3 eye, Vector3 interest, Vector3 up);

// A x B: A applied first. Arguments may alias the destination of the caller.
Matrix matrixMultiply(const Matrix& a, const Matrix& b);
Matrix matrixTranspose(const Matrix& m);
// Inverse of an affine matrix. Returns false and leaves `out` untouched when the 3x3 block is
// singular (determinant 0, or |det / (sum of |products|)| < 1e-15). `out` may be `in`.
bool matrixInverse(Matrix& out, const Matrix& in);
// The same inverse, but a matrix whose determinant is exactly 0 yields a zero 3x3 block and
// translation with m15 = 1 (no relative-size test).
Matrix matrixInverseOrZero(const Matrix& in);

// Row vector (x, y, z, w) times m.
std::array<float, 4> transformVector4(const std::array<float, 4>& v, const Matrix& m);
// Point (w = 1) times m, returning x, y, z.
Vector3 transformPoint(Vector3 p, const Matrix& m);

// --- Vectors ----------------------------------------------------------------------------------

Vector3 vectorLerp(Vector3 a, Vector3 b, float t);  // a + (b - a) * t
float vectorDot(Vector3 a, Vector3 b);
Vector3 vectorCross(Vector3 a, Vector3 b);
float vectorLength(Vector3 v);
// Unit vector in the direction of v; a zero-length vector gives the zero vector (never NaN).
Vector3 vectorNormalise(Vector3 v);

// --- Quaternions ------------------------------------------------------------------------------

Quaternion quaternionIdentity();
// Divides by the 4-component length; a zero quaternion is returned unchanged.
Quaternion quaternionNormalise(Quaternion q);
// Hamilton product a.b, normalised.
Quaternion quaternionMultiply(Quaternion a, Quaternion b);
// Rotation matrix of q; applied to row vectors it rotates by the inverse of q, which is how the
// whole program uses it.
Matrix quaternionToMatrix(Quaternion q);
// Spherical interpolation; t outside [0, 1] gives the identity, a negative dot product takes
// the shorter way (slerp towards -q1), equal ends give q0.
Quaternion quaternionSlerp(Quaternion q0, Quaternion q1, float t);

struct AxisAngle {
    Vector3 axis;
    float angle = 0;  // radians
};
// angle = 2 acos(w); axis = (x, y, z) / sqrt(1 - w^2), the divisor replaced by 1 below 0.0005.
AxisAngle quaternionToAxisAngle(Quaternion q);

// --- Affine decomposition ---------------------------------------------------------------------

// Parts of an affine matrix A = S' x R x T (row vectors): `scale` along the axes of
// `stretchRotation`, the rotation, the translation, and `sign` (-1 when A mirrors; the sign is
// already folded into `scale`). Shear is not representable and is lost.
struct AffineParts {
    Vector3 translation;
    Quaternion rotation;         // usable with quaternionToMatrix to rebuild the rotation part
    Quaternion stretchRotation;  // frame of the scale axes; identity for axis-aligned scale
    Vector3 scale;
    float sign = 1;
};
// Affine polar decomposition (Shoemake and Duff, "Matrix animation and polar decomposition").
// Scale x quaternionToMatrix(rotation) x translation rebuilds the matrix when it has no shear
// and axis-aligned scale.
AffineParts decomposeAffine(const Matrix& m);

}  // namespace zum
