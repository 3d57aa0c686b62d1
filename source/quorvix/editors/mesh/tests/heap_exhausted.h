/* Under an address-space limit, the whole heap taken: the free blocks of 64 KB and more, then
 * every small one, so that even the record of one element is refused. Given back when it goes. */
#pragma once

#include "qv_test_address_space_limit.h"

#include <cstdlib>

class HeapExhausted
{
public:
  HeapExhausted()
  {
    rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) {
      return;
    }
    for (size_t size = 32 * 1024; size >= sizeof(void *); size /= 2) {
      for (void *p; (p = malloc(size)) != nullptr;) {
        *(void **)p = first_;
        first_ = p;
      }
    }
  }
  ~HeapExhausted()
  {
    while (first_) {
      void *next = *(void **)first_;
      free(first_);
      first_ = next;
    }
  }
  HeapExhausted(const HeapExhausted &) = delete;
  HeapExhausted &operator=(const HeapExhausted &) = delete;

private:
  qv_test::HeapTaken large_;
  void *first_ = nullptr;
};
