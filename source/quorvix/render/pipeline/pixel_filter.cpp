/*
 * Spreads samples over a pixel and its eight neighbours, and blends premultiplied colours. Both
 * splatting paths take their weights from the active session's sample tables: one looks them up
 * neighbour by neighbour, the other gathers them once into a 3 x 3 array and applies it across an
 * image, folding weights back at the borders. Splats add to the target, so it must hold valid
 * values beforehand.
 */
#include "pixel_filter.h"

#include "RE_render_types.h"

namespace
{

/* Neighbour k's weight for mask; a session without sample tables weighs nothing. */
float mask_weight(unsigned short mask, int k)
{
  const SampleTables *st = render_active->sample_tables;
  if (st == nullptr || st->filter_low[k] == nullptr || st->filter_high[k] == nullptr) {
    return 0.0f;
  }
  // The 16-bit mask is split so that two 256-entry tables suffice: mask 0x0103 adds
  // filter_low[k][3] and filter_high[k][1].
  return st->filter_low[k][mask & 255] + st->filter_high[k][mask >> 8];
}

} // namespace

void splat_mask_filter_channels(unsigned short mask, const float *values, float *pixel,
                                int row_width, int channels)
{
  /* Column by column from x - 1, rows y + 1, y, y - 1 in each. */
  for (int dx = -1; dx <= 1; dx++) {
    for (int dy = 1; dy >= -1; dy--) {
      // k runs against both axes: dx -1, dy 1 gives 2, the centre gives 4, and dx 1, dy -1 gives
      // 6. mask_filter_3x3 uses the same numbering with dx = c - 1 and dy = r - 1.
      const int k = (1 - dy) * 3 + (1 - dx);
      const float w = mask_weight(mask, k);
      if (w == 0.0f) {
        continue;
      }
      float *p = pixel + (dy * row_width + dx) * channels;
      for (int c = 0; c < channels; c++) {
        p[c] += values[c] * w;
      }
    }
  }
}

int splat_mask_filter(unsigned short mask, const float col[4], float *pixel, int row_width)
{
  splat_mask_filter_channels(mask, col, pixel, row_width, 4);
  return 1;
}

void mask_filter_3x3(unsigned short mask, float filt[3][3])
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      filt[r][c] = mask_weight(mask, (2 - r) * 3 + (2 - c));
    }
  }
}

void splat_filter_3x3(const float filt[3][3], const float col[4], float *pixel, int row_width,
                      int column_height, int x, int y)
{
  /* Offsets in pixels of each target, mirrored onto the image at its borders. */
  int row_off[3] = {-row_width, 0, row_width};
  int col_off[3] = {-1, 0, 1};
  float w[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      w[r][c] = filt[r][c];
    }
  }
  if (y == 0) {
    // The row below the image lands on row 0 itself, weighted as the opposite row of the filter;
    // the other borders work alike.
    row_off[0] = 0;
    for (int c = 0; c < 3; c++) {
      w[0][c] = filt[2][c];
    }
  }
  else if (y == column_height - 1) {
    row_off[2] = 0;
    for (int c = 0; c < 3; c++) {
      w[2][c] = filt[0][c];
    }
  }
  if (x == 0) {
    col_off[0] = 0;
    for (int r = 0; r < 3; r++) {
      w[r][0] = filt[r][2];
    }
  }
  else if (x == row_width - 1) {
    col_off[2] = 0;
    for (int r = 0; r < 3; r++) {
      w[r][2] = filt[r][0];
    }
  }
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      if (w[r][c] == 0.0f) {
        continue;
      }
      float *p = pixel + (row_off[r] + col_off[c]) * 4;
      for (int k = 0; k < 4; k++) {
        p[k] += col[k] * w[r][c];
      }
    }
  }
}

void full_sample_splat(RenderSession *, float *accum, const float *rgba, int width, int height,
                       int mask)
{
  float filt[3][3];
  // The mask is the same for the whole image, so one filter serves every pixel.
  mask_filter_3x3((unsigned short)mask, filt);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const size_t o = (size_t(y) * size_t(width) + size_t(x)) * 4;
      splat_filter_3x3(filt, rgba + o, accum + o, width, height, x, y);
    }
  }
}

void alpha_over(float dest[4], const float src[4])
{
  const float mul = 1.0f - src[3];
  for (int k = 0; k < 4; k++) {
    dest[k] = dest[k] * mul + src[k];
  }
}

void alpha_under(float dest[4], const float src[4])
{
  const float mul = 1.0f - dest[3];
  for (int k = 0; k < 4; k++) {
    dest[k] += src[k] * mul;
  }
}

void alpha_add_factor(float dest[4], const float src[4], int add)
{
  // add 255 gives f = 1, a pure sum; add 0 gives 1 - src[3], the same as alpha_over.
  const float f = 1.0f - ((255.0f - float(add)) / 255.0f) * src[3];
  for (int k = 0; k < 4; k++) {
    dest[k] = dest[k] * f + src[k];
  }
  if (dest[3] >= 0.9998f) {
    dest[3] = 0.9998f;
  }
}
