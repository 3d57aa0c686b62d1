/* The lamp-derived part of a spot lamp's shadow-buffer record, and the corner points and area
 * factor of an area lamp's sampling cell. */

#include "convert.h"

#include "render_lamp.h"
#include "RE_database.h"
#include "RE_render_types.h"
#include "shadow_buffer.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"

#include "lamp_types.h"

#include <climits>
#include <cmath>

/* Buffer sizes are multiples of the 16-pixel compression tiles, at least 512. */
static const int re_shadbuf_min_size = 512;

/* The largest bias setting whose depth offset 0.02 x 2^31 x bias still fits an int. */
static double re_shadbuf_bias_limit()
{
  return double(INT_MAX) / (0.02 * 2147483647.0);
}

/* Steps: the record; lamp position; size from the resolution percentage (512 at least, bufsize
 * at most, a multiple of 16); copied settings; world-to-lamp and view-to-lamp matrices; the
 * depth bias in buffer units (a tenth for halfway and deep buffers). */
void render_shadow_buffer_init(RenderSession *re, RenderLamp *lar, float mat[4][4])
{
  ShadowBuffer *shb = MEM_calloc_struct<ShadowBuffer>("initshadbuf");
  lar->shadow_buffer = shb;
  if (!shb) {
    return;
  }

  for (int i = 0; i < 3; i++) {
    shb->lamp_pos[i] = int(lar->position[i]);
  }

  int size = (int(lar->bufsize) * int(re->settings.size)) / 100;
  if (size < re_shadbuf_min_size) {
    size = re_shadbuf_min_size;
  } else if (size > lar->bufsize) {
    size = lar->bufsize;
  }
  shb->size = size & ~15;

  shb->samp = lar->samp;
  shb->soft = lar->soft;
  shb->shadhalostep = lar->shadhalostep;

  QVI_m4_normalize_axes(mat);
  QVI_m4_invert(shb->winmat, mat);

  float viewinv[4][4];
  QVI_m4_invert(viewinv, re->view_mat);
  QVI_m4_mul(shb->viewmat, viewinv, shb->winmat);

  shb->clipsta = lar->clipsta;
  shb->clipend = lar->clipend;

  /* A bias whose offset would leave the int range is clamped to the largest that fits. */
  double bias = double(lar->bias);
  const double limit = re_shadbuf_bias_limit();
  if (bias > limit) {
    bias = limit;
  } else if (bias < -limit) {
    bias = -limit;
  }
  shb->bias = int(bias * 0.02 * 2147483647.0);
  if (lar->buftype == LA_SHADBUF_HALFWAY || lar->buftype == LA_SHADBUF_DEEP) {
    shb->bias = int(double(shb->bias) * double(0.1f));
  }

  shb->compressthresh = lar->compressthresh;
}

void render_area_lamp_vectors(RenderLamp *lar)
{
  /* A total of 0 (an unknown area shape) samples the whole lamp as one cell. */
  const int totsamp = lar->ray_totsamp > 0 ? lar->ray_totsamp : 1;
  const float m = 1.0f / sqrtf(float(totsamp));
  const float xs = 0.5f * lar->area_size * m;
  const float ys = 0.5f * lar->area_sizey * m;

  float x[3], y[3];
  for (int i = 0; i < 3; i++) {
    x[i] = xs * lar->lamp_to_view[0][i];
    y[i] = ys * lar->lamp_to_view[1][i];
  }
  for (int i = 0; i < 3; i++) {
    lar->area_corners[0][i] = lar->position[i] - x[i] - y[i];
    lar->area_corners[1][i] = lar->position[i] - x[i] + y[i];
    lar->area_corners[2][i] = lar->position[i] + x[i] + y[i];
    lar->area_corners[3][i] = lar->position[i] + x[i] - y[i];
  }
  lar->area_factor = lar->dist * lar->dist / (4.0f * xs * ys);
}
