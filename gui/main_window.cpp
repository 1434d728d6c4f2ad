/*
 * Main window of the converter: it builds the menus, option pages, output page and path rows, and
 * starts conversions on a worker. Both option pages edit the one record from CurrentExportOptions,
 * and onCmdConvert hands that same record to the conversion. The two paths live in members with
 * matching "set" flags, which every handler that changes a path must keep in step with the text
 * fields. Settings are read before the widgets are built and written to disk in the destructor.
 * The constructor does not connect the log, so InstallLogSink has to be called separately before
 * conversion messages can reach the output page.
 */
#include "gui/main_window.h"

#include <FXGIFIcon.h>
#include <FXPNGIcon.h>

#include <string>

#include "app/command_line.h"
#include "app/converter_context.h"
#include "app/log.h"
#include "export/conversion.h"
#include "gui/about_box.h"
#include "gui/documentation_opener.h"
#include "gui/export_options_panel.h"
#include "gui/file_dialog.h"
#include "gui/fox_flags.h"
#include "gui/output_panel.h"
#include "gui/post_export_panel.h"
#include "gui/recent_files.h"

namespace {

constexpr const char* kTitle = "Meshwright v2.05";
constexpr const char* kSection = "Program";
constexpr FXint kWidth = 557;
constexpr FXint kHeight = 761;
// No resize or maximise decoration, so the user cannot drag the window away from its fixed layout
// size.
constexpr FXuint kDecorations = Opts(DECOR_TITLE, DECOR_MINIMIZE, DECOR_CLOSE, DECOR_BORDER);

const PatternEntry kColladaPatterns[] = {{"*.dae;*.DAE", "Collada File"}};
const PatternEntry kZumPatterns[] = {
    {"*.zum", "KESTREL Geometry files (Binary)"},
    {"*.h", "KESTREL Geometry files (Header)"},
    {"*.cpp", "KESTREL Geometry files (CPP)"},
};

struct MenuItem {
    const char* text;
    FXSelector id;
    bool separatorBefore;
};
// FOX reads the part after the tab as the accelerator, so the text "Ctrl-O" also sets the
// shortcut.
const MenuItem kFileItems[] = {
    {"&Open...\tCtrl-O", CC2PWindow::ID_OPEN, false},
    {"&Save\tCtrl-S", CC2PWindow::ID_SAVE, false},
    {"Save &As...", CC2PWindow::ID_SAVEAS, false},
};
const MenuItem kHelpItems[] = {
    {"&Help...", CC2PWindow::ID_HELP, false},
    {"&About...", CC2PWindow::ID_ABOUT, false},
};

// Message numbers other code and stored settings may rely on.
static_assert(CC2PWindow::ID_ABOUT == 60 && CC2PWindow::ID_SAVEAS == 64);
static_assert(CC2PWindow::ID_TABBOOK == 67 && CC2PWindow::ID_PATHFIELD == 68 && CC2PWindow::ID_CONVERT == 69);

// Shared by the whole process rather than kept per window; show() sets it and
// AllowMaximiseOnNextShow clears it.
bool firstShowDone = false;

void AddToRecentExports(const std::string& outputPath) {
    CRecentFiles recent("ZUM Files", "Recently exported");
    recent.appendFile(outputPath.c_str());
}

}  // namespace

// clang-format off
FXDEFMAP(CC2PWindow) CC2PWindowMap[] = {
    FXMAPFUNC(SEL_COMMAND, CC2PWindow::ID_ABOUT, CC2PWindow::onCmdAbout),
    FXMAPFUNC(SEL_COMMAND, CC2PWindow::ID_HELP, CC2PWindow::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, CC2PWindow::ID_OPEN, CC2PWindow::onCmdOpen),
    FXMAPFUNC(SEL_COMMAND, CC2PWindow::ID_SAVE, CC2PWindow::onCmdSaveAs),
    FXMAPFUNC(SEL_COMMAND, CC2PWindow::ID_SAVEAS, CC2PWindow::onCmdSaveAs),
    FXMAPFUNC(SEL_UPDATE, CC2PWindow::ID_SAVE, CC2PWindow::onUpdSave),
    FXMAPFUNC(SEL_UPDATE, CC2PWindow::ID_SAVEAS, CC2PWindow::onUpdSave),
    FXMAPFUNC(SEL_COMMAND, CC2PWindow::ID_TABBOOK, CC2PWindow::onCmdTabBook),
    FXMAPFUNC(SEL_CHANGED, CC2PWindow::ID_PATHFIELD, CC2PWindow::onChangedPathField),
    FXMAPFUNC(SEL_COMMAND, CC2PWindow::ID_CONVERT, CC2PWindow::onCmdConvert),
    FXMAPFUNC(SEL_UPDATE, CC2PWindow::ID_CONVERT, CC2PWindow::onUpdConvert),
};
// clang-format on

FXIMPLEMENT(CC2PWindow, FXMainWindow, CC2PWindowMap, ARRAYNUMBER(CC2PWindowMap))

CC2PWindow::CC2PWindow(FXApp* app, FXIcon* bigIcon, FXIcon* miniIcon, FXint x, FXint y)
    : FXMainWindow(app, kTitle, bigIcon, miniIcon, kDecorations, x, y, kWidth, kHeight, 0, 0, 0, 0, 0, 0),
      convert(::convert) {
    startDirectory = FXSystem::getCurrentDirectory();
    LoadIcons();

    // A registry of the window's own, separate from the application's reg(), which the about box
    // uses.
    settings = std::make_unique<FXRegistry>("Meshwright", "Tessaline");
    settings->read();
    // The constructor's x and y are just the fallback for a missing entry.
    setX(settings->readIntEntry(kSection, "mainX", x));
    setY(settings->readIntEntry(kSection, "mainY", y));
    const FXString current = FXSystem::getCurrentDirectory();
    loadDirectory = settings->readStringEntry(kSection, "LoadDir", current.text());
    saveDirectory = settings->readStringEntry(kSection, "SaveDir", current.text());

    // Must follow LoadIcons and settings->read(): the tabs take their icons from the table, and
    // the option pages read their stored state while being constructed.
    BuildWidgets();
}

CC2PWindow::~CC2PWindow() {
    // The worker logs into the output panel and reports its state here: let it finish before
    // anything it touches goes away.
    worker.Wait();
    // The sink holds a raw pointer to the output panel, so both copies are dropped before the
    // panel is destroyed.
    logSink = {};
    SetApplicationLog({});

    if (settings) {
        // Starts again from what is on disk, so entries changed there since startup are kept;
        // SaveSettings then overlays this window's values and write() stores the result. This has
        // to happen while the panels still exist, because SaveSettings asks them for their state.
        settings->clear();
        settings->read();
        SaveSettings();
        settings->write();
        settings.reset();
    }
    for (auto& icon : icons) icon.reset();
    fileMenu.reset();
    helpMenu.reset();
    optionsPanel.reset();
    postExportPanel.reset();
    outputPanel.reset();
}

void CC2PWindow::LoadIcons() {
    FXApp* app = getApp();
    for (int i = 0; i < artwork::kIconTableSize; ++i) {
        const ArtworkImage& image = artwork::kIconTable[i];
        // The first byte tells the formats apart: 'G' starts a GIF signature, and everything else
        // is handled as PNG. The size test keeps data[0] from being read on an empty image.
        if (image.size > 0 && image.data[0] == 'G') {
            icons[i] = std::make_unique<FXGIFIcon>(app, image.data, FXRGB(192, 192, 192), 0);
        } else {
            auto icon = std::make_unique<FXPNGIcon>(app, image.data, 0, IMAGE_ALPHACOLOR);
            // Blending works on the client-side pixels, which create() releases when IMAGE_KEEP is
            // not given, so it has to come first.
            icon->blend(app->getBaseColor());
            icons[i] = std::move(icon);
        }
        icons[i]->create();
    }
}

void CC2PWindow::BuildWidgets() {
    FXApp* app = getApp();
    // FOX shows tooltips only if the application has a tooltip window; no pointer to it is needed
    // here.
    new FXToolTip(app);

    auto* top = new FXVerticalFrame(this, LAYOUT_FILL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

    auto* menuBar = new FXMenuBar(top, LAYOUT_FILL_X, 0, 0, 0, 0, 3, 3, 2, 2, 4, 4);
    // A menu title merely refers to its pane, so the window keeps the panes in members and frees
    // them itself.
    fileMenu = std::make_unique<FXMenuPane>(this);
    new FXMenuTitle(menuBar, "&File", nullptr, fileMenu.get());
    for (const MenuItem& item : kFileItems) {
        if (item.separatorBefore) new FXMenuSeparator(fileMenu.get());
        new FXMenuCommand(fileMenu.get(), item.text, nullptr, this, item.id);
    }
    new FXMenuSeparator(fileMenu.get());
    // Sent to the application, not to this window, so no entry in the message map handles it.
    exitCommand = new FXMenuCommand(fileMenu.get(), "E&xit", nullptr, app, FXApp::ID_QUIT);
    helpMenu = std::make_unique<FXMenuPane>(this);
    new FXMenuTitle(menuBar, "&Help", nullptr, helpMenu.get());
    for (const MenuItem& item : kHelpItems) {
        if (item.separatorBefore) new FXMenuSeparator(helpMenu.get());
        new FXMenuCommand(helpMenu.get(), item.text, nullptr, this, item.id);
    }

    auto* splitter = new FXSplitter(top, Opts(LAYOUT_FILL, SPLITTER_HORIZONTAL));
    splitter->disable();  // the divider stays where the layout puts it
    tabBook = new FXTabBook(splitter, this, ID_TABBOOK, LAYOUT_FILL, 0, 0, 0, 0, 0, 0, 0, 0);
    // Both pages get this same address, so an option file loaded on one page changes the values
    // behind the other as well.
    ExportOptionsRecord* record = &CurrentExportOptions();

    // FXTabBook pairs each tab item with the child that follows it, so a page must be created
    // right after its tab. setCurrent(PageOutput) also depends on the order of these pairs.
    new FXTabItem(tabBook, " Options", icons[1].get(), TAB_TOP_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* optionsPage = new FXPacker(tabBook, Opts(FRAME_SUNKEN, LAYOUT_FILL), 0, 0, 0, 0, 4, 4, 4, 4, 0, 0);
    optionsPanel = std::make_unique<CExportOptions>(optionsPage, record, settings.get());

    new FXTabItem(tabBook, "Post-export", icons[5].get(), TAB_TOP_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* postPage = new FXVerticalFrame(tabBook, Opts(FRAME_SUNKEN, LAYOUT_FILL), 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    postExportPanel = std::make_unique<CPostExportOptions>(postPage, record, settings.get());

    new FXTabItem(tabBook, "Output", icons[6].get(), TAB_TOP_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* outputPage = new FXVerticalFrame(tabBook, Opts(FRAME_SUNKEN, LAYOUT_FILL), 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    auto* outputGroup = new FXGroupBox(outputPage, "Output", Opts(FRAME_GROOVE, LAYOUT_FILL), 0, 0, 0, 0, 4, 4, 4,
                                       4, 4, 4);
    outputPanel = std::make_unique<CExportOutput>(outputGroup);

    new FXVerticalFrame(top, LAYOUT_FILL, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    // Wider than tall, so it draws as a horizontal ridge.
    new FXVerticalSeparator(top, Opts(SEPARATOR_RIDGE, LAYOUT_FILL_X), 0, 0, 0, 0, 0, 0, 1, 1);
    new FXVerticalFrame(top, LAYOUT_FILL, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);

    auto* files = new FXVerticalFrame(top, Opts(FRAME_SUNKEN, LAYOUT_FILL), 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    // Stores the new button and field through the reference parameters, so the members are set by
    // these calls. Both fields send ID_PATHFIELD, and onChangedPathField tells them apart by
    // sender.
    auto pathRow = [&](const char* caption, FXSelector browseId, FXButton*& button, FXTextField*& field) {
        new FXLabel(files, caption, nullptr, Opts(JUSTIFY_LEFT, JUSTIFY_BOTTOM), 0, 0, 0, 0, 2, 2, 2, 2);
        auto* row = new FXHorizontalFrame(files, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        auto* buttonColumn = new FXVerticalFrame(row, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        button = new FXButton(buttonColumn, "...", nullptr, this, browseId, BUTTON_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
        auto* fieldColumn = new FXVerticalFrame(row, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        field = new FXTextField(fieldColumn, 3, this, ID_PATHFIELD, Opts(TEXTFIELD_NORMAL, JUSTIFY_LEFT, LAYOUT_FILL_X),
                                0, 0, 0, 0, 2, 2, 2, 2);
    };
    pathRow("Collada File (Input)", ID_OPEN, inputBrowseButton, inputField);
    // Sharing ID_SAVE with the menu means onUpdSave also greys this button until an input file is
    // set.
    pathRow("ZUM File (Output)", ID_SAVE, outputBrowseButton, outputField);
    convertButton = new FXButton(files, "Convert", icons[3].get(), this, ID_CONVERT,
                                 Opts(BUTTON_NORMAL, LAYOUT_RIGHT), 0, 0, 0, 0, 2, 2, 2, 2);
}

// Lets the next show() apply the stored "mainMax" state again.
void CC2PWindow::AllowMaximiseOnNextShow() { firstShowDone = false; }

void CC2PWindow::show(FXuint placement) {
    FXTopWindow::show(placement);
    if (!firstShowDone) {
        firstShowDone = true;
        if (settings && settings->readBoolEntry(kSection, "mainMax", false)) maximize();
    }
    // Rebuild the native frame so that its close box is enabled.
    setDecorations(Opts(DECOR_TITLE, DECOR_MINIMIZE, DECOR_BORDER));
    setDecorations(kDecorations);
    // Repeated on every show, so changes made to the record elsewhere since the page was built
    // become visible.
    if (optionsPanel) optionsPanel->Refresh();
    raise();
}

// Changes the registry in memory only; the destructor's write() puts it on disk.
void CC2PWindow::SaveSettings() {
    if (!settings) return;
    // Read before restore(), after which isMaximized() would no longer report the state to be
    // stored.
    const bool maximised = isMaximized();
    if (maximised) restore();  // store the normal geometry
    settings->writeIntEntry(kSection, "mainX", getX());
    settings->writeIntEntry(kSection, "mainY", getY());
    settings->writeIntEntry(kSection, "mainW", getWidth());
    settings->writeIntEntry(kSection, "mainH", getHeight());
    settings->writeBoolEntry(kSection, "mainMax", maximised);
    settings->writeStringEntry(kSection, "LoadDir", loadDirectory.text());
    settings->writeStringEntry(kSection, "SaveDir", saveDirectory.text());
    if (optionsPanel) optionsPanel->SaveSettings(settings.get());
    if (postExportPanel) postExportPanel->SaveSettings(settings.get());
}

// An empty path in the context leaves the matching member, field and flag as they are. setText
// sends no change message by default, so the flags are set here by hand.
void CC2PWindow::SetPathsFromCommandLine(bool ignoreViewerFlag) {
    ignoreViewer = ignoreViewerFlag;
    const ConverterContext& context = GetConverterContext();
    if (!context.inputPath.empty()) {
        inputPath = context.inputPath.c_str();
        inputField->setText(inputPath);
        inputSet = true;
    }
    if (!context.outputPath.empty()) {
        outputPath = context.outputPath.c_str();
        outputField->setText(outputPath);
        outputSet = true;
    }
}

void CC2PWindow::InstallLogSink() {
    // Captured as a plain pointer, so the sink may not outlive outputPanel.
    CExportOutput* output = outputPanel.get();
    // Messages also go to standard output, as they always have.
    logSink = [output](std::string_view text, bool message) {
        // Text with `message` false goes to the output page only.
        if (message) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        // A string_view need not end in a NUL, so it is copied into a string before c_str() is
        // taken.
        output->Append(std::string(text).c_str());
        output->Append("\n");
    };
    // The member keeps a second copy, which onCmdConvert passes to StartConversion.
    SetApplicationLog(logSink);
}

FXuint CC2PWindow::ShowAboutBox(FXSelector mode) {
    CAboutBox box(this, kTitle, FXRGB(255, 255, 255), artwork::kAboutImage, mode, &getApp()->reg());
    return box.execute(PLACEMENT_OWNER);
}

long CC2PWindow::onCmdAbout(FXObject*, FXSelector sel, void*) {
    ShowAboutBox(sel);
    return 1;
}

long CC2PWindow::onCmdHelp(FXObject*, FXSelector, void*) {
    // No method is called on the opener; its construction and destruction do all the work.
    CDocumentationOpener opener(getApp(), ManualFolders(ThisProgramPath()), "Meshwright.User Manual.*.External.pdf");
    return 1;
}

long CC2PWindow::onCmdOpen(FXObject*, FXSelector, void*) {
    // On cancel inputPath is unchanged, and writing it back keeps the field and the flag in
    // agreement with it.
    if (!DoOpenDialog("Open Collada File", getApp(), kColladaPatterns, inputPath, loadDirectory, true, true)) {
        if (inputPath.empty()) inputSet = false;
        inputField->setText(inputPath);
        return 1;
    }
    inputField->setText(inputPath);
    inputSet = true;
    if (saveDirectory.empty()) saveDirectory = loadDirectory;
    // A default name is derived only while no output is set, so opening another input keeps an
    // output name that was already there.
    if (outputPath.empty()) {
        outputPath = DefaultOutputPath(inputPath.text()).c_str();
        outputField->setText(outputPath);
        // DefaultOutputPath's result may be empty, so the flag follows the string.
        outputSet = !outputPath.empty();
    }
    return 1;
}

// Serves both Save and Save As, and writes no file: it only chooses the name the next conversion
// will use. It does nothing without an input.
long CC2PWindow::onCmdSaveAs(FXObject*, FXSelector, void*) {
    if (!inputSet) return 1;
    if (!DoSaveDialog("Save ZUM File", getApp(), kZumPatterns, outputPath, saveDirectory, false)) {
        if (outputPath.empty()) outputSet = false;
        outputField->setText(outputPath);
        return 1;
    }
    outputField->setText(outputPath);
    outputSet = true;
    if (loadDirectory.empty()) loadDirectory = saveDirectory;
    return 1;
}

// FOX sends this update for each widget using the two save ids, so they follow inputSet without
// being told when it changes.
long CC2PWindow::onUpdSave(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, inputSet ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

long CC2PWindow::onCmdTabBook(FXObject*, FXSelector, void*) { return 1; }

// Runs on each edit the user makes; clearing a field also clears its flag, and onCmdConvert will
// then ask for that path.
long CC2PWindow::onChangedPathField(FXObject* sender, FXSelector, void*) {
    if (sender == inputField) {
        inputPath = inputField->getText();
        inputSet = !inputPath.empty();
    } else if (sender == outputField) {
        outputPath = outputField->getText();
        outputSet = !outputPath.empty();
    }
    return 1;
}

long CC2PWindow::onCmdConvert(FXObject*, FXSelector, void*) {
    if (!inputSet || !outputSet) {
        const char* text = !inputSet && !outputSet
                               ? "Please specify the Collada file you wish to convert and the name of the ZUM file "
                                 "to output to."
                           : !inputSet ? "Please specify the Collada file you wish to convert."
                                       : "Please specify the name of the ZUM file to output to.";
        FXMessageBox::error(this, MBOX_OK, "Error", "%s", text);
        return 1;
    }
    // Placed before the running check, so current settings are recorded even when the click starts
    // no conversion.
    SaveSettings();
    if (worker.IsRunning()) return 1;  // one conversion at a time
    // Reached only when no conversion is running, so a second click does not clear the messages of
    // the one in progress.
    tabBook->setCurrent(PageOutput);
    outputPanel->Clear();

    ConversionRequest request;
    request.inputPath = inputPath.text();
    request.outputPath = outputPath.text();
    request.startDirectory = startDirectory.text();
    // A pointer to the live record that the option pages edit, not a snapshot taken at this
    // moment.
    request.options = &CurrentExportOptions();
    ConversionReports reports;
    // Captures this, which stays valid because the destructor waits for the worker first. The
    // state goes through store(), since the worker reports it from outside the GUI's message
    // handling.
    reports.setConversionState = [this](int state) { conversionState.store(state); };
    reports.written = AddToRecentExports;
    StartConversion(request, worker, convert, logSink, std::move(reports));
    return 1;
}

// Stays enabled even when a path is missing, so that onCmdConvert can say which one is needed.
long CC2PWindow::onUpdConvert(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, FXWindow::ID_ENABLE), nullptr);
    return 1;
}
