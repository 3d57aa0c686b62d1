/* Where a cut runs across one face: each end is a corner (1..3), a side (11..13) or the
 * face's inside (20); 0 is no end. */
#pragma once

#include "BOP_Face.h"

inline constexpr int BOP_SEG_UNDEFINED = 0;
inline constexpr int BOP_SEG_INSIDE = 20;

struct BOP_Segment {
  int config1 = BOP_SEG_UNDEFINED, config2 = BOP_SEG_UNDEFINED;
  BOP_Index vertex1 = 0, vertex2 = 0;

  static bool isVertex(int c) { return c >= 1 && c <= 9; }
  static bool isEdge(int c) { return c >= 11 && c <= 19; }
  static bool isUndefined(int c) { return c == BOP_SEG_UNDEFINED; }
  static bool isInside(int c) { return c == BOP_SEG_INSIDE; }
  static int edgeNumber(int c) { return c - 10; }

  /* The configuration of the segment's interior. */
  int combined() const;
  void invert();
  /* Inside before sides before corners before none. */
  void order();
};
