/* Checks of what a refused edit left, for tests whose call ran in a child (where a failed
 * expectation would not reach the test): each gives the number of faults it found, each told in
 * one line on standard error. */
#pragma once

#include "editmesh_state_digest.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstdio>
#include <vector>

/* The edit mesh as `before` (its state digest) holds it. */
inline int edit_mesh_changed(EditMesh *em, const std::vector<uint32_t> &before)
{
  if (edit_mesh_state(em) == before) {
    return 0;
  }
  fprintf(stderr, "the edit mesh changed: %d vertices, %d edges, %d faces\n", em->totvert,
          em->totedge, em->totface);
  return 1;
}

/* Every edge found by its ends in the edge table: a refused edit that took back its edges but
 * not their entries leaves the table pointing at freed records. */
inline int edge_table_misses(EditMesh *em)
{
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (EM_edge_lookup(em, eed->v1, eed->v2) != eed) {
      fprintf(stderr, "an edge of the mesh is not found by its ends\n");
      return 1;
    }
  }
  return 0;
}

/* As many guarded blocks in use as `blocks`: nothing the refused edit made is left. */
inline int blocks_in_use_changed(size_t blocks)
{
  if (MEM_blocks_in_use() == blocks) {
    return 0;
  }
  fprintf(stderr, "%zu blocks before, %zu after\n", blocks, MEM_blocks_in_use());
  return 1;
}
