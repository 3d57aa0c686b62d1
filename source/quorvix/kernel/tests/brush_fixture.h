/* Shared by the brush, paint and painter tests: the texture fixture plus stand-ins for the
 * Bezier helpers that curve mappings sample their tables with (so falloff curves have real
 * tables), and a texture evaluation whose answer each test sets. */
#pragma once

#include "texture_fixture.h"

#include "QKE_brush.h"
#include "QKE_colortools.h"
#include "QKE_paint.h"

#include "brush_types.h"

#include <cmath>

/* A cubic Bezier coordinate at n + 1 equally spaced parameters (Bernstein form). */
inline void bezier_points(float q0, float q1, float q2, float q3, float *out, int n, int stride)
{
  for (int i = 0; i <= n; i++) {
    const float t = float(i) / float(n), s = 1.0f - t;
    *out = s * s * s * q0 + 3.0f * s * s * t * q1 + 3.0f * s * t * t * q2 + t * t * t * q3;
    out = reinterpret_cast<float *>(reinterpret_cast<char *>(out) + stride);
  }
}

/* Keeps a segment a function of x: the handles' x extents are scaled down until they fit. */
inline void bezier_fit_handles(float p1[2], float h1[2], float h2[2], float p2[2])
{
  const float len = p2[0] - p1[0];
  const float len1 = std::fabs(p1[0] - h1[0]), len2 = std::fabs(p2[0] - h2[0]);
  if (len1 + len2 == 0.0f || len1 + len2 <= len) {
    return;
  }
  const float fac = len / (len1 + len2);
  for (int c = 0; c < 2; c++) {
    h1[c] = p1[c] - fac * (p1[c] - h1[c]);
    h2[c] = p2[c] - fac * (p2[c] - h2[c]);
  }
}

/* What the texture stand-in answers. */
struct FakeTextureAnswer {
  int has_colour;
  float intensity, r, g, b, a;
  float last_co[3];
  int calls;
};

inline FakeTextureAnswer &fake_texture()
{
  static FakeTextureAnswer answer;
  return answer;
}

inline int fake_slot_sample(MTex *, const float co[3], float *intensity, float *r, float *g,
                            float *b, float *a)
{
  FakeTextureAnswer &answer = fake_texture();
  answer.calls++;
  for (int c = 0; c < 3; c++) {
    answer.last_co[c] = co[c];
  }
  *intensity = answer.intensity;
  *r = answer.r;
  *g = answer.g;
  *b = answer.b;
  *a = answer.a;
  return answer.has_colour;
}

inline int fake_sample_plain(Tex *, const float co[3], QKE_TexSample *result)
{
  FakeTextureAnswer &answer = fake_texture();
  answer.calls++;
  for (int c = 0; c < 3; c++) {
    answer.last_co[c] = co[c];
  }
  result->tin = answer.intensity;
  result->tr = answer.r;
  result->tg = answer.g;
  result->tb = answer.b;
  result->ta = answer.a;
  return answer.has_colour ? QKE_TEX_SAMPLE_RGB : 0;
}

struct BrushFixture : TextureFixture {
  void SetUp() override
  {
    TextureFixture::SetUp();
    QKE_curve_hooks.bezier_forward_differences = bezier_points;
    QKE_curve_hooks.bezier_correct_segment = bezier_fit_handles;
    QKE_texture_hooks.texture_slot_sample = fake_slot_sample;
    QKE_texture_hooks.texture_sample_plain = fake_sample_plain;
    fake_texture() = {};
  }

  /* A brush with a texture in its slot (the texture gains the slot's user). */
  Brush *textured_brush(const char *name)
  {
    Brush *brush = QKE_brush_create(name);
    brush->mtex.tex = QKE_texture_add("BrushTex");
    return brush;
  }
};
