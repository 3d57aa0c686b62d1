/* The walk of a long base list on a thread kept for it.
 *
 * The bases of a large scene lie anywhere in memory and each one's link to the next is known
 * only once it has loaded: a chain of cache misses. Walked on the building thread, the chain
 * waits behind the build's own loads of the objects; on a thread of its own it runs at the
 * memory's latency while the build reads what it has published. It walks from both ends at
 * once, two chains of misses in flight instead of one, until they meet. The thread is started
 * by the first build that wants it and then waits for the next one; it only reads the list and,
 * of the objects of its end, the fields that tell whether their build reads relations of their
 * own, which the build writes to none. */

#include "depsgraph_intern.h"

#include "QVI_cpu.h"
#include "QVI_threads.h"

#include "scene_types.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace
{

/* One walk: the list, the arrays it fills, and what it leaves. */
struct WalkJob {
  Base *first = nullptr;
  Base *last = nullptr;
  Base **bases = nullptr;
  Object **objects = nullptr;
  unsigned char *plain = nullptr;
  int capacity = 0;
  bool front_kinds = false; /* the front's kinds told too (a walk on the building thread) */
  std::atomic<int> *published = nullptr;
  Base *rest = nullptr; /* the first base left unwalked when the arrays filled up */
  int count = 0;        /* entries of the front */
  int tail = 0;         /* entries at the arrays' end, written by the walk from the last base */
};

WalkJob job_of(Base *first, Base *last, Base **bases, Object **objects, unsigned char *plain,
               int capacity)
{
  WalkJob job;
  job.first = first;
  job.last = last;
  job.bases = bases;
  job.objects = objects;
  job.plain = plain;
  job.capacity = capacity;
  return job;
}

struct ListWalker {
  std::mutex dispatch; /* held by the build whose list is walked; another walks its own */
  std::mutex lock;
  std::condition_variable wake;
  /* The process that started the thread: a forked child has none. */
  std::atomic<pid_t> started_in{0};
  unsigned generation = 0;
  WalkJob job; /* the current walk */
  std::atomic<int> published{0};
  std::atomic<int> ended{0};
};

/* Never destroyed: its thread waits on it until the process ends. */
std::atomic<ListWalker *> current_walker{nullptr};

/* The walker of the walk under way. */
ListWalker &walker()
{
  return *current_walker.load(std::memory_order_acquire);
}

/* The walker of this process; a forked child leaves its parent's (whose locks another thread
 * may have held at the fork) and makes its own. */
ListWalker &walker_of_this_process()
{
  ListWalker *w = current_walker.load(std::memory_order_acquire);
  while (!w || (w->started_in.load() && w->started_in.load() != getpid())) {
    ListWalker *made = new ListWalker;
    if (current_walker.compare_exchange_strong(w, made, std::memory_order_acq_rel)) {
      return *made;
    }
    delete made;
  }
  return *w;
}

/* Published in steps, so that the build's reads of the arrays do not chase each entry as it is
 * written. */
constexpr int publish_step = 32;

/* The kind of an entry's object is told this many entries after it joined the arrays, its
 * lines loaded in between: the loads overlap the walk's next steps rather than hold them up. */
constexpr int kind_lag = 8;

/* Writes entry at of the arrays; for an entry whose kind is told, starts loading the lines its
 * object's kind is read from. */
void put(WalkJob &w, int at, Base *base, bool told)
{
  Object *ob = base->object;
  w.bases[at] = base;
  w.objects[at] = ob;
  if (!w.plain) {
    return;
  }
  if (told && ob) {
    __builtin_prefetch(&ob->type);
    __builtin_prefetch(&ob->parent);
    __builtin_prefetch(&ob->data);
    __builtin_prefetch(&ob->particlesystem);
  } else {
    w.plain[at] = 0;
  }
}

/* The kind of the object of entry at, read during the walk: the end is built after the walk
 * aside, and a plain object's build then loads none of the object's lines but the one its
 * constraint hook reads. The build of the front keeps pace with a walk aside and reads its
 * objects itself; after a walk on the building thread it is built from the arrays too. */
void tell_kind(WalkJob &w, int at)
{
  const Object *ob = w.objects[at];
  w.plain[at] = ob && qke_dag_object_is_plain(ob);
}

/* The list from first, in order, into the arrays' front; from last backwards into their end
 * (the last base in the last entry). The walk from the end goes on only over links it has
 * checked: a base's prev is taken only when that base's next leads back, so the bases behind
 * back, back included, are the list's true end whenever back is in the list at all. The two
 * walks meet when the front reaches back: the list is then the front and the end. When they
 * never meet (a list whose last record is not its end), the front walks to the null that ends
 * the list and the end is dropped. */
void walk(WalkJob &w)
{
  const int capacity = w.capacity;
  const bool kinds = w.plain != nullptr;
  const bool front_kinds = kinds && w.front_kinds;
  int count = 0;
  int tail = 0;
  Base *base = w.first;
  Base *back = (w.last && !w.last->next) ? w.last : nullptr;
  bool met = false;
  while (base && count + tail + 1 < capacity) {
    if (base == back) {
      met = true;
      break;
    }
    put(w, count, base, front_kinds);
    base = base->next;
    count++;
    if (front_kinds && count > kind_lag) {
      tell_kind(w, count - 1 - kind_lag);
    }
    if (w.published && count % publish_step == 0) {
      w.published->store(count, std::memory_order_release);
    }
    if (!back || base == back) {
      continue;
    }
    Base *prev = back->prev;
    if (prev && prev->next == back) {
      put(w, capacity - 1 - tail, back, true);
      tail++;
      if (kinds && tail > kind_lag) {
        tell_kind(w, capacity - tail + kind_lag);
      }
      back = prev;
    }
  }
  if (met) {
    put(w, capacity - 1 - tail, back, true);
    tail++;
    base = nullptr;
  } else {
    tail = 0;
  }
  /* The kinds not told yet: the last entries of the front and of the end, the met base among
   * them. */
  for (int told = count > kind_lag ? count - kind_lag : 0; front_kinds && told < count; told++) {
    tell_kind(w, told);
  }
  for (int told = tail > kind_lag + 1 ? tail - kind_lag - 1 : 0; kinds && told < tail; told++) {
    tell_kind(w, capacity - 1 - told);
  }
  w.rest = base;
  w.count = count;
  w.tail = tail;
}

void walker_main(ListWalker *w)
{
  unsigned seen = 0;
  std::unique_lock<std::mutex> guard(w->lock);
  for (;;) {
    w->wake.wait(guard, [&] { return w->generation != seen; });
    seen = w->generation;
    guard.unlock();
    walk(w->job);
    w->published.store(w->job.count, std::memory_order_release);
    w->ended.store(1, std::memory_order_release);
    guard.lock();
  }
}

int list_walk_min_bases = 16384;

} // namespace

void qke_dag_set_list_walk_min_bases(int count)
{
  list_walk_min_bases = count;
}

/* Pinned to one processor, the walker would only take turns with the build there. Asked at every
 * long build, as the pinning can change. */
bool qke_dag_list_walk_pays(int expected_bases)
{
  return qke_dag_list_walk_long(expected_bases) && QVI_threads_cpu_count() > 1;
}

bool qke_dag_list_walk_long(int expected_bases)
{
  return expected_bases >= list_walk_min_bases;
}

bool qke_dag_list_walk_begin(Base *first, Base *last, Base **bases, Object **objects,
                             unsigned char *plain, int capacity)
{
  if (!first || capacity < 2) {
    return false;
  }
  ListWalker &w = walker_of_this_process();
  if (!w.dispatch.try_lock()) {
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(w.lock);
    if (!w.started_in) {
      try {
        std::thread(walker_main, &w).detach();
        w.started_in = getpid();
      }
      catch (const std::system_error &) {
        w.dispatch.unlock();
        return false;
      }
    }
    w.job = job_of(first, last, bases, objects, plain, capacity);
    w.job.published = &w.published;
    w.published.store(0, std::memory_order_relaxed);
    w.ended.store(0, std::memory_order_relaxed);
    w.generation++;
  }
  w.wake.notify_one();
  return true;
}

int qke_dag_list_walk_wait(int have, bool *r_ended)
{
  ListWalker &w = walker();
  for (int spins = 0;; spins++) {
    /* The count read after the end is seen is the final one. */
    const bool ended = w.ended.load(std::memory_order_acquire) != 0;
    const int count = w.published.load(std::memory_order_acquire);
    if (count > have || ended) {
      *r_ended = ended;
      return count;
    }
    if (spins < 256) {
      QVI_cpu_pause();
    } else {
      std::this_thread::yield();
    }
  }
}

Base *qke_dag_list_walk_end(int *r_tail)
{
  ListWalker &w = walker();
  bool ended = false;
  while (!ended) {
    qke_dag_list_walk_wait(INT_MAX, &ended);
  }
  Base *rest = w.job.rest;
  *r_tail = w.job.tail;
  w.dispatch.unlock();
  return rest;
}

Base *qke_dag_list_walk_here(Base *first, Base *last, Base **bases, Object **objects,
                             unsigned char *plain, int capacity, int *r_front, int *r_tail)
{
  *r_front = *r_tail = 0;
  if (!first || capacity < 2) {
    return first;
  }
  WalkJob job = job_of(first, last, bases, objects, plain, capacity);
  job.front_kinds = true;
  walk(job);
  *r_front = job.count;
  *r_tail = job.tail;
  return job.rest;
}
