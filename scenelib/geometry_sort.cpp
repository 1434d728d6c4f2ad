#include "scenelib/geometry_sort.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zum {
namespace {

constexpr uint32_t kMinVertexLimit = 4;

bool isDegenerate(const uint16_t* c) { return c[0] == c[1] || c[1] == c[2] || c[0] == c[2]; }

// Vertices in order with, for each, how many of the batch's triangles use it.
struct Batch {
    std::vector<uint32_t> vertices;
    std::vector<uint32_t> counts;
    std::vector<uint32_t> triangles;

    void clear() {
        vertices.clear();
        counts.clear();
        triangles.clear();
    }
    bool empty() const { return vertices.empty() && triangles.empty(); }
};

// A candidate step of growth: one triangle's new vertices (at most 3) and the triangles it
// brings along.
struct Candidate {
    uint32_t newVertices[3] = {};
    uint32_t newVertexCount = 0;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> pairVertices;  // (vertex, count) pairs of the candidate's triangles
    std::vector<uint32_t> pairCounts;
};

// What `better` compares: the triangle-to-vertex ratio and the finishing score.
struct Rating {
    double ratio;
    int score;
    size_t triangles;
};

// x preferred over y: clearly higher ratio, else higher score, else more triangles.
bool better(const Rating& x, const Rating& y) {
    const bool bothInfinite = std::isinf(x.ratio) && std::isinf(y.ratio);
    if (!bothInfinite && std::fabs(x.ratio - y.ratio) > 0.1) return x.ratio > y.ratio;
    if (x.score != y.score) return x.score > y.score;
    return x.triangles > y.triangles;
}

using Component = std::vector<uint32_t>;

// A remembered growth from one seed vertex, valid while no vertex it read has changed.
struct SeedGrowth {
    uint32_t serial = 0;  // emission serial when grown; 0 = nothing remembered
    Batch batch;
    std::vector<uint32_t> reads;
};

class GeometrySorter {
public:
    GeometrySorter(std::span<const uint16_t> indices, uint32_t vertexCount, uint32_t triangleCount,
                   uint32_t vertexLimit, uint32_t triangleLimit)
        : indices_(indices),
          triangleCount_(triangleCount),
          vertexLimit_(vertexLimit),
          triangleLimit_(triangleLimit),
          remaining_(vertexCount, 0),
          emitted_(triangleCount, 0),
          vertexMark_(vertexCount, 0),
          vertexSlot_(vertexCount, 0),
          triangleMark_(triangleCount, 0),
          seenMark_(triangleCount, 0),
          vertexChanged_(vertexCount, 0),
          readMark_(vertexCount, 0),
          seedGrowths_(vertexCount),
          buckets_(vertexLimit - 2) {}

    std::vector<uint32_t> run();

private:
    const uint16_t* corners(uint32_t t) const { return &indices_[size_t(t) * 3]; }
    std::span<const uint32_t> trianglesOf(uint32_t v) const {
        return std::span<const uint32_t>(triangleList_).subspan(triangleStart_[v], triangleStart_[v + 1] - triangleStart_[v]);
    }
    bool full(const Batch& batch) const {
        return vertexLimit_ - batch.vertices.size() < 3 || batch.triangles.size() >= triangleLimit_;
    }
    int pairScore(uint32_t vertex, uint32_t count) const {
        if (remaining_[vertex] == count && count == 1) return 1;
        if (remaining_[vertex] == count + 1) return -1;
        return 0;
    }
    Rating rate(const Batch& batch) const;
    Rating rate(const Candidate& candidate) const;

    void buildTriangleLists();
    void buildComponents();
    void pushComponent(Component component);
    void markBatch(const Batch& batch);
    bool inBatch(uint32_t v) const { return vertexMark_[v] == batchStamp_; }
    bool buildCandidate(uint32_t t, const Batch& batch, Candidate& candidate);
    void merge(Batch& batch, const Candidate& candidate);
    void grow(Batch& batch);
    void growFromSeed(uint32_t v);
    bool trySeed(uint32_t v);
    void absorb(const Component& component);
    uint32_t trianglesToAbsorb(const Component& component);
    int findBatch();
    void emitBest();

    std::span<const uint16_t> indices_;
    uint32_t triangleCount_;
    uint32_t vertexLimit_;
    uint32_t triangleLimit_;
    std::vector<uint32_t> triangleStart_;
    std::vector<uint32_t> triangleList_;
    std::vector<uint32_t> remaining_;
    std::vector<uint8_t> emitted_;
    // Membership of the batch being worked on, by stamp, so tests are O(1).
    std::vector<uint32_t> vertexMark_;
    std::vector<uint32_t> vertexSlot_;  // position in the batch's vertex list
    std::vector<uint32_t> triangleMark_;
    uint32_t batchStamp_ = 0;
    std::vector<uint32_t> seenMark_;  // candidates already built in one growth step
    uint32_t seenStamp_ = 0;
    // Seeds on the large components are grown again for every batch while most of them see
    // nothing change; their growths are remembered per seed. A growth reads the batch's
    // vertices and the corners of every triangle touching them; an emission changes the
    // remaining count of every corner of the triangles it emits.
    std::vector<uint32_t> vertexChanged_;  // emission serial of the last change
    std::vector<uint32_t> readMark_;
    uint32_t readStamp_ = 0;
    uint32_t emissionSerial_ = 1;
    std::vector<SeedGrowth> seedGrowths_;
    std::vector<std::vector<Component>> buckets_;  // bucket s - 3: components of s vertices
    std::vector<Component> large_;                 // components of vertexLimit or more vertices
    Batch best_;
    Batch current_;
    Candidate candidates_[2];
    std::vector<uint32_t> order_;
};

Rating GeometrySorter::rate(const Batch& batch) const {
    int score = 0;
    for (size_t i = 0; i < batch.vertices.size(); ++i) score += pairScore(batch.vertices[i], batch.counts[i]);
    const double ratio = batch.vertices.empty() ? std::numeric_limits<double>::infinity()
                                                : double(batch.triangles.size()) / double(batch.vertices.size());
    return {ratio, score, batch.triangles.size()};
}

Rating GeometrySorter::rate(const Candidate& candidate) const {
    int score = 0;
    for (size_t i = 0; i < candidate.pairVertices.size(); ++i) {
        score += pairScore(candidate.pairVertices[i], candidate.pairCounts[i]);
    }
    const double ratio = candidate.newVertexCount == 0
                             ? std::numeric_limits<double>::infinity()
                             : double(candidate.triangles.size()) / double(candidate.newVertexCount);
    return {ratio, score, candidate.triangles.size()};
}

// Each vertex's triangles in triangle order. Degenerate triangles stay out of the search: they
// would make components of fewer than three vertices, and they draw nothing.
void GeometrySorter::buildTriangleLists() {
    const size_t vertexCount = remaining_.size();
    triangleStart_.assign(vertexCount + 1, 0);
    for (uint32_t t = 0; t < triangleCount_; ++t) {
        if (isDegenerate(corners(t))) continue;
        for (int c = 0; c < 3; ++c) ++triangleStart_[corners(t)[c] + 1u];
    }
    for (size_t v = 0; v < vertexCount; ++v) triangleStart_[v + 1] += triangleStart_[v];
    triangleList_.resize(triangleStart_[vertexCount]);
    std::vector<uint32_t> fill(triangleStart_.begin(), triangleStart_.end() - 1);
    for (uint32_t t = 0; t < triangleCount_; ++t) {
        if (isDegenerate(corners(t))) continue;
        for (int c = 0; c < 3; ++c) {
            const uint16_t v = corners(t)[c];
            triangleList_[fill[v]++] = t;
            ++remaining_[v];
        }
    }
}

void GeometrySorter::pushComponent(Component component) {
    if (component.size() >= vertexLimit_) {
        large_.push_back(std::move(component));
    } else if (component.size() >= 3) {
        buckets_[component.size() - 3].push_back(std::move(component));
    }
    // Smaller pieces hold no triangle (only degenerate triangles, which are emitted last).
}

// Connected sets of vertices, breadth first from each unvisited vertex in index order.
void GeometrySorter::buildComponents() {
    std::vector<uint8_t> visited(remaining_.size(), 0);
    for (uint32_t start = 0; start < remaining_.size(); ++start) {
        if (visited[start]) continue;
        Component component{start};
        visited[start] = 1;
        for (size_t i = 0; i < component.size(); ++i) {
            for (uint32_t t : trianglesOf(component[i])) {
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = corners(t)[c];
                    if (!visited[v]) {
                        visited[v] = 1;
                        component.push_back(v);
                    }
                }
            }
        }
        pushComponent(std::move(component));
    }
}

void GeometrySorter::markBatch(const Batch& batch) {
    ++batchStamp_;
    for (size_t i = 0; i < batch.vertices.size(); ++i) {
        vertexMark_[batch.vertices[i]] = batchStamp_;
        vertexSlot_[batch.vertices[i]] = uint32_t(i);
    }
    for (uint32_t t : batch.triangles) triangleMark_[t] = batchStamp_;
}

// The candidate grown from triangle t; false when its new vertices do not fit.
bool GeometrySorter::buildCandidate(uint32_t t, const Batch& batch, Candidate& candidate) {
    const uint16_t* tc = corners(t);
    candidate.newVertexCount = 0;
    for (int c = 0; c < 3; ++c) {
        if (!inBatch(tc[c])) candidate.newVertices[candidate.newVertexCount++] = tc[c];
    }
    if (candidate.newVertexCount > vertexLimit_ - batch.vertices.size()) return false;
    const size_t room = triangleLimit_ - batch.triangles.size();
    candidate.triangles.clear();
    auto usable = [&](uint16_t v) { return inBatch(v) || v == tc[0] || v == tc[1] || v == tc[2]; };
    auto inCandidate = [&](uint32_t x) {
        return std::find(candidate.triangles.begin(), candidate.triangles.end(), x) != candidate.triangles.end();
    };
    bool roomLeft = true;
    for (int c = 0; c < 3 && roomLeft; ++c) {
        for (uint32_t x : trianglesOf(tc[c])) {
            if (emitted_[x] || triangleMark_[x] == batchStamp_ || inCandidate(x)) continue;
            const uint16_t* xc = corners(x);
            if (!usable(xc[0]) || !usable(xc[1]) || !usable(xc[2])) continue;
            if (candidate.triangles.size() == room) {
                roomLeft = false;
                break;
            }
            candidate.triangles.push_back(x);
        }
    }
    candidate.pairVertices.clear();
    candidate.pairCounts.clear();
    for (uint32_t x : candidate.triangles) {
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = corners(x)[c];
            const auto at = std::find(candidate.pairVertices.begin(), candidate.pairVertices.end(), v);
            if (at == candidate.pairVertices.end()) {
                candidate.pairVertices.push_back(v);
                candidate.pairCounts.push_back(1);
            } else {
                ++candidate.pairCounts[size_t(at - candidate.pairVertices.begin())];
            }
        }
    }
    return !candidate.triangles.empty();
}

void GeometrySorter::merge(Batch& batch, const Candidate& candidate) {
    for (uint32_t i = 0; i < candidate.newVertexCount; ++i) {
        const uint32_t v = candidate.newVertices[i];
        vertexMark_[v] = batchStamp_;
        vertexSlot_[v] = uint32_t(batch.vertices.size());
        batch.vertices.push_back(v);
        batch.counts.push_back(0);
    }
    for (uint32_t x : candidate.triangles) {
        triangleMark_[x] = batchStamp_;
        batch.triangles.push_back(x);
        for (int c = 0; c < 3; ++c) ++batch.counts[vertexSlot_[corners(x)[c]]];
    }
}

// Adds, one step at a time, the best candidate built from any not-yet-used triangle touching
// the batch, until nothing fits or the triangle list is full.
void GeometrySorter::grow(Batch& batch) {
    markBatch(batch);
    while (batch.triangles.size() < triangleLimit_) {
        // The same triangle reached from two batch vertices gives the same candidate, and the
        // first of equals wins, so each triangle is rated once per step.
        ++seenStamp_;
        int bestIndex = -1;
        Rating bestRating{};
        for (size_t i = 0; i < batch.vertices.size(); ++i) {
            const uint32_t u = batch.vertices[i];
            if (remaining_[u] == 0) continue;
            for (uint32_t t : trianglesOf(u)) {
                if (emitted_[t] || triangleMark_[t] == batchStamp_ || seenMark_[t] == seenStamp_) continue;
                seenMark_[t] = seenStamp_;
                Candidate& slot = candidates_[bestIndex == 0 ? 1 : 0];
                if (!buildCandidate(t, batch, slot)) continue;
                const Rating rating = rate(slot);
                if (bestIndex < 0 || better(rating, bestRating)) {
                    bestIndex = bestIndex == 0 ? 1 : 0;
                    bestRating = rating;
                }
            }
        }
        if (bestIndex < 0) break;
        merge(batch, candidates_[bestIndex]);
    }
}

// Grows a batch from v inside the large component on top of the stack. A full result competes
// for the best batch; a batch that stopped short took a whole piece of the component, which is
// split off (and the rest moves to the buckets once it is small).
void GeometrySorter::growFromSeed(uint32_t v) {
    SeedGrowth& remembered = seedGrowths_[v];
    if (remembered.serial != 0) {
        const bool unchanged = std::all_of(remembered.reads.begin(), remembered.reads.end(),
                                           [&](uint32_t x) { return vertexChanged_[x] <= remembered.serial; });
        if (unchanged) {
            current_ = remembered.batch;
            markBatch(current_);
            return;
        }
    }
    current_.clear();
    current_.vertices.push_back(v);
    current_.counts.push_back(0);
    grow(current_);
    remembered.serial = emissionSerial_;
    remembered.batch = current_;
    remembered.reads.clear();
    ++readStamp_;
    auto read = [&](uint32_t x) {
        if (readMark_[x] != readStamp_) {
            readMark_[x] = readStamp_;
            remembered.reads.push_back(x);
        }
    };
    for (uint32_t u : current_.vertices) {
        read(u);
        for (uint32_t t : trianglesOf(u)) {
            for (int c = 0; c < 3; ++c) read(corners(t)[c]);
        }
    }
}

bool GeometrySorter::trySeed(uint32_t v) {
    growFromSeed(v);
    if (full(current_)) {
        if (best_.empty() || better(rate(current_), rate(best_))) best_ = current_;
        return false;
    }
    // The piece goes on its bucket first, then a rest that has become small.
    pushComponent(current_.vertices);
    Component& large = large_.back();
    // current_ is still marked: keep the rest of the component in its order.
    std::erase_if(large, [&](uint32_t x) { return inBatch(x); });
    if (large.size() < vertexLimit_) {
        Component rest;
        for (uint32_t x : large) {
            if (remaining_[x] > 0) rest.push_back(x);
        }
        large_.pop_back();
        pushComponent(std::move(rest));
    }
    return true;
}

uint32_t GeometrySorter::trianglesToAbsorb(const Component& component) {
    ++seenStamp_;
    uint32_t count = 0;
    for (uint32_t v : component) {
        for (uint32_t t : trianglesOf(v)) {
            if (emitted_[t] || triangleMark_[t] == batchStamp_ || seenMark_[t] == seenStamp_) continue;
            seenMark_[t] = seenStamp_;
            ++count;
        }
    }
    return count;
}

// Takes a whole small component into the best batch (best_ is marked).
void GeometrySorter::absorb(const Component& component) {
    for (uint32_t v : component) {
        if (inBatch(v)) continue;
        vertexMark_[v] = batchStamp_;
        vertexSlot_[v] = uint32_t(best_.vertices.size());
        best_.vertices.push_back(v);
        best_.counts.push_back(0);
    }
    for (uint32_t v : component) {
        for (uint32_t t : trianglesOf(v)) {
            if (emitted_[t] || triangleMark_[t] == batchStamp_) continue;
            triangleMark_[t] = batchStamp_;
            best_.triangles.push_back(t);
            for (int c = 0; c < 3; ++c) ++best_.counts[vertexSlot_[corners(t)[c]]];
        }
    }
}

// Fills best_; returns the bucket whose last component seeded a growth, or -1.
int GeometrySorter::findBatch() {
restart:
    while (!large_.empty()) {
        // Copy: trySeed may reorder the component it splits.
        const Component large = large_.back();
        for (uint32_t v : large) {
            if (remaining_[v] == 1 && trySeed(v)) goto restart;
        }
        if (best_.empty()) {
            const auto first = std::find_if(large.begin(), large.end(), [&](uint32_t v) { return remaining_[v] != 0; });
            if (first != large.end() && trySeed(*first)) goto restart;
            if (best_.empty()) {
                large_.pop_back();
                goto restart;
            }
        }
        if (full(best_)) return -1;
        break;  // not reached: a large component gives a full batch or none
    }
    // Pack whole small components into the room left, largest first.
    markBatch(best_);
    uint32_t room = vertexLimit_ - uint32_t(best_.vertices.size());
    for (int i = int(room) - 3; i >= 0 && room >= 3;) {
        std::vector<Component>& bucket = buckets_[size_t(i)];
        // A component that is small in vertices but dense in triangles may not fit the triangle
        // list; it waits for a growth of its own.
        if (bucket.empty() ||
            trianglesToAbsorb(bucket.back()) > triangleLimit_ - best_.triangles.size()) {
            --i;
            continue;
        }
        absorb(bucket.back());
        bucket.pop_back();
        room = vertexLimit_ - uint32_t(best_.vertices.size());
        i = std::min(i, int(room) - 3);
    }
    if (full(best_)) return -1;
    // Seed a growth in the largest small component. Components of three vertices are normally
    // only absorbed whole; one that does not fit is grown like the others.
    for (int b = int(buckets_.size()) - 1; b >= 0; --b) {
        if (buckets_[size_t(b)].empty()) continue;
        if (b == 0 && !best_.empty()) break;
        current_ = best_;
        current_.vertices.push_back(buckets_[size_t(b)].back().front());
        current_.counts.push_back(0);
        grow(current_);
        best_ = current_;
        return b;
    }
    return -1;
}

void GeometrySorter::emitBest() {
    ++emissionSerial_;
    for (uint32_t t : best_.triangles) {
        assert(!emitted_[t]);
        emitted_[t] = 1;
        order_.push_back(t);
        for (int c = 0; c < 3; ++c) {
            --remaining_[corners(t)[c]];
            vertexChanged_[corners(t)[c]] = emissionSerial_;
        }
    }
}

std::vector<uint32_t> GeometrySorter::run() {
    buildTriangleLists();
    buildComponents();
    order_.reserve(triangleCount_);
    while (order_.size() < triangleCount_) {
        best_.clear();
        const int b = findBatch();
        if (best_.triangles.empty()) break;  // only degenerate triangles are left
        emitBest();
        if (b >= 0) {
            Component component = std::move(buckets_[size_t(b)].back());
            buckets_[size_t(b)].pop_back();
            std::erase_if(component, [&](uint32_t v) { return remaining_[v] == 0; });
            pushComponent(std::move(component));
        }
    }
    // Degenerate triangles (and, should the search ever miss one, any other) in input order.
    for (uint32_t t = 0; t < triangleCount_; ++t) {
        if (!emitted_[t]) {
            emitted_[t] = 1;
            order_.push_back(t);
        }
    }
    return order_;
}

}  // namespace

bool geometrySort(std::span<uint8_t> vertices, std::span<uint16_t> indices, uint32_t vertexStride,
                  uint32_t vertexCount, uint32_t triangleCount, uint32_t vertexLimit, uint32_t triangleLimit,
                  uint32_t flags) {
    const size_t indexCount = size_t(triangleCount) * 3;
    if (indices.size() < indexCount) return false;
    for (size_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) return false;
    }
    const bool renumber = (flags & SortKeepVertexOrder) == 0;
    if (renumber && (vertexStride == 0 || vertices.size() / vertexStride < vertexCount)) return false;
    vertexLimit = std::clamp(vertexLimit, kMinVertexLimit, kSortVertexLimit);
    triangleLimit = std::clamp(triangleLimit, 1u, kSortTriangleLimit);

    if ((flags & SortReorderTriangles) != 0 && triangleCount > 1) {
        GeometrySorter sorter(indices, vertexCount, triangleCount, vertexLimit, triangleLimit);
        const std::vector<uint32_t> order = sorter.run();
        const std::vector<uint16_t> source(indices.begin(), indices.begin() + std::ptrdiff_t(indexCount));
        for (size_t i = 0; i < order.size(); ++i) {
            for (size_t c = 0; c < 3; ++c) indices[i * 3 + c] = source[size_t(order[i]) * 3 + c];
        }
    }
    if (renumber) {
        // New numbers in order of first use; records move whole. Unused vertices follow in
        // their old order.
        constexpr uint32_t kUnset = 0xFFFFFFFFu;
        std::vector<uint32_t> newNumber(vertexCount, kUnset);
        uint32_t next = 0;
        for (size_t i = 0; i < indexCount; ++i) {
            if (newNumber[indices[i]] == kUnset) newNumber[indices[i]] = next++;
            indices[i] = uint16_t(newNumber[indices[i]]);
        }
        for (uint32_t v = 0; v < vertexCount; ++v) {
            if (newNumber[v] == kUnset) newNumber[v] = next++;
        }
        const std::vector<uint8_t> source(vertices.begin(), vertices.begin() + std::ptrdiff_t(size_t(vertexCount) * vertexStride));
        for (uint32_t v = 0; v < vertexCount; ++v) {
            std::memcpy(&vertices[size_t(newNumber[v]) * vertexStride], &source[size_t(v) * vertexStride], vertexStride);
        }
    }
    return true;
}

}  // namespace zum
