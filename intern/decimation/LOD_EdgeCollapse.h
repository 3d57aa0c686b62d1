/* Merging an edge's first vertex into its second: the neighbourhood it touches, the test that
 * keeps the surface manifold, and the lists of what became degenerate or changed. */
#pragma once

#include "LOD_Index.h"

class LOD_Mesh;

/* The work lists of one step; each keeps its room between steps. */
struct LOD_CollapseLists {
  LOD_IndexList degenerate_edges, degenerate_faces, degenerate_vertices;
  LOD_IndexList new_edges, changed_faces, changed_vertices;
  /* Scratch of the collapse itself. */
  LOD_IndexList zone_faces, zone_edges, zone_vertices, ring_edges, scratch;
  std::vector<uint64_t> pairs;

  LOD_CollapseLists();
  void clear();
};

class LOD_EdgeCollapse
{
public:
  /* false: refused, nothing changed. true: the mesh is merged and the lists are filled, the
   * degenerate ones sorted by descending index. */
  static bool collapse(LOD_Index e, LOD_Mesh &mesh, LOD_CollapseLists &lists);
  /* true when merging e's ends would pinch the surface: more neighbours shared by the two ends
   * than a manifold interior (2) or border (1) edge has. An empty list is refused. */
  static bool topology_test(const LOD_Mesh &mesh, const LOD_IndexList &edges, LOD_Index e,
                            std::vector<uint64_t> &scratch);
};
