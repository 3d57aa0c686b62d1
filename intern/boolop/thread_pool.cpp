#include "BOP_ThreadPool.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <sched.h>

/* A call's ranges are handed out through one counter. The caller queues a ticket for each
 * helper it could use; a worker that takes a ticket joins in until the counter runs out.
 * The caller, done with the counter, takes back the tickets nobody took and waits only for
 * the helpers still running, so it never waits on a thread that has not started its part. */

namespace {

/* Waits for done() a little while, yielding, before the caller sleeps on it instead: what
 * it waits for mostly comes sooner than a wake-up would. */
template<typename Done> void look_a_while(const Done &done)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  for (int i = 0; !done(); i++) {
    std::this_thread::yield();
    if (i % 16 == 15 && std::chrono::steady_clock::now() > until) {
      return;
    }
  }
}

struct Job {
  const std::function<void(size_t, size_t)> *body;
  size_t count, grain;
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  /* tickets taken and not yet done: changed under lock, looked at without it too */
  std::atomic<int> running{0};
  std::exception_ptr error;

  void work()
  {
    for (;;) {
      const size_t begin = next.fetch_add(grain);
      if (begin >= count) {
        return;
      }
      try {
        (*body)(begin, std::min(count, begin + grain));
      }
      catch (...) {
        std::lock_guard<std::mutex> g(lock);
        if (!error) {
          error = std::current_exception();
        }
      }
    }
  }
};

class Pool {
public:
  /* Queues helpers tickets for job, starting threads up to that many. */
  void offer(Job &job, int helpers)
  {
    {
      std::lock_guard<std::mutex> g(m_lock);
      for (; m_started < helpers; m_started++) {
        try {
          std::thread([this] { serve(); }).detach();
        }
        catch (const std::system_error &) {
          /* no more threads to be had: the caller does more itself */
          break;
        }
      }
      helpers = std::min(helpers, m_started);
      for (int i = 0; i < helpers; i++) {
        m_tickets.push_back(&job);
      }
      m_queued.store(m_tickets.size(), std::memory_order_relaxed);
    }
    if (helpers == 1) {
      m_wake.notify_one();
    }
    else {
      m_wake.notify_all();
    }
  }

  /* Takes back the job's tickets still queued. */
  void withdraw(Job &job)
  {
    std::lock_guard<std::mutex> g(m_lock);
    std::erase(m_tickets, &job);
    m_queued.store(m_tickets.size(), std::memory_order_relaxed);
  }

private:
  void serve()
  {
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
      if (m_tickets.empty()) {
        g.unlock();
        awaitTickets();
        g.lock();
      }
      m_wake.wait(g, [this] { return !m_tickets.empty(); });
      Job *job = m_tickets.front();
      m_tickets.pop_front();
      m_queued.store(m_tickets.size(), std::memory_order_relaxed);
      {
        std::lock_guard<std::mutex> j(job->lock);
        job->running++;
      }
      g.unlock();
      job->work();
      {
        std::lock_guard<std::mutex> j(job->lock);
        job->running--;
        /* notified under the lock: the caller may free the job as soon as it sees zero */
        job->finished.notify_all();
      }
      g.lock();
    }
  }

  /* An operation's calls mostly come in quick succession (a tree's runs of insertions): a
   * helper looks for the next one a little while before it sleeps, as waking it costs
   * about as much as a run. It yields as it looks, so a busy core's other threads go on. */
  void awaitTickets() const
  {
    look_a_while([this] { return m_queued.load(std::memory_order_relaxed) != 0; });
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<Job *> m_tickets;
  /* m_tickets.size(), for looking without the lock */
  std::atomic<size_t> m_queued{0};
  int m_started = 0;
};

/* Never destroyed: its threads wait to the end of the process, and a forked child, which
 * has none of them, must not try to join them on its way out. */
Pool &pool()
{
  static Pool *p = new Pool;
  return *p;
}

std::atomic<int> g_threadCount{0};

}  // namespace

void BOP_setThreadCount(int count)
{
  g_threadCount = std::max(0, count);
}

std::mutex &BOP_allocatorLock()
{
  static std::mutex lock;
  return lock;
}

void *BOP_lockedBlock(size_t bytes, const char *name)
{
  void *block;
  {
    std::lock_guard<std::mutex> g(BOP_allocatorLock());
    block = MEM_alloc_block(bytes, name);
  }
  if (!block) {
    throw std::bad_alloc();
  }
  return block;
}

void BOP_lockedFree(void *block)
{
  std::lock_guard<std::mutex> g(BOP_allocatorLock());
  MEM_free_block(block);
}

int BOP_threadCount()
{
  const int set = g_threadCount;
  if (set > 0) {
    return set;
  }
  /* The cores this process may run on (taskset, a container's CPU set), not all online. */
  cpu_set_t allowed;
  const int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : int(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, 8);
}

void BOP_parallelFor(size_t count, size_t grain, const std::function<void(size_t, size_t)> &body)
{
  grain = std::max<size_t>(grain, 1);
  const size_t ranges = (count + grain - 1) / grain;
  const int helpers = int(std::min<size_t>(ranges, size_t(BOP_threadCount()))) - 1;
  if (helpers <= 0) {
    for (size_t begin = 0; begin < count; begin += grain) {
      body(begin, std::min(count, begin + grain));
    }
    return;
  }
  Job job;
  job.body = &body;
  job.count = count;
  job.grain = grain;
  pool().offer(job, helpers);
  job.work();
  pool().withdraw(job);
  /* The helpers still at it are within their last range: looked for a little while before
   * sleeping, as being woken costs about as much. The lock is taken after all the same, so
   * the last helper has let go of the job before it goes. */
  look_a_while([&] { return job.running.load(std::memory_order_relaxed) == 0; });
  std::unique_lock<std::mutex> g(job.lock);
  job.finished.wait(g, [&] { return job.running == 0; });
  if (job.error) {
    std::rethrow_exception(job.error);
  }
}

void BOP_parallelInvoke(const std::function<void()> &a, const std::function<void()> &b)
{
  BOP_parallelFor(2, 1, [&](size_t begin, size_t) { begin == 0 ? a() : b(); });
}
