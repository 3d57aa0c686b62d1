#include "QVI_jitter.h"

#include "QVI_rand.h"

#include "MEM_guardedalloc.h"

#include <climits>
#include <cmath>
#include <cstring>

/* Into [0, 1) by subtracting the floor. A value just below 0 would give 1 - tiny, which rounds to
 * 1 in float; on the wrapped square that is the same place as 0. */
static inline float qvi_jitter_wrap(float v)
{
  v -= std::floor(v);
  return (v < 1.0f) ? v : 0.0f;
}

void QVI_jitter_spread(float *table, float *work, int n, float radius)
{
  for (int i = n - 1; i >= 0; i--) {
    const float x = table[2 * i], y = table[2 * i + 1];
    float push_x = 0.0f, push_y = 0.0f;
    for (int j = n - 1; j >= 0; j--) {
      if (j == i) {
        continue;
      }
      /* The nine images of point j on the wrapped square. */
      for (int sy = -1; sy <= 1; sy++) {
        for (int sx = -1; sx <= 1; sx++) {
          const float dx = table[2 * j] + float(sx) - x;
          const float dy = table[2 * j + 1] + float(sy) - y;
          if (std::fabs(dx) < radius && std::fabs(dy) < radius) {
            const float len = std::sqrt(dx * dx + dy * dy);
            if (len > 0.0f && len < radius) {
              const float scaled = len / radius;
              push_x += dx / scaled;
              push_y += dy / scaled;
            }
          }
        }
      }
    }
    work[2 * i] = qvi_jitter_wrap(x - push_x / 18.0f);
    work[2 * i + 1] = qvi_jitter_wrap(y - push_y / 18.0f);
  }
  memcpy(table, work, sizeof(float) * 2 * size_t(n));
}

void QVI_jitter_smooth(float *table, float *work, int n, float radius)
{
  for (int i = n - 1; i >= 0; i--) {
    const float x = table[2 * i], y = table[2 * i + 1];
    float sum_x = 0.0f, sum_y = 0.0f;
    for (int j = n - 1; j >= 0; j--) {
      if (j == i) {
        continue;
      }
      for (int s = -1; s <= 1; s++) {
        const float dx = table[2 * j] + float(s) - x;
        if (std::fabs(dx) < radius) {
          sum_x += radius * dx;
        }
        const float dy = table[2 * j + 1] + float(s) - y;
        if (std::fabs(dy) < radius) {
          sum_y += radius * dy;
        }
      }
    }
    work[2 * i] = qvi_jitter_wrap(x - sum_x / 2.0f);
    work[2 * i + 1] = qvi_jitter_wrap(y - sum_y / 2.0f);
  }
  memcpy(table, work, sizeof(float) * 2 * size_t(n));
}

/* Rows of a stratified start (one point per row of height 1/n, x stepping by 1/sqrt(n) with
 * wrap-around, both jittered by a cell), then 24 rounds of two repulsion steps at the mean point
 * spacing and one smoothing step, then centred on 0. */
int QVI_jitter_init(float *table, int n)
{
  /* The count returned, 2n, must fit in an int. */
  if (table == nullptr || n <= 0 || n > INT_MAX / 2) {
    return 0;
  }
  float *work =
      static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float) * 2 * size_t(n) + 12, "initjit"));
  if (work == nullptr) {
    return 0;
  }

  QVI_rand_global_seed(31415926u + unsigned(n));
  const float rad1 = 1.0f / std::sqrt(float(n));
  const float rad2 = 1.0f / float(n);
  const float step = std::sqrt(float(n)) / float(n);
  float x = 0.0f;
  for (int i = 0; i < n; i++) {
    const double d1 = QVI_rand_global_double();
    const double d2 = QVI_rand_global_double();
    table[2 * i] = float(double(x) + double(rad1) * (0.5 - d1));
    table[2 * i + 1] = float(double(i) / double(n) + double(rad1) * (0.5 - d2));
    x += step;
    x -= std::floor(x);
  }

  for (int round = 0; round < 24; round++) {
    QVI_jitter_spread(table, work, n, rad1);
    QVI_jitter_spread(table, work, n, rad1);
    QVI_jitter_smooth(table, work, n, rad2);
  }
  MEM_free_block(work);

  for (int i = 0; i < 2 * n; i++) {
    table[i] -= 0.5f;
  }
  return 2 * n;
}
