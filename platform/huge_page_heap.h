// Large conversions touch a few hundred megabytes of fresh memory, and every 4 KB page of it
// costs the kernel a fault. The C library backs its heap with transparent huge pages only when
// told so at start-up, through a tunable read from the environment; a program that stays open
// therefore starts itself once more with that tunable added, as the first thing in main(). A
// program that runs one job and exits reserves a heap of huge pages itself instead, which
// spares it the second start.
#pragma once

#include <cstddef>

// Replaces the process by a new start of the same program and arguments with huge pages asked
// for, when that helps: the C library reads the tunable, the kernel offers huge pages on request,
// and neither the user's own tunables nor an earlier restart has settled it. In the restarted
// process the environment is put back as it was, so programs started later do not inherit the
// tunable. Returns when no restart happens (not needed, not possible, or this is the restart).
void RestartWithHugePageHeap(char** argv);

// Makes every thread allocate from the one heap the program starts with, unless the user's
// own tunables say how many heaps to keep. Call before any other thread starts. The heaps the
// C library would make for further threads get no huge pages, and memory one thread frees is
// then reused by the others rather than left in a heap of its own.
void KeepOneHeapForAllThreads();

// Serves blocks up to 32 MB from that heap too, unless the user's own tunables set the
// threshold. By default the C library gives each large block a mapping of its own once it
// passes a threshold that moves with use; every such mapping goes back to the kernel when
// freed, so the next large block pays fresh page faults (and clearing) for all its pages,
// while heap memory is reused. Memory at the top of the heap is still handed back when freed.
void KeepLargeBlocksInTheHeap();

// Grows the heap by `bytes` of address space at once and asks the kernel to back it with huge
// pages, without a restart: for a program that runs one job and exits, since memory below the
// pad is not handed back while the program runs. Leaves the user's own huge-page tunable be.
// Call after KeepOneHeapForAllThreads and KeepLargeBlocksInTheHeap, before other threads
// start. False when nothing was reserved.
bool ReserveHugePageHeap(size_t bytes);
