/*
 * Checks effect files written from GLSL profiles character by character, including tabs and blank
 * lines, and checks how shader parameters are sorted into uniforms, attributes and textures.
 * GlslScene builds the input document and ExpectedEffect the file it should give, so a change to
 * one usually needs a matching change to the other. The EffectFile tests build a MaterialScene,
 * then ask it for descriptions by material name and for text by file name. The ProfileUses test
 * parses the document itself and queries a ProfileUseTable directly, which lets it choose the
 * material that asks first.
 */
#include "collada/zef_writer.h"

#include <gtest/gtest.h>

#include "collada/effect.h"
#include "collada/glsl.h"
#include "collada/material.h"
#include "collada/profile_uses.h"
#include "support/collada_test_support.h"
#include "support/material_scene.h"

namespace {

// The indentation is part of the test. The code starts with a line break, sits three tabs deep and
// ends in a line of two tabs. ExpectedEffect wants void main() at two tabs, the inner line at
// three, and no blank line at either end.
const std::string kVertexCode = "\n\t\t\tvoid main()\n\t\t\t{\n\t\t\t\tgl_Position = ftransform();\n\t\t\t}\n\t\t";

// A GLSL effect with code and an include, a sampled texture, one texture whose surface leads
// nowhere, uniforms (one overridden by the first material) and a vertex attribute fed by the
// first material's binding. Two materials share it.
std::string GlslScene(const std::string& firstName, const std::string& passSid = "BrickPass") {
    // firstName is pasted into the XML as it stands, so a caller must escape special characters
    // itself. An empty passSid drops the whole sid attribute instead of leaving it empty. The
    // symbol "unbound" refers to a parameter that is declared nowhere, and it must not turn up in
    // the output.
    return R"(
  <library_images><image id="brick-img"><init_from>textures/brick.png</init_from></image></library_images>
  <library_materials>
    <material id="m1" name=")" +
           firstName + R"("><instance_effect url="#glsl-fx" name="FxInstance">
      <setparam ref="tint"><float4>0 0 1 1</float4></setparam></instance_effect></material>
    <material id="m2" name="Brick2"><instance_effect url="#glsl-fx"/></material>
  </library_materials>
  <library_effects><effect id="glsl-fx"><profile_GLSL>
    <code sid="vs">)" +
           kVertexCode + R"(</code>
    <include sid="fs" url="shaders/brick.frag"/>
    <newparam sid="brick-surface"><surface type="2D"><init_from>brick-img</init_from></surface></newparam>
    <newparam sid="brick-sampler"><sampler2D><source>brick-surface</source>
      <minfilter>LINEAR</minfilter><magfilter>LINEAR</magfilter></sampler2D></newparam>
    <newparam sid="broken-sampler"><sampler2D><source>nowhere</source></sampler2D></newparam>
    <newparam sid="tint"><semantic>TINT</semantic><float4>1 0 0 1</float4></newparam>
    <newparam sid="mvp"><semantic>WORLDVIEWPROJECTION</semantic><float4x4>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float4x4></newparam>
    <newparam sid="tangent"><semantic>TANGENT</semantic><float3>0 0 0</float3></newparam>
    <technique sid="t"><pass )" +
           (passSid.empty() ? std::string() : "sid=\"" + passSid + "\"") + R"(>
      <shader stage="VERTEXPROGRAM"><name source="vs">main</name>
        <bind symbol="uMVP"><param ref="mvp"/></bind>
        <bind symbol="aTangent"><param ref="tangent"/></bind>
        <bind symbol="unbound"><param ref="nothing"/></bind>
      </shader>
      <shader stage="FRAGMENTPROGRAM"><name source="fs">main</name>
        <bind symbol="sBrick"><param ref="brick-sampler"/></bind>
        <bind symbol="sBroken"><param ref="broken-sampler"/></bind>
        <bind symbol="uTint"><param ref="tint"/></bind>
      </shader>
    </pass></technique>
  </profile_GLSL></effect></library_effects>
  <library_visual_scenes><visual_scene id="vs">
    <node name="Wall"><instance_geometry url="#none"><bind_material><technique_common>
      <instance_material symbol="s" target="#m1">
        <bind_vertex_input semantic="TANGENT" input_semantic="TEXTANGENT" input_set="0"/>
      </instance_material>
      <instance_material symbol="s2" target="#m2"/>
    </technique_common></bind_material></instance_geometry></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)";
}

// Gives the full file expected for either material of GlslScene with the default pass sid. Only
// the tint differs between them, and it appears twice: in the annotation and in the vec4 of the
// UNIFORM line.
std::string ExpectedEffect(const std::string& tintValue) {
    // The document separates the sixteen matrix values with spaces; the file joins them with
    // commas, in the annotation and in mat4() alike.
    const std::string identity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
    // sBroken leads to no image, so it has no FILE line under [TEXTURES], yet it still takes unit
    // 1 in the UNIFORM and TEXTURE lines. The sampler sets no mip filter, hence the NONE that ends
    // LINEAR-LINEAR-NONE. As an attribute, aTangent is annotated with its semantic alone, without
    // type or value.
    return "[HEADER]\n"
           "\tVERSION\t\t01.00.00.00\n"
           "\tDESCRIPTION\tExported by Meshwright v2.05 - SDK 2.06.26.0680\n"
           "\n"
           "[/HEADER]\n"
           "[TEXTURES]\n"
           "\tFILE\tsBrick\tbrick.png\tLINEAR-LINEAR-NONE\tREPEAT-REPEAT-NONE\n"
           "[/TEXTURES]\n"
           "[VERTEXSHADER]\n"
           "\tNAME\tvs\n"
           "\n"
           "\t[GLSL_CODE]\n"
           "\t\tvoid main()\n"
           "\t\t{\n"
           "\t\t\tgl_Position = ftransform();\n"
           "\t\t}\n"
           "\t[/GLSL_CODE]\n"
           "[/VERTEXSHADER]\n"
           "[FRAGMENTSHADER]\n"
           "\tNAME\tfs\n"
           "\n"
           "\tFILE\tshaders/brick.frag\n"
           "[/FRAGMENTSHADER]\n"
           "[EFFECT]\n"
           "\tNAME\tBrickPass\n"
           "\n"
           "\t[ANNOTATION]\n"
           "\t\tuMVP\tsemantic=WORLDVIEWPROJECTION\ttype=FLOAT4X4\tvalue=" + identity + "\n"
           "\t\taTangent\tsemantic=TANGENT\n"
           "\t\tuTint\tsemantic=TINT\ttype=FLOAT4\tvalue=" + tintValue + "\n"
           "\t[/ANNOTATION]\n"
           "\n"
           "\tUNIFORM\tuMVP\tWORLDVIEWPROJECTION\tmat4(" + identity + ")\n"
           "\tUNIFORM\tuTint\tTINT\tvec4(" + tintValue + ")\n"
           "\n"
           "\tUNIFORM\tsBrick\tTEXTURE0\n"
           "\tUNIFORM\tsBroken\tTEXTURE1\n"
           "\n"
           "\tATTRIBUTE\taTangent\tTANGENT\n"
           "\n"
           "\tVERTEXSHADER\tvs\n"
           "\tFRAGMENTSHADER\tfs\n"
           "\n"
           "\tTEXTURE\t0\tsBrick\n"
           "\tTEXTURE\t1\tsBroken\n"
           "[/EFFECT]\n";
}

TEST(EffectFile, SharedEffectGivesOneFilePerMaterialWithItsOverrides) {
    MaterialScene scene(GlslScene("Brick"));
    ASSERT_TRUE(scene.ok);
    const CMaterialDescription* first = scene.material("Brick");
    const CMaterialDescription* second = scene.material("Brick2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->effectFile, "Brick.zef");
    // The instance is also named, as FxInstance, so this shows that a pass sid wins over the
    // instance name.
    EXPECT_EQ(first->effectName, "BrickPass");
    // The file is named after the material, not the effect, so two materials sharing an effect
    // don't overwrite each other's file.
    EXPECT_EQ(second->effectFile, "Brick2.zef");
    // The first material's setparam overrides the tint; the second has the declared value. The
    // attribute use comes from the first material's binding for both.
    EXPECT_EQ(scene.fileText("Brick.zef"), ExpectedEffect("0,0,1,1"));
    EXPECT_EQ(scene.fileText("Brick2.zef"), ExpectedEffect("1,0,0,1"));
}

// Reduces the binds to their symbols in the same order, so the comparisons below check order as
// well as content.
std::vector<std::string> symbols(const std::vector<BoundParameter>& binds) {
    std::vector<std::string> out;
    for (const BoundParameter& bound : binds) out.push_back(bound.bind->symbol());
    return out;
}

// Within one table the first material asked with a profile decides its uses; a new table (the
// next description) decides afresh. m1's binding feeds TANGENT, m2 has none.
TEST(ProfileUses, FirstMaterialOfATableDecides) {
    auto document = parseText(colladaDocument(GlslScene("Brick")));
    ASSERT_NE(document, nullptr);
    const CEl_Effect* effect = elementById<CEl_Effect>(*document, "glsl-fx");
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->profileGlsl(), nullptr);
    const CEl_Profile_GLSL& profile = *effect->profileGlsl();
    const CEl_Material* fed = elementById<CEl_Material>(*document, "m1");
    const CEl_Material* plain = elementById<CEl_Material>(*document, "m2");
    ASSERT_TRUE(fed && plain);

    // Each case swaps who asks first. With m1 first, aTangent is an attribute and uMVP the one
    // vertex uniform. With m2 first, aTangent joins uMVP as a uniform, after it as in the shader's
    // binds, and the attribute list is empty.
    struct Case {
        const char* name;
        const CEl_Material* first;
        const CEl_Material* second;
        std::vector<std::string> vertexUniforms;
        std::vector<std::string> vertexAttributes;
        ParameterUse tangentUse;
    } cases[] = {
        {"fed first", fed, plain, {"uMVP"}, {"aTangent"}, ParameterUse::Attribute},
        {"plain first", plain, fed, {"uMVP", "aTangent"}, {}, ParameterUse::Uniform},
    };
    for (const Case& c : cases) {
        // Built inside the loop on purpose: a table kept across cases would answer the second case
        // with the decision from the first.
        ProfileUseTable table;
        const ProfileUses& first = table.usesFor(profile, *c.first);
        const ProfileUses& second = table.usesFor(profile, *c.second);
        // Compares addresses, not contents: the second call has to return the very entry the first
        // one made, though it passes another material.
        EXPECT_EQ(&first, &second) << c.name;
        // Has to stop the test on failure, because front() on an empty vector is undefined.
        ASSERT_EQ(second.passes.size(), 1u) << c.name;
        const PassUses& pass = second.passes.front();
        EXPECT_EQ(symbols(pass.vertex.uniforms), c.vertexUniforms) << c.name;
        EXPECT_EQ(symbols(pass.vertex.attributes), c.vertexAttributes) << c.name;
        EXPECT_TRUE(pass.vertex.textures.empty()) << c.name;
        // Samplers are textures whatever the material; a bind naming no parameter is in no list.
        EXPECT_EQ(symbols(pass.fragment.textures), (std::vector<std::string>{"sBrick", "sBroken"})) << c.name;
        EXPECT_EQ(symbols(pass.fragment.uniforms), (std::vector<std::string>{"uTint"})) << c.name;
        EXPECT_TRUE(pass.fragment.attributes.empty()) << c.name;
        // Parameters in declaration order; the tangent is the last.
        ASSERT_EQ(second.parameters.size(), profile.parameters().size()) << c.name;
        EXPECT_EQ(second.parameters.back(), c.tangentUse) << c.name;
        // The first parameter is brick-surface, which no bind names; a parameter left unbound like
        // this still counts as a uniform.
        EXPECT_EQ(second.parameters.front(), ParameterUse::Uniform) << c.name;
    }
}

TEST(EffectFile, WithoutPassSidTheEffectBlockIsLeftOutAndTheInstanceNamesTheEffect) {
    MaterialScene scene(GlslScene("Brick", ""));
    ASSERT_TRUE(scene.ok);
    EXPECT_EQ(scene.material("Brick")->effectName, "FxInstance");
    const std::string text = scene.fileText("Brick.zef");
    const std::string tail = "\tFILE\tshaders/brick.frag\n[/FRAGMENTSHADER]\n";
    // Guards the subtraction below: sizes are unsigned, so a text shorter than the tail would wrap
    // to a huge position and substr would throw.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("[EFFECT]"), std::string::npos);
    // No pass sid and no instance name: nothing is written.
    EXPECT_TRUE(scene.material("Brick2")->effectFile.empty());
    EXPECT_TRUE(scene.fileText("Brick2.zef").empty());
}

TEST(EffectFile, IncompleteProfilesGiveEmptyBlocks) {
    // Pass P sits directly in the profile, without a technique around it. Its geometry shader must
    // leave no trace in the file, while the lower-case fragmentprogram must still be recognised as
    // the fragment stage.
    MaterialScene scene(R"(
      <library_materials>
        <material id="a" name="NoPass"><instance_effect url="#no-pass" name="Named"/></material>
        <material id="b" name="Loose"><instance_effect url="#loose"/></material>
      </library_materials>
      <library_effects>
        <effect id="no-pass"><profile_GLSL><include sid="x"/></profile_GLSL></effect>
        <effect id="loose"><profile_GLSL>
          <newparam sid="img-sampler"><sampler2D><source>img</source></sampler2D></newparam>
          <include sid="inc"/>
          <pass sid="P">
            <shader stage="GEOMETRYPROGRAM"><name source="inc"/></shader>
            <shader stage="fragmentprogram"><name source="inc"/>
              <bind><param ref="img-sampler"/></bind><bind symbol="s"/></shader>
          </pass>
        </profile_GLSL></effect>
      </library_effects>
      <library_images><image id="img"><init_from>i.png</init_from></image></library_images>)");
    ASSERT_TRUE(scene.ok);
    const std::string header =
        "[HEADER]\n\tVERSION\t\t01.00.00.00\n\tDESCRIPTION\tExported by Meshwright v2.05 - SDK 2.06.26.0680\n\n"
        "[/HEADER]\n";
    // There is no pass to supply a sid, so the name comes from the instance.
    EXPECT_EQ(scene.material("NoPass")->effectName, "Named");
    // The three blocks are written even when empty, but [EFFECT] is missing without a pass sid.
    // The include x doesn't appear either, since no shader refers to it.
    EXPECT_EQ(scene.fileText("NoPass.zef"),
              header + "[TEXTURES]\n[/TEXTURES]\n[VERTEXSHADER]\n[/VERTEXSHADER]\n[FRAGMENTSHADER]\n[/FRAGMENTSHADER]\n");
    // A sampler whose source is an image (not a parameter) gives no texture file; binds
    // without symbol or parameter are left out; an include without url gives only the gap.
    EXPECT_EQ(scene.fileText("Loose.zef"),
              header +
                  "[TEXTURES]\n[/TEXTURES]\n[VERTEXSHADER]\n[/VERTEXSHADER]\n"
                  "[FRAGMENTSHADER]\n\tNAME\tinc\n\n[/FRAGMENTSHADER]\n"
                  "[EFFECT]\n\tNAME\tP\n\n\t[ANNOTATION]\n\t[/ANNOTATION]\n\n\n\n\tFRAGMENTSHADER\tinc\n\n[/EFFECT]\n");
}

TEST(EffectFile, MaterialNamesNeverLeadOutOfTheOutputsFolder) {
    // Each offending character becomes one underscore, so "../escape" gives three: two for the
    // dots and one for the slash. Single dots inside a name and spaces stay, while a leading dot
    // or a run of dots is replaced. An empty name still gives a usable stem.
    const std::pair<std::string, std::string> cases[] = {
        {"../escape", "___escape"}, {"sub/dir", "sub_dir"},   {"a\\b", "a_b"},       {".hidden", "_hidden"},
        {"..", "__"},               {"a..b", "a__b"},         {"a.b.c", "a.b.c"},    {"tab\there", "tab_here"},
        {"bell\x07", "bell_"},      {"del\x7f", "del_"},      {"", "_"},             {"/abs/path", "_abs_path"},
        {"Wall Paint", "Wall Paint"},
    };
    for (const auto& [name, stem] : cases) EXPECT_EQ(safeEffectFileStem(name), stem) << name;

    // Through a real document: the file gets a plain name.
    MaterialScene scene(GlslScene("../escape&#9;"));
    ASSERT_TRUE(scene.ok);
    // The XML parser turns &#9; into a real tab, and the description keeps it; only the file name
    // is cleaned. A literal tab in the attribute would have been normalised to a space.
    const CMaterialDescription* m = scene.material("../escape\t");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->effectFile, "___escape_.zef");
    // Reading the text back under the cleaned name shows that the file really is stored there, not
    // just described that way.
    EXPECT_FALSE(scene.fileText("___escape_.zef").empty());
}

}  // namespace
