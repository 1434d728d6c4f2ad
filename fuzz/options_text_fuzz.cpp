// Fuzz target: the options text parser and the option-file readers on in-memory data.
// Invariant: a formatted record parses back to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/export_options.h"
#include "app/options_file.h"

namespace {

std::string Format(const ExportOptionsRecord& record) {
    std::string text;
    record.FormatOptionsText(text);
    return text;
}

// A read-only stream over the bytes (fmemopen refuses an empty buffer; callers skip that case).
std::FILE* OpenMemory(std::vector<char>& bytes) { return fmemopen(bytes.data(), bytes.size(), "rb"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    ExportOptionsRecord record;
    record.ParseOptionsText(text.c_str());
    bool withheld = false;
    record.ParseOptionsText(text.c_str(), false, &withheld);

    const std::string formatted = Format(record);
    ExportOptionsRecord copy;
    copy.ParseOptionsText(formatted.c_str());
    if (Format(copy) != formatted) std::abort();

    std::vector<char> bytes(text.begin(), text.end());
    if (bytes.empty()) return 0;
    if (std::FILE* file = OpenMemory(bytes)) {
        std::string block;
        if (ReadWrappedOptionsText(file, block)) ExportOptionsRecord().ParseOptionsText(block.c_str());
        std::fclose(file);
    }
    if (std::FILE* file = OpenMemory(bytes)) {
        const std::string plain = ReadPlainOptionsText(file);
        if (plain.size() > kOptionsFileLimit) std::abort();
        ExportOptionsRecord().ParseOptionsText(plain.c_str());
        std::fclose(file);
    }
    return 0;
}
