// The options record's defaults, text form and parsing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "app/export_options.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::string Formatted(const ExportOptionsRecord& record) {
    std::string text;
    record.FormatOptionsText(text);
    return text;
}

TEST(ExportOptionsText, DefaultsFormatToFixedLines) {
    const ExportOptionsRecord record;
    const std::string text = Formatted(record);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines.front(), "bFixedPoint=0");
    EXPECT_EQ(lines[25], "uiPadDataTo=4");
    EXPECT_EQ(lines[26], "psVcOptUVW[0].eType=1");
    EXPECT_EQ(lines[41], "psVcOptUVW[7].nEnable=131");
    EXPECT_EQ(lines[42], "staticFrame=0");
    EXPECT_EQ(lines.back(), "sVcOptTan.nEnable=135");
    for (const char* expected : {"cS=2", "dwBoneLimit=9", "fTangentSpaceVtxSplit=0.000000e+00", "sVcOptCol.eType=5",
                                 "sVcOptBoneInd.eType=10", "sVcOptPos.nEnable=135", "sVcOptCol.nEnable=15",
                                 "exportGeom=1", "bIndexed=1", "exportObjectSpace=1", "sVcOptBoneWt.eType=1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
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
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[57], "frameRate=30");
    EXPECT_EQ(lines[58], "trimInfluences=1");
}

TEST(ExportOptionsText, PostExportLinesComeFirstWhenSet) {
    ExportOptionsRecord record;
    record.sClPostArgs = "-x \"a b\"";
    record.sClPostTarget = "tool";
    const std::vector<std::string> lines = Lines(Formatted(record));
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[0], "sClPostTarget=tool");
    EXPECT_EQ(lines[1], "sClPostArgs=-x \"a b\"");
    EXPECT_EQ(lines[2], "bFixedPoint=0");
}

TEST(ExportOptionsText, OverlongLineIsCutAndStillEndsTheLine) {
    ExportOptionsRecord record;
    record.sClPostArgs = std::string(5000, 'a');
    const std::string text = Formatted(record);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 58u);
    EXPECT_EQ(lines[0].size(), 2046u);  // 2047 bytes with its "\n" fill the 2048-byte buffer
    EXPECT_EQ(lines[1], "bFixedPoint=0");
}

TEST(ExportOptionsText, MasksAreNormalisedAfterEveryParse) {
    ExportOptionsRecord record;
    record.ParseOptionsText("sVcOptPos.nEnable=7\nsVcOptCol.nEnable=135\npsVcOptUVW[2].nEnable=15\n");
    EXPECT_EQ(record.sVcOptPos.nEnable, 0x87);
    EXPECT_EQ(record.sVcOptCol.nEnable, 0x07);
    EXPECT_EQ(record.psVcOptUVW[2].nEnable, 0x8F);

    // Fields the text does not mention are normalised too.
    record.sVcOptNor.nEnable = 0x1F3;
    record.sVcOptBoneWt.nEnable = 0xFF;
    record.ParseOptionsText("");
    EXPECT_EQ(record.sVcOptNor.nEnable, 0x83);
    EXPECT_EQ(record.sVcOptBoneWt.nEnable, 0x0F);
}

TEST(ExportOptionsText, ValuesReadLikeTheCLibrary) {
    struct Case {
        const char* text;
        bool indexed;
        int32_t boneLimit;
    };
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
        ExportOptionsRecord record;
        record.ParseOptionsText(c.text);
        EXPECT_EQ(record.bIndexed, c.indexed) << c.text;
        EXPECT_EQ(record.dwBoneLimit, c.boneLimit) << c.text;
    }
}

TEST(ExportOptionsText, StringsKeepEverythingAfterTheFirstEquals) {
    ExportOptionsRecord record;
    record.ParseOptionsText("sClPostArgs=-D=1 x=y\r\nsClPostCWD=/tmp\n");
    EXPECT_EQ(record.sClPostArgs, "-D=1 x=y\r");  // "\r" stays in the value
    EXPECT_EQ(record.sClPostCWD, "/tmp");
}

TEST(ExportOptionsText, PostExportKeysCanBeWithheld) {
    ExportOptionsRecord record;
    bool seen = false;
    record.ParseOptionsText("sClPostTarget=rm\ncS=1\n", false, &seen);
    EXPECT_TRUE(seen);
    EXPECT_EQ(record.sClPostTarget, "");
    EXPECT_EQ(record.cS, 1);
    record.ParseOptionsText("cS=2\n", false, &seen);
    EXPECT_FALSE(seen);
}

TEST(ExportOptionsText, FormatThenParseGivesBackEveryKeyedField) {
    ExportOptionsRecord source;
    source.staticFrame = 17;
    source.exportGeom = false;
    source.exportNormals = false;
    source.exportVertexColor = true;
    source.exportControllers = true;
    source.exportMappingChannel = false;
    source.exportMaterials = false;
    source.exportSplines = true;
    source.exportSkin = true;
    source.exportObjectSpace = false;
    source.exportBoneGeometry = true;
    source.exportMatrices = true;
    source.cS = 1;
    source.dwBoneLimit = 0;
    source.eTriSort = 3;
    source.bSortVtx = true;
    source.ePrimType = 1;
    source.bIndexed = false;
    source.bInterleaved = false;
    source.bTangentSpace = true;
    source.bFixedPoint = true;
    source.bFlipTextureV = true;
    source.fTangentSpaceVtxSplit = -0.123456f;
    source.bAlignData = false;
    source.uiPadDataTo = 2;
    source.bIndexAnimation = true;
    source.bUnpackMatrix = true;
    source.sVcOptPos = {12, 0x83};
    source.sVcOptNor = {8, 0x87};
    source.sVcOptTan = {14, 0x81};
    source.sVcOptBin = {13, 0x82};
    source.sVcOptCol = {4, 0x07};
    source.sVcOptBoneInd = {7, 0x03};
    source.sVcOptBoneWt = {10, 0x01};
    for (int i = 0; i < 8; ++i) source.psVcOptUVW[i] = {i + 2, 0x80 | i};
    source.sClPostTarget = "/usr/bin/tool";
    source.sClPostArgs = "--in=\"x y\"";
    source.sClPostCWD = "/work dir";
    source.frameRate = 24;
    source.trimInfluences = true;

    ExportOptionsRecord copy;
    copy.ParseOptionsText(Formatted(source).c_str());
    EXPECT_EQ(Formatted(copy), Formatted(source));
    EXPECT_EQ(copy.frameRate, 24);
    EXPECT_TRUE(copy.trimInfluences);
    EXPECT_FLOAT_EQ(copy.fTangentSpaceVtxSplit, -0.123456f);
    EXPECT_EQ(copy.sClPostCWD, "/work dir");
    EXPECT_EQ(copy.psVcOptUVW[5].eType, 7);
}

TEST(ExportOptionsText, NumbersIgnoreTheProcessLocale) {
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    ExportOptionsRecord record;
    record.fTangentSpaceVtxSplit = 0.5f;
    const std::string text = Formatted(record);
    record.ParseOptionsText("fTangentSpaceVtxSplit=0.25\n");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(text.find("fTangentSpaceVtxSplit=5.000000e-01\n"), std::string::npos) << chosen;
    EXPECT_FLOAT_EQ(record.fTangentSpaceVtxSplit, 0.25f) << chosen;
}

TEST(ExportOptionsRecordReset, RestoresDefaultsButKeepsOptionsText) {
    ExportOptionsRecord record;
    const std::string defaults = Formatted(record);
    record.ParseOptionsText(
        "cS=1\nsClPostTarget=x\nsVcOptPos.eType=3\npsVcOptUVW[4].nEnable=1\nuiPadDataTo=1\nexportGeom=0\n");
    record.sViewerPath = "viewer";
    record.bOpenInViewer = record.bInvertTransparency = true;
    record.outputKind = OutputSource;
    record.optionsText = "kept";
    record.ResetToDefaults();
    EXPECT_EQ(Formatted(record), defaults);
    EXPECT_EQ(record.sViewerPath, "");
    EXPECT_FALSE(record.bOpenInViewer || record.bInvertTransparency);
    EXPECT_EQ(record.outputKind, OutputZum);
    EXPECT_EQ(record.optionsText, "kept");
}

}  // namespace
