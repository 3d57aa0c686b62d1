/* The gathering tile of subsurface scattering: the nearest and farthest faces of the gathered
 * material per pixel, shaded like camera samples into points with colour and signed area. */
#include "sss.h"
#include "RE_database.h"
#include "RE_pipeline.h"
#include "render_parts.h"
#include "RE_render_types.h"
#include "render_intern.h"
#include "shading_point.h"
#include "material_shade.h"
#include "tile_view.h"
#include "zbuf_shadow.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Set in a stored face number when the pixel falls in the second triangle, 0-2-3, of a quad. The
// mask below strips it again to leave the face index.
constexpr int face_quad_bit = 0x8000000;
constexpr int face_index_mask = 0x7FFFFFF;
constexpr int ob_negative_scale = 0x4;
} // namespace

// A stored face number of 0 means an empty entry, so point_count rises at most twice per pixel,
// once for the nearest side and once for the farthest. At equal depth the two comparisons differ:
// the nearest side keeps the face that came first, the farthest side takes the one that came last.
void scatter_pixel_add(void *handle, int obi, int face, int x, int y, int z)
{
  ScatterGatherState *state = static_cast<ScatterGatherState *>(handle);
  RenderPart *pa = state->pa;
  if (x < pa->crop || x >= pa->width - pa->crop || y < pa->crop || y >= pa->height - pa->crop) {
    return;
  }
  const size_t i = size_t(y) * size_t(pa->width) + size_t(x);
  if (z < pa->rectz[i]) {
    if (pa->rectp[i] == 0) {
      state->point_count++;
    }
    pa->rectz[i] = z;
    pa->rectp[i] = face;
    pa->recto[i] = obi;
  }
  if (z >= pa->rectbackz[i]) {
    if (pa->rectbackp[i] == 0) {
      state->point_count++;
    }
    pa->rectbackz[i] = z;
    pa->rectbackp[i] = face;
    pa->rectbacko[i] = obi;
  }
}

// The length of the cross product is the area of the parallelogram both vectors span, here the
// patch of surface under one pixel.
static float cross_length(const float a[3], const float b[3])
{
  float c[3];
  QVI_v3_cross(c, a, b);
  return QVI_v3_length(c);
}

// Works in point 0 and output 0 of ssamp, overwriting what the previous call left there, so a set
// serves one thread at a time. The thread, layers and flags of the point must be set before the
// call.
void scatter_sample_shade(ObjectInstanceRen *obi, RenderFace *face, ShadingSampleSet *ssamp,
                          Material *mat, int quad, int x, int y, int z, float co[3],
                          float color[3], float *area)
{
  ShadingPoint *shi = &ssamp->points[0];
  ShadingOutput *shr = &ssamp->outputs[0];
  RenderSession *re = render_active;
  shi->sample_number = re->shadow_sample_counters[shi->thread].value++;
  if (quad) {
    shading_point_set_triangle(shi, obi, obi->object_ren, face, 0, 2, 3);
  }
  else {
    shading_point_set_triangle(shi, obi, obi->object_ren, face, 0, 1, 2);
  }
  shi->use_derivatives = 1;

  const float xs = float(x) + 0.5f, ys = float(y) + 0.5f;
  float face_normal[3];
  // The real normal is set aside while the view direction takes its place, so that the first pass
  // measures the pixel's patch on a plane facing the eye.
  QVI_v3_copy(face_normal, shi->face_normal);
  pixel_view_vector(shi->face_normal, xs, ys);
  if (QVI_v3_len_sq(shi->face_normal) <= 1e-35f) {
    QVI_v3_zero(shi->face_normal);
  }
  else {
    QVI_v3_normalize(shi->face_normal);
  }
  shading_point_set_view_co(shi, float(x), float(y), xs, ys, z);
  const float view_area = cross_length(shi->dco_dx, shi->dco_dy);
  // With the real normal back, position and derivatives are computed again for the face itself.
  // Its area is capped at twice the view-facing one: against a view area of 1, a patch of 1.5
  // stays 1.5, while a patch of 6 at a grazing angle becomes 2.
  QVI_v3_copy(shi->face_normal, face_normal);
  shading_point_set_view_co(shi, float(x), float(y), xs, ys, z);
  *area = std::min(cross_length(shi->dco_dx, shi->dco_dy), 2.0f * view_area);

  shading_point_set_uv(shi);
  shading_point_set_normals(shi);
  if (shi->normal_flipped) {
    shading_point_flip_normals(shi);
  }
  const Object *ob = obi->object_ren->object;
  if (ob && (ob->transflag & ob_negative_scale)) {
    QVI_v3_negate(shi->normal, shi->normal);
    QVI_v3_negate(shi->original_normal, shi->original_normal);
  }
  if (shi->material && shi->material->nodetree && shi->material->use_nodes) {
    shi->material = mat;
  }
  shade_material_values_load(shi);
  shading_point_set_texco(shi);
  shading_samples_ambient_occlusion(ssamp);
  shade_material_loop(shi, shr);
  QVI_v3_copy(co, shi->co);
  // Alpha goes into the area as a weight: an area of 2 at alpha 0.25 counts as 0.5.
  QVI_v3_copy(color, shr->combined);
  *area *= shr->combined[3];
}

/* Point 0 of the set gets the union of the result's layers. */
static void scatter_point_layers_union(ShadingPoint *shi, const RenderResult *rr)
{
  shi->lay = 0;
  shi->layer_flag = shi->pass_flag = 0;
  shi->combined_flag = 0;
  for (const RenderLayer *rl = static_cast<const RenderLayer *>(rr->layers.first); rl;
       rl = rl->next) {
    shi->lay |= unsigned(rl->visible_layers);
    shi->layer_flag |= rl->layer_flags;
    shi->pass_flag |= rl->pass_flags;
    // Exclusions are inverted before the union, so one layer that keeps a pass is enough to keep
    // it here, apart from the bit cleared after the loop.
    shi->combined_flag |= ~rl->pass_exclude;
  }
  shi->pass_flag |= 0x1 | 0x4;
  shi->combined_flag &= ~0x10;
  shi->material_override = nullptr;
  shi->light_override = nullptr;
}

// Works in two steps: zpass_scatter fills the six buffers through scatter_pixel_add, then the
// filled entries are shaded into points. The count from the first step sizes the arrays of the
// second.
void scatter_tile(RenderPart *pa)
{
  RenderSession *re = render_active;
  RenderResult *rr = pa->result;
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  const bool display = !(re->settings.scemode & R_PREVIEWBUTS);
  const size_t pixels = size_t(pa->width) * size_t(pa->height);
  pa->recto = MEM_calloc_array<int>(pixels, "recto");
  pa->rectp = MEM_calloc_array<int>(pixels, "rectp");
  pa->rectz = MEM_calloc_array<int>(pixels, "rectz");
  pa->rectbacko = MEM_calloc_array<int>(pixels, "rectbacko");
  pa->rectbackp = MEM_calloc_array<int>(pixels, "rectbackp");
  pa->rectbackz = MEM_calloc_array<int>(pixels, "rectbackz");

  ShadingSampleSet *ssamp = MEM_calloc_array<ShadingSampleSet>(1, "scatter sample set");
  shading_samples_init(ssamp, pa, rl);
  ssamp->count = 1;
  scatter_point_layers_union(&ssamp->points[0], rr);
  ScatterGatherState state = {pa, 0};
  zpass_scatter(pa, ssamp->points[0].lay, &state, scatter_pixel_add);

  if (state.point_count > 0 && rl) {
    float(*co)[3] = MEM_calloc_array<float[3]>(size_t(state.point_count), "SSSCo");
    float(*color)[3] = MEM_calloc_array<float[3]>(size_t(state.point_count), "SSSColor");
    float *area = MEM_calloc_array<float>(size_t(state.point_count), "SSSArea");
    if (display) {
      rr->drawn_rect.ymin = 0;
      rr->shown_layer = rl;
    }
    int n = 0, off = 0;
    float *rect = rl->rect;
    for (int y = pa->disp_rect.ymin, row = 0; y < pa->disp_rect.ymax; y++, row++) {
      for (int x = pa->disp_rect.xmin; x < pa->disp_rect.xmax; x++, off++) {
        // The seed comes from the pixel's place and not from the thread, so a pixel draws the same
        // random numbers whichever thread renders the tile.
        QVI_thread_rand_seed(pa->thread, unsigned(pa->width * pa->disp_rect.ymin + off));
        float *c = rect + 4 * size_t(off);
        const int sides[2][3] = {{pa->recto[off], pa->rectp[off], pa->rectz[off]},
                                 {pa->rectbacko[off], pa->rectbackp[off], pa->rectbackz[off]}};
        for (int side = 0; side < 2; side++) {
          const int obi_nr = sides[side][0], facenr = sides[side][1];
          if (facenr == 0 || n >= state.point_count) {
            continue;
          }
          // A pixel covered by a single face has it on both sides; it makes one point, with
          // positive area.
          if (side == 1 && facenr == sides[0][1] && obi_nr == sides[0][0]) {
            continue;
          }
          ObjectInstanceRen *obi = &re->instances[obi_nr];
          // Stored numbers are one-based so that 0 can mean empty. The second triangle of face 0
          // is 0x8000001: less one and masked, it gives index 0.
          RenderFace *face = findOrAddVlak(obi->object_ren, (facenr - 1) & face_index_mask);
          scatter_sample_shade(obi, face, ssamp, re->sss_material, facenr & face_quad_bit, x, y,
                               sides[side][2], co[n], color[n], &area[n]);
          if (side == 1) {
            area[n] = -area[n];
          }
          QVI_v3_add(c, c, color[n]);
          c[3] = 1.0f;
          n++;
        }
      }
      // The break is polled on every second row; points made up to then are still handed over.
      if ((row & 1) && re->test_break && re->test_break(re->test_break_handle)) {
        break;
      }
      if (display) {
        rr->drawn_rect.ymax++;
        part_progress_show(pa);
      }
    }
    // With no points sss_points_add would not take the arrays, so they are freed here.
    if (n > 0) {
      sss_points_add(re, co, color, area, n);
    }
    else {
      MEM_free_block(co);
      MEM_free_block(color);
      MEM_free_block(area);
    }
    if (display) {
      rr->drawn_rect.ymin = rr->drawn_rect.ymax = 0;
      rr->shown_layer = render_active_layer(re, rr);
    }
  }

  MEM_free_block(ssamp);
  for (int **buf : {&pa->recto, &pa->rectp, &pa->rectz, &pa->rectbacko, &pa->rectbackp,
                    &pa->rectbackz}) {
    MEM_free_block(*buf);
    *buf = nullptr;
  }
}
