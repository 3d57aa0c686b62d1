/* A list of positions for each item of a range, made side by side on the operation's threads
 * and read back afterwards in any order: what a serial loop would look up for each item
 * before it changes anything, found ahead of it. */
#pragma once

#include "BOP_ThreadPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class BOP_ParallelLists {
public:
  /* make(i, out) appends item i's list to out, for every i in [0, count); it may run on any
   * thread, so it must only read what the others share. */
  template<class Make> void build(size_t count, const Make &make)
  {
    m_count = count;
    m_blocks.assign((count + BLOCK - 1) / BLOCK, Block{});
    BOP_parallelFor(m_blocks.size(), 1, [&](size_t begin, size_t end) {
      for (size_t b = begin; b < end; b++) {
        Block &block = m_blocks[b];
        const size_t last = std::min(count, (b + 1) * BLOCK);
        for (size_t i = b * BLOCK; i < last; i++) {
          make(i, block.items);
          block.ends[i - b * BLOCK] = uint32_t(block.items.size());
        }
      }
    });
  }
  size_t size() const { return m_count; }
  std::span<const size_t> operator[](size_t i) const
  {
    const Block &block = m_blocks[i / BLOCK];
    const size_t k = i % BLOCK;
    const uint32_t begin = k == 0 ? 0 : block.ends[k - 1];
    return {block.items.data() + begin, block.ends[k] - begin};
  }

private:
  static constexpr size_t BLOCK = 128;
  struct Block {
    std::vector<size_t> items;
    uint32_t ends[BLOCK];
  };
  std::vector<Block> m_blocks;
  size_t m_count = 0;
};
