/*
 * Builds, combines and inverts 4x4 matrices and does the vector and quaternion arithmetic that
 * goes with them. These are free functions over plain values with no shared state, so calls can
 * come in any order. The matrix builders start from the identity or from zeros and fill in just
 * the elements that differ. Both inverses run determinant3 and then inverseFromDeterminant, and
 * differ only in how they treat a singular matrix. Quaternion products and interpolations pass
 * through quaternionNormalise, so rounding does not build up over long chains.
 */
#include "scenelib/math.h"

#include <cmath>

namespace zum {

Matrix matrixIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix matrixTranslation(float x, float y, float z) {
    Matrix m = matrixIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix matrixScaling(float x, float y, float z) {
    Matrix m{};
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1;
    return m;
}

// With row vectors these signs turn +y towards -z: at a quarter turn (0, 1, 0) becomes (0, 0, -1).
// The Y, Z and axis versions turn the same way round, and so does quaternionToMatrix, so a sign
// changed in one must change in all.
Matrix matrixRotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = matrixIdentity();
    m[5] = c;
    m[6] = -s;
    m[9] = s;
    m[10] = c;
    return m;
}

Matrix matrixRotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = matrixIdentity();
    m[0] = c;
    m[2] = s;
    m[8] = -s;
    m[10] = c;
    return m;
}

Matrix matrixRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = matrixIdentity();
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
    return m;
}

Matrix matrixRotationAxis(Vector3 a, float angle) {
    const float k = std::cos(angle), s = std::sin(angle), u = 1 - k;
    Matrix m = matrixIdentity();
    // For the axis (1, 0, 0) these terms reduce to matrixRotationX: m0 = k + u = 1, m6 = -s, m9 =
    // s. The result is a pure rotation only when the axis has unit length.
    m[0] = k + u * a.x * a.x;
    m[1] = u * a.x * a.y - s * a.z;
    m[2] = u * a.x * a.z + s * a.y;
    m[4] = u * a.x * a.y + s * a.z;
    m[5] = k + u * a.y * a.y;
    m[6] = u * a.y * a.z - s * a.x;
    m[8] = u * a.x * a.z - s * a.y;
    m[9] = u * a.y * a.z + s * a.x;
    m[10] = k + u * a.z * a.z;
    return m;
}

Matrix matrixLookAt(Vector3 eye, Vector3 interest, Vector3 up) {
    const Vector3 z = vectorNormalise({eye.x - interest.x, eye.y - interest.y, eye.z - interest.z});
    // The length of x is the sine of the angle between up and z, and y inherits it: 90 degrees
    // gives unit axes, 30 degrees gives 0.5, and a parallel up gives zero columns.
    const Vector3 x = vectorCross(vectorNormalise(up), z);
    const Vector3 y = vectorCross(z, x);
    Matrix m{};
    m[0] = x.x, m[4] = x.y, m[8] = x.z;
    m[1] = y.x, m[5] = y.y, m[9] = y.z;
    m[2] = z.x, m[6] = z.y, m[10] = z.z;
    // Minus the eye's coordinates along the three axes, so that the eye itself lands on the
    // origin.
    m[12] = -vectorDot(x, eye);
    m[13] = -vectorDot(y, eye);
    m[14] = -vectorDot(z, eye);
    m[15] = 1;
    return m;
}

Matrix matrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
            out[4 * i + j] = sum;
        }
    return out;
}

Matrix matrixTranspose(const Matrix& m) {
    Matrix out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = m[4 * j + i];
    return out;
}

namespace {

// Determinant of the upper 3x3 block with its positive and negative products summed apart, so
// the relative-size test can tell a tiny determinant from cancellation of large terms.
struct Determinant {
    double positive = 0;
    double negative = 0;
    double value() const { return positive + negative; }
};

Determinant determinant3(const Matrix& m) {
    const double products[6] = {
        double(m[0]) * m[5] * m[10], double(m[4]) * m[9] * m[2],  double(m[8]) * m[1] * m[6],
        -double(m[8]) * m[5] * m[2], -double(m[4]) * m[1] * m[10], -double(m[0]) * m[9] * m[6],
    };
    Determinant d;
    // A zero product counts as positive and changes neither sum.
    for (double p : products) (p >= 0 ? d.positive : d.negative) += p;
    return d;
}

Matrix inverseFromDeterminant(const Matrix& in, double det) {
    const double r = 1.0 / det;
    Matrix out{};
    // Cofactors over the determinant, which the caller must have found to be non-zero. Widening to
    // double keeps the products of two floats exact before they are subtracted. m3, m7, m11 and
    // m15 of the input are not read, so it must be affine.
    out[0] = float((double(in[5]) * in[10] - double(in[9]) * in[6]) * r);
    out[4] = float(-(double(in[4]) * in[10] - double(in[8]) * in[6]) * r);
    out[8] = float((double(in[4]) * in[9] - double(in[8]) * in[5]) * r);
    out[1] = float(-(double(in[1]) * in[10] - double(in[9]) * in[2]) * r);
    out[5] = float((double(in[0]) * in[10] - double(in[8]) * in[2]) * r);
    out[9] = float(-(double(in[0]) * in[9] - double(in[8]) * in[1]) * r);
    out[2] = float((double(in[1]) * in[6] - double(in[5]) * in[2]) * r);
    out[6] = float(-(double(in[0]) * in[6] - double(in[4]) * in[2]) * r);
    out[10] = float((double(in[0]) * in[5] - double(in[4]) * in[1]) * r);
    // The inverse translation is -t times the inverted block, so the nine elements above must be
    // filled first. Scaling by 2 with m12 = 6 gives out[0] = 0.5 and out[12] = -3.
    for (int j = 0; j < 3; ++j)
        out[12 + j] = -(in[12] * out[j] + in[13] * out[4 + j] + in[14] * out[8 + j]);
    out[15] = 1;
    return out;
}

}  // namespace

bool matrixInverse(Matrix& out, const Matrix& in) {
    const Determinant d = determinant3(in);
    const double det = d.value();
    // negative is at most 0, so positive - negative is the sum of the magnitudes. Testing det == 0
    // first avoids 0 / 0 for a zero block. The ratio ignores overall scale: a uniform scale of
    // 0.001 has det 1e-9 but ratio 1, and is inverted.
    if (det == 0 || std::fabs(det / (d.positive - d.negative)) < 1e-15) return false;
    out = inverseFromDeterminant(in, det);
    return true;
}

Matrix matrixInverseOrZero(const Matrix& in) {
    const double det = determinant3(in).value();
    if (det == 0) {
        Matrix zero{};
        zero[15] = 1;
        return zero;
    }
    return inverseFromDeterminant(in, det);
}

std::array<float, 4> transformVector4(const std::array<float, 4>& v, const Matrix& m) {
    std::array<float, 4> out{};
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
    return out;
}

Vector3 transformPoint(Vector3 p, const Matrix& m) {
    const auto r = transformVector4({p.x, p.y, p.z, 1}, m);
    // The fourth component is dropped without a divide, which suits affine matrices only.
    return {r[0], r[1], r[2]};
}

Vector3 vectorLerp(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

float vectorDot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 vectorCross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float vectorLength(Vector3 v) { return std::sqrt(vectorDot(v, v)); }

Vector3 vectorNormalise(Vector3 v) {
    const float length = vectorLength(v);
    if (length == 0) return {};  // 1/0 would turn every component into NaN
    const float r = 1 / length;
    return {v.x * r, v.y * r, v.z * r};
}

Quaternion quaternionIdentity() { return {0, 0, 0, 1}; }

Quaternion quaternionNormalise(Quaternion q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0) return q;
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Quaternion quaternionMultiply(Quaternion a, Quaternion b) {
    Quaternion r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    r.z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    // For unit inputs, the matrix of this product equals matrixMultiply of the two matrices in the
    // same order, so a is applied first to row vectors.
    return quaternionNormalise(r);
}

Matrix quaternionToMatrix(Quaternion q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix m{};
    // The diagonal form holds only for a unit quaternion; another length gives a matrix that is
    // not a rotation.
    m[0] = 1 - 2 * y * y - 2 * z * z;
    m[1] = 2 * x * y - 2 * z * w;
    m[2] = 2 * x * z + 2 * y * w;
    m[4] = 2 * x * y + 2 * z * w;
    m[5] = 1 - 2 * x * x - 2 * z * z;
    m[6] = 2 * y * z - 2 * x * w;
    m[8] = 2 * x * z - 2 * y * w;
    m[9] = 2 * y * z + 2 * x * w;
    m[10] = 1 - 2 * x * x - 2 * y * y;
    m[15] = 1;
    return m;
}

Quaternion quaternionSlerp(Quaternion q0, Quaternion q1, float t) {
    if (t < 0 || t > 1) return quaternionIdentity();
    float k = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    if (k < 0) {
        // q and -q stand for the same rotation, so negating one end changes the path but not the
        // end orientation.
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
        k = -k;
    }
    // Rounding can push the dot product of unit quaternions just above 1, where acos returns NaN.
    if (k >= 1) k = 1;
    const float theta = std::acos(k);
    // Equal ends would make sinTheta 0 and the weights below 0 / 0.
    if (theta == 0) return q0;
    const float sinTheta = std::sin(theta);
    // The weights follow the arc: for theta = 60 degrees and t = 0.5 both are 0.5 / 0.866 = 0.577.
    const float a = std::sin(theta * (1 - t)) / sinTheta;
    const float b = std::sin(theta * t) / sinTheta;
    return quaternionNormalise(
        {a * q0.x + b * q1.x, a * q0.y + b * q1.y, a * q0.z + b * q1.z, a * q0.w + b * q1.w});
}

AxisAngle quaternionToAxisAngle(Quaternion q) {
    AxisAngle result;
    // A w a rounding step outside [-1, 1] would make acos and sqrt return NaN.
    const float w = std::fmax(-1.0f, std::fmin(1.0f, q.w));
    result.angle = 2 * std::acos(w);
    float s = std::sqrt(1 - w * w);
    // Near the identity x, y and z vanish along with s, so the axis has no reliable direction.
    // Dividing by 1 keeps it finite but not unit length: w = 1 gives angle 0 and axis (0, 0, 0).
    if (std::fabs(s) < 0.0005f) s = 1;
    result.axis = {q.x / s, q.y / s, q.z / s};
    return result;
}

}  // namespace zum
