// Animations: channel targets, curve evaluation, the frame period and range, and nodes posed
// frame by frame from their own transform elements with the animated values put in.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>

#include "collada/animation.h"
#include "collada/animation_frames.h"
#include "collada/animation_target.h"
#include "collada/scene_graph.h"
#include "support/collada_test_support.h"

namespace {

// Nine significant digits are enough to bring a float back unchanged, so the parsed keys can equal
// the test's values.
std::string join(const std::vector<float>& values) {
    std::ostringstream out;
    out.precision(9);
    for (float v : values) out << v << ' ';
    return out.str();
}

// values must hold keys times stride numbers. The array is counted in numbers and the accessor in
// keys: two keys of a 16-value matrix give count 32 on the array, and count 2 with stride 16 on
// the accessor.
std::string floatSource(const std::string& id, const std::vector<float>& values, size_t keys, int stride) {
    std::string params;
    for (int i = 0; i < stride; ++i) params += "<param name=\"V" + std::to_string(i) + "\" type=\"float\"/>";
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(values.size()) +
           "\">" + join(values) + "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
           std::to_string(keys) + "\" stride=\"" + std::to_string(stride) + "\">" + params +
           "</accessor></technique_common></source>";
}

// Optional (time, value) pairs per component for BEZIER keys.
struct Tangents {
    // Both are filled together or left empty together, since channelXml looks at in alone to
    // decide whether to write the two. A key takes 2 * stride numbers: the pair of one component
    // after another.
    std::vector<float> in, out;
};

// One animation with its sources, sampler and channel.
std::string channelXml(const std::string& id, const std::string& target, const std::vector<float>& times,
                       const std::vector<float>& values, int stride, const std::string& interpolation,
                       const Tangents& tangents = {}) {
    const size_t n = times.size();
    std::string names;
    // The sampler needs one interpolation name per key, so the same name is repeated n times.
    for (size_t i = 0; i < n; ++i) names += interpolation + " ";
    // The ids of the sources and the sampler are built from id, and the inputs refer to them by
    // those names, so two channels in one document need different ids.
    std::string sources = floatSource(id + "-in", times, n, 1) + floatSource(id + "-out", values, n, stride) +
                          "<source id=\"" + id + "-int\"><Name_array id=\"" + id + "-int-a\" count=\"" +
                          std::to_string(n) + "\">" + names + "</Name_array><technique_common><accessor source=\"#" +
                          id + "-int-a\" count=\"" + std::to_string(n) +
                          "\"><param name=\"INTERPOLATION\"/></accessor></technique_common></source>";
    std::string inputs = "<input semantic=\"INPUT\" source=\"#" + id + "-in\"/><input semantic=\"OUTPUT\" source=\"#" +
                         id + "-out\"/><input semantic=\"INTERPOLATION\" source=\"#" + id + "-int\"/>";
    if (!tangents.in.empty()) {
        sources += floatSource(id + "-it", tangents.in, n, 2 * stride) + floatSource(id + "-ot", tangents.out, n, 2 * stride);
        inputs += "<input semantic=\"IN_TANGENT\" source=\"#" + id + "-it\"/><input semantic=\"OUT_TANGENT\" source=\"#" +
                  id + "-ot\"/>";
    }
    return "<animation id=\"" + id + "\">" + sources + "<sampler id=\"" + id + "-s\">" + inputs +
           "</sampler><channel source=\"#" + id + "-s\" target=\"" + target + "\"/></animation>";
}

// A document with the animation libraries and nodes, and a description with one record per
// node as the scene builder makes it.
struct Animated {
    std::unique_ptr<CEl_Collada> document;
    CSceneDescription description;
    SceneRecords placed;  // every node gets a record, as the scene builder would give it
    ExportOptionsRecord options;
    int32_t upAxis = kUpAxisY;
    LogCapture log;

    // Builds the document and then a record for each node from its static transform, which tests
    // later compare with sampled frames. If the text does not parse, document stays null and there
    // are no records, so a test has to check document before it goes on.
    Animated(const std::vector<std::string>& libraries, const std::string& nodes, const std::string& upAxisText = "Y_UP") {
        std::string body = "<asset><up_axis>" + upAxisText + "</up_axis></asset>";
        for (const std::string& library : libraries) body += "<library_animations>" + library + "</library_animations>";
        body += "<library_visual_scenes><visual_scene id=\"vs\">" +
                nodes + "</visual_scene></library_visual_scenes>";
        document = parseText(colladaDocument(body));
        if (!document) return;
        upAxis = documentUpAxisState(document.get());
        for (CEl_Base* element : document->registry().list(TypeNode)) {
            auto* node = static_cast<CEl_Node*>(element);
            CNodeDescription record;
            // Taken before the push, so the index equals the record's place in description.nodes;
            // record() relies on that.
            record.index = static_cast<int32_t>(description.nodes.size());
            // Takes the document's up axis and whether the node looks along Z into account, so the
            // static transform is in the same axes as the sampled frames compared with it.
            record.transform = nodeRecordTransform(node->localMatrix(), upAxis, node->viewsAlongZ());
            placed.setNodeRecord(*node, record.index);
            description.nodes.push_back(record);
        }
    }
    // The search result is dereferenced at once, so the id must belong to a node of the document.
    CEl_Node& node(const char* id) { return *elementById<CEl_Node>(*document, id); }
    const CNodeDescription& record(const char* id) {
        return description.nodes.at(static_cast<size_t>(placed.nodeRecord(node(id))));
    }
    // Options are read at this moment: a test that wants another frame rate sets it before
    // calling. Frames go into the records of description, warnings into log.
    void sample() { sampleAnimations(*document, description, placed, options, upAxis, log.diagnostics); }
};

// Multiplies a row vector by the matrix, with the translation in elements 12 to 14 and w taken as
// 1.
std::array<float, 3> transformPoint(const std::array<float, 16>& m, std::array<float, 3> p) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

void expectNear(const std::array<float, 3>& actual, const std::array<float, 3>& expected, float tolerance = 1e-5f) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// --- Targets -----------------------------------------------------------------------------------

TEST(AnimationTarget, SelectorsPickTheElementValues) {
    using K = TransformElementKind;
    // The test supplies kind because a selector means different things on different elements:
    // ANGLE is value 3 of a rotate but does not exist on a translate. Rows that must not resolve
    // leave first and count at 0, and these are then not compared.
    struct Case {
        const char* target;
        K kind;
        bool resolves;
        size_t first = 0, count = 0;
    } cases[] = {
        {"Cube/location.X", K::Translate, true, 0, 1},   {"Cube/location.z", K::Translate, true, 2, 1},
        {"Cube/rotationZ.ANGLE", K::Rotate, true, 3, 1}, {"Cube/rotationZ.Y", K::Rotate, true, 1, 1},
        {"Cube/rotateX(3)", K::Rotate, true, 3, 1},      {"Cube/scale.Y", K::Scale, true, 1, 1},
        {"Cube/translate", K::Translate, true, 0, 3},    {"Cube/rotate", K::Rotate, true, 0, 4},
        {"Cube/transform", K::Matrix, true, 0, 16},      {"Cube/transform(1)(2)", K::Matrix, true, 6, 1},
        {"Cube/matrix(3)(0)", K::Matrix, true, 12, 1},   {"Cube/transform(15)", K::Matrix, true, 15, 1},
        {"Cube/location.ANGLE", K::Translate, false},    {"Cube/location.W", K::Translate, false},
        {"Cube/location(1)(0)", K::Translate, false},    {"Cube/transform(4)(0)", K::Matrix, false},
        {"Cube/transform(16)", K::Matrix, false},        {"Cube/location.Q2", K::Translate, false},
        {"Cube/transform(1)(2", K::Matrix, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::optional<ChannelAddress> address = parseChannelTarget(c.target);
        std::optional<ValueSlots> slots;
        // A matrix is addressed as (row)(column) in row order, so (1)(2) is value 1 * 4 + 2 = 6,
        // while a single index counts straight through from 0 to 15. A target may fail in parsing
        // or in this choice of values; the table does not tell the two apart.
        if (address) slots = selectedValues(c.kind, address->selector);
        ASSERT_EQ(slots.has_value(), c.resolves);
        if (!slots) continue;
        EXPECT_EQ(address->nodeId, "Cube");
        EXPECT_EQ(slots->first, c.first);
        EXPECT_EQ(slots->count, c.count);
    }
    // Here the parse itself must fail, because a node id, a sid or the selector after a dot is
    // missing.
    for (const char* malformed : {"Cube", "/location.X", "Cube/", "Cube//location", "Cube/.X", "Cube/location.", ""})
        EXPECT_FALSE(parseChannelTarget(malformed)) << malformed;
    const std::optional<ChannelAddress> nested = parseChannelTarget("Rig/arm/location.X");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->sidPath, (std::vector<std::string>{"arm", "location"}));
}

TEST(AnimationTarget, ResolvesByNodeIdThenSids) {
    auto document = parseText(colladaDocument(
        R"(<library_visual_scenes><visual_scene id="vs">
             <node id="Rig" name="Other"><translate sid="location">0 0 0</translate>
               <node id="Upper" sid="arm"><node id="Lower" sid="hand"><rotate sid="spin">0 0 1 0</rotate></node></node>
             </node></visual_scene></library_visual_scenes>)"));
    ASSERT_NE(document, nullptr);
    // element counts the node's own transform elements and first the values within one, so Y of a
    // translate is 1 and the angle of a rotate is 3. Targets without a node are still well formed:
    // in Rig/arm/location.X the sid location exists, but on Rig and not below arm.
    struct Case {
        const char* target;
        const char* node;  // null: resolves to nothing
        size_t element = 0, first = 0;
    } cases[] = {
        {"Rig/location.Y", "Rig", 0, 1},
        {"Rig/arm/hand/spin.ANGLE", "Lower", 0, 3},
        {"Rig/hand/spin.ANGLE", "Lower", 0, 3},  // sids are looked up among all descendants
        {"Other/location.Y", nullptr},           // names are not ids
        {"Rig/rotate.ANGLE", nullptr},
        {"Rig/arm/location.X", nullptr},
        {"Nobody/location.X", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::optional<ChannelAddress> address = parseChannelTarget(c.target);
        ASSERT_TRUE(address);
        const std::optional<ChannelBinding> binding = resolveChannelTarget(document->registry(), *address);
        ASSERT_EQ(binding.has_value(), c.node != nullptr);
        if (!binding) continue;
        EXPECT_EQ(binding->node, elementById<CEl_Node>(*document, c.node));
        EXPECT_EQ(binding->element, c.element);
        EXPECT_EQ(binding->slots.first, c.first);
    }
}

// --- Curves ------------------------------------------------------------------------------------

AnimationCurve scalarCurve(std::vector<double> times, std::vector<float> values, Interpolation interpolation) {
    AnimationCurve curve;
    curve.width = 1;
    // Sized from times before times is moved away in the next line; after the move its size could
    // be 0.
    curve.interpolations.assign(times.size(), interpolation);
    curve.times = std::move(times);
    curve.values = std::move(values);
    return curve;
}

float valueAt(const AnimationCurve& curve, double t, size_t component = 0, double tolerance = 0) {
    // Sixteen floats fit the widest curve used here, a whole matrix. The span is cut to the
    // curve's width, so evaluateCurve sees as many components as the curve has.
    float out[16] = {};
    evaluateCurve(curve, t, tolerance, std::span(out, curve.width));
    return out[component];
}

TEST(AnimationCurve, KeysAndLines) {
    const AnimationCurve step = scalarCurve({0, 1, 2}, {1, 2, 3}, Interpolation::Step);
    const AnimationCurve linear = scalarCurve({0, 1, 2}, {1, 2, 3}, Interpolation::Linear);
    const AnimationCurve unknown = scalarCurve({0, 1, 2}, {1, 2, 3}, Interpolation::Unsupported);
    // Two keys at one time make a jump: the value climbs towards 1 before t = 1 and is 5 from
    // there on.
    const AnimationCurve jump = scalarCurve({0, 1, 1, 2}, {0, 1, 5, 5}, Interpolation::Linear);
    // Outside the keys the nearest end value holds, as at -5 and 5. With a tolerance of 1e-4, a
    // time 1e-7 short of the key at 1 counts as being on it; with none, the step curve would still
    // give 1 there.
    struct Case {
        const AnimationCurve* curve;
        double t, tolerance;
        float expected;
    } cases[] = {
        {&step, 0.99, 0, 1},      {&step, 1, 0, 2},         {&step, 1 - 1e-7, 1e-4, 2},  // a rounding error short of a key
        {&step, -5, 0, 1},        {&step, 5, 0, 3},         {&linear, 0.25, 0, 1.25},
        {&linear, 1.5, 0, 2.5},   {&linear, 2, 0, 3},       {&linear, 2.5, 0, 3},
        {&unknown, 0.5, 0, 1.5},  {&jump, 0.5, 0, 0.5},     {&jump, 1, 0, 5},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(valueAt(*c.curve, c.t, 0, c.tolerance), c.expected) << c.t;
}

TEST(AnimationCurve, BezierAndHermiteCurves) {
    // Blender's form: (time, value) control points, here asymmetric: out handle (0.5, 2) of
    // key (0, 0), in handle (0.75, -1) of key (1, 1). At s = 1/2 the curve is at
    // (0.59375, 0.5), at s = 1/4 at (0.33203125, 0.71875). The second component eases from 10
    // to 20 through (0.25, 20) and (0.75, 20): at t = 0.5 it is at 18.75.
    AnimationCurve bezier;
    bezier.times = {0, 1};
    bezier.width = 2;
    bezier.values = {0, 10, 1, 20};
    bezier.interpolations = {Interpolation::Bezier, Interpolation::Bezier};
    // The row length is 4: a (time, value) pair for both components of a key. The in handles of
    // key 0 and the out handles of key 1 lie outside the interval and do not affect the times
    // tested.
    bezier.outTangents = {4, {0.5f, 2, 0.25f, 20, 1.25f, 1, 1.25f, 20}};
    bezier.inTangents = {4, {-0.25f, 0, -0.25f, 10, 0.75f, -1, 0.75f, 20}};
    // One value per tangent: control points at a third and two thirds of the interval, so the
    // curve through (0, 0), (1, 3), (2, 0), (3, 3) is at 13/9 at t = 1.
    AnimationCurve thirds = scalarCurve({0, 3}, {0, 3}, Interpolation::Bezier);
    // The 3 leaving the first key and the 0 entering the second shape the curve. At t = 1 the
    // parameter s is 1/3, and 3 * s * (1 - s)^2 * 3 + s^3 * 3 = 4/3 + 1/9 = 13/9.
    thirds.outTangents = {1, {3, 0}};
    thirds.inTangents = {1, {0, 0}};
    // Without tangents a Bézier interval is a straight line.
    const AnimationCurve bare = scalarCurve({0, 2}, {0, 1}, Interpolation::Bezier);
    // Hermite with slopes 1 at the first key and 0 at the second over two seconds.
    AnimationCurve hermite = scalarCurve({0, 2}, {0, 1}, Interpolation::Hermite);
    // Slopes are per second and must be scaled by the interval of 2 s: half-way the curve is at
    // 1/2 + 1/8 * 2 = 0.75. Without the scaling it would be 0.625.
    hermite.outTangents = {1, {1, 0}};
    hermite.inTangents = {1, {0, 0}};
    struct Case {
        const AnimationCurve* curve;
        double t;
        size_t component;
        float expected;
    } cases[] = {
        {&bezier, 0.59375, 0, 0.5f}, {&bezier, 0.33203125, 0, 0.71875f}, {&bezier, 0.5, 1, 18.75f},
        {&bezier, 1, 0, 1},          {&thirds, 1, 0, 13.0f / 9},         {&bare, 0.5, 0, 0.25f},
        {&hermite, 1, 0, 0.75f},     {&hermite, 0.5, 0, 0.4375f},
    };
    for (const Case& c : cases) EXPECT_NEAR(valueAt(*c.curve, c.t, c.component), c.expected, 1e-6f) << c.t;
}

// --- Frame period and range ----------------------------------------------------------------------

std::vector<double> floatSteps(int count, float step, float from = 0) {
    std::vector<double> out;
    // Computed in float and then widened, so the times carry the rounding that float keys from a
    // document have.
    for (int i = 0; i < count; ++i) out.push_back(from + static_cast<float>(i) * step);
    return out;
}

TEST(AnimationFrames, PeriodAndRange) {
    const AnimationCurve film = scalarCurve(floatSteps(49, 1.0f / 24), std::vector<float>(49), Interpolation::Linear);
    const AnimationCurve sparse = scalarCurve({0, 1}, {0, 1}, Interpolation::Linear);
    const AnimationCurve dense = scalarCurve(floatSteps(11, 0.1f), std::vector<float>(11), Interpolation::Linear);
    const AnimationCurve offGrid = scalarCurve({0, 0.4, 1}, {0, 1, 2}, Interpolation::Step);
    const AnimationCurve late = scalarCurve({0.5, 1, 2}, {0, 1, 2}, Interpolation::Linear);
    const AnimationCurve single = scalarCurve({2}, {1}, Interpolation::Linear);
    const AnimationCurve curved = scalarCurve({0, 1}, {0, 1}, Interpolation::Bezier);
    // For straight and stepped curves the period is the smallest key spacing unless a frame rate
    // is set. Frames are multiples of it counted from time 0: keys at 0.5, 1 and 2 give period 0.5
    // and frames 1 to 4. With period 0.4 a last key at 1 lies 2.5 periods in, so the last frame is
    // 3.
    struct Case {
        const char* name;
        std::vector<const AnimationCurve*> curves;
        int32_t frameRate;
        double period;
        int64_t first, last;
    } cases[] = {
        {"keys at 1/24 s up to 2 s", {&film}, 0, 1.0 / 24, 0, 48},
        {"the dense channel sets the period", {&sparse, &dense}, 0, 0.1, 0, 10},
        {"frame rate option", {&sparse}, 24, 1.0 / 24, 0, 24},
        {"the last frame reaches the last key", {&offGrid}, 0, 0.4, 0, 3},
        {"first frame at the first key", {&late}, 0, 0.5, 1, 4},
        {"one key", {&single}, 0, 1.0 / 30, 60, 60},
        {"curves are sampled at 30 frames a second at least", {&curved, &sparse}, 0, 1.0 / 30, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FrameTiming> timing = chooseFrameTiming(c.curves, c.frameRate, 100'000);
        ASSERT_TRUE(timing);
        // 1.0f / 24 and 0.1f are off the exact values by more than 1e-9, so this tolerance demands
        // that the float rounding is taken out of the period.
        EXPECT_NEAR(timing->period, c.period, 1e-12);
        EXPECT_EQ(timing->first, c.first);
        EXPECT_EQ(timing->last, c.last);
        EXPECT_FALSE(timing->coarsened);
    }
    EXPECT_FALSE(chooseFrameTiming({}, 0, 100));
}

TEST(AnimationFrames, HostileTimesAreCoarsenedToTheFrameLimit) {
    const AnimationCurve wide = scalarCurve({0, 1e9}, {0, 1}, Interpolation::Linear);
    const AnimationCurve fine = scalarCurve({0, 1e-9}, {0, 1}, Interpolation::Linear);
    const AnimationCurve huge = scalarCurve({-1e38, 1e38}, {0, 1}, Interpolation::Linear);
    const AnimationCurve far = scalarCurve({3e37, 3e37}, {0, 1}, Interpolation::Linear);
    // wide and fine together would ask for 1e9 s in steps of 1e-9 s, or 1e18 frames. far has its
    // two keys at the same time, hence no spacing to use, yet at 30 frames a second its frame
    // number would be near 9e38.
    struct Case {
        std::vector<const AnimationCurve*> curves;
        bool coarsened;
    } cases[] = {
        {{&wide, &fine}, true},
        {{&huge}, false},  // one enormous spacing: a few enormous frames
        {{&far}, true},    // frame numbers would pass a billion
        {{&fine, &far}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curves.back()->times.back());
        const std::optional<FrameTiming> timing = chooseFrameTiming(c.curves, 0, 1000);
        ASSERT_TRUE(timing);
        EXPECT_EQ(timing->coarsened, c.coarsened);
        // Both ends count, hence the + 1. The bound on the numbers themselves is separate, since a
        // short range far from 0 has few frames but huge numbers; a billion still fits in 32 bits.
        EXPECT_LE(timing->last - timing->first + 1, 1000);
        EXPECT_LE(std::llabs(timing->first), 1'000'000'000);
        EXPECT_LE(std::llabs(timing->last), 1'000'000'000);
    }
}

// --- Sampling ---------------------------------------------------------------------------------

// A Blender-style node: location, rotationZ, rotationX, scale. The channels move x to 4, turn Z
// to 90 degrees and stretch y by 2 over one second; the static 90 degree X rotation stays.
// COLLADA applies the last element first: (0, 1, 0) -> scale (0, 2, 0) -> X (0, 0, 2) ->
// Z (0, 0, 2) -> (4, 2, 5); (1, 0, 0) -> (1, 0, 0) -> (1, 0, 0) -> (0, 1, 0) -> (4, 3, 3).
const char* kBlenderNode = R"(<node id="Cube" name="Cube" type="NODE">
    <translate sid="location">1 2 3</translate><rotate sid="rotationZ">0 0 1 0</rotate>
    <rotate sid="rotationX">1 0 0 90</rotate><scale sid="scale">1 1 1</scale></node>)";

TEST(AnimationSampling, AnimatedValuesReplaceTheirsInTheNodesOwnElements) {
    // Points in the output's axes: in a Z_UP document (x, y, z) is (x, z, -y) there.
    struct Case {
        // up and side are the node's y and x unit points written in the output's axes; upMoved and
        // sideMoved are where frame 1 must put them. For Z_UP, (4, 2, 5) becomes (4, 5, -2).
        const char* upAxis;
        std::array<float, 3> up, upMoved, side, sideMoved;
    } cases[] = {
        {"Y_UP", {0, 1, 0}, {4, 2, 5}, {1, 0, 0}, {4, 3, 3}},
        {"Z_UP", {0, 0, -1}, {4, 5, -2}, {1, 0, 0}, {4, 3, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upAxis);
        // Three libraries' worth of channels, one nested, as exporters split them.
        Animated a({channelXml("x", "Cube/location.X", {0, 1}, {1, 4}, 1, "LINEAR"),
                    "<animation id=\"outer\">" + channelXml("rz", "Cube/rotationZ.ANGLE", {0, 1}, {0, 90}, 1, "LINEAR") +
                        "</animation>",
                    channelXml("sy", "Cube/scale.Y", {0, 1}, {1, 2}, 1, "LINEAR")},
                   kBlenderNode, c.upAxis);
        ASSERT_NE(a.document, nullptr);
        a.sample();
        EXPECT_EQ(a.description.firstFrame, 0);
        // The keys are one second apart and no frame rate is set, so the period is 1 s and there
        // are two frames.
        EXPECT_EQ(a.description.lastFrame, 1);
        const CNodeDescription& record = a.record("Cube");
        ASSERT_EQ(record.frames.size(), 2u);
        // Frame 0 holds the keys that equal the static values: the static transform.
        for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(record.frames[0].matrix[i], record.transform.matrix[i], 1e-6f) << i;
        // The last frame is the last keys, not the static transform.
        expectNear(transformPoint(record.frames[1].matrix, c.up), c.upMoved);
        expectNear(transformPoint(record.frames[1].matrix, c.side), c.sideMoved);
    }
}

TEST(AnimationSampling, CamerasKeepLookingDownTheirAxisWhenAnimated) {
    for (const char* upAxis : {"Y_UP", "Z_UP", "X_UP"}) {
        SCOPED_TRACE(upAxis);
        // Keys that hold the static values reproduce the camera's static transform exactly.
        Animated a({channelXml("t", "Eye/location", {0, 1}, {1, 2, 3, 1, 2, 3}, 3, "LINEAR") +
                    channelXml("r", "Eye/tilt.ANGLE", {0, 1}, {30, 30}, 1, "LINEAR")},
                   R"(<node id="Eye"><translate sid="location">1 2 3</translate><rotate sid="tilt">1 0 0 30</rotate>
                        <instance_camera url="#cam"/></node>)",
                   upAxis);
        ASSERT_NE(a.document, nullptr);
        // Secures the premise: if the node did not count as looking along Z, the test would pass
        // without touching the camera's case.
        ASSERT_TRUE(a.node("Eye").viewsAlongZ());
        a.sample();
        const CNodeDescription& record = a.record("Eye");
        ASSERT_EQ(record.frames.size(), 2u);
        // The static transform was made with viewsAlongZ true, so frames built without taking that
        // into account would differ from it.
        for (const CTransformDescription& frame : record.frames)
            for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(frame.matrix[i], record.transform.matrix[i], 1e-6f) << i;
    }
}

TEST(AnimationSampling, MatrixChannelsBlendTheirValues) {
    // (0)(3) is the x translation as written (row 0, column 3); the whole matrix moves y from
    // 0 to 10. LINEAR draws a straight line between the values, so half-way is half-way.
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> moved = identity;
    // Element 7 is row 1, column 3 as written: the y translation.
    moved[7] = 10;
    // One channel value is a whole matrix, so the output holds two keys of 16 numbers, 32 in all.
    std::vector<float> both = identity;
    both.insert(both.end(), moved.begin(), moved.end());
    Animated a({channelXml("m", "Whole/transform", {0, 1}, both, 16, "LINEAR") +
                channelXml("e", "Entry/transform(0)(3)", {0, 1}, {0, 6}, 1, "LINEAR") +
                channelXml("s", "Stepped/transform", {0, 1}, both, 16, "STEP")},
               R"(<node id="Whole"><matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>
                  <node id="Entry"><matrix sid="transform">1 0 0 0 0 1 0 5 0 0 1 0 0 0 0 1</matrix></node>
                  <node id="Stepped"><matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>)");
    ASSERT_NE(a.document, nullptr);
    // Two frames a second put the frames at 0, 0.5 and 1 s, so frame 1 is the half-way point.
    a.options.frameRate = 2;
    a.sample();
    ASSERT_EQ(a.record("Whole").frames.size(), 3u);
    expectNear(a.record("Whole").frames[1].translation, {0, 5, 0});
    // The 5 in y is static and stays, because the channel replaces a single value of the matrix.
    expectNear(a.record("Entry").frames[1].translation, {3, 5, 0});
    expectNear(a.record("Entry").frames[2].translation, {6, 5, 0});
    // STEP holds the first matrix until the second key is reached.
    expectNear(a.record("Stepped").frames[1].translation, {0, 0, 0});
    expectNear(a.record("Stepped").frames[2].translation, {0, 10, 0});
}

TEST(AnimationSampling, CurvesFramesAndWarnings) {
    // A Blender-style BEZIER location.X with the asymmetric handles of the curve test: at
    // 32 frames a second, frame 19 lies at 0.59375 s where the curve is at 0.5.
    Animated a({channelXml("b", "Cube/location.X", {0, 1}, {0, 1}, 1, "BEZIER", {{-0.25f, 0, 0.75f, -1}, {0.5f, 2, 1.25f, 1}}) +
                channelXml("c1", "Cube/scale.X", {0, 1}, {1, 3}, 1, "CARDINAL") +
                channelXml("c2", "Cube/scale.Z", {0, 1}, {1, 3}, 1, "BSPLINE") +
                channelXml("gone", "Cube/visibility", {0, 1}, {0, 1}, 1, "LINEAR") +
                channelXml("none", "Nobody/location.X", {0, 100}, {0, 1}, 1, "LINEAR")},
               kBlenderNode);
    ASSERT_NE(a.document, nullptr);
    a.options.frameRate = 32;
    // The channel for Nobody ends at 100 s; at 32 frames a second it would push the last frame to
    // 3200 if it counted.
    a.sample();
    // Channels that drive nothing neither sample nor stretch the range.
    EXPECT_EQ(a.description.lastFrame, 32);
    const CNodeDescription& record = a.record("Cube");
    ASSERT_EQ(record.frames.size(), 33u);
    EXPECT_NEAR(record.frames[19].translation[0], 0.5f, 1e-5f);
    // Unknown interpolations are straight lines, with one warning for both.
    EXPECT_NEAR(record.frames[16].scale[0], 2, 1e-5f);
    // Frame 16 is at 0.5 s, half-way from 1 to 3.
    EXPECT_NEAR(record.frames[16].scale[2], 2, 1e-5f);
    // The whole log is compared, so this also shows that BEZIER does not count as unsupported and
    // that the two channels without a target leave no message.
    EXPECT_EQ(a.log.text(),
              "WARNING: An unsupported interpolation type for animations has been found. Meshwright only\n"
              "supports: Step and Linear.\n");
}

TEST(AnimationSampling, JointsKeepTheirOwnTransforms) {
    Animated a({channelXml("x", "hip/translate.X", {0, 1}, {0, 2}, 1, "LINEAR")},
               R"(<node id="hip" type="JOINT"><translate sid="translate">0 1 0</translate>
                    <node id="knee" type="JOINT"><translate>0 -1 0</translate></node></node>)");
    ASSERT_NE(a.document, nullptr);
    a.sample();
    ASSERT_EQ(a.record("hip").frames.size(), 2u);
    // The channel replaces x and leaves the static y of 1 in place.
    expectNear(a.record("hip").frames[1].translation, {2, 1, 0});
    // The knee has no channel of its own, so it gets no frames although its parent moves.
    EXPECT_TRUE(a.record("knee").frames.empty());
}

TEST(AnimationSampling, HugeFrameCountsAreCappedWithOneWarning) {
    Animated a({channelXml("x", "n/location.X", {0, 1e9f}, {0, 1}, 1, "LINEAR") +
                channelXml("y", "n/location.Y", {0, 1e-9f}, {0, 1}, 1, "LINEAR")},
               R"(<node id="n"><translate sid="location">0 0 0</translate></node>)");
    ASSERT_NE(a.document, nullptr);
    a.sample();
    const size_t frames = a.record("n").frames.size();
    EXPECT_GT(frames, 1u);
    EXPECT_LE(frames, 100'000u);
    // Widened to 64 bits before subtracting, so the difference cannot overflow. The number of
    // frames stored must match the range announced.
    EXPECT_EQ(static_cast<int64_t>(frames), int64_t(a.description.lastFrame) - a.description.firstFrame + 1);
    // Coarser steps still have to reach the last key of x, where the value is 1.
    EXPECT_NEAR(a.record("n").frames.back().translation[0], 1, 1e-6f);
    EXPECT_EQ(a.log.text().find("Warning: Sampling the animation every"), 0u);
    // Searching from position 1 skips the warning at the start of the log, so a second one would
    // be found.
    EXPECT_EQ(a.log.text().find("Warning", 1), std::string::npos);
}

}  // namespace
