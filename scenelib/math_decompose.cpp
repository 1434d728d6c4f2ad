// Affine polar decomposition after Shoemake and Duff, "Matrix animation and polar
// decomposition" (Graphics Interface 1992; Graphics Gems IV): A = T F R U K U^T with the
// polar factor found by the scaled Newton iteration and the stretch by Jacobi rotations.
//
// The published method works with column vectors; our matrices use row vectors, so the input
// is transposed first and the rotations are conjugated on the way out.
#include <array>
#include <cmath>

#include "scenelib/math.h"

namespace zum {

namespace {

using M3 = std::array<std::array<double, 3>, 3>;
using V3 = std::array<double, 3>;

M3 identity3() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

M3 transpose3(const M3& m) {
    M3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

V3 cross3(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot3(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double normInf(const M3& m) {
    double best = 0;
    for (int i = 0; i < 3; ++i) best = std::fmax(best, std::fabs(m[i][0]) + std::fabs(m[i][1]) + std::fabs(m[i][2]));
    return best;
}

double normOne(const M3& m) { return normInf(transpose3(m)); }

// Rows of the transposed adjugate: cofactor rows.
M3 adjointTranspose(const M3& m) { return {cross3(m[1], m[2]), cross3(m[2], m[0]), cross3(m[0], m[1])}; }

// Householder vector that reflects v onto the z axis.
V3 makeReflector(const V3& v) {
    const double s = std::sqrt(dot3(v, v));
    V3 u = {v[0], v[1], v[2] + (v[2] < 0 ? -s : s)};
    const double uu = dot3(u, u);
    if (uu == 0) return {0, 0, 0};
    const double scale = std::sqrt(2 / uu);
    return {u[0] * scale, u[1] * scale, u[2] * scale};
}

void reflectColumns(M3& m, const V3& u) {
    for (int i = 0; i < 3; ++i) {
        const double s = u[0] * m[0][i] + u[1] * m[1][i] + u[2] * m[2][i];
        for (int j = 0; j < 3; ++j) m[j][i] -= u[j] * s;
    }
}

void reflectRows(M3& m, const V3& u) {
    for (int i = 0; i < 3; ++i) {
        const double s = dot3(u, m[i]);
        for (int j = 0; j < 3; ++j) m[i][j] -= u[j] * s;
    }
}

int findMaxColumn(const M3& m) {
    double best = 0;
    int column = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(m[i][j]) > best) {
                best = std::fabs(m[i][j]);
                column = j;
            }
    return column;
}

double determinant(const M3& m) { return dot3(m[0], cross3(m[1], m[2])); }

V3 column(const M3& m, int j) { return {m[0][j], m[1][j], m[2][j]}; }

// Orthogonal factor of a rank-1 (or zero) matrix.
M3 polarRank1(M3 m) {
    M3 q = identity3();
    const int col = findMaxColumn(m);
    if (col < 0) return q;  // zero matrix
    const V3 v1 = makeReflector(column(m, col));
    reflectColumns(m, v1);
    const V3 v2 = makeReflector(m[2]);
    reflectRows(m, v2);
    if (m[2][2] < 0) q[2][2] = -1;
    reflectColumns(q, v1);
    reflectRows(q, v2);
    return q;
}

// Orthogonal factor of a rank-2 matrix, given its transposed adjugate.
M3 polarRank2(M3 m, const M3& adjT) {
    const int col = findMaxColumn(adjT);
    if (col < 0) return polarRank1(m);
    const V3 v1 = makeReflector(column(adjT, col));
    reflectColumns(m, v1);
    const V3 v2 = makeReflector(cross3(m[0], m[1]));
    reflectRows(m, v2);
    const double w = m[0][0], x = m[0][1], y = m[1][0], z = m[1][1];
    M3 q{};
    if (w * z > x * y) {
        double c = z + w, s = y - x;
        const double d = std::sqrt(c * c + s * s);
        c /= d, s /= d;
        q[0][0] = q[1][1] = c;
        q[1][0] = s;
        q[0][1] = -s;
    } else {
        double c = z - w, s = y + x;
        const double d = std::sqrt(c * c + s * s);
        c /= d, s /= d;
        q[1][1] = c;
        q[0][0] = -c;
        q[0][1] = q[1][0] = s;
    }
    q[2][2] = 1;
    reflectColumns(q, v1);
    reflectRows(q, v2);
    return q;
}

struct Polar {
    M3 q;  // orthogonal factor
    M3 s;  // symmetric positive semi-definite factor, m = q s
    double det = 0;
};

Polar polarDecompose(const M3& m) {
    constexpr double kTolerance = 1.0e-6;
    M3 mk = transpose3(m);
    double mOne = normOne(mk), mInf = normInf(mk), det = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        const M3 adjT = adjointTranspose(mk);
        det = dot3(mk[0], adjT[0]);
        if (det == 0) {
            mk = polarRank2(mk, adjT);
            break;
        }
        const double adjOne = normOne(adjT), adjInf = normInf(adjT);
        const double gamma = std::sqrt(std::sqrt((adjOne * adjInf) / (mOne * mInf)) / std::fabs(det));
        const double g1 = gamma * 0.5, g2 = 0.5 / (gamma * det);
        M3 ek = mk;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                mk[i][j] = g1 * mk[i][j] + g2 * adjT[i][j];
                ek[i][j] -= mk[i][j];
            }
        const double eOne = normOne(ek);
        mOne = normOne(mk);
        mInf = normInf(mk);
        if (!(eOne > mOne * kTolerance)) break;
    }
    Polar result;
    result.q = transpose3(mk);
    result.det = det;
    // s = q^T m, symmetrised.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += mk[i][k] * m[k][j];
            result.s[i][j] = sum;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) result.s[i][j] = result.s[j][i] = 0.5 * (result.s[i][j] + result.s[j][i]);
    return result;
}

// Eigenvalues (returned) and eigenvectors (columns of u) of a symmetric matrix, by Jacobi.
V3 spectralDecompose(const M3& s, M3& u) {
    u = identity3();
    V3 diag = {s[0][0], s[1][1], s[2][2]};
    V3 offDiag = {s[1][2], s[2][0], s[0][1]};
    for (int sweep = 20; sweep > 0; --sweep) {
        if (std::fabs(offDiag[0]) + std::fabs(offDiag[1]) + std::fabs(offDiag[2]) == 0) break;
        for (int i = 2; i >= 0; --i) {
            const int p = (i + 1) % 3, q = (p + 1) % 3;
            const double absOff = std::fabs(offDiag[i]);
            if (absOff == 0) continue;
            const double g = 100 * absOff;
            const double h = diag[q] - diag[p];
            double t;
            if (std::fabs(h) + g == std::fabs(h)) {
                t = offDiag[i] / h;
            } else {
                const double theta = 0.5 * h / offDiag[i];
                t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                if (theta < 0) t = -t;
            }
            const double c = 1 / std::sqrt(t * t + 1), sn = t * c, tau = sn / (c + 1), ta = t * offDiag[i];
            offDiag[i] = 0;
            diag[p] -= ta;
            diag[q] += ta;
            const double offQ = offDiag[q];
            offDiag[q] -= sn * (offDiag[p] + tau * offDiag[q]);
            offDiag[p] += sn * (offQ - tau * offDiag[p]);
            for (int j = 2; j >= 0; --j) {
                const double a = u[j][p], b = u[j][q];
                u[j][p] -= sn * (b + tau * a);
                u[j][q] += sn * (a - tau * b);
            }
        }
    }
    return diag;
}

// Quaternion whose standard (column-vector) rotation matrix is m.
Quaternion quaternionFromRotation(const M3& m) {
    double q[4];  // x, y, z, w
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace >= 0) {
        double s = std::sqrt(trace + 1);
        q[3] = s * 0.5;
        s = 0.5 / s;
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
    } else {
        int i = 0;
        if (m[1][1] > m[0][0]) i = 1;
        if (m[2][2] > m[i][i]) i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        double s = std::sqrt((m[i][i] - (m[j][j] + m[k][k])) + 1);
        q[i] = s * 0.5;
        s = 0.5 / s;
        q[j] = (m[i][j] + m[j][i]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
        q[3] = (m[k][j] - m[j][k]) * s;
    }
    return {float(q[0]), float(q[1]), float(q[2]), float(q[3])};
}

// The eigenvector frame is only defined up to axis order and sign: of the 24 proper signed
// axis permutations pick the one whose frame is closest to the identity and reorder the
// scale factors with it (the job of "snuggle" in the published method).
void snuggle(M3& u, V3& k) {
    static constexpr int kPermutations[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    M3 bestU = u;
    V3 bestK = k;
    double bestTrace = -4;
    for (int p = 0; p < 6; ++p)
        for (int signs = 0; signs < 8; ++signs) {
            // Column j of the candidate is sign_j x column perm[j] of u.
            M3 candidate{};
            V3 scale{};
            double sign[3];
            for (int j = 0; j < 3; ++j) sign[j] = (signs >> j) & 1 ? -1.0 : 1.0;
            const bool oddPermutation = p >= 3;
            const double parity = (oddPermutation ? -1.0 : 1.0) * sign[0] * sign[1] * sign[2];
            if (parity < 0) continue;  // improper: would turn the rotation into a mirror
            for (int j = 0; j < 3; ++j) {
                const int source = kPermutations[p][j];
                for (int r = 0; r < 3; ++r) candidate[r][j] = sign[j] * u[r][source];
                scale[j] = k[source];
            }
            const double trace = candidate[0][0] + candidate[1][1] + candidate[2][2];
            if (trace > bestTrace + 1e-12) {
                bestTrace = trace;
                bestU = candidate;
                bestK = scale;
            }
        }
    u = bestU;
    k = bestK;
}

Quaternion conjugate(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }

}  // namespace

AffineParts decomposeAffine(const Matrix& m) {
    AffineParts parts;
    parts.translation = {m[12], m[13], m[14]};
    // Column-vector form of the upper 3x3 block.
    M3 a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = m[4 * j + i];
    Polar polar = polarDecompose(a);
    M3 u{};
    V3 k = spectralDecompose(polar.s, u);
    if (polar.det < 0) {
        for (auto& row : polar.q)
            for (double& v : row) v = -v;
        parts.sign = -1;
    } else if (polar.det == 0 && determinant(polar.q) < 0) {
        // A flat matrix: its orthogonal factor may come out as a mirror, which no quaternion
        // represents. Mirroring along the stretch's null direction n keeps q x s unchanged
        // (s n = 0) and makes the factor a rotation.
        int nullAxis = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(k[i]) < std::fabs(k[nullAxis])) nullAxis = i;
        const V3 n = column(u, nullAxis);
        for (auto& row : polar.q) {
            const double along = dot3(row, n);
            for (int j = 0; j < 3; ++j) row[j] -= 2 * along * n[j];
        }
    }
    snuggle(u, k);
    parts.rotation = conjugate(quaternionFromRotation(polar.q));
    parts.stretchRotation = conjugate(quaternionFromRotation(u));
    parts.scale = {float(parts.sign * k[0]), float(parts.sign * k[1]), float(parts.sign * k[2])};
    return parts;
}

}  // namespace zum
