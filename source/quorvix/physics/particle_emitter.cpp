/*
 * Blends mesh data across a single face with a particle's corner weights, giving position,
 * normals, tangents, undeformed coordinates, UVs and vertex colours. It also converts weights from
 * an original face to a face derived from it, and builds an axis frame on a triangle. The
 * functions keep no state and work only on the arrays passed in. Triangles use the first three
 * weights and quads all four.
 */
#include "QKE_particle_emitter.h"

#include <cmath>
#include <cstring>

#include "QVI_math_geom.h"

#include "meshdata_types.h"

// Vectors with a squared length of 1e-35 or less become zero instead of being blown up by a
// division by almost nothing.
static void v3_normalize_guarded(float v[3])
{
  const float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (d > 1e-35f) {
    const float s = 1.0f / std::sqrt(d);
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
  }
  else {
    v[0] = v[1] = v[2] = 0.0f;
  }
}

static void v3_cross(float r[3], const float a[3], const float b[3])
{
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
}

void QKE_particle_interpolate_face(const MVert *mvert, const MFace *mface, const MTFace *tface,
                                   const float (*orco)[3], const float w[4], float vec[3],
                                   float nor[3], float utan[3], float vtan[3], float orco_out[3],
                                   float ornor[3])
{
  // A v4 of 0 marks a triangle, so a quad can't have vertex 0 as its last corner.
  const bool quad = mface->v4 != 0;
  const int idx[4] = {mface->v1, mface->v2, mface->v3, mface->v4};
  const int n = quad ? 4 : 3;
  const float *co[4];
  for (int i = 0; i < n; i++) {
    co[i] = mvert[idx[i]].co;
  }
  float loc[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      loc[k] += w[i] * co[i][k];
    }
  }
  if (mface->flag & ME_FACE_SMOOTH) {
    for (int i = 0; i < n; i++) {
      for (int k = 0; k < 3; k++) {
        // Vertex normals are stored as shorts, with 32767 standing for 1.0. The blend isn't
        // renormalised, so between diverging normals the result is shorter than 1.
        normal[k] += w[i] * float(mvert[idx[i]].no[k]) * (1.0f / 32767.0f);
      }
    }
  }
  else if (quad) {
    QVI_v3_quad_normal(normal, co[0], co[1], co[2], co[3]);
  }
  else {
    QVI_v3_tri_normal(normal, co[0], co[1], co[2]);
  }
  // Tangents are worked out only when both outputs are given. They are left unnormalised, so their
  // length depends on the sizes of the face and its UVs.
  if (utan && vtan) {
    float uv[4][2];
    for (int i = 0; i < n; i++) {
      if (tface) {
        uv[i][0] = tface->uv[i][0];
        uv[i][1] = tface->uv[i][1];
      }
      else {
        // Without a UV layer, coordinates are made up by projecting each corner's position onto a
        // sphere.
        QVI_v3_to_sphere_uv(&uv[i][0], &uv[i][1], co[i][0], co[i][1], co[i][2]);
      }
    }
    // A quad takes its tangents from corners 0, 2 and 3, a triangle from 0, 1 and 2.
    const int a = quad ? 2 : 1, b = quad ? 3 : 2;
    const float s1 = uv[a][0] - uv[0][0], s2 = uv[b][0] - uv[0][0];
    const float t1 = uv[a][1] - uv[0][1], t2 = uv[b][1] - uv[0][1];
    for (int k = 0; k < 3; k++) {
      const float e1 = co[a][k] - co[0][k], e2 = co[b][k] - co[0][k];
      utan[k] = t1 * e2 - t2 * e1;
      vtan[k] = s1 * e2 - s2 * e1;
    }
  }
  if (orco) {
    float o[3] = {0, 0, 0}, on[3];
    for (int i = 0; i < n; i++) {
      for (int k = 0; k < 3; k++) {
        o[k] += w[i] * orco[idx[i]][k];
      }
    }
    // The undeformed normal is the flat one even on smooth faces, because orco has no vertex
    // normals to blend.
    if (quad) {
      QVI_v3_quad_normal(on, orco[idx[0]], orco[idx[1]], orco[idx[2]], orco[idx[3]]);
    }
    else {
      QVI_v3_tri_normal(on, orco[idx[0]], orco[idx[1]], orco[idx[2]]);
    }
    if (orco_out) {
      memcpy(orco_out, o, sizeof(o));
    }
    if (ornor) {
      memcpy(ornor, on, sizeof(on));
    }
  }
  else {
    // Without undeformed coordinates the deformed position and normal stand in for them.
    if (orco_out) {
      memcpy(orco_out, loc, sizeof(loc));
    }
    if (ornor) {
      memcpy(ornor, normal, sizeof(normal));
    }
  }
  if (vec) {
    memcpy(vec, loc, sizeof(loc));
  }
  if (nor) {
    memcpy(nor, normal, sizeof(normal));
  }
}

void QKE_particle_interpolate_uv(const MTFace *tface, int quad, const float w[4], float uv[2])
{
  uv[0] = uv[1] = 0.0f;
  for (int i = 0; i < (quad ? 4 : 3); i++) {
    uv[0] += w[i] * tface->uv[i][0];
    uv[1] += w[i] * tface->uv[i][1];
  }
}

void QKE_particle_interpolate_mcol(const MCol *mcol, int quad, const float w[4], MCol *out)
{
  float a = 0, r = 0, g = 0, b = 0;
  for (int i = 0; i < (quad ? 4 : 3); i++) {
    a += w[i] * float(mcol[i].a);
    r += w[i] * float(mcol[i].r);
    g += w[i] * float(mcol[i].g);
    b += w[i] * float(mcol[i].b);
  }
  // Rounds and then clamps, since converting an out-of-range float to unsigned char is undefined.
  // An even blend of 0 and 255 gives 127.5, stored as 128.
  auto byte = [](float v) {
    const float c = std::round(v);
    return static_cast<unsigned char>(c < 0.0f ? 0.0f : (c > 255.0f ? 255.0f : c));
  };
  out->a = byte(a);
  out->r = byte(r);
  out->g = byte(g);
  out->b = byte(b);
}

void QKE_particle_weights_to_origspace(const OrigSpaceFace *osface, int quad, const float w[4],
                                       float neww[4])
{
  /* The place in the unit square whose corners (0,0), (1,0), (1,1), (0,1) the weights blend. */
  const float p[3] = {w[1] + w[2], w[2] + w[3], 0.0f};
  float corners[4][3];
  for (int i = 0; i < 4; i++) {
    corners[i][0] = osface->uv[i][0];
    corners[i][1] = osface->uv[i][1];
    corners[i][2] = 0.0f;
  }
  // A triangle has only three corners to weight, so the fourth weight is set beforehand.
  neww[3] = 0.0f;
  QVI_v3_poly_mean_value_weights(neww, corners, quad ? 4 : 3, p);
}

void QKE_particle_tri_matrix(const float p1[3], const float p2[3], const float p3[3],
                             const float (*uv)[2], float mat[4][4])
{
  memset(mat, 0, sizeof(float[4][4]));
  mat[3][3] = 1.0f;
  // The rows are the axes: row 2 is the normal, row 1 a direction in the face and row 0 their
  // cross product. Row 3 stays at the origin for callers to fill in.
  QVI_v3_tri_normal(mat[2], p1, p2, p3);
  if (uv) {
    const float det = (uv[2][0] - uv[0][0]) * (uv[1][1] - uv[0][1]) -
                      (uv[2][1] - uv[0][1]) * (uv[1][0] - uv[0][0]);
    if (det == 0.0f) {
      mat[1][0] = mat[1][1] = mat[1][2] = 0.0f;
    }
    else {
      // These factors combine the two edges into the direction in which u grows while v stays
      // constant. For UVs (0,0), (1,0), (1,1) the determinant is -1, a is 1 and b is 0, so row 1
      // follows the first edge.
      const float a = -(uv[2][1] - uv[0][1]) / det, b = (uv[1][1] - uv[0][1]) / det;
      for (int k = 0; k < 3; k++) {
        mat[1][k] = a * (p2[k] - p1[k]) + b * (p3[k] - p1[k]);
      }
      v3_normalize_guarded(mat[1]);
    }
  }
  else {
    // Without UVs the first edge sets the direction, so the frame depends on the corner order.
    for (int k = 0; k < 3; k++) {
      mat[1][k] = p2[k] - p1[k];
    }
    v3_normalize_guarded(mat[1]);
  }
  v3_cross(mat[0], mat[1], mat[2]);
}
