/*
 * Creates the meshes that modifiers return. mod_result_new checks the 64-bit counts against
 * MOD_ELEMENTS_MAX before narrowing them to int, and returns null with an error set on the
 * modifier when the counts or the allocation fail. mod_result_subset builds on it: it copies the
 * selected elements and renumbers their corners through vert_new, so that table needs a valid
 * entry for each vertex a kept edge or face uses.
 */
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_mesh.h"

DerivedMesh *mod_result_new(ModifierData *md, DerivedMesh *source, int64_t verts, int64_t edges,
                            int64_t faces)
{
  if (verts < 0 || edges < 0 || faces < 0 || verts > MOD_ELEMENTS_MAX ||
      edges > MOD_ELEMENTS_MAX || faces > MOD_ELEMENTS_MAX) {
    QKE_modifier_set_error(md,
                           "Result too large (%lld vertices, %lld edges, %lld faces), input kept",
                           static_cast<long long>(verts), static_cast<long long>(edges),
                           static_cast<long long>(faces));
    return nullptr;
  }
  DerivedMesh *result = CDDM_from_template(source, int(verts), int(edges), int(faces));
  if (!result) {
    QKE_modifier_set_error(md, "Out of memory for the result, input kept");
  }
  return result;
}

void mod_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

DerivedMesh *mod_result_subset(ModifierData *md, DerivedMesh *source, const int *vert_input,
                               int verts, const int *vert_new, const int *edge_input, int edges,
                               const int *face_input, int faces)
{
  DerivedMesh *result = mod_result_new(md, source, verts, edges, faces);
  if (!result) {
    return nullptr;
  }
  for (int i = 0; i < verts; i++) {
    MVert mv;
    source->copyVert(source, vert_input[i], &mv);
    DM_vert_data_copy(source, result, vert_input[i], i, 1);
    *CDDM_vert_at(result, i) = mv;
  }
  for (int i = 0; i < edges; i++) {
    MEdge me;
    source->copyEdge(source, edge_input[i], &me);
    DM_edge_data_copy(source, result, edge_input[i], i, 1);
    me.v1 = vert_new[me.v1];
    me.v2 = vert_new[me.v2];
    *CDDM_edge_at(result, i) = me;
  }
  for (int i = 0; i < faces; i++) {
    MFace mf;
    source->copyFace(source, face_input[i], &mf);
    DM_face_data_copy(source, result, face_input[i], i, 1);
    // Read before renumbering, since 0 in v4 marks a triangle only in the source numbering. If
    // vert_new[0] is 3, renumbering a triangle's v4 would make it a quad.
    const bool quad = mf.v4 != 0;
    mf.v1 = vert_new[mf.v1];
    mf.v2 = vert_new[mf.v2];
    mf.v3 = vert_new[mf.v3];
    if (quad) {
      mf.v4 = vert_new[mf.v4];
    }
    MFace *out = CDDM_face_at(result, i);
    *out = mf;
    // Renumbering can put vertex 0 into a quad's v4, where it would read as a triangle, so the
    // corner count found above is passed along.
    QKE_mesh_reorder_face_indices(out, &result->faceData, i, quad ? 4 : 3);
  }
  CDDM_calc_normals(result);
  return result;
}
