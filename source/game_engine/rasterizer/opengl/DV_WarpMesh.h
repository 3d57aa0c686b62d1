/* The grid of nodes that pre-distorts the dome image for a mirror or an off-centre projector,
 * read from a text block of the document: each node says where on screen a point of the dome
 * image goes and how bright it is. */
#pragma once

#include <string>
#include <vector>

struct WarpMeshNode {
  double x = 0.0, y = 0.0; /* screen position */
  double u = 0.0, v = 0.0; /* position in the dome image, 0 to 1 */
  double i = 0.0;          /* intensity; a negative one removes the cells around the node */
};

struct DV_WarpMesh {
  enum { POLAR = 1, FISHEYE = 2 };

  /* One quad of the grid, its corners in drawing order. */
  struct Cell {
    const WarpMeshNode *corners[4];
  };

  /* False with its console line when the text cannot be a grid; the grid is then empty. */
  bool Read(const std::string &text);
  /* The cells to draw; none for an unsupported mode, which prints its line. */
  std::vector<Cell> Cells() const;
  /* su, sv: the share of the warp texture that holds the dome image. */
  void DrawNodes(float su, float sv) const;

  int mode = 0;
  int columns = 0;
  int rows = 0;
  std::vector<std::vector<WarpMeshNode>> nodes;
};
