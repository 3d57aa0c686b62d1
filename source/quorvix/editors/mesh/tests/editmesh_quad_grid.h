/* A grid of side x side quads as a mesh's positions and faces: vertex (x, y) at index
 * y * (side + 1) + x and at height z(x, y), the faces row by row, each wound counterclockwise
 * from its corner of least x and y. */
#pragma once

#include <array>
#include <vector>

struct QuadGrid {
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
};

template <typename Height> QuadGrid quad_grid(int side, Height z)
{
  QuadGrid grid;
  for (int y = 0; y <= side; y++) {
    for (int x = 0; x <= side; x++) {
      grid.cos.push_back({float(x), float(y), float(z(x, y))});
    }
  }
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      const int v0 = y * (side + 1) + x;
      grid.faces.push_back({v0, v0 + 1, v0 + side + 2, v0 + side + 1});
    }
  }
  return grid;
}
