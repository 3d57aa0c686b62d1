/* Vector blur: every moving pixel becomes a quad pushed along its speed for a number of steps
 * to both sides, rasterised against the static depth, its colour accumulated with a falloff. */
#include "RE_vector_blur.h"
#include "vector_blur_intern.h"
#include "zbuf.h"

#include "MEM_guardedalloc.h"
#include "QVI_jitter.h"
#include "node_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

// Pairs of offsets, written once by vector_jitter_ensure and only read afterwards.
static float vector_jitter[256][2];

// call_once lets several threads start a blur together: one fills the table and the others wait
// until it is complete.
static void vector_jitter_ensure()
{
  static std::once_flag once;
  std::call_once(once, [] { QVI_jitter_init(&vector_jitter[0][0], 256); });
}

// A quadratic curve from a to -b, with the three weights supplied by the caller. Its middle
// control point is the negated midpoint of the ends, which makes the curve pass through zero at t
// = 0.5: 0.25a + 0.5(-0.5a + 0.5b) - 0.25b = 0. A step of no length therefore leaves the corner in
// place.
void curve_point_2d(float w0, float w1, float w2, const float a[2], const float b[2],
                    float out[2])
{
  for (int i = 0; i < 2; i++) {
    out[i] = w0 * a[i] + w1 * (-0.5f * a[i] + 0.5f * b[i]) + w2 * -b[i];
  }
}

// Draws one quad into the depth buffer and stores, per pixel won, a pointer to draw instead of a
// colour. The colours are added later from those pointers, so a pixel gets at most one
// contribution per step and side, from the nearest quad.
void fill_quad_rgba(ZSpan *zspan, const VectorDrawPixel *draw, const float *c1, const float *c2,
                    const float *c3, const float *c4)
{
  ZSpanPlane plane;
  if (!zspan_polygon_setup(zspan, c1, c2, c3, c4, &plane)) {
    return;
  }
  const int w = zspan->width;
  float *depth = reinterpret_cast<float *>(zspan->rectz);
  // ZSpan declares both buffers as int pointers; here they hold floats and VectorDrawPixel
  // pointers, as set up in vector_blur_accumulate.
  const VectorDrawPixel **pixels = reinterpret_cast<const VectorDrawPixel **>(zspan->rectp);
  double zy0 = plane.zy0;
  for (int y = plane.my2; y >= plane.my0; y--, zy0 -= plane.zyd) {
    int first, last;
    zspan_row_range(zspan, plane.left[y], plane.right[y], &first, &last);
    if (first > last) {
      // An empty row still moves zy0 on, because that step is part of the loop header.
      continue;
    }
    float *rz = depth + size_t(y) * size_t(w);
    const VectorDrawPixel **rp = pixels + size_t(y) * size_t(w);
    double z = zy0 + double(first) * plane.zxd;
    int x = first;
    for (; x + 3 <= last; x += 4) {
      for (int i = 0; i < 4; i++, z += plane.zxd) {
        // Strictly nearer wins, so at equal depth the quad drawn first stays.
        if (float(z) < rz[x + i]) {
          rz[x + i] = float(z);
          rp[x + i] = draw;
        }
      }
    }
    for (; x <= last; x++, z += plane.zxd) {
      if (float(z) < rz[x]) {
        rz[x] = float(z);
        rp[x] = draw;
      }
    }
  }
}

/* One run of 128s of length len at stride step is blended from the value before it to the one
 * after it. */
static void mask_blend_run(unsigned char *start, int len, int step)
{
  // Reads one value on either side of the run, so the run must neither start at index 0 nor reach
  // the end; mask_blend_line ensures both.
  const int c = start[-step];
  const int e = start[len * step];
  for (int m = 0; m < len; m++) {
    // The weight grows evenly along the run and stays below 256. For 3 pixels between 0 and 255 it
    // is 64, 128 and 192, which gives 63, 127 and 191.
    const int w = (256 * (m + 1)) / (len + 1);
    start[m * step] = (unsigned char)((e * w + (255 - w) * c) >> 8);
  }
}

/* Scans count values at stride step from index 1; runs reaching the end stay. */
static void mask_blend_line(unsigned char *line, int count, int step)
{
  for (int i = 1; i + 1 < count; i++) {
    // A lone 128 is left as it is; at least two in a row are needed to blend.
    if (line[i * step] != 128 || line[(i + 1) * step] != 128) {
      continue;
    }
    int len = 0;
    while (i + len < count && line[(i + len) * step] == 128) {
      len++;
    }
    if (i + len < count) {
      mask_blend_run(line + i * step, len, step);
    }
    // Together with the loop's own increment this continues at the first value behind the run.
    i += len - 1;
  }
}

// Softens the edge of the moving area in place. Edge pixels become 128, runs of 128 are blended
// along rows and then columns, and still pixels next to the area get 1. vector_blur_accumulate
// relies on the results: above 1 is drawn, 1 only opens the depth, 0 is still.
void vector_mask_antialias(int width, int height, unsigned char *mask)
{
  const auto at = [&](int x, int y) -> unsigned char & { return mask[size_t(y) * width + x]; };
  for (int y = 1; y < height - 1; y++) {
    for (int x = 1; x < width - 1; x++) {
      if (at(x, y) && (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1))) {
        // Marking in place is harmless, as 128 is non-zero like the value it replaces and so does
        // not alter the test for the neighbours.
        at(x, y) = 128;
      }
    }
  }
  for (int y = 0; y < height; y++) {
    mask_blend_line(&at(0, y), width, 1);
  }
  for (int x = 0; x < width; x++) {
    mask_blend_line(&at(x, 0), height, width);
  }
  for (int y = 1; y < height - 1; y++) {
    for (int x = 1; x < width - 1; x++) {
      // Compares with 1 and not with 0, otherwise the ones just written would spread on across the
      // still area.
      if (at(x, y) == 0 &&
          (at(x - 1, y) > 1 || at(x + 1, y) > 1 || at(x, y - 1) > 1 || at(x, y + 1) > 1)) {
        at(x, y) = 1;
      }
    }
  }
}

static bool speed_unset_fix(float *speed, size_t count)
{
  bool fixed = false;
  for (size_t i = 0; i < count; i++) {
    if (speed[i] == RE_SPEED_UNSET) {
      speed[i] = 0.0f;
      fixed = true;
    }
  }
  return fixed;
}

// Shortens instead of just cutting off, so speed grows from zero without a jump. With minspeed 3
// the vector (6, 8) of length 10 is scaled by 0.7 to (4.2, 5.6), of length 7.
void vector_speed_minimum_apply(float *dst, const float *src, size_t pixels, float minspeed)
{
  const float minsq = minspeed * minspeed;
  for (size_t i = 0; i < pixels * 2; i++) {
    const float *v = src + 2 * i;
    float *o = dst + 2 * i;
    const float lensq = v[0] * v[0] + v[1] * v[1];
    if (v[0] == 0.0f && v[1] == 0.0f) {
      o[0] = o[1] = 0.0f;
    }
    else if (lensq <= minsq) {
      o[0] = o[1] = 0.0f;
    }
    else {
      const float f = 1.0f - minspeed / std::sqrt(lensq);
      o[0] = v[0] * f;
      o[1] = v[1] * f;
    }
  }
}

/* Each grid corner takes the smallest non-zero vector of the pixels around it. */
void vector_corner_speeds_compute(float *grid, const float *speed, int width, int height,
                                  float maxspeed)
{
  const int gw = width + 1;
  for (int y = 0; y <= height; y++) {
    // On the first and last line both entries name the same row, which does not change a minimum;
    // columns outside the image are skipped instead.
    const int rows[2] = {std::max(y - 1, 0), std::min(y, height - 1)};
    for (int x = 0; x <= width; x++) {
      float *corner = grid + 4 * (size_t(y) * gw + x);
      for (int side = 0; side < 2; side++) {
        float best[2] = {0.0f, 0.0f};
        float best_len = 0.0f;
        bool found = false;
        for (int px = x - 1; px <= x; px++) {
          if (px < 0 || px >= width) {
            continue;
          }
          for (int row : rows) {
            const float *v = speed + 4 * (size_t(row) * width + px) + 2 * side;
            if (v[0] == 0.0f && v[1] == 0.0f) {
              continue;
            }
            // The sum of the absolute components is enough to rank the vectors; the limit below
            // uses the true length.
            const float len = std::fabs(v[0]) + std::fabs(v[1]);
            if (!found || len < best_len) {
              found = true;
              best_len = len;
              best[0] = v[0];
              best[1] = v[1];
            }
          }
        }
        if (maxspeed > 0.0f) {
          const float lensq = best[0] * best[0] + best[1] * best[1];
          if (lensq > maxspeed * maxspeed) {
            // Scales the length down and keeps the direction: with maxspeed 10, (30, 40) of length
            // 50 is scaled by 0.2 to (6, 8).
            const float f = maxspeed / std::sqrt(lensq);
            best[0] *= f;
            best[1] *= f;
          }
        }
        corner[2 * side] = best[0];
        corner[2 * side + 1] = best[1];
      }
    }
  }
  for (int x = 0; x <= width; x++) {
    // Corners on the border may slide along it but not across it, so the vertical parts are
    // cleared here and the horizontal ones below. Otherwise the image's edge would be pulled
    // inwards.
    grid[4 * size_t(x) + 1] = grid[4 * size_t(x) + 3] = 0.0f;
    float *top = grid + 4 * (size_t(height) * gw + x);
    top[1] = top[3] = 0.0f;
  }
  for (int y = 0; y <= height; y++) {
    float *left = grid + 4 * (size_t(y) * gw);
    float *right = grid + 4 * (size_t(y) * gw + width);
    left[0] = left[2] = right[0] = right[2] = 0.0f;
  }
}

// Runs in three parts: prepare speeds, corner grid and mask; draw the moved quads for each step
// and side and add up their colours; then mix the sum with the input. out_rgba must not overlap
// in_rgba, as it is cleared before the input is read. speed_in is changed where it holds unset
// values.
void vector_blur_accumulate(const NodeBlurData *settings, int width, int height, float *out_rgba,
                            const float *in_rgba, float *speed_in, const float *depth_in)
{
  if (width <= 0 || height <= 0) {
    return;
  }
  const size_t pixels = size_t(width) * size_t(height);
  if (speed_unset_fix(speed_in, pixels * 4)) {
    std::printf("Found uninitialized speed in vector buffer... fixed.\n");
  }
  vector_jitter_ensure();

  const float *speed = speed_in;
  float *minspeed_buf = nullptr;
  if (settings->minspeed > 0) {
    minspeed_buf = static_cast<float *>(
        MEM_alloc_block_mapped(pixels * 4 * sizeof(float), "minspeed buf"));
    vector_speed_minimum_apply(minspeed_buf, speed_in, pixels, float(settings->minspeed));
    speed = minspeed_buf;
  }

  // weight and maxw are added to below without being cleared, so these blocks have to come zeroed
  // from the allocator.
  float *zbuf = static_cast<float *>(MEM_alloc_block_mapped(pixels * sizeof(float), "zbuf accum"));
  unsigned char *mask = static_cast<unsigned char *>(MEM_alloc_block_mapped(pixels, "rectmove"));
  VectorDrawPixel *draw = static_cast<VectorDrawPixel *>(
      MEM_alloc_block_mapped(pixels * sizeof(VectorDrawPixel), "rect draw"));
  const VectorDrawPixel **drawn = static_cast<const VectorDrawPixel **>(
      MEM_alloc_block_mapped(pixels * sizeof(VectorDrawPixel *), "rect draw"));
  float *weight = static_cast<float *>(MEM_alloc_block_mapped(pixels * sizeof(float), "rect weight"));
  float *maxw = static_cast<float *>(MEM_alloc_block_mapped(pixels * sizeof(float), "rect max"));
  const size_t corners = size_t(width + 1) * size_t(height + 1);
  float *grid = static_cast<float *>(MEM_alloc_block_mapped(corners * 4 * sizeof(float), "vertices"));

  ZSpan zspan;
  zspan_create_edges(&zspan, width, height, 1.0f);
  zspan.scale_x = float(width) / 2.0f;
  zspan.scale_y = float(height) / 2.0f;
  zspan.rectz = reinterpret_cast<int *>(zbuf);
  zspan.rectp = reinterpret_cast<int *>(drawn);

  // Needs speeds that are already free of unset markers and shortened by minspeed, hence its place
  // after both steps.
  vector_corner_speeds_compute(grid, speed, width, height, float(settings->maxspeed));
  for (size_t i = 0; i < pixels; i++) {
    const float *v = speed + 4 * i;
    mask[i] = (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f || v[3] != 0.0f) ? 255 : 0;
  }
  vector_mask_antialias(width, height, mask);
  for (size_t i = 0; i < pixels; i++) {
    // Points into in_rgba without copying, so the input must stay unchanged until the accumulation
    // ends.
    draw[i].colour = in_rgba + 4 * i;
    draw[i].alpha = mask[i] == 255 ? 1.0f : float(mask[i]) / 255.0f;
  }

  std::memset(out_rgba, 0, pixels * 4 * sizeof(float));
  // Half the samples go to each side: 32 gives 16 steps, and so does 33. With 0 or 1 the loop does
  // not run and the output equals the input.
  const int steps = settings->samples / 2;
  const float big_depth = 1e17f;
  const int gw = width + 1;
  for (int k = 1; k <= steps; k++) {
    const float f = settings->fac * 0.5f * float(k) / float(steps + 1);
    // Falls from near 1 to 0 at the last step and is then smoothed: with 16 steps, step 8 has fade
    // 0.5 and falloff 0.75 - 0.25 = 0.5.
    const float fade = float(steps - k) / float(steps);
    // One offset serves all quads of a step, so neighbouring quads still meet at their shared
    // corners.
    const float jx = vector_jitter[k & 255][1];
    const float jy = vector_jitter[k & 255][0];
    const float falloff = 3.0f * fade * fade - 2.0f * fade * fade * fade;
    for (int side = 0; side < 2; side++) {
      for (size_t i = 0; i < pixels; i++) {
        // Still pixels keep their depth, so that blur shows only in front of them. Moving pixels
        // and the ring of ones around them start far away, which lets quads cover them.
        zbuf[i] = mask[i] ? big_depth : depth_in[i];
        drawn[i] = nullptr;
      }
      const float factor = side == 0 ? f : -f;
      // Maps the factor from -1..1 to the curve parameter 0..1, with 0.5 as the point of no
      // movement.
      const float t = factor * 0.5f + 0.5f;
      const float w0 = (1.0f - t) * (1.0f - t), w1 = 2.0f * t * (1.0f - t), w2 = t * t;
      const auto corner_move = [&](int cx, int cy, float out[2]) {
        const float *c = grid + 4 * (size_t(cy) * gw + cx);
        if (settings->curved) {
          curve_point_2d(w0, w1, w2, c, c + 2, out);
        }
        else {
          out[0] = factor * c[2 * side];
          out[1] = factor * c[2 * side + 1];
        }
      };
      for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
          const size_t p = size_t(y) * width + x;
          if (mask[p] <= 1) {
            continue;
          }
          const int cx[4] = {x, x + 1, x + 1, x};
          const int cy[4] = {y, y, y + 1, y + 1};
          float quad[4][3];
          for (int c = 0; c < 4; c++) {
            float move[2];
            corner_move(cx[c], cy[c], move);
            quad[c][0] = float(cx[c]) + jx + move[0];
            quad[c][1] = float(cy[c]) + jy + move[1];
            // All four corners take the depth of the pixel itself, so the quad lies flat at that
            // depth.
            quad[c][2] = depth_in[p];
          }
          fill_quad_rgba(&zspan, &draw[p], quad[0], quad[1], quad[2], quad[3]);
        }
      }
      for (size_t i = 0; i < pixels; i++) {
        if (!drawn[i]) {
          continue;
        }
        const float q = falloff * drawn[i]->alpha;
        for (int c = 0; c < 4; c++) {
          out_rgba[4 * i + c] += q * drawn[i]->colour[c];
        }
        weight[i] += q;
        maxw[i] = std::max(maxw[i], q);
      }
    }
  }

  for (size_t i = 0; i < pixels; i++) {
    // The strongest single contribution m decides how much blur replaces the input; the colour is
    // the weighted mean. Contributions of 0.5 and 0.25 give m = 0.5 and a weight of 0.75, hence
    // half input and half mean. An untouched pixel has m = 0 and keeps its input.
    const float m = maxw[i];
    const float mix = weight[i] != 0.0f ? m / weight[i] : 0.0f;
    for (int c = 0; c < 4; c++) {
      out_rgba[4 * i + c] = in_rgba[4 * i + c] * (1.0f - m) + out_rgba[4 * i + c] * mix;
    }
  }

  zspan_free_edges(&zspan);
  MEM_free_block(grid);
  MEM_free_block(maxw);
  MEM_free_block(weight);
  MEM_free_block(drawn);
  MEM_free_block(draw);
  MEM_free_block(mask);
  MEM_free_block(zbuf);
  // Exists only when a minimum speed was set; otherwise speed is the caller's own buffer.
  if (minspeed_buf) {
    MEM_free_block(minspeed_buf);
  }
}
