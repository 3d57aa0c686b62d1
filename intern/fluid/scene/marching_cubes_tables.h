/* Marching-cubes constants: corner offsets, the corner pair of each cube edge, the edge mask of
 * each case (bit n of a case is corner n below the threshold) and the triangle table. */
#pragma once

extern const short MC_TRIANGLE_TABLE[256][16];

inline constexpr int MC_CORNER_OFFSETS[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
inline constexpr int MC_EDGE_CORNERS[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

/* The 12-bit mask of cube edges whose two corners differ in that case. */
constexpr int mcEdgeMask(int cube_case)
{
  int mask = 0;
  for (int e = 0; e < 12; e++) {
    if (((cube_case >> MC_EDGE_CORNERS[e][0]) ^ (cube_case >> MC_EDGE_CORNERS[e][1])) & 1) {
      mask |= 1 << e;
    }
  }
  return mask;
}
