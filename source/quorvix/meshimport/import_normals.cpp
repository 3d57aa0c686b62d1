/*
 * Computes vertex normals of an imported mesh by blending each face's normal into its corners in
 * face order. A zero normal stands for a vertex not yet reached, so the vertices should start
 * zeroed.
 */
#include "QKE_foreign_import.h"

#include "QVI_math_geom.h"

#include "mesh_types.h"
#include "meshdata_types.h"

#include <cmath>

void import_mix_vertex_normal(short vertex_no[3], const short face_no[3])
{
  if (vertex_no[0] == 0 && vertex_no[1] == 0 && vertex_no[2] == 0) {
    for (int c = 0; c < 3; c++) {
      vertex_no[c] = face_no[c];
    }
    return;
  }
  for (int c = 0; c < 3; c++) {
    // The old normal weighs two thirds, so later faces count for more than an equal share: 32767
    // mixed with 0 gives 65534 / 3 = 21844. The sum is made in int because it can pass the range
    // of short.
    vertex_no[c] = short((int(face_no[c]) + 2 * int(vertex_no[c])) / 3);
  }
}

void import_calc_vertex_normals(Mesh *me)
{
  MVert *verts = me->mvert;
  MFace *faces = me->mface;
  for (int i = 0; i < me->totface; i++) {
    MFace *face = &faces[i];
    float n[3];
    QVI_v3_tri_normal(n, verts[face->v1].co, verts[face->v2].co, verts[face->v3].co);
    /* Coordinates that are not finite (read from a file) give no normal, as a degenerate
     * triangle does, instead of a value no short can hold. */
    if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) {
      n[0] = n[1] = n[2] = 0.0f;
    }
    const short face_no[3] = {short(n[0] * 32767.0f), short(n[1] * 32767.0f),
                              short(n[2] * 32767.0f)};
    import_mix_vertex_normal(verts[face->v1].no, face_no);
    import_mix_vertex_normal(verts[face->v2].no, face_no);
    import_mix_vertex_normal(verts[face->v3].no, face_no);
    if (face->v4 != 0) {
      import_mix_vertex_normal(verts[face->v4].no, face_no);
    }
    face->edcode = 3;
  }
}
