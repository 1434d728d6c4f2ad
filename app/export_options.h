// The export-options record: every setting that steers one conversion, with its
// key=value text form and option files (.txt/.cfg, wrapped .h outputs, .zum files).
#pragma once

#include <cstdint>
#include <string>

enum OutputKind : int32_t { OutputZum = 0, OutputHeader = 1, OutputSource = 2 };

// The log line (one %s: the file) for a load that left post-export settings out.
inline constexpr const char* kPostExportWithheldFormat =
    "Post-export settings in %s were not loaded: they are taken only from plain option files.";

// What a load did beyond its result.
struct OptionsLoadDetail {
    // The file (.zum, .h or .cpp) carried post-export settings that were not taken: those
    // travel with assets from other people, so only plain option files may set them.
    bool postExportWithheld = false;
};

// Format of one vertex vector. enableMask: bit 0 x, bit 1 y, bit 2 z, bit 3 w;
// bit 7 set means the vector has no w component at all.
struct VertexComponentOption {
    int32_t type = 1;  // VertexDataType code 1..14 (not range-checked)
    int32_t enableMask = 0x87;
};

class ExportOptionsRecord {
public:
    ExportOptionsRecord() { ResetToDefaults(); }

    int32_t staticFrame;
    int32_t outputKind;
    bool exportGeometry;
    bool exportNormals;
    bool exportVertexColor;
    bool exportControllers;
    bool exportMappingChannels;
    bool exportMaterials;
    bool exportSplines;
    bool exportSkin;
    bool exportObjectSpace;
    bool exportBoneGeometry;
    bool exportMatrices;
    int32_t coordinateSystem;  // 2 OpenGL, 1 DirectX
    int32_t boneLimit;
    int32_t triangleSort;
    bool sortVertices;
    int32_t primitiveType;
    bool indexed;
    bool interleaved;
    bool tangentSpace;
    bool fixedPoint;
    bool flipTextureV;
    float tangentSpaceVertexSplit;
    bool alignData;
    uint32_t padDataTo;
    std::string outputPath;  // set by the conversion thread while the output is written
    bool indexAnimation;
    bool unpackMatrix;
    VertexComponentOption positionFormat;
    VertexComponentOption normalFormat;
    VertexComponentOption tangentFormat;
    VertexComponentOption binormalFormat;
    VertexComponentOption colourFormat;
    VertexComponentOption boneIndexFormat;
    VertexComponentOption boneWeightFormat;
    VertexComponentOption uvwFormats[8];
    std::string postExportCommand;
    std::string postExportArguments;
    std::string postExportDirectory;
    std::string viewerPath;
    bool openInViewer;
    bool invertTransparency;
    // Samples per second of animation; 0 takes the period from the keys.
    int32_t frameRate;
    // A triangle needing more bones than a batch holds drops its smallest influences.
    bool trimInfluences;
    std::string optionsText;

    // Every field to its default; optionsText is left alone.
    void ResetToDefaults();
    void Assign(const ExportOptionsRecord& other) { *this = other; }

    // Appends the key=value text form to `out`.
    void FormatOptionsText(std::string& out) const;
    // Applies a text form; unknown keys and malformed lines are ignored; masks are
    // normalised afterwards.
    void ParseOptionsText(const char* text);
    // Formats into optionsText; with a null path returns false after formatting,
    // otherwise writes the text to `path` and returns whether that worked.
    bool SaveOptionsFile(const char* path);
    // Loads a plain option file, a wrapped .h/.cpp output or a .zum file (by extension).
    // The post-export keys are taken from plain option files only.
    bool LoadOptionsFile(const char* path);
    bool LoadOptionsFile(const char* path, OptionsLoadDetail* detail);
    // Like ParseOptionsText; with `takePostExport` false the post-export keys are skipped and
    // `postExportSeen` (may be null) tells whether the text held any.
    void ParseOptionsText(const char* text, bool takePostExport, bool* postExportSeen);
};
