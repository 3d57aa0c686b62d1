/* Halo sorting (far to near) and the colour of a halo at one pixel: falloff with hardness, soft
 * intersection with the surface behind, rings, lines, stars, texture, mist and lamp light. */
#include "halo.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_stars.h"
#include "material_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffers.h"
#include "texture_owner_slots.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_noise.h"

#include "group_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// Orders halos for drawing and computes what one halo adds to one pixel. render_halo_shade_pixel
// first settles alpha from mist and the surface behind, then shapes a falloff from the distance to
// the centre, and at the end mixes colour, texture, light, lines and rings into a premultiplied
// result. Light comes from render_halo_lighting, which sums the lamps of the active session. The
// random look of rings and lines is drawn from a noise table by the halo's seed, so it repeats for
// each pixel of a halo. The active session must be set before shading.
static const int halo_ma_soft = 0x10;
static const int halo_ma_shaded = 0x4000;
static const int halo_la_layer = 0x4, halo_la_quad = 0x8, halo_la_only_shadow = 0x20,
                 halo_la_sphere = 0x40, halo_la_square = 0x80, halo_la_texture = 0x100;
static const int halo_r_ortho = 0x08;
static const short halo_wo_mist = 0x1;

// The larger depth comes first, so nearer halos are laid over farther ones.
int halo_sort_compare(const RenderHalo *a, const RenderHalo *b)
{
  if (a->depth < b->depth) {
    return 1;
  }
  if (a->depth > b->depth) {
    return -1;
  }
  return 0;
}

void render_halos_sort(RenderSession *re, int count)
{
  if (re->tothalo == 0) {
    return;
  }
  re->sorted_halos = MEM_calloc_array<RenderHalo *>(size_t(re->tothalo), "sorthalos");
  int n = 0;
  for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
    for (int a = 0; a < obr->tothalo && n < re->tothalo; a++) {
      // Halos are stored in blocks of 256: number 300 is entry 44 of block 1.
      re->sorted_halos[n++] = obr->bloha[a >> 8] + (a & 255);
    }
  }
  count = std::clamp(count, 0, n);
  // Only the first count entries are sorted; the rest keep object order. Halos of equal depth may
  // end up in either order.
  std::sort(re->sorted_halos, re->sorted_halos + count,
            [](const RenderHalo *a, const RenderHalo *b) { return halo_sort_compare(a, b) < 0; });
}

float halo_depth_from_z(int depth)
{
  if (depth >= 8388607) {
    return 1e11f;
  }
  // Solves the projection for the distance along negative z, with d as the depth scaled to 0..1.
  // The orthographic matrix has no perspective divide and so needs its own formula.
  const float d = float(depth) / 8388607.0f;
  const float(*m)[4] = render_active->win_mat;
  if (render_active->settings.mode & halo_r_ortho) {
    return (m[3][2] - m[3][3] * d) / m[2][2];
  }
  return m[3][2] / (m[2][2] - m[2][3] * d);
}

static float halo_spot_factor(const RenderLamp *lar, const float lv[3])
{
  if (lar->mode & halo_la_square) {
    // The slopes below lose the sign of v[2], so without this test a second pyramid behind the
    // lamp would be lit.
    if (QVI_v3_dot(lar->direction, lv) <= 0.0f) {
      return 0.0f;
    }
    float v[3];
    QVI_m3_transform_v3_to(v, lar->view_to_lamp, lv);
    // The larger slope decides, which makes the cone's section square. The result is a cosine,
    // comparable with spot_cos: slopes 0.75 and 0.25 give 1 / sqrt(1.5625) = 0.8.
    const float x = std::max(std::fabs(v[0] / v[2]), std::fabs(v[1] / v[2]));
    return 1.0f / std::sqrt(1.0f + x * x);
  }
  return QVI_v3_dot(lv, lar->direction);
}

void render_halo_lighting(const RenderHalo *har, float col[3])
{
  const float d = 1.0f / har->radius;
  const float dco[3] = {d, d, d};
  float ir = 0.0f, ig = 0.0f, ib = 0.0f;

  for (GroupObject *go = static_cast<GroupObject *>(render_active->lights.first); go;
       go = go->next) {
    RenderLamp *lar = static_cast<RenderLamp *>(go->lampren);
    if (!lar) {
      continue;
    }
    if ((lar->mode & halo_la_layer) && !(unsigned(lar->lay) & har->lay)) {
      continue;
    }
    float lv[3], f = 1.0f;
    if (lar->type == LA_SUN || lar->type == LA_HEMI) {
      QVI_v3_copy(lv, lar->direction);
    }
    else {
      QVI_v3_sub(lv, har->co, lar->position);
      const float ld = QVI_v3_length(lv);
      if (ld > 0.0f) {
        QVI_v3_scale(lv, lv, 1.0f / ld);
      }
      if (lar->mode & halo_la_quad) {
        if (lar->att1 > 0.0f) {
          f *= lar->dist / (lar->dist + ld * lar->att1);
        }
        if (lar->att2 > 0.0f) {
          f *= lar->dist_squared / (lar->dist_squared + ld * ld * lar->att2);
        }
      }
      else {
        // Light halves at the lamp's distance: dist 10 and ld 10 give 0.5.
        f = lar->dist / (lar->dist + ld);
      }
      if (lar->mode & halo_la_sphere) {
        if (ld > lar->dist) {
          continue;
        }
        // Brings the light down to 0 exactly at the sphere's edge, so the cut-off above leaves no
        // visible step.
        f *= (lar->dist - ld) / lar->dist;
      }
    }

    float c[3] = {lar->r, lar->g, lar->b};
    if (lar->mode & halo_la_texture) {
      ShadingPoint shi = {};
      QVI_v3_copy(shi.co, har->co);
      lamp_textures_apply(lar, lv, &shi, c, 0x100);
    }

    float i;
    if (lar->type == LA_SPOT) {
      i = halo_spot_factor(lar, lv);
      if (lar->spot_cos > i) {
        continue;
      }
      float soft = 1.0f;
      float t = i - lar->spot_cos;
      // Smooths the cone's edge: halfway through the soft zone t is 0.5, and 3 * 0.25 - 2 * 0.125
      // = 0.5.
      if (lar->spot_smooth != 0.0f && lar->spot_smooth > t) {
        t /= lar->spot_smooth;
        soft = 3.0f * t * t - 2.0f * t * t * t;
        i *= soft;
      }
      // Such a lamp can only subtract; it leaves the loop here and never reaches the code that
      // adds light.
      if (lar->mode & halo_la_only_shadow) {
        const float n = QVI_v3_dot(har->no, lv);
        if (n > 0.0f && lar->shadow_buffer) {
          const float s =
              shadow_buffer_test(render_active, lar->shadow_buffer, har->co, dco, dco, n, 0.0f);
          if (s > 0.0f) {
            const float sub = s * n * soft * lar->energy;
            ir -= sub;
            ig -= sub;
            ib -= sub;
          }
        }
        continue;
      }
      f *= i;
    }

    // Light that crosses the halo's normal counts in full and light along it counts as nothing. A
    // hemi lamp lifts the range to 0.5..1.
    const float inp = 1.0f - std::fabs(QVI_v3_dot(har->no, lv));
    i = inp;
    if (lar->type == LA_HEMI) {
      i = 0.5f * i + 0.5f;
    }
    if (i > 0.0f) {
      i *= f;
    }
    if (i > -0.41f && lar->shadow_buffer) {
      const float s =
          shadow_buffer_test(render_active, lar->shadow_buffer, har->co, dco, dco, inp, 0.0f);
      if (s == 0.0f) {
        continue;
      }
      i *= s;
    }
    if (i > 0.0f) {
      ir += i * c[0];
      ig += i * c[1];
      ib += i * c[2];
    }
  }
  // Shadow-only lamps can push a sum below 0, which would turn the colour negative. Alpha is not
  // touched.
  col[0] *= std::max(ir, 0.0f);
  col[1] *= std::max(ig, 0.0f);
  col[2] *= std::max(ib, 0.0f);
}

// The double remainder also wraps negative indices: -1 becomes 767, and 770 becomes 2.
static float halo_hash(int index)
{
  return QVI_noise_gradients[((index % 768) + 768) % 768];
}

// Every return of 0 comes before col is written, so the caller's colour is then unchanged. The
// pixel counter may already have been raised by that point.
int render_halo_shade_pixel(RenderHalo *har, float col[4], int pixel_depth, float dist_sq,
                            float xn, float yn, short count)
{
  const Material *ma = har->mat;
  float alpha = har->alpha;
  if ((render_active->world.mode & halo_wo_mist) && !(har->kind & R_HALO_STAR_FIELD)) {
    alpha *= mist_factor(-har->co[2], har->co);
  }
  if (alpha == 0.0f) {
    return 0;
  }

  if (ma && (ma->mode & halo_ma_soft)) {
    const float s = 1.0f - dist_sq / (har->radius * har->radius);
    const float h = s > 0.0f ? std::sqrt(s) : 0.0f;
    // The halo is treated as a ball whose half-thickness at this pixel is l, and o is the room
    // between its centre and the surface behind. With l = 2 and o = 1 the visible share is 3 / 4;
    // a surface in front of the whole ball gives 0 or less and ends the pixel.
    const float l = har->size * h;
    if (2.0f * l < 1.1920929e-7f) {
      return 0;
    }
    const float o = halo_depth_from_z(pixel_depth) - halo_depth_from_z(har->depth);
    if (l > o) {
      const float f = (l + o) / (2.0f * l);
      if (f < 1.0f) {
        alpha *= f;
      }
    }
    if (alpha <= 0.0f) {
      return 0;
    }
  }
  else if (pixel_depth - har->depth < har->depth_extent) {
    // Fades the halo where it nears the surface behind. The fourth root keeps the fade short: at
    // 1/16 of the extent alpha is still halved, not cut to 1/16.
    alpha *= std::pow(float(pixel_depth - har->depth) / float(har->depth_extent), 0.25f);
  }

  const float dist = std::sqrt(dist_sq);
  if (count) {
    // Many threads shade the same halo at once. Only the total matters, so relaxed order is
    // enough.
    std::atomic_ref<int>(har->pixel_count).fetch_add(int(har->radius - dist),
                                                      std::memory_order_relaxed);
  }

  float ring = 0.0f;
  for (int k = 0; k < har->rings; k++) {
    const float h0 = halo_hash(har->seed + 2 * k), h1 = halo_hash(har->seed + 2 * k + 1);
    // h0 places the ring as a share of the radius and h1 sets its width: with h1 = 0.25 the ring
    // reaches 4 units to each side.
    const float f = std::fabs((har->radius * std::fabs(h0) - dist) * h1);
    if (f < 1.0f) {
      ring += 1.0f - f;
    }
  }

  float r;
  if (har->kind & R_HALO_LINE) {
    r = std::min(1.0f, std::fabs(yn * har->line_cos - xn * har->line_sin) / har->radius);
    // Textures on a line halo follow the line, so the offset is turned into its frame. The lines
    // and star tips below use the turned offset too.
    if (har->textured) {
      const float tx = xn * har->line_sin - yn * har->line_cos;
      const float ty = yn * har->line_sin + xn * har->line_cos;
      xn = tx;
      yn = ty;
    }
  }
  else {
    r = dist_sq / har->radius_sq;
  }
  if (har->kind & R_HALO_FLARE_RING) {
    // Maps 0 and 1 both to 1 and leaves 0.5 in place, so the element is dark at centre and rim and
    // brightest between.
    r = std::fabs(r - 0.5f) + 0.5f;
  }

  // Higher hardness narrows the bright core. For r = 0.25 the falloff is 0.9375 below 20, 0.75
  // from 20, 0.5 from 30 and about 0.29 from 40.
  if (har->hardness >= 30.0f) {
    r = std::sqrt(r);
    if (har->hardness >= 40.0f) {
      r = std::sin(r * float(M_PI_2));
      if (har->hardness >= 50.0f) {
        r = std::sqrt(r);
      }
    }
  }
  else if (har->hardness < 20.0f) {
    r *= r;
  }
  float fall = r < 1.0f ? 1.0f - r : 0.0f;

  float line = 0.0f;
  if (har->line_number > 0) {
    for (int k = 0; k < har->line_number; k++) {
      const float h0 = halo_hash(har->seed + 3 * k), h1 = halo_hash(har->seed + 3 * k + 1);
      const float f = std::fabs(xn * h0 + yn * h1);
      if (f < 1.0f) {
        line += 1.0f - f;
      }
    }
    // Uses the falloff before the star tips reduce it, so lines fade with the halo but are not cut
    // by the star.
    line *= fall;
  }

  if (har->star_tips > 0) {
    const float a = std::atan2(yn, xn) * (1.0f + float(har->star_tips) / 4.0f);
    const float c = std::cos(a), s = std::sin(a);
    const float q = std::fabs((yn * c - xn * s) * (xn * c + yn * s));
    if (q > 1.0f && har->radius / q < 1.0f) {
      // Darkens the areas between the tips: radius 16 with q = 64 gives sqrt(0.25) = 0.5. Along
      // the tips q stays near 0 and the falloff is kept.
      fall *= std::sqrt(har->radius / q);
    }
  }

  if (fall <= 0.00001f) {
    return 0;
  }
  const float fa = fall * alpha;
  line *= alpha;
  // Rings need falloff and alpha; line already holds the falloff and takes alpha alone.
  ring *= fa;

  const bool extreme = (har->kind & R_HALO_EXTREME_ALPHA) != 0;
  if (har->textured) {
    col[0] = har->r;
    col[1] = har->g;
    col[2] = har->b;
    col[3] = fa;
    // The textures get the plain colour with alpha beside it and may change both, so the
    // premultiplying has to wait until after the call.
    halo_textures_apply(har, xn, yn, col);
    col[0] *= col[3];
    col[1] *= col[3];
    col[2] *= col[3];
  }
  else {
    col[0] = fa * har->r;
    col[1] = fa * har->g;
    col[2] = fa * har->b;
    // Squaring lowers the alpha but not the colour: 0.5 covers the background by only 0.25, which
    // makes the halo look more like added light.
    col[3] = extreme ? fa * fa : fa;
  }

  if (ma) {
    // Lighting comes before lines and rings are added, so these keep their full colour in shadow.
    if ((ma->mode & halo_ma_shaded) && render_active->lights.first) {
      render_halo_lighting(har, col);
    }
    if (line != 0.0f) {
      col[0] += line * ma->specr;
      col[1] += line * ma->specg;
      col[2] += line * ma->specb;
      col[3] += extreme ? line * line : line;
    }
    if (ring != 0.0f) {
      col[0] += ring * ma->mirr;
      col[1] += ring * ma->mirg;
      col[2] += ring * ma->mirb;
      col[3] += extreme ? ring * ring : ring;
    }
  }
  // Only alpha is limited; the colours may exceed 1.
  col[3] = std::min(col[3], 1.0f);
  return 1;
}
