/*
 * Picks the merge technique from a debug value, where 100 means the old one, and prints the choice
 * whenever it changes.
 */
#include "BOP_MergeTechnique.h"

#include <atomic>
#include <cstdio>

static std::atomic<BOP_MergeTechnique> bop_announced{BOP_MergeTechnique::None};

BOP_MergeTechnique BOP_chooseMergeTechnique(int debugValue)
{
  const BOP_MergeTechnique t = debugValue == 100 ? BOP_MergeTechnique::Old :
                                                   BOP_MergeTechnique::New;
  // The atomic exchange lets just one of several threads switching to the same technique print it.
  if (bop_announced.exchange(t) != t) {
    std::fputs(t == BOP_MergeTechnique::Old ? "Boolean code using old merge technique.\n" :
                                              "Boolean code using new merge technique.\n",
               stdout);
    std::fflush(stdout);
  }
  return t;
}
