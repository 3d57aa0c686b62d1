/* Picking helpers of texture painting. */
#include "paint_pick.h"

#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_modifier_stack.h"
#include "QKE_paint.h"
#include "QVI_math_matrix.h"

#include "brush_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void paint_pick_screen_color(Scene *scene, ARegion *region, int x, int y)
{
  // The inner max keeps the upper bound from falling below 0, as std::clamp requires: a region of
  // width 0 gives the range 0 to 0.
  x = std::clamp(x, 0, std::max(region->winx - 1, 0));
  y = std::clamp(y, 0, std::max(region->winy - 1, 0));
  unsigned char pixel[4] = {0, 0, 0, 0};
  // The front buffer holds what is on screen. The read source is lasting GL state, so it is set to
  // the back buffer afterwards for later reads.
  glReadBuffer(GL_FRONT);
  glReadPixels(x + region->winrct.xmin, y + region->winrct.ymin, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               pixel);
  glReadBuffer(GL_BACK);
  Paint *paint = QKE_paint_of_active_mode(scene);
  Brush *brush = paint ? QKE_paint_active_brush(paint) : nullptr;
  if (brush) {
    for (int k = 0; k < 3; k++) {
      brush->rgb[k] = pixel[k] / 255.0f;
    }
  }
}

int paint_pick_face(ViewContext3D *vc, Mesh *me, const short mval[2], unsigned int *r_index)
{
  if (me == nullptr || me->totface == 0) {
    return 0;
  }
  const unsigned int index = ED_view3d_backbuf_sample(vc, mval[0], mval[1]);
  // The buffer stores the face index plus one, with 0 for no face: in a mesh of 6 faces, 1 to 6
  // are accepted and 7 is rejected.
  if (index == 0 || index > unsigned(me->totface)) {
    return 0;
  }
  *r_index = index - 1;
  return 1;
}

// A point's homogeneous clip coordinates are the weighted sum of those of the vertices, but the
// screen gives them only up to a common factor. Solving for (x, y, 1) thus yields weights scaled
// by that factor, and dividing by their sum removes it, which keeps them correct under
// perspective. Mind the parameter order: v2 comes after ob.
void paint_tri_weights(const float v1[3], const float v3[3], float r_w[3], Object *ob,
                       const float v2[3], const int mval[2])
{
  int viewport[4];
  float modelview[4][4], projection[4][4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetFloatv(GL_MODELVIEW_MATRIX, &modelview[0][0]);
  glGetFloatv(GL_PROJECTION_MATRIX, &projection[0][0]);

  /* columns: the homogeneous x, y and w of each vertex */
  float cols[3][3];
  const float *verts[3] = {v1, v2, v3};
  for (int i = 0; i < 3; i++) {
    const float co[4] = {verts[i][0], verts[i][1], verts[i][2], 1.0f};
    float world[4], eye[4], clip[4];
    // The object matrix is applied here, so the GL modelview matrix must hold the view alone.
    QVI_m4_transform_v4_to(world, ob->obmat, co);
    QVI_m4_transform_v4_to(eye, modelview, world);
    QVI_m4_transform_v4_to(clip, projection, eye);
    cols[i][0] = clip[0];
    cols[i][1] = clip[1];
    cols[i][2] = clip[3];
  }
  // Maps pixels to the range -1 to 1: in a viewport starting at 0 with width 200, x = 150 becomes
  // 0.5.
  const float p[3] = {(mval[0] - viewport[0]) * 2.0f / viewport[2] - 1.0f,
                      (mval[1] - viewport[1]) * 2.0f / viewport[3] - 1.0f, 1.0f};
  /* rows of the system matrix are the columns above, so solve with the inverse of its transpose */
  float m[3][3], inv[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      m[r][c] = cols[c][r];
    }
  }
  // The matrix is singular when, for example, the triangle is seen edge-on or has no area; all
  // weights are then 0.
  if (!QVI_m3_invert(inv, m)) {
    r_w[0] = r_w[1] = r_w[2] = 0.0f;
    return;
  }
  for (int r = 0; r < 3; r++) {
    r_w[r] = inv[r][0] * p[0] + inv[r][1] * p[1] + inv[r][2] * p[2];
  }
  const float sum = r_w[0] + r_w[1] + r_w[2];
  if (sum != 0.0f) {
    r_w[0] /= sum;
    r_w[1] /= sum;
    r_w[2] /= sum;
  }
}

/* Keeps the half of a face whose weights sum smallest in absolute value: the one holding the
 * point. */
static void pick_uv_try(const float *co[3], const float *uv[3], Object *ob, const int mval[2],
                        float *best, float r_uv[2])
{
  float w[3];
  paint_tri_weights(co[0], co[2], w, ob, co[1], mval);
  // For weights that sum to 1, s is 1 when none is negative, so the point is inside; 1.2, -0.3 and
  // 0.1 give 1.6, outside.
  const float s = std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2]);
  if (s < *best) {
    *best = s;
    r_uv[0] = w[0] * uv[0][0] + w[1] * uv[1][0] + w[2] * uv[2][0];
    r_uv[1] = w[0] * uv[0][1] + w[1] * uv[1][1] + w[2] * uv[2][1];
  }
}

void paint_pick_uv(Scene *scene, Object *ob, unsigned int face_index, const int mval[2],
                   float r_uv[2])
{
  r_uv[0] = r_uv[1] = 0.0f;
  DerivedMesh *dm = QKE_object_final_derived(
      scene, ob, CD_MASK_OF(CDMVert) | CD_MASK_OF(CDMEdge) | CD_MASK_OF(CDMFace) |
                     CD_MASK_OF(CDMTFace) | CD_MASK_OF(CDOrigIndex));
  if (dm == nullptr) {
    return;
  }
  const MTFace *tf = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  const int *origindex = static_cast<const int *>(dm->faceLayerArray(dm, CDOrigIndex));
  if (tf) {
    const int count = dm->faceCount(dm);
    // Shared by all derived faces that come from the mesh face, so when a modifier has split it
    // the best fitting piece wins.
    float best = 1e10f;
    for (int f = 0; f < count; f++) {
      // Without an origin layer the derived faces are taken to match the mesh faces one to one.
      const int mesh_face = origindex ? origindex[f] : f;
      if (mesh_face != int(face_index)) {
        continue;
      }
      MFace mf;
      dm->copyFace(dm, f, &mf);
      MVert mv[4];
      dm->copyVert(dm, mf.v1, &mv[0]);
      dm->copyVert(dm, mf.v2, &mv[1]);
      dm->copyVert(dm, mf.v3, &mv[2]);
      // A v4 of 0 marks a triangle. Quads are split along the diagonal from corner 1 to corner 3,
      // and the UVs must come from the same corners as the positions.
      if (mf.v4) {
        dm->copyVert(dm, mf.v4, &mv[3]);
        const float *co1[3] = {mv[0].co, mv[1].co, mv[3].co};
        const float *uv1[3] = {tf[f].uv[0], tf[f].uv[1], tf[f].uv[3]};
        pick_uv_try(co1, uv1, ob, mval, &best, r_uv);
        const float *co2[3] = {mv[1].co, mv[2].co, mv[3].co};
        const float *uv2[3] = {tf[f].uv[1], tf[f].uv[2], tf[f].uv[3]};
        pick_uv_try(co2, uv2, ob, mval, &best, r_uv);
      }
      else {
        const float *co[3] = {mv[0].co, mv[1].co, mv[2].co};
        const float *uv[3] = {tf[f].uv[0], tf[f].uv[1], tf[f].uv[2]};
        pick_uv_try(co, uv, ob, mval, &best, r_uv);
      }
    }
  }
  dm->release(dm);
}
