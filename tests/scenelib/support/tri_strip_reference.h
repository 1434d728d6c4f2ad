// A frozen copy of the triangle stripper as it was before its speed work, kept only so that the
// tests can prove the faster stripper writes exactly the same strips. Do not optimise this file.
#pragma once

#include <algorithm>
#include <cassert>
#include <numeric>
#include <span>
#include <vector>

#include "scenelib/tri_strip.h"

namespace tri_strip_reference {

using zum::kNoTriangle;
using zum::TriangleAdjacency;
using zum::TriangleStrips;

namespace {

constexpr uint32_t kAttempts = 5;

uint32_t edgeKey(uint16_t from, uint16_t to) { return (uint32_t(from) << 16) | to; }

void link(TriangleAdjacency& adjacency, uint32_t j, int e, uint32_t k, int f) {
    adjacency.neighbours[j][e] = int32_t(k);
    adjacency.backSlot[j][e] = uint8_t(f);
    adjacency.neighbours[k][f] = int32_t(j);
    adjacency.backSlot[k][f] = uint8_t(e);
}

TriangleAdjacency emptyAdjacency(uint32_t triangleCount) {
    TriangleAdjacency adjacency;
    adjacency.neighbours.assign(triangleCount, {kNoTriangle, kNoTriangle, kNoTriangle});
    adjacency.backSlot.assign(triangleCount, {0, 0, 0});
    return adjacency;
}

// The pseudo-random generator of the improvement passes, reseeded for every attempt so that
// the result does not depend on anything but the input.
struct Lcg {
    uint32_t state;
    uint32_t draw() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    }
};

struct StripLinks {
    int32_t prev = kNoTriangle;
    int32_t next = kNoTriangle;
    uint8_t nextEdge = 0;  // the edge of this triangle across which `next` lies
    uint8_t parity = 1;    // 1 at even positions of a strip (the head has parity 1)
};

struct StripTriangle {
    StripLinks current;
    StripLinks saved;  // the last committed assignment
    bool inTrial = false;
};

// The stripper's search state: strips are chains of `next` links from a head without `prev`;
// a triangle at an odd position is entered across the edge its predecessor's `nextEdge` names,
// which fixes how it is written.
class StripSearch {
public:
    StripSearch(std::span<const uint16_t> indices, const TriangleAdjacency& adjacency)
        : indices_(indices),
          adjacency_(adjacency),
          triangles_(adjacency.neighbours.size()),
          stripCount_(int64_t(adjacency.neighbours.size())) {
        measureWalks();
    }

    void initialStrips();
    void improve(uint32_t seed);
    TriangleStrips output() const;

    // The state after initialStrips, restored before every attempt.
    struct Snapshot {
        std::vector<StripTriangle> triangles;
        int64_t stripCount;
    };
    Snapshot snapshot() const { return {triangles_, stripCount_}; }
    void restore(const Snapshot& snapshot) {
        triangles_ = snapshot.triangles;
        stripCount_ = snapshot.stripCount;
    }

private:
    int32_t neighbour(int32_t t, int edge) const { return adjacency_.neighbours[size_t(t)][size_t(edge)]; }
    int backSlot(int32_t t, int edge) const { return adjacency_.backSlot[size_t(t)][size_t(edge)]; }
    StripLinks& links(int32_t t) { return triangles_[size_t(t)].current; }
    int attach(int32_t t, int32_t previous, uint8_t previousEdge, uint8_t parity);
    bool tryStrip(int32_t start, int edge, int threshold);
    template <typename Visit>
    void forEachAffected(Visit&& visit) const;
    void commit();
    void undo();

    std::span<const uint16_t> indices_;
    const TriangleAdjacency& adjacency_;
    std::vector<StripTriangle> triangles_;
    int64_t stripCount_;
    std::vector<int32_t> trial_;
    std::vector<int32_t> affected_;
    // Steps left on the walk from each (triangle, exit edge, parity) until it runs out of
    // neighbours; kEndless on walks that close into a cycle.
    std::vector<int32_t> stepsLeft_;
    static constexpr int32_t kEndless = 0x3FFFFFFF;
    void measureWalks();
};

// Moves t to the end of the trial strip after `previous`; returns the change in strip count.
int StripSearch::attach(int32_t t, int32_t previous, uint8_t previousEdge, uint8_t parity) {
    StripLinks& self = links(t);
    int change = 0;
    // A strip part whose new head sits at an odd position would flip the winding of everything
    // after it, so such a head is cut off on its own.
    auto cutAfter = [&](int32_t head) {
        StripLinks& h = links(head);
        h.prev = kNoTriangle;
        if (h.parity == 0 && h.next != kNoTriangle) {
            links(h.next).prev = kNoTriangle;
            h.next = kNoTriangle;
            return 1;
        }
        return 0;
    };
    if (self.prev != kNoTriangle && self.next != kNoTriangle) {
        links(self.prev).next = kNoTriangle;
        change = 1 + cutAfter(self.next);
    } else if (self.next != kNoTriangle) {
        change = cutAfter(self.next);
    } else if (self.prev != kNoTriangle) {
        links(self.prev).next = kNoTriangle;
    } else {
        change = -1;
    }
    self.prev = previous;
    self.next = kNoTriangle;
    self.parity = parity;
    triangles_[size_t(t)].inTrial = true;
    if (previous != kNoTriangle) {
        links(previous).next = t;
        links(previous).nextEdge = previousEdge;
    }
    return change;
}

// The walk of a trial is fixed by the adjacency: from (triangle, exit edge, parity) the next
// state follows, one-to-one, so the states form simple paths and cycles. Measured once, the
// length left on a path bounds how far g can still fall (at most 1 per triangle), which ends a
// hopeless trial early with exactly the result of walking it out.
void StripSearch::measureWalks() {
    const size_t states = triangles_.size() * 6;
    stepsLeft_.assign(states, -1);
    auto state = [](int32_t t, int edge, int parity) { return size_t(t) * 6 + size_t(edge) * 2 + size_t(parity); };
    auto step = [&](size_t s) -> size_t {
        const int32_t t = int32_t(s / 6);
        const int edge = int(s / 2 % 3), parity = int(s % 2);
        const int32_t n = neighbour(t, edge);
        if (n == kNoTriangle) return states;
        const int k = backSlot(t, edge);
        return state(n, parity == 1 ? (k + 2) % 3 : (k + 1) % 3, parity ^ 1);
    };
    std::vector<size_t> path;
    for (size_t s = 0; s < states; ++s) {
        if (stepsLeft_[s] >= 0) continue;
        // Follow until a measured state, the end, or a state of this walk (a cycle).
        path.clear();
        size_t x = s;
        while (x < states && stepsLeft_[x] == -1) {
            stepsLeft_[x] = -2;  // on the current walk
            path.push_back(x);
            x = step(x);
        }
        int32_t left = x == states ? 0 : stepsLeft_[x] == -2 ? kEndless : stepsLeft_[x];
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (left != kEndless) ++left;
            stepsLeft_[*it] = left;
        }
    }
}

bool StripSearch::tryStrip(int32_t start, int edge, int threshold) {
    int g = 1;  // the new strip
    uint8_t parity = 1;
    int32_t previous = kNoTriangle;
    uint8_t previousEdge = 0;
    int32_t t = start;
    trial_.clear();
    while (g > threshold) {
        g += attach(t, previous, previousEdge, parity);
        trial_.push_back(t);
        const int32_t n = neighbour(t, edge);
        if (n == kNoTriangle || triangles_[size_t(n)].inTrial) {
            if (g > threshold) {
                undo();
                return false;
            }
            break;
        }
        const int k = backSlot(t, edge);
        previousEdge = uint8_t(edge);
        edge = parity == 1 ? (k + 2) % 3 : (k + 1) % 3;
        parity ^= 1;
        previous = t;
        t = n;
        if (g - stepsLeft_[size_t(t) * 6 + size_t(edge) * 2 + parity] > threshold) {
            undo();
            return false;
        }
    }
    commit();
    if (g == 0) return false;
    stripCount_ += g;
    return true;
}

// Triangles outside the trial that the trial may have cut: each trial triangle's committed
// prev, next and the next's next.
template <typename Visit>
void StripSearch::forEachAffected(Visit&& visit) const {
    for (int32_t t : trial_) {
        const StripLinks& saved = triangles_[size_t(t)].saved;
        const int32_t nextNext = saved.next == kNoTriangle ? kNoTriangle : triangles_[size_t(saved.next)].saved.next;
        for (int32_t x : {saved.prev, saved.next, nextNext}) {
            if (x != kNoTriangle && !triangles_[size_t(x)].inTrial) visit(x);
        }
    }
}

void StripSearch::commit() {
    // Collect first: committing one triangle must not change the links the others are found by.
    affected_.clear();
    forEachAffected([&](int32_t x) { affected_.push_back(x); });
    for (int32_t x : affected_) {
        triangles_[size_t(x)].saved = triangles_[size_t(x)].current;
    }
    for (int32_t t : trial_) {
        triangles_[size_t(t)].saved = triangles_[size_t(t)].current;
        triangles_[size_t(t)].inTrial = false;
    }
}

void StripSearch::undo() {
    forEachAffected([&](int32_t x) { triangles_[size_t(x)].current = triangles_[size_t(x)].saved; });
    for (int32_t t : trial_) {
        triangles_[size_t(t)].current = triangles_[size_t(t)].saved;
        triangles_[size_t(t)].inTrial = false;
    }
}

// Starts at the triangles with one neighbour (mesh corners and tips) and walks the zig-zag
// path from each, growing strips along it.
void StripSearch::initialStrips() {
    const int32_t count = int32_t(triangles_.size());
    std::vector<int32_t> visitedBy(size_t(count), kNoTriangle);
    for (int32_t first = 0; first < count; ++first) {
        int slot = -1, neighbours = 0;
        for (int e = 0; e < 3; ++e) {
            if (neighbour(first, e) != kNoTriangle) {
                ++neighbours;
                slot = e;
            }
        }
        if (neighbours != 1) continue;
        int32_t t = first;
        int edge = slot;
        visitedBy[size_t(t)] = first;
        for (;;) {
            while (tryStrip(t, edge, -1)) {
            }
            const int32_t n = neighbour(t, edge);
            if (n == kNoTriangle) break;
            const int turn = (backSlot(t, edge) + 1) % 3;
            const int32_t m = neighbour(n, turn);
            if (m == kNoTriangle) break;
            edge = (backSlot(n, turn) + 2) % 3;
            t = m;
            // A zig-zag path can close on itself (a band around a cylinder); walk it once.
            if (visitedBy[size_t(t)] == first) break;
            visitedBy[size_t(t)] = first;
        }
    }
}

void StripSearch::improve(uint32_t seed) {
    Lcg random{seed};
    const size_t count = triangles_.size();
    std::vector<uint32_t> keys(count);
    std::vector<int32_t> order(count);
    int passes = 2;
    bool extend = false;  // threshold -1: keep extending until a strip is saved
    while (passes != 0) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t a = random.draw();
            keys[i] = a * random.draw();
        }
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t x, int32_t y) { return keys[size_t(x)] < keys[size_t(y)]; });
        --passes;
        bool improved = false;
        for (int32_t t : order) {
            for (int e = 0; e < 3; ++e) {
                if (tryStrip(t, e, extend ? -1 : 0)) improved = true;
            }
        }
        if (improved) passes = 2;
        extend = !extend;
    }
}

TriangleStrips StripSearch::output() const {
    TriangleStrips strips;
    const size_t count = triangles_.size();
    strips.indices.reserve(count + 2 * count);
    std::vector<bool> emitted(count, false);
    auto corner = [&](int32_t t, int c) { return indices_[size_t(t) * 3 + size_t(c % 3)]; };
    auto emitStrip = [&](int32_t head) {
        const StripLinks& h = triangles_[size_t(head)].current;
        emitted[size_t(head)] = true;
        uint32_t length = 1;
        if (h.next == kNoTriangle || emitted[size_t(h.next)]) {
            for (int c = 0; c < 3; ++c) strips.indices.push_back(corner(head, c));
        } else {
            // The last two written indices must be the edge towards the next triangle.
            const int e = h.nextEdge;
            strips.indices.push_back(corner(head, e + 2));
            strips.indices.push_back(corner(head, e));
            strips.indices.push_back(corner(head, e + 1));
            int32_t previous = head;
            int32_t t = h.next;
            while (t != kNoTriangle && !emitted[size_t(t)]) {
                const int entry = backSlot(previous, triangles_[size_t(previous)].current.nextEdge);
                strips.indices.push_back(corner(t, entry + 2));
                emitted[size_t(t)] = true;
                ++length;
                previous = t;
                t = triangles_[size_t(t)].current.next;
            }
        }
        strips.lengths.push_back(length);
    };
    for (size_t t = 0; t < count; ++t) {
        if (triangles_[t].current.prev == kNoTriangle && !emitted[t]) emitStrip(int32_t(t));
    }
    // Every chain starts at a head, so nothing is left here; the pass keeps every triangle in
    // the output should a link ever be inconsistent.
    for (size_t t = 0; t < count; ++t) {
        if (!emitted[t]) {
            emitted[t] = true;
            for (int c = 0; c < 3; ++c) strips.indices.push_back(corner(int32_t(t), c));
            strips.lengths.push_back(1);
        }
    }
    strips.count = uint32_t(strips.lengths.size());
    return strips;
}

}  // namespace

inline TriangleAdjacency findTriangleNeighbours(std::span<const uint16_t> indices, uint32_t triangleCount) {
    assert(indices.size() >= size_t(triangleCount) * 3);
    TriangleAdjacency adjacency = emptyAdjacency(triangleCount);
    // Every directed edge as (key << 32 | position), position = triangle x 3 + slot: sorted, each
    // key's entries run in triangle and slot order, the order in which the plain search meets them.
    const size_t edgeCount = size_t(triangleCount) * 3;
    std::vector<uint64_t> edges(edgeCount);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        for (uint32_t e = 0; e < 3; ++e) {
            const uint16_t from = indices[t * 3 + e];
            const uint16_t to = indices[t * 3 + (e + 1) % 3];
            edges[t * 3 + e] = (uint64_t(edgeKey(from, to)) << 32) | (t * 3 + e);
        }
    }
    std::sort(edges.begin(), edges.end());
    // cursor[first entry of a key]: the first entry of that key whose slot may still be free.
    std::vector<uint32_t> cursor(edgeCount);
    std::iota(cursor.begin(), cursor.end(), 0u);
    for (uint32_t j = 0; j < triangleCount; ++j) {
        for (int e = 0; e < 3; ++e) {
            const uint16_t from = indices[j * 3 + size_t(e)];
            const uint16_t to = indices[j * 3 + size_t(e + 1) % 3];
            const uint64_t reversed = uint64_t(edgeKey(to, from)) << 32;
            const auto first = std::lower_bound(edges.begin(), edges.end(), reversed);
            if (first == edges.end() || (*first >> 32) != (reversed >> 32)) continue;
            const size_t groupStart = size_t(first - edges.begin());
            size_t i = cursor[groupStart];
            auto slotTaken = [&](size_t entry) {
                const uint32_t position = uint32_t(edges[entry]);
                return adjacency.neighbours[position / 3][position % 3] != kNoTriangle;
            };
            while (i < edgeCount && (edges[i] >> 32) == (reversed >> 32) && slotTaken(i)) ++i;
            cursor[groupStart] = uint32_t(i);
            if (i == edgeCount || (edges[i] >> 32) != (reversed >> 32)) continue;
            const uint32_t position = uint32_t(edges[i]);
            const uint32_t k = position / 3;
            if (k < j) link(adjacency, j, e, k, int(position % 3));
        }
    }
    return adjacency;
}

inline TriangleAdjacency findTriangleNeighboursQuadratic(std::span<const uint16_t> indices, uint32_t triangleCount) {
    assert(indices.size() >= size_t(triangleCount) * 3);
    TriangleAdjacency adjacency = emptyAdjacency(triangleCount);
    for (uint32_t j = 0; j < triangleCount; ++j) {
        int matched = 0;
        for (uint32_t k = 0; k < j && matched < 3; ++k) {
            for (int e = 0; e < 3; ++e) {
                if (adjacency.neighbours[j][size_t(e)] != kNoTriangle) continue;
                const uint16_t from = indices[j * 3 + size_t(e)];
                const uint16_t to = indices[j * 3 + size_t(e + 1) % 3];
                for (int f = 0; f < 3; ++f) {
                    if (adjacency.neighbours[k][size_t(f)] != kNoTriangle) continue;
                    if (indices[k * 3 + size_t(f)] == to && indices[k * 3 + size_t(f + 1) % 3] == from) {
                        link(adjacency, j, e, k, f);
                        ++matched;
                        break;
                    }
                }
            }
        }
    }
    return adjacency;
}

inline TriangleStrips buildStrips(std::span<const uint16_t> indices, uint32_t triangleCount) {
    TriangleStrips best;
    if (triangleCount == 0) return best;
    const TriangleAdjacency adjacency = findTriangleNeighbours(indices, triangleCount);
    // The initial strips use no random numbers: build them once for all attempts.
    StripSearch search(indices.first(size_t(triangleCount) * 3), adjacency);
    search.initialStrips();
    const StripSearch::Snapshot initial = search.snapshot();
    for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) search.restore(initial);
        search.improve(attempt);
        TriangleStrips strips = search.output();
        if (attempt == 0 || strips.count < best.count) best = std::move(strips);
    }
    return best;
}

inline void stripTriangles(std::span<uint16_t> indices, uint32_t triangleCount) {
    if (triangleCount == 0) return;
    const TriangleStrips strips = buildStrips(indices, triangleCount);
    size_t read = 0, write = 0;
    for (uint32_t length : strips.lengths) {
        for (uint32_t t = 0; t < length; ++t) {
            const uint16_t* s = &strips.indices[read + t];
            if (t % 2 == 0) {
                indices[write++] = s[0];
                indices[write++] = s[1];
            } else {
                indices[write++] = s[1];
                indices[write++] = s[0];
            }
            indices[write++] = s[2];
        }
        read += length + 2;
    }
    assert(write == size_t(triangleCount) * 3);
}

}  // namespace tri_strip_reference
