/*
 * Checks the matrix, vector and quaternion functions first and then the scene evaluation that
 * builds on them. Matrices are 16 floats used with row vectors, so products read left to right and
 * the translation sits in elements 12 to 14. The evaluation tests fill node tracks by hand, choose
 * a time with setFrame and read world matrices back. getWorldMatrix answers from cached state that
 * initRuntime prepares, so edits to nodes need another initRuntime, while getWorldMatrixUncached
 * works from the tracks as they are now.
 */
#include "scenelib/math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scenelib/scene_eval.h"
#include "scenelib/scene_runtime.h"

namespace zum {
namespace {

constexpr float kPi = 3.14159265f;

// A tolerance of 0 asks for equal values, which the tests use where a result must be copied or
// left alone and not merely computed closely.
void expectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// The comparison is by component, so q and -q count as different although they are the same
// rotation. Expected values must therefore have the right sign as well.
void expectQuaternionNear(Quaternion q, Quaternion expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

TEST(SceneMath, RowVectorConventionAndOrder) {
    // Scale first, then translate: (1, 0, 0) -> (2, 0, 0) -> (2, 5, 0).
    const Matrix m = matrixMultiply(matrixScaling(2, 2, 2), matrixTranslation(0, 5, 0));
    // The other order would give y = 10, because the scale would then double the translation too.
    // Element 13 stays 5 for the same reason.
    const Vector3 p = transformPoint({1, 0, 0}, m);
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 5);
    EXPECT_EQ(m[13], 5);
    // Rotation about z by 90 degrees, row vectors: x axis goes to -y with m1 = -sin.
    const Vector3 r = transformPoint({1, 0, 0}, matrixRotationZ(kPi / 2));
    EXPECT_NEAR(r.y, -1, 1e-6);
    // The axis form agrees with the axis-aligned ones.
    expectMatrixNear(matrixRotationAxis({1, 0, 0}, 0.7f), matrixRotationX(0.7f));
    expectMatrixNear(matrixRotationAxis({0, 1, 0}, 0.7f), matrixRotationY(0.7f));
    expectMatrixNear(matrixRotationAxis({0, 0, 1}, 0.7f), matrixRotationZ(0.7f));
    expectMatrixNear(matrixTranspose(matrixTranspose(m)), m, 0);
}

TEST(SceneMath, InverseOfAffineAndSingularMatrices) {
    const Matrix m = matrixMultiply(matrixMultiply(matrixScaling(2, 3, 4), matrixRotationY(0.4f)),
                                    matrixTranslation(1, -2, 3));
    Matrix inverse = matrixIdentity();
    ASSERT_TRUE(matrixInverse(inverse, m));
    expectMatrixNear(matrixMultiply(m, inverse), matrixIdentity());
    expectMatrixNear(matrixInverseOrZero(m), inverse);
    // Output and input may be the same object. The result must equal the separate one exactly, so
    // no element may be overwritten while it is still needed.
    Matrix inPlace = m;
    ASSERT_TRUE(matrixInverse(inPlace, inPlace));
    expectMatrixNear(inPlace, inverse, 0);

    // Elements 1, 5 and 9 form the y column of the 3x3 part, so every point lands on y = 0 and no
    // inverse exists. On failure matrixInverse returns false and leaves its output as it was.
    Matrix zeroColumn = matrixIdentity();
    zeroColumn[1] = zeroColumn[5] = zeroColumn[9] = 0;
    zeroColumn[12] = 7;
    Matrix untouched = matrixTranslation(9, 9, 9);
    EXPECT_FALSE(matrixInverse(untouched, zeroColumn));
    expectMatrixNear(untouched, matrixTranslation(9, 9, 9), 0);
    // The fallback is zero apart from the corner element; the translation of 7 does not survive in
    // it.
    Matrix zero{};
    zero[15] = 1;
    expectMatrixNear(matrixInverseOrZero(zeroColumn), zero, 0);

    // The determinant is only about 1e-18, so a fixed cut-off on it would wrongly reject this
    // matrix. Its inverse is a scale of 1e6.
    Matrix tiny = matrixScaling(1e-6f, 1e-6f, 1e-6f);
    EXPECT_TRUE(matrixInverse(tiny, tiny));  // a uniformly tiny matrix is well conditioned
    EXPECT_NEAR(tiny[0], 1e6f, 1);
}

TEST(SceneMath, VectorsNormaliseWithoutNaN) {
    const Vector3 n = vectorNormalise({3, 0, 4});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    // A zero vector has no direction; it comes back as zero, where dividing by its length would
    // give NaN.
    const Vector3 zero = vectorNormalise({0, 0, 0});
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
    const Vector3 c = vectorCross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1);
    EXPECT_FLOAT_EQ(vectorLerp({0, 0, 0}, {2, 4, 6}, 0.25f).y, 1);
}

TEST(SceneMath, Slerp) {
    const Quaternion identity = quaternionIdentity();
    // A quaternion holds the half angle, so 90 degrees uses the sine and cosine of 45. Halfway
    // from the identity is a 45 degree turn, stored as sin 22.5 = 0.38268 and cos 22.5 = 0.92388.
    const Quaternion z90{0, 0, std::sin(kPi / 4), std::cos(kPi / 4)};
    expectQuaternionNear(quaternionSlerp(identity, z90, 0.5f), {0, 0, 0.38268f, 0.92388f});
    expectQuaternionNear(quaternionSlerp(identity, z90, 0), identity);
    expectQuaternionNear(quaternionSlerp(identity, z90, 1), z90);
    // Outside the range the result is the identity, not the nearest end: both inputs are z90 here,
    // so clamping would return z90.
    expectQuaternionNear(quaternionSlerp(z90, z90, 1.5f), identity, 0);    // t outside [0, 1]
    expectQuaternionNear(quaternionSlerp(z90, z90, -0.1f), identity, 0);
    const Quaternion q{0, 0.6f, 0, 0.8f};
    expectQuaternionNear(quaternionSlerp(q, {0, -0.6f, 0, -0.8f}, 0.3f), q, 0);  // antipodal: same rotation
    // Negating all four components leaves the rotation unchanged but makes the dot product with
    // the identity negative, so the interpolation has to flip one side to take the short way.
    const Quaternion minusZ90{-z90.x, -z90.y, -z90.z, -z90.w};
    // The shorter way: from the identity towards -z90 still turns by 45 degrees at 0.5.
    expectQuaternionNear(quaternionSlerp(identity, minusZ90, 0.5f), {0, 0, 0.38268f, 0.92388f});
}

TEST(SceneMath, QuaternionsAndMatrices) {
    const Quaternion z90{0, 0, std::sin(kPi / 4), std::cos(kPi / 4)};
    // quaternionToMatrix applied to row vectors rotates by the inverse.
    expectMatrixNear(quaternionToMatrix(z90), matrixRotationZ(kPi / 2));
    // Two quarter turns make a half turn: z = 2 * sin 45 * cos 45 = 1 and w = cos² 45 - sin² 45 =
    // 0.
    expectQuaternionNear(quaternionMultiply(z90, z90), {0, 0, 1, 0});
    const AxisAngle aa = quaternionToAxisAngle(z90);
    EXPECT_NEAR(aa.angle, kPi / 2, 1e-5);
    EXPECT_NEAR(aa.axis.z, 1, 1e-5);
    EXPECT_NEAR(quaternionToAxisAngle(quaternionIdentity()).angle, 0, 0);
    // With length 0 there is nothing to divide by, so the zero quaternion must come back
    // unchanged.
    const Quaternion zero{0, 0, 0, 0};
    expectQuaternionNear(quaternionNormalise(zero), zero, 0);
}

TEST(SceneMath, DecomposeAffineRebuildsScaleRotationTranslation) {
    struct Row {
        Vector3 scale;
        Matrix rotation;
    };
    const Row rows[] = {
        {{1, 1, 1}, matrixIdentity()},
        {{2, 3, 4}, matrixRotationZ(0.5f)},
        {{0.5f, 0.5f, 2}, matrixMultiply(matrixRotationX(1.1f), matrixRotationY(-0.7f))},
        {{-1, 1, 1}, matrixRotationY(2.0f)},  // a mirror
        {{1, 0, 1}, matrixRotationX(0.3f)},   // flat: rank 2
    };
    for (const Row& row : rows) {
        const Matrix m = matrixMultiply(matrixMultiply(matrixScaling(row.scale.x, row.scale.y, row.scale.z), row.rotation),
                                        matrixTranslation(4, 5, 6));
        // The scale and rotation are not compared with the row, because they are not unique: a
        // mirror of (-1, 1, 1) equals (-1, -1, -1) with a further half turn about x. Only the
        // product rebuilt from the parts has to match, in the order scale, rotation, translation.
        const AffineParts parts = decomposeAffine(m);
        EXPECT_EQ(parts.translation.x, 4);
        EXPECT_EQ(parts.translation.z, 6);
        const Matrix rebuilt =
            matrixMultiply(matrixMultiply(matrixScaling(parts.scale.x, parts.scale.y, parts.scale.z),
                                          quaternionToMatrix(parts.rotation)),
                           matrixTranslation(parts.translation.x, parts.translation.y, parts.translation.z));
        expectMatrixNear(rebuilt, m, 1e-4f);
    }
}

// A root with scale (2, 2, 2) and position (1, 0, 0), and a child at (0, 3, 0) animated in x.
ZumScene twoNodeScene() {
    // The root sets no animation flag, so one entry per track serves every frame. The child sets
    // AnimPosition and needs one xyz triple per frame, 3 * 3 = 9 floats.
    ZumScene scene;
    scene.numFrames = 3;
    ZumNode root;
    root.name = "root";
    root.scaleTrack = {2, 2, 2, 0, 0, 0, 0};
    root.positionTrack = {1, 0, 0};
    root.rotationTrack = {0, 0, 0, 1};
    ZumNode child;
    child.name = "child";
    child.parentIndex = 0;
    child.animationFlags = AnimPosition;
    child.positionTrack = {0, 3, 0, 10, 3, 0, 20, 3, 0};
    scene.nodes = {root, child};
    return scene;
}

TEST(SceneEvaluation, SetFrame) {
    ZumScene scene = twoNodeScene();
    scene.numFrames = 10;
    // The time splits into whole frame 2 and fraction 0.75, the weight towards the next frame.
    // With no frames both parts fall back to 0, while the requested time is still kept in frame.
    setFrame(scene, 2.75f);
    EXPECT_EQ(scene.runtime->wholeFrame, 2);
    EXPECT_FLOAT_EQ(scene.runtime->fraction, 0.75f);
    scene.numFrames = 0;
    setFrame(scene, 2.75f);
    EXPECT_EQ(scene.runtime->wholeFrame, 0);
    EXPECT_EQ(scene.runtime->fraction, 0);
    EXPECT_EQ(scene.runtime->frame, 2.75f);
}

TEST(SceneEvaluation, WorldMatricesInterpolateAndCache) {
    ZumScene scene = twoNodeScene();
    ASSERT_EQ(initRuntime(scene), 0);
    const Matrix root = getWorldMatrix(scene, 0);
    EXPECT_EQ(root[0], 2);
    EXPECT_EQ(root[10], 2);
    EXPECT_EQ(root[12], 1);
    // Child at frame 0: (0, 3, 0) scaled by the parent and moved by it.
    EXPECT_EQ(getWorldMatrix(scene, 1)[13], 6);
    EXPECT_EQ(getWorldMatrix(scene, 1)[12], 1);

    // Halfway between x = 0 and x = 10 the child is at 5; the parent doubles that and adds its own
    // 1, giving 11.
    setFrame(scene, 0.5f);
    EXPECT_FLOAT_EQ(getWorldMatrix(scene, 1)[12], 1 + 2 * 5);
    // The last frame interpolates with itself.
    setFrame(scene, 2.5f);
    EXPECT_FLOAT_EQ(getWorldMatrix(scene, 1)[12], 1 + 2 * 20);

    // The cache is keyed by frame only: a parent change shows after initRuntime.
    scene.nodes[0].positionTrack = {100, 0, 0};
    EXPECT_FLOAT_EQ(getWorldMatrix(scene, 1)[12], 41);
    EXPECT_FLOAT_EQ(getWorldMatrixUncached(scene, 1)[12], 140);
    setFrame(scene, 0);
    EXPECT_FLOAT_EQ(getWorldMatrix(scene, 1)[12], 1);  // stored frame-0 matrix
    ASSERT_EQ(initRuntime(scene), 0);
    EXPECT_FLOAT_EQ(getWorldMatrix(scene, 1)[12], 100);
    setFrame(scene, 2.5f);
    EXPECT_FLOAT_EQ(getWorldMatrix(scene, 1)[12], 140);
}

TEST(SceneEvaluation, OnePassWorldMatricesEqualTheWalkUpTheParents) {
    // A deep chain with side branches, parents listed after their children for part of it,
    // animated so that frames other than 0 go through the cache as well.
    ZumScene scene;
    scene.numFrames = 3;
    constexpr uint32_t kCount = 3000;
    scene.nodes.resize(kCount);
    for (uint32_t n = 0; n < kCount; ++n) {
        ZumNode& node = scene.nodes[n];
        // Every seventh node hangs from n / 2, which makes the side branches. Nodes above 2000
        // point forward to n + 1, and the last one joins the chain at 1000, so there is no cycle
        // and every walk ends at node 0.
        node.parentIndex = n == 0 ? -1 : int32_t(n % 7 == 0 ? n / 2 : n - 1);
        if (n > 2000) node.parentIndex = n + 1 < kCount ? int32_t(n + 1) : 1000;  // parents after children
        node.animationFlags = AnimPosition;
        node.positionTrack = {0.5f, 1, 0, 0.25f, 1.5f, 0, 0, 2, 0.125f};
        node.rotationTrack = {0, 0, std::sin(0.01f * float(n)), std::cos(0.01f * float(n))};
    }
    ASSERT_EQ(initRuntime(scene), 0);
    // The frames cover the stored matrices, an interpolated time and the last frame.
    for (const float frame : {0.0f, 1.5f, 2.0f}) {
        setFrame(scene, frame);
        for (uint32_t n = 0; n < kCount; n += 37) {
            const Matrix cached = getWorldMatrix(scene, n), walked = getWorldMatrixUncached(scene, n);
            // The floats must be equal, not just near, so both ways have to multiply the matrices
            // in the same order.
            for (int i = 0; i < 16; ++i) ASSERT_EQ(cached[i], walked[i]) << "node " << n << " frame " << frame;
        }
    }
}

TEST(SceneEvaluation, IndexedTracksAndMatrixTracks) {
    ZumScene scene;
    scene.numFrames = 4;
    ZumNode node;
    node.name = "n";
    node.animationFlags = AnimRotation;
    const Quaternion z90{0, 0, std::sin(kPi / 4), std::cos(kPi / 4)};
    node.rotationTrack = {0, 0, 0, 1, z90.x, z90.y, z90.z, z90.w};
    // The entries are float offsets into the track, not quaternion numbers: 4 is where the second
    // quaternion starts. Frame 1.5 lies between frame 1 at offset 0 and frame 2 at offset 4,
    // halfway from the identity to z90.
    node.rotationIndices = {0, 0, 4, 4};
    scene.nodes = {node};
    setFrame(scene, 1.5f);
    expectMatrixNear(getRotation(scene, 0), quaternionToMatrix({0, 0, 0.38268f, 0.92388f}));

    // A matrix track wins over the other tracks and is not interpolated.
    ZumNode matrixNode;
    matrixNode.name = "m";
    matrixNode.animationFlags = AnimMatrix | AnimPosition;
    matrixNode.positionTrack = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    const Matrix a = matrixTranslation(1, 0, 0), b = matrixTranslation(2, 0, 0);
    for (const Matrix* m : {&a, &b, &b, &b}) matrixNode.matrixTrack.insert(matrixNode.matrixTrack.end(), m->begin(), m->end());
    scene.nodes = {matrixNode};
    // Whole frame 0 selects the first matrix, so x is 1. Interpolation would give 1.9, and the
    // position track 50.
    setFrame(scene, 0.9f);
    EXPECT_EQ(getWorldMatrixUncached(scene, 0)[12], 1);
}

TEST(SceneEvaluation, MalformedScenesEvaluateSafely) {
    ZumScene scene;
    scene.numFrames = 5;
    ZumNode a, b;
    a.parentIndex = 1;
    b.parentIndex = 0;  // a cycle
    b.animationFlags = AnimPosition | AnimScale;
    b.positionTrack = {1, 2, 3};  // one entry where five are needed
    b.scaleIndices = {0, 700, 0, 0, 0};
    b.scaleTrack = {1, 1, 1, 0, 0, 0, 0};
    ZumNode orphan;
    orphan.parentIndex = 42;
    scene.nodes = {a, b, orphan};
    ASSERT_EQ(initRuntime(scene), 0);
    setFrame(scene, 3);
    // The scene has three nodes, so the last pass asks for an index past the end. That, the cycle,
    // the missing parent 42 and the short position track must all give finite matrices.
    for (uint32_t n = 0; n < 4; ++n) {
        const Matrix m = getWorldMatrix(scene, n);
        for (float v : m) EXPECT_TRUE(std::isfinite(v));
    }
    // At frame 3 the scale index was a valid 0; only frame 1 reaches the bad one, and the scaling
    // then falls back to the identity.
    setFrame(scene, 1);  // scale index 700 lies outside the track
    expectMatrixNear(getScaling(scene, 1), matrixIdentity(), 0);
}

TEST(SceneEvaluation, BoneMatrixIsBindRelative) {
    ZumScene scene;
    scene.numFrames = 2;
    ZumNode mesh, bone;
    mesh.name = "mesh";
    mesh.positionTrack = {0, 1, 0};
    bone.name = "bone";
    bone.animationFlags = AnimPosition;
    bone.positionTrack = {5, 0, 0, 7, 0, 0};
    scene.nodes = {mesh, bone};
    ASSERT_EQ(initRuntime(scene), 0);
    // At the bind frame the bone matrix is the mesh's own placement.
    expectMatrixNear(getBoneMatrix(scene, 0, 1), matrixTranslation(0, 1, 0));
    // The bone has moved from x = 5 to 7 since frame 0. Only that difference of 2 is added to the
    // mesh's own (0, 1, 0), not the bone's full position.
    setFrame(scene, 1);
    expectMatrixNear(getBoneMatrix(scene, 0, 1), matrixTranslation(2, 1, 0));
    EXPECT_EQ(scene.runtime->frame, 1);  // the frame is restored
}

}  // namespace
}  // namespace zum
