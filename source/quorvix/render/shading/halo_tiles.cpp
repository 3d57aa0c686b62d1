/* Halos and spot-lamp halos laid over a part's shaded pixels with the depth the z-buffer left
 * behind, and the lens flares drawn over the finished result after the frame. */
#include "halo.h"

#include "RE_database.h"
#include "RE_hooks.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "pixel_filter.h"
#include "shading_models.h"
#include "shading_point.h"
#include "tile_shading.h"
#include "tile_view.h"
#include "zbuf.h"

#include "QVI_noise.h"

#include "material_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>

static const int halo_ma_soft = 0x10;
// This is 0x7FFFFFFF >> 8, so it equals the depth halo_pixel_depth gives a pixel at the far end of
// the z-buffer.
static const int halo_far_depth = 0x7FFFFF;
static const int halo_r_odd_field = 0x2000;

static bool halo_tile_break()
{
  return render_active->test_break && render_active->test_break(render_active->test_break_handle);
}

/* A z-buffer depth brought to the halo's 23-bit scale; stars hide behind every surface. */
static int halo_pixel_depth(const RenderHalo *har, int zbuf_depth)
{
  // For a star, a z below 0x7FFFFFF0 becomes the bottom of the 23-bit range, so the "halo nearer
  // than pixel" test fails. Anything higher is returned unshifted, far above a 23-bit halo depth,
  // so the star shows there.
  if (har->kind & R_HALO_STAR_FIELD) {
    return zbuf_depth < 0x7FFFFFF0 ? -8388607 : zbuf_depth;
  }
  return zbuf_depth >> 8;
}

// Soft materials pass whatever the depth, and the callers still hand that depth to
// render_halo_shade_pixel. The null test on mat has to come first.
static bool halo_depth_visible(const RenderHalo *har, int depth)
{
  return har->depth < depth || (har->mat && (har->mat->mode & halo_ma_soft));
}

// Blends one halo into a pixel that has a fragment list. With several layers, each layer is one
// sample and gets the colour of the fragment whose mask holds its bit. With one layer, colours are
// averaged by coverage: with 8 samples and fragments covering 3 and 2, the weights are 3/8, 2/8
// and 3/8 for the uncovered rest.
void halo_pixel_samples(const PixStr *list, RenderHalo *har, RenderLayer **layers, int count,
                        int offset, float dist, float dx, float dy)
{
  const int samples = render_active->sample_count;
  const bool full_sample = count > 1;
  short flare_count = har->flares_sub;
  float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float col[4];
  int covered = 0;
  unsigned short mask = 0;

  for (const PixStr *ps = list; ps; ps = ps->next) {
    const int n = sample_mask_count(ps->mask);
    covered += n;
    const int depth = halo_pixel_depth(har, ps->z);
    if (halo_depth_visible(har, depth) &&
        render_halo_shade_pixel(har, col, depth, dist, dx, dy, flare_count)) {
      // Once a call has succeeded, the pixel's remaining calls get 0, so the flare count is handed
      // over for one successful call per pixel and not for each fragment.
      flare_count = 0;
      if (full_sample) {
        for (int s = 0; s < count; s++) {
          if (ps->mask & (1 << s)) {
            alpha_add_factor(layers[s]->rect + 4 * size_t(offset), col, har->add);
          }
        }
      }
      else {
        const float f = float(n) / float(samples);
        for (int c = 0; c < 4; c++) {
          acc[c] += col[c] * f;
        }
      }
    }
    // Gathered even when the halo was hidden or gave no colour, otherwise samples behind a nearer
    // surface would be taken for background below.
    mask |= ps->mask;
  }

  // Samples that no fragment covers see the halo against the far depth, so no visibility test is
  // needed.
  if (covered < samples &&
      render_halo_shade_pixel(har, col, halo_far_depth, dist, dx, dy, flare_count)) {
    if (full_sample) {
      for (int s = 0; s < count; s++) {
        if (!(mask & (1 << s))) {
          alpha_add_factor(layers[s]->rect + 4 * size_t(offset), col, har->add);
        }
      }
    }
    else {
      const float f = float(samples - covered) / float(samples);
      for (int c = 0; c < 4; c++) {
        acc[c] += col[c] * f;
      }
    }
  }
  // The average goes in as a single blend. Blending fragment by fragment would let the alpha of
  // one act on the next.
  if (!full_sample) {
    alpha_add_factor(layers[0]->rect + 4 * size_t(offset), acc, har->add);
  }
}

void halo_tile(RenderPart *pa, RenderLayer *rl)
{
  RenderLayer *layers[RE_MAX_OSA];
  const int count = sample_layers_get(pa, rl, layers);
  const int xmin = pa->disp_rect.xmin + pa->crop, xmax = pa->disp_rect.xmax - pa->crop;
  const int ymin = pa->disp_rect.ymin + pa->crop, ymax = pa->disp_rect.ymax - pa->crop;
  PixStr **lists = reinterpret_cast<PixStr **>(pa->rect_pixlists);
  const RenderSession &r = *render_active;

  // Halos blend in the order of sorted_halos, and changing that order changes the picture where
  // they overlap.
  for (int a = 0; a < r.tothalo; a++) {
    RenderHalo *har = r.sorted_halos[a];
    if ((har->lay & unsigned(rl->visible_layers)) && har->row_max >= ymin &&
        ymax >= har->row_min) {
      // With screen_x 100.3 and radius 5 this gives 95 and 106, and since the loop stops before
      // xe, columns 95 to 105 are visited.
      const int x0 = short(int(std::floor(har->screen_x - har->radius)));
      const int x1 = short(int(std::ceil(har->screen_x + har->radius)));
      if (x1 >= xmin && xmax >= x0) {
        const int xs = std::max(xmin, x0), xe = std::min(xmax, x1);
        const int ys = std::max(ymin, int(har->row_min)), ye = std::min(ymax, int(har->row_max));
        for (int y = ys; y < ye; y++) {
          // Scaling rows by y_aspect keeps the halo round when pixels are not square. dist stays
          // squared and is compared with radius_sq, which saves a root.
          const float dy = r.y_aspect * (float(y) - har->screen_y);
          for (int x = xs; x < xe; x++) {
            const float dx = float(x) - har->screen_x;
            const float dist = dx * dx + dy * dy;
            if (dist >= har->radius_sq) {
              continue;
            }
            // The loops skip the crop border but the buffers include it, so the offset counts from
            // the uncropped corner. With a crop of 1 the first pixel is at width + 1.
            const int offset =
                (y - pa->disp_rect.ymin) * pa->width + (x - pa->disp_rect.xmin);
            if (lists && lists[offset]) {
              halo_pixel_samples(lists[offset], har, layers, count, offset, dist, dx, dy);
              continue;
            }
            const int depth = halo_pixel_depth(har, pa->rectz[offset]);
            float col[4];
            if (halo_depth_visible(har, depth) &&
                render_halo_shade_pixel(har, col, depth, dist, dx, dy, har->flares_sub)) {
              for (int s = 0; s < count; s++) {
                alpha_add_factor(layers[s]->rect + 4 * size_t(offset), col, har->add);
              }
            }
          }
        }
      }
    }
    // Asked between halos, so a stopped tile holds whole halos and no half-drawn one.
    if (halo_tile_break()) {
      break;
    }
  }
}

// Alpha is held at 1 while colour may go above it: alpha 0.8 plus 0.5 ends at 1.0.
static void halo_add_clamped(float dest[4], const float k[4], float f)
{
  for (int c = 0; c < 4; c++) {
    dest[c] += k[c] * f;
  }
  dest[3] = std::min(dest[3], 1.0f);
}

// In perspective the point is found along shi->view, so the view vector of this pixel must be set
// before the call.
static void halo_point_at_depth(ShadingPoint *shi, float x, float y, int z)
{
  if (render_active->settings.mode & R_ORTHO) {
    render_co_ortho(shi->co, x, y, z);
  }
  else {
    render_co_from_z(shi->co, shi->view, z);
  }
}

void lamp_halo_tile(RenderPart *pa, RenderLayer *rl)
{
  ShadingPoint shi;
  shading_point_init(&shi, pa, rl, 0);
  RenderLayer *layers[RE_MAX_OSA];
  const int count = sample_layers_get(pa, rl, layers);
  const bool full_sample = count > 1;
  const int samples = render_active->sample_count;
  PixStr **lists = reinterpret_cast<PixStr **>(pa->rect_pixlists);

  int offset = 0;
  for (int y = pa->disp_rect.ymin; y < pa->disp_rect.ymax; y++) {
    for (int x = pa->disp_rect.xmin; x < pa->disp_rect.xmax; x++, offset++) {
      pixel_view_vector(shi.view, float(x), float(y));
      float k[4];
      if (lists && lists[offset]) {
        int covered = 0;
        unsigned short mask = 0;
        for (const PixStr *ps = lists[offset]; ps; ps = ps->next) {
          halo_point_at_depth(&shi, float(x), float(y), ps->z);
          std::fill(k, k + 4, 0.0f);
          spot_halos_render(&shi, k, 1.0f);
          const int n = sample_mask_count(ps->mask);
          if (full_sample) {
            for (int s = 0; s < count; s++) {
              if (ps->mask & (1 << s)) {
                halo_add_clamped(layers[s]->rect + 4 * size_t(offset), k, 1.0f);
              }
            }
          }
          else {
            halo_add_clamped(layers[0]->rect + 4 * size_t(offset), k,
                             float(n) / float(samples));
          }
          covered += n;
          mask |= ps->mask;
        }
        if (covered < samples) {
          // Uncovered samples have no surface, so z is set to 0 in place of a surface depth, while
          // x and y stay those of the last fragment.
          shi.co[2] = 0.0f;
          std::fill(k, k + 4, 0.0f);
          spot_halos_render(&shi, k, 1.0f);
          if (full_sample) {
            for (int s = 0; s < count; s++) {
              if (!(mask & (1 << s))) {
                halo_add_clamped(layers[s]->rect + 4 * size_t(offset), k, 1.0f);
              }
            }
          }
          else {
            halo_add_clamped(layers[0]->rect + 4 * size_t(offset), k,
                             float(samples - covered) / float(samples));
          }
        }
      }
      else {
        halo_point_at_depth(&shi, float(x), float(y), pa->rectz[offset]);
        std::fill(k, k + 4, 0.0f);
        spot_halos_render(&shi, k, 1.0f);
        for (int s = 0; s < count; s++) {
          halo_add_clamped(layers[s]->rect + 4 * size_t(offset), k, 1.0f);
        }
      }
    }
    // The callback is asked after every second row, and only once a row is complete.
    if (((y - pa->disp_rect.ymin) & 1) && halo_tile_break()) {
      break;
    }
  }
}

// Draws one halo over the whole picture, not a tile. The far depth is used for every pixel, so
// surfaces do not hide it. The halo's row range is overwritten with picture rows.
void halo_draw_over_result(RenderSession *re, RenderHalo *har, RenderResult *rr, float *rect)
{
  const int width = rr->resolution_x, height = rr->resolution_y;
  const float sy = har->screen_y - float(re->disp_rect.ymin);
  const float sx = har->screen_x - float(re->disp_rect.xmin);
  // The loop multiplies dy by y_aspect, so the extent in rows is divided by it: radius 20 with
  // aspect 2 reaches 10 rows each way.
  har->row_min = short(int(sy - har->radius / re->y_aspect));
  har->row_max = short(int(sy + har->radius / re->y_aspect));
  if (har->row_max < 0 || height < har->row_min) {
    return;
  }
  int x0 = int(std::floor(sx - har->radius));
  const int x1 = int(std::ceil(sx + har->radius));
  if (x1 < 0 || width < x0) {
    return;
  }
  x0 = std::max(x0, 0);
  const int ys = std::max(0, int(har->row_min)), ye = std::min(height, int(har->row_max));
  // Columns run up to and including xe, hence width - 1, whereas ye is exclusive. An x0 equal to
  // width passes the test above and simply gives an empty loop.
  const int xe = std::min(x1, width - 1);
  for (int y = ys; y < ye; y++) {
    const float dy = (float(y) - sy) * re->y_aspect;
    float *pix = rect + 4 * (size_t(y) * size_t(width) + size_t(x0));
    for (int x = x0; x <= xe; x++, pix += 4) {
      const float dx = float(x) - sx;
      const float dist = dx * dx + dy * dy;
      float col[4];
      if (dist < har->radius_sq &&
          render_halo_shade_pixel(har, col, halo_far_depth, dist, dx, dy, har->flares_sub)) {
        alpha_add_factor(pix, col, har->add);
      }
    }
    if (re->test_break && re->test_break(re->test_break_handle)) {
      break;
    }
  }
}

// Derives a secondary flare from nine successive noise values, so the same start gives the same
// flare. The result is a type from 0 to 3 as long as p[6] stays within -1 to 1: 0.5 gives 1 and
// 0.8 gives 3.
int halo_subflare_set(const RenderSession *re, const RenderHalo *har, float alpha, int start,
                      RenderHalo *fla)
{
  const Material *ma = har->mat;
  float p[9];
  for (int i = 0; i < 9; i++) {
    p[i] = QVI_noise_gradients[(start + i) % 768];
  }
  fla->r = std::fabs(p[0]);
  fla->g = std::fabs(p[1]);
  fla->b = std::fabs(p[2]);
  fla->alpha = std::fabs(p[3] * alpha) * ma->flareboost;
  fla->hardness = 20.0f + std::fabs(70.0f * p[7]);
  fla->textured = 0;
  const int type = int(std::fabs(3.9f * p[6]));
  fla->radius = ma->subsize * std::sqrt(std::fabs(2.0f * har->radius * p[4]));
  if (type == 3) {
    fla->radius = 3.0f * fla->radius + float(re->width / 10);
  }
  fla->radius_sq = fla->radius * fla->radius;

  const int cx = re->win_width / 2, cy = re->win_height / 2;
  // The flare lies on the line through the picture centre and the halo, on the far side when p[5]
  // is negative. A halo 100 pixels right of centre with p[5] = -0.5 gives ux = -70, and with width
  // 640 and p[8] = 0 another 24 or so are added. The 1.0 under the root keeps w above zero for a
  // halo at the centre.
  const float ux = 1.4f * p[5] * (har->screen_x - float(cx));
  const float uy = 1.4f * p[5] * (har->screen_y - float(cy));
  const float w = 32.0f * std::sqrt(ux * ux + uy * uy + 1.0f);
  fla->screen_x = float(cx) + ux + (1.2f + p[8]) * float(re->width) * ux / w;
  fla->screen_y = float(cy) + uy + (1.2f + p[8]) * float(re->width) * uy / w;
  if (re->flags & R_SEC_FIELD) {
    fla->screen_y += (re->settings.mode & halo_r_odd_field) ? 0.5f : -0.5f;
  }
  return type;
}

void halo_flare_draw(RenderSession *re, RenderResult *rr, float *rect, RenderHalo *har)
{
  const Material *ma = har->mat;
  // Copied before har is changed below. Lines, rings and sub-flares are cleared so the secondary
  // flares have none of their own.
  RenderHalo fla = *har;
  fla.line_number = fla.rings = 0;
  fla.flares_sub = 0;
  fla.depth = 0;
  har->depth = 0;

  // pixel_count must be final by now. With radius 10, aspect 1 and a count of 200, vis is 0.2,
  // squared 0.04, and it shrinks both radius and alpha. A count of 0 makes the alpha of the flare
  // and its secondaries 0.
  float vis = float(har->pixel_count) * re->y_aspect / (har->radius * har->radius * har->radius);
  vis *= vis;
  const float radius = ma->flaresize * har->radius * vis;
  har->radius = radius;
  har->radius_sq = radius * radius;
  const float alpha = vis * har->alpha;
  har->alpha = alpha;
  halo_draw_over_result(re, har, rr, rect);

  // The unsigned cast keeps start from being negative, which would make the modulo give a negative
  // table index.
  int start = static_cast<unsigned char>(ma->seed2);
  // Counting starts at 1 because the main flare is already drawn: flares_sub of 4 gives three
  // more. halo_subflare_set reads the radius just scaled, so this must follow the main flare.
  for (int k = 1; k < har->flares_sub; k++, start += 7) {
    const int type = halo_subflare_set(re, har, alpha, start, &fla);
    // Each flare is drawn twice, at full and then half alpha, and the two type bits choose which
    // pass is a ring. Type 2 is a plain disc with a fainter ring over it.
    fla.kind = (type & 1) ? R_HALO_FLARE_RING : 0;
    halo_draw_over_result(re, &fla, rr, rect);
    fla.alpha *= 0.5f;
    fla.kind = (type & 2) ? R_HALO_FLARE_RING : 0;
    halo_draw_over_result(re, &fla, rr, rect);
  }
}

void halo_flares_add(RenderSession *re)
{
  RenderResult *rr = re->result;
  if (!rr) {
    return;
  }
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  while (rl && !(rl->layer_flags & RE_LAYER_HALO)) {
    rl = rl->next;
  }
  if (!rl || !rl->rect) {
    return;
  }
  const int mode = re->settings.mode;
  // Panorama is switched off only while halos are projected and drawn. Nothing returns between
  // here and the restore, and that must stay so.
  re->settings.mode &= ~R_PANORAMA;
  halos_project(re, project_point_diagonal, 0, 0.0f);

  bool drawn = false;
  for (int a = 0; a < re->tothalo; a++) {
    RenderHalo *har = re->sorted_halos[a];
    if (har->flares_sub) {
      halo_flare_draw(re, rr, rl->rect, har);
      drawn = true;
    }
  }
  re->settings.mode = mode;
  if (drawn) {
    rr->shown_layer = rl;
    if (re->on_display_update) {
      re->on_display_update(re->display_update_handle, rr, nullptr);
    }
  }
}
