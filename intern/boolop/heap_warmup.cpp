#include "BOP_HeapWarmup.h"
#include "BOP_ThreadPool.h"
#include "MEM_guardedalloc.h"
#include "MEM_populate.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace {

/* below this the faults cost less than a thread's start */
constexpr size_t LEAST = size_t(1) << 20;
/* under the guarded allocator's mapping threshold, so each piece is the heap's own */
constexpr size_t PIECE = size_t(24) << 20;
constexpr size_t MOST = BOP_HeapWarmup::PIECES * PIECE;

}  // namespace

BOP_HeapWarmup::BOP_HeapWarmup(size_t bytes)
{
  size_t len = std::min(bytes, MOST);
  if (len < LEAST) {
    return;
  }
  /* Freed at once: the guarded allocator has the heap keep what is freed rather than give
   * it back, and these pages are handed out next. Populating changes no byte, so it may go
   * on while the operation already uses them. */
  void *blocks[PIECES];
  size_t count = 0;
  {
    /* made on the operation's threads too, beside the trees' node blocks */
    std::lock_guard<std::mutex> guard(BOP_allocatorLock());
    for (; len > 0 && count < PIECES; count++) {
      const size_t piece = std::min(len, PIECE);
      blocks[count] = MEM_alloc_block(piece, "BOP_HeapWarmup");
      if (!blocks[count]) {
        break;
      }
      m_pieces[count][0] = reinterpret_cast<uintptr_t>(blocks[count]);
      m_pieces[count][1] = m_pieces[count][0] + piece;
      len -= piece;
    }
    for (size_t i = 0; i < count; i++) {
      MEM_free_block(blocks[i]);
    }
  }
  m_count = count;
  if (count == 0) {
    return;
  }
  if (BOP_threadCount() > 1) {
    try {
      m_thread = std::thread([this] { populate(); });
      return;
    }
    catch (const std::system_error &) {
    }
  }
  /* still cheaper in one call than page by page */
  populate();
}

void BOP_HeapWarmup::populate() const
{
  for (size_t i = 0; i < m_count; i++) {
    MEM_pages_populate(reinterpret_cast<const void *>(m_pieces[i][0]),
                       size_t(m_pieces[i][1] - m_pieces[i][0]));
  }
}

BOP_HeapWarmup::~BOP_HeapWarmup()
{
  if (m_thread.joinable()) {
    m_thread.join();
  }
}
