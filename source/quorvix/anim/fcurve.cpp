/* F-curves: evaluation of keyframes and samples, key search, ranges, handles, baking, lookup,
 * copy and free. */

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_curve.h"
#include "HOOK_registry.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "id_types.h"
#include "pose_types.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>


/* ---------------------------------------------------------------------- */
/* Lookup                                                                  */

FCurve *QKE_fcurve_lookup(ListBase *list, const char *path, int index)
{
  if (!list || !path || index < 0) {
    return nullptr;
  }
  for (FCurve *fcu = static_cast<FCurve *>(list->first); fcu; fcu = fcu->next) {
    if (fcu->rna_path && fcu->array_index == index && std::strcmp(fcu->rna_path, path) == 0) {
      return fcu;
    }
  }
  return nullptr;
}

FCurve *QKE_fcurve_next_with_path(FCurve *fcu, const char *path)
{
  if (!path) {
    return nullptr;
  }
  for (; fcu; fcu = fcu->next) {
    if (fcu->rna_path && std::strcmp(fcu->rna_path, path) == 0) {
      return fcu;
    }
  }
  return nullptr;
}

FCurve *QKE_fcurve_of_property(PointerRNA *ptr, PropertyRNA *prop, int index, bAction **r_action,
                               int *r_driven)
{
  if (r_action) {
    *r_action = nullptr;
  }
  if (r_driven) {
    *r_driven = 0;
  }
  if (!ptr || !prop || !ptr->owner_id || !RNA_property_can_animate(ptr, prop)) {
    return nullptr;
  }
  AnimData *adt = QKE_animdata_of_id(ptr->owner_id);
  if (!adt || (!adt->action && !adt->drivers.first)) {
    return nullptr;
  }
  char *path = RNA_path_from_id_to_property_build(ptr, prop);
  if (!path) {
    return nullptr;
  }
  FCurve *fcu = nullptr;
  if (adt->action) {
    fcu = QKE_fcurve_lookup(&adt->action->curves, path, index);
    if (r_action) {
      *r_action = adt->action;
    }
  }
  if (!fcu) {
    fcu = QKE_fcurve_lookup(&adt->drivers, path, index);
    if (fcu && r_driven) {
      *r_driven = 1;
    }
  }
  MEM_free_block(path);
  return fcu;
}

FCurve *QKE_fcurve_of_data_property(ID *id, void *data, StructRNA *type, const char *prop_name,
                                    int index)
{
  AnimData *adt = QKE_animdata_of_id(id);
  if (!adt || !adt->action || !prop_name) {
    return nullptr;
  }
  PointerRNA ptr;
  RNA_pointer_make(id, type, data, &ptr);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, prop_name);
  if (!prop) {
    return nullptr;
  }
  char *path = RNA_path_from_id_to_property_build(&ptr, prop);
  if (!path) {
    return nullptr;
  }
  FCurve *fcu = QKE_fcurve_lookup(&adt->action->curves, path, index);
  MEM_free_block(path);
  return fcu;
}

/* ---------------------------------------------------------------------- */
/* Copy and free                                                           */

FCurve *QKE_fcurve_duplicate(const FCurve *fcu)
{
  if (!fcu) {
    return nullptr;
  }
  FCurve *copy = static_cast<FCurve *>(MEM_duplicate_block(fcu));
  copy->next = copy->prev = nullptr;
  copy->grp = nullptr;
  copy->bezt = fcu->bezt ? static_cast<BezTriple *>(MEM_duplicate_block(fcu->bezt)) : nullptr;
  copy->fpt = fcu->fpt ? static_cast<FPoint *>(MEM_duplicate_block(fcu->fpt)) : nullptr;
  copy->rna_path = fcu->rna_path ? static_cast<char *>(MEM_duplicate_block(fcu->rna_path))
                                 : nullptr;
  copy->driver = QKE_driver_duplicate(fcu->driver);
  copy->modifiers.first = copy->modifiers.last = nullptr; /* the source's, not to be freed */
  QKE_fmodifier_list_duplicate(&copy->modifiers, &fcu->modifiers);
  return copy;
}

void QKE_fcurve_list_duplicate(ListBase *dst, const ListBase *src)
{
  if (!dst || !src) {
    return;
  }
  dst->first = dst->last = nullptr;
  for (const FCurve *fcu = static_cast<const FCurve *>(src->first); fcu; fcu = fcu->next) {
    QVI_list_push_back(dst, QKE_fcurve_duplicate(fcu));
  }
}

void QKE_fcurve_destroy(FCurve *fcu)
{
  if (!fcu) {
    return;
  }
  /* The curve does not say whose it is: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, fcu->bezt);
  QKE_id_data_block_freed(nullptr, fcu);
  if (fcu->bezt) {
    MEM_free_block(fcu->bezt);
  }
  if (fcu->fpt) {
    MEM_free_block(fcu->fpt);
  }
  if (fcu->rna_path) {
    MEM_free_block(fcu->rna_path);
  }
  QKE_driver_destroy(fcu);
  QKE_fmodifier_list_release(&fcu->modifiers);
  MEM_free_block(fcu);
}

void QKE_fcurve_list_destroy(ListBase *list)
{
  if (!list) {
    return;
  }
  FCurve *fcu = static_cast<FCurve *>(list->first);
  while (fcu) {
    FCurve *next = fcu->next;
    QKE_fcurve_destroy(fcu);
    fcu = next;
  }
  list->first = list->last = nullptr;
}

/* ---------------------------------------------------------------------- */
/* Key search                                                              */

constexpr float BEZT_BINARYSEARCH_THRESH = 0.01f;

int binarysearch_bezt_index(const BezTriple *keys, float time, int count, int *r_replace)
{
  *r_replace = 0;
  if (!keys || count <= 0) {
    std::printf("Warning: binarysearch_bezt_index() encountered invalid array \n");
    return 0;
  }
  const float first = keys[0].vec[1][0];
  if (std::fabs(time - first) <= BEZT_BINARYSEARCH_THRESH) {
    *r_replace = 1;
    return 0;
  }
  if (time < first) {
    return 0;
  }
  const float last = keys[count - 1].vec[1][0];
  if (std::fabs(time - last) <= BEZT_BINARYSEARCH_THRESH) {
    *r_replace = 1;
    return count - 1;
  }
  if (time > last) {
    return count;
  }
  int start = 0, end = count, loop = 0;
  const int maxloop = count * 2;
  for (loop = 0; loop < maxloop && start <= end; loop++) {
    const int mid = start + (end - start) / 2;
    const float midtime = keys[mid].vec[1][0];
    if (std::fabs(time - midtime) <= BEZT_BINARYSEARCH_THRESH) {
      *r_replace = 1;
      return mid;
    }
    if (time > midtime) {
      start = mid + 1;
    }
    else {
      end = mid - 1;
    }
  }
  if (loop == maxloop) {
    std::printf("Error: binarysearch_bezt_index() was taking too long \n");
    std::printf("\tround = %d: start = %d, end = %d, arraylen = %d \n", loop, start, end, count);
  }
  return start;
}

/* ---------------------------------------------------------------------- */
/* Ranges                                                                  */

static bool fcurve_first_last_time(const FCurve *fcu, float *r_first, float *r_last)
{
  if (fcu->totvert <= 0) {
    return false;
  }
  if (fcu->bezt) {
    *r_first = fcu->bezt[0].vec[1][0];
    *r_last = fcu->bezt[fcu->totvert - 1].vec[1][0];
    return true;
  }
  if (fcu->fpt) {
    *r_first = fcu->fpt[0].vec[0];
    *r_last = fcu->fpt[fcu->totvert - 1].vec[0];
    return true;
  }
  return false;
}

void QKE_fcurve_key_range(const FCurve *fcu, float *r_start, float *r_end)
{
  float start = 0.0f, end = 1.0f;
  float first, last;
  if (fcu && fcurve_first_last_time(fcu, &first, &last)) {
    start = std::fmin(first, 1e9f);
    end = std::fmax(last, -1e9f);
    if (start == end) {
      end = start + 1.0f;
    }
  }
  *r_start = start;
  *r_end = end;
}

void QKE_fcurve_bounds(const FCurve *fcu, float *r_xmin, float *r_xmax, float *r_ymin,
                       float *r_ymax)
{
  float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
  if (!fcu || fcu->totvert <= 0) {
    xmin = xmax = 0.0f;
    ymin = ymax = 1.0f;
  }
  else if (fcu->bezt || fcu->fpt) {
    float first, last;
    if (fcurve_first_last_time(fcu, &first, &last)) {
      xmin = std::fmin(xmin, first);
      xmax = std::fmax(xmax, last);
    }
    for (int i = 0; i < fcu->totvert; i++) {
      const float y = fcu->bezt ? fcu->bezt[i].vec[1][1] : fcu->fpt[i].vec[1];
      ymin = std::fmin(ymin, y);
      ymax = std::fmax(ymax, y);
    }
    if (xmax == xmin) {
      xmax += 1.0f;
    }
    if (ymax == ymin) {
      ymax += 1.0f;
    }
  }
  if (r_xmin) {
    *r_xmin = xmin;
  }
  if (r_xmax) {
    *r_xmax = xmax;
  }
  if (r_ymin) {
    *r_ymin = ymin;
  }
  if (r_ymax) {
    *r_ymax = ymax;
  }
}

/* ---------------------------------------------------------------------- */

static void fcurve_key_handles_calc(FCurve *fcu, int a, int mode)
{
  BezTriple *bezt = &fcu->bezt[a];
  BezTriple *prev = a > 0 ? bezt - 1 : nullptr;
  BezTriple *next = a + 1 < fcu->totvert ? bezt + 1 : nullptr;
  if (bezt->vec[0][0] > bezt->vec[1][0]) {
    bezt->vec[0][0] = bezt->vec[1][0];
  }
  if (bezt->vec[2][0] < bezt->vec[1][0]) {
    bezt->vec[2][0] = bezt->vec[1][0];
  }
  QKE_bezier_handle_calc(bezt, prev, next, mode);
  if ((!prev || !next) && bezt->h1 == HD_AUTO && bezt->h2 == HD_AUTO &&
      fcu->extend == FCURVE_EXTRAPOLATE_CONSTANT) {
    bezt->vec[0][1] = bezt->vec[2][1] = bezt->vec[1][1];
  }
}

/* Handles of these types come out of the key points alone, so recalculating a key whose
 * neighbours' key points did not move gives the same bits again. Aligned handles, and a free
 * one beside an automatic one, are rescaled from where they were and can drift. */
static bool fcurve_key_handles_settle(const BezTriple *bezt)
{
  return bezt->h1 != HD_ALIGN && bezt->h2 != HD_ALIGN &&
         (bezt->h1 == HD_FREE) == (bezt->h2 == HD_FREE);
}

bool QKE_fcurve_handles_settled(const FCurve *fcu)
{
  return fcu && (fcu->flag & FCURVE_HANDLES_SETTLED) && fcu->bezt && fcu->totvert > 0;
}

static void fcurve_handles_mark_settled(FCurve *fcu)
{
  fcu->flag |= FCURVE_HANDLES_SETTLED;
}

void QKE_fcurve_handles_unsettle(FCurve *fcu)
{
  if (fcu) {
    fcu->flag &= ~FCURVE_HANDLES_SETTLED;
  }
}

static bool fcurve_list_unsettle_key(ListBase *fcurves, const BezTriple *bezt)
{
  for (FCurve *fcu = static_cast<FCurve *>(fcurves->first); fcu; fcu = fcu->next) {
    if (fcu->bezt && bezt >= fcu->bezt && bezt < fcu->bezt + fcu->totvert) {
      QKE_fcurve_handles_unsettle(fcu);
      return true;
    }
  }
  return false;
}

static bool nla_strips_unsettle_key(ListBase *strips, const BezTriple *bezt)
{
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    if (fcurve_list_unsettle_key(&strip->fcurves, bezt) ||
        nla_strips_unsettle_key(&strip->strips, bezt)) {
      return true;
    }
  }
  return false;
}

void QKE_fcurve_handles_unsettle_key(ID *owner, const BezTriple *bezt)
{
  if (!owner || !bezt) {
    return;
  }
  if (QKE_id_code(owner) == ID_AC) {
    fcurve_list_unsettle_key(&reinterpret_cast<bAction *>(owner)->curves, bezt);
    return;
  }
  AnimData *adt = QKE_id_type_has_animdata(owner) ? QKE_animdata_of_id(owner) : nullptr;
  if (!adt) {
    return;
  }
  if (fcurve_list_unsettle_key(&adt->drivers, bezt) ||
      (adt->action && fcurve_list_unsettle_key(&adt->action->curves, bezt))) {
    return;
  }
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    if (nla_strips_unsettle_key(&nlt->strips, bezt)) {
      return;
    }
  }
}

void QKE_fcurve_key_handles_recalc(FCurve *fcu, int index)
{
  if (fcu && fcu->bezt && index >= 0 && index < fcu->totvert) {
    fcurve_key_handles_calc(fcu, index, (fcu->flag & FCURVE_AUTO_HANDLES) ? 2 : 1);
  }
}

void QKE_fcurve_recalc_handles(FCurve *fcu)
{
  if (!fcu || !fcu->bezt || fcu->totvert < 2) {
    QKE_fcurve_handles_unsettle(fcu);
    return;
  }
  const int mode = (fcu->flag & FCURVE_AUTO_HANDLES) ? 2 : 1;
  bool settle = true;
  for (int a = 0; a < fcu->totvert; a++) {
    fcurve_key_handles_calc(fcu, a, mode);
    settle = settle && fcurve_key_handles_settle(&fcu->bezt[a]);
  }
  if (settle) {
    fcurve_handles_mark_settled(fcu);
  }
  else {
    QKE_fcurve_handles_unsettle(fcu);
  }
}

void QKE_fcurve_recalc_handles_around(FCurve *fcu, int index, bool settled_before)
{
  if (!settled_before || fcu->totvert < 2 || !fcurve_key_handles_settle(&fcu->bezt[index])) {
    QKE_fcurve_recalc_handles(fcu);
    return;
  }
  const int mode = (fcu->flag & FCURVE_AUTO_HANDLES) ? 2 : 1;
  for (int a = std::max(index - 1, 0); a <= std::min(index + 1, fcu->totvert - 1); a++) {
    fcurve_key_handles_calc(fcu, a, mode);
  }
  fcurve_handles_mark_settled(fcu);
}

void QKE_fcurve_update_handle_types(FCurve *fcu)
{
  if (!fcu || !fcu->bezt) {
    return;
  }
  for (int a = 0; a < fcu->totvert; a++) {
    BezTriple *bezt = &fcu->bezt[a];
    const int sel = ((bezt->f1 & 1) ? 1 : 0) | ((bezt->f2 & 1) ? 2 : 0) | ((bezt->f3 & 1) ? 4 : 0);
    if (sel == 0 || sel == 7) {
      continue;
    }
    if (bezt->h1 == HD_AUTO) {
      bezt->h1 = HD_ALIGN;
    }
    if (bezt->h2 == HD_AUTO) {
      bezt->h2 = HD_ALIGN;
    }
    if (bezt->h1 == HD_VECT && !(sel & 4)) {
      bezt->h1 = HD_FREE;
    }
    if (bezt->h2 == HD_VECT && (sel & 4)) {
      bezt->h2 = HD_FREE;
    }
  }
  QKE_fcurve_recalc_handles(fcu);
}

void QKE_fcurve_sort_keys(FCurve *fcu)
{
  if (!fcu || !fcu->bezt) {
    return;
  }
  QKE_fcurve_handles_unsettle(fcu);
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int a = 0; a < fcu->totvert; a++) {
      BezTriple *bezt = &fcu->bezt[a];
      if (a + 1 < fcu->totvert && bezt->vec[1][0] > bezt[1].vec[1][0]) {
        BezTriple tmp = bezt[0];
        bezt[0] = bezt[1];
        bezt[1] = tmp;
        swapped = true;
      }
      if (bezt->vec[0][0] > bezt->vec[1][0] && bezt->vec[2][0] < bezt->vec[1][0]) {
        for (int i = 0; i < 2; i++) {
          const float tmp = bezt->vec[0][i];
          bezt->vec[0][i] = bezt->vec[2][i];
          bezt->vec[2][i] = tmp;
        }
      }
      else {
        if (bezt->vec[0][0] > bezt->vec[1][0]) {
          bezt->vec[0][0] = bezt->vec[1][0];
        }
        if (bezt->vec[2][0] < bezt->vec[1][0]) {
          bezt->vec[2][0] = bezt->vec[1][0];
        }
      }
    }
  }
}

int QKE_fcurve_keys_unsorted(const FCurve *fcu)
{
  if (!fcu || !fcu->bezt) {
    return 0;
  }
  for (int a = 1; a < fcu->totvert; a++) {
    if (fcu->bezt[a].vec[1][0] < fcu->bezt[a - 1].vec[1][0]) {
      return 1;
    }
  }
  return 0;
}

/* ---------------------------------------------------------------------- */
/* Bezier segments                                                         */

static inline void bezier_correct_segment(float v1[2], float v2[2], float v3[2], float v4[2])
{
  const float h1[2] = {v1[0] - v2[0], v1[1] - v2[1]};
  const float h2[2] = {v4[0] - v3[0], v4[1] - v3[1]};
  const float len1 = std::fabs(h1[0]);
  const float len2 = std::fabs(h2[0]);
  const float len = len1 + len2;
  if (len == 0.0f) {
    return;
  }
  const float width = v4[0] - v1[0];
  if (len > width) {
    const float fac = width / len;
    v2[0] = v1[0] - fac * h1[0];
    v2[1] = v1[1] - fac * h1[1];
    v3[0] = v4[0] - fac * h2[0];
    v3[1] = v4[1] - fac * h2[1];
  }
}

void QKE_bezier_correct_segment(float v1[2], float v2[2], float v3[2], float v4[2])
{
  bezier_correct_segment(v1, v2, v3, v4);
}

static double anim_cbrt(double d)
{
  if (d > 0.0) {
    return std::exp(std::log(d) / 3.0);
  }
  if (d == 0.0) {
    return 0.0;
  }
  return -std::exp(std::log(-d) / 3.0);
}

static bool root_in_range(double t)
{
  return t >= -1e-10 && t <= 1.000001;
}

/* The roots in [0, 1] of the x polynomial minus x by the cubic formula, in the formula's order;
 * returns their count. */
[[gnu::noinline]] int bezier_solve_time(float x, float q0, float q1, float q2, float q3,
                                        float *roots)
{
  const double c0 = q0 - x;
  const double c1 = 3.0 * (q1 - q0);
  const double c2 = 3.0 * (q0 - 2.0 * q1 + q2);
  const double c3 = q3 - q0 + 3.0 * (q1 - q2);
  int n = 0;
  auto add = [&](double t) {
    if (root_in_range(t)) {
      roots[n++] = float(t);
    }
  };
  if (c3 != 0.0) {
    const double a = c2 / c3 / 3.0;
    const double b = c1 / c3;
    const double p = b / 3.0 - a * a;
    const double q = (2.0 * a * a * a - a * b + c0 / c3) / 2.0;
    const double d = q * q + p * p * p;
    if (d > 0.0) {
      const double t = std::sqrt(d);
      add(anim_cbrt(-q + t) + anim_cbrt(-q - t) - a);
    }
    else if (d == 0.0) {
      const double t = anim_cbrt(-q);
      add(2.0 * t - a);
      add(-t - a);
    }
    else {
      const double phi = std::acos(-q / std::sqrt(-(p * p * p)));
      const double t = std::sqrt(-p);
      const double c = std::cos(phi / 3.0);
      const double r = std::sqrt(3.0 - 3.0 * c * c);
      add(2.0 * t * c - a);
      add(-t * (c + r) - a);
      add(-t * (c - r) - a);
    }
    return n;
  }
  if (c2 != 0.0) {
    const double disc = c1 * c1 - 4.0 * c2 * c0;
    if (disc > 0.0) {
      const double s = std::sqrt(disc);
      add((-c1 - s) / (2.0 * c2));
      add((-c1 + s) / (2.0 * c2));
    }
    else if (disc == 0.0) {
      add(-c1 / (2.0 * c2));
    }
    return n;
  }
  if (c1 != 0.0) {
    add(-c0 / c1);
  }
  else if (c0 == 0.0) {
    roots[n++] = 0.0f;
  }
  return n;
}

/* The time parameter of x on a segment whose x polynomial rises over [0, 1]: the first root the
 * cubic formula would accept, without its cube roots and cosines. Steps:
 *  1. The polynomial is the cubic formula's, with the same float roundings in its coefficients.
 *  2. Its derivative's Bernstein coefficients b0, b1, b2 must be positive at the ends, by a margin
 *     of 1e-5 d (d = f(1) - f(0) = (b0 + b1 + b2) / 3), and not negative in the middle: the
 *     polynomial then rises strictly over the whole accepted range [-1e-10, 1.000001] (|f''| <= 6d
 *     and |f'''| <= 12d cannot undo the margin within 1e-6 past an end), so it has at most one
 *     root there and that root is the one the formula returns first. It has one when
 *     f(0) <= 0 <= f(1).
 *  3. Newton's method from the linear guess n / d, kept inside [0, 1] by bisection. After a step h
 *     the error is at most h^2 M / m (Taylor), with |f''| <= 2M, M = |c2| + |3 c3|, and
 *     f' >= m = b0 b2 / (b0 + b2) on [0, 1]; the step is taken as the root once that bound is
 *     below 2^-50 of it, far below a float rounding.
 *  4. The first step is worked out on d^3 f(n / d) and d^2 f'(n / d), so it and its bound need one
 *     division: a nearly straight segment (automatic handles over evenly spaced keys) ends there,
 *     and the iteration of any other goes on from it.
 * Any other segment, or an iteration that does not settle, goes to the cubic formula. */
static inline bool bezier_solve_time_rising(float x, float q0, float q1, float q2, float q3,
                                            float *r_root)
{
  const double c0 = q0 - x;
  const double c1 = 3.0 * (q1 - q0);
  const double c2 = 3.0 * (q0 - 2.0 * q1 + q2);
  const double c3 = q3 - q0 + 3.0 * (q1 - q2);
  const double b0 = c1;
  const double b1 = c1 + c2;
  const double b2 = c1 + 2.0 * c2 + 3.0 * c3;
  const double n = -c0;
  const double d = c1 + c2 + c3;
  const double margin = 1e-5 * d;
  /* Beyond 1e20 the scaled first step could overflow. */
  if (!(b0 > margin && b2 > margin && b1 >= 0.0 && n >= 0.0 && n <= d && d <= 1e20)) {
    return false;
  }
  /* h^2 M / m <= 2^-50 s without a division: h^2 M (b0 + b2) <= 2^-50 s b0 b2. */
  const double curvature = (std::fabs(c2) + std::fabs(3.0 * c3)) * (b0 + b2);
  const double steepness = 0x1p-50 * b0 * b2;

  /* s1 = n / d - f / f' = (n F' - F) / (d F'), h = F / (d F'). As d = c1 + c2 + c3,
   * F = d^3 f(n / d) factors into n (n - d) (c2 d + c3 (d + n)): a shorter chain than Horner's,
   * and without its cancellation. */
  const double scaled_f = n * (n - d) * (c2 * d + c3 * (d + n));
  const double scaled_slope = c1 * (d * d) + n * (2.0 * c2 * d + n * (3.0 * c3));
  const double num = n * scaled_slope - scaled_f;
  const double den = d * scaled_slope;
  const bool inside = num >= 0.0 && num <= den;
  const double first = num / den;
  if (inside && scaled_f * scaled_f * curvature <= num * den * steepness) {
    *r_root = float(first);
    return true;
  }

  /* On from the first step where it stayed inside: the linear guess would only take it again. */
  double lo = 0.0, hi = 1.0;
  double s = inside ? first : n / d;
  for (int step = 0; step < 16; step++) {
    const double f = c0 + s * (c1 + s * (c2 + s * c3));
    if (f == 0.0) {
      *r_root = float(s);
      return true;
    }
    if (f < 0.0) {
      lo = s;
    }
    else {
      hi = s;
    }
    const double h = f / (c1 + s * (2.0 * c2 + s * (3.0 * c3)));
    const double next = s - h;
    if (!(next >= lo && next <= hi)) {
      s = 0.5 * (lo + hi);
      continue;
    }
    s = next;
    if (h * h * curvature <= s * steepness) {
      *r_root = float(s);
      return true;
    }
  }
  return false;
}

static inline bool bezier_solve_time_root(float x, float q0, float q1, float q2, float q3,
                                          float *r_root)
{
  if (bezier_solve_time_rising(x, q0, q1, q2, q3, r_root)) {
    return true;
  }
  float roots[3];
  if (bezier_solve_time(x, q0, q1, q2, q3, roots) == 0) {
    return false;
  }
  *r_root = roots[0];
  return true;
}

bool bezier_solve_time_first(float x, float q0, float q1, float q2, float q3, float *r_root)
{
  return bezier_solve_time_root(x, q0, q1, q2, q3, r_root);
}

static float bezier_eval_value(float s, float y0, float y1, float y2, float y3)
{
  const float c0 = y0;
  const float c1 = 3.0f * (y1 - y0);
  const float c2 = 3.0f * (y0 - 2.0f * y1 + y2);
  const float c3 = y3 - y0 + 3.0f * (y1 - y2);
  return c0 + s * (c1 + s * (c2 + s * c3));
}

/* ---------------------------------------------------------------------- */
/* Evaluation                                                              */

static float fcurve_extrapolate_start(const FCurve *fcu, float t)
{
  const BezTriple *first = fcu->bezt;
  if (fcu->extend == FCURVE_EXTRAPOLATE_LINEAR && first->ipo != BEZT_IPO_CONST &&
      !(fcu->flag & FCURVE_DISCRETE_VALUES)) {
    if (fcu->totvert == 1) {
      return first->vec[1][1];
    }
    float dx, dy;
    if (first->ipo == BEZT_IPO_LIN) {
      const BezTriple *second = first + 1;
      dx = second->vec[1][0] - first->vec[1][0];
      dy = second->vec[1][1] - first->vec[1][1];
    }
    else {
      dx = first->vec[1][0] - first->vec[0][0];
      dy = first->vec[1][1] - first->vec[0][1];
    }
    if (dx == 0.0f) {
      return first->vec[1][1];
    }
    return first->vec[1][1] - (dy / dx) * (first->vec[1][0] - t);
  }
  return first->vec[1][1];
}

static float fcurve_extrapolate_end(const FCurve *fcu, float t)
{
  const BezTriple *last = fcu->bezt + (fcu->totvert - 1);
  if (fcu->extend == FCURVE_EXTRAPOLATE_LINEAR && last->ipo != BEZT_IPO_CONST &&
      !(fcu->flag & FCURVE_DISCRETE_VALUES)) {
    if (fcu->totvert == 1) {
      return last->vec[1][1];
    }
    float dx, dy;
    if (last->ipo == BEZT_IPO_LIN) {
      const BezTriple *before = last - 1;
      dx = last->vec[1][0] - before->vec[1][0];
      dy = last->vec[1][1] - before->vec[1][1];
    }
    else {
      dx = last->vec[2][0] - last->vec[1][0];
      dy = last->vec[2][1] - last->vec[1][1];
    }
    if (dx == 0.0f) {
      return last->vec[1][1];
    }
    return last->vec[1][1] + (dy / dx) * (t - last->vec[1][0]);
  }
  return last->vec[1][1];
}

/* One segment from prevbezt to bezt at time t, which lies between them. Returns false when a
 * Bezier segment has no root at t (the walk then goes on). */
static inline bool fcurve_segment_value(const FCurve *fcu, const BezTriple *prevbezt,
                                        const BezTriple *bezt, float t, float *r_value)
{
  const int ipo = (fcu->flag & FCURVE_DISCRETE_VALUES) ? BEZT_IPO_CONST : prevbezt->ipo;
  if (ipo == BEZT_IPO_CONST) {
    *r_value = prevbezt->vec[1][1];
    return true;
  }
  if (ipo == BEZT_IPO_LIN) {
    const float dx = bezt->vec[1][0] - prevbezt->vec[1][0];
    if (dx == 0.0f) {
      *r_value = prevbezt->vec[1][1];
    }
    else {
      *r_value = prevbezt->vec[1][1] +
                 (t - prevbezt->vec[1][0]) / dx * (bezt->vec[1][1] - prevbezt->vec[1][1]);
    }
    return true;
  }
  float v1[2] = {prevbezt->vec[1][0], prevbezt->vec[1][1]};
  float v2[2] = {prevbezt->vec[2][0], prevbezt->vec[2][1]};
  float v3[2] = {bezt->vec[0][0], bezt->vec[0][1]};
  float v4[2] = {bezt->vec[1][0], bezt->vec[1][1]};
  bezier_correct_segment(v1, v2, v3, v4);
  float root;
  if (!bezier_solve_time_root(t, v1[0], v2[0], v3[0], v4[0], &root)) {
    return false;
  }
  *r_value = bezier_eval_value(root, v1[1], v2[1], v3[1], v4[1]);
  return true;
}

/* The segments from segment `from` on (segment a joins keys a - 1 and a): a key within 1e-8 of t
 * gives its value, a segment holding t gives its value, a later match overrides an earlier one
 * and a Bezier segment with a root answers at once. Segments before `from` must not match;
 * stop_early ends the walk once the keys (sorted) have passed t. */
[[gnu::always_inline]] static inline float fcurve_keys_walk(const FCurve *fcu, float t, int from,
                                                            bool stop_early)
{
  const BezTriple *bezt = fcu->bezt;
  const int n = fcu->totvert;
  float value = 0.0f;
  for (int a = from; a < n; a++) {
    const BezTriple *prevbezt = &bezt[a - 1];
    const BezTriple *key = &bezt[a];
    if (std::fabs(key->vec[1][0] - t) < 1e-8f) {
      value = key->vec[1][1];
    }
    else if (prevbezt->vec[1][0] <= t && key->vec[1][0] >= t) {
      const int ipo = (fcu->flag & FCURVE_DISCRETE_VALUES) ? BEZT_IPO_CONST : prevbezt->ipo;
      float seg;
      if (fcurve_segment_value(fcu, prevbezt, key, t, &seg)) {
        value = seg;
        if (ipo != BEZT_IPO_CONST && ipo != BEZT_IPO_LIN) {
          return value;
        }
      }
    }
    else if (stop_early && prevbezt->vec[1][0] > t + 1e-8f) {
      /* Sorted keys: no later segment can hold t. */
      break;
    }
  }
  return value;
}

/* The segment each curve was last evaluated in, in a table indexed by the curve's address:
 * playback evaluates every curve at nearby times, so the hint or the segment after it usually
 * holds the next time too, and the key search (unpredictable branches, keys all over the array)
 * is skipped. A hint is only a guess: it is used when the keys around it show that the search
 * would find that segment (keys sorted, as evaluation needs them), so a stale, shared or raced
 * hint changes nothing but the speed. */
static constexpr int FCURVE_SEGMENT_HINTS = 1 << 16;
static std::atomic<int32_t> fcurve_segment_hints[FCURVE_SEGMENT_HINTS];

static std::atomic<int32_t> &fcurve_segment_hint(const FCurve *fcu)
{
  /* Curves allocated one after another get neighbouring hints, so a pass over them reads the
   * table in order. */
  return fcurve_segment_hints[(uintptr_t(fcu) >> 6) & (FCURVE_SEGMENT_HINTS - 1)];
}

/* The first key not earlier than limit, when segment a (keys a - 1 and a) shows it: key a - 1
 * before limit and key a after t. With sorted keys that is what the search finds, and t lies
 * strictly inside the keys, so neither end extrapolates. */
static bool fcurve_segment_holds(const BezTriple *bezt, int n, int a, float limit, float t)
{
  return a >= 1 && a < n && bezt[a - 1].vec[1][0] < limit && t < bezt[a].vec[1][0];
}

static inline float fcurve_keys_value_at(const FCurve *fcu, float t)
{
  const BezTriple *bezt = fcu->bezt;
  const int n = fcu->totvert;
  const float limit = t - 1e-8f;
  std::atomic<int32_t> &hint = fcurve_segment_hint(fcu);
  const int guess = hint.load(std::memory_order_relaxed);
  int from;
  if (fcurve_segment_holds(bezt, n, guess, limit, t)) {
    from = guess;
  }
  else if (fcurve_segment_holds(bezt, n, guess + 1, limit, t)) {
    from = guess + 1;
    hint.store(from, std::memory_order_relaxed);
  }
  else {
    if (t <= bezt[0].vec[1][0]) {
      return fcurve_extrapolate_start(fcu, t);
    }
    if (t >= bezt[n - 1].vec[1][0]) {
      return fcurve_extrapolate_end(fcu, t);
    }
    /* Binary search for the first key not earlier than t - 1e-8: no segment before it can
     * match, so the walk from there gives what the walk over all segments gives. */
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (bezt[mid].vec[1][0] < limit) {
        lo = mid + 1;
      }
      else {
        hi = mid;
      }
    }
    from = lo < 1 ? 1 : lo;
    hint.store(from, std::memory_order_relaxed);
  }
  /* The walk's first step, when it ends the walk: a Bezier segment holding t, t not on its end
   * key, with a root. */
  const BezTriple *prevbezt = &bezt[from - 1];
  const BezTriple *key = &bezt[from];
  if (prevbezt->ipo == BEZT_IPO_BEZ && !(fcu->flag & FCURVE_DISCRETE_VALUES) &&
      !(std::fabs(key->vec[1][0] - t) < 1e-8f) && prevbezt->vec[1][0] <= t &&
      key->vec[1][0] >= t) {
    float value;
    if (fcurve_segment_value(fcu, prevbezt, key, t, &value)) {
      return value;
    }
  }
  return fcurve_keys_walk(fcu, t, from, true);
}

float fcurve_keys_value_at_walk(const FCurve *fcu, float t)
{
  const BezTriple *bezt = fcu->bezt;
  const int n = fcu->totvert;
  if (t <= bezt[0].vec[1][0]) {
    return fcurve_extrapolate_start(fcu, t);
  }
  if (t >= bezt[n - 1].vec[1][0]) {
    return fcurve_extrapolate_end(fcu, t);
  }
  return fcurve_keys_walk(fcu, t, 1, false);
}

static float fcurve_samples_value_at(const FCurve *fcu, float t)
{
  const FPoint *fpts = fcu->fpt;
  const FPoint *first = &fpts[0];
  const FPoint *last = &fpts[fcu->totvert - 1];
  /* Written so that a time that is no number reads the first sample too. */
  if (!(t > first->vec[0])) {
    return first->vec[1];
  }
  if (t >= last->vec[0]) {
    return last->vec[1];
  }
  const float offset = t - first->vec[0];
  /* Samples a script moved further apart than a frame each put t past the array's end. */
  if (offset >= float(fcu->totvert - 1)) {
    return last->vec[1];
  }
  const int i = int(offset);
  const float f = offset - float(i);
  if (f == 0.0f) {
    return fpts[i].vec[1];
  }
  return (1.0f - f) * fpts[i].vec[1] + f * fpts[i + 1].vec[1];
}

/* With a driver or modifiers, or without keys: out of line, so that the plain keyed curve's path
 * below keeps its registers. */
[[gnu::noinline]] static float fcurve_value_at_full(FCurve *fcu, float time)
{
  float cvalue = 0.0f;
  float evaltime = time;
  if (fcu->driver) {
    evaltime = cvalue = QKE_driver_evaluate(fcu->driver, time);
  }
  /* Most curves have no modifiers: skip the stack's calls. */
  const bool modified = fcu->modifiers.first != nullptr;
  const float devaltime = modified ? QKE_fmodifiers_time(&fcu->modifiers, fcu, cvalue, evaltime)
                                   : evaltime;
  if (fcu->totvert > 0 && fcu->bezt) {
    cvalue = fcurve_keys_value_at(fcu, devaltime);
  }
  else if (fcu->totvert > 0 && fcu->fpt) {
    cvalue = fcurve_samples_value_at(fcu, devaltime);
  }
  if (modified) {
    QKE_fmodifiers_value(&fcu->modifiers, fcu, &cvalue, evaltime);
  }
  if (fcu->flag & FCURVE_INT_VALUES) {
    cvalue = std::trunc(cvalue);
  }
  return cvalue;
}

/* Inlined into both entries: calculation runs once per curve and frame. */
static inline float fcurve_value_at(FCurve *fcu, float time)
{
  if (fcu->driver || fcu->modifiers.first || fcu->totvert <= 0 || !fcu->bezt) {
    return fcurve_value_at_full(fcu, time);
  }
  const float value = fcurve_keys_value_at(fcu, time);
  return (fcu->flag & FCURVE_INT_VALUES) ? std::trunc(value) : value;
}

float QKE_fcurve_value_at(FCurve *fcu, float time)
{
  return fcurve_value_at(fcu, time);
}

void QKE_fcurve_calculate(FCurve *fcu, float time)
{
  if (!fcu) {
    return;
  }
  if (fcu->totvert == 0 || (!fcu->bezt && !fcu->fpt)) {
    const bool driven = fcu->driver && !(fcu->driver->flag & DRIVER_FLAG_INVALID);
    const bool generated = QKE_fmodifier_list_has(&fcu->modifiers, 0, FMI_TYPE_GENERATE_CURVE);
    if (!driven && !generated) {
      return;
    }
  }
  fcu->curval = fcurve_value_at(fcu, time);
}

/* ---------------------------------------------------------------------- */
/* Baking                                                                  */

float fcurve_sample_value_cb(FCurve *fcu, void * /*data*/, float time)
{
  return QKE_fcurve_value_at(fcu, time);
}

void QKE_fcurve_bake_samples(FCurve *fcu, void *data, int start, int end, FcuSampleFunc sample)
{
  if (!fcu || !sample) {
    std::printf("Error: No F-Curve with F-Curve Modifiers to Bake\n");
    return;
  }
  if (start >= end) {
    std::printf("Error: Frame range for Sampled F-Curve creation is inappropriate \n");
    return;
  }
  const int count = end - start + 1;
  FPoint *fpts = MEM_calloc_array<FPoint>(size_t(count), "FPoint Samples");
  for (int i = 0; i < count; i++) {
    const float time = float(start + i);
    fpts[i].vec[0] = time;
    fpts[i].vec[1] = sample(fcu, data, time);
  }
  if (fcu->bezt) {
    QKE_id_data_block_freed(nullptr, fcu->bezt);
    MEM_free_block(fcu->bezt);
    fcu->bezt = nullptr;
  }
  QKE_fcurve_handles_unsettle(fcu);
  if (fcu->fpt) {
    MEM_free_block(fcu->fpt);
  }
  fcu->fpt = fpts;
  fcu->totvert = count;
}

/* Index of the first key at or after frame; *r_found when one sits at frame. */
static int fcurve_key_search(const FCurve *fcu, float frame, bool *r_found)
{
  int lo = 0, hi = fcu->totvert;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (fcu->bezt[mid].vec[1][0] < frame) {
      lo = mid + 1;
    }
    else {
      hi = mid;
    }
  }
  *r_found = lo < fcu->totvert && fcu->bezt[lo].vec[1][0] == frame;
  return lo;
}

int QKE_fcurve_key_insert(FCurve *fcu, const BezTriple *bezt, int options)
{
  if (!fcu->bezt) {
    if ((options & FCURVE_INSERT_REPLACE) || fcu->fpt) {
      return -1;
    }
    QKE_fcurve_key_insert_at(fcu, 0, bezt);
    return 0;
  }
  bool found = false;
  const int index = fcurve_key_search(fcu, bezt->vec[1][0], &found);
  if (found || !(options & FCURVE_INSERT_REPLACE)) {
    /* Whoever changes the keys recalculates; until then the handles are not settled. */
    QKE_fcurve_handles_unsettle(fcu);
  }
  if (found) {
    BezTriple *key = &fcu->bezt[index];
    const float dy = bezt->vec[1][1] - key->vec[1][1];
    for (int row = 0; row < 3; row++) {
      key->vec[row][1] += dy;
    }
    return index;
  }
  if (options & FCURVE_INSERT_REPLACE) {
    return -1;
  }
  QKE_fcurve_key_insert_at(fcu, index, bezt);
  return index;
}

void QKE_fcurve_key_insert_at(FCurve *fcu, int index, const BezTriple *bezt)
{
  QKE_fcurve_handles_unsettle(fcu);
  if (!fcu->bezt) {
    fcu->bezt = MEM_calloc_struct<BezTriple>("beztriple");
    *fcu->bezt = *bezt;
    fcu->totvert = 1;
    return;
  }
  /* The array keeps room to grow, so that keys added one by one are not all copied each time. */
  const size_t room = MEM_block_length(fcu->bezt) / sizeof(BezTriple);
  if (size_t(fcu->totvert) < room) {
    if (index < fcu->totvert) {
      /* The later keys move up one. */
      QKE_id_data_freed(nullptr, fcu->bezt + index,
                        sizeof(BezTriple) * size_t(fcu->totvert - index));
      memmove(fcu->bezt + index + 1, fcu->bezt + index,
              sizeof(BezTriple) * size_t(fcu->totvert - index));
    }
    fcu->bezt[index] = *bezt;
    fcu->totvert++;
    return;
  }
  const size_t grown_room = std::max<size_t>(size_t(fcu->totvert) * 2, 4);
  BezTriple *grown = static_cast<BezTriple *>(
      MEM_alloc_block_zeroed(sizeof(BezTriple) * grown_room, "beztriple"));
  if (index > 0) {
    memcpy(grown, fcu->bezt, sizeof(BezTriple) * size_t(index));
  }
  grown[index] = *bezt;
  if (index < fcu->totvert) {
    memcpy(grown + index + 1, fcu->bezt + index, sizeof(BezTriple) * size_t(fcu->totvert - index));
  }
  /* Every key moves to the grown array. */
  QKE_id_data_block_freed(nullptr, fcu->bezt);
  MEM_free_block(fcu->bezt);
  fcu->bezt = grown;
  fcu->totvert++;
}

int QKE_fcurve_point_insert(FCurve *fcu, float frame, float value, int options)
{
  BezTriple key = {};
  key.vec[0][0] = frame - 1.0f;
  key.vec[1][0] = frame;
  key.vec[2][0] = frame + 1.0f;
  key.vec[0][1] = key.vec[1][1] = key.vec[2][1] = value;
  key.f1 = key.f2 = key.f3 = 1;
  key.h1 = key.h2 = static_cast<unsigned char>(QKE_userdef.keyhandles_new);
  key.ipo = QKE_userdef.ipo_new;
  const bool settled_before = fcu->bezt && QKE_fcurve_handles_settled(fcu);
  const int index = QKE_fcurve_key_insert(fcu, &key, options);
  if (index < 0) {
    return -1;
  }
  const bool fast = (options & FCURVE_INSERT_FAST) != 0;
  /* The interpolation taken below plays no part in the handles: settled ones need no second
   * pass. */
  if (!fast) {
    QKE_fcurve_recalc_handles_around(fcu, index, settled_before);
  }
  if (fcu->totvert > 2 && !(options & FCURVE_INSERT_REPLACE)) {
    fcu->bezt[index].ipo = index > 0 ? fcu->bezt[index - 1].ipo : fcu->bezt[index + 1].ipo;
    if (!fast && !QKE_fcurve_handles_settled(fcu)) {
      QKE_fcurve_recalc_handles(fcu);
    }
  }
  return index;
}
