/* Pixel filters and the tables of one oversampling level: the jitter positions, the filter
 * weights of every sub-sample mask toward the 3 x 3 neighbourhood, and the centroid of every
 * mask. */

#include "RE_view.h"

#include "RE_render_types.h"
#include "render_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_jitter.h"

#include <cmath>
#include <cstring>

// Turns the jittered sub-sample positions of a pixel into lookup tables, so that a coverage mask
// gives its filter weights by indexing instead of by a sum over samples. sample_tables_make drives
// it: it frees the old tables, fetches the jitter, weighs every sample against the nine
// neighbouring pixels and scales the weights by their total. The jitter is cached in static tables
// shared by the sessions, while the finished tables belong to one session and last until
// sample_tables_free. The sample count and filter settings have to be final before the tables are
// made.
float RE_filter_value(int filter_type, float x)
{
  const float u = fabsf(x);
  float v = 1.6f * u;
  switch (filter_type) {
  case R_FILTER_BOX:
    return u <= 1.0f ? 1.0f : 0.0f;
  case R_FILTER_TENT:
    return u <= 1.0f ? 1.0f - u : 0.0f;
  case R_FILTER_QUAD:
    if (v < 0.5f) {
      return 0.75f - v * v;
    }
    if (v < 1.5f) {
      return 0.5f * (v - 1.5f) * (v - 1.5f);
    }
    return 0.0f;
  case R_FILTER_CUBIC:
    if (v < 1.0f) {
      return 0.5f * v * v * v - v * v + 0.6666667f;
    }
    if (v < 2.0f) {
      return (2.0f - v) * (2.0f - v) * (2.0f - v) / 6.0f;
    }
    return 0.0f;
  case R_FILTER_CATROM:
    if (v < 1.0f) {
      return 1.5f * v * v * v - 2.5f * v * v + 1.0f;
    }
    if (v < 2.0f) {
      return 2.5f * v * v - 0.5f * v * v * v - 4.0f * v + 2.0f;
    }
    return 0.0f;
  case R_FILTER_GAUSS:
    return expf(-v * v) - expf(-5.76f);
  case R_FILTER_MITCH:
    /* Mitchell-Netravali with B = C = 1/3 (SIGGRAPH 1988). */
    if (v < 1.0f) {
      return 1.1666666f * v * v * v - 2.0f * v * v + 0.8888889f;
    }
    if (v < 2.0f) {
      return -0.3888889f * v * v * v + 2.0f * v * v - 3.3333335f * v + 1.7777778f;
    }
    return 0.0f;
  default:
    return 0.0f;
  }
}

// Fills one weight per sample for the neighbour at dx, dy and returns their sum. Entries from
// sample_count on are not touched, so a caller that reads all 16 has to zero them first.
float sample_weights(const RenderSession *re, float weights[16], int dx, int dy)
{
  const float gauss = re->settings.gauss;
  const int filter = re->settings.filtertype;
  float total = 0.0f;
  for (int a = 0; a < re->sample_count; a++) {
    const float x = re->jitter[a][0] + float(dx);
    const float y = re->jitter[a][1] + float(dy);
    const float d = sqrtf(x * x + y * y);
    float w;
    switch (filter) {
    case R_FILTER_BOX:
      // The box filter gives each sample to its own pixel alone, whatever its jitter.
      w = (dx == 0 && dy == 0) ? 1.0f : 0.0f;
      break;
    case R_FILTER_TENT:
      w = d < gauss ? gauss - d : 0.0f;
      break;
    case R_FILTER_GAUSS:
      // The subtracted term is the curve's own value at a distance of 1.5, so the weight comes
      // down to 0 there instead of ending in a step.
      w = 1.0f / expf((d * gauss) * (d * gauss)) - 1.0f / expf(gauss * gauss * 2.25f);
      break;
    default:
      w = RE_filter_value(filter, d * gauss);
      break;
    }
    weights[a] = w;
    total += w;
  }
  return total;
}

/* ---- Jitter ---- */

/* Made once per count; the same for the same count. */
static float re_osa_jitter[32][2];
// Holds the positions for the motion blur samples; a separate table because its count is set apart
// from osa.
static float re_blur_jitter[32][2];
// -1 marks a table that was never filled, so a first call with a count of 0 or more does fill it.
static int re_osa_jitter_count = -1;
static int re_blur_jitter_count = -1;

static void re_jitter_fill(float table[32][2], int count)
{
  // 64 floats are 32 pairs. The size is written out because table is a pointer here and sizeof
  // would give the size of one pair's pointer; clearing leaves positions past count at 0.
  memset(table, 0, sizeof(float) * 64);
  /* The tables hold 32 positions; a larger count takes the first 32. */
  QVI_jitter_init(&table[0][0], count < 32 ? count : 32);
}

void jitter_init(RenderSession *re)
{
  const int osa = re->settings.osa;
  const int blur = re->settings.mblur_samples;
  // Both tables are refilled when either count changes. Each session then takes its own copy, so a
  // later refill for other counts does not alter it.
  if (osa != re_osa_jitter_count || blur != re_blur_jitter_count) {
    re_jitter_fill(re_osa_jitter, osa);
    re_jitter_fill(re_blur_jitter, blur);
    re_osa_jitter_count = osa;
    re_blur_jitter_count = blur;
  }
  memcpy(re->jitter, re_osa_jitter, sizeof(re->jitter));
  memcpy(re->blur_jitter, re_blur_jitter, sizeof(re->blur_jitter));
}

/* ---- Tables ---- */

void sample_tables_free(RenderSession *re)
{
  SampleTables *st = re->sample_tables;
  if (!st) {
    return;
  }
  // The nine tables are allocated apart from the struct, so they have to be freed before it.
  for (int p = 0; p < 9; p++) {
    MEM_free_block(st->filter_low[p]);
    MEM_free_block(st->filter_high[p]);
  }
  MEM_free_block(st->centre_mask);
  MEM_free_block(st);
  re->sample_tables = nullptr;
}

void sample_centre_masks_fill(SampleTables *st, const float jitter[][2], int count)
{
  // Runs over every mask except 0, which has no samples to average and would divide by zero. Its
  // entry keeps the value the caller allocated it with.
  for (int m = (1 << count) - 1; m > 0; m--) {
    // bit_count covers 8 bits, so the two halves of the mask are counted apart and added; it has
    // to be filled before this call.
    const int n = st->bit_count[m & 255] + st->bit_count[m >> 8];
    float sx = 0.0f, sy = 0.0f;
    for (int s = 0; s < count; s++) {
      if (m & (1 << s)) {
        sx += jitter[s][0];
        sy += jitter[s][1];
      }
    }
    // Maps the average offset to a cell from 0 to 15: -0.5 gives int(0.05) = 0, 0 gives 8 and 0.5
    // gives int(15.95) = 15.
    int x = int(sx * 15.9f / float(n) + 8.0f);
    int y = int(sy * 15.9f / float(n) + 8.0f);
    x = x < 0 ? 0 : (x > 15 ? 15 : x);
    y = y < 0 ? 0 : (y > 15 ? 15 : y);
    // Packs both cells in one byte, y in the high half: x 8 and y 8 give 136.
    st->centre_mask[m] = (unsigned char)(y * 16 + x);
  }
}

void sample_tables_make(RenderSession *re)
{
  sample_tables_free(re);
  jitter_init(re);
  // Without oversampling no tables exist and sample_tables stays null, so code that uses them has
  // to test for that.
  if (re->sample_count == 0) {
    re->settings.filtertype = R_FILTER_BOX;
    return;
  }

  SampleTables *st = MEM_calloc_struct<SampleTables>("sample tables");
  re->sample_tables = st;
  for (int p = 0; p < 9; p++) {
    st->filter_low[p] = MEM_calloc_array<float>(256, "initfilt");
    st->filter_high[p] = MEM_calloc_array<float>(256, "initfilt");
  }
  for (int m = 0; m < 256; m++) {
    int bits = 0;
    for (int b = 0; b < 8; b++) {
      bits += (m >> b) & 1;
    }
    st->bit_count[m] = (unsigned char)bits;
  }
  // One byte for each possible mask: 8 samples need 256 entries, 16 samples 65536.
  st->centre_mask = MEM_calloc_array<unsigned char>(size_t(1) << re->sample_count, "Initfilt3");
  for (int i = 0; i < 16; i++) {
    st->centre_lut[i] = float(i) * 0.0625f - 0.45f;
  }

  float weights[16];
  float total = 0.0f;
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      // The first pass needs only the sums: the scale depends on all nine neighbours, so it has to
      // be known before any table is filled.
      total += sample_weights(re, weights, dx, dy);
    }
  }
  // With this scale, the weights of a fully covered pixel over the nine tables add up to 1. A
  // total of 0 gives tables of zeros instead of a division by zero.
  const float scale = total != 0.0f ? 1.0f / total : 0.0f;

  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      // Zeroed because all 16 entries are used below, also when there are fewer samples.
      float w[16] = {};
      sample_weights(re, w, dx, dy);
      for (float &value : w) {
        value *= scale;
      }
      const int p = (dy + 1) * 3 + (dx + 1);
      for (int m = 0; m < 256; m++) {
        for (int b = 0; b < 8; b++) {
          if (m & (1 << b)) {
            // A 16-bit mask is looked up in two halves, whose sums add up: mask 0x0103 takes w[0]
            // + w[1] from filter_low[p][3] and w[8] from filter_high[p][1].
            st->filter_low[p][m] += w[b];
            st->filter_high[p][m] += w[b + 8];
          }
        }
      }
    }
  }

  sample_centre_masks_fill(st, re->jitter, re->sample_count);
}
