/*
 * Lists the primitive groups worth extracting early and runs their extraction on a helper thread
 * while the builder collects the results. A job goes from Waiting to Running in claim(), to Done
 * in extract() and to Taken in take(). The mutex guards these states and noted_; a job's other
 * data belongs to whichever thread claimed it until Done is set. Both threads may run extract(),
 * since take() works on later jobs while its own is still running.
 */
#include "collada/extraction_prefetch.h"

#include <unordered_set>

#include "collada/mesh_extraction.h"
#include "collada/scene_graph.h"
#include "collada/skin_controller.h"

ExtractionSettings extractionSettingsOf(const ExportOptionsRecord& options, int32_t upAxisState) {
    return {options.exportNormals, options.exportVertexColor, options.exportMappingChannels, upAxisState};
}

namespace {

// Gives null for a node of another kind, without a geometry instance, or whose instance has no
// geometry as its target.
CEl_Geometry* InstancedGeometry(const CEl_Node& node) {
    if (node.kind() != NodeGeometry) return nullptr;
    auto* instance = dynamic_cast<CEl_Instance_Geometry*>(node.instance());
    return instance ? dynamic_cast<CEl_Geometry*>(instance->target()) : nullptr;
}

// Adds the groups of the geometry nodes of one subtree, depth first in document order.
void CollectSubtree(CEl_Node* root, const std::unordered_set<const CEl_Base*>& skinned,
                    std::unordered_set<const CEl_Primitive*>& seen, std::vector<PrefetchJob>& jobs) {
    std::vector<CEl_Node*> stack{root};
    while (!stack.empty()) {
        CEl_Node* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        const auto& children = node->childNodes();
        // Pushing in reverse makes the first child come off the stack first: children A, B, C are
        // pushed as C, B, A, and all of A's subtree is visited before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);

        CEl_Geometry* geometry = InstancedGeometry(*node);
        if (!geometry || skinned.count(geometry)) continue;
        const char* name = node->getName() ? node->getName() : node->getId();
        if (!name) continue;
        const std::vector<CEl_Primitive*> groups = geometry->primitives();
        for (size_t i = 0; i < groups.size(); ++i) {
            // A geometry instanced by several nodes is queued under the first node's name only.
            // The later nodes find the job already taken and extract for themselves.
            if (!seen.insert(groups[i]).second) continue;
            // A node "Body" gives "Body" for a single group, but "Body-submesh0" and
            // "Body-submesh1" for two. take() compares this name with the record's, so a different
            // scheme here would waste the results.
            jobs.push_back({groups[i], groups.size() == 1 ? std::string(name)
                                                          : std::string(name) + "-submesh" + std::to_string(i)});
        }
    }
}

}  // namespace

std::vector<PrefetchJob> collectPrefetchJobs(const CEl_Collada& document) {
    std::unordered_set<const CEl_Base*> skinned;  // look-ups only
    for (const CEl_Base* element : document.registry().list(TypeSkin))
        if (const auto* skin = dynamic_cast<const CEl_Skin*>(element); skin && skin->geometry())
            skinned.insert(skin->geometry());

    std::unordered_set<const CEl_Primitive*> seen;  // look-ups only
    std::vector<PrefetchJob> jobs;
    // Library nodes come before the visual scene because job order matters: the helper thread
    // works from the front, and take() looks for spare work behind its own job.
    if (CEl_Base* libraryNodes = document.library(TypeLibraryNodes))
        for (CEl_Base* child : libraryNodes->children())
            if (auto* node = dynamic_cast<CEl_Node*>(child)) CollectSubtree(node, skinned, seen, jobs);
    const CEl_Scene* scene = document.scene();
    if (CEl_Base* visualScene = scene ? scene->visualScene() : nullptr)
        for (CEl_Base* child : visualScene->children())
            if (auto* node = dynamic_cast<CEl_Node*>(child)) CollectSubtree(node, skinned, seen, jobs);
    return jobs;
}

ExtractionPrefetch::ExtractionPrefetch(std::vector<PrefetchJob> jobs, const ExportOptionsRecord& options,
                                       int32_t upAxisState)
    : options_(options), upAxisState_(upAxisState), noted_(extractionSettingsOf(options, upAxisState)) {
    jobs_.resize(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobOf_.emplace(jobs[i].primitive, i);
        jobs_[i].what = std::move(jobs[i]);
    }
    // The thread starts last, once jobs_ and jobOf_ are filled. Neither changes size afterwards,
    // so references to jobs stay valid and jobOf_ can be read without the mutex.
    thread_ = std::make_unique<HelperThread>([this] { run(); });
}

ExtractionPrefetch::~ExtractionPrefetch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // The mutex must be free by now, since the thread needs it to finish its job and to see stop_.
    // Joining keeps the members alive until the thread is done with them.
    thread_->join();
}

bool ExtractionPrefetch::claim(Job& job, ExportOptionsRecord& options) {
    if (job.state != State::Waiting) return false;
    job.state = State::Running;
    // Settings only ever switch off, so every switch seen so far applies.
    options = options_;
    options.exportNormals = options.exportNormals && noted_.normals;
    options.exportVertexColor = options.exportVertexColor && noted_.colours;
    options.exportMappingChannels = options.exportMappingChannels && noted_.mapping;
    return true;
}

void ExtractionPrefetch::extract(Job& job, ExportOptionsRecord& options) {
    // Recorded before the extraction, which may switch normals off in options. The comparison
    // further down needs the value from before.
    job.settings = extractionSettingsOf(options, upAxisState_);
    try {
        {
            // Preparing has a log of its own because take() replays it even when it rejects the
            // mesh: the group stays prepared, whereas the extraction messages go with the result.
            DeferredLogScope capture(job.prepareLog);
            job.what.primitive->prepare();
        }
        CNodeDescription record;
        record.name = job.what.recordName;
        {
            DeferredLogScope capture(job.result.log);
            extractGroupAhead(*job.what.primitive, record, options, upAxisState_);
        }
        job.result.mesh = std::move(record.mesh);
        job.result.normalsSwitchedOff = job.settings.normals && !options.exportNormals;
    } catch (...) {
        // The failed job still reaches Done below; otherwise a take() waiting for it would never
        // wake.
        job.failure = std::current_exception();
    }
    {
        // Setting Done under the mutex publishes the results written above to the thread that
        // reads the state in take().
        std::lock_guard<std::mutex> lock(mutex_);
        job.state = State::Done;
        noted_.normals = noted_.normals && !job.result.normalsSwitchedOff;
    }
    changed_.notify_all();
}

void ExtractionPrefetch::run() {
    ExportOptionsRecord options;
    for (Job& job : jobs_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            // Skips jobs that take() has claimed or marked taken in the meantime.
            if (!claim(job, options)) continue;
        }
        extract(job, options);
    }
}

std::optional<PrefetchedGroup> ExtractionPrefetch::take(CEl_Primitive& primitive, const CNodeDescription& record,
                                                        const ExtractionSettings& settings, bool skinned) {
    const auto found = jobOf_.find(&primitive);
    if (found == jobOf_.end()) return std::nullopt;  // never touched by the thread
    const size_t index = found->second;
    Job& job = jobs_[index];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // While the thread works on this group, this thread extracts a later one rather than wait.
        ExportOptionsRecord options;
        size_t next = index + 1;
        while (job.state == State::Running) {
            while (next < jobs_.size() && jobs_[next].state != State::Waiting) ++next;
            if (next == jobs_.size() || stop_) {
                // Nothing is left to claim, so this waits for the running job; the predicate also
                // covers wake-ups caused by other jobs.
                changed_.wait(lock, [&job] { return job.state != State::Running; });
                break;
            }
            Job& later = jobs_[next];
            // Cannot fail, as the job was seen waiting under this same lock.
            claim(later, options);
            lock.unlock();
            extract(later, options);
            lock.lock();
        }
        const State was = job.state;
        // Marking even a waiting job as taken keeps the helper thread off a group the builder is
        // about to extract.
        job.state = State::Taken;
        if (was != State::Done) return std::nullopt;  // not started, or taken before
    }
    if (job.failure) std::rethrow_exception(job.failure);
    ReplayLog(job.prepareLog);
    PrefetchedGroup result = std::move(job.result);  // the job keeps nothing once taken
    const CMeshDescription& mesh = record.mesh;
    const bool fresh = mesh.positions.empty() && mesh.normals.empty() && mesh.colours.empty() &&
                       mesh.triangles.empty() && mesh.texCoordSets.empty();
    // The early mesh was built in an empty record, so it can stand in only for an extraction that
    // also starts empty. If normals were on for the job but are off by now, the settings differ
    // and the mesh is dropped.
    if (skinned || !fresh || job.settings != settings || record.name != job.what.recordName) return std::nullopt;
    return result;
}

void ExtractionPrefetch::noteSettings(const ExtractionSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    noted_.normals = noted_.normals && settings.normals;
    noted_.colours = noted_.colours && settings.colours;
    noted_.mapping = noted_.mapping && settings.mapping;
}
