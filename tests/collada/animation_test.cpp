// Animations: target parsing, frame range and period, evaluation of channels at frames, the
// warnings for unsupported interpolation, and the joint frame baking.
#include <gtest/gtest.h>

#include <sstream>

#include "app/log.h"
#include "collada/animation.h"
#include "support/collada_test_support.h"

namespace {

std::string join(const std::vector<float>& values) {
    std::ostringstream out;
    out.precision(9);
    for (float v : values) out << v << ' ';
    return out.str();
}

// One animation with its sources, sampler and channel.
std::string channelXml(const std::string& id, const std::string& target, const std::vector<float>& times,
                       const std::vector<float>& values, int stride, const std::string& interpolation) {
    const std::string n = std::to_string(times.size());
    std::string params;
    for (int i = 0; i < stride; ++i) params += "<param name=\"V" + std::to_string(i) + "\" type=\"float\"/>";
    std::string names;
    for (size_t i = 0; i < times.size(); ++i) names += interpolation + " ";
    return "<animation id=\"" + id + "\">"
           "<source id=\"" + id + "-in\"><float_array id=\"" + id + "-in-a\">" + join(times) + "</float_array>"
           "<technique_common><accessor source=\"#" + id + "-in-a\" count=\"" + n + "\"><param name=\"TIME\"/></accessor></technique_common></source>"
           "<source id=\"" + id + "-out\"><float_array id=\"" + id + "-out-a\">" + join(values) + "</float_array>"
           "<technique_common><accessor source=\"#" + id + "-out-a\" count=\"" + n + "\" stride=\"" + std::to_string(stride) + "\">" + params + "</accessor></technique_common></source>"
           "<source id=\"" + id + "-int\"><Name_array id=\"" + id + "-int-a\">" + names + "</Name_array>"
           "<technique_common><accessor source=\"#" + id + "-int-a\" count=\"" + n + "\"><param name=\"INTERPOLATION\"/></accessor></technique_common></source>"
           "<sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id + "-in\"/>"
           "<input semantic=\"OUTPUT\" source=\"#" + id + "-out\"/><input semantic=\"INTERPOLATION\" source=\"#" + id + "-int\"/></sampler>"
           "<channel source=\"#" + id + "-s\" target=\"" + target + "\"/></animation>";
}

// A document with the animations and nodes, and a description with one record per top-level
// node as the scene builder would make it.
struct Animated {
    std::unique_ptr<CEl_Collada> document;
    CSceneDescription description;
    ExportOptionsRecord options;
    int32_t upAxis = 1;

    Animated(const std::string& animations, const std::string& nodes, const std::string& upAxisText = "Y_UP") {
        document = parseText(colladaDocument("<asset><up_axis>" + upAxisText + "</up_axis></asset>" +
                                             "<library_animations>" + animations + "</library_animations>"
                                             "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
                                             "</visual_scene></library_visual_scenes>"));
        upAxis = documentUpAxisState(document.get());
        for (CEl_Base* element : document->registry().list(TypeNode)) {
            auto* node = static_cast<CEl_Node*>(element);
            CNodeDescription record;
            record.index = static_cast<int32_t>(description.nodes.size());
            record.parentIndex = node->parentNode() ? node->parentNode()->recordIndex() : -1;
            record.transform = nodeRecordTransform(node->localMatrix(false, upAxis), upAxis);
            node->setRecordIndex(record.index);
            description.nodes.push_back(record);
        }
    }
    const CNodeDescription& record(const char* id) {
        return description.nodes.at(static_cast<size_t>(elementById<CEl_Node>(*document, id)->recordIndex()));
    }
    void sample() { sampleAnimationsAndBakeJoints(*document, description, options, upAxis); }
};

std::vector<float> steps(int count, float step) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<float>(i) * step);
    return out;
}

TEST(ColladaAnimation, ComponentKinds) {
    struct Case {
        const char* target;
        int32_t kind;
    } cases[] = {
        {"n/translate.X", ComponentTranslateX}, {"n/translate", ComponentTranslate},
        {"translate.z", ComponentTranslateZ},   {"n/location.X", ComponentNone},
        {"n/rotateZ.ANGLE", ComponentRotateZ},  {"n/rotY", ComponentRotateY},
        {"n/rotate", ComponentNone},            {"n/scale.y", ComponentScaleY},
        {"n/Scale", ComponentScale},            {"n/transform", ComponentMatrix},
        {"n/TRANSFORM(0)(0)", ComponentMatrix}, {"n/visibility", ComponentNone},
        {"n/", ComponentNone},                  {"a/b/rotateX.ANGLE", ComponentRotateX},
    };
    for (const Case& c : cases) EXPECT_EQ(componentKindOf(c.target), c.kind) << c.target;
}

TEST(ColladaAnimation, FrameRangeAndPeriod) {
    struct Case {
        std::vector<float> times;
        std::string interpolation;
        int32_t first, last;
    } cases[] = {
        {steps(31, 1.0f / 30), "LINEAR", 0, 30},
        {{0, 0.5f}, "LINEAR", 0, 1},
        {{0.5f, 1, 2}, "STEP", 1, 4},        // period 0.5 from the first two keys
        {{0, 0.5f}, "BEZIER", 0, 15},        // no usable spacing: 1/30 s
    };
    for (const Case& c : cases) {
        std::vector<float> values(c.times.size(), 1.0f);
        Animated a(channelXml("x", "n/translate.X", c.times, values, 1, c.interpolation), "<node id=\"n\"/>");
        ASSERT_NE(a.document, nullptr);
        a.sample();
        EXPECT_EQ(a.description.firstFrame, c.first) << c.interpolation << " " << c.times.size();
        EXPECT_EQ(a.description.lastFrame, c.last) << c.interpolation << " " << c.times.size();
        EXPECT_EQ(a.record("n").frames.size(), static_cast<size_t>(c.last - c.first + 1));
    }
}

TEST(ColladaAnimation, ChannelsDriveTheirComponents) {
    // A static X rotation is not part of the animated rotation: only the angle channels are.
    Animated a(channelXml("rz", "box/rotateZ.ANGLE", {0, 1}, {0, 90}, 1, "LINEAR") +
                   channelXml("tx", "box/translate.X", {0, 1}, {0, 4}, 1, "LINEAR"),
               R"(<node id="box"><translate sid="translate">1 2 3</translate><rotate sid="rotateZ">0 0 1 10</rotate>
                    <rotate sid="rotateX">1 0 0 45</rotate></node>
                  <node id="copy" name="box"/>
                  <node id="still"><translate>5 5 5</translate></node>)");
    ASSERT_NE(a.document, nullptr);
    a.sample();
    ASSERT_EQ(a.record("box").frames.size(), 2u);
    const CTransformDescription& last = a.record("box").frames[1];
    const zum::Quaternion expected = quaternionFromEulerDegrees(0, 0, 90);
    EXPECT_NEAR(last.rotation[0], expected.x, 1e-6f);
    EXPECT_NEAR(last.rotation[2], expected.z, 1e-6f);
    EXPECT_NEAR(last.rotation[3], expected.w, 1e-6f);
    EXPECT_NEAR(last.translation[0], 4, 1e-6f);
    EXPECT_NEAR(last.translation[1], 2, 1e-5f);
    EXPECT_NEAR(last.translation[2], 3, 1e-5f);
    EXPECT_EQ(last.matrix[12], 4.0f);
    // The name of another node matches the target id "box".
    EXPECT_EQ(a.record("copy").frames.size(), 2u);
    EXPECT_TRUE(a.record("still").frames.empty());
}

TEST(ColladaAnimation, UnsupportedInterpolationAndMatrixSteps) {
    ClearWarnOnce();
    LogCapture log;
    Animated a(channelXml("b", "n/translate.X", {0, 0.1f}, {3, 4}, 1, "BEZIER") +
                   channelXml("m", "n/transform", {0, 1},
                              {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,  //
                               1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                              16, "LINEAR"),
               "<node id=\"n\"/>");
    ASSERT_NE(a.document, nullptr);
    a.sample();
    EXPECT_EQ(log.text(),
              "WARNING: An unsupported interpolation type for animations has been found. Meshwright only\n"
              "supports: Step and Linear.\n");
    // Linear matrix channels jump to the next key at the interval's middle.
    const CEl_Channel* channel = nullptr;
    for (CEl_Base* element : a.document->registry().list(ListAllElements)) {
        if (element->typeId() == TypeChannel) channel = static_cast<const CEl_Channel*>(element);
    }
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->evaluateMatrix(0.49f, 0)[12], 0.0f);
    EXPECT_EQ(channel->evaluateMatrix(0.5f, 0)[12], 10.0f);
    EXPECT_FALSE(channel->findInterval(-0.1f).has_value());
    EXPECT_FALSE(channel->findInterval(1.1f).has_value());
    EXPECT_EQ(channel->findInterval(1.0f), 0);
}

TEST(ColladaAnimation, HostileTimeRangeIsBounded) {
    LogCapture log;
    Animated a(channelXml("x", "n/translate.X", {-1e38f, 1e38f}, {0, 1}, 1, "LINEAR") +
                   channelXml("y", "n/translate.Y", {0, 1e-30f}, {0, 1}, 1, "LINEAR"),
               "<node id=\"n\"/>");
    ASSERT_NE(a.document, nullptr);
    a.sample();
    const size_t frames = a.record("n").frames.size();
    EXPECT_GT(frames, 0u);
    EXPECT_LE(frames, 1'000'000u);
    EXPECT_TRUE(log.contains("Warning: Limiting the animation to"));
}

TEST(ColladaAnimation, BakedJointFramesConcatenateToSkinningMatrices) {
    Animated a(channelXml("x", "hip/translate.X", {0, 1}, {0, 2}, 1, "LINEAR"),
               R"(<node id="hip" type="JOINT"><translate sid="translate">0 1 0</translate>
                    <node id="knee" type="JOINT"><translate>0 -1 0</translate><rotate>1 0 0 30</rotate></node></node>)");
    ASSERT_NE(a.document, nullptr);
    auto* hip = elementById<CEl_Node>(*a.document, "hip");
    auto* knee = elementById<CEl_Node>(*a.document, "knee");
    const zum::Matrix bindShape = zum::matrixScaling(2, 2, 2);
    hip->setBindShapeMatrix(bindShape);
    knee->setBindShapeMatrix(bindShape);
    hip->setInverseBindMatrix(zum::matrixTranslation(0, -1, 0));
    knee->setInverseBindMatrix(zum::matrixTranslation(0, 0, -3));
    a.sample();
    ASSERT_EQ(a.record("hip").frames.size(), 2u);
    ASSERT_EQ(a.record("knee").frames.size(), 2u);
    const zum::Matrix hipWorld = zum::matrixTranslation(2, 1, 0);  // frame 1: x animated to 2
    const zum::Matrix kneeWorld = zum::matrixMultiply(a.record("knee").transform.matrix, hipWorld);
    const zum::Matrix kneeSkinning = zum::matrixMultiply(
        zum::matrixMultiply(bindShape, zum::matrixTranslation(0, 0, -3)), kneeWorld);
    const zum::Matrix concatenated =
        zum::matrixMultiply(a.record("knee").frames[1].matrix, a.record("hip").frames[1].matrix);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(concatenated[i], kneeSkinning[i], 1e-5f) << i;
}

}  // namespace
