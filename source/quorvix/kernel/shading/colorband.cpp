/* Colour bands. */

#include "QKE_colorband.h"

#include "QKE_texture_hooks.h"

#include "texture_types.h"

#include "MEM_guardedalloc.h"

ColorBand *QKE_colorband_create(int range_type)
{
  ColorBand *coba = MEM_calloc_struct<ColorBand>("colorband");
  QKE_colorband_reset(coba, range_type);
  return coba;
}

static void qke_cbdata_set(CBData *key, float grey, float alpha, float pos)
{
  key->r = key->g = key->b = grey;
  key->a = alpha;
  key->pos = pos;
}

void QKE_colorband_reset(ColorBand *coba, int range_type)
{
  if (!coba) {
    return;
  }
  qke_cbdata_set(&coba->data[0], 0.0f, range_type ? 1.0f : 0.0f, 0.0f);
  qke_cbdata_set(&coba->data[1], 1.0f, 1.0f, 1.0f);
  for (int a = 2; a < MAXCOLORBAND; a++) {
    qke_cbdata_set(&coba->data[a], 0.5f, 1.0f, 0.5f);
  }
  coba->tot = 2;
}

static void qke_cbdata_copy_rgba(float out[4], const CBData *key)
{
  out[0] = key->r;
  out[1] = key->g;
  out[2] = key->b;
  out[3] = key->a;
}

static float qke_clamp01(float value)
{
  return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/* Evaluation between the neighbours of the position:
 * 1. find the first key K1 (index a) to the right of the position; the key before it is K2;
 *    past the last key K1 is the last key moved to 1.0, before the first K2 is the first key
 *    moved to 0.0;
 * 2. fac runs from 0 at K1 to 1 at K2;
 * 3. CONSTANT takes K2; LINEAR and EASE blend K1 and K2; B_SPLINE and CARDINAL weigh K0 (right
 *    of K1), K1, K2 and K3 (left of K2). */
int QKE_colorband_evaluate(const ColorBand *coba, float position, float out[4])
{
  if (!coba || coba->tot <= 0) {
    return 0;
  }
  /* A band from a document may claim more keys than it has room for. */
  const int tot = coba->tot > MAXCOLORBAND ? MAXCOLORBAND : coba->tot;
  const CBData *keys = coba->data;
  if (tot == 1) {
    qke_cbdata_copy_rgba(out, &keys[0]);
    return 1;
  }
  if (position <= keys[0].pos && coba->ipotype < COLBAND_INTERP_B_SPLINE) {
    qke_cbdata_copy_rgba(out, &keys[0]);
    return 1;
  }

  int a = 0;
  while (a < tot && !(keys[a].pos > position)) {
    a++;
  }
  CBData left, right;
  const CBData *k1, *k2;
  if (a == tot) {
    right = keys[tot - 1];
    right.pos = 1.0f;
    k1 = &right;
    k2 = &keys[tot - 1];
  } else if (a == 0) {
    left = keys[0];
    left.pos = 0.0f;
    k1 = &keys[0];
    k2 = &left;
  } else {
    k1 = &keys[a];
    k2 = &keys[a - 1];
  }

  if (position >= k1->pos && coba->ipotype < COLBAND_INTERP_B_SPLINE) {
    qke_cbdata_copy_rgba(out, k1);
    return 1;
  }
  float fac = (k2->pos != k1->pos) ? (position - k1->pos) / (k2->pos - k1->pos) : 0.0f;

  if (coba->ipotype == COLBAND_INTERP_CONSTANT) {
    qke_cbdata_copy_rgba(out, k2);
    return 1;
  }
  if (coba->ipotype >= COLBAND_INTERP_B_SPLINE) {
    fac = qke_clamp01(fac);
    if (QKE_texture_hooks.key_interp_weights) {
      const CBData *k0 = (a >= tot - 1) ? k1 : k1 + 1;
      const CBData *k3 = (a < 2) ? k2 : k2 - 1;
      float t[4];
      /* 1 cardinal, 2 B-spline: the interpolation types of shape keys. */
      QKE_texture_hooks.key_interp_weights(fac, t,
                                           coba->ipotype == COLBAND_INTERP_CARDINAL ? 1 : 2);
      out[0] = qke_clamp01(t[3] * k3->r + t[2] * k2->r + t[1] * k1->r + t[0] * k0->r);
      out[1] = qke_clamp01(t[3] * k3->g + t[2] * k2->g + t[1] * k1->g + t[0] * k0->g);
      out[2] = qke_clamp01(t[3] * k3->b + t[2] * k2->b + t[1] * k1->b + t[0] * k0->b);
      out[3] = qke_clamp01(t[3] * k3->a + t[2] * k2->a + t[1] * k1->a + t[0] * k0->a);
      return 1;
    }
  } else if (coba->ipotype == COLBAND_INTERP_EASE) {
    const float square = fac * fac;
    fac = 3.0f * square - 2.0f * square * fac;
  }
  const float mfac = 1.0f - fac;
  out[0] = mfac * k1->r + fac * k2->r;
  out[1] = mfac * k1->g + fac * k2->g;
  out[2] = mfac * k1->b + fac * k2->b;
  out[3] = mfac * k1->a + fac * k2->a;
  return 1;
}

void QKE_colorband_bake_table(const ColorBand *coba, float **array_out, int *size_out)
{
  const int size = 257;
  float *table = MEM_calloc_array<float>(size_t(size) * 4, "ColorBand");
  *array_out = table;
  *size_out = table ? size : 0;
  if (!table) {
    return;
  }
  for (int i = 0; i < size; i++) {
    QKE_colorband_evaluate(coba, float(i) * 0.00390625f, &table[i * 4]);
  }
}
