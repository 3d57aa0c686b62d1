/* POSIX implementation of the threading layer. */
#include "QVI_threads.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_listbase.h"
#include "QVI_threads_platform.h"
#include "task_pool_intern.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

static_assert(sizeof(pthread_mutex_t) <= sizeof(QVI_ThreadMutex::storage) &&
                  alignof(pthread_mutex_t) <= alignof(QVI_ThreadMutex),
              "QVI_ThreadMutex storage is too small for pthread_mutex_t");
static_assert(sizeof(pthread_rwlock_t) <= sizeof(QVI_ThreadRWMutex::storage) &&
                  alignof(pthread_rwlock_t) <= alignof(QVI_ThreadRWMutex),
              "QVI_ThreadRWMutex storage is too small for pthread_rwlock_t");

QVI_ThreadsPlatform qvi_threads_platform = {pthread_create, MEM_set_lock_callbacks, 1};

struct QVI_ThreadSlot {
  QVI_ThreadSlot *next, *prev;
  QVI_ThreadFunc do_thread;
  void *callerdata;
  QVI_TaskJob job; /* runs on a worker of the task pool */
  /* 1 while free; 0 from the start of a job until it is joined. Only the owner of the list
   * reads or writes it, so it needs no synchronisation. */
  int avail;
  int _pad;
};

static pthread_t qvi_main_thread;
static bool qvi_main_thread_known = false;

/* Live thread lists; the allocator is serialised exactly while this is above 0. Lists are
 * also made and ended by worker threads (a background job starting its own workers), so
 * the count and the callback change go together under qvi_levels_mutex. */
static int qvi_thread_levels = 0;
static pthread_mutex_t qvi_levels_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t qvi_malloc_mutex = PTHREAD_MUTEX_INITIALIZER;

static pthread_mutex_t qvi_global_locks[] = {
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER,
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER,
};
static_assert(sizeof(qvi_global_locks) / sizeof(qvi_global_locks[0]) == QVI_LOCK_OPENGL + 1,
              "one global mutex per QVI_LockType");

static void qvi_malloc_lock(void)
{
  pthread_mutex_lock(&qvi_malloc_mutex);
}

static void qvi_malloc_unlock(void)
{
  pthread_mutex_unlock(&qvi_malloc_mutex);
}

void qvi_thread_levels_add(int delta)
{
  pthread_mutex_lock(&qvi_levels_mutex);
  if (delta > 0 && qvi_thread_levels == 0) {
    qvi_threads_platform.set_lock_callbacks(qvi_malloc_lock, qvi_malloc_unlock);
  }
  qvi_thread_levels += delta;
  if (delta < 0 && qvi_thread_levels == 0) {
    qvi_threads_platform.set_lock_callbacks(nullptr, nullptr);
  }
  pthread_mutex_unlock(&qvi_levels_mutex);
}

void QVI_threads_api_init(void)
{
  qvi_main_thread = pthread_self();
  qvi_main_thread_known = true;
}

int QVI_thread_is_main(void)
{
  return qvi_main_thread_known && pthread_equal(qvi_main_thread, pthread_self()) ? 1 : 0;
}

/* ------------------------------------------------------------------------------------------ */
/* Thread lists */

static void qvi_slot_join(QVI_ThreadSlot *slot)
{
  qvi_task_job_join(&slot->job);
  slot->callerdata = nullptr;
  slot->avail = 1;
}

void QVI_threads_init(ListBase *list, QVI_ThreadFunc func, int count)
{
  if (list == nullptr || count <= 0) {
    return;
  }
  if (count > QVI_MAX_THREADS) {
    count = QVI_MAX_THREADS;
  }
  list->first = list->last = nullptr;
  for (int i = 0; i < count; i++) {
    QVI_ThreadSlot *slot = MEM_calloc_struct<QVI_ThreadSlot>("threadslot");
    if (slot == nullptr) {
      QVI_error_print(nullptr, ENOMEM, "ERROR: could not allocate thread slot %d of %d\n", i,
                      count);
      break;
    }
    slot->do_thread = func;
    slot->avail = 1;
    QVI_list_push_back(list, slot);
  }
  /* Only a list that holds slots is ended by QVI_threads_end, so only such a list counts. */
  if (list->first != nullptr) {
    qvi_thread_levels_add(1);
  }
}

void QVI_threads_foreign_begin(void)
{
  /* Once per process; a caller that comes while the first is still here returns only once the
   * lock is on, so its thread never starts ahead of it. */
  static const bool begun = (qvi_thread_levels_add(1), true);
  (void)begun;
}

void QVI_threads_foreign_run_begin(void)
{
  qvi_thread_levels_add(1);
}

void QVI_threads_foreign_run_end(void)
{
  qvi_thread_levels_add(-1);
}

int QVI_threads_insert(ListBase *list, void *data)
{
  if (list == nullptr) {
    return 0;
  }
  int index = 0;
  for (QVI_ThreadSlot *slot = static_cast<QVI_ThreadSlot *>(list->first); slot;
       slot = slot->next, index++) {
    if (!slot->avail) {
      continue;
    }
    slot->avail = 0;
    slot->callerdata = data;
    slot->job.func = slot->do_thread;
    slot->job.data = data;
    const int error = qvi_task_job_start(&slot->job);
    if (error != 0) {
      /* No thread to join: the slot must not stay taken. */
      slot->avail = 1;
      slot->callerdata = nullptr;
      QVI_error_print(nullptr, error, "ERROR: could not start thread in slot %d (error %d)\n",
                      index, error);
      return 0;
    }
    return 1;
  }
  QVI_error_print(nullptr, 0, "ERROR: could not insert thread slot\n");
  return 0;
}

int QVI_threads_available_count(ListBase *list)
{
  if (list == nullptr) {
    return 0;
  }
  int count = 0;
  for (QVI_ThreadSlot *slot = static_cast<QVI_ThreadSlot *>(list->first); slot; slot = slot->next) {
    count += slot->avail ? 1 : 0;
  }
  return count;
}

int QVI_threads_available_index(ListBase *list)
{
  if (list == nullptr) {
    return 0;
  }
  int index = 0;
  for (QVI_ThreadSlot *slot = static_cast<QVI_ThreadSlot *>(list->first); slot;
       slot = slot->next, index++) {
    if (slot->avail) {
      return index;
    }
  }
  return 0;
}

void QVI_threads_remove(ListBase *list, void *data)
{
  if (list == nullptr) {
    return;
  }
  for (QVI_ThreadSlot *slot = static_cast<QVI_ThreadSlot *>(list->first); slot; slot = slot->next) {
    /* A free slot holds null data and has no thread to join: joining it again (or a handle
     * that never started) is undefined, so removing null must skip it. */
    if (slot->callerdata == data && !slot->avail) {
      qvi_slot_join(slot);
    }
  }
}

void QVI_threads_remove_all(ListBase *list)
{
  if (list == nullptr) {
    return;
  }
  for (QVI_ThreadSlot *slot = static_cast<QVI_ThreadSlot *>(list->first); slot; slot = slot->next) {
    if (!slot->avail) {
      qvi_slot_join(slot);
    }
  }
}

void QVI_threads_end(ListBase *list)
{
  if (list == nullptr || list->first == nullptr) {
    return;
  }
  QVI_threads_remove_all(list);
  QVI_list_free_links(list);
  qvi_thread_levels_add(-1);
}

/* The processors the calling thread may run on; -1 when the system will not say. */
static long qvi_affinity_cpu_count()
{
  /* The kernel refuses a mask smaller than its own processor count: grow until it fits. */
  for (size_t cpus = CPU_SETSIZE; cpus <= (size_t(1) << 20); cpus *= 2) {
    const size_t size = CPU_ALLOC_SIZE(cpus);
    cpu_set_t *set = static_cast<cpu_set_t *>(MEM_alloc_block_zeroed(size, "cpu affinity"));
    if (set == nullptr) {
      return -1;
    }
    const int result = sched_getaffinity(0, size, set);
    const int error = errno;
    const long count = result == 0 ? CPU_COUNT_S(size, set) : -1;
    MEM_free_block(set);
    if (result == 0 || error != EINVAL) {
      return count;
    }
  }
  return -1;
}

int QVI_threads_cpu_count(void)
{
  /* taskset and container CPU sets narrow what is online to what this process may use. */
  long count = qvi_affinity_cpu_count();
  if (count < 1) {
    count = sysconf(_SC_NPROCESSORS_ONLN);
  }
  if (count < 1) {
    return 1;
  }
  return count > QVI_MAX_THREADS ? QVI_MAX_THREADS : int(count);
}

/* ------------------------------------------------------------------------------------------ */
/* Global locks and wrappers */

void QVI_threads_lock_global(QVI_LockType type)
{
  if (type >= QVI_LOCK_IMAGE && type <= QVI_LOCK_OPENGL) {
    pthread_mutex_lock(&qvi_global_locks[type]);
  }
}

void QVI_threads_unlock_global(QVI_LockType type)
{
  if (type >= QVI_LOCK_IMAGE && type <= QVI_LOCK_OPENGL) {
    pthread_mutex_unlock(&qvi_global_locks[type]);
  }
}

static pthread_mutex_t *qvi_mutex(QVI_ThreadMutex *mutex)
{
  return std::launder(reinterpret_cast<pthread_mutex_t *>(mutex->storage));
}

static pthread_rwlock_t *qvi_rwlock(QVI_ThreadRWMutex *mutex)
{
  return std::launder(reinterpret_cast<pthread_rwlock_t *>(mutex->storage));
}

void QVI_mutex_init(QVI_ThreadMutex *mutex)
{
  pthread_mutex_init(new (mutex->storage) pthread_mutex_t, nullptr);
}

void QVI_mutex_lock(QVI_ThreadMutex *mutex)
{
  pthread_mutex_lock(qvi_mutex(mutex));
}

void QVI_mutex_unlock(QVI_ThreadMutex *mutex)
{
  pthread_mutex_unlock(qvi_mutex(mutex));
}

void QVI_mutex_end(QVI_ThreadMutex *mutex)
{
  pthread_mutex_destroy(qvi_mutex(mutex));
}

void QVI_rw_mutex_init(QVI_ThreadRWMutex *mutex)
{
  pthread_rwlock_init(new (mutex->storage) pthread_rwlock_t, nullptr);
}

void QVI_rw_mutex_lock(QVI_ThreadRWMutex *mutex, int mode)
{
  if (mode == QVI_RW_READ) {
    pthread_rwlock_rdlock(qvi_rwlock(mutex));
  } else {
    pthread_rwlock_wrlock(qvi_rwlock(mutex));
  }
}

void QVI_rw_mutex_unlock(QVI_ThreadRWMutex *mutex)
{
  pthread_rwlock_unlock(qvi_rwlock(mutex));
}

void QVI_rw_mutex_end(QVI_ThreadRWMutex *mutex)
{
  pthread_rwlock_destroy(qvi_rwlock(mutex));
}

/* ------------------------------------------------------------------------------------------ */
/* Worker pool
 *
 * Slot i of the pool's list runs the job whose busy flag is busy[i]. Queuing a job:
 *  1. take the first free slot when there is one;
 *  2. otherwise sleep, then look for the lowest busy flag that is clear: that job has
 *     returned, so join its thread, which frees exactly that slot; repeat until found;
 *  3. set the flag and start the job, which QVI_threads_insert puts into that same slot,
 *     since every slot before it is taken.
 * The running job clears its own flag when it returns; it is the only cross-thread write,
 * hence atomic flags. */

struct QVI_WorkerPool {
  ListBase threadbase;
  QVI_ThreadFunc work_fnct;
  std::atomic<unsigned char> busy[QVI_MAX_THREADS];
  int total;
  int sleep_time;
};

struct QVI_WorkItem {
  QVI_WorkerPool *pool;
  void *data;
  int index;
  int _pad;
};

static void *qvi_worker_run(void *arg)
{
  QVI_WorkItem *item = static_cast<QVI_WorkItem *>(arg);
  QVI_WorkerPool *pool = item->pool;
  const int index = item->index;
  void *result = pool->work_fnct(item->data);
  MEM_free_block(item);
  pool->busy[index].store(0, std::memory_order_release);
  return result;
}

QVI_WorkerPool *QVI_worker_create(QVI_ThreadFunc func, int count, int sleep_ms)
{
  void *memory = MEM_alloc_block_zeroed(sizeof(QVI_WorkerPool), "threadedworker");
  if (memory == nullptr) {
    return nullptr;
  }
  QVI_WorkerPool *pool = new (memory) QVI_WorkerPool();
  pool->total = count < 1 ? 1 : (count > QVI_MAX_THREADS ? QVI_MAX_THREADS : count);
  pool->sleep_time = sleep_ms < 0 ? 0 : sleep_ms;
  pool->work_fnct = func;
  QVI_threads_init(&pool->threadbase, qvi_worker_run, pool->total);
  /* Slots can be fewer than asked for when memory ran out; the busy flags follow them. */
  pool->total = QVI_list_count(&pool->threadbase);
  if (pool->total == 0) {
    pool->~QVI_WorkerPool();
    MEM_free_block(pool);
    return nullptr;
  }
  return pool;
}

static int qvi_worker_wait_for_slot(QVI_WorkerPool *pool)
{
  for (;;) {
    QVI_sleep_ms(pool->sleep_time);
    QVI_ThreadSlot *slot = static_cast<QVI_ThreadSlot *>(pool->threadbase.first);
    for (int index = 0; index < pool->total && slot; index++, slot = slot->next) {
      if (pool->busy[index].load(std::memory_order_acquire) != 0) {
        continue;
      }
      /* The job has returned but its thread is not joined yet. */
      if (!slot->avail) {
        qvi_slot_join(slot);
      }
      return index;
    }
  }
}

int QVI_worker_insert(QVI_WorkerPool *pool, void *data)
{
  if (pool == nullptr) {
    return 0;
  }
  QVI_WorkItem *item = MEM_calloc_struct<QVI_WorkItem>("workparam");
  if (item == nullptr) {
    QVI_error_print(nullptr, ENOMEM, "ERROR: could not allocate work item\n");
    return 0;
  }
  const int index = QVI_threads_available_count(&pool->threadbase) > 0
                        ? QVI_threads_available_index(&pool->threadbase)
                        : qvi_worker_wait_for_slot(pool);
  pool->busy[index].store(1, std::memory_order_relaxed);
  item->pool = pool;
  item->data = data;
  item->index = index;
  if (!QVI_threads_insert(&pool->threadbase, item)) {
    pool->busy[index].store(0, std::memory_order_relaxed);
    MEM_free_block(item);
    return 0;
  }
  return 1;
}

void QVI_worker_wait_all(QVI_WorkerPool *pool)
{
  if (pool != nullptr) {
    QVI_threads_remove_all(&pool->threadbase);
  }
}

void QVI_worker_destroy(QVI_WorkerPool *pool)
{
  if (pool == nullptr) {
    return;
  }
  QVI_worker_wait_all(pool);
  QVI_threads_end(&pool->threadbase);
  pool->~QVI_WorkerPool();
  MEM_free_block(pool);
}

/* ------------------------------------------------------------------------------------------ */
/* Time */

double QVI_time_now_seconds(void)
{
  /* The monotonic clock never jumps with wall-clock changes and never wraps. */
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void QVI_sleep_ms(int ms)
{
  if (ms <= 0) {
    return;
  }
  timespec left;
  left.tv_sec = ms / 1000;
  left.tv_nsec = long(ms % 1000) * 1000000L;
  /* A signal cuts the sleep short; keep sleeping for what is left. */
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
