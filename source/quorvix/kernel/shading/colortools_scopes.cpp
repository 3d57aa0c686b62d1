/* The image editor's scopes (histogram, waveform, vectorscope) and the float-to-byte pixel
 * converters. */

#include "QKE_colortools.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QVI_math_color.h"

#include <algorithm>
#include <cstring>

/* 0 at or below 0, 255 above 1 - 0.5/255 (so 254.5 and up round to 255), else rounded. */
static unsigned char qke_float_to_byte(float v)
{
  // The negated test also sends NaN to 0, so it never reaches the integer conversion below. An
  // input of 0.5 gives 127.5 + 0.5, which is byte 128.
  if (!(v > 0.0f)) {
    return 0;
  }
  if (v > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  return static_cast<unsigned char>(v * 255.0f + 0.5f);
}

static size_t qke_rect_count(int x1, int x2, int y1, int y2)
{
  // An empty or inverted rectangle counts as zero pixels, which keeps a negative extent from
  // turning into a huge size_t.
  if (x2 <= x1 || y2 <= y1) {
    return 0;
  }
  return size_t(x2 - x1) * size_t(y2 - y1);
}

// The rectangle gives only the number of pixels: both pointers must already stand on the first
// one, and rows are read and written without gaps.
void QKE_float_rect_to_bytes_srgb(const float *rectf, unsigned char *rect, int x1, int x2, int y1,
                                  int y2)
{
  if (!rectf || !rect) {
    return;
  }
  const size_t count = qke_rect_count(x1, x2, y1, y2);
  for (size_t i = 0; i < count; i++, rectf += 4, rect += 4) {
    for (int c = 0; c < 3; c++) {
      rect[c] = qke_float_to_byte(QVI_color_linear_to_srgb(rectf[c]));
    }
    // Alpha is not a light value, so it skips the sRGB curve.
    rect[3] = qke_float_to_byte(rectf[3]);
  }
}

void QKE_float_rect_to_bytes(const float *rectf, unsigned char *rect, int x1, int x2, int y1,
                             int y2)
{
  if (!rectf || !rect) {
    return;
  }
  const size_t count = qke_rect_count(x1, x2, y1, y2) * 4;
  for (size_t i = 0; i < count; i++) {
    rect[i] = qke_float_to_byte(rectf[i]);
  }
}

// Meant for a struct that owns no arrays yet, since the four pointers are overwritten without
// being freed. With ok at 0 the next update does its work.
void QKE_scopes_init(Scopes *scopes)
{
  if (!scopes) {
    return;
  }
  scopes->accuracy = 30.0f;
  scopes->hist.mode = HISTO_MODE_RGB;
  scopes->wavefrm_alpha = 0.3f;
  scopes->vecscope_alpha = 0.3f;
  scopes->wavefrm_height = 100;
  scopes->vecscope_height = 100;
  scopes->hist.height = 100;
  scopes->ok = 0;
  scopes->waveform_1 = nullptr;
  scopes->waveform_2 = nullptr;
  scopes->waveform_3 = nullptr;
  scopes->vecscope = nullptr;
}

static void qke_free_floats(float **array)
{
  if (*array) {
    MEM_free_block(*array);
    *array = nullptr;
  }
}

void QKE_scopes_free(Scopes *scopes)
{
  if (!scopes) {
    return;
  }
  qke_free_floats(&scopes->waveform_1);
  qke_free_floats(&scopes->waveform_2);
  qke_free_floats(&scopes->waveform_3);
  qke_free_floats(&scopes->vecscope);
}

// Truncates where the byte converter rounds, so 0.5 lands in bin 127. NaN and negatives go to bin
// 0 and values from 1 up, infinity included, to bin 255, so the index always fits a 256-entry
// table.
static int qke_bin(float v)
{
  if (!(v > 0.0f)) {
    return 0;
  }
  const float scaled = v * 255.0f;
  return scaled >= 255.0f ? 255 : int(scaled);
}

static void qke_minmax(float minmax[3][2], const float v[3])
{
  for (int c = 0; c < 3; c++) {
    // With the stored bound as the first argument, a NaN fails the comparison and leaves the range
    // as it was.
    minmax[c][0] = std::min(minmax[c][0], v[c]);
    minmax[c][1] = std::max(minmax[c][1], v[c]);
  }
}

/* 1. Histogram bins of R, G, B and luma over every pixel; the min/max per channel in RGB, or in
 *    the waveform's YCbCr space.
 * 2. In the sampled rows (spread evenly, all with sample_full) one waveform and vectorscope
 *    point per pixel.
 * 3. Bins normalised to the largest colour count and the largest luma count. */
void QKE_scopes_update(Scopes *scopes, const ImBuf *ibuf, int use_color_management)
{
  // An ok of 1 marks the results as current; it has to be reset to 0 before a changed picture is
  // measured again.
  if (!scopes || scopes->ok == 1) {
    return;
  }
  if (scopes->hist.ymax == 0.0f) {
    scopes->hist.ymax = 1.0f;
  }
  // Leaving here keeps ok unset and the points of the previous picture in place.
  if (!ibuf || (ibuf->channel_count != 3 && ibuf->channel_count != 4) ||
      (!ibuf->float_pixels && !ibuf->byte_pixels)) {
    return;
  }
  scopes->hist.channels = 3;
  scopes->hist.x_resolution = 256;

  int ycc_mode = -1;
  switch (scopes->wavefrm_mode) {
  case SCOPES_WAVEFRM_YCC_601:
    ycc_mode = QVI_YCC_ITU_BT601;
    break;
  case SCOPES_WAVEFRM_YCC_709:
    ycc_mode = QVI_YCC_ITU_BT709;
    break;
  // Luma mode borrows the JPEG conversion and later stores only its first component.
  case SCOPES_WAVEFRM_LUMA:
  case SCOPES_WAVEFRM_YCC_JPEG:
    ycc_mode = QVI_YCC_JFIF_0_255;
    break;
  default:
    break;
  }

  auto *bins = MEM_calloc_array<unsigned int>(4 * 256, "temp historgram bins");
  if (!bins) {
    return;
  }
  unsigned int *bin_r = bins, *bin_g = bins + 256, *bin_b = bins + 512, *bin_lum = bins + 768;

  const int width = ibuf->width > 0 ? ibuf->width : 0;
  const int height = ibuf->height > 0 ? ibuf->height : 0;
  if (scopes->sample_full) {
    scopes->sample_lines = height;
  } else {
    const float fraction = scopes->accuracy * 0.01f;
    // Accuracy is a percentage and is squared: 30 on a picture of 1080 rows gives 0.09 x 1080, so
    // 97 rows are sampled.
    scopes->sample_lines = int(fraction * fraction * float(height));
  }
  // The range starts inverted so that the first pixel replaces both ends; a picture without pixels
  // keeps it inverted.
  for (int c = 0; c < 3; c++) {
    scopes->minmax[c][0] = 25500.0f;
    scopes->minmax[c][1] = -25500.0f;
  }
  scopes->waveform_tot = width * scopes->sample_lines;
  // The old arrays must go before the pointers are overwritten, because their size follows the
  // picture and the sample count.
  QKE_scopes_free(scopes);
  const size_t points = size_t(scopes->waveform_tot) * 2;
  scopes->waveform_1 = MEM_calloc_array<float>(points, "waveform point channel 1");
  scopes->waveform_2 = MEM_calloc_array<float>(points, "waveform point channel 2");
  scopes->waveform_3 = MEM_calloc_array<float>(points, "waveform point channel 3");
  scopes->vecscope = MEM_calloc_array<float>(points, "vectorscope point channel");
  // If one of the four arrays is null no points are written, but the histogram and the ranges are
  // still computed.
  const bool have_points =
      scopes->waveform_1 && scopes->waveform_2 && scopes->waveform_3 && scopes->vecscope;

  const float *rf = ibuf->float_pixels;
  const unsigned char *rc = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  int saved = 0;
  for (int y = 0; y < height; y++) {
    // Row number saved is taken once y reaches its share of the height. With 97 samples in 1080
    // rows the thresholds are 0, 11, 22 and so on up to 1057. With sample_full the threshold never
    // exceeds y, so every row qualifies.
    const bool sample = saved < scopes->sample_lines &&
                        y >= int((long long)saved * height / (scopes->sample_lines + 1));
    for (int x = 0; x < width; x++) {
      float rgb[3];
      if (rf) {
        if (use_color_management) {
          QVI_color_linear_to_srgb_v3(rgb, rf);
        } else {
          rgb[0] = rf[0];
          rgb[1] = rf[1];
          rgb[2] = rf[2];
        }
        rf += ibuf->channel_count;
      } else {
        for (int c = 0; c < 3; c++) {
          rgb[c] = float(rc[c]) * (1.0f / 255.0f);
        }
        // Byte pixels always take four bytes; channel_count sets the step of the float buffer
        // only.
        rc += 4;
      }
      const float luma = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
      float ycc[3] = {0.0f, 0.0f, 0.0f};
      if (ycc_mode == -1) {
        qke_minmax(scopes->minmax, rgb);
      } else {
        QVI_color_rgb_to_ycc(rgb[0], rgb[1], rgb[2], &ycc[0], &ycc[1], &ycc[2], ycc_mode);
        for (float &v : ycc) {
          v *= 1.0f / 255.0f;
        }
        qke_minmax(scopes->minmax, ycc);
      }
      bin_r[qke_bin(rgb[0])]++;
      bin_g[qke_bin(rgb[1])]++;
      bin_b[qke_bin(rgb[2])]++;
      bin_lum[qke_bin(luma)]++;

      if (!sample || !have_points) {
        continue;
      }
      // Each point is a pair, position at k and value at k + 1. With a width of 4, x = 2 in the
      // second sampled row gives k = 12.
      const size_t k = 2 * (size_t(x) + size_t(width) * size_t(saved));
      const float fx = float(x) / float(width);
      float yuv[3];
      QVI_color_rgb_to_yuv(rgb[0], rgb[1], rgb[2], &yuv[0], &yuv[1], &yuv[2]);
      scopes->vecscope[k] = yuv[1];
      scopes->vecscope[k + 1] = yuv[2];
      switch (scopes->wavefrm_mode) {
      case SCOPES_WAVEFRM_RGB:
        scopes->waveform_1[k] = scopes->waveform_2[k] = scopes->waveform_3[k] = fx;
        scopes->waveform_1[k + 1] = rgb[0];
        scopes->waveform_2[k + 1] = rgb[1];
        scopes->waveform_3[k + 1] = rgb[2];
        break;
      case SCOPES_WAVEFRM_LUMA:
        scopes->waveform_1[k] = fx;
        scopes->waveform_1[k + 1] = ycc[0];
        break;
      case SCOPES_WAVEFRM_YCC_601:
      case SCOPES_WAVEFRM_YCC_709:
      case SCOPES_WAVEFRM_YCC_JPEG:
        scopes->waveform_1[k] = scopes->waveform_2[k] = scopes->waveform_3[k] = fx;
        scopes->waveform_1[k + 1] = ycc[0];
        scopes->waveform_2[k + 1] = ycc[1];
        scopes->waveform_3[k + 1] = ycc[2];
        break;
      default:
        break;
      }
    }
    // Counted only after the whole row, since saved is also the row index in the point arrays.
    if (sample) {
      saved++;
    }
  }

  // The three colours share one divisor so their heights stay comparable: with a largest count of
  // 200, a bin of 50 becomes 0.25. Luma is scaled by its own maximum.
  unsigned int n = 0, nl = 0;
  for (int x = 0; x < 256; x++) {
    n = std::max({n, bin_r[x], bin_g[x], bin_b[x]});
    nl = std::max(nl, bin_lum[x]);
  }
  /* An empty picture has no counts to normalise. */
  const float div = n ? 1.0f / float(n) : 0.0f;
  const float divl = nl ? 1.0f / float(nl) : 0.0f;
  for (int x = 0; x < 256; x++) {
    scopes->hist.data_r[x] = float(bin_r[x]) * div;
    scopes->hist.data_g[x] = float(bin_g[x]) * div;
    scopes->hist.data_b[x] = float(bin_b[x]) * div;
    scopes->hist.data_luma[x] = float(bin_lum[x]) * divl;
  }
  MEM_free_block(bins);
  scopes->ok = 1;
}
