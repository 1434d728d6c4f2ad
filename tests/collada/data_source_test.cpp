// Data sources: list splitting, accessor reads and their bounds, input semantics, matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "collada/data_source.h"
#include "collada/text_parse.h"
#include "support/collada_test_support.h"

namespace {

TEST(ColladaText, TokensAndLeadingNumbers) {
    // One text is run through both number parsers. The integer reading stops at the first
    // character that cannot continue an integer, so "1.5e2" is 150 as a float but 1 as an int. Out
    // of range, floats become infinity or 0, and ints are held at INT32_MAX or INT32_MIN.
    struct Case {
        const char* text;
        std::vector<float> floats;
        std::vector<int32_t> ints;
    } cases[] = {
        {"1,2 3", {1, 2, 3}, {1, 2, 3}},
        {" \t\r\n1 ,, 2\v\f", {1, 2}, {1, 2}},
        {"1.5e2 -0.25 +7", {150, -0.25f, 7}, {1, 0, 7}},
        {"3abc x .5", {3, 0, 0.5f}, {3, 0, 0}},
        {"99999999999 -99999999999", {99999999999.0f, -99999999999.0f}, {INT32_MAX, INT32_MIN}},
        {"1e99 1e-99 --1", {INFINITY, 0, 0}, {1, 1, 0}},
        {"-0 123456789 1234567890 -123456789 007 12a - ,x", {-0.0f, 123456789.0f, 1234567890.0f, -123456789.0f, 7, 12, 0, 0},
         {0, 123456789, 1234567890, -123456789, 7, 12, 0, 0}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseFloatList(c.text), c.floats) << c.text;
        EXPECT_EQ(parseIntList(c.text), c.ints) << c.text;
        // A token without a leading number, such as "x" or "-", parses as 0 but still takes its
        // place in the list, so the token count equals the list length.
        EXPECT_EQ(countTokens(c.text), c.ints.size()) << c.text;
    }
    // Long texts, so the counting runs over whole blocks as well as the tail: every
    // separator kind and bytes above 0x7f, each shifted to every offset within a block.
    const std::string mixed = "12 -3.5\t\nx,\xc3\xa9\v\f\r7,,\x80 a b  c,d\te\nf 1.0e5 g";
    for (size_t shift = 0; shift < 32; ++shift) {
        // The two copies meet without a separator, so the "g" ending the first and the "12"
        // starting the second form one token, "g12". The trailing commas, 0 to 2 of them, vary the
        // ending without adding a token.
        const std::string text = std::string(shift, ' ') + mixed + mixed + std::string(shift % 3, ',');
        // The expected number comes from walking the tokens one at a time, which gives the
        // block-wise count an independent result to match.
        size_t reference = 0;
        forEachToken(text.c_str(), [&](std::string_view) { ++reference; });
        EXPECT_EQ(countTokens(text.c_str()), reference) << shift;
        // Skipping the leading spaces leaves the same tokens, but the text now begins at a
        // different address for each shift.
        EXPECT_EQ(countTokens(text.c_str() + shift), reference) << shift;
    }
    EXPECT_EQ(parseFloatList(nullptr).size(), 0u);
    EXPECT_EQ(parseNameList("a,b  c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(tokenBool("true"));
    // "0" reads as true: tokenBool does not treat the digit as a number, while the word "false"
    // gives false in mixed case too.
    EXPECT_TRUE(tokenBool("0"));
    EXPECT_FALSE(tokenBool("FaLsE"));
    EXPECT_TRUE(equalsNoCase("Z_up", "z_UP"));
    // A null string differs from any text given here but equals another null.
    EXPECT_FALSE(equalsNoCase("a", nullptr));
    EXPECT_TRUE(equalsNoCase(nullptr, nullptr));
}

// Wraps the sources in the smallest geometry that can hold them, so a test spells out just the
// sources it is about.
std::unique_ptr<CEl_Collada> sourceDocument(const std::string& sources) {
    return parseText(colladaDocument("<library_geometries><geometry id=\"g\"><mesh>" + sources +
                                     "</mesh></geometry></library_geometries>"));
}

// Gives null when the id finds no source, so the table test can report the failing id instead of
// dereferencing a null pointer.
CEl_Accessor* accessorOf(CEl_Collada& document, const char* sourceId) {
    auto* source = elementById<CEl_Source>(document, sourceId);
    return source ? source->accessor() : nullptr;
}

// A value's place is offset + record * stride + column. For "xyz", record 2 starts at 2 * 3 = 6
// and yields 7, 8, 9. For "gap", record 1 starts at 3 and yields 4 and 6, as the middle column has
// no name. In "far", record 1 would start at 4294967294, beyond 32 bits, and must yield nothing
// rather than wrap to a valid place.
TEST(ColladaAccessor, FetchFollowsParamsStrideAndBounds) {
    auto document = sourceDocument(R"(
      <source id="xyz"><float_array id="a" count="9">1 2 3 4 5 6 7 8 9</float_array>
        <technique_common><accessor source="#a" count="3" stride="3">
          <param name="X"/><param name="Y"/><param name="Z"/></accessor></technique_common></source>
      <source id="gap"><float_array id="b" count="9">1 2 3 4 5 6 7 8 9</float_array>
        <technique_common><accessor source="#b" count="3" stride="3">
          <param name="X"/><param/><param name="Z"/></accessor></technique_common></source>
      <source id="short"><float_array id="c" count="100">1 2 3 4</float_array>
        <technique_common><accessor source="#c" count="50" stride="2">
          <param name="S"/><param name="T"/></accessor></technique_common></source>
      <source id="none"><float_array id="d">1 2 3</float_array>
        <technique_common><accessor source="#d" count="1" stride="3"/></technique_common></source>
      <source id="wrong"><float_array id="e">1 2 3</float_array>
        <technique_common><accessor source="#missing" count="1"><param name="X"/></accessor></technique_common></source>
      <source id="far"><float_array id="f">1 2 3</float_array>
        <technique_common><accessor source="#f" count="2147483647" stride="2147483647" offset="2147483647">
          <param name="X"/></accessor></technique_common></source>)");
    ASSERT_NE(document, nullptr);
    struct Case {
        const char* source;
        int64_t record;
        std::vector<float> expected;
    } cases[] = {
        {"xyz", 0, {1, 2, 3}},
        {"xyz", 2, {7, 8, 9}},
        {"xyz", 3, {}},
        {"xyz", -1, {}},
        {"gap", 1, {4, 6}},   // an unnamed param skips its column
        {"short", 1, {3, 4}},
        // count="100" and count="50" promise values the text does not hold: reads stay
        // within the parsed ones (missing numbers read as 0), never beyond.
        {"short", 2, {0, 0}},
        {"short", 49, {0, 0}},
        {"none", 0, {}},
        {"wrong", 0, {}},
        {"far", 1, {}},
    };
    for (const Case& c : cases) {
        CEl_Accessor* accessor = accessorOf(*document, c.source);
        ASSERT_NE(accessor, nullptr) << c.source;
        // Filled with -1 so that the zeros expected from "short" have to be written by fetch and
        // cannot be left over from initialisation.
        float out[4] = {-1, -1, -1, -1};
        const int n = accessor->fetch(c.record, out, 4);
        // The vector is built from the returned count, so a wrong count fails as a difference in
        // length even when the values agree.
        EXPECT_EQ(std::vector<float>(out, out + n), c.expected) << c.source << " record " << c.record;
    }
    float one[1];
    // The last argument is the capacity of the buffer: record 1 holds 4, 5, 6, but just the 4 is
    // written and 1 returned. A capacity of 0 writes nothing.
    EXPECT_EQ(accessorOf(*document, "xyz")->fetch(1, one, 1), 1);
    EXPECT_EQ(one[0], 4.0f);
    EXPECT_EQ(accessorOf(*document, "xyz")->fetch(1, one, 0), 0);
}

TEST(ColladaAccessor, NamedColumnsAfterManyUnnamedOnes) {
    std::string params;
    for (int i = 0; i < 5000; ++i) params += "<param/>";
    std::string values;
    // Each value equals its own index, so the number fetched names the column it came from. The
    // 5003 values are the 5000 unnamed columns plus X, one more unnamed column and Z, which puts X
    // at 5000 and Z at 5002.
    for (int i = 0; i < 5003; ++i) values += std::to_string(i) + " ";
    auto document = sourceDocument("<source id=\"wide\"><float_array id=\"w\">" + values +
                                   "</float_array><technique_common><accessor source=\"#w\" count=\"1\" stride=\"5003\">" +
                                   params + "<param name=\"X\"/><param/><param name=\"Z\"/></accessor></technique_common></source>");
    ASSERT_NE(document, nullptr);
    float out[4];
    ASSERT_EQ(accessorOf(*document, "wide")->fetch(0, out, 4), 2);
    EXPECT_EQ(out[0], 5000.0f);
    EXPECT_EQ(out[1], 5002.0f);
}

TEST(ColladaAccessor, NameArraysStayWithinParsedNames) {
    auto document = parseText(colladaDocument(R"(
      <library_controllers><controller id="c"><skin>
        <source id="j"><name_array id="names" count="5">hip knee</name_array></source>
        <source id="r"><IDREF_array id="refs">a b c</IDREF_array></source>
      </skin></controller></library_controllers>)"));
    ASSERT_NE(document, nullptr);
    auto* names = elementById<CEl_Name_Array>(*document, "names");
    ASSERT_NE(names, nullptr);
    // valueCount reports the declared count of 5, though the text holds two names. item() goes by
    // the parsed names instead and returns null from index 2 on.
    EXPECT_EQ(names->valueCount(), 5);
    EXPECT_STREQ(names->item(1), "knee");
    EXPECT_EQ(names->item(2), nullptr);
    EXPECT_EQ(names->item(-1), nullptr);
    auto* refs = elementById<CEl_Name_Array>(*document, "refs");
    ASSERT_NE(refs, nullptr);
    // An IDREF_array is read through the same class as a name_array; the type id is what tells
    // them apart.
    EXPECT_EQ(refs->typeId(), TypeIdrefArray);
    EXPECT_STREQ(refs->item(2), "c");
}

TEST(ColladaInput, SemanticsAndAttributes) {
    // There are three outcomes: a supported semantic is accepted in upper or lower case, a known
    // but unsupported one is refused and still leaves its code behind, and an unknown word is
    // accepted as SemanticNone.
    struct Case {
        const char* semantic;
        int32_t code;
        bool accepted;
    } cases[] = {
        {"texcoord", SemanticTexCoord, true}, {"POSITION", SemanticPosition, true},
        {"VERTEX", SemanticVertex, true},     {"TEXTANGENT", SemanticUnsupported, false},
        {"binormal", SemanticUnsupported, false}, {"SOMETHING", SemanticNone, true},
    };
    for (const Case& c : cases) {
        // A new input for each case, so no semantic is carried over from the one before.
        CEl_Input input;
        EXPECT_EQ(input.setAttribute("SEMANTIC", c.semantic), c.accepted) << c.semantic;
        EXPECT_EQ(input.semantic(), c.code) << c.semantic;
    }
    CEl_Input input;
    EXPECT_TRUE(input.setAttribute("offset", "2"));
    EXPECT_TRUE(input.setAttribute("set", "1"));
    EXPECT_FALSE(input.setAttribute("colour", "1"));
    // The refused attribute before this leaves the offset and set already stored untouched.
    EXPECT_EQ(input.offset(), 2);
    EXPECT_EQ(input.set(), 1);
}

TEST(ColladaMatrix, ReadMatrixTransposesAndChecksBounds) {
    auto document = sourceDocument(R"(
      <source id="m"><float_array id="a">1 0 0 10  0 1 0 20  0 0 1 30  0 0 0 1  5</float_array></source>
      <source id="n"><float_array id="b" count="32">1 0 0 10  0 1 0 20  0 0 1 30  0 0 0 1</float_array></source>)");
    ASSERT_NE(document, nullptr);
    auto* array = elementById<CEl_Base>(*document, "a");
    // The second argument is the index of the first value, not the number of a matrix. The text is
    // written row by row, so its values 3, 7 and 11, the translation, arrive at elements 12, 13
    // and 14.
    std::optional<zum::Matrix> m = readMatrix(array, 0);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ((*m)[12], 10.0f);
    EXPECT_EQ((*m)[13], 20.0f);
    EXPECT_EQ((*m)[14], 30.0f);
    EXPECT_EQ((*m)[3], 0.0f);
    // The array has 17 values. Starting at 1 leaves exactly the 16 a matrix needs; starting at 2
    // leaves 15, so no matrix is returned.
    EXPECT_TRUE(readMatrix(array, 1).has_value());
    EXPECT_FALSE(readMatrix(array, 2).has_value());
    EXPECT_FALSE(readMatrix(array, -1).has_value());
    // A count that promises a second matrix the text lacks reads zeros, never past the values.
    std::optional<zum::Matrix> padded = readMatrix(elementById<CEl_Base>(*document, "b"), 16);
    // 16 + 16 = 32 just fits the declared count, so the read is accepted although the text ends
    // after 16 values.
    ASSERT_TRUE(padded.has_value());
    EXPECT_EQ((*padded)[0], 0.0f);
    EXPECT_FALSE(readMatrix(elementById<CEl_Base>(*document, "m"), 0).has_value()) << "a source is not an array";
}

}  // namespace
