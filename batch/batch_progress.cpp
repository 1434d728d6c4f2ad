/*
 * Builds the batch's status texts from counts and times passed in; it keeps no state and prints
 * nothing itself.
 */
#include "batch/batch_progress.h"

#include <cmath>
#include <cstdio>

namespace {

// Text beyond 255 characters is cut, so FileLine joins its paths as strings and only numbers pass
// through here.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

}  // namespace

std::string FileLine(const std::string& input, const std::string& output, const std::string& log, int status) {
    if (status == 0) return "ok " + input + " -> " + output;
    const std::string why = status < 0 ? Format("signal %d", -status) : Format("exit %d", status);
    return "failed (" + why + ") " + input + ", log: " + log;
}

std::string ProgressLine(const BatchCounts& counts, double elapsedSeconds) {
    const int width = static_cast<int>(std::to_string(counts.total).size());
    std::string line = Format("[%*zu/%zu] %zu failed", width, counts.done, counts.total, counts.failed);
    if (counts.done > 0 && counts.done < counts.total) {
        // Elapsed time per finished file already reflects files running side by side. With 50 of
        // 200 done in 14 s, 14 / 50 * 150 gives 42, shown as 0:42.
        const double left = elapsedSeconds / double(counts.done) * double(counts.total - counts.done);
        const long seconds = std::lround(left);
        line += Format(", %ld:%02ld left", seconds / 60, seconds % 60);
    }
    return line;
}

std::string SummaryLine(const BatchCounts& counts, double elapsedSeconds) {
    return Format("%zu files: %zu written, %zu failed, %.1f s", counts.total, counts.done - counts.failed,
                  counts.failed, elapsedSeconds);
}
