/* Helpers shared by the mesh and derived-mesh files of this module; inline, as they run once
 * per vertex or face of every normals pass. */
#pragma once

#include "meshdata_types.h"

#include "QVI_math_vector.h"

#include <algorithm>
#include <cmath>

/* The unit normal of a triangle (v4 == 0) or quad, zero when degenerate: the triangle's
 * (c0 - c1) x (c1 - c2), the quad's diagonals (c0 - c2) x (c1 - c3), as QVI_v3_tri_normal and
 * QVI_v3_quad_normal give them. */
inline void qke_mesh_face_normal(const MVert *verts, const MFace *mf, float r_no[3])
{
  float a[3], b[3];
  if (mf->v4) {
    QVI_v3_sub(a, verts[mf->v1].co, verts[mf->v3].co);
    QVI_v3_sub(b, verts[mf->v2].co, verts[mf->v4].co);
  } else {
    QVI_v3_sub(a, verts[mf->v1].co, verts[mf->v2].co);
    QVI_v3_sub(b, verts[mf->v2].co, verts[mf->v3].co);
  }
  QVI_v3_cross(r_no, a, b);
  QVI_v3_normalize(r_no);
}

/* A unit component as a stored normal component: times 32767, truncated toward zero. */
inline short qke_normal_to_short(float component)
{
  /* Coordinates past the float range (an imported file's) make a normal of no number, stored
   * as 0 like a degenerate face's. */
  if (std::isnan(component)) {
    return 0;
  }
  /* Clamped first so that a value a hair beyond 1 cannot overflow. */
  const float scaled = std::clamp(component * 32767.0f, -32767.0f, 32767.0f);
  return short(scaled);
}

/* A weight in 0..1 as a stored byte: times 255, truncated toward zero (clamped to 0..255). */
inline unsigned char qke_unit_to_byte(float value)
{
  const float scaled = std::clamp(value * 255.0f, 0.0f, 255.0f);
  return static_cast<unsigned char>(scaled);
}

/* Normalises an accumulated vertex normal; a zero sum takes the normalised position instead. */
inline void qke_vertex_normal_finish(float no[3], const float co[3])
{
  if (QVI_v3_normalize(no) == 0.0f) {
    QVI_v3_normalize_to(no, co);
  }
}
