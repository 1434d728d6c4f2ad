// The options record's defaults, text form and parsing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "app/export_options.h"

namespace {

// Checks how ExportOptionsRecord becomes "key=value" lines and is read back. FormatOptionsText
// writes the fields in a fixed order and leaves some out while they are unset; ParseOptionsText
// changes the fields its text names, then normalises the enable masks of the vertex formats. Many
// tests compare records through their text, using Formatted and, line by line, Lines. Lines drops
// the newlines, so a missing final one can only be seen in the text itself.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Two records with equal text agree in every field the formatter writes, which spares the tests a
// field-by-field comparison.
std::string Formatted(const ExportOptionsRecord& record) {
    std::string text;
    record.FormatOptionsText(text);
    return text;
}

TEST(ExportOptionsText, DefaultsFormatToFixedLines) {
    const ExportOptionsRecord record;
    const std::string text = Formatted(record);
    const std::vector<std::string> lines = Lines(text);
    // Unset post-export strings, frameRate and trimInfluences add no line, so 57 is the base from
    // which the later tests count.
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines.front(), "bFixedPoint=0");
    EXPECT_EQ(lines[25], "uiPadDataTo=4");
    // Eight UV sets with two lines each fill indexes 26 to 41, so staticFrame follows at 42.
    EXPECT_EQ(lines[26], "psVcOptUVW[0].eType=1");
    // Masks are written in decimal: 131 is 0x83, and the 135 further down is 0x87.
    EXPECT_EQ(lines[41], "psVcOptUVW[7].nEnable=131");
    EXPECT_EQ(lines[42], "staticFrame=0");
    EXPECT_EQ(lines.back(), "sVcOptTan.nEnable=135");
    // These lines are looked for anywhere, so only their values are fixed here, not their places.
    for (const char* expected : {"cS=2", "dwBoneLimit=9", "fTangentSpaceVtxSplit=0.000000e+00", "sVcOptCol.eType=5",
                                 "sVcOptBoneInd.eType=10", "sVcOptPos.nEnable=135", "sVcOptCol.nEnable=15",
                                 "exportGeom=1", "bIndexed=1", "exportObjectSpace=1", "sVcOptBoneWt.eType=1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    // The newline in the searched text keeps a longer number, such as 1310, from matching.
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(text.find("psVcOptUVW[" + std::to_string(i) + "].nEnable=131\n"), std::string::npos);
}

// Options added after files were first written appear only when set, so a conversion at the
// old settings writes the same options text, and bytes, as before.
TEST(ExportOptionsText, LaterOptionsAreWrittenOnlyWhenSet) {
    ExportOptionsRecord record;
    EXPECT_EQ(Formatted(record).find("frameRate"), std::string::npos);
    EXPECT_EQ(Formatted(record).find("trimInfluences"), std::string::npos);
    record.frameRate = 30;
    record.trimInfluences = true;
    const std::vector<std::string> lines = Lines(Formatted(record));
    // The two new lines go after the 57 old ones, whose indexes therefore do not move.
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[57], "frameRate=30");
    EXPECT_EQ(lines[58], "trimInfluences=1");
}

TEST(ExportOptionsText, PostExportLinesComeFirstWhenSet) {
    ExportOptionsRecord record;
    // The arguments are set before the command but written after it: the formatter decides the
    // order.
    record.postExportArguments = "-x \"a b\"";
    record.postExportCommand = "tool";
    const std::vector<std::string> lines = Lines(Formatted(record));
    // Two lines join the usual 57; the directory is still empty and gets none.
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[0], "sClPostTarget=tool");
    EXPECT_EQ(lines[1], "sClPostArgs=-x \"a b\"");
    EXPECT_EQ(lines[2], "bFixedPoint=0");
}

TEST(ExportOptionsText, OverlongLineIsCutAndStillEndsTheLine) {
    ExportOptionsRecord record;
    // The key and its "=" take 12 characters, so of these 5000 only 2034 fit into the 2046 that
    // are left for the line.
    record.postExportArguments = std::string(5000, 'a');
    const std::string text = Formatted(record);
    const std::vector<std::string> lines = Lines(text);
    // The cut part is dropped and does not run on into a line of its own: 57 plus one.
    ASSERT_EQ(lines.size(), 58u);
    EXPECT_EQ(lines[0].size(), 2046u);  // 2047 bytes with its "\n" fill the 2048-byte buffer
    EXPECT_EQ(lines[1], "bFixedPoint=0");
}

TEST(ExportOptionsText, MasksAreNormalisedAfterEveryParse) {
    ExportOptionsRecord record;
    // Parsing keeps the low four bits and then settles 0x80 by the kind of format: position and UV
    // masks get it, colour masks lose it. So 7 becomes 0x87, 135 (0x87) becomes 0x07 and 15
    // becomes 0x8F.
    record.ParseOptionsText("sVcOptPos.nEnable=7\nsVcOptCol.nEnable=135\npsVcOptUVW[2].nEnable=15\n");
    EXPECT_EQ(record.positionFormat.enableMask, 0x87);
    EXPECT_EQ(record.colourFormat.enableMask, 0x07);
    EXPECT_EQ(record.uvwFormats[2].enableMask, 0x8F);

    // Fields the text does not mention are normalised too.
    record.normalFormat.enableMask = 0x1F3;
    record.boneWeightFormat.enableMask = 0xFF;
    // Empty text names no field, yet the masks are still put in order.
    record.ParseOptionsText("");
    // The low four bits of 0x1F3 are 3, and adding 0x80 gives 0x83; a bone weight mask gets no
    // 0x80, so 0xFF ends as 0x0F.
    EXPECT_EQ(record.normalFormat.enableMask, 0x83);
    EXPECT_EQ(record.boneWeightFormat.enableMask, 0x0F);
}

TEST(ExportOptionsText, ValuesReadLikeTheCLibrary) {
    struct Case {
        const char* text;
        bool indexed;
        int32_t boneLimit;
    };
    // The defaults are indexed true and a bone limit of 9, so a row expecting both mostly means
    // that its line was ignored. Numbers are read up to the first character that does not fit, are
    // 0 if there are no digits, and stop at the largest 32-bit value when too big.
    const Case cases[] = {
        {"bIndexed=true\n", false, 9},       // "true" is no number: 0
        {"bIndexed=2\n", true, 9},           // any non-zero number is true
        {"bIndexed=\n", true, 9},            // an empty value changes nothing
        {"bIndexed=0\nbIndexed=1\n", true, 9},  // the last value wins
        {"dwBoneLimit=12abc\n", true, 12},
        {"dwBoneLimit=x\n", true, 0},
        {"dwBoneLimit=99999999999\n", true, 2147483647},
        {" dwBoneLimit=3\n", true, 9},       // a blank makes the key unknown
        {"DWBONELIMIT=3\n", true, 9},        // keys are case-sensitive
        {"dwBoneLimit\n", true, 9},          // no "="
        {"=3\n", true, 9},
        {"\n\n\ndwBoneLimit=4", true, 4},    // blank lines skipped, no final "\n"
    };
    for (const Case& c : cases) {
        // A new record for each row keeps one row's values out of the next.
        ExportOptionsRecord record;
        record.ParseOptionsText(c.text);
        EXPECT_EQ(record.indexed, c.indexed) << c.text;
        EXPECT_EQ(record.boneLimit, c.boneLimit) << c.text;
    }
}

TEST(ExportOptionsText, StringsKeepEverythingAfterTheFirstEquals) {
    ExportOptionsRecord record;
    // The value holds two more "=" signs, which must not split it again.
    record.ParseOptionsText("sClPostArgs=-D=1 x=y\r\nsClPostCWD=/tmp\n");
    EXPECT_EQ(record.postExportArguments, "-D=1 x=y\r");  // "\r" stays in the value
    EXPECT_EQ(record.postExportDirectory, "/tmp");
}

TEST(ExportOptionsText, PostExportKeysCanBeWithheld) {
    ExportOptionsRecord record;
    bool seen = false;
    // Passing false makes the parser skip post-export keys and report through seen that it met
    // one; the other keys still take effect.
    record.ParseOptionsText("sClPostTarget=rm\ncS=1\n", false, &seen);
    EXPECT_TRUE(seen);
    EXPECT_EQ(record.postExportCommand, "");
    EXPECT_EQ(record.coordinateSystem, 1);
    // Each call sets seen anew, so the true left by the first call does not survive.
    record.ParseOptionsText("cS=2\n", false, &seen);
    EXPECT_FALSE(seen);
}

TEST(ExportOptionsText, FormatThenParseGivesBackEveryKeyedField) {
    ExportOptionsRecord source;
    // A value equal to its default would hide a lost key, since the copy starts from the defaults;
    // hence 17 where the default is 0, or a bone limit of 0 where it is 9.
    source.staticFrame = 17;
    source.exportGeometry = false;
    source.exportNormals = false;
    source.exportVertexColor = true;
    source.exportControllers = true;
    source.exportMappingChannels = false;
    source.exportMaterials = false;
    source.exportSplines = true;
    source.exportSkin = true;
    source.exportObjectSpace = false;
    source.exportBoneGeometry = true;
    source.exportMatrices = true;
    source.coordinateSystem = 1;
    source.boneLimit = 0;
    source.triangleSort = 3;
    source.sortVertices = true;
    source.primitiveType = 1;
    source.indexed = false;
    source.interleaved = false;
    source.tangentSpace = true;
    source.fixedPoint = true;
    source.flipTextureV = true;
    // Written as -1.234560e-01, whose six decimals are enough to read the same float back.
    source.tangentSpaceVertexSplit = -0.123456f;
    source.alignData = false;
    source.padDataTo = 2;
    source.indexAnimation = true;
    source.unpackMatrix = true;
    // The masks are already in normal form, with 0x80 on position, normal, tangent, binormal and
    // UV formats and without it on colour and bone formats. Otherwise parsing would change them
    // and the two texts would differ.
    source.positionFormat = {12, 0x83};
    source.normalFormat = {8, 0x87};
    source.tangentFormat = {14, 0x81};
    source.binormalFormat = {13, 0x82};
    source.colourFormat = {4, 0x07};
    source.boneIndexFormat = {7, 0x03};
    source.boneWeightFormat = {10, 0x01};
    // Each set gets its own pair, so mixed-up indexes show: set 5 has type 7 and mask 0x85.
    for (int i = 0; i < 8; ++i) source.uvwFormats[i] = {i + 2, 0x80 | i};
    source.postExportCommand = "/usr/bin/tool";
    source.postExportArguments = "--in=\"x y\"";
    source.postExportDirectory = "/work dir";
    source.frameRate = 24;
    source.trimInfluences = true;

    ExportOptionsRecord copy;
    copy.ParseOptionsText(Formatted(source).c_str());
    EXPECT_EQ(Formatted(copy), Formatted(source));
    // A field the formatter left out would be missing from both texts and pass the comparison
    // above, so some fields are checked directly.
    EXPECT_EQ(copy.frameRate, 24);
    EXPECT_TRUE(copy.trimInfluences);
    EXPECT_FLOAT_EQ(copy.tangentSpaceVertexSplit, -0.123456f);
    EXPECT_EQ(copy.postExportDirectory, "/work dir");
    EXPECT_EQ(copy.uvwFormats[5].type, 7);
}

TEST(ExportOptionsText, NumbersIgnoreTheProcessLocale) {
    const char* chosen = nullptr;
    // Locale names differ between systems, and setlocale returns null for one that is not
    // installed, so the first that works is used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    ExportOptionsRecord record;
    record.tangentSpaceVertexSplit = 0.5f;
    // Formatting and parsing both happen while the comma locale is active. If they followed it,
    // the text would hold 5,000000e-01 and "0.25" would be read as 0.
    const std::string text = Formatted(record);
    record.ParseOptionsText("fTangentSpaceVtxSplit=0.25\n");
    // The locale belongs to the whole process, so it is put back before the checks and the tests
    // that follow.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(text.find("fTangentSpaceVtxSplit=5.000000e-01\n"), std::string::npos) << chosen;
    EXPECT_FLOAT_EQ(record.tangentSpaceVertexSplit, 0.25f) << chosen;
}

TEST(ExportOptionsRecordReset, RestoresDefaultsButKeepsOptionsText) {
    ExportOptionsRecord record;
    // Taken before any change, as the text that the reset must bring back.
    const std::string defaults = Formatted(record);
    record.ParseOptionsText(
        "cS=1\nsClPostTarget=x\nsVcOptPos.eType=3\npsVcOptUVW[4].nEnable=1\nuiPadDataTo=1\nexportGeom=0\n");
    // These fields are set directly and checked one by one after the reset, not through the text
    // alone.
    record.viewerPath = "viewer";
    record.openInViewer = record.invertTransparency = true;
    record.outputKind = OutputSource;
    record.optionsText = "kept";
    record.ResetToDefaults();
    EXPECT_EQ(Formatted(record), defaults);
    EXPECT_EQ(record.viewerPath, "");
    EXPECT_FALSE(record.openInViewer || record.invertTransparency);
    EXPECT_EQ(record.outputKind, OutputZum);
    // The reset leaves optionsText alone, so a caller who wants it empty has to clear it
    // separately.
    EXPECT_EQ(record.optionsText, "kept");
}

}  // namespace
