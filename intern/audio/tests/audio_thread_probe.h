/* Watches the guarded allocator while a device plays: its lock callbacks see every call, and
 * the library's thread hooks say when a device thread's run is announced. A call from another
 * thread than the test's outside an announced run is one the program's allocator would take
 * with its lock off. */
#pragma once

#include "AUD_ThreadHooks.h"
#include "MEM_guardedalloc.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace aud_test
{

class ThreadProbe {
 public:
  ThreadProbe()
  {
    probe() = this;
    saved = AUD_thread_hooks;
    AUD_thread_hooks = {[] { probe()->runs++; }, [] {
                          probe()->runs--;
                          if (std::this_thread::get_id() != probe()->owner) {
                            probe()->ends_off_owner++;
                          }
                        }};
    MEM_set_lock_callbacks(lock, unlock);
  }
  ~ThreadProbe()
  {
    MEM_set_lock_callbacks(nullptr, nullptr);
    AUD_thread_hooks = saved;
    probe() = nullptr;
  }
  ThreadProbe(const ThreadProbe &) = delete;
  ThreadProbe &operator=(const ThreadProbe &) = delete;

  /* Allocator calls from a device thread while no run was announced. */
  std::atomic<int> unannounced{0};
  /* Allocator calls from a device thread inside an announced run. */
  std::atomic<int> announced{0};
  /* Runs begun and not ended. */
  std::atomic<int> runs{0};
  /* Runs ended from a thread other than the test's (the device's own). */
  std::atomic<int> ends_off_owner{0};

 private:
  static ThreadProbe *&probe()
  {
    static ThreadProbe *current = nullptr;
    return current;
  }
  static std::mutex &mutex()
  {
    static std::mutex m;
    return m;
  }
  static void lock()
  {
    mutex().lock();
    ThreadProbe *p = probe();
    if (p && std::this_thread::get_id() != p->owner) {
      (p->runs > 0 ? p->announced : p->unannounced)++;
    }
  }
  static void unlock()
  {
    mutex().unlock();
  }

  AUD_ThreadHooks saved;
  std::thread::id owner = std::this_thread::get_id();
};

} // namespace aud_test
