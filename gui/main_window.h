// CC2PWindow: the program's main window. Input and output path fields with browse buttons,
// Convert, File and Help menus, and the " Options", "Post-export" and "Output" pages. It keeps
// its geometry and last directories in its own settings store ("Meshwright", "Tessaline") and
// runs at most one conversion worker at a time.
#pragma once

#include <fx.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "app/conversion_job.h"
#include "app/conversion_worker.h"
#include "gui/artwork_data.h"

class CExportOutput;
class CExportOptions;
class CPostExportOptions;

class CC2PWindow : public FXMainWindow {
    FXDECLARE(CC2PWindow)
public:
    enum {
        ID_ABOUT = FXMainWindow::ID_LAST,  // 60
        ID_HELP,                           // 61
        ID_OPEN,                           // 62
        ID_SAVE,                           // 63
        ID_SAVEAS,                         // 64
        ID_TABBOOK = ID_SAVEAS + 3,        // 67
        ID_PATHFIELD,                      // 68
        ID_CONVERT,                        // 69
        ID_LAST
    };
    enum Page { PageOptions = 0, PagePostExport = 1, PageOutput = 2 };

    CC2PWindow(FXApp* app, FXIcon* bigIcon, FXIcon* miniIcon, FXint x, FXint y);
    // Saves and writes the settings, waits for a running conversion, then tears down.
    ~CC2PWindow() override;

    void show(FXuint placement) override;
    using FXMainWindow::show;

    // Writes geometry, directories and both option panels' keys into the settings store.
    void SaveSettings();
    // Takes the command line's file names from the converter context into the path fields.
    void SetPathsFromCommandLine(bool ignoreViewer);
    // Routes the log of conversions and of the application into the "Output" page (from any
    // thread, through its append).
    void InstallLogSink();
    // Shows the about box over the window, as the start-up splash when `mode` is SPLASH_MODE.
    FXuint ShowAboutBox(FXSelector mode);

    // Runs each conversion; by default the real one. Tests may replace it.
    ConvertFunction convert;

    // Parts for the start-up code and for tests.
    CExportOutput* Output() const { return outputPanel.get(); }
    CExportOptions* Options() const { return optionsPanel.get(); }
    CPostExportOptions* PostExport() const { return postExportPanel.get(); }
    FXTabBook* TabBook() const { return tabBook; }
    FXTextField* InputField() const { return inputField; }
    FXTextField* OutputField() const { return outputField; }
    FXButton* ConvertButton() const { return convertButton; }
    FXRegistry* Settings() const { return settings.get(); }
    const FXString& InputPath() const { return inputPath; }
    const FXString& OutputPath() const { return outputPath; }
    const FXString& LoadDirectory() const { return loadDirectory; }
    const FXString& SaveDirectory() const { return saveDirectory; }
    const FXString& StartDirectory() const { return startDirectory; }
    bool InputSet() const { return inputSet; }
    bool OutputSet() const { return outputSet; }
    bool IgnoreViewer() const { return ignoreViewer; }
    int ConversionState() const { return conversionState.load(); }
    ConversionWorker& Worker() { return worker; }
    FXIcon* TableIcon(int index) const { return icons[index].get(); }
    // Lets the next show apply the stored maximised state again (normally once per process).
    static void AllowMaximiseOnNextShow();

    long onCmdAbout(FXObject* sender, FXSelector sel, void* data);
    long onCmdHelp(FXObject* sender, FXSelector sel, void* data);
    long onCmdOpen(FXObject* sender, FXSelector sel, void* data);
    long onCmdSaveAs(FXObject* sender, FXSelector sel, void* data);
    long onUpdSave(FXObject* sender, FXSelector sel, void* data);
    long onCmdTabBook(FXObject* sender, FXSelector sel, void* data);
    long onChangedPathField(FXObject* sender, FXSelector sel, void* data);
    long onCmdConvert(FXObject* sender, FXSelector sel, void* data);
    long onUpdConvert(FXObject* sender, FXSelector sel, void* data);

protected:
    CC2PWindow() = default;

private:
    void LoadIcons();
    void BuildWidgets();

    bool ignoreViewer = false;
    bool inputSet = false;
    bool outputSet = false;
    std::unique_ptr<FXRegistry> settings;
    std::unique_ptr<FXMenuPane> fileMenu;
    std::unique_ptr<FXMenuPane> helpMenu;
    FXString loadDirectory;
    FXString saveDirectory;
    FXString inputPath;
    FXString outputPath;
    std::unique_ptr<CExportOutput> outputPanel;
    std::unique_ptr<CExportOptions> optionsPanel;
    std::unique_ptr<CPostExportOptions> postExportPanel;
    FXTabBook* tabBook = nullptr;
    FXString startDirectory;
    FXMenuCommand* exitCommand = nullptr;
    FXButton* convertButton = nullptr;
    FXButton* inputBrowseButton = nullptr;
    FXButton* outputBrowseButton = nullptr;
    FXTextField* inputField = nullptr;
    FXTextField* outputField = nullptr;
    ConversionWorker worker;
    Diagnostics::Sink logSink;  // where conversions log; empty until InstallLogSink
    std::atomic<int> conversionState{0};
    std::array<std::unique_ptr<FXIcon>, artwork::kIconTableSize> icons;
};
