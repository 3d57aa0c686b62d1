/* The mesh an operation hands back: surviving faces with their vertices renumbered by
 * first use. */
#pragma once

#include "BOP_Plane.h"

#include "MT_Point3.h"

#include <cstdint>
#include <vector>

/* Result indices hold 24 bits; this value means none. */
inline constexpr uint32_t CSG_INDEX_MASK = 0xffffff;

struct CSG_ResultVertex {
  MT_Point3 point;
};

struct CSG_ResultFace {
  std::vector<uint32_t> vertex_index;
  BOP_Plane plane;
  int source_face;
};

struct CSG_ResultMesh {
  std::vector<CSG_ResultVertex> vertices;
  std::vector<CSG_ResultFace> faces;
};
