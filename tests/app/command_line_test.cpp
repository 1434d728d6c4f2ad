// Switches, value tables, option files on the command line and the default output path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_line_help.h"

namespace {

namespace fs = std::filesystem;

// The options begin at their defaults, so a field that no argument reached shows its default in
// the tests below.
struct Parsed {
    ExportOptionsRecord options;
    std::string input;
    std::string output;
    CommandLineReport report;
};

// The list starts with the first real argument; no program name goes in front.
Parsed Parse(std::vector<const char*> arguments) {
    Parsed parsed;
    const ArgumentList list = MakeArgumentList(int(arguments.size()), arguments.data());
    parsed.report = ParseCommandLine(list, parsed.options, parsed.input, parsed.output);
    return parsed;
}

TEST(ArgumentList, SplitsAtTheFirstEquals) {
    // One case for each shape: a second equals sign stays in the value, no equals sign means no
    // value, a trailing one means an empty value, and a leading one means an empty name.
    const char* arguments[] = {"-a=b=c", "-flag", "-e=", "=x"};
    const ArgumentList list = MakeArgumentList(4, arguments);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "-a");
    EXPECT_EQ(list[0].value, "b=c");
    EXPECT_EQ(list[1].name, "-flag");
    EXPECT_FALSE(list[1].value.has_value());
    EXPECT_EQ(list[2].value, "");
    EXPECT_EQ(list[3].name, "");
    EXPECT_EQ(list[3].value, "x");
}

TEST(CommandLine, ValueSwitchesTakeLabelsAliasesAndRowNumbers) {
    struct Case {
        const char* argument;
        // A pointer to member lets one table check different fields of the record.
        int32_t ExportOptionsRecord::*field;
        int32_t expected;
    };
    // Labels and aliases match in any case, and a number picks a row of the label table. A value
    // that matches nothing leaves the default, which is 2 for the coordinate system and 9 for the
    // bone limit. The frame rate accepts 0 while the bone limit does not.
    const Case cases[] = {
        {"-cs=d3d", &ExportOptionsRecord::coordinateSystem, 1},
        {"-cs=DirectX", &ExportOptionsRecord::coordinateSystem, 1},
        {"-CS=D3D", &ExportOptionsRecord::coordinateSystem, 1},
        {"-cs=1", &ExportOptionsRecord::coordinateSystem, 1},
        {"-cs=2", &ExportOptionsRecord::coordinateSystem, 2},    // no row 2: unchanged default
        {"-cs=foo", &ExportOptionsRecord::coordinateSystem, 2},  // no label, no number: unchanged
        {"-PrimitiveType=tristrips", &ExportOptionsRecord::primitiveType, 1},
        {"-PrimitiveType=Triangle strips", &ExportOptionsRecord::primitiveType, 1},
        {"-TriSort=d3dx", &ExportOptionsRecord::triangleSort, 2},
        {"-TriSort=3", &ExportOptionsRecord::triangleSort, 3},
        {"-BoneLimit=20", &ExportOptionsRecord::boneLimit, 20},
        {"-BoneLimit=0", &ExportOptionsRecord::boneLimit, 9},
        {"-BoneLimit=x", &ExportOptionsRecord::boneLimit, 9},
        {"-BoneLimit=-3", &ExportOptionsRecord::boneLimit, 9},
        {"-FrameRate=24", &ExportOptionsRecord::frameRate, 24},
        {"-FrameRate=0", &ExportOptionsRecord::frameRate, 0},  // 0 is the automatic period
        {"-FrameRate=-1", &ExportOptionsRecord::frameRate, 0},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse({c.argument});
        EXPECT_EQ(parsed.options.*c.field, c.expected) << c.argument;
    }
    // A row number is not the stored value: row 0 stores 2. As 2 is also the default, d3d goes
    // first to set 1, so that the change back can be seen. It shows as well that the last switch
    // wins.
    Parsed parsed = Parse({"-cs=d3d", "-cs=0"});
    EXPECT_EQ(parsed.options.coordinateSystem, 2);
    parsed = Parse({"-cs=1", "-cs=ogl"});
    EXPECT_EQ(parsed.options.coordinateSystem, 2);
}

// Both fields are checked in each case, so a switch for one that disturbed the other would fail.
// Their defaults are type 1 and padding 4.
TEST(CommandLine, DataTypesAndPadding) {
    struct Case {
        const char* argument;
        int32_t posType;
        uint32_t pad;
    };
    // Rows count from 0 but types from 1, so -PosType=11 stores 12, the same as its alias shortN.
    // Labels must match exactly apart from case: without its trailing blank the padding label is
    // refused and 4 stays.
    const Case cases[] = {
        {"-PosType=shortN", 12, 4},
        {"-PosType=11", 12, 4},
        {"-PosType=1", 2, 4},  // row 1 is "int"
        {"-PosType=Short, Normalised", 12, 4},
        {"-PosType=14", 1, 4},  // no row 14
        {"-PadDataTo=2", 1, 2},
        {"-PadDataTo=0", 1, 1},
        {"-PadDataTo=3", 1, 4},
        {"-PadDataTo=(to 8 bit) ", 1, 1},
        {"-PadDataTo=(to 8 bit)", 1, 4},  // the label has a trailing blank
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse({c.argument});
        EXPECT_EQ(parsed.options.positionFormat.type, c.posType) << c.argument;
        EXPECT_EQ(parsed.options.padDataTo, c.pad) << c.argument;
    }
    // Seven switches in one call, each of which must reach its own field. UVW set 2 is checked
    // too, to show that -UVW3Type changed set 3 and not its neighbour.
    const Parsed parsed = Parse({"-ColourType=ubyte", "-UVW3Type=fixed", "-BoneIdxType=UBYTE4", "-NorType=dec3n",
                                 "-BinormalType=byteN", "-TangentType=ushort", "-BoneWtType=byte"});
    EXPECT_EQ(parsed.options.colourFormat.type, 10);
    EXPECT_EQ(parsed.options.uvwFormats[3].type, 9);
    EXPECT_EQ(parsed.options.uvwFormats[2].type, 1);
    EXPECT_EQ(parsed.options.boneIndexFormat.type, 7);
    EXPECT_EQ(parsed.options.normalFormat.type, 8);
    EXPECT_EQ(parsed.options.binormalFormat.type, 14);
    EXPECT_EQ(parsed.options.tangentFormat.type, 3);
    EXPECT_EQ(parsed.options.boneWeightFormat.type, 13);
}

TEST(CommandLine, BooleanAndFloatSwitches) {
    // A switch without a value is passed over rather than taken as 1.
    Parsed parsed = Parse({"-ExportSkin"});
    EXPECT_FALSE(parsed.options.exportSkin);
    // Any number other than 0 counts as true, here 7. The names also test another case, the second
    // spelling of vertex colour and a switch whose field is called exportObjectSpace.
    parsed = Parse({"-exportskin=1", "-ExportVertexColour=7", "-InvertTransparency=1", "-ExportModelSpace=0",
                    "-TangentSpaceVtxSplit=0.25"});
    EXPECT_TRUE(parsed.options.exportSkin);
    EXPECT_TRUE(parsed.options.exportVertexColor);
    EXPECT_TRUE(parsed.options.invertTransparency);
    EXPECT_FALSE(parsed.options.exportObjectSpace);
    EXPECT_FLOAT_EQ(parsed.options.tangentSpaceVertexSplit, 0.25f);
    // The later value replaces the earlier one even when it is no number, so the skin option ends
    // up false despite the 1 before it.
    parsed = Parse({"-ExportSkin=1", "-ExportSkin=yes", "-Indexed=0"});
    EXPECT_FALSE(parsed.options.exportSkin);  // "yes" reads as 0
    EXPECT_FALSE(parsed.options.indexed);
}

TEST(CommandLine, DefaultOutputPath) {
    struct Case {
        std::vector<const char*> arguments;
        const char* input;
        const char* output;
    };
    // Both kinds of slash separate directories, and a dot counts as an extension in the last part
    // alone: my.dir/scene gains .zum instead of losing text after "my". Just the last extension is
    // replaced, so robot.v1.dae becomes robot.v1.zum. The input "." gives no output name, and an
    // explicit -o is kept as it is.
    const std::vector<Case> cases = {
        {{"-i=C:\\scenes\\robot.dae"}, "C:\\scenes\\robot.dae", "C:\\scenes\\robot.zum"},
        {{"-i=scene"}, "scene", "scene.zum"},
        {{"-i=my.dir\\scene"}, "my.dir\\scene", "my.dir\\scene.zum"},
        {{"-i=my.dir/scene"}, "my.dir/scene", "my.dir/scene.zum"},
        {{"-i=/a/b.c/robot.v1.dae"}, "/a/b.c/robot.v1.dae", "/a/b.c/robot.v1.zum"},
        {{"-i=."}, ".", ""},
        {{"-I=a.dae", "-O=b.h"}, "a.dae", "b.h"},
        {{"-o=out.zum"}, "", "out.zum"},
        {{"-i", "scene.dae"}, "", ""},  // two pairs without values
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.input, c.input) << c.arguments[0];
        EXPECT_EQ(parsed.output, c.output) << c.arguments[0];
    }
}

TEST(CommandLine, IgnoreViewerPairIsReported) {
    // The start of the name is enough, in any case, so the added "-now" does no harm. A value is
    // required, as the next line shows.
    EXPECT_TRUE(Parse({"-IGNORE-GLIMMER-now=1"}).report.ignoreViewer);
    EXPECT_FALSE(Parse({"-ignore-glimmer"}).report.ignoreViewer);
    EXPECT_FALSE(Parse({"-cs=1"}).report.ignoreViewer);
}

class CommandLineFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / "mw_command_line_files";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        a_ = (dir_ / "a.txt").string();
        b_ = (dir_ / "b.txt").string();
        // The first two values differ from the defaults 2 and 9, so a load that did nothing would
        // be noticed. The third is there to be overruled by a switch.
        std::ofstream(a_) << "cS=1\ndwBoneLimit=12\nexportNormals=1\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string a_, b_;
};

TEST_F(CommandLineFiles, LoadFirstSaveLastInAnyOrder) {
    const std::string load = "-LoadOptions=" + a_, save = "-SaveOptions=" + b_;
    std::vector<std::string> arguments = {load, "-ExportNormals=0", save};
    // next_permutation starts from the given order and stops after the greatest, so sorting first
    // makes it visit all 3! = 6 orders.
    std::sort(arguments.begin(), arguments.end());
    do {
        // Removes the result of the previous round; otherwise a round that saved nothing could
        // pass with the old file.
        fs::remove(b_);
        std::vector<const char*> raw;
        for (const std::string& a : arguments) raw.push_back(a.c_str());
        const Parsed parsed = Parse(raw);
        EXPECT_TRUE(parsed.report.loadOptionsOk);
        EXPECT_TRUE(parsed.report.saveOptionsOk);

        // The saved file is read back into a fresh record, so it must hold the values of the
        // loaded file and of the switch together.
        ExportOptionsRecord saved;
        ASSERT_TRUE(saved.LoadOptionsFile(b_.c_str()));
        EXPECT_EQ(saved.coordinateSystem, 1);
        EXPECT_EQ(saved.boneLimit, 12);
        // The file says 1 and the switch 0. The switch has to win even in the orders where it
        // stands before the load.
        EXPECT_FALSE(saved.exportNormals);
    } while (std::next_permutation(arguments.begin(), arguments.end()));
}

TEST_F(CommandLineFiles, OnlyTheFirstLoadCountsAndTheLastSaveWins) {
    const std::string other = (dir_ / "other.txt").string();
    std::ofstream(other) << "cS=2\ndwBoneLimit=40\n";
    const std::string c = (dir_ / "c.txt").string();
    const std::string load1 = "-loadoptions=" + a_, load2 = "-LoadOptions=" + other;
    const std::string save1 = "-SaveOptions=" + b_, save2 = "-SAVEOPTIONS=" + c;
    // Two loads with a valueless one between them, then two saves, in differing case. The bone
    // limit tells the loads apart: 12 is from a.txt, 40 would be from other.txt.
    Parsed parsed = Parse({load1.c_str(), "-LoadOptions", load2.c_str(), save1.c_str(), save2.c_str()});
    EXPECT_EQ(parsed.options.boneLimit, 12);
    EXPECT_EQ(parsed.report.loadOptionsPath, a_);
    // The earlier save is not carried out at all, rather than written and then followed by the
    // second.
    EXPECT_FALSE(fs::exists(b_));
    EXPECT_TRUE(fs::exists(c));

    // The first pair decides even without a value: then nothing is loaded.
    parsed = Parse({"-LoadOptions", load1.c_str()});
    EXPECT_EQ(parsed.options.boneLimit, 9);
    EXPECT_FALSE(parsed.report.loadOptionsPath.has_value());
}

TEST_F(CommandLineFiles, FailedLoadIsReportedAndChangesNothing) {
    const std::string load = "-LoadOptions=" + (dir_ / "missing.txt").string();
    // Nothing is loaded, but the other switch still takes effect: the coordinate system becomes 1
    // while the bone limit keeps its default 9.
    const Parsed parsed = Parse({load.c_str(), "-cs=1"});
    EXPECT_FALSE(parsed.report.loadOptionsOk);
    EXPECT_EQ(parsed.options.coordinateSystem, 1);
    EXPECT_EQ(parsed.options.boneLimit, 9);
}

TEST(ArgumentIssues, FindsWhatParsingWouldIgnore) {
    // Four of the nine arguments are at fault, at positions 1 to 4. The float switch with the
    // value x is not among them, nor is the load of a file that this test does not create.
    const char* arguments[] = {"-i=a.dae", "-ExportSkin", "-Bogus=1", "-cs=up", "-BoneLimit=0", "-PosType=shortN",
                               "-TangentSpaceVtxSplit=x", "-ignore-glimmer=1", "-LoadOptions=x.txt"};
    const std::vector<ArgumentIssue> issues = FindArgumentIssues(MakeArgumentList(9, arguments));
    ASSERT_EQ(issues.size(), 4u);
    // The index is the place in the argument list counted from 0, and the issues come in that
    // order, so a caller can point at the argument concerned.
    EXPECT_EQ(issues[0].index, 1u);
    EXPECT_EQ(issues[0].problem, ArgumentProblem::MissingValue);
    EXPECT_EQ(issues[1].index, 2u);
    EXPECT_EQ(issues[1].problem, ArgumentProblem::UnknownSwitch);
    EXPECT_EQ(issues[2].index, 3u);
    EXPECT_EQ(issues[2].problem, ArgumentProblem::RejectedValue);
    EXPECT_EQ(issues[3].index, 4u);
    EXPECT_EQ(issues[3].problem, ArgumentProblem::RejectedValue);
}

TEST(CommandLine, ViewSwitchOpensTheResultInTheViewer) {
    EXPECT_FALSE(Parse({}).options.openInViewer);
    EXPECT_TRUE(Parse({"-view=1"}).options.openInViewer);
    // Follows the rule of the other boolean switches: the name in any case, and any number but 0
    // is true.
    EXPECT_TRUE(Parse({"-VIEW=2"}).options.openInViewer);
    EXPECT_FALSE(Parse({"-view=1", "-view=0"}).options.openInViewer);
    // The viewer is a matter of this machine, not of the options a file carries.
    std::string text;
    // The search leaves out the first letter so that "View" and "view" would both be found.
    Parse({"-view=1"}).options.FormatOptionsText(text);
    EXPECT_EQ(text.find("iew"), std::string::npos);
    // The temporary vector lives until the end of the full expression, so the pointer from data()
    // stays valid throughout the call.
    EXPECT_TRUE(FindArgumentIssues(MakeArgumentList(1, std::vector<const char*>{"-view=1"}.data())).empty());
}

TEST(SwitchTables, HelpOrderAndLabels) {
    const std::vector<const OptionRow*> bools = SwitchRows(SwitchKind::Bool);
    const std::vector<const OptionRow*> values = SwitchRows(SwitchKind::Value);
    // Adding a switch changes these totals, which must then be updated here; the ASSERT also
    // guards the fixed indexes below.
    ASSERT_EQ(bools.size(), 19u);
    ASSERT_EQ(values.size(), 21u);
    ASSERT_EQ(SwitchRows(SwitchKind::Float).size(), 1u);
    // UVW set 0 is at 7, so set 7 is at 7 + 7 = 14.
    EXPECT_STREQ(values[7]->switchName, "-UVW0Type");
    EXPECT_STREQ(values[14]->help, "The data type for vertex UVW co-ordinates (set 7).");
    EXPECT_STREQ(values[19]->switchName, "-PadDataTo");
    // Switches added later come last, so the rows before them keep their places.
    EXPECT_STREQ(values.back()->switchName, "-FrameRate");
    EXPECT_STREQ(bools[17]->switchName, "-TrimInfluences");
    EXPECT_STREQ(bools.back()->switchName, "-view");
    ASSERT_EQ(DataTypeLabels().size(), 14u);
    // Row r stores r + 1. This is the offset by which a row number on the command line turns into
    // a type: row 11 stores 12.
    for (size_t row = 0; row < DataTypeLabels().size(); ++row) EXPECT_EQ(DataTypeLabels()[row].value, int(row) + 1);
    EXPECT_STREQ(DataTypeLabels()[11].label, "short, normalised");
}

// The table is the only description of the options, so what would make two of its uses
// disagree is checked here: duplicate names, help places, controls, and value labels a switch
// could not store.
TEST(OptionTable, NamesAndPlacesAreUnique) {
    std::set<std::string> keys, switches, settingsKeys;
    std::set<int> controls;
    // Help positions are collected separately for each kind of switch, so a boolean and a value
    // switch may both have position 0.
    std::map<SwitchKind, std::set<int>> helpPositions;
    for (const OptionRow& row : OptionRows()) {
        ASSERT_NE(row.address, nullptr);
        // insert reports false for a name already present, which is how each duplicate test below
        // works. Rows without a key are left out, since several may lack one.
        if (row.key != nullptr) {
            EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        }
        if (row.switchName != nullptr) {
            // A switch and its alias go into the same set, so an alias may not equal another row's
            // switch either. An empty alias means none; the pointer itself must not be null.
            for (std::string name : {std::string(row.switchName), std::string(row.switchAlias)}) {
                if (name.empty()) continue;
                // Compared in lower case because the parser ignores case: two names that differ
                // just in case would be the same switch.
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                EXPECT_TRUE(switches.insert(name).second) << name;
            }
            EXPECT_TRUE(helpPositions[row.switchKind()].insert(row.helpPosition).second) << row.switchName;
            // Compares addresses, so the lookup must lead back to this very row and not to an
            // earlier one that also answers to the name.
            EXPECT_EQ(FindSwitchRow(row.switchName), &row);
            // A label stores a number, so a value switch that has labels needs an integer field.
            if (row.switchKind() == SwitchKind::Value && !row.values.empty()) {
                EXPECT_TRUE(row.type == OptionType::Int || row.type == OptionType::UInt) << row.switchName;
            }
        }
        // Rows without a control on the panel need no panel label, range or unique control number,
        // so they are passed over.
        if (row.panel != PanelNone) {
            EXPECT_TRUE(controls.insert(row.panel).second) << row.panelLabel;
            EXPECT_NE(row.panelLabel, nullptr);
            EXPECT_EQ(FindPanelRow(row.panel), &row);
            if (row.settingsKey != nullptr) {
                EXPECT_TRUE(settingsKeys.insert(row.settingsKey).second) << row.settingsKey;
            }
            if (row.type == OptionType::Int || row.type == OptionType::Float) {
                EXPECT_LE(row.panelMinimum, row.panelMaximum) << row.panelLabel;
            }
        }
        // Post-export strings are the ones withheld from files other people hand over.
        EXPECT_EQ(row.postExport, row.type == OptionType::String && row.key != nullptr) << row.panelLabel;
    }
    // Help places run 0, 1, 2, ... within each kind.
    for (const auto& [kind, positions] : helpPositions) {
        EXPECT_EQ(*positions.begin(), 0);
        EXPECT_EQ(*positions.rbegin(), int(positions.size()) - 1);
    }
    // The keyed rows come first: the options text is written in table order.
    bool keyless = false;
    // Once a row without a key has been seen, a keyed row after it is an error; the flag is never
    // reset.
    for (const OptionRow& row : OptionRows()) {
        if (row.key == nullptr) {
            keyless = true;
        } else {
            EXPECT_FALSE(keyless) << row.key;
        }
    }
}

}  // namespace
