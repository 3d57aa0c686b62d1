/* A smoke domain's density drawn as view-aligned textured slices through its box, composited
 * back to front, with a fragment program turning density and shadow into colour and opacity. */
#include <GL/glew.h>
#include "HOOK_registry.h"

#include "view3d_draw_object.h"

#include "GPU_extensions.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_math_vector.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Distance between slices in the units of the box. It is a lower limit: the draw widens it when
// the box is so deep that this spacing would need too many slices.
constexpr float kSliceSpacing = 0.05f;
constexpr int kSmokeDomain = 1;
constexpr int kSmokeViewHighRes = 0x1;

// Since 2^(-1.4427x) equals e^(-x), temp becomes the light that passes through a slice. Density 1
// with darkness 7 and dx 0.1 gives x = 0.7, so about 0.50 passes and alpha is about 0.50. The
// colour is that same value multiplied by the shadow texture. Texture units 0 and 1 here must
// match the bind calls in the draw.
const char *const kSmokeProgram =
    "!!ARBfp1.0\n"
    "PARAM dx = program.local[0];\n"
    "PARAM darkness = program.local[1];\n"
    "PARAM f = {1.442695041, 1.442695041, 1.442695041, 0.01};\n"
    "PARAM one = {1.0, 1.0, 1.0, 1.0};\n"
    "TEMP temp, shadow, value;\n"
    "TEX temp, fragment.texcoord[0], texture[0], 3D;\n"
    "TEX shadow, fragment.texcoord[0], texture[1], 3D;\n"
    "MUL value, temp, darkness;\n"
    "MUL value, value, dx;\n"
    "MUL value, value, f;\n"
    "EX2 temp, -value.r;\n"
    "SUB result.color.a, one.a, temp.r;\n"
    "MUL temp.r, temp.r, shadow.r;\n"
    "MOV result.color.r, temp.r;\n"
    "MOV result.color.g, temp.r;\n"
    "MOV result.color.b, temp.r;\n"
    "END\n";

bool debug_prints()
{
  return QKE_globals.flags & QKE_GFLAG_DEBUG;
}

// Rounds up, so 48 gives 64 and 64 stays 64. Zero and negative sizes give 1, and the cap at 2^30
// keeps the shift from overflowing an int.
int next_power_of_two(int n)
{
  int p = 1;
  while (p < n && p < (1 << 30)) {
    p <<= 1;
  }
  return p;
}

}  // namespace

// Cuts the plane ax + by + cz + d = 0 with the box edges. An edge is a start point and a direction
// vector, not two end points. The caller must give room for 12 points; they come out in edge
// order, not around the outline.
int smoke_slice_edges_intersect(float (*points)[3], float a, float b, float c, float d,
                                const float edges[12][2][3])
{
  int count = 0;
  for (int i = 0; i < 12; i++) {
    const float *s = edges[i][0], *e = edges[i][1];
    const float denominator = a * e[0] + b * e[1] + c * e[2];
    // An edge parallel to the plane has no single crossing, and dividing would give infinity. A
    // zero normal ends here for all twelve edges, so the result is 0 points.
    if (denominator == 0.0f) {
      continue;
    }
    // Solves the plane equation for s + t * e. With the plane x = 0.5 (a = 1, d = -0.5) and an
    // edge from x = 0 with direction x = 2, t is 0.25 and the point lies at x = 0.5.
    const float t = -(d + a * s[0] + b * s[1] + c * s[2]) / denominator;
    // The open interval leaves out the corners, where three edges meet and would report the same
    // point several times.
    if (t > 0.0f && t < 1.0f) {
      for (int k = 0; k < 3; k++) {
        points[count][k] = s[k] + t * e[k];
      }
      count++;
    }
  }
  return count;
}

// The sign of the triple product tells on which side of the line from p0 to a the point b lies,
// seen along n. Points in line with p0 give zero and count as ordered, so the sort does not swap
// them.
int smoke_points_convex_order(const float p0[3], const float a[3], const float b[3],
                              const float n[3])
{
  float va[3], vb[3], cross[3];
  QVI_v3_sub(va, a, p0);
  QVI_v3_sub(vb, b, p0);
  QVI_v3_cross(cross, vb, va);
  return QVI_v3_dot(n, cross) >= 0.0f;
}

// Share of a power-of-two texture that the grid fills on each axis: a resolution of 48 gives 48 /
// 64 = 0.75, so texture coordinates run from 0 to 0.75.
void smoke_texture_correction(const int res[3], float r_correction[3])
{
  const bool npot = GPU_npot_textures_supported();
  for (int k = 0; k < 3; k++) {
    r_correction[k] = npot ? 1.0f : float(res[k]) / float(next_power_of_two(res[k]));
  }
}

void view3d_smoke_volume_draw(Scene * /*scene*/, RegionView3D *rv3d, View3D * /*v3d*/,
                              Base * /*base*/, GPUTexture *tex, const float min[3],
                              const float max[3], const int res[3], float dx,
                              GPUTexture *tex_shadow)
{
  // Leaves before any GL state is touched, so there is nothing to restore.
  if (!tex) {
    std::printf("Could not allocate 3D texture for 3D View smoke drawing.\n");
    return;
  }
  const auto start_time = std::chrono::steady_clock::now();
  float size[3];
  QVI_v3_sub(size, max, min);
  const float corners[8][3] = {
      {max[0], max[1], max[2]}, {min[0], max[1], max[2]}, {min[0], min[1], max[2]},
      {max[0], min[1], max[2]}, {max[0], max[1], min[2]}, {min[0], max[1], min[2]},
      {min[0], min[1], min[2]}, {max[0], min[1], min[2]}};
  // Indices into corners: four edges along z, then four along y, then four along x. Each start has
  // the minimum on its own axis, so adding the positive size reaches the opposite corner.
  // Reordering corners breaks this table.
  static const int edge_starts[12] = {4, 5, 6, 7, 3, 2, 6, 7, 1, 2, 6, 5};
  float edges[12][2][3] = {};
  for (int i = 0; i < 12; i++) {
    QVI_v3_copy(edges[i][0], corners[edge_starts[i]]);
    edges[i][1][i / 4 == 0 ? 2 : i / 4 == 1 ? 1 : 0] = size[i / 4 == 0 ? 2 : i / 4 == 1 ? 1 : 0];
  }

  const bool had_blend = glIsEnabled(GL_BLEND);
  const bool had_depth = glIsEnabled(GL_DEPTH_TEST);
  // Replaces the modelview matrix instead of multiplying it, so the caller has to push and pop
  // around this function.
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  glDepthMask(GL_FALSE);
  // Slices blend over one another in drawing order, so the order of the loop below, not the depth
  // buffer, decides what covers what.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  float n[3];
  QVI_v3_copy(n, rv3d->viewinv[2]);
  // A degenerate view axis becomes a zero normal. The depth ds is then 0 and no edge is cut, so
  // nothing is drawn.
  if (QVI_v3_dot(n, n) > 1e-35f) {
    QVI_v3_normalize(n);
  }
  else {
    n[0] = n[1] = n[2] = 0.0f;
  }

  int start = 0;
  for (int i = 0; i < 8; i++) {
    float p[3];
    QVI_v3_sub(p, corners[i], n);
    // Accepts the first corner from which a unit step against n stays inside the box, which is a
    // corner on the viewer's side. Corner 0 stays if none passes.
    if (p[0] >= min[0] && p[0] <= max[0] && p[1] >= min[1] && p[1] <= max[1] &&
        p[2] >= min[2] && p[2] <= max[2]) {
      start = i;
      break;
    }
  }

  const bool programs = glewIsSupported("GL_ARB_fragment_program");
  GLuint program = 0;
  if (programs) {
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glGenProgramsARB(1, &program);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                       GLsizei(std::strlen(kSmokeProgram)), kSmokeProgram);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, dx, dx, dx, 1.0f);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 7.0f, 7.0f, 7.0f, 1.0f);
  }
  else if (debug_prints()) {
    std::printf("Your gfx card does not support 3D View smoke drawing.\n");
  }

  GPU_texture_bind(tex, 0);
  if (tex_shadow) {
    GPU_texture_bind(tex_shadow, 1);
  }
  else if (debug_prints()) {
    std::printf("No volume shadow\n");
  }

  float correction[3];
  smoke_texture_correction(res, correction);

  // Depth of the box along n. For n = (0.6, 0, 0.8) and size (2, 1, 1) it is 1.2 + 0 + 0.8 = 2.
  const float ds = std::fabs(n[0]) * size[0] + std::fabs(n[1]) * size[1] +
                   std::fabs(n[2]) * size[2];
  auto *points = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * 12, "smoke_points_preview"));
  /* Slices closer than an eighth of a voxel along the grid's diagonal sample the same texels:
   * a huge domain is cut into that many, so one redraw stays bounded. */
  const float max_slices = 8.0f * (float(res[0]) + float(res[1]) + float(res[2]));
  // A 64 x 64 x 64 grid allows 1536 slices: a depth of 10 keeps the spacing of 0.05, while a depth
  // of 100 widens it to about 0.065.
  const float spacing = std::max(kSliceSpacing, ds / max_slices);
  // Starts ds behind the start corner and moves along n towards the viewer, so nearer slices are
  // blended over farther ones.
  for (int k = 0; spacing * float(k) <= ds; k++) {
    float p[3];
    for (int c = 0; c < 3; c++) {
      p[c] = corners[start][c] - n[c] * (ds - spacing * float(k));
    }
    const float d = QVI_v3_dot(p, n);
    const int count = smoke_slice_edges_intersect(points, n[0], n[1], n[2], -d, edges);
    if (count <= 2) {
      continue;
    }
    // Sorts the points by angle around points[0], which stays in place. GL_POLYGON needs them in
    // outline order. Comparing sides is enough because the cut through a box is convex, so the
    // others span less than a half turn seen from one vertex.
    for (int i = 1; i < count - 1; i++) {
      for (int j = i + 1; j < count; j++) {
        if (!smoke_points_convex_order(points[0], points[i], points[j], n)) {
          float swap[3];
          QVI_v3_copy(swap, points[i]);
          QVI_v3_copy(points[i], points[j]);
          QVI_v3_copy(points[j], swap);
        }
      }
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_POLYGON);
    for (int i = 0; i < count; i++) {
      glTexCoord3f((points[i][0] - min[0]) * correction[0] / size[0],
                   (points[i][1] - min[1]) * correction[1] / size[1],
                   (points[i][2] - min[2]) * correction[2] / size[2]);
      glVertex3fv(points[i]);
    }
    glEnd();
  }

  if (debug_prints()) {
    // Measures the time to issue the commands; GL may still be drawing when this is printed.
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start_time;
    std::printf("Draw Time: %f\n", elapsed.count());
  }
  if (tex_shadow) {
    GPU_texture_unbind(tex_shadow);
  }
  GPU_texture_unbind(tex);
  if (programs) {
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    glDeleteProgramsARB(1, &program);
  }
  MEM_free_block(points);
  if (!had_blend) {
    glDisable(GL_BLEND);
  }
  if (had_depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
}

namespace {

// The cast relies on ModifierData being at the start of SmokeModifierData. A domain without fluid
// data is passed over and the search goes on.
SmokeModifierData *smoke_domain_of(Object *ob)
{
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_SMOKE) {
      auto *smd = reinterpret_cast<SmokeModifierData *>(md);
      if ((smd->type & kSmokeDomain) && smd->domain && smd->domain->fluid) {
        return smd;
      }
    }
  }
  return nullptr;
}

}  // namespace

void view3d_object_smoke_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base)
{
  SmokeModifierData *smd = smoke_domain_of(base->object);
  if (!smd) {
    return;
  }
  SmokeDomainSettings *sds = smd->domain;
  // One flag picks the textures, the resolution and the voxel size, which have to describe the
  // same grid.
  const bool highres = sds->wt && (sds->viewsettings & kSmokeViewHighRes);
  // Cleared first, so that a creation that sets no texture reaches the null test of the volume
  // draw and not an old pointer.
  sds->tex = nullptr;
  GPU_smoke_textures_create(smd, highres);
  glPushMatrix();
  view3d_smoke_volume_draw(scene, rv3d, v3d, base, sds->tex, sds->p0, sds->p1,
                           highres ? sds->res_wt : sds->res, highres ? sds->dx_wt : sds->dx,
                           sds->tex_shadow);
  glPopMatrix();
  // The textures live for one draw only and are made again at the next redraw.
  GPU_smoke_textures_free(smd);
}
