#include "scenelib/tri_strip.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>

namespace zum {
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

// Everything a trial step changes of one triangle, in half a cache line: trials reach triangles
// in no memory order, so each record they touch costs a fetch, and small records fit the cache.
struct alignas(32) StripTriangle {
    StripLinks current;
    StripLinks saved;           // the last committed assignment
    uint32_t trialMark = 0;     // the id of the trial it belongs to
    uint32_t newHeadStamp = 0;  // the stamp of the trial that cut it loose as a head
};
static_assert(sizeof(StripTriangle) == 32);

// The stripper's search state: strips are chains of `next` links from a head without `prev`;
// a triangle at an odd position is entered across the edge its predecessor's `nextEdge` names,
// which fixes how it is written.
class StripSearch {
public:
    StripSearch(std::span<const uint16_t> indices, const TriangleAdjacency& adjacency)
        : indices_(indices),
          adjacency_(adjacency),
          triangles_(adjacency.neighbours.size()),
          stripCount_(int64_t(adjacency.neighbours.size())),
          trialId_(1),
          trialStamp_(1) {
        layOutWalks();
    }

    void initialStrips();
    void improve(uint32_t seed, const StripBudget& budget);
    TriangleStrips output() const;

    // The state after initialStrips, restored before every attempt.
    struct Snapshot {
        std::vector<StripTriangle> triangles;
        int64_t stripCount;
        std::vector<uint64_t> headBits;
        std::vector<int32_t> headBlockCount;
        std::vector<uint8_t> isHead;
    };
    Snapshot snapshot() const { return {triangles_, stripCount_, headBits_, headBlockCount_, isHead_}; }
    void restore(const Snapshot& snapshot) {
        triangles_ = snapshot.triangles;
        // Marks of earlier trials must not match the ids of later ones.
        for (StripTriangle& record : triangles_) record.trialMark = record.newHeadStamp = 0;
        trialId_ = trialStamp_ = 1;
        stripCount_ = snapshot.stripCount;
        headBits_ = snapshot.headBits;
        headBlockCount_ = snapshot.headBlockCount;
        isHead_ = snapshot.isHead;
    }

private:
    int32_t neighbour(int32_t t, int edge) const { return adjacency_.neighbours[size_t(t)][size_t(edge)]; }
    int backSlot(int32_t t, int edge) const { return adjacency_.backSlot[size_t(t)][size_t(edge)]; }
    StripLinks& links(int32_t t) { return triangles_[size_t(t)].current; }
    int attach(int32_t t, int32_t previous, uint8_t previousEdge, uint8_t parity);
    void beginTrial(int32_t start, int edge);
    bool failsAtFirstStep(int32_t start, int edge, int threshold) const;
    bool tryStrip(int32_t start, int edge, int threshold);
    bool walkOn(uint32_t at, int g, int threshold);
    void growStrip(int32_t start, int edge);
    void commit();
    void undo();

    // A walk state: the triangle, the edge it is left by, and its parity.
    static size_t walkState(int32_t t, int edge, int parity) {
        return size_t(t) * 6 + size_t(edge) * 2 + size_t(parity);
    }
    void layOutWalks();
    void markHead(int32_t t, bool head);
    bool walkReaches(int32_t t, size_t from, size_t end) const;
    int32_t headsAhead(uint32_t position, int32_t needed) const;
    bool headAt(uint32_t position) const { return (headBits_[position / 64] >> (position % 64)) & 1; }
    void noteNewHead(int32_t t);

    std::span<const uint16_t> indices_;
    const TriangleAdjacency& adjacency_;
    std::vector<StripTriangle> triangles_;
    int64_t stripCount_;
    // The triangles of the current trial in walk order; those from trialBase_ on are the ones
    // a commit or undo has to save or restore (growStrip resumes with a committed prefix).
    std::vector<int32_t> trial_;
    size_t trialBase_ = 0;
    // Triangles outside the trial whose links it cut, recorded as it cuts them (maybe twice).
    std::vector<int32_t> cut_;
    // A triangle is in the current trial when its mark is the trial's id.
    uint32_t trialId_;
    bool inTrial(int32_t t) const { return triangles_[size_t(t)].trialMark == trialId_; }

    // Walk states laid out so that every walk is one contiguous run in walk order: walkPosition_
    // of a state, the state at each position (so that a trial walks through memory in order),
    // and per position the run [walkFrom_, walkEnd_) that the walk from it can still reach (a
    // cycle's whole run, a path's run from the state on).
    std::vector<uint32_t> walkPosition_;
    std::vector<uint32_t> stateAt_;
    std::vector<uint32_t> walkFrom_;
    std::vector<uint32_t> walkEnd_;
    static constexpr uint32_t kWalkEnds = ~0u;
    // The position after p on its walk: the next one, the cycle's first, or kWalkEnds.
    uint32_t nextPosition(uint32_t p) const {
        if (p + 1 < walkEnd_[p]) return p + 1;
        return walkFrom_[p] != p ? walkFrom_[p] : kWalkEnds;
    }
    uint32_t positionOf(int32_t t, int edge, int parity) const {
        return walkPosition_[walkState(t, edge, parity)];
    }
    // Committed strip heads (triangles without prev) by walk position: one bit per position and
    // a count per block of kBlockWords words, so that long walks are counted a block at a time;
    // with the head flag of every triangle to see which bits a commit changes.
    static constexpr size_t kBlockWords = 64;
    std::vector<uint64_t> headBits_;
    std::vector<int32_t> headBlockCount_;
    std::vector<uint8_t> isHead_;

    // Per trial: the part of the walk still ahead, and the heads the trial has cut loose on it so
    // far and not absorbed yet (marked with the trial's stamp).
    uint32_t runFrom_ = 0, runEnd_ = 0;
    int32_t newHeadsAhead_ = 0;
    uint32_t trialStamp_;
    uint32_t tail_ = 0;  // the walk position of the last triangle of the last committed trial
    uint64_t walkSteps_ = 0;  // triangles attached by trial walks, the improvement's work unit
};

// Moves t to the end of the trial strip after `previous`; returns the change in strip count.
int StripSearch::attach(int32_t t, int32_t previous, uint8_t previousEdge, uint8_t parity) {
    StripLinks& self = links(t);
    int change = 0;
    if (triangles_[size_t(t)].newHeadStamp == trialStamp_) {
        triangles_[size_t(t)].newHeadStamp = 0;
        --newHeadsAhead_;
    }
    // A strip part whose new head sits at an odd position would flip the winding of everything
    // after it, so such a head is cut off on its own.
    auto cutAfter = [&](int32_t head) {
        StripLinks& h = links(head);
        h.prev = kNoTriangle;
        cut_.push_back(head);
        noteNewHead(head);
        if (h.parity == 0 && h.next != kNoTriangle) {
            links(h.next).prev = kNoTriangle;
            cut_.push_back(h.next);
            noteNewHead(h.next);
            h.next = kNoTriangle;
            return 1;
        }
        return 0;
    };
    auto cutBefore = [&](int32_t tail) {
        links(tail).next = kNoTriangle;
        cut_.push_back(tail);
    };
    if (self.prev != kNoTriangle && self.next != kNoTriangle) {
        cutBefore(self.prev);
        change = 1 + cutAfter(self.next);
    } else if (self.next != kNoTriangle) {
        change = cutAfter(self.next);
    } else if (self.prev != kNoTriangle) {
        cutBefore(self.prev);
    } else {
        change = -1;
    }
    self.prev = previous;
    self.next = kNoTriangle;
    self.parity = parity;
    triangles_[size_t(t)].trialMark = trialId_;
    if (previous != kNoTriangle) {
        links(previous).next = t;
        links(previous).nextEdge = previousEdge;
    }
    return change;
}

// The walk of a trial is fixed by the adjacency: from (triangle, exit edge, parity) the next
// state follows, one-to-one, so the states form simple paths and cycles. Each is laid out as
// one run of positions in walk order, so that "the rest of this walk" is a range.
void StripSearch::layOutWalks() {
    const size_t states = triangles_.size() * 6;
    auto step = [&](size_t s) -> size_t {
        const int32_t t = int32_t(s / 6);
        const int edge = int(s / 2 % 3), parity = int(s % 2);
        const int32_t n = neighbour(t, edge);
        if (n == kNoTriangle) return states;
        const int k = backSlot(t, edge);
        return walkState(n, parity == 1 ? (k + 2) % 3 : (k + 1) % 3, parity ^ 1);
    };
    std::vector<uint8_t> entered(states, 0);
    for (size_t s = 0; s < states; ++s) {
        const size_t n = step(s);
        if (n < states) entered[n] = 1;
    }
    constexpr uint32_t kUnplaced = ~0u;
    walkPosition_.assign(states, kUnplaced);
    stateAt_.assign(states, 0);
    walkFrom_.assign(states, 0);
    walkEnd_.assign(states, 0);
    uint32_t next = 0;
    // Paths first, each from its state that no walk enters; what remains are cycles.
    for (size_t s = 0; s < states; ++s) {
        if (entered[s]) continue;
        for (size_t x = s; x < states; x = step(x)) walkPosition_[x] = next++;
        for (size_t x = s; x < states; x = step(x)) {
            walkFrom_[walkPosition_[x]] = walkPosition_[x];
            walkEnd_[walkPosition_[x]] = next;
        }
    }
    for (size_t s = 0; s < states; ++s) {
        if (walkPosition_[s] != kUnplaced) continue;
        const uint32_t begin = next;
        size_t x = s;
        do {
            walkPosition_[x] = next++;
            x = step(x);
        } while (x != s);
        do {
            walkFrom_[walkPosition_[x]] = begin;
            walkEnd_[walkPosition_[x]] = next;
            x = step(x);
        } while (x != s);
    }
    assert(next == states);
    for (size_t x = 0; x < states; ++x) stateAt_[walkPosition_[x]] = uint32_t(x);
    headBits_.assign(states / 64 + 1, 0);
    headBlockCount_.assign(headBits_.size() / kBlockWords + 1, 0);
    isHead_.assign(triangles_.size(), 0);
    for (size_t t = 0; t < triangles_.size(); ++t) {
        if (triangles_[t].current.prev == kNoTriangle) markHead(int32_t(t), true);
    }
}

// Adds or removes t's six walk states in the head count.
void StripSearch::markHead(int32_t t, bool head) {
    isHead_[size_t(t)] = head ? 1 : 0;
    for (size_t s = walkState(t, 0, 0); s < walkState(t, 0, 0) + 6; ++s) {
        const size_t position = walkPosition_[s];
        headBits_[position / 64] ^= uint64_t(1) << (position % 64);
        headBlockCount_[position / 64 / kBlockWords] += head ? 1 : -1;
    }
}

// The committed heads (a triangle counted once per state) on the rest of the walk from
// `position`, counted only until there are `needed` of them.
int32_t StripSearch::headsAhead(uint32_t position, int32_t needed) const {
    const size_t from = walkFrom_[position], end = walkEnd_[position];
    if (needed <= 0) return 0;
    const size_t firstWord = from / 64, lastWord = (end - 1) / 64;
    int32_t count = 0;
    for (size_t w = firstWord; w <= lastWord;) {
        if (w % kBlockWords == 0 && w + kBlockWords - 1 < lastWord && w > firstWord) {
            count += headBlockCount_[w / kBlockWords];
            w += kBlockWords;
        } else {
            uint64_t bits = headBits_[w];
            if (w == firstWord) bits &= ~uint64_t(0) << (from % 64);
            if (w == lastWord && end % 64 != 0) bits &= ~(~uint64_t(0) << (end % 64));
            count += std::popcount(bits);
            ++w;
        }
        if (count >= needed) return count;
    }
    return count;
}

bool StripSearch::walkReaches(int32_t t, size_t from, size_t end) const {
    const uint32_t* positions = &walkPosition_[walkState(t, 0, 0)];
    for (size_t s = 0; s < 6; ++s) {
        if (positions[s] >= from && positions[s] < end) return true;
    }
    return false;
}

// A trial cut t loose as the head of a strip part; if its walk can still reach t, absorbing t
// there may lower the strip count once more.
void StripSearch::noteNewHead(int32_t t) {
    StripTriangle& record = triangles_[size_t(t)];
    if (record.newHeadStamp == trialStamp_ || !walkReaches(t, runFrom_, runEnd_)) return;
    record.newHeadStamp = trialStamp_;
    ++newHeadsAhead_;
}

// The strip count g of a trial changes by the number of strip heads it creates minus those it
// absorbs, and only absorbing a head lowers it. So from any point of the walk g can fall at most
// by the committed heads on the rest of the walk plus the heads the trial cut loose there; when
// even that cannot bring g down to the threshold, the trial ends now with exactly the result of
// walking it out (undone).
void StripSearch::beginTrial(int32_t start, int edge) {
    if (++trialStamp_ == 0) {
        for (StripTriangle& record : triangles_) record.newHeadStamp = 0;
        trialStamp_ = 1;
    }
    newHeadsAhead_ = 0;
    cut_.clear();
    runEnd_ = walkEnd_[positionOf(start, edge, 1)];
}

// What attaching `start` as a trial's first triangle would do, without doing it: g after it,
// and the strip heads it would cut loose where the walk from (start, edge) can still reach.
bool StripSearch::failsAtFirstStep(int32_t start, int edge, int threshold) const {
    const StripLinks& self = triangles_[size_t(start)].current;
    int g = 1;
    int32_t loose[2] = {kNoTriangle, kNoTriangle};
    if (self.next != kNoTriangle) {
        const StripLinks& h = triangles_[size_t(self.next)].current;
        loose[0] = self.next;
        if (h.parity == 0 && h.next != kNoTriangle) {
            loose[1] = h.next;
            ++g;
        }
        if (self.prev != kNoTriangle) ++g;
    } else if (self.prev == kNoTriangle) {
        --g;
    }
    if (g <= threshold) return false;
    const uint32_t first = positionOf(start, edge, 1);
    const uint32_t next = nextPosition(first);
    if (next == kWalkEnds) return true;
    int32_t looseAhead = 0;
    for (int32_t x : loose) {
        if (x != kNoTriangle && walkReaches(x, walkFrom_[first], walkEnd_[first])) ++looseAhead;
    }
    const int32_t needed = g - looseAhead - threshold;
    return headsAhead(next, needed) < needed;
}

bool StripSearch::tryStrip(int32_t start, int edge, int threshold) {
    // Most trials of the improvement passes fail at once; decide those without touching a link.
    if (failsAtFirstStep(start, edge, threshold)) return false;
    trial_.clear();
    trialBase_ = 0;
    if (++trialId_ == 0) {
        for (StripTriangle& record : triangles_) record.trialMark = 0;
        trialId_ = 1;
    }
    beginTrial(start, edge);
    const uint32_t at = positionOf(start, edge, 1);
    runFrom_ = walkFrom_[at];
    const int g = 1 + attach(start, kNoTriangle, 0, 1);  // 1: the new strip
    trial_.push_back(start);
    return walkOn(at, g, threshold);
}

// Goes on with the trial from its last attached triangle `at`, whose change of the strip
// count so far is g: stops and commits as soon as g reaches the threshold, fails (undone) when
// the walk ends first or can no longer get there.
bool StripSearch::walkOn(uint32_t at, int g, int threshold) {
    // A lower bound on the committed heads ahead, so that the bit table is only read again
    // when g has risen above it: a step along a path leaves one position behind, a step
    // around a cycle none.
    int32_t knownHeads = 0;
    while (g > threshold) {
        const uint32_t next = nextPosition(at);
        if (next == kWalkEnds) {
            undo();
            return false;
        }
        const uint32_t state = stateAt_[next];
        const int32_t n = int32_t(state / 6);
        if (inTrial(n)) {
            undo();
            return false;
        }
        if (walkFrom_[next] == next) knownHeads -= headAt(at) ? 1 : 0;
        const int32_t needed = g - newHeadsAhead_ - threshold;
        if (needed > knownHeads) {
            knownHeads = headsAhead(next, needed);
            if (knownHeads < needed) {
                undo();
                return false;
            }
        }
        runFrom_ = walkFrom_[next];
        ++walkSteps_;
        const uint32_t previous = stateAt_[at];
        g += attach(n, int32_t(previous / 6), uint8_t(previous / 2 % 3), uint8_t(state % 2));
        trial_.push_back(n);
        at = next;
    }
    tail_ = at;
    commit();
    if (g == 0) return false;
    stripCount_ += g;
    return true;
}

// Repeats tryStrip(start, edge, -1) while it succeeds. Each repeat walks the strip the last one
// committed again from its head: that re-attaches the same triangles with the same links (the
// walk and the parities are the same) and leaves g at 0 at the strip's tail, touching nothing
// else. So every repeat resumes at that tail with the strip in the trial and g = 0.
void StripSearch::growStrip(int32_t start, int edge) {
    if (!tryStrip(start, edge, -1)) return;
    do {
        // The committed strip stays marked as in the trial; only its tail's link will change.
        trialBase_ = trial_.size() - 1;
        beginTrial(start, edge);
    } while (walkOn(tail_, 0, -1));
}

// Only the trial and the triangles it cut have links that differ from the committed ones: a
// trial changes links only of the triangles it attaches and of their strip neighbours, which
// are never in the trial (attaching cuts every link into the trial's triangles).
void StripSearch::commit() {
    for (int32_t x : cut_) triangles_[size_t(x)].saved = triangles_[size_t(x)].current;
    const std::span<const int32_t> changed = std::span<const int32_t>(trial_).subspan(trialBase_);
    for (int32_t t : changed) triangles_[size_t(t)].saved = triangles_[size_t(t)].current;
    // Only the trial and the triangles it cut can have gained or lost their prev.
    auto updateHead = [&](int32_t x) {
        const bool head = triangles_[size_t(x)].current.prev == kNoTriangle;
        if (head != (isHead_[size_t(x)] != 0)) markHead(x, head);
    };
    for (int32_t x : cut_) updateHead(x);
    for (int32_t t : changed) updateHead(t);
}

void StripSearch::undo() {
    for (int32_t x : cut_) triangles_[size_t(x)].current = triangles_[size_t(x)].saved;
    for (size_t i = trialBase_; i < trial_.size(); ++i) {
        triangles_[size_t(trial_[i])].current = triangles_[size_t(trial_[i])].saved;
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
            growStrip(t, edge);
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

constexpr size_t kMinimumImprovementPasses = 2;

void StripSearch::improve(uint32_t seed, const StripBudget& budget) {
    Lcg random{seed};
    const size_t count = triangles_.size();
    std::vector<uint32_t> keys(count);
    std::vector<int32_t> order(count);
    int passes = 2;
    bool extend = false;  // threshold -1: keep extending until a strip is saved
    // The passes go on while any trial commits, even trials that save nothing, which on large
    // irregular meshes means hundreds of passes for little gain. A work budget in
    // triangle-passes bounds them: small meshes keep the full search, a 65k-triangle mesh gets
    // the first passes, which bring most of the saving. Deterministic, so output stays stable.
    // The passes alternate threshold 0 and -1, starting with 0, and a pass at threshold 0 only
    // commits trials that end with g = 0: it rearranges strips for the next pass but cannot
    // change their number. So the budget always ends after a pass at threshold -1.
    size_t passLimit = std::max<size_t>(kMinimumImprovementPasses, budget.trianglePasses / std::max<size_t>(count, 1));
    passLimit -= passLimit % 2;
    // A pass costs its trials' walks, which on some meshes run long before they fail; the step
    // budget bounds that work too. It is checked between trials, so every commit stays whole.
    const uint64_t stepLimit = walkSteps_ + budget.walkSteps;
    uint64_t pairStart = walkSteps_;  // the steps when the last pair of passes began
    size_t passesRun = 0;
    while (passes != 0 && passesRun++ < passLimit) {
        if (!extend && passesRun > 1) {
            // A pass at threshold 0 pays off only through the pass after it: begin another pair
            // only when the budget left covers what the last pair took.
            if (stepLimit - walkSteps_ < walkSteps_ - pairStart) break;
            pairStart = walkSteps_;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint32_t a = random.draw();
            keys[i] = a * random.draw();
        }
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t x, int32_t y) { return keys[size_t(x)] < keys[size_t(y)]; });
        --passes;
        bool improved = false;
        for (size_t i = 0; i < count && walkSteps_ < stepLimit; ++i) {
            for (int e = 0; e < 3 && walkSteps_ < stepLimit; ++e) {
                if (tryStrip(order[i], e, extend ? -1 : 0)) improved = true;
            }
        }
        if (walkSteps_ >= stepLimit) break;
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

TriangleAdjacency findTriangleNeighbours(std::span<const uint16_t> indices, uint32_t triangleCount) {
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

TriangleStrips buildStrips(std::span<const uint16_t> indices, uint32_t triangleCount) {
    return buildStrips(indices, triangleCount, StripBudget{});
}

TriangleStrips buildStrips(std::span<const uint16_t> indices, uint32_t triangleCount, const StripBudget& budget) {
    TriangleStrips best;
    if (triangleCount == 0) return best;
    const TriangleAdjacency adjacency = findTriangleNeighbours(indices, triangleCount);
    // The initial strips use no random numbers: build them once for all attempts.
    StripSearch search(indices.first(size_t(triangleCount) * 3), adjacency);
    search.initialStrips();
    const StripSearch::Snapshot initial = search.snapshot();
    for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) search.restore(initial);
        search.improve(attempt, budget);
        TriangleStrips strips = search.output();
        if (attempt == 0 || strips.count < best.count) best = std::move(strips);
    }
    return best;
}

void stripTriangles(std::span<uint16_t> indices, uint32_t triangleCount) {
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

}  // namespace zum
