// Mesh extraction run ahead on a second thread while the scene builder walks the nodes. The
// builder takes a group's result when it reaches the group, provided it was made for the same
// record name and under the same settings; otherwise the builder extracts the group itself.
// Either way the description and the log come out as they would without the prefetch.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/export_options.h"
#include "app/log.h"
#include "collada/geometry.h"
#include "collada/scene_description.h"
#include "platform/helper_thread.h"

class CEl_Collada;

// The options extraction reads (without a skin), and the document's up axis.
struct ExtractionSettings {
    bool normals = false;
    bool colours = false;
    bool mapping = false;
    int32_t upAxisState = 0;
    bool operator==(const ExtractionSettings&) const = default;
};
ExtractionSettings extractionSettingsOf(const ExportOptionsRecord& options, int32_t upAxisState);

// One primitive group and the name of the record the builder will extract it into.
struct PrefetchJob {
    CEl_Primitive* primitive = nullptr;
    std::string recordName;
};

// The groups of the geometry nodes under library_nodes and the visual scene, in the order the
// builder reaches them, each group once. Left out: nodes without a name or id (their record
// name depends on the record index), and geometries a skin controller binds, which the skinned
// extraction reads with its own data.
std::vector<PrefetchJob> collectPrefetchJobs(const CEl_Collada& document);

// A group extracted ahead: the mesh, what the extraction logged, and whether it switched the
// export of normals off.
struct PrefetchedGroup {
    CMeshDescription mesh;
    DeferredLog log;
    bool normalsSwitchedOff = false;
};

class ExtractionPrefetch {
public:
    // Starts the thread at once. Groups are extracted under a copy of `options` with every
    // switch seen so far applied: those the builder reports through noteSettings() and those
    // made by groups extracted ahead.
    ExtractionPrefetch(std::vector<PrefetchJob> jobs, const ExportOptionsRecord& options, int32_t upAxisState);
    // Waits for the group in progress; groups not started are dropped.
    ~ExtractionPrefetch();
    ExtractionPrefetch(const ExtractionPrefetch&) = delete;
    ExtractionPrefetch& operator=(const ExtractionPrefetch&) = delete;

    // Called by the builder as it extracts `primitive` into `record`: while the thread works on
    // the group, extracts later groups ahead itself, then waits, so that no group is ever read
    // by both. When the thread extracted the
    // group, replays what preparing it logged and returns the result if `settings`, the record's
    // name and its still empty mesh match; nullopt means the builder extracts the group itself
    // (it is then prepared already). An exception the thread met is thrown here.
    std::optional<PrefetchedGroup> take(CEl_Primitive& primitive, const CNodeDescription& record,
                                        const ExtractionSettings& settings, bool skinned);
    // The builder's settings after an extraction of its own, so that a switch it made is not
    // missed by the groups ahead.
    void noteSettings(const ExtractionSettings& settings);

private:
    enum class State { Waiting, Running, Done, Taken };
    struct Job {
        PrefetchJob what;
        State state = State::Waiting;
        ExtractionSettings settings;  // those it was extracted under
        DeferredLog prepareLog;
        PrefetchedGroup result;
        std::exception_ptr failure;
    };

    // Marks a waiting job running and sets `options` to those it is extracted under; false
    // when the job is not waiting. Called with the mutex held.
    bool claim(Job& job, ExportOptionsRecord& options);
    // Extracts a claimed job and marks it done; on either thread, without the mutex.
    void extract(Job& job, ExportOptionsRecord& options);
    void run();

    std::vector<Job> jobs_;
    std::unordered_map<const CEl_Primitive*, size_t> jobOf_;  // look-ups only
    ExportOptionsRecord options_;                              // the builder's options at the start
    int32_t upAxisState_;
    ExtractionSettings noted_;  // every switch seen so far; settings only ever switch off
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<HelperThread> thread_;
};
