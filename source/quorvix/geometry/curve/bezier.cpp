/* Bezier handles from their types, handle-type commands, and the sampling of one cubic segment
 * by forward differencing. */
#include "QKE_curve.h"
#include "curve_intern.h"

#include "QVI_math_vector.h"

#include <cmath>

// Replaces an exact zero with one so the divisions below stay defined. Negative values pass
// through unchanged, which matters when the caller measures along x.
static float length_or_one(float len)
{
  return len == 0.0f ? 1.0f : len;
}

// Normalises v in place and returns its former length. The test is on the squared length, so a
// vector shorter than about 3e-18 becomes the zero vector with length 0 and is not divided by a
// vanishing number.
static float normalize_to_length(float v[3])
{
  const float d = QVI_v3_dot(v, v);
  if (d <= 1.0e-35f) {
    v[0] = v[1] = v[2] = 0.0f;
    return 0.0f;
  }
  const float len = std::sqrt(d);
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
  return len;
}

// Writes vec[0] and vec[2] of bezt from its own point and the centre points of its neighbours. The
// neighbours' handles are not read, so the points of a spline can be processed in any order.
// Either neighbour may be null; with both null nothing changes.
void QKE_bezier_handle_calc(BezTriple *bezt, const BezTriple *prev, const BezTriple *next,
                            int mode)
{
  if (bezt->h1 == HD_FREE && bezt->h2 == HD_FREE) {
    return;
  }
  if (!prev && !next) {
    return;
  }
  float *p2 = bezt->vec[1];
  float p1[3], p3[3];
  if (prev) {
    QVI_v3_copy(p1, prev->vec[1]);
  }
  else {
    // A missing neighbour is replaced by the mirror image of the other one: a point at 3 with its
    // next at 5 gets a previous at 1. Both directions are then equal and the end handles follow
    // the segment.
    for (int k = 0; k < 3; k++) {
      p1[k] = 2.0f * p2[k] - next->vec[1][k];
    }
  }
  if (next) {
    QVI_v3_copy(p3, next->vec[1]);
  }
  else {
    for (int k = 0; k < 3; k++) {
      p3[k] = 2.0f * p2[k] - p1[k];
    }
  }

  float d1[3], d2[3];
  QVI_v3_sub(d1, p2, p1);
  QVI_v3_sub(d2, p3, p2);
  // Modes 1 and 2 measure along x alone, with its sign, instead of the full distance.
  float len1 = (mode == 1 || mode == 2) ? d1[0] : QVI_v3_length(d1);
  float len2 = (mode == 1 || mode == 2) ? d2[0] : QVI_v3_length(d2);
  len1 = length_or_one(len1);
  len2 = length_or_one(len2);

  float *h1 = bezt->vec[0], *h2 = bezt->vec[2];
  if (bezt->h1 == HD_AUTO || bezt->h2 == HD_AUTO) {
    float v[3];
    for (int k = 0; k < 3; k++) {
      // In mode 0 this adds two unit directions, so v points along the tangent and is at most 2
      // long. It vanishes when the curve folds straight back, and the handles then keep their
      // positions.
      v[k] = d2[k] / len2 + d1[k] / len1;
    }
    const float vlen = QVI_v3_length(v);
    // Dividing by this removes the length of v again, so an automatic handle in mode 0 is its
    // segment length over 2.5614: about 1.17 for a segment of 3.
    const float len = 2.5614f * vlen;
    if (len != 0.0f) {
      bool left_violated = false, right_violated = false;
      // Neither length may exceed five times the other, so 20 beside 2 becomes 10. Both limits
      // must be applied before the divisions by len below.
      if (len1 > 5.0f * len2) {
        len1 = 5.0f * len2;
      }
      if (len2 > 5.0f * len1) {
        len2 = 5.0f * len1;
      }
      if (bezt->h1 == HD_AUTO) {
        len1 /= len;
        for (int k = 0; k < 3; k++) {
          h1[k] = p2[k] - v[k] * len1;
        }
        if (mode == 2 && next && prev) {
          const float ydiff1 = prev->vec[1][1] - p2[1], ydiff2 = next->vec[1][1] - p2[1];
          // With both neighbours on the same side in y the point is a peak or a valley, and a
          // level handle avoids overshoot: neighbours at 1 and 2 around a point at 5. Otherwise
          // the handle may not pass the y of its neighbour.
          if ((ydiff1 <= 0.0f && ydiff2 <= 0.0f) || (ydiff1 >= 0.0f && ydiff2 >= 0.0f)) {
            h1[1] = p2[1];
          }
          else if ((ydiff1 <= 0.0f && prev->vec[1][1] > h1[1]) ||
                   (ydiff1 > 0.0f && prev->vec[1][1] < h1[1])) {
            h1[1] = prev->vec[1][1];
            left_violated = true;
          }
        }
      }
      if (bezt->h2 == HD_AUTO) {
        len2 /= len;
        for (int k = 0; k < 3; k++) {
          h2[k] = p2[k] + v[k] * len2;
        }
        if (mode == 2 && next && prev) {
          const float ydiff1 = prev->vec[1][1] - p2[1], ydiff2 = next->vec[1][1] - p2[1];
          if ((ydiff1 <= 0.0f && ydiff2 <= 0.0f) || (ydiff1 >= 0.0f && ydiff2 >= 0.0f)) {
            h2[1] = p2[1];
          }
          else if ((ydiff1 <= 0.0f && next->vec[1][1] < h2[1]) ||
                   (ydiff1 > 0.0f && next->vec[1][1] > h2[1])) {
            h2[1] = next->vec[1][1];
            right_violated = true;
          }
        }
      }
      // Clamping one handle bends the tangent, so the other is laid back on the line through the
      // clamped one, with its length scaled by the cosine between them. If both were clamped, the
      // left one decides.
      if (left_violated || right_violated) {
        float a1[3], a2[3];
        QVI_v3_sub(a1, h1, p2);
        QVI_v3_sub(a2, p2, h2);
        const float l1 = normalize_to_length(a1);
        const float l2 = normalize_to_length(a2);
        const float dot = QVI_v3_dot(a1, a2);
        if (left_violated) {
          for (int k = 0; k < 3; k++) {
            h2[k] = p2[k] - dot * l2 * a1[k];
          }
        }
        else {
          for (int k = 0; k < 3; k++) {
            h1[k] = p2[k] + dot * l1 * a2[k];
          }
        }
      }
    }
  }

  // A vector handle sits a third of the way to the neighbour. With one at both ends of a segment
  // the four control points are evenly spaced on a straight line.
  if (bezt->h1 == HD_VECT) {
    for (int k = 0; k < 3; k++) {
      h1[k] = p2[k] - d1[k] / 3.0f;
    }
  }
  if (bezt->h2 == HD_VECT) {
    for (int k = 0; k < 3; k++) {
      h2[k] = p2[k] + d2[k] / 3.0f;
    }
  }

  float t1[3], t2[3];
  QVI_v3_sub(t1, h1, p2);
  QVI_v3_sub(t2, h2, p2);
  // Both lengths are taken before any alignment, so an aligned handle changes direction and keeps
  // its own length. A handle lying on the point counts as length 1.
  len1 = length_or_one(QVI_v3_length(t1));
  len2 = length_or_one(QVI_v3_length(t2));
  auto align_second = [&]() {
    if (bezt->h2 == HD_ALIGN) {
      for (int k = 0; k < 3; k++) {
        h2[k] = p2[k] + (len2 / len1) * (p2[k] - h1[k]);
      }
    }
  };
  auto align_first = [&]() {
    if (bezt->h1 == HD_ALIGN) {
      for (int k = 0; k < 3; k++) {
        h1[k] = p2[k] + (len1 / len2) * (p2[k] - h2[k]);
      }
    }
  };
  // The first call decides when both handles are aligned, because the second then finds them
  // already in line. A set f1 bit makes the left handle the reference; otherwise the right one is.
  if (bezt->f1 & 1) {
    align_second();
    align_first();
  }
  else {
    align_first();
    align_second();
  }
}

// Slides a window of previous, current and next over the spline. At least two points are required
// because next starts at index 1. On a cyclic spline the window wraps at both ends; on an open one
// the end neighbours are null.
void QKE_nurb_recalc_handles(Nurb *nu)
{
  if (nu->type != CU_BEZIER || nu->pntsu < 2 || !nu->bezt) {
    return;
  }
  const bool cyclic = nu->flagu & CU_NURB_CYCLIC;
  BezTriple *prev = cyclic ? &nu->bezt[nu->pntsu - 1] : nullptr;
  BezTriple *next = &nu->bezt[1];
  for (int a = 0; a < nu->pntsu; a++) {
    BezTriple *bezt = &nu->bezt[a];
    QKE_bezier_handle_calc(bezt, prev, next, 0);
    prev = bezt;
    if (a + 2 < nu->pntsu) {
      next = &nu->bezt[a + 2];
    }
    else if (a + 2 == nu->pntsu) {
      next = cyclic ? &nu->bezt[0] : nullptr;
    }
  }
}

// Adapts handle types when just part of a point is flagged, then recalculates. An automatic handle
// would be overwritten by that recalculation, so it becomes aligned first.
void QKE_nurb_test_handles(Nurb *nu)
{
  if (nu->type != CU_BEZIER || !nu->bezt) {
    return;
  }
  for (int a = 0; a < nu->pntsu; a++) {
    BezTriple *bezt = &nu->bezt[a];
    // The sum encodes the three flags: 0 means none and 7 all, and neither needs a type change.
    // For vector handles, 1 to 3 frees the left one and 4 to 6 the right one.
    const int s = (bezt->f1 & 1) + 2 * (bezt->f2 & 1) + 4 * (bezt->f3 & 1);
    if (s == 0 || s == 7) {
      continue;
    }
    if (bezt->h1 == HD_AUTO) {
      bezt->h1 = HD_ALIGN;
    }
    if (bezt->h2 == HD_AUTO) {
      bezt->h2 = HD_ALIGN;
    }
    if (bezt->h1 == HD_VECT && !(bezt->f3 & 1)) {
      bezt->h1 = HD_FREE;
    }
    if (bezt->h2 == HD_VECT && (bezt->f3 & 1)) {
      bezt->h2 = HD_FREE;
    }
  }
  QKE_nurb_recalc_handles(nu);
}

void QKE_nurbs_set_handles(ListBase *nurbs, short code)
{
  if (code == HD_AUTO || code == HD_VECT) {
    for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
      if (nu->type != CU_BEZIER || !nu->bezt) {
        continue;
      }
      for (int a = 0; a < nu->pntsu; a++) {
        BezTriple *bezt = &nu->bezt[a];
        if (!((bezt->f1 & 1) || (bezt->f3 & 1))) {
          continue;
        }
        if (bezt->f1 & 1) {
          bezt->h1 = (unsigned char)code;
        }
        if (bezt->f3 & 1) {
          bezt->h2 = (unsigned char)code;
        }
        // Aligned and automatic types are kept only in matching pairs. Setting the left of an
        // automatic pair to vector therefore frees the right one; the type just assigned can be
        // freed in the same way.
        if (bezt->h1 != bezt->h2) {
          if (bezt->h1 == HD_ALIGN || bezt->h1 == HD_AUTO) {
            bezt->h1 = HD_FREE;
          }
          if (bezt->h2 == HD_ALIGN || bezt->h2 == HD_AUTO) {
            bezt->h2 = HD_FREE;
          }
        }
      }
      QKE_nurb_recalc_handles(nu);
    }
    return;
  }

  unsigned char chosen;
  if (code == 5) {
    chosen = HD_ALIGN;
  }
  else if (code == 6) {
    chosen = HD_FREE;
  }
  else {
    // Other codes toggle: one flagged handle that is not free turns all flagged ones free,
    // otherwise they become aligned. The loop condition ends the outer scan, since the break
    // leaves just the inner loop.
    chosen = HD_ALIGN;
    for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu && chosen == HD_ALIGN; nu = nu->next) {
      if (nu->type != CU_BEZIER || !nu->bezt) {
        continue;
      }
      for (int a = 0; a < nu->pntsu; a++) {
        const BezTriple *bezt = &nu->bezt[a];
        if (((bezt->f1 & 1) && bezt->h1 != HD_FREE) || ((bezt->f3 & 1) && bezt->h2 != HD_FREE)) {
          chosen = HD_FREE;
          break;
        }
      }
    }
  }
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type != CU_BEZIER || !nu->bezt) {
      continue;
    }
    for (int a = 0; a < nu->pntsu; a++) {
      BezTriple *bezt = &nu->bezt[a];
      if (bezt->f1 & 1) {
        bezt->h1 = chosen;
      }
      if (bezt->f3 & 1) {
        bezt->h2 = chosen;
      }
    }
    QKE_nurb_recalc_handles(nu);
  }
}

// Writes it + 1 values of one coordinate, both ends included, using additions alone in the loop.
// The stride is in bytes, so coordinates can be interleaved, and it must not be zero. Rounding
// adds up, so the last value may differ slightly from q3.
void QKE_bezier_forward_differences(float q0, float q1, float q2, float q3, float *out, int it,
                                    int stride)
{
  const float f = float(it);
  const float rt0 = q0;
  const float rt1 = 3.0f * (q1 - q0) / f;
  const float f2 = f * f;
  const float rt2 = 3.0f * (q0 - 2.0f * q1 + q2) / f2;
  const float rt3 = (q3 - q0 + 3.0f * (q1 - q2)) / (f2 * f);
  // These are the value and its first, second and third differences for a step of 1/it. For 0, 0,
  // 0, 1 with it = 2 they are 0, 0.125, 0.75 and 0.75, which gives 0, 0.125, 1.
  float a = rt0, b = rt1 + rt2 + rt3, c = 2.0f * rt2 + 6.0f * rt3;
  const float d = 6.0f * rt3;
  for (int i = 0; i <= it; i++) {
    *out = a;
    out = reinterpret_cast<float *>(reinterpret_cast<char *>(out) + stride);
    a += b;
    b += c;
    c += d;
  }
}

void QKE_bezier_second_derivative(const float p0[3], const float p1[3], const float p2[3],
                                  const float p3[3], float *out, int it, int stride)
{
  for (int i = 0; i <= it; i++) {
    const float t = float(i) / float(it);
    float v[3];
    for (int k = 0; k < 3; k++) {
      // Second derivative of the cubic; at t = 0.5 the weights are 3, -3, -3, 3. They add up to
      // zero, so evenly spaced points on a line give a zero vector, which the normalisation leaves
      // at zero.
      v[k] = (6.0f - 6.0f * t) * p0[k] + (18.0f * t - 12.0f) * p1[k] + (6.0f - 18.0f * t) * p2[k] +
             6.0f * t * p3[k];
    }
    normalize_to_length(v);
    QVI_v3_copy(out, v);
    out = reinterpret_cast<float *>(reinterpret_cast<char *>(out) + stride);
  }
}
