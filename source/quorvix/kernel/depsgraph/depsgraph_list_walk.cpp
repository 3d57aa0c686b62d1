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

struct ListWalker {
  std::mutex dispatch; /* held by the build whose list is walked; another walks its own */
  std::mutex lock;
  std::condition_variable wake;
  /* The process that started the thread: a forked child has none. */
  std::atomic<pid_t> started_in{0};
  unsigned generation = 0;
  /* The current walk. */
  Base *first = nullptr;
  Base *last = nullptr;
  Base **bases = nullptr;
  Object **objects = nullptr;
  unsigned char *plain = nullptr;
  int capacity = 0;
  Base *rest = nullptr; /* the first base left unwalked when the arrays filled up */
  int tail = 0;         /* entries at the arrays' end, written by the walk from the last base */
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

/* The kind of an end entry's object is told this many entries after it joined the arrays, its
 * lines loaded in between: the loads overlap the walk's next steps rather than hold them up. */
constexpr int kind_lag = 8;

/* Writes entry at of the arrays; for an entry of the end, starts loading the lines its object's
 * kind is read from. */
void put(ListWalker &w, int at, Base *base, bool of_end)
{
  Object *ob = base->object;
  w.bases[at] = base;
  w.objects[at] = ob;
  if (!w.plain) {
    return;
  }
  if (of_end && ob) {
    __builtin_prefetch(&ob->type);
    __builtin_prefetch(&ob->parent);
    __builtin_prefetch(&ob->data);
    __builtin_prefetch(&ob->particlesystem);
  } else {
    w.plain[at] = 0;
  }
}

/* The kind of the object of the end's entry at, read here, off the build's thread: the build
 * of the front keeps pace with the walk and reads its objects itself, but the end is built
 * after the walk, and a plain object's build then loads none of the object's lines but the one
 * its constraint hook reads. */
void tell_kind(ListWalker &w, int at)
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
void walk(ListWalker &w)
{
  const int capacity = w.capacity;
  const bool kinds = w.plain != nullptr;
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
    put(w, count, base, false);
    base = base->next;
    count++;
    if (count % publish_step == 0) {
      w.published.store(count, std::memory_order_release);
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
  /* The kinds not told yet: the last entries of the end, the met base among them. */
  for (int told = tail > kind_lag + 1 ? tail - kind_lag - 1 : 0; kinds && told < tail; told++) {
    tell_kind(w, capacity - 1 - told);
  }
  w.rest = base;
  w.tail = tail;
  w.published.store(count, std::memory_order_release);
  w.ended.store(1, std::memory_order_release);
}

void walker_main(ListWalker *w)
{
  unsigned seen = 0;
  std::unique_lock<std::mutex> guard(w->lock);
  for (;;) {
    w->wake.wait(guard, [&] { return w->generation != seen; });
    seen = w->generation;
    guard.unlock();
    walk(*w);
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
  return expected_bases >= list_walk_min_bases && QVI_threads_cpu_count() > 1;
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
    w.first = first;
    w.last = last;
    w.bases = bases;
    w.objects = objects;
    w.plain = plain;
    w.capacity = capacity;
    w.rest = nullptr;
    w.tail = 0;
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
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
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
  Base *rest = w.rest;
  *r_tail = w.tail;
  w.dispatch.unlock();
  return rest;
}
