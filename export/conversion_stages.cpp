#include "export/conversion_stages.h"

// Placeholder until the reader and writers are wired in: every stage reports nothing loaded.
ConversionStages MakeConversionStages() {
    ConversionStages stages;
    stages.initParser = [] {};
    stages.shutdownParser = [] {};
    stages.load = [](const std::string&) {};
    stages.hasDocument = [] { return false; };
    stages.build = [](const ExportOptionsRecord&) { return std::unique_ptr<zum::ZumScene>(); };
    stages.write = [](const char*, ExportOptionsRecord&, zum::ZumScene&, const char*, bool) { return false; };
    return stages;
}
