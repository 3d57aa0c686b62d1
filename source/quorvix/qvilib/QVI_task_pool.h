/* The process-wide task pool: one set of worker threads that runs every parallel loop of the
 * program and the jobs that thread lists start, so passes reuse threads instead of starting
 * them and two passes never put more threads on the machine than there are jobs.
 *
 * Workers are started when first needed and kept for the next caller. While a loop runs on
 * workers the guarded allocator is serialised as for a thread list, so loop bodies may
 * allocate. */
#pragma once

/* One piece of a parallel loop: the indices [begin, end). */
typedef void (*QVI_TaskRangeFunc)(void *data, int begin, int end);

/* Runs fn(data, begin, end) over [0, n) in ranges of grain indices (the last one shorter), on
 * the calling thread and up to threads - 1 workers; returns when every range has run. The
 * ranges depend on n and grain alone, never on the thread count, so a body whose ranges write
 * apart gives the same result on any number of threads. A call made while another loop holds
 * the workers (nested, or from a second thread) runs its ranges on its own thread, in order. */
void QVI_task_parallel_range(int n, int grain, int threads, QVI_TaskRangeFunc fn, void *data);

/* One piece of phase `phase` of a loop in phases: the indices [begin, end). */
typedef void (*QVI_TaskPhaseFunc)(void *data, int phase, int begin, int end);

/* Runs fn(data, k, begin, end) for the phases k = 0 .. phases - 1 over [0, n) in ranges of grain
 * indices, as one QVI_task_parallel_range per phase would, but a range of phase k waits only for
 * the ranges of phase k - 1 within reach of it (range r: r - reach to r + reach) instead of for
 * the whole phase. For loops whose ranges, from one phase to the next, read and overwrite only
 * what ranges within reach wrote and read; the result is then the same on any thread count. */
void QVI_task_parallel_phases(int n, int grain, int phases, int reach, int threads,
                              QVI_TaskPhaseFunc fn, void *data);

/* As QVI_task_parallel_phases, but a range r of phase k > 0 waits for the ranges r - below[k] to
 * r + above[k] of phase k - 1 (below and above: one entry per phase, the first unused). For
 * loops whose phases each read only on one side: what a range of phase k overwrites must be
 * read in phase k - 1 only by ranges it waits for. */
void QVI_task_parallel_phases_sided(int n, int grain, int phases, const int *below,
                                    const int *above, int threads, QVI_TaskPhaseFunc fn,
                                    void *data);

/* Ends every idle worker, after any loop running; workers running a job are kept. The next loop
 * or job starts workers again. Not from inside a loop body or a job. */
void QVI_task_pool_stop(void);

/* Threads a loop can use, the caller included: the processors this process may run on, as they
 * were when the pool was first used. */
int QVI_task_pool_width(void);
