// The one way a conversion uses more than one processor: independent items run side by side,
// each writing only its own result (and its own log), and the caller then folds the results
// in item order, so what comes out does not depend on which thread ran which item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Runs `work(i)` once for every i in [0, count) and returns when all have run. Helper threads
// join the calling thread when there are two items or more, a processor to spare and at least
// `totalSize` of 10,000 (triangles, roughly a millisecond of work), which is what starting a
// thread costs. `work(i)` must touch only what belongs to item i. The first exception an item
// throws is rethrown here once every thread has stopped; items not yet started are skipped.
void parallelFor(size_t count, uint64_t totalSize, const std::function<void(size_t)>& work);

// The processors this machine offers (1 when it cannot tell): the one place that asks.
unsigned processorCount();
