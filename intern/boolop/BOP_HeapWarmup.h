/* Fresh heap pages fault in one at a time on first touch: some 9.7k of them, tens of
 * milliseconds, in a process's first union of two 20k-face meshes. While alive, this has a
 * helper thread fault in at once, ahead of the work, about as much heap as the thread that
 * made it is going to take. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

class BOP_HeapWarmup {
public:
  /* bytes: about what the thread is going to take */
  explicit BOP_HeapWarmup(size_t bytes);
  ~BOP_HeapWarmup();
  BOP_HeapWarmup(const BOP_HeapWarmup &) = delete;
  BOP_HeapWarmup &operator=(const BOP_HeapWarmup &) = delete;

  static constexpr size_t PIECES = 4;

private:
  void populate() const;

  /* [begin, end) of each freed block */
  uintptr_t m_pieces[PIECES][2] = {};
  size_t m_count = 0;
  std::thread m_thread;
};
