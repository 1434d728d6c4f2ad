/*
 * Checks how materials, effects, images and shader parameters turn into the values of a material
 * record. The first four tests send XML through MaterialScene, assert ok and read the records from
 * the description, by name or by position. The others call the helpers for parameter values,
 * sampler words and code text directly, without a document. Most of them are tables walked by one
 * loop, where the failure message carries the input to tell the cases apart, so a new rule usually
 * needs just another row.
 */
#include "collada/material.h"

#include <gtest/gtest.h>

#include "collada/effect.h"
#include "collada/glsl.h"
#include "support/material_scene.h"

namespace {

// One material over a lambert effect whose transparency parts are `transparencyXml`.
std::string TransparentMaterial(const std::string& transparencyXml) {
    return R"(<library_materials><material id="m" name="M"><instance_effect url="#fx"/></material></library_materials>
      <library_effects><effect id="fx"><profile_COMMON><technique sid="t"><lambert>)" +
           transparencyXml + R"(</lambert></technique></profile_COMMON></effect></library_effects>)";
}

// One row: the transparency XML, the value of the invertTransparency option and the opacity the
// record must show.
struct OpacityCase {
    const char* xml;
    bool invert;
    float opacity;
};

// By default, and with A_ONE, the opacity is the alpha of the transparent colour times the
// transparency: 0.8 x 0.25 = 0.2. The inversion is applied to the transparency before that
// product, so the same numbers give 0.8 x (1 - 0.25) = 0.6 and not 1 - 0.2 = 0.8. With RGB_ZERO
// the result is subtracted from 1, so white at full transparency gives 0; the word is accepted in
// lower case too.
TEST(Material, OpacityRule) {
    const OpacityCase cases[] = {
        {"", false, 1.0f},
        {"<transparency><float>0.4</float></transparency>", false, 0.4f},
        {R"(<transparent opaque="A_ONE"><color>1 1 1 0.8</color></transparent>
            <transparency><float>0.25</float></transparency>)", false, 0.2f},
        {R"(<transparent><color>1 1 1 0.8</color></transparent>
            <transparency><float>0.25</float></transparency>)", true, 0.6f},
        {R"(<transparent opaque="RGB_ZERO"><color>1 1 1 1</color></transparent>
            <transparency><float>1</float></transparency>)", false, 0.0f},
        // Luminance-weighted: 1 - 0.5^3 x 0.71516.
        {R"(<transparent opaque="rgb_zero"><color>0 1 0 1</color></transparent>
            <transparency><float>0.5</float></transparency>)", false, 1.0f - 0.125f * 0.71516f},
        // The inversion applies only with a transparent colour.
        {"<transparency><float>0.25</float></transparency>", true, 0.25f},
        // A three-value colour is not a colour: alpha stays 1.
        {"<transparent><color>1 1 1</color></transparent><transparency><float>0.5</float></transparency>", false, 0.5f},
    };
    for (const OpacityCase& c : cases) {
        ExportOptionsRecord options;
        // The option has to be set before the scene is made, because the constructor receives it
        // together with the XML.
        options.invertTransparency = c.invert;
        MaterialScene scene(TransparentMaterial(c.xml), options);
        ASSERT_TRUE(scene.ok);
        ASSERT_NE(scene.material("M"), nullptr);
        // The products are float results and can differ from the literals in the last digits, so a
        // small tolerance is used instead of an exact comparison.
        EXPECT_NEAR(scene.material("M")->opacity, c.opacity, 1e-6f) << c.xml << " invert " << c.invert;
    }
}

// The diffuse texture takes the long way: wood-sampler names wood-surface, which names wood-img,
// which holds the path. The emission names its image directly. Both ways must end at a file name.
TEST(Material, RecordFromPhongWithTexturesThroughParametersAndImages) {
    MaterialScene scene(R"(
      <library_images>
        <image id="wood-img"><init_from>../textures/Wood Grain.PNG</init_from></image>
        <image id="glow-img"><init_from>C:\maps\glow.tga</init_from></image>
      </library_images>
      <library_materials>
        <material id="shiny-id" name="Shiny"><instance_effect url="#phong-fx"/></material>
        <material id="nameless"><instance_effect url="#missing-fx"/></material>
        <material><instance_effect url="#phong-fx"/></material>
      </library_materials>
      <library_effects><effect id="phong-fx"><profile_COMMON>
        <newparam sid="wood-surface"><surface type="2D"><init_from>wood-img</init_from></surface></newparam>
        <newparam sid="wood-sampler"><sampler2D><source>wood-surface</source></sampler2D></newparam>
        <technique sid="common"><phong>
          <emission><texture texture="glow-img" texcoord="UV0"/></emission>
          <ambient><color>0.1 0.2 0.3 1</color></ambient>
          <diffuse><texture texture="wood-sampler" texcoord="UV0"/></diffuse>
          <specular><color>0.5 0.6 0.7 1</color></specular>
          <shininess><float>20</float></shininess>
          <reflective><texture texture="wood-sampler" texcoord="UV0"/></reflective>
        </phong></technique>
      </profile_COMMON></effect></library_effects>)");
    ASSERT_TRUE(scene.ok);
    ASSERT_EQ(scene.description().materials.size(), 2u);  // the material without name or id has none
    const CMaterialDescription& m = scene.description().materials[0];
    EXPECT_EQ(m.name, "Shiny");
    // The directory is cut off while case and the blank inside the name are kept. The next line
    // shows the same for a path with backslashes.
    EXPECT_EQ(m.textures[TextureDiffuse], "Wood Grain.PNG");
    EXPECT_EQ(m.textures[TextureEmissive], "glow.tga");
    EXPECT_EQ(m.textures[TextureReflection], "Wood Grain.PNG");
    // The ambient part has a colour and no texture, so its slot stays empty.
    EXPECT_EQ(m.textures[TextureAmbient], "");
    EXPECT_EQ(m.diffuse, (std::array<float, 3>{1, 1, 1}));  // texture only: the colour's initial value
    EXPECT_EQ(m.ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(m.specular, (std::array<float, 3>{0.5f, 0.6f, 0.7f}));
    // The record holds a hundredth of the file's value: 20 becomes 0.2.
    EXPECT_FLOAT_EQ(m.shininess, 0.2f);
    EXPECT_EQ(m.opacity, 1.0f);
    EXPECT_EQ(m.blendSrcRgb, 1);
    EXPECT_EQ(m.blendDstRgb, 0);
    EXPECT_EQ(m.blendOpRgb, 32774);
    EXPECT_TRUE(m.effectFile.empty());

    // Unresolved effect: a record with the id as name and default values.
    const CMaterialDescription& plain = scene.description().materials[1];
    // The first material has both a name and an id and is filed under its name; this one has no
    // name, so the id takes its place.
    EXPECT_EQ(plain.name, "nameless");
    // Black here but white for the textured material above: the initial white belongs to an effect
    // that was found, and this material has none.
    EXPECT_EQ(plain.diffuse, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(plain.opacity, 1.0f);
}

TEST(Material, ImagesDeclaredInsideEffectsAreFound) {
    // An image may stand in the effect, in its profile or in the profile's technique, and the
    // parameters that reach it may stand in the effect too.
    struct Case {
        const char* name;
        const char* effect;
    };
    // The rows differ in where the image and the parameters stand, while the file name stays the
    // same, so one expectation serves them all. The first also has a directory to cut off, and the
    // last has no parameters: its texture names the image's id.
    const Case cases[] = {
        {"image in the effect", R"(<effect id="fx"><image id="img"><init_from>maps/in-effect.png</init_from></image>
            <profile_COMMON>
              <newparam sid="s"><surface type="2D"><init_from>img</init_from></surface></newparam>
              <newparam sid="t"><sampler2D><source>s</source></sampler2D></newparam>
              <technique sid="c"><lambert><diffuse><texture texture="t" texcoord="UV"/></diffuse></lambert></technique>
            </profile_COMMON></effect>)"},
        {"image and parameters in the effect", R"(<effect id="fx"><image id="img"><init_from>in-effect.png</init_from></image>
            <newparam sid="s"><surface type="2D"><init_from>img</init_from></surface></newparam>
            <newparam sid="t"><sampler2D><source>s</source></sampler2D></newparam>
            <profile_COMMON><technique sid="c"><lambert><diffuse><texture texture="t" texcoord="UV"/></diffuse></lambert>
            </technique></profile_COMMON></effect>)"},
        {"image in the profile", R"(<effect id="fx"><profile_COMMON>
              <image id="img"><init_from>in-effect.png</init_from></image>
              <newparam sid="s"><surface type="2D"><init_from>img</init_from></surface></newparam>
              <newparam sid="t"><sampler2D><source>s</source></sampler2D></newparam>
              <technique sid="c"><lambert><diffuse><texture texture="t" texcoord="UV"/></diffuse></lambert></technique>
            </profile_COMMON></effect>)"},
        {"image in the technique, named directly", R"(<effect id="fx"><profile_COMMON><technique sid="c">
              <image id="img"><init_from>in-effect.png</init_from></image>
              <lambert><diffuse><texture texture="img" texcoord="UV"/></diffuse></lambert>
            </technique></profile_COMMON></effect>)"},
    };
    for (const Case& c : cases) {
        // The std::string around the first literal is needed, since adding a literal to a plain
        // character pointer does not compile.
        MaterialScene scene(std::string(R"(<library_materials><material id="m" name="M"><instance_effect url="#fx"/>
            </material></library_materials><library_effects>)") + c.effect + "</library_effects>");
        ASSERT_TRUE(scene.ok) << c.name;
        ASSERT_NE(scene.material("M"), nullptr) << c.name;
        EXPECT_EQ(scene.material("M")->textures[TextureDiffuse], "in-effect.png") << c.name;
    }
}

TEST(Material, LambertIgnoresSpecularAndBindingsGetTheIndex) {
    MaterialScene scene(R"(
      <library_materials>
        <material id="a" name="A"><instance_effect url="#lam"/></material>
        <material id="b" name="B"><instance_effect url="#lam"/></material>
      </library_materials>
      <library_effects><effect id="lam"><profile_COMMON><technique sid="t"><lambert>
        <diffuse><color>0.25 0.5 0.75 1</color></diffuse>
        <specular><color>1 0 0 1</color></specular>
      </lambert></technique></profile_COMMON></effect></library_effects>)");
    ASSERT_TRUE(scene.ok);
    ASSERT_EQ(scene.description().materials.size(), 2u);
    EXPECT_EQ(scene.material("B")->diffuse, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
    // The effect gives a red specular colour, but a lambert has no use for one, so the record
    // keeps black.
    EXPECT_EQ(scene.material("B")->specular, (std::array<float, 3>{0, 0, 0}));
    // The registry is asked by the id b, while the records above are found by the name B. The cast
    // gives null if the element is of another class, which the next line catches.
    auto* b = dynamic_cast<CEl_Material*>(scene.document->registry().find("b", MatchId, TypeMaterial));
    ASSERT_NE(b, nullptr);
    // B is the second material in the library, so its record has index 1.
    EXPECT_EQ(scene.builder.records().materialRecord(*b), 1);
}

// `type` selects the kind of value element and `text` is its content; the other three are what the
// parameter must make of them.
struct ValueCase {
    int32_t type;
    const char* text;
    const char* values;
    const char* constructor;
    const char* zefType;  // null: none
};

// Leading whitespace is dropped and each run of whitespace between values becomes one comma, but
// whitespace at the end leaves a comma behind: "1 2 3\n" gives "1,2,3,". The element's type
// decides the constructor, so "1 0 0 1" becomes a vec4 or a mat2. The type word is null when there
// are more values than expected, as with five values for a float4, while values and constructor
// are still written in full.
TEST(ParameterValues, TextConstructorAndType) {
    const ValueCase cases[] = {
        {TypeFloat3, "1 2 3", "1,2,3", "vec3(1,2,3)", "FLOAT3"},
        {TypeFloat3, "1 2 3\n", "1,2,3,", "vec3(1,2,3,)", "FLOAT3"},
        {TypeFloat3, "\n  1\t2  3", "1,2,3", "vec3(1,2,3)", "FLOAT3"},
        {TypeFloat, "0.5", "0.5", "float(0.5)", "FLOAT"},
        {TypeFloat4, "1 0 0 1", "1,0,0,1", "vec4(1,0,0,1)", "FLOAT4"},
        {TypeFloat2x2, "1 0 0 1", "1,0,0,1", "mat2(1,0,0,1)", "FLOAT2X2"},
        {TypeFloat3x3, "1 0 0 0 1 0 0 0 1", "1,0,0,0,1,0,0,0,1", "mat3(1,0,0,0,1,0,0,0,1)", "FLOAT3X3"},
        {TypeFloat4x4, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1",
         "mat4(1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1)", "FLOAT4X4"},
        {TypeInt2, "3 -4", "3,-4", "ivec2(3,-4)", "INT2"},
        {TypeBool, "true", "true", "bool(true)", "BOOL"},
        {TypeBool4, "true false true false", "true,false,true,false", "bvec4(true,false,true,false)", "BOOL4"},
        {TypeFloat4, "1 2 3 4 5", "1,2,3,4,5", "vec4(1,2,3,4,5)", nullptr},
        {TypeInt, "1 2 3 4 5", "1,2,3,4,5", "int(1,2,3,4,5)", nullptr},
    };
    for (const ValueCase& c : cases) {
        CEl_NewParam parameter;
        CEl_Base value(c.type);
        value.setText(c.text);
        // The child is a local variable passed by address, so the parameter must not delete it.
        ASSERT_TRUE(parameter.addChild(&value));
        EXPECT_STREQ(parameter.valuesText(), c.values) << c.text;
        EXPECT_STREQ(parameter.constructorText(), c.constructor) << c.text;
        // EXPECT_STREQ takes two null pointers as equal, so the rows without a type word need no
        // separate check.
        EXPECT_STREQ(parameter.zefType(), c.zefType) << c.text;
    }
    CEl_NewParam empty;
    // With no value child the answers are null and not an empty text, so a caller has to test for
    // null first.
    EXPECT_EQ(empty.valuesText(), nullptr);
    EXPECT_EQ(empty.zefType(), nullptr);
}

TEST(SamplerWords, WrapAndFilterValuesAndKeywords) {
    // Case is ignored, and a word without a value of its own, such as mirror or border, falls back
    // to 0 just like NONE.
    const std::pair<const char*, int32_t> wraps[] = {{"NONE", 0}, {"clamp", 1}, {"WRAP", 2}, {"mirror", 0}, {"border", 0}, {"x", 0}};
    for (const auto& [word, value] : wraps) EXPECT_EQ(samplerWrapValue(word), value) << word;
    // Words are compared whole: a mipmap filter is not shortened to LINEAR or NEAREST but gives 0.
    const std::pair<const char*, int32_t> filters[] = {{"none", 0}, {"LINEAR", 1}, {"Nearest", 2},
                                                       {"LINEAR_MIPMAP_LINEAR", 0}, {"nearest_mipmap_nearest", 0}};
    for (const auto& [word, value] : filters) EXPECT_EQ(samplerFilterValue(word), value) << word;
    // The way back is not the same word: WRAP is read as 2, and 2 is written as REPEAT.
    EXPECT_STREQ(samplerWrapKeyword(2), "REPEAT");
    EXPECT_STREQ(samplerWrapKeyword(1), "CLAMP");
    EXPECT_STREQ(samplerWrapKeyword(0), "NONE");
    EXPECT_STREQ(samplerFilterKeyword(2), "NEAREST");
    EXPECT_EQ(samplerWrapValue(nullptr), 0);
}

TEST(CodeText, Reindentation) {
    // The first line with text sets the base indentation, and that many tabs are replaced by two:
    // with a base of one, a line of two tabs comes out with three. Blank lines at both ends and
    // whitespace after the last line are removed, while leading blanks within a line are kept
    // behind the tabs, as for c.
    const std::pair<const char*, const char*> cases[] = {
        // Two tabs everywhere stay two tabs.
        {"\n\t\tvoid main()\n\t\t{\n\t\t}\n\t", "\t\tvoid main()\n\t\t{\n\t\t}"},
        // One tab of base indentation: the deeper line keeps its extra tab.
        {"\tvoid main() {\n\t\tgl_Position = p;\n\t}\n", "\t\tvoid main() {\n\t\t\tgl_Position = p;\n\t\t}"},
        // No base indentation: every line gains two tabs.
        {"a;\nb;\n  c;  \n\n", "\t\ta;\n\t\tb;\n\t\t  c;"},
        // A line without the base indentation is left alone.
        {"\t\ta;\nb;", "\t\ta;\nb;"},
        {"\n\n", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(reindentCode(in), out) << in;
}

}  // namespace
