/* Grid records of a multi-resolution surface: each face corner of the subdivided mesh is a
 * square grid of gridsize x gridsize points. They are built at run time by the subdivision
 * surface and handed to multires and sculpting; documents never store them. */
#pragma once

struct DMGridPoint {
  float co[3];
  float no[3];
};

static_assert(sizeof(DMGridPoint) == 24, "DMGridPoint is laid out without implicit padding");

struct DMGridNeighbours {
  int index[4]; /* neighbouring grid across each side, -1 where there is none */
  int rotation[4];
};

static_assert(sizeof(DMGridNeighbours) == 32,
              "DMGridNeighbours is laid out without implicit padding");
