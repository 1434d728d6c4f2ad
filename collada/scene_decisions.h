// What describing a document decided beyond the options it was given: settings the document
// itself switches off. The export runs under the options with these decisions applied, while
// the options text written into the output stays the one the user chose.
#pragma once

#include "app/export_options.h"

struct SceneDecisions {
    // A mesh without normals was met ("Disabling the export of normals as mesh '%s' has none.").
    bool normalsDropped = false;
    // The document has no library_animations: there is no animation to export.
    bool animationDropped = false;
};

inline ExportOptionsRecord applyDecisions(ExportOptionsRecord options, const SceneDecisions& decisions) {
    if (decisions.normalsDropped) options.exportNormals = false;
    if (decisions.animationDropped) options.exportControllers = false;
    return options;
}
