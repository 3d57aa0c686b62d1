/* Another memory state of the same process, for results that must not depend on where records
 * lie: blocks of one size freed lowest first, highest first or shuffled, each kept from its
 * neighbours by one still in use (so that they are not merged), which hands the next records of
 * that size out at addresses in those orders. The kept blocks go with the fixture. */
#pragma once

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <random>
#include <vector>

enum class FreeOrder { LOWEST_FIRST, HIGHEST_FIRST, SHUFFLED };

inline const char *free_order_name(FreeOrder order)
{
  switch (order) {
    case FreeOrder::LOWEST_FIRST: return "lowest first";
    case FreeOrder::HIGHEST_FIRST: return "highest first";
    case FreeOrder::SHUFFLED: return "shuffled";
  }
  return "";
}

class HeapLaidOut
{
public:
  HeapLaidOut(size_t size, FreeOrder order, unsigned seed = 1, int count = 4096)
  {
    std::vector<void *> freed;
    for (int i = 0; i < count; i++) {
      freed.push_back(MEM_alloc_block_zeroed(size, "hole"));
      kept_.push_back(MEM_alloc_block_zeroed(size, "spacer"));
    }
    std::sort(freed.begin(), freed.end());
    if (order == FreeOrder::HIGHEST_FIRST) {
      std::reverse(freed.begin(), freed.end());
    }
    else if (order == FreeOrder::SHUFFLED) {
      std::shuffle(freed.begin(), freed.end(), std::mt19937(seed));
    }
    for (void *block : freed) {
      MEM_free_block(block);
    }
  }
  ~HeapLaidOut()
  {
    for (void *block : kept_) {
      MEM_free_block(block);
    }
  }
  HeapLaidOut(const HeapLaidOut &) = delete;
  HeapLaidOut &operator=(const HeapLaidOut &) = delete;

private:
  std::vector<void *> kept_;
};
