/*
 * Reduces the two end configurations of a segment to one, and swaps or orders its ends. Two
 * different corners give the side joining them, a corner and a side it lies on give that side, and
 * an undefined end leaves the other's value.
 */
#include "BOP_Segment.h"

#include <utility>

/* Corner k lies on sides k and k - 1 (wrapping). */
static bool vertex_on_edge(int v, int edge)
{
  return edge == v || edge == (v == 1 ? 3 : v - 1);
}

int BOP_Segment::combined() const
{
  if (isUndefined(config1)) {
    return config2;
  }
  if (isUndefined(config2)) {
    return config1;
  }
  // Corners 1 and 3 give 13, the side that wraps round; the same corner twice gives
  // BOP_SEG_INSIDE.
  if (isVertex(config1) && isVertex(config2)) {
    const int lo = config1 < config2 ? config1 : config2;
    const int hi = config1 < config2 ? config2 : config1;
    if (lo == 1 && hi == 2) {
      return 11;
    }
    if (lo == 2 && hi == 3) {
      return 12;
    }
    if (lo == 1 && hi == 3) {
      return 13;
    }
    return BOP_SEG_INSIDE;
  }
  if (isVertex(config1) && isEdge(config2)) {
    return vertex_on_edge(config1, edgeNumber(config2)) ? config2 : BOP_SEG_INSIDE;
  }
  if (isEdge(config1) && isVertex(config2)) {
    return vertex_on_edge(config2, edgeNumber(config1)) ? config1 : BOP_SEG_INSIDE;
  }
  if (isEdge(config1) && config1 == config2) {
    return config1;
  }
  return BOP_SEG_INSIDE;
}

void BOP_Segment::invert()
{
  std::swap(config1, config2);
  std::swap(vertex1, vertex2);
}

void BOP_Segment::order()
{
  // Compared as unsigned, negative values count as the largest and so come first.
  if (unsigned(config1) < unsigned(config2)) {
    invert();
  }
}
