/* The threading layer: thread lists (up to 64 slots that each run one job of a
 * shared function), a polling worker pool on top of them, six process-wide
 * locks, mutex and read-write lock wrappers, the processor count, a main-thread
 * test, and the wall-clock timer and sleep used by every loop that waits.
 *
 * While at least one thread list exists the guarded allocator serialises all
 * its calls through lock callbacks installed here, so jobs may allocate.
 *
 * A thread list and a worker pool belong to the thread that created them: only
 * that thread inserts, removes and ends. Everything else here is thread-safe. */
#pragma once

#include "listbase_types.h"

/* Largest slot count of a thread list and of a worker pool. */
#define QVI_MAX_THREADS 64

/* The job function of a thread list; its result is the thread's exit value. */
typedef void *(*QVI_ThreadFunc)(void *data);

/* One slot of a thread list (a Link); only this module looks inside. */
struct QVI_ThreadSlot;

/* Records the calling thread as the main thread; call once at start-up before any thread. */
void QVI_threads_api_init(void);
/* 1 on the thread recorded by QVI_threads_api_init, else 0 (also before it was called). */
int QVI_thread_is_main(void);

/* Fills list with count free slots (clamped to 1..64) running func; any former content is
 * dropped, not freed. Null list or count <= 0: nothing at all. Pair with QVI_threads_end. */
void QVI_threads_init(ListBase *list, QVI_ThreadFunc func, int count);
/* Starts func(data) in the first free slot. Returns 1 when the job runs; 0 when the list is
 * full ("ERROR: could not insert thread slot") or the thread cannot be started (reported;
 * the slot stays free). data is untouched on failure. */
int QVI_threads_insert(ListBase *list, void *data);
/* A thread this module did not start (a script's) may allocate from now on: the allocator keeps
 * its lock for the rest of the process. */
void QVI_threads_foreign_begin(void);
/* One run of a thread this module did not start (a device's mixing thread): begin before the
 * thread may allocate, end once it is known to allocate no more; the allocator keeps its lock
 * while any run or thread list lives. Both are called from another thread than the run's. */
void QVI_threads_foreign_run_begin(void);
void QVI_threads_foreign_run_end(void);
/* Number of free slots; 0 for null. */
int QVI_threads_available_count(ListBase *list);
/* 0-based index of the first free slot; 0 when none (test the count first) or for null. */
int QVI_threads_available_index(ListBase *list);
/* Waits for every job started with data and frees its slot; other jobs keep running. */
void QVI_threads_remove(ListBase *list, void *data);
/* Waits for every job and frees every slot; the list stays usable. */
void QVI_threads_remove_all(ListBase *list);
/* Waits for every job and frees the slots; the list ends empty. Null or empty: nothing. */
void QVI_threads_end(ListBase *list);

/* Processors this process may run on (its affinity, else those online), clamped to 1..64. */
int QVI_threads_cpu_count(void);

/* The process-wide locks. Plain mutexes: a thread must not take one type twice. */
enum QVI_LockType : int {
  QVI_LOCK_IMAGE = 0,
  QVI_LOCK_PREVIEW = 1,
  QVI_LOCK_RENDER_RESULT_IMAGE = 2,
  QVI_LOCK_GENERAL = 3,
  QVI_LOCK_SPARE = 4,
  QVI_LOCK_OPENGL = 5,
};
/* Lock or unlock the mutex of type; any value outside the enum does nothing. */
void QVI_threads_lock_global(QVI_LockType type);
void QVI_threads_unlock_global(QVI_LockType type);

/* Storage for the platform's mutex and read-write lock, embeddable in any record;
 * the platform file checks that its types fit. Initialise before use. */
struct QVI_ThreadMutex {
  alignas(16) unsigned char storage[64];
};
struct QVI_ThreadRWMutex {
  alignas(16) unsigned char storage[64];
};

/* Thin wrappers, one platform call each; failures are not reported. */
void QVI_mutex_init(QVI_ThreadMutex *mutex);
void QVI_mutex_lock(QVI_ThreadMutex *mutex);
void QVI_mutex_unlock(QVI_ThreadMutex *mutex);
void QVI_mutex_end(QVI_ThreadMutex *mutex);

/* Modes of QVI_rw_mutex_lock: READ is shared; any other value takes the lock exclusive. */
enum {
  QVI_RW_READ = 1,
  QVI_RW_WRITE = 2,
};
void QVI_rw_mutex_init(QVI_ThreadRWMutex *mutex);
void QVI_rw_mutex_lock(QVI_ThreadRWMutex *mutex, int mode);
void QVI_rw_mutex_unlock(QVI_ThreadRWMutex *mutex);
void QVI_rw_mutex_end(QVI_ThreadRWMutex *mutex);

/* A thread list that queues jobs, sleeping between polls while every slot is busy. */
struct QVI_WorkerPool;

/* New pool of count threads (clamped to 1..64) polling every sleep_ms milliseconds (negative:
 * 0); null when out of memory. Free with QVI_worker_destroy. */
QVI_WorkerPool *QVI_worker_create(QVI_ThreadFunc func, int count, int sleep_ms);
/* Runs func(data) on the pool, first waiting for a free slot. Returns 1 when started; 0 when
 * the job cannot be started (reported; nothing is left behind). */
int QVI_worker_insert(QVI_WorkerPool *pool, void *data);
/* Waits for every queued job. */
void QVI_worker_wait_all(QVI_WorkerPool *pool);
/* Waits for every job, then frees the pool. Null: nothing. */
void QVI_worker_destroy(QVI_WorkerPool *pool);

/* Seconds from an arbitrary fixed origin (a monotonic clock), for measuring intervals. */
double QVI_time_now_seconds(void);
/* Suspends the calling thread for at least ms milliseconds; ms <= 0 returns at once. */
void QVI_sleep_ms(int ms);
