/* Result pixel buffers, kept across parts while a part loop runs. */

#include "result_buffers.h"

#include "MEM_huge_pages.h"
#include "parallel_ranges.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

/* More than the passes of the parts that run at once ever hold. */
constexpr size_t kept_most = 1024;
/* Buffers from this size on (a whole image's) are mapped. */
constexpr size_t mapped_least = size_t(1) << 20;

struct KeptBuffers {
  std::mutex lock;
  std::vector<void *> blocks;
  int depth = 0;
};

KeptBuffers &kept()
{
  static KeptBuffers k;
  return k;
}

/* A kept block of exactly len bytes (as the allocator rounds them), or null. */
void *kept_take(size_t len)
{
  const size_t rounded = (len + 3) & ~size_t(3);
  KeptBuffers &k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  for (size_t i = k.blocks.size(); i-- > 0;) {
    if (MEM_block_length(k.blocks[i]) == rounded) {
      void *block = k.blocks[i];
      k.blocks[i] = k.blocks.back();
      k.blocks.pop_back();
      return block;
    }
  }
  return nullptr;
}

}  // namespace

void *render_scratch_new(size_t bytes, const char *tag, bool zeroed)
{
  void *block = kept_take(bytes);
  if (block) {
    if (zeroed) {
      std::memset(block, 0, bytes);
    }
    return block;
  }
  return zeroed ? MEM_alloc_block_zeroed(bytes, tag) : MEM_alloc_block(bytes, tag);
}

/* A whole image's depth pass is 8 MB at 1920 x 1080: its fill (and the page faults under it) on
 * one thread held the part threads back by some 7 ms. */
static void buffer_fill(float *rect, size_t floats, float initial, int threads)
{
  render_parallel_ranges(threads, floats, size_t(1) << 18, [&](size_t begin, size_t end) {
    std::fill(rect + begin, rect + end, initial);
  });
}

float *render_buffer_new(size_t floats, const char *tag, float initial, int threads)
{
  const size_t len = floats * sizeof(float);
  float *rect = static_cast<float *>(kept_take(len));
  if (rect) {
    buffer_fill(rect, floats, initial, threads);
    return rect;
  }
  if (len < mapped_least) {
    /* A part's: from the heap, whose freed memory the next parts take again, instead of a
     * mapping whose pages every part faults in anew while the others wait on the mapping. */
    if (initial == 0.0f) {
      return static_cast<float *>(MEM_alloc_block_zeroed(len, tag));
    }
    rect = static_cast<float *>(MEM_alloc_block(len, tag));
    if (rect) {
      std::fill(rect, rect + floats, initial);
    }
    return rect;
  }
  rect = static_cast<float *>(MEM_alloc_block_mapped(len, tag));
  /* A whole image's buffers: every page is written once by the parts' merges. */
  MEM_pages_advise_huge(rect, len);
  if (rect && initial != 0.0f) {
    buffer_fill(rect, floats, initial, threads);
  }
  return rect;
}

void render_buffer_free(void *block)
{
  if (!block) {
    return;
  }
  {
    KeptBuffers &k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.depth > 0 && k.blocks.size() < kept_most) {
      k.blocks.push_back(block);
      return;
    }
  }
  MEM_free_block(block);
}

void render_buffers_keep_begin()
{
  KeptBuffers &k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  k.depth++;
}

void render_buffers_keep_end()
{
  std::vector<void *> release;
  {
    KeptBuffers &k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.depth > 0 && --k.depth == 0) {
      release.swap(k.blocks);
    }
  }
  for (void *block : release) {
    MEM_free_block(block);
  }
}
