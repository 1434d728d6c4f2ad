// The desktop application: builds the main window, applies the command line to the current
// export options and the file names, shows the window with the about box as a splash and runs
// the event loop.
#include <fx.h>
#include <FXPNGIcon.h>

#include <memory>

#include "app/command_line.h"
#include "app/converter_context.h"
#include "gui/about_box.h"
#include "gui/artwork_data.h"
#include "gui/interface_font.h"
#include "gui/main_window.h"

int main(int argc, char* argv[]) {
    ConverterContext& context = GetConverterContext();

    FXApp app("Meshwright v2.05", "Tessaline");
    app.init(argc, argv);  // takes the toolkit's own options out of argv
    UseInterfaceFont(&app);

    // Kept until the window is gone: the window refers to its icons for as long as it exists.
    auto bigIcon = std::make_unique<FXPNGIcon>(&app, artwork::kLargeIcon.data);
    auto miniIcon = std::make_unique<FXPNGIcon>(&app, artwork::kIconTable[0].data);

    // Closing the last main window ends the event loop without deleting the window; it is deleted
    // below, while the display is still open, which saves its settings and waits for a worker.
    auto* window = new CC2PWindow(&app, bigIcon.get(), miniIcon.get(), 100, 100);

    // The log stays silent while the command line is applied.
    const ArgumentList arguments = MakeArgumentList(argc - 1, argv + 1);
    const CommandLineReport report =
        ParseCommandLine(arguments, CurrentExportOptions(), context.inputPath, context.outputPath);

    window->InstallLogSink();
    window->SetPathsFromCommandLine(report.ignoreViewer);

    app.create();
    window->show(PLACEMENT_SCREEN);

    window->ShowAboutBox(CAboutBox::SPLASH_MODE);
    window->setFocus();

    app.run();
    delete window;
    return 1;
}
