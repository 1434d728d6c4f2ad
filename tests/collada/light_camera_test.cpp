/*
 * Checks which node records the lights and cameras of a document turn into, and with what values.
 * Each test joins library XML and node XML through Scene, gives the text to MaterialScene and
 * asserts ok before it reads a result. Records are then fetched by node name, so the nodes are
 * named after the case they stand for, and a null pointer means that the node produced no record.
 * Links between records are indices, with -1 for no link, which makes the order in which records
 * are built matter to the camera target tests.
 */
#include "collada/camera.h"
#include "collada/light.h"

#include <gtest/gtest.h>

#include "support/material_scene.h"

namespace {

// Both arguments are bare fragments: `libraries` takes whole library elements, `nodes` the
// children of the visual scene. The closing scene element instantiates that visual scene by its
// id, so the id and the url must change together.
std::string Scene(const std::string& libraries, const std::string& nodes) {
    return libraries + "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
}

// One node per light, so a wrong default in one case cannot hide behind another. The codes
// expected below are 0 for point, 1 for directional and 2 for spot.
TEST(Lights, TypesColoursAttenuationsAndFalloff) {
    MaterialScene scene(Scene(R"(<library_lights>
        <light id="spot45"><technique_common><spot><color>1 0.5 0.25</color>
          <constant_attenuation>2</constant_attenuation><linear_attenuation>0.5</linear_attenuation>
          <quadratic_attenuation>0.125</quadratic_attenuation>
          <falloff_angle>45</falloff_angle><falloff_exponent>3</falloff_exponent></spot></technique_common></light>
        <light id="spot"><technique_common><spot><color>1 1 1</color></spot></technique_common></light>
        <light id="point"><technique_common><point><color>0.1 0.2 0.3 0.5</color>
          <linear_attenuation>0.75</linear_attenuation><falloff_angle>10</falloff_angle></point></technique_common></light>
        <light id="sun"><technique_common><directional><color>0.9 0.8 0.7</color>
          <constant_attenuation>5</constant_attenuation></directional></technique_common></light>
        <light id="short"><technique_common><point><color>0.5 0.5</color></point></technique_common></light>
        <light id="untyped"/>
      </library_lights>)",
                                R"(<node name="Spot45"><instance_light url="#spot45"/></node>
        <node name="Spot"><instance_light url="#spot"/></node>
        <node name="Point"><instance_light url="#point"/></node>
        <node name="Sun"><instance_light url="#sun"/></node>
        <node name="Short"><instance_light url="#short"/></node>
        <node name="Untyped"><instance_light url="#untyped"/></node>
        <node name="Dangling"><instance_light url="#nothing"/></node>)"));
    ASSERT_TRUE(scene.ok);

    const CNodeDescription* spot45 = scene.node("Spot45");
    ASSERT_NE(spot45, nullptr);
    EXPECT_EQ(spot45->kind, NodeRecordLight);
    EXPECT_EQ(spot45->light.type, 2);
    EXPECT_EQ(spot45->light.colour, (std::array<float, 3>{1, 0.5f, 0.25f}));
    // The file gives degrees and the record holds radians: 45 x pi / 180 = 0.7853982.
    EXPECT_FLOAT_EQ(spot45->light.falloffAngle, 0.7853982f);
    EXPECT_EQ(spot45->light.falloffExponent, 3.0f);
    EXPECT_EQ(spot45->light.constantAttenuation, 2.0f);
    EXPECT_EQ(spot45->light.linearAttenuation, 0.5f);
    EXPECT_EQ(spot45->light.quadraticAttenuation, 0.125f);
    // The light instance names no target, which the record shows as -1 rather than 0, since 0 is a
    // valid record index.
    EXPECT_EQ(spot45->light.targetIndex, -1);

    // With no falloff_angle in the file the spot gets pi, which is 180 degrees.
    EXPECT_FLOAT_EQ(scene.node("Spot")->light.falloffAngle, 3.1415927f);

    // A point light keeps its attenuations but no falloff.
    const CLightDescription& point = scene.node("Point")->light;
    EXPECT_EQ(point.type, 0);
    // The file gives four values here; the first three are kept and the trailing 0.5 is dropped.
    EXPECT_EQ(point.colour, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(point.linearAttenuation, 0.75f);
    // The file does give this point light a falloff_angle of 10, which would be about 0.1745
    // radians. Finding the default pi proves that the element was ignored.
    EXPECT_FLOAT_EQ(point.falloffAngle, 3.1415927f);

    // A directional light takes only its colour.
    const CLightDescription& sun = scene.node("Sun")->light;
    EXPECT_EQ(sun.type, 1);
    EXPECT_EQ(sun.colour, (std::array<float, 3>{0.9f, 0.8f, 0.7f}));
    // The file says 5, so 1 is the default and shows that the value was passed over.
    EXPECT_EQ(sun.constantAttenuation, 1.0f);

    // A colour of two values is refused: the light stays white.
    EXPECT_EQ(scene.node("Short")->light.colour, (std::array<float, 3>{1, 1, 1}));
    // A light element with no type inside and an instance whose url matches nothing end the same
    // way: the node gets no record at all, not a record with default values.
    EXPECT_EQ(scene.node("Untyped"), nullptr);
    EXPECT_EQ(scene.node("Dangling"), nullptr);
}

// Ambient lights feed one colour of the whole description instead of records of their own. The
// light a2 comes second both in the library and among the nodes, so its colour is the one that
// must remain.
TEST(Lights, AmbientLightsOnlySetTheSceneColourAndTheLastWins) {
    MaterialScene scene(Scene(R"(<library_lights>
        <light id="a1"><technique_common><ambient><color>0.1 0.1 0.1</color></ambient></technique_common></light>
        <light id="a2"><technique_common><ambient><color>0.2 0.3 0.4</color></ambient></technique_common></light>
      </library_lights>)",
                                R"(<node name="First"><instance_light url="#a1"/><node name="Child"/></node>
        <node name="Second"><instance_light url="#a2"/></node>)"));
    ASSERT_TRUE(scene.ok);
    EXPECT_EQ(scene.description().ambientColour, (std::array<float, 3>{0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(scene.node("First"), nullptr);
    EXPECT_EQ(scene.node("Second"), nullptr);
    // Looks through all records, not just the two names above, so that a light record filed under
    // some other name would be noticed too.
    for (const CNodeDescription& n : scene.description().nodes) EXPECT_NE(n.kind, NodeRecordLight);
    ASSERT_NE(scene.node("Child"), nullptr);
    // First produced no record, so its child has no parent index to refer to and stands at the top
    // level with -1.
    EXPECT_EQ(scene.node("Child")->parentIndex, -1);
}

TEST(Cameras, FieldOfViewPlanesAndTargets) {
    MaterialScene scene(Scene(R"(<library_cameras>
        <camera id="wide"><optics><technique_common><perspective>
          <xfov>60</xfov><aspect_ratio>1.5</aspect_ratio><znear>0.5</znear><zfar>250</zfar>
        </perspective></technique_common></optics></camera>
        <camera id="tall"><optics><technique_common><perspective><yfov>45</yfov></perspective></technique_common></optics>
          <extra><technique profile="X"><target>early</target></technique></extra></camera>
        <camera id="late"><optics><technique_common><perspective><yfov>30</yfov></perspective></technique_common></optics>
          <extra><technique profile="X"><target>lateTarget</target></technique></extra></camera>
        <camera id="ortho"><optics><technique_common><orthographic><xmag>1</xmag></orthographic></technique_common></optics></camera>
      </library_cameras>)",
                                R"(<node id="early" name="Early"/>
        <node name="Wide"><instance_camera url="#wide"/></node>
        <node name="WideAgain"><instance_camera url="#wide"/></node>
        <node name="Tall"><instance_camera url="#tall"/></node>
        <node name="Late"><instance_camera url="#late"/></node>
        <node name="Ortho"><instance_camera url="#ortho"/></node>
        <node id="lateTarget" name="LateTarget"><instance_light url="#none"/><node name="Inner"/></node>)"));
    ASSERT_TRUE(scene.ok);

    const CNodeDescription* wide = scene.node("Wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->kind, NodeRecordCamera);
    // An xfov is multiplied by the aspect ratio: 60 x 1.5 = 90 degrees, or 1.5707964 radians. A
    // yfov, as in Tall below, is converted without that step.
    EXPECT_FLOAT_EQ(wide->camera.fov, 1.5707964f);
    EXPECT_EQ(wide->camera.near, 0.5f);
    EXPECT_EQ(wide->camera.far, 250.0f);
    EXPECT_EQ(wide->camera.hasTarget, 0);
    EXPECT_EQ(wide->camera.targetIndex, -1);
    // The second instance of the same camera is not scaled by the aspect ratio again.
    EXPECT_FLOAT_EQ(scene.node("WideAgain")->camera.fov, 1.5707964f);

    // The target's record already exists (plain nodes come first): linked at once.
    const CNodeDescription* tall = scene.node("Tall");
    EXPECT_FLOAT_EQ(tall->camera.fov, 0.7853982f);
    // The camera gives neither plane, so these are the defaults, 1 and 1000.
    EXPECT_EQ(tall->camera.near, 1.0f);
    EXPECT_EQ(tall->camera.far, 1000.0f);
    EXPECT_EQ(tall->camera.hasTarget, 1);
    EXPECT_EQ(tall->camera.targetIndex, scene.node("Early")->index);

    // A target node that made no record leaves the camera unlinked.
    EXPECT_EQ(scene.node("Late")->camera.targetIndex, -1);
    // An orthographic camera gives its node no record.
    EXPECT_EQ(scene.node("Ortho"), nullptr);
}

// The lamp is a light node placed after the camera, so its record does not exist yet when the
// camera's is built. The link has to be filled in afterwards, once the lamp has its index.
TEST(Cameras, TargetBuiltAfterTheCameraComesFromTheLateLink) {
    MaterialScene scene(Scene(R"(<library_lights><light id="l"><technique_common><point/></technique_common></light></library_lights>
      <library_cameras><camera id="c"><optics><technique_common><perspective><yfov>30</yfov></perspective>
        </technique_common></optics><extra><technique profile="X"><target>lamp</target></technique></extra></camera>
        <camera id="lc"><optics><technique_common><perspective><yfov>30</yfov></perspective>
        </technique_common></optics><extra><technique profile="X"><target>libNode</target></technique></extra></camera>
      </library_cameras>
      <library_nodes><node id="libNode" name="LibNode"/></library_nodes>)",
                                R"(<node name="Cam"><instance_camera url="#c"/></node>
        <node name="LibCam"><instance_camera url="#lc"/></node>
        <node id="lamp" name="Lamp"><instance_light url="#l"/></node>)"));
    ASSERT_TRUE(scene.ok);
    const CNodeDescription* cam = scene.node("Cam");
    const CNodeDescription* lamp = scene.node("Lamp");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(lamp, nullptr);
    // Confirms the order the test depends on. Were the lamp built first, the camera would be
    // linked at once and the late link would go untested.
    EXPECT_GT(lamp->index, cam->index);
    EXPECT_EQ(cam->camera.targetIndex, lamp->index);
    // The late link fills in the index but leaves hasTarget at 0, whereas a target found at once
    // sets it to 1, as for Tall in the test above. A reader of the record must therefore not take
    // 0 to mean that there is no target index.
    EXPECT_EQ(cam->camera.hasTarget, 0);
    // A node of library_nodes has no record among the scene's records to point at.
    EXPECT_EQ(scene.node("LibCam")->camera.targetIndex, -1);
    EXPECT_EQ(scene.node("LibCam")->camera.hasTarget, 0);
}

}  // namespace
