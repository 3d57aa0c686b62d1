/* Vector blur: motion blur of a finished image from its speed and depth passes, for the
 * compositor's vector-blur node. Buffers are width x height, row-major, row 0 at the bottom. */
#pragma once

struct NodeBlurData;
struct ZSpan;

/* Speed value marking a pixel that got no speed. */
#define RE_SPEED_UNSET 10000.0f

/* What a moving quad draws into a pixel: the colour it carries and its coverage. */
struct VectorDrawPixel {
  const float *colour;
  float alpha;
};

/* Blurs in_rgba into out_rgba; unset components of speed_in (RE_SPEED_UNSET) become 0. */
void vector_blur_accumulate(const NodeBlurData *settings, int width, int height, float *out_rgba,
                            const float *in_rgba, float *speed_in, const float *depth_in);
/* Smooths a 0/255 mask: borders become 128 and are blended along rows and columns, the static
 * pixels next to them become 1. */
void vector_mask_antialias(int width, int height, unsigned char *mask);
/* Fills a quad in zspan (rectz holds float depths, rectp VectorDrawPixel entries) where its
 * depth is nearer than the stored one. */
void fill_quad_rgba(ZSpan *zspan, const VectorDrawPixel *draw, const float *c1, const float *c2,
                    const float *c3, const float *c4);
/* out = w0 a + w1 (-a/2 + b/2) + w2 (-b) per component. */
void curve_point_2d(float w0, float w1, float w2, const float a[2], const float b[2],
                    float out[2]);
