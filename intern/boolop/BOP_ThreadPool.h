/* A few threads kept for the parts of an operation that are independent by construction
 * (the two inputs' trees, each face's classification). The caller always works on its own
 * parts too and returns when they are all done, so a result never depends on how many
 * threads ran it, and calls may nest or come from several threads at once. */
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>

/* Threads an operation may use, the calling one included; 1 runs everything on the caller,
 * 0 (the default) takes the cores the process may run on, at most 8. Thread-safe; takes effect
 * on the next call. */
void BOP_setThreadCount(int count);
int BOP_threadCount();

/* Runs body(begin, end) over [0, count) in ranges of at most grain (at least 1) and returns
 * when every range has run. Ranges run at once, in no set order: body must write only what
 * its own range owns. The first exception a range throws is rethrown here. */
void BOP_parallelFor(size_t count, size_t grain, const std::function<void(size_t, size_t)> &body);
/* Runs a and b, possibly at once; as BOP_parallelFor. */
void BOP_parallelInvoke(const std::function<void()> &a, const std::function<void()> &b);

/* The guarded allocator takes no lock of its own unless the program's thread module has put
 * one in: an operation's guarded allocations and frees on its threads hold this. */
std::mutex &BOP_allocatorLock();
/* A guarded block of bytes named name, taken under that lock; throws std::bad_alloc when there
 * is none. */
void *BOP_lockedBlock(size_t bytes, const char *name);
/* Gives back such a block under the lock. */
void BOP_lockedFree(void *block);
