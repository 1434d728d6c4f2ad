/*
 * Drives the export options page through its widgets and checks three things against each other:
 * the options record, the controls, and the stored settings or option files. A test prepares the
 * record or a registry, calls Build, sends the messages a user action would send, then reads the
 * record and the widget states. The record belongs to the fixture and the panel writes into it by
 * pointer, so preparation has to come before Build. Some states, such as the alignment, are
 * recomputed only by an update message, which UpdatePass sends. A derived fixture adds a temporary
 * directory for loading and saving option files.
 */
#include "gui/export_options_panel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/options_table.h"
#include "gui/vector_format_row.h"
#include "support/gui_test_support.h"

namespace fs = std::filesystem;

namespace {

class OptionsPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = guitest::App();
        if (!app) GTEST_SKIP() << "no X display";
    }
    // Also called by hand inside a test that builds several pages. Such a caller must set window
    // to null afterwards, or the final TearDown would delete it twice.
    void TearDown() override
    {
        delete window;  // destroys the widgets; the panel holds only pointers to them
        panel.reset();
    }

    // Builds the page as the main window does, over `settings` (may be null).
    void Build(FXRegistry* settings)
    {
        // The window owns the page and the widgets below it, so deleting the window is enough to
        // free them.
        window = new FXMainWindow(app, "options", nullptr, nullptr, DECOR_ALL, 0, 0, 557, 761);
        auto* page = new FXPacker(window, LAYOUT_FILL);
        panel = std::make_unique<CExportOptions>(page, &record, settings);
        // Set after construction, so notices holds only what is reported from here on.
        panel->notice = [this](const FXString& text) { notices.push_back(text.text()); };
        window->create();
    }

    void Click(int controlRow)
    {
        // Some rows have no check button and give null here. The assertion then leaves Click only,
        // and the calling test goes on with a recorded failure.
        FXCheckButton* check = panel->Check(controlRow);
        ASSERT_NE(check, nullptr) << controlRow;
        check->setCheck(!check->getCheck(), TRUE);  // notifies the panel as a user click does
    }
    // Sends the update message directly instead of running the event loop, so a test decides
    // exactly when the alignment and the states that depend on it are recomputed.
    void UpdatePass()
    {
        panel->Check(28)->handle(app, FXSEL(SEL_UPDATE, 0), nullptr);  // the align check asks its target
    }
    // Setting the text alone tells the panel nothing. The command message carries the field as
    // sender, which is how one handler can serve several number fields.
    void Commit(FXTextField* field, const char* text)
    {
        field->setText(text);
        panel->handle(field, FXSEL(SEL_COMMAND, CExportOptions::ID_VALUEFIELD), (void*)field->getText().text());
    }
    // Type values count from 1 and list items from 0, so type 11 is item 10. TRUE makes the list
    // notify its target as a user's choice would.
    void SelectType(int vectorRow, FXint value)
    {
        panel->Vector(vectorRow)->TypeList()->setCurrentItem(value - 1, TRUE);
    }

    FXApp* app = nullptr;
    FXMainWindow* window = nullptr;
    // Handed to the panel by address. Tests assign new contents to this same object, so the
    // pointer stays good.
    ExportOptionsRecord record;
    std::unique_ptr<CExportOptions> panel;
    std::vector<std::string> notices;
};

// Every descendant of `root`, depth first, except the vector grid's scroll window and what it
// holds: the grid rows keep states of their own.
void CollectWidgets(FXWindow* root, std::vector<FXWindow*>& out)
{
    for (FXWindow* child = root->getFirst(); child; child = child->getNext()) {
        // Skipping before the recursion leaves out the whole subtree, while the siblings after it
        // are still visited.
        if (child->isMemberOf(FXMETACLASS(FXScrollWindow))) continue;
        out.push_back(child);
        CollectWidgets(child, out);
    }
}

TEST_F(OptionsPanel, StartsFromTheRecordWithoutSettings)
{
    // With null settings the values shown can only be the record's own defaults.
    Build(nullptr);
    EXPECT_TRUE(panel->Check(0)->getCheck());
    EXPECT_FALSE(panel->Check(13)->getCheck());
    EXPECT_EQ(panel->CoordinateSystemList()->getItemText(panel->CoordinateSystemList()->getCurrentItem()), "OpenGL");
    EXPECT_EQ(panel->ExportSpaceList()->getItemText(panel->ExportSpaceList()->getCurrentItem()), "Model space");
    EXPECT_EQ(panel->StaticFrameField()->getText(), "0");
    EXPECT_EQ(panel->VertexSplitField()->getText(), "0.000");
    EXPECT_EQ(panel->BoneLimitField()->getText(), "9");
    EXPECT_EQ(panel->Check(28)->getText(), "Align vertex data (to 32 bit)");
    EXPECT_EQ(panel->Check(28)->getTipText(),
              "Pad the vertex data to the shown alignment (calculated based on the largest vector type)");
    EXPECT_EQ(panel->Vector(CExportOptions::RowColour)->TypeList()->getItemText(
                  panel->Vector(CExportOptions::RowColour)->TypeList()->getCurrentItem()),
              "ARGB");
    EXPECT_EQ(panel->Vector(CExportOptions::RowUVW0 + 7)->Label(), "UVW7");
    // The position row has three axes, so there is no check at index 3; the colour row has a
    // fourth one.
    EXPECT_EQ(panel->Vector(CExportOptions::RowPosition)->AxisCheck(3), nullptr);
    EXPECT_NE(panel->Vector(CExportOptions::RowColour)->AxisCheck(3), nullptr);
    // Correct right after construction, without an update pass: the default types include 32 bit
    // ones, which gives 4 bytes.
    EXPECT_EQ(record.padDataTo, 4u);
    // Bone and tangent rows follow their switches; the skin field with them.
    EXPECT_FALSE(panel->Vector(CExportOptions::RowBoneIndices)->IsEnabled());
    EXPECT_TRUE(panel->Vector(CExportOptions::RowNormal)->IsEnabled());
    EXPECT_FALSE(panel->BoneLimitField()->isEnabled());
    EXPECT_EQ(panel->FrameRateField()->getText(), "0");
    EXPECT_EQ(panel->FrameRateField()->getTipText(),
              "Animation samples per second; 0 samples at the smallest spacing between the animation's keys");
    EXPECT_FALSE(panel->Check(32)->getCheck());
    EXPECT_EQ(panel->Check(32)->getText(), "Trim influences");
}

TEST_F(OptionsPanel, StoredStateWinsAndIsWrittenIntoTheRecord)
{
    // Filled by hand and not read from disk, so the test knows every key in it. Keys left out fall
    // back to the record.
    FXRegistry settings;
    settings.writeIntEntry("Program", "Normals", 0);
    settings.writeIntEntry("Program", "Export skin modifiers", 1);
    settings.writeIntEntry("Program", "Coordinate System", 1);
    settings.writeIntEntry("Program", "Triangle Sort", 7);      // out of range: the record decides
    settings.writeIntEntry("Program", "Primitive Type", -2);    // likewise, never an index below 0
    settings.writeIntEntry("Program", "BoneLimit", 20);
    settings.writeIntEntry("Program", "Static frame", 12);
    settings.writeIntEntry("Program", "Frame rate", 24);
    settings.writeIntEntry("Program", "Trim influences", 1);
    settings.writeRealEntry("Program", "Vertex-splitting", 0.5);
    settings.writeIntEntry("Program", "Position-type", 12);
    settings.writeIntEntry("Program", "Position-enable", 0x83);
    settings.writeIntEntry("Program", "Normal-type", 99);       // no such type: float
    settings.writeIntEntry("Program", "Colour-type", -4);       // likewise
    settings.writeStringEntry("Program", "LoadOptionsDir", "/opts/in");
    // The fallbacks differ: a bad list index keeps the record's value, so 3 survives the stored 7.
    // A bad vector type becomes 1, so the 11 set for the normals does not survive the stored 99.
    record.triangleSort = 3;
    record.normalFormat.type = 11;
    Build(&settings);

    EXPECT_FALSE(record.exportNormals);
    EXPECT_TRUE(record.exportSkin);
    EXPECT_EQ(record.coordinateSystem, 1);
    EXPECT_EQ(record.triangleSort, 3);
    EXPECT_EQ(panel->TriangleOrderList()->getCurrentItem(), 3);
    EXPECT_EQ(record.primitiveType, 0);
    EXPECT_EQ(record.boneLimit, 20);
    EXPECT_EQ(record.staticFrame, 12);
    EXPECT_EQ(record.frameRate, 24);
    EXPECT_EQ(panel->FrameRateField()->getText(), "24");
    EXPECT_TRUE(record.trimInfluences);
    EXPECT_TRUE(panel->Check(32)->getCheck());
    EXPECT_FLOAT_EQ(record.tangentSpaceVertexSplit, 0.5f);
    EXPECT_EQ(panel->VertexSplitField()->getText(), "0.500");
    EXPECT_EQ(record.positionFormat.type, 12);
    // 0x83 has bits 0 and 1 set and bit 2 clear, so the third axis check must come up unchecked.
    EXPECT_EQ(record.positionFormat.enableMask, 0x83);
    EXPECT_FALSE(panel->Vector(CExportOptions::RowPosition)->AxisCheck(2)->getCheck());
    EXPECT_EQ(record.normalFormat.type, 1);
    EXPECT_EQ(record.colourFormat.type, 1);
    EXPECT_EQ(panel->LoadOptionsDir(), "/opts/in");
    EXPECT_TRUE(panel->BoneLimitField()->isEnabled());
    EXPECT_TRUE(panel->Vector(CExportOptions::RowBoneWeights)->IsEnabled());
}

TEST_F(OptionsPanel, GeometryOffDisablesTheGroupExceptFlipV)
{
    Build(nullptr);
    SelectType(CExportOptions::RowPosition, 11);  // not float: the unpack check would be enabled
    // Row 0 is the geometry switch, which starts on, so one click turns it off.
    Click(0);
    UpdatePass();
    ASSERT_FALSE(record.exportGeometry);

    std::vector<FXWindow*> widgets;
    CollectWidgets(panel->GeometryGroup(), widgets);
    for (FXWindow* widget : widgets) {
        // Flip V is the one exemption: it follows the mapping channels switch, not the geometry
        // switch, as the next steps show.
        if (widget == panel->Check(18)) continue;
        EXPECT_FALSE(widget->isEnabled()) << widget->getClassName();
    }
    // CollectWidgets leaves the grid out, so its rows are asked one by one.
    for (int row = 0; row < CExportOptions::RowCount; ++row) EXPECT_FALSE(panel->Vector(row)->IsEnabled()) << row;
    EXPECT_TRUE(panel->Check(18)->isEnabled());
    Click(10);  // mapping channels off
    EXPECT_FALSE(panel->Check(18)->isEnabled());

    // Both switches go back on. The rows and the unpack check must recover, which shows that
    // disabling them did not lose their own conditions.
    Click(10);
    Click(0);
    UpdatePass();
    EXPECT_TRUE(panel->Check(30)->isEnabled());
    EXPECT_TRUE(panel->Vector(CExportOptions::RowPosition)->IsEnabled());
    EXPECT_TRUE(panel->Vector(CExportOptions::RowUVW0)->TypeList()->isEnabled());
}

TEST_F(OptionsPanel, ExportAnimationForcesModelSpace)
{
    Build(nullptr);
    // Item 0 is model space and item 1 world space, and the record keeps the choice as a flag that
    // is true for model space.
    panel->ExportSpaceList()->setCurrentItem(1, TRUE);  // "World space"
    EXPECT_FALSE(record.exportObjectSpace);
    EXPECT_TRUE(panel->StaticFrameField()->isEnabled());
    UpdatePass();
    EXPECT_FALSE(panel->Check(6)->isEnabled());

    Click(5);
    // Checked before the update pass because the click itself disables the static frame field. The
    // forced return to model space is checked only after the pass.
    EXPECT_FALSE(panel->StaticFrameField()->isEnabled());
    UpdatePass();
    EXPECT_TRUE(record.exportObjectSpace);
    EXPECT_FALSE(panel->ExportSpaceList()->isEnabled());
    EXPECT_TRUE(panel->Check(6)->isEnabled());
    EXPECT_EQ(panel->ExportSpaceList()->getCurrentItem(), 0);
}

// One record setup and what the page must make of it. In the rows below, type 1 is 32 bits wide,
// type 11 is 16 bits, and types 10, 13 and 14 ask for no more than 8.
struct AlignmentCase {
    FXint position;
    FXint others;  // every other enabled row
    FXint uvw0;
    bool mapping;
    bool interleaved;
    const char* text;
    uint32_t padTo;
    bool checkEnabled;
};

TEST_F(OptionsPanel, AlignmentFollowsTheWidestEnabledVector)
{
    // The widest enabled vector decides. In the first row position is 16 bit and the rest 8, so
    // the padding is 2 bytes. In the third, one 32 bit UVW row raises it to 4. In the last, the
    // text and the padding stay at 16 bit although the check is disabled, because the data is not
    // interleaved.
    const AlignmentCase cases[] = {
        {11, 13, 13, true, true, "Align vertex data (to 16 bit)", 2, true},
        {13, 14, 10, true, true, "Align vertex data (to 8 bit)", 1, false},
        {13, 13, 1, true, true, "Align vertex data (to 32 bit)", 4, true},
        {13, 13, 1, false, true, "Align vertex data (to 8 bit)", 1, false},  // UVW rows count only with mapping
        {11, 1, 13, true, true, "Align vertex data (to 32 bit)", 4, true},
        {11, 13, 13, true, false, "Align vertex data (to 16 bit)", 2, false},
    };
    for (const AlignmentCase& c : cases) {
        // Starts each case from the defaults, so nothing carries over from the case before.
        record = ExportOptionsRecord();
        record.exportMappingChannels = c.mapping;
        record.interleaved = c.interleaved;
        record.positionFormat.type = c.position;
        record.normalFormat.type = c.others;
        for (auto& uvw : record.uvwFormats) uvw.type = c.others;
        // Has to follow the loop over all UVW rows, which would overwrite it.
        record.uvwFormats[0].type = c.uvw0;
        Build(nullptr);
        UpdatePass();
        EXPECT_EQ(panel->Check(28)->getText(), c.text) << c.position << "/" << c.others << "/" << c.uvw0;
        EXPECT_EQ(record.padDataTo, c.padTo);
        EXPECT_EQ(panel->Check(28)->isEnabled(), c.checkEnabled) << c.text;
        // Each case builds its own window and panel, so the old pair is taken down here. The null
        // below keeps the fixture's own TearDown from deleting the last window again.
        TearDown();
        window = nullptr;
    }
}

TEST_F(OptionsPanel, TypeChangeReachesAlignmentOnTheNextPass)
{
    // All counted rows start at 8 bit, so the single change to position is what moves the padding
    // from 1 to 2.
    for (auto& uvw : record.uvwFormats) uvw.type = 13;
    record.normalFormat.type = 13;
    record.positionFormat.type = 13;
    Build(nullptr);
    UpdatePass();
    EXPECT_EQ(record.padDataTo, 1u);
    SelectType(CExportOptions::RowPosition, 11);
    // The record has the new type at once, while the padding derived from it waits for the next
    // update pass.
    EXPECT_EQ(record.positionFormat.type, 11);
    UpdatePass();
    EXPECT_EQ(record.padDataTo, 2u);
    EXPECT_EQ(panel->Check(28)->getText(), "Align vertex data (to 16 bit)");
}

TEST_F(OptionsPanel, NumberFieldsKeepValidValuesOnly)
{
    Build(nullptr);
    // A refused entry leaves the record alone and puts the old value back into the field. 1.5 is
    // too large, so the text returns to "0.000"; -0.25 is accepted and shown with three decimals.
    Commit(panel->VertexSplitField(), "1.5");
    EXPECT_FLOAT_EQ(record.tangentSpaceVertexSplit, 0.0f);
    EXPECT_EQ(panel->VertexSplitField()->getText(), "0.000");
    Commit(panel->VertexSplitField(), "-0.25");
    EXPECT_FLOAT_EQ(record.tangentSpaceVertexSplit, -0.25f);
    EXPECT_EQ(panel->VertexSplitField()->getText(), "-0.250");

    Commit(panel->BoneLimitField(), "-3");
    EXPECT_EQ(record.boneLimit, 9);
    EXPECT_EQ(panel->BoneLimitField()->getText(), "9");
    Commit(panel->BoneLimitField(), "24");
    EXPECT_EQ(record.boneLimit, 24);
    // Too large for an int. The entry is not refused but held at the largest int, 2147483647.
    Commit(panel->BoneLimitField(), "99999999999999");
    EXPECT_EQ(record.boneLimit, 2147483647);

    Commit(panel->StaticFrameField(), "7");
    // The valid 7 comes first so that the refusal of -1 can be told from a reset to the default 0.
    Commit(panel->StaticFrameField(), "-1");
    EXPECT_EQ(record.staticFrame, 7);
    EXPECT_EQ(panel->StaticFrameField()->getText(), "7");

    Commit(panel->FrameRateField(), "30");
    Commit(panel->FrameRateField(), "-5");
    EXPECT_EQ(record.frameRate, 30);
    EXPECT_EQ(panel->FrameRateField()->getText(), "30");
    // Zero is a valid rate, so the limit lies between 0 and the refused -5.
    Commit(panel->FrameRateField(), "0");  // back to the keys' own spacing
    EXPECT_EQ(record.frameRate, 0);
}

TEST_F(OptionsPanel, FrameRateAndTrimInfluencesFollowTheirOptions)
{
    FXRegistry settings;
    settings.writeIntEntry("Program", "Frame rate", -8);  // a hand-edited store: negative rates are refused
    Build(&settings);
    EXPECT_EQ(record.frameRate, 0);

    // The frame rate matters only to exported animation.
    EXPECT_FALSE(record.exportControllers);
    EXPECT_FALSE(panel->FrameRateField()->isEnabled());
    EXPECT_FALSE(panel->FrameRateLabel()->isEnabled());
    // Row 5 is the animation switch. These states change with the click itself, so no update pass
    // is needed.
    Click(5);
    EXPECT_TRUE(panel->FrameRateField()->isEnabled());
    EXPECT_TRUE(panel->FrameRateLabel()->isEnabled());
    Click(0);  // geometry off leaves animation alone
    EXPECT_TRUE(panel->FrameRateField()->isEnabled());
    Click(0);

    // Trimming needs skins, geometry and a bone limit that splits meshes into batches.
    EXPECT_FALSE(panel->Check(32)->isEnabled());
    // Row 13 turns skins on. Geometry is on and the bone limit is 9 by default, so this was the
    // last missing condition.
    Click(13);
    EXPECT_TRUE(panel->Check(32)->isEnabled());
    // A limit of 0 means no splitting, so there is nothing to trim and the check is disabled even
    // with skins on.
    Commit(panel->BoneLimitField(), "0");
    EXPECT_FALSE(panel->Check(32)->isEnabled());
    Commit(panel->BoneLimitField(), "12");
    EXPECT_TRUE(panel->Check(32)->isEnabled());
    Commit(panel->BoneLimitField(), "-1");  // refused: the limit stays 12
    EXPECT_TRUE(panel->Check(32)->isEnabled());
    // Takes away geometry alone, with skins on and the limit at 12, to show that this condition
    // counts by itself.
    Click(0);
    EXPECT_FALSE(panel->Check(32)->isEnabled());
    Click(0);
    EXPECT_TRUE(panel->Check(32)->isEnabled());

    Click(32);
    EXPECT_TRUE(record.trimInfluences);
    Click(32);
    EXPECT_FALSE(record.trimInfluences);
}

TEST_F(OptionsPanel, AxisChecksFlipOneBitEach)
{
    Build(nullptr);
    CVectorFormat* position = panel->Vector(CExportOptions::RowPosition);
    position->AxisCheck(1)->setCheck(FALSE, TRUE);
    // Only bit 1, worth 2, is cleared: 0x87 becomes 0x85 and the high bit is untouched.
    EXPECT_EQ(record.positionFormat.enableMask, 0x85);
    CVectorFormat* colour = panel->Vector(CExportOptions::RowColour);
    colour->AxisCheck(3)->setCheck(FALSE, TRUE);
    // The fourth axis is bit 3, worth 8, so 0x0F becomes 0x07.
    EXPECT_EQ(record.colourFormat.enableMask, 0x07);
}

TEST_F(OptionsPanel, SettingsRoundTrip)
{
    FXRegistry settings;
    Build(&settings);
    // Skins are turned on first, because the trim check clicked further down is enabled only with
    // them.
    Click(13);
    Click(8);
    panel->CoordinateSystemList()->setCurrentItem(1, TRUE);
    panel->TriangleOrderList()->setCurrentItem(2, TRUE);
    SelectType(CExportOptions::RowUVW0 + 3, 9);
    Commit(panel->VertexSplitField(), "0.75");
    Commit(panel->BoneLimitField(), "15");
    Commit(panel->FrameRateField(), "30");
    Click(32);
    panel->SaveSettings(&settings);

    // The default of -1 is no expected value in these reads, so a key that was not written fails
    // the test and cannot pass by chance.
    EXPECT_EQ(settings.readIntEntry("Program", "Export skin modifiers", -1), 1);
    EXPECT_EQ(settings.readIntEntry("Program", "Normals", -1), 0);
    EXPECT_EQ(settings.readIntEntry("Program", "Coordinate System", -1), 1);
    EXPECT_EQ(settings.readIntEntry("Program", "Triangle Sort", -1), 2);
    EXPECT_EQ(settings.readIntEntry("Program", "UVW3-type", -1), 9);
    // Only the type of this row was changed; its axis mask is saved along with it.
    EXPECT_EQ(settings.readIntEntry("Program", "UVW3-enable", -1), 0x83);
    EXPECT_EQ(settings.readIntEntry("Program", "BoneLimit", -1), 15);
    EXPECT_EQ(settings.readIntEntry("Program", "Frame rate", -1), 30);
    EXPECT_EQ(settings.readIntEntry("Program", "Trim influences", -1), 1);
    // This option has no control on the page, yet its value is stored too.
    EXPECT_EQ(settings.readIntEntry("Program", "Export splines", -1), 0);
    EXPECT_DOUBLE_EQ(settings.readRealEntry("Program", "Vertex-splitting", -9), 0.75);
    EXPECT_TRUE(settings.existingEntry("Program", "SaveOptionsDir"));

    // Copied before the page is rebuilt, because the record itself is reset below.
    const ExportOptionsRecord saved = record;
    // Same order as in TearDown, widgets before panel, and again with the pointer cleared.
    delete window;
    window = nullptr;
    panel.reset();
    // Back to the defaults, so every changed value found afterwards must come from the settings.
    record = ExportOptionsRecord();
    Build(&settings);
    std::string expected, actual;
    saved.FormatOptionsText(expected);
    record.FormatOptionsText(actual);
    EXPECT_EQ(actual, expected);
    // Equal texts would prove little if an option were left out of both, so two of the changed
    // ones are looked up by name.
    EXPECT_NE(actual.find("frameRate=30\n"), std::string::npos);
    EXPECT_NE(actual.find("trimInfluences=1\n"), std::string::npos);
}

// Every option the table places on this page gets its control, with the table's texts, and
// is remembered under the table's settings key.
TEST_F(OptionsPanel, ControlsTakeTheirTextsAndKeysFromTheOptionsTable)
{
    FXRegistry settings;
    Build(&settings);
    panel->SaveSettings(&settings);
    int shown = 0;
    for (const OptionRow& row : OptionRows()) {
        // Skips rows of the table that belong to no control or to another part of the page.
        if (row.panel == PanelNone || row.panel >= CExportOptions::ControlRowCount) continue;
        const FXString tip = row.tooltip ? row.tooltip : "";
        // Each accessor returns null for a row of another kind, so the chain finds which of the
        // three controls the row has and checks the texts that suit it.
        if (FXCheckButton* check = panel->Check(row.panel)) {
            ++shown;
            // The alignment check's text carries the alignment after its label.
            EXPECT_EQ(check->getText().left(FXint(strlen(row.panelLabel))), row.panelLabel) << row.panelLabel;
            EXPECT_EQ(check->getTipText(), tip) << row.panelLabel;
        } else if (FXListBox* list = panel->List(row.panel)) {
            ++shown;
            EXPECT_EQ(list->getTipText(), tip) << row.panelLabel;
            // Must stop the test on a mismatch, since the loop below indexes both lists with the
            // same counter.
            ASSERT_EQ(size_t(list->getNumItems()), row.values.size()) << row.panelLabel;
            for (size_t i = 0; i < row.values.size(); ++i)
                EXPECT_EQ(list->getItemText(FXint(i)), row.values[i].label) << row.panelLabel;
        } else if (FXTextField* field = panel->Field(row.panel)) {
            ++shown;
            EXPECT_EQ(field->getTipText(), tip) << row.panelLabel;
            EXPECT_EQ(panel->FieldLabel(row.panel)->getText(), row.panelLabel);
        } else {
            // The splines option is the only one that may lack a control.
            EXPECT_EQ(row.panel, PanelExportSplines) << row.panelLabel << " has no control";
        }
        if (row.settingsKey != nullptr) {
            EXPECT_TRUE(settings.existingEntry("Program", row.settingsKey)) << row.settingsKey;
        }
    }
    // Guards the loop itself: if rows were skipped by mistake, the checks inside would pass
    // without having looked at anything.
    EXPECT_EQ(shown, 27);
    EXPECT_EQ(panel->Check(3), nullptr);  // bone geometry has no control
    EXPECT_EQ(panel->Check(7), nullptr);
}

TEST_F(OptionsPanel, StoredNumbersOutsideTheirFieldsRangeAreClamped)
{
    FXRegistry settings;
    // Stored numbers are moved to the nearest limit: -5 and -2 become 0, and 3.0 becomes 1.0. A
    // number typed into the field is refused instead and the old value returns.
    settings.writeIntEntry("Program", "BoneLimit", -5);
    settings.writeIntEntry("Program", "Static frame", -2);
    settings.writeRealEntry("Program", "Vertex-splitting", 3.0);
    Build(&settings);
    EXPECT_EQ(record.boneLimit, 0);
    EXPECT_EQ(record.staticFrame, 0);
    EXPECT_FLOAT_EQ(record.tangentSpaceVertexSplit, 1.0f);
    EXPECT_EQ(panel->VertexSplitField()->getText(), "1.000");
}

TEST_F(OptionsPanel, RefreshShowsOptionsSetAfterConstruction)
{
    FXRegistry settings;
    // Stored as off while the record is switched on below, so a Refresh that went back to the
    // settings would fail the test.
    settings.writeIntEntry("Program", "Export skin modifiers", 0);
    Build(&settings);
    // The command line is applied after the window is built; showing the window refreshes.
    record.exportSkin = true;
    record.primitiveType = 1;
    record.tangentSpace = true;
    record.frameRate = 60;
    record.trimInfluences = true;
    panel->Refresh();
    EXPECT_TRUE(panel->Check(13)->getCheck());
    EXPECT_TRUE(panel->BoneLimitField()->isEnabled());
    EXPECT_TRUE(panel->VertexSplitField()->isEnabled());
    EXPECT_TRUE(panel->Vector(CExportOptions::RowTangent)->IsEnabled());
    EXPECT_EQ(panel->PrimitiveTypeList()->getCurrentItem(), 1);
    EXPECT_EQ(panel->FrameRateField()->getText(), "60");
    EXPECT_TRUE(panel->Check(32)->getCheck());
}

class OptionFiles : public OptionsPanel {
protected:
    void SetUp() override
    {
        // A skip in the base returns only from the base, so the directory is made even then;
        // TearDown removes it in either case.
        OptionsPanel::SetUp();
        dir = fs::temp_directory_path() / ("mw_options_files_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        OptionsPanel::TearDown();
        fs::remove_all(dir);
    }
    // Returns the full path. The stream is a temporary, closed at the end of its statement, so the
    // text is on disk before the path is used. Binary mode keeps the line ends as given.
    FXString Write(const char* name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string().c_str();
    }
    fs::path dir;
};

TEST_F(OptionFiles, PostExportKeysComeOnlyFromPlainOptionFiles)
{
    Build(nullptr);
    const std::string keys = "sClPostTarget=/bin/echo\nsClPostArgs=hello\nsClPostCWD=/tmp\nexportSkin=1\n";

    ASSERT_TRUE(panel->LoadOptionsFrom(Write("plain.txt", keys)));
    EXPECT_EQ(record.postExportCommand, "/bin/echo");
    EXPECT_TRUE(panel->Check(13)->getCheck());
    EXPECT_TRUE(notices.empty());

    // Clears what the first load left behind. Otherwise the empty command and the skin flag
    // checked below would say nothing about the second file.
    record = ExportOptionsRecord();
    panel->Refresh();
    bool loadedHook = false;
    panel->optionsLoaded = [&] { loadedHook = true; };
    // The same keys, now inside an option block embedded in a header. The ordinary option is taken
    // over, while the three post-export keys are dropped together with a single notice.
    ASSERT_TRUE(panel->LoadOptionsFrom(Write("scene.h", "x\n\tExpOpt{\n" + keys + "\t}ExpOpt\n")));
    EXPECT_TRUE(loadedHook);
    EXPECT_EQ(record.postExportCommand, "");
    EXPECT_EQ(record.postExportArguments, "");
    EXPECT_TRUE(record.exportSkin);
    EXPECT_TRUE(panel->Check(13)->getCheck());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("not loaded"), std::string::npos);
}

TEST_F(OptionFiles, FailedLoadChangesNothingAndSaveWritesTheRecord)
{
    Build(nullptr);
    const ExportOptionsRecord before = record;
    EXPECT_FALSE(panel->LoadOptionsFrom((dir / "missing.txt").string().c_str()));
    // The block is opened but never closed. The load fails as a whole, so even the readable
    // exportSkin line must not reach the record.
    EXPECT_FALSE(panel->LoadOptionsFrom(Write("open.h", "\tExpOpt{\nexportSkin=1\n")));
    std::string a, b;
    before.FormatOptionsText(a);
    record.FormatOptionsText(b);
    EXPECT_EQ(a, b);

    Click(13);
    ASSERT_TRUE(panel->SaveOptionsTo((dir / "saved.txt").string().c_str()));
    std::ifstream in(dir / "saved.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("exportSkin=1\n"), std::string::npos);

    EXPECT_FALSE(panel->SaveOptionsTo((dir / "no-such-dir" / "x.txt").string().c_str()));
    // Two failed loads and one failed save have raised exactly one notice between them.
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(OptionFiles, ButtonsGoThroughTheFileChoosers)
{
    Build(nullptr);
    const FXString source = Write("picked.cfg", "exportSkin=1\nsClPostTarget=/bin/true\n");
    FXString title, patterns;
    {
        // The command below runs the chooser as a modal dialog and returns only when it is closed,
        // so the answer has to be set up beforehand. The braces end this responder before the next
        // is made.
        guitest::ModalResponder choose([&](FXWindow* modal) {
            auto* dialog = static_cast<FXFileDialog*>(modal);
            title = dialog->getTitle();
            patterns = dialog->getPatternList();
            dialog->setFilename(source);
            return FXint(TRUE);
        });
        panel->handle(nullptr, FXSEL(SEL_COMMAND, CExportOptions::ID_LOADOPTIONS), nullptr);
    }
    EXPECT_EQ(title, "Load export options");
    EXPECT_EQ(patterns,
              "Supported Formats (*.zum,*.h,*.cpp,*.txt,*.cfg)\nKESTREL Geometry files (Binary) (*.zum)\n"
              "KESTREL Geometry files (Header) (*.h)\nKESTREL Geometry files (CPP) (*.cpp)\nText Files (*.txt)\n"
              "Config Files (*.cfg)\nAll Files (*)");
    EXPECT_TRUE(record.exportSkin);
    EXPECT_TRUE(panel->Check(13)->getCheck());
    EXPECT_EQ(record.postExportCommand, "/bin/true");
    // The chosen file's directory is remembered for the next time.
    EXPECT_EQ(panel->LoadOptionsDir(), dir.string().c_str());

    const std::string target = (dir / "written.txt").string();
    {
        guitest::ModalResponder cancel([](FXWindow*) { return FXint(FALSE); });
        panel->handle(nullptr, FXSEL(SEL_COMMAND, CExportOptions::ID_SAVEOPTIONS), nullptr);
    }
    // A cancelled save must not leave even an empty file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // only picked.cfg
    {
        guitest::ModalResponder choose([&](FXWindow* modal) {
            auto* dialog = static_cast<FXFileDialog*>(modal);
            title = dialog->getTitle();
            patterns = dialog->getPatternList();
            dialog->setFilename(target.c_str());
            return FXint(TRUE);
        });
        panel->handle(nullptr, FXSEL(SEL_COMMAND, CExportOptions::ID_SAVEOPTIONS), nullptr);
    }
    EXPECT_EQ(title, "Save export options");
    EXPECT_EQ(patterns, "Text Files (*.txt)");
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(panel->SaveOptionsDir(), dir.string().c_str());
}

}  // namespace
