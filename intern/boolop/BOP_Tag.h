/* Tags shared by faces, vertices and classification results of the boolean modeller. */
#pragma once

enum BOP_TAG {
  ON = 0,
  OUT = 1,
  IN = 2,
  DISCARDED = 11,
  DEGENERATE = 12,
  COPLANAR_MATCH = 13,
  IN_OUT = 14,
  UNCLASSIFIED = 15,
  OUT_ON = 17,
  IN_ON = 18,
};
