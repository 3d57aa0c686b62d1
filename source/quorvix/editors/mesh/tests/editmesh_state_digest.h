/* Everything of an edit mesh a refused edit must leave as it was, in list order: counts and
 * select mode, positions as bits (never compared as floats: unwritten ones may hold anything),
 * the whole selection byte with its scratch mark, seams, each edge's and face's corners by index,
 * and the selection history's length. */
#pragma once

#include "EM_editmesh.h"
#include "QVI_listbase.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint32_t> edit_mesh_state(EditMesh *em)
{
  std::vector<uint32_t> out = {uint32_t(em->totvert), uint32_t(em->totedge),
                               uint32_t(em->totface), uint32_t(em->selectmode)};
  int index = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = index++;
    uint32_t bits[3];
    std::memcpy(bits, eve->co, sizeof(bits));
    out.insert(out.end(), {bits[0], bits[1], bits[2], uint32_t(eve->select)});
  }
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    out.insert(out.end(), {uint32_t(eed->v1->tmp.l), uint32_t(eed->v2->tmp.l),
                           uint32_t(eed->select), uint32_t(eed->seam)});
  }
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    out.insert(out.end(), {uint32_t(efa->v1->tmp.l), uint32_t(efa->v2->tmp.l),
                           uint32_t(efa->v3->tmp.l),
                           uint32_t(efa->v4 ? efa->v4->tmp.l : -1), uint32_t(efa->select)});
  }
  out.push_back(uint32_t(QVI_list_count(&em->selected)));
  return out;
}
