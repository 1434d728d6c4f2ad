/*
 * Hands out two process-wide objects, each built on first use.
 */
#include "app/converter_context.h"

ConverterContext& GetConverterContext() {
    static ConverterContext context;
    return context;
}

ExportOptionsRecord& CurrentExportOptions() {
    static ExportOptionsRecord options;
    return options;
}
