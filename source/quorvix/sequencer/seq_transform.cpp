/* The transform effect: input 1 scaled, rotated and moved about the image centre. */

#include "seq_effects_intern.h"

#include "IMB_imbuf_types.h"
#include "IMB_rect.h"
#include "sequence_types.h"

#include "scene_types.h"

#include <cmath>

// Scales, rotates and moves an image about its centre. transform_execute checks its arguments and
// turns the settings into parameters once per image; transform_image_apply then walks the output
// and samples the input where transform_source_point sends each pixel. Going from output to input
// gives every output pixel one sample, with no holes when enlarging. Moves are either percentages
// of the image size or pixels scaled by the scene's render percentage, and the half size is
// already added to them.
SeqTransformParams transform_params(const TransformVars *t, const Scene *scene, int width,
                                    int height)
{
  SeqTransformParams p;
  p.scale_x = t->ScalexIni;
  p.scale_y = t->uniform_scale ? t->ScalexIni : t->ScaleyIni;
  const float half_w = float(width) / 2.0f, half_h = float(height) / 2.0f;
  if (t->percent) {
    p.translate_x = float(width) * t->xIni / 100.0f + half_w;
    p.translate_y = float(height) * t->yIni / 100.0f + half_h;
  }
  else {
    const float size = scene ? float(scene->r.size) / 100.0f : 1.0f;
    p.translate_x = t->xIni * size + half_w;
    p.translate_y = t->yIni * size + half_h;
  }
  const double r = double(t->rotIni) * M_PI / 180.0;
  p.sin_r = float(std::sin(r));
  p.cos_r = float(std::cos(r));
  p.half_w = half_w;
  p.half_h = half_h;
  return p;
}

// Works backwards from an output pixel to the input point it shows, undoing the move, then the
// rotation, then the scale. For a 100 by 50 image with scale 2 and no move or rotation, output
// (70, 25) is 20 right of the centre and reads input (60, 25).
void transform_source_point(const SeqTransformParams &p, int xi, int yi, float *r_u, float *r_v)
{
  const float xt = float(xi) - p.translate_x, yt = float(yi) - p.translate_y;
  const float xr = p.cos_r * xt + p.sin_r * yt;
  const float yr = p.cos_r * yt - p.sin_r * xt;
  *r_u = xr / p.scale_x + p.half_w;
  *r_v = yr / p.scale_y + p.half_h;
}

void transform_image_apply(const SeqTransformParams &p, int interpolation, int width, int height,
                           const ImBuf *in, ImBuf *out)
{
  using Sampler = void (*)(const ImBuf *, ImBuf *, float, float, int, int);
  Sampler sample = interpolation == 0 ? IMB_sample_nearest_to :
                   interpolation == 1 ? IMB_sample_bilinear_to :
                   interpolation == 2 ? IMB_sample_bicubic_to :
                                        nullptr;
  // An interpolation value other than 0, 1 or 2 leaves the output untouched.
  if (!sample) {
    return;
  }
  for (int yi = 0; yi < height; yi++) {
    for (int xi = 0; xi < width; xi++) {
      float u, v;
      transform_source_point(p, xi, yi, &u, &v);
      sample(in, out, u, v, xi, yi);
    }
  }
}

void transform_execute(Scene *scene, Sequence *seq, int, float, float, int width, int height,
                       int, ImBuf *in1, ImBuf *, ImBuf *, ImBuf *out)
{
  const auto *t = static_cast<const TransformVars *>(seq->effectdata);
  // Without settings, input 1 or an output the effect writes nothing.
  if (!t || !in1 || !out || width <= 0 || height <= 0) {
    return;
  }
  transform_image_apply(transform_params(t, scene, width, height), t->interpolation, width,
                        height, in1, out);
}
