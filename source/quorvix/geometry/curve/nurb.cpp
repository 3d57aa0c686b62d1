/* Nurb records: copies, counts, validity, knots, basis functions, curve and surface
 * evaluation, orco of surfaces, direction switching and the access to all control positions. */
#include "QKE_curve.h"
#include "curve_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QVI_listbase.h"

#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Keeps spline records (control points plus knot vectors) consistent through their whole life and
// turns them into sampled curve and surface points. A spline's knots depend on its counts, orders
// and flags, so makeknots must run after any of these change and before evaluation. The evaluators
// walk the knot range in equal steps, ask nurb_basis which control points matter at each
// parameter, and add the weighted sums into arrays the caller has zeroed. The flat position arrays
// at the end share one point order, so reading and writing them back match.
void QKE_nurb_free(Nurb *nu)
{
  if (!nu) {
    return;
  }
  /* The spline does not say whose it is: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, nu->bezt);
  QKE_id_data_block_freed(nullptr, nu->bp);
  QKE_id_data_block_freed(nullptr, nu);
  // All three blocks are reported above before any of them is released, and nu itself goes last
  // because its fields are still read here.
  curve_mem_free(nu->bezt);
  curve_mem_free(nu->bp);
  curve_mem_free(nu->knotsu);
  curve_mem_free(nu->knotsv);
  curve_mem_free(nu);
}

// Frees each spline and leaves the list header empty but usable. A null list is accepted. The next
// pointer is read before the spline that holds it is freed.
void QKE_nurb_list_free(ListBase *list)
{
  if (!list) {
    return;
  }
  Nurb *nu = static_cast<Nurb *>(list->first);
  while (nu) {
    Nurb *next = nu->next;
    QKE_nurb_free(nu);
    nu = next;
  }
  list->first = list->last = nullptr;
}

static float *knots_copy(const float *knots, int count)
{
  float *copy = static_cast<float *>(MEM_alloc_block(sizeof(float) * size_t(count), "copyNurb3"));
  std::memcpy(copy, knots, sizeof(float) * size_t(count));
  return copy;
}

// Deep copy that belongs to no list. The struct copy brings over the source's pointers, so they
// are cleared at once; otherwise both splines would own, and later free, the same arrays.
Nurb *duplicateNurb(const Nurb *nu)
{
  Nurb *copy = static_cast<Nurb *>(MEM_alloc_block(sizeof(Nurb), "duplicateNurb"));
  *copy = *nu;
  copy->next = copy->prev = nullptr;
  copy->bp = nullptr;
  copy->bezt = nullptr;
  copy->knotsu = copy->knotsv = nullptr;
  // A spline with Bezier points leaves here with only those points: bp and both knot pointers stay
  // null in the copy. At least one element is allocated, even for zero points.
  if (nu->bezt) {
    copy->bezt = static_cast<BezTriple *>(
        MEM_alloc_block(sizeof(BezTriple) * size_t(std::max<int>(nu->pntsu, 1)), "duplicateNurb2"));
    std::memcpy(copy->bezt, nu->bezt, sizeof(BezTriple) * size_t(std::max<int>(nu->pntsu, 0)));
    return copy;
  }
  const int len = nu->pntsu * nu->pntsv;
  if (nu->bp) {
    copy->bp = static_cast<BPoint *>(
        MEM_alloc_block(sizeof(BPoint) * size_t(std::max(len, 1)), "duplicateNurb3"));
    std::memcpy(copy->bp, nu->bp, sizeof(BPoint) * size_t(std::max(len, 0)));
  }
  if (nu->knotsu && KNOTSU(nu) > 0) {
    copy->knotsu = knots_copy(nu->knotsu, KNOTSU(nu));
  }
  // V knots are copied for surfaces only; a spline of one row gets a null knotsv.
  if (nu->pntsv > 1 && nu->knotsv && KNOTSV(nu) > 0) {
    copy->knotsv = knots_copy(nu->knotsv, KNOTSV(nu));
  }
  return copy;
}

// Replaces the contents of dst, freeing what it held first. The two lists must therefore be
// different ones. Spline order is kept.
void QKE_nurb_list_duplicate(ListBase *dst, const ListBase *src)
{
  QKE_nurb_list_free(dst);
  for (const Nurb *nu = static_cast<const Nurb *>(src->first); nu; nu = nu->next) {
    QVI_list_push_back(dst, duplicateNurb(nu));
  }
}

// Counts positions, not records: a Bezier point gives three (handle, centre, handle). Two Bezier
// points and a 4 by 3 surface make 6 + 12 = 18. The position arrays further down are sized by this
// result.
int QKE_nurbs_total_points(const ListBase *list)
{
  int total = 0;
  for (const Nurb *nu = static_cast<const Nurb *>(list->first); nu; nu = nu->next) {
    if (nu->bezt) {
      total += 3 * nu->pntsu;
    }
    else if (nu->bp) {
      total += nu->pntsu * nu->pntsv;
    }
  }
  return total;
}

// Sets z to 0 on all points, Bezier handles included, but only when CU_2D is set; other splines
// are left untouched.
void QKE_nurb_flatten_if_2d(Nurb *nu)
{
  if (!(nu->flag & CU_2D)) {
    return;
  }
  if (nu->type == CU_BEZIER && nu->bezt) {
    for (int a = 0; a < nu->pntsu; a++) {
      nu->bezt[a].vec[0][2] = nu->bezt[a].vec[1][2] = nu->bezt[a].vec[2][2] = 0.0f;
    }
  }
  else if (nu->bp) {
    for (int a = 0; a < nu->pntsu * nu->pntsv; a++) {
      nu->bp[a].vec[2] = 0.0f;
    }
  }
}

static void min_max_point(const float co[3], float min[3], float max[3])
{
  for (int i = 0; i < 3; i++) {
    min[i] = std::min(min[i], co[i]);
    max[i] = std::max(max[i], co[i]);
  }
}

// Widens the given box rather than starting a new one, so the caller must initialise min and max
// and can gather several splines in one box. Bezier handles count too, so the box may be larger
// than the drawn curve.
void QKE_nurb_min_max(const Nurb *nu, float min[3], float max[3])
{
  if (nu->type == CU_BEZIER && nu->bezt) {
    for (int a = 0; a < nu->pntsu; a++) {
      for (int k = 0; k < 3; k++) {
        min_max_point(nu->bezt[a].vec[k], min, max);
      }
    }
  }
  else if (nu->bp) {
    for (int a = 0; a < nu->pntsu * nu->pntsv; a++) {
      min_max_point(nu->bp[a].vec, min, max);
    }
  }
}

/* Grows a point array by n zeroed records of radius 1 behind the old ones. */
template <typename T> static T *grown_points(T *old, int count, int n, const char *tag)
{
  T *points = static_cast<T *>(MEM_alloc_block_zeroed(sizeof(T) * size_t(count + n), tag));
  if (old) {
    std::memcpy(points, old, sizeof(T) * size_t(count));
    // The old array is reported before it is freed. Pointers into it held elsewhere are invalid
    // from here on.
    QKE_id_data_block_freed(nullptr, old);
    curve_mem_free(old);
  }
  for (int a = count; a < count + n; a++) {
    points[a].radius = 1.0f;
  }
  return points;
}

// Appends n points at the end and raises pntsu only, so it suits a spline of one row. Knots are
// not touched: call makeknots afterwards for a NURBS spline.
void QKE_nurb_add_points(Nurb *nu, int n)
{
  nu->bp = grown_points(nu->bp, nu->pntsu, n, "NewBPoint");
  nu->pntsu = short(nu->pntsu + n);
}

void QKE_nurb_add_bezier_points(Nurb *nu, int n)
{
  nu->bezt = grown_points(nu->bezt, nu->pntsu, n, "NewBezt");
  nu->pntsu = short(nu->pntsu + n);
}

// Says whether a direction has enough points for its order. Types other than CU_NURBS need just
// two points. For an open direction with the Bezier knot rule the order must be 3 or 4, and order
// 4 needs five points: 4 points with order 4 fail, 5 pass.
static int nurb_valid(const Nurb *nu, short points, short order, short flag)
{
  if (!nu || points <= 1) {
    return 0;
  }
  if (nu->type != CU_NURBS) {
    return 1;
  }
  if (points < order) {
    return 0;
  }
  if (!(flag & CU_NURB_CYCLIC) && (flag & CU_NURB_BEZIER)) {
    if (order == 4 && points < 5) {
      return 0;
    }
    if (order != 3 && order != 4) {
      return 0;
    }
  }
  return 1;
}

int QKE_nurb_valid_u(const Nurb *nu)
{
  return nu ? nurb_valid(nu, nu->pntsu, nu->orderu, nu->flagu) : 0;
}

int QKE_nurb_valid_v(const Nurb *nu)
{
  return nu ? nurb_valid(nu, nu->pntsv, nu->orderv, nu->flagv) : 0;
}

// Lowers the order to the point count, then forces it into 3..4 for an open direction with the
// Bezier knot rule. In that second case the result is 1 even if the order was already in range.
static int clamp_order(short points, short *order, short flag)
{
  int changed = 0;
  if (points < *order) {
    *order = points;
    changed = 1;
  }
  if (!(flag & CU_NURB_CYCLIC) && (flag & CU_NURB_BEZIER)) {
    *order = std::clamp<short>(*order, 3, 4);
    changed = 1;
  }
  return changed;
}

int QKE_nurb_clamp_order_u(Nurb *nu)
{
  return clamp_order(nu->pntsu, &nu->orderu, nu->flagu);
}

int QKE_nurb_clamp_order_v(Nurb *nu)
{
  return clamp_order(nu->pntsv, &nu->orderv, nu->flagv);
}

// Writes points + order knots for an open direction. Rule 0 is uniform (0 1 2 ...), rule 1 clamps
// both ends, rule 2 repeats inner knots in Bezier fashion. Any other rule leaves the array as it
// was.
void QKE_knots_fill(float *knots, short points, short order, short rule)
{
  const int t = points + order;
  if (rule == 0) {
    for (int a = 0; a < t; a++) {
      knots[a] = float(a);
    }
  }
  else if (rule == 1) {
    // With 5 points and order 3 this gives 0 0 0 1 2 3 3 3: the first and last knot appear order
    // times, so the curve starts and ends on its end points.
    float k = 0.0f;
    for (int a = 1; a <= t; a++) {
      knots[a - 1] = k;
      if (a >= order && a <= points) {
        k += 1.0f;
      }
    }
  }
  else if (rule == 2) {
    if (order == 4) {
      double k = 0.34;
      for (int a = 0; a < t; a++) {
        knots[a] = float(std::floor(k));
        k += 1.0 / 3.0;
      }
    }
    else if (order == 3) {
      // For 5 points this gives 0 0 0 1 1 2 2 2: the sum moves by a half only from index 3 to
      // index points, and stands still at both ends.
      double k = 0.6;
      for (int a = 0; a < t; a++) {
        if (a >= 3 && a <= points) {
          k += 0.5;
        }
        knots[a] = float(std::floor(k));
      }
    }
    else {
      std::printf("bez nurb curve order is not 3 or 4, should never happen\n");
    }
  }
}

// Extends a filled vector of points + order knots so that a closed curve can run past its last
// point. It writes up to index points + 2 * order - 2, so the array must hold points + 2 * order -
// 1 entries.
void QKE_knots_make_cyclic(float *knots, short points, short order)
{
  if (!knots) {
    return;
  }
  const int p = points, o = order;
  // If the last order - 1 knots are all equal, the one before the last is raised by 1. The loop
  // below builds on that knot, so the repeated value is broken up before the extension.
  if (o > 2) {
    const int b = p + o - 1;
    int a = 1;
    while (a < o - 1 && knots[b] == knots[b - a]) {
      a++;
    }
    if (a == o - 1) {
      knots[p + o - 2] += 1.0f;
    }
  }
  // The new intervals repeat the lengths of the first ones, read from knots[order] backwards. With
  // 4 points, order 4 and uniform knots, entries 7 to 10 become 7, 8, 9, 10.
  int c = o;
  for (int a = p + o - 1; a < p + 2 * o - 1; a++) {
    knots[a] = knots[a - 1] + (knots[c] - knots[c - 1]);
    c--;
  }
}

// Rebuilds one knot vector. The old one is always dropped, and an invalid direction is left with a
// null pointer, which the evaluators take as the sign to produce nothing.
static void make_knots_dir(Nurb *nu, float **knots_field, short points, short order, short flag,
                           int valid, int count)
{
  curve_mem_free(*knots_field);
  *knots_field = nullptr;
  if (!valid) {
    return;
  }
  float *knots = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(count + 1), "makeknots"));
  // A cyclic direction always starts from uniform knots, whatever knot rule its flag holds. Only
  // an open one uses the rule, taken from the bits above the lowest.
  if (flag & CU_NURB_CYCLIC) {
    for (int a = 0; a < points + order; a++) {
      knots[a] = float(a);
    }
    QKE_knots_make_cyclic(knots, points, order);
  }
  else {
    QKE_knots_fill(knots, points, order, short(flag >> 1));
  }
  *knots_field = knots;
  (void)nu;
}

// dir 1 rebuilds the u knots and dir 2 the v knots; other values, a null spline or a type other
// than CU_NURBS do nothing. Counts, order and flags must have their final values before the call.
void makeknots(Nurb *nu, short dir)
{
  if (!nu || nu->type != CU_NURBS) {
    return;
  }
  if (dir == 1) {
    make_knots_dir(nu, &nu->knotsu, nu->pntsu, nu->orderu, nu->flagu, QKE_nurb_valid_u(nu),
                   KNOTSU(nu));
  }
  else if (dir == 2) {
    make_knots_dir(nu, &nu->knotsv, nu->pntsv, nu->orderv, nu->flagv, QKE_nurb_valid_v(nu),
                   KNOTSV(nu));
  }
}

/* The basis functions at t. With monotone knots (every vector makeknots builds is) the knot
 * span is found by bisection and only the entries the recursion reads are cleared; the result
 * over first ... last is the same as the full scan's. */
/* Reciprocals of the knot differences the basis recursion divides by: entry (s - 1) * count + k
 * is 1 / (knots[k + s] - knots[k]) for s = 1 ... order - 1 (0 for an empty interval). */
static float *knot_reciprocals(const float *knots, int order, int count, const char *tag)
{
  float *inv = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(std::max(order - 1, 1)) * size_t(count), tag));
  // For knots 0 0 0 1 2 3 3 3 with count 8, span 2 from knot 3 is 3 - 1 = 2, so entry 8 + 3 = 11
  // holds 0.5. The tail of each row, where k + span leaves the vector, stays 0.
  for (int span = 1; span < order; span++) {
    for (int k = 0; k + span < count; k++) {
      const float d = knots[k + span] - knots[k];
      inv[(span - 1) * count + k] = d != 0.0f ? 1.0f / d : 0.0f;
    }
  }
  return inv;
}

// Finds the interval holding t, then the functions that are positive there. If there are none,
// first is 1000 and last is 0, so a loop from first to last does not run. With monotone set,
// entries outside first ... last may be left over from an earlier call and must not be read. hint
// carries the interval between calls and starts at -1.
static void nurb_basis(float t, short order, short points, const float *knots, float *basis,
                       int *first, int *last, bool monotone, const float *inv = nullptr,
                       int *hint = nullptr)
{
  // opp2 is the index of the last knot. Clamping t into the vector absorbs the small overshoot
  // that repeated stepping builds up at the end.
  const int o = order, opp2 = o + points - 1;
  if (t < knots[0]) {
    t = knots[0];
  }
  else if (t > knots[opp2]) {
    t = knots[opp2];
  }

  int found = -1;
  int i = 0;
  if (monotone && hint && *hint >= 0 && *hint + 1 < opp2 && knots[*hint + 1] < t &&
      t <= knots[*hint + 2]) {
    /* Rising samples mostly stay in or step to the next interval: no earlier interval reaches
     * past knots[hint + 1] < t, so this is the first one holding t. */
    i = *hint + 1;
  }
  else if (monotone && hint && *hint >= 0 && knots[*hint] < t && t <= knots[*hint + 1]) {
    // The lower bound is strict on purpose: a t exactly on knots[hint] belongs to the earlier
    // interval that ends there, which the full scan would find first.
    i = *hint;
  }
  else if (monotone) {
    /* The first i whose interval reaches t, then on past empty intervals. */
    int lo = 0, hi = opp2 - 1;
    // For knots 0 0 0 1 2 3 3 3 and t = 1, mid runs 3, 1, 2 and lo ends at 2, the interval from 0
    // to 1. A t on a knot thus falls in the interval ending there.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (knots[mid + 1] >= t) {
        hi = mid;
      }
      else {
        lo = mid + 1;
      }
    }
    i = lo;
  }
  // Steps over empty intervals. At t = 0 in the example above the bisection gives 0, and this loop
  // moves on to interval 2, the first with any length.
  for (; i < opp2; i++) {
    if (knots[i] != knots[i + 1] && t >= knots[i] && t <= knots[i + 1]) {
      found = i;
      break;
    }
    if (monotone && knots[i] > t) {
      break;
    }
  }

  if (hint) {
    *hint = found;
  }
  int i1 = 0, i2 = 0;
  if (monotone) {
    // No interval holds t, for example when all knots are equal, so an empty range is reported.
    if (found < 0) {
      *first = 1000;
      *last = 0;
      return;
    }
    const int p = o - 1;
    // These conditions keep found - p and found + p inside the vector and p within the 64-entry
    // buffers. Near the ends of the vector, or without reciprocals, the general recursion below
    // takes over.
    if (inv && o <= 64 && found >= p && found + p <= opp2) {
      /* Inside the knot range only the order functions ending at found are non-zero: the
       * triangular form of the same recursion computes just those. */
      float left[64], right[64], values[64];
      values[0] = 1.0f;
      const int count = opp2 + 1;
      for (int j = 1; j <= p; j++) {
        left[j] = t - knots[found + 1 - j];
        right[j] = knots[found + j] - t;
        float saved = 0.0f;
        // row[r] is the reciprocal of right[r + 1] + left[j - r], the width that belongs to
        // values[r]. With uniform knots, order 3 and t in the middle of an interval, the values go
        // from 1 to 0.5 0.5 to 0.125 0.75 0.125.
        const float *row = inv + (j - 1) * count + (found + 1 - j);
        for (int r = 0; r < j; r++) {
          const float temp = values[r] * row[r];
          values[r] = saved + right[r + 1] * temp;
          saved = left[j - r] * temp;
        }
        values[j] = saved;
      }
      *first = 1000;
      *last = 0;
      for (int r = 0; r <= p; r++) {
        basis[found - p + r] = values[r];
        if (values[r] > 0.0f) {
          *last = found - p + r;
          if (*first == 1000) {
            *first = found - p + r;
          }
        }
      }
      return;
    }
    // The recursion reads one entry past the one it writes, so clearing must reach found + 1;
    // anything left there from the previous sample would leak into the result.
    i1 = std::max(0, found - o - 1);
    for (int k = i1; k <= std::min(found + 1, opp2); k++) {
      basis[k] = 0.0f;
    }
  }
  else {
    for (int k = 0; k <= opp2; k++) {
      basis[k] = 0.0f;
    }
  }
  if (found >= 0) {
    basis[found] = 1.0f;
    i1 = std::max(0, found - o - 1);
    i2 = found;
  }

  // Raises the order from 1 to o in place. Going upwards in k matters: basis[k + 1] must still
  // hold its value of the order below when basis[k] is overwritten.
  for (int j = 2; j <= o; j++) {
    // Pulls the upper end back so that knots[k + j] never goes past the last knot.
    if (i2 + j >= o + points) {
      i2 = opp2 - j;
    }
    const float *row = inv ? inv + (j - 2) * (opp2 + 1) : nullptr;
    for (int k = i1; k <= i2; k++) {
      float d = 0.0f, e = 0.0f;
      if (row) {
        // A zero value is skipped because its knot interval may be empty, which in the branch
        // without reciprocals would mean a division by zero.
        if (basis[k] != 0.0f) {
          d = (t - knots[k]) * basis[k] * row[k];
        }
        if (basis[k + 1] != 0.0f) {
          e = (knots[k + j] - t) * basis[k + 1] * row[k + 1];
        }
      }
      else {
        if (basis[k] != 0.0f) {
          d = ((t - knots[k]) * basis[k]) / (knots[k + j - 1] - knots[k]);
        }
        if (basis[k + 1] != 0.0f) {
          e = ((knots[k + j] - t) * basis[k + 1]) / (knots[k + j] - knots[k + 1]);
        }
      }
      basis[k] = d + e;
    }
  }

  *first = 1000;
  *last = 0;
  for (int k = i1; k <= i2; k++) {
    if (basis[k] > 0.0f) {
      *last = k;
      if (*first == 1000) {
        *first = k;
      }
    }
  }
}

// Works for knots in any order: it scans all intervals and clears the whole basis array, which
// must hold points + order entries.
void QKE_nurb_basis(float t, short order, short points, const float *knots, float *basis,
                    int *first, int *last)
{
  nurb_basis(t, order, points, knots, basis, first, last, false);
}

static bool knots_monotone(const float *knots, int count)
{
  for (int a = 1; a < count; a++) {
    // Written as a negated comparison so that a NaN knot also counts as not monotone and sends the
    // evaluation to the full scan.
    if (!(knots[a] >= knots[a - 1])) {
      return false;
    }
  }
  return true;
}

// The stride is in bytes. A null pointer stays null, so an output the caller did not ask for stays
// switched off for all samples.
static float *advance(float *p, int stride)
{
  return p ? reinterpret_cast<float *>(reinterpret_cast<char *>(p) + stride) : nullptr;
}

// Adds n = resolution * SEGMENTSU(nu) samples onto the outputs, which must be zeroed beforehand.
// coords is required; tilts, radii and weights may each be null. All outputs advance by the same
// stride. Missing knots or fewer points than the order leave everything unchanged.
void makeNurbcurve(Nurb *nu, float *coords, float *tilts, float *radii, float *weights,
                   int resolution, int stride)
{
  if (!nu->knotsu || nu->pntsu < nu->orderu || !coords || nu->pntsu == 0 || !nu->bp) {
    return;
  }
  const bool cyclic = nu->flagu & CU_NURB_CYCLIC;
  const int n = resolution * SEGMENTSU(nu);
  if (n <= 0) {
    return;
  }
  const float *knots = nu->knotsu;
  const float ustart = knots[nu->orderu - 1];
  const float uend = cyclic ? knots[nu->pntsu + nu->orderu - 1] : knots[nu->pntsu];
  // An open curve must reach uend with its last sample, a closed one must stop a step short
  // because uend is the start again. Over a range of 3 with 6 samples the step is 0.6 when open
  // and 0.5 when closed.
  const int div = cyclic ? n : n - 1;
  const float ustep = div > 0 ? (uend - ustart) / float(div) : 0.0f;
  // A closed curve gets order - 1 extra basis functions that reuse the first points. With 4 points
  // and order 4 there are 7, and functions 4 to 6 read points 0 to 2.
  const short points = short(nu->pntsu + (cyclic ? nu->orderu - 1 : 0));

  float *basis = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(KNOTSU(nu) + 1), "makeNurbcurve1"));

  const bool monotone = knots_monotone(knots, points + nu->orderu);
  float *inv = knot_reciprocals(knots, nu->orderu, points + nu->orderu, "makeNurbcurve3");
  const bool extras = tilts || radii || weights;
  float u = ustart;
  int hint = -1;
  for (int step = 0; step < n; step++) {
    int first, last;
    nurb_basis(u, nu->orderu, points, knots, basis, &first, &last, monotone, inv, &hint);
    /* Weights and sums in locals: the compiler cannot know that the outputs alias nothing. */
    const BPoint *pts[64];
    float wts[64];
    int used = 0;
    float s = 0.0f;
    for (int i = first; i <= last && used < 64; i++, used++) {
      pts[used] = &nu->bp[i >= nu->pntsu ? i - nu->pntsu : i];
      wts[used] = basis[i] * pts[used]->vec[3];
      s += wts[used];
    }
    // Continues past the 64 buffered points for very high orders, so the sum s is complete before
    // the scale is taken from it.
    for (int i = first + used; i <= last; i++) {
      const BPoint *bp = &nu->bp[i >= nu->pntsu ? i - nu->pntsu : i];
      s += basis[i] * bp->vec[3];
    }
    // Divides by the weight sum only when it is off from 1 by more than a thousandth. A sum of 0
    // keeps scale 1 and so avoids the division.
    const float scale = (s != 0.0f && (s < 0.999f || s > 1.001f)) ? 1.0f / s : 1.0f;
    float acc[3] = {0.0f, 0.0f, 0.0f}, tilt = 0.0f, radius = 0.0f, weight = 0.0f;
    auto add = [&](const BPoint *bp, float w) {
      acc[0] += w * bp->vec[0];
      acc[1] += w * bp->vec[1];
      acc[2] += w * bp->vec[2];
      if (extras) {
        tilt += w * bp->alfa;
        radius += w * bp->radius;
        weight += w * bp->weight;
      }
    };
    if (extras) {
      for (int a = 0; a < used; a++) {
        add(pts[a], wts[a] * scale);
      }
    }
    else {
      for (int a = 0; a < used; a++) {
        const float w = wts[a] * scale;
        acc[0] += w * pts[a]->vec[0];
        acc[1] += w * pts[a]->vec[1];
        acc[2] += w * pts[a]->vec[2];
      }
    }
    for (int i = first + used; i <= last; i++) {
      const BPoint *bp = &nu->bp[i >= nu->pntsu ? i - nu->pntsu : i];
      add(bp, basis[i] * bp->vec[3] * scale);
    }
    coords[0] += acc[0];
    coords[1] += acc[1];
    coords[2] += acc[2];
    if (tilts) {
      *tilts += tilt;
    }
    if (radii) {
      *radii += radius;
    }
    if (weights) {
      *weights += weight;
    }
    coords = advance(coords, stride);
    tilts = advance(tilts, stride);
    radii = advance(radii, stride);
    weights = advance(weights, stride);
    u += ustep;
  }
  curve_mem_free(basis);
  curve_mem_free(inv);
}

// Adds a grid of totu rows with totv points each onto coords, v running fastest. rowstride is the
// distance between rows in bytes, and 0 means tightly packed. The caller must have zeroed the grid
// and made knots for both directions.
void makeNurbfaces(Nurb *nu, float *coords, int rowstride)
{
  if (!nu->knotsu || !nu->knotsv || !nu->bp || nu->pntsu < nu->orderu || nu->pntsv < nu->orderv ||
      !coords) {
    return;
  }
  const int totu = nu->pntsu * nu->resolu, totv = nu->pntsv * nu->resolv;
  if (totu <= 0 || totv <= 0) {
    return;
  }
  const int len = nu->pntsu * nu->pntsv;
  // When all weights are exactly 1 the basis products already sum to 1, so both the weighting and
  // the final division can be left out.
  bool rational = false;
  for (int a = 0; a < len; a++) {
    if (nu->bp[a].vec[3] != 1.0f) {
      rational = true;
      break;
    }
  }
  const bool cycu = nu->flagu & CU_NURB_CYCLIC, cycv = nu->flagv & CU_NURB_CYCLIC;
  const float ustart = nu->knotsu[nu->orderu - 1];
  const float uend = cycu ? nu->knotsu[nu->pntsu + nu->orderu - 1] : nu->knotsu[nu->pntsu];
  const int udiv = cycu ? totu : totu - 1;
  const float ustep = udiv > 0 ? (uend - ustart) / float(udiv) : 0.0f;
  const float vstart = nu->knotsv[nu->orderv - 1];
  const float vend = cycv ? nu->knotsv[nu->pntsv + nu->orderv - 1] : nu->knotsv[nu->pntsv];
  const int vdiv = cycv ? totv : totv - 1;
  const float vstep = vdiv > 0 ? (vend - vstart) / float(vdiv) : 0.0f;
  const short upoints = short(nu->pntsu + (cycu ? nu->orderu - 1 : 0));
  const short vpoints = short(nu->pntsv + (cycv ? nu->orderv - 1 : 0));
  const int knu = KNOTSU(nu) + 1, knv = KNOTSV(nu) + 1;
  const bool umono = knots_monotone(nu->knotsu, upoints + nu->orderu);
  const bool vmono = knots_monotone(nu->knotsv, vpoints + nu->orderv);

  float *basisu = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float) * size_t(knu), "makeNurbfaces3"));
  float *basisv = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(knv) * size_t(totv), "makeNurbfaces3"));
  int *jstart = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(totv), "makeNurbfaces4"));
  int *jend = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(totv), "makeNurbfaces5"));
  /* Per u step: the control-point column of each non-zero u basis and its value. */
  int *ucol = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(knu), "makeNurbfaces1"));
  float *uval = static_cast<float *>(MEM_alloc_block(sizeof(float) * size_t(knu), "makeNurbfaces2"));

  float *uinv = knot_reciprocals(nu->knotsu, nu->orderu, upoints + nu->orderu, "makeNurbfaces6");
  float *vinv = knot_reciprocals(nu->knotsv, nu->orderv, vpoints + nu->orderv, "makeNurbfaces7");
  float v = vstart;
  int vhint = -1, uhint = -1;
  // The v basis is the same for each u row, so it is computed once per v sample and kept, with knv
  // floats per sample.
  for (int j = 0; j < totv; j++) {
    nurb_basis(v, nu->orderv, vpoints, nu->knotsv, basisv + size_t(j) * knv, &jstart[j], &jend[j],
               vmono, vinv, &vhint);
    v += vstep;
  }

  float u = ustart;
  char *row = reinterpret_cast<char *>(coords);
  for (int i = 0; i < totu; i++) {
    int istart, iend;
    nurb_basis(u, nu->orderu, upoints, nu->knotsu, basisu, &istart, &iend, umono, uinv, &uhint);
    int ucount = 0;
    for (int iu = istart; iu <= iend; iu++) {
      // Indices past the last point wrap to the start, which closes the surface in u; pv does the
      // same for v further down.
      ucol[ucount] = iu >= nu->pntsu ? iu - nu->pntsu : iu;
      uval[ucount++] = basisu[iu];
    }
    float *out = reinterpret_cast<float *>(row);
    for (int j = 0; j < totv; j++, out += 3) {
      const float *bv = basisv + size_t(j) * knv;
      float total = 0.0f, acc[3] = {0.0f, 0.0f, 0.0f};
      for (int jv = jstart[j]; jv <= jend[j]; jv++) {
        const int pv = jv >= nu->pntsv ? jv - nu->pntsv : jv;
        // Control points lie row by row with u fastest, so row pv starts at pntsu * pv.
        const BPoint *rowp = nu->bp + size_t(nu->pntsu) * pv;
        const float vb = bv[jv];
        for (int a = 0; a < ucount; a++) {
          const BPoint *bp = rowp + ucol[a];
          float w = uval[a] * vb;
          if (rational) {
            w *= bp->vec[3];
          }
          total += w;
          acc[0] += w * bp->vec[0];
          acc[1] += w * bp->vec[1];
          acc[2] += w * bp->vec[2];
        }
      }
      if (rational) {
        if (total == 0.0f) {
          /* The weights cancel: the point stays where the caller's zeroed array has it. */
          continue;
        }
        const float inv = 1.0f / total;
        acc[0] *= inv;
        acc[1] *= inv;
        acc[2] *= inv;
      }
      out[0] += acc[0];
      out[1] += acc[1];
      out[2] += acc[2];
    }
    row += rowstride ? rowstride : int(sizeof(float)) * 3 * totv;
    u += ustep;
  }
  curve_mem_free(uinv);
  curve_mem_free(vinv);
  curve_mem_free(ucol);
  curve_mem_free(uval);
  curve_mem_free(basisu);
  curve_mem_free(basisv);
  curve_mem_free(jstart);
  curve_mem_free(jend);
}

// Returns one coordinate per evaluated surface point, packed in list order; splines with a single
// row are skipped. The array belongs to the caller. ob->data must be a Curve.
float (*QKE_surface_orco(Object *ob))[3]
{
  Curve *cu = static_cast<Curve *>(ob->data);
  size_t total = 0;
  for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    if (nu->pntsv > 1) {
      // A closed direction has one more column or row, which repeats the seam: 4 points at
      // resolution 6 give 24 samples, or 25 when cyclic. The products are 64-bit so that large
      // grids can be compared with the limit.
      const long long sizeu = nu->pntsu * nu->resolu + ((nu->flagu & CU_NURB_CYCLIC) ? 1 : 0);
      const long long sizev = nu->pntsv * nu->resolv + ((nu->flagv & CU_NURB_CYCLIC) ? 1 : 0);
      if (sizeu > 0 && sizev > 0 && sizeu * sizev <= CURVE_MAX_EVAL_POINTS) {
        total += size_t(sizeu * sizev);
      }
    }
  }
  float(*orco)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * std::max<size_t>(total, 1), "make_orco"));
  if (!orco) {
    return nullptr;
  }
  float(*out)[3] = orco;
  for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    if (nu->pntsv <= 1) {
      continue;
    }
    const bool cycu = nu->flagu & CU_NURB_CYCLIC, cycv = nu->flagv & CU_NURB_CYCLIC;
    const int sizeu = nu->pntsu * nu->resolu + (cycu ? 1 : 0);
    const int sizev = nu->pntsv * nu->resolv + (cycv ? 1 : 0);
    if (sizeu <= 0 || sizev <= 0) {
      continue;
    }
    // Both passes have to skip the same surfaces, since out moves through an array sized by the
    // first pass.
    if (!curve_eval_count_fits(cu, (long long)sizeu * sizev)) {
      continue;
    }
    // Here the coordinates come from the grid position alone, running from -1 at the first sample
    // to 1 at the last, with v in x and u in y. No surface is evaluated.
    if (cu->flag & CU_UV_ORCO) {
      for (int a = 0; a < sizeu; a++) {
        for (int b = 0; b < sizev; b++, out++) {
          (*out)[0] = sizev > 1 ? 2.0f * float(b) / float(sizev - 1) - 1.0f : 0.0f;
          (*out)[1] = sizeu > 1 ? 2.0f * float(a) / float(sizeu - 1) - 1.0f : 0.0f;
          (*out)[2] = 0.0f;
        }
      }
      continue;
    }
    // The evaluated grid has no seam samples; the loops below read row or column 0 a second time
    // for them.
    const int gridu = nu->pntsu * nu->resolu, gridv = nu->pntsv * nu->resolv;
    float *grid = static_cast<float *>(MEM_alloc_block_zeroed(
        sizeof(float) * 3 * size_t(std::max(gridu * gridv, 1)), "orco_surface_grid"));
    makeNurbfaces(nu, grid, 0);
    for (int a = 0; a < sizeu; a++) {
      const int ua = (cycu && a == sizeu - 1) ? 0 : a;
      for (int b = 0; b < sizev; b++, out++) {
        const int vb = (cycv && b == sizev - 1) ? 0 : b;
        const float *p = grid + 3 * (size_t(ua) * gridv + vb);
        for (int k = 0; k < 3; k++) {
          (*out)[k] = (p[k] - cu->loc[k]) / cu->size[k];
        }
      }
    }
    curve_mem_free(grid);
  }
  return orco;
}

// Exchanges the two outer positions together with their handle types and selection flags, so that
// each handle keeps its own settings when the direction turns.
static void bezier_swap_handles(BezTriple *t)
{
  float tmp[3];
  std::memcpy(tmp, t->vec[0], sizeof(tmp));
  std::memcpy(t->vec[0], t->vec[2], sizeof(tmp));
  std::memcpy(t->vec[2], tmp, sizeof(tmp));
  std::swap(t->h1, t->h2);
  std::swap(t->f1, t->f3);
}

void QKE_nurb_switch_direction(Nurb *nu)
{
  if (nu->pntsu == 1 && nu->pntsv == 1) {
    return;
  }
  if (nu->type == CU_BEZIER) {
    if (!nu->bezt) {
      return;
    }
    BezTriple *a = nu->bezt, *b = nu->bezt + nu->pntsu - 1;
    // Rounded up so that the middle point of an odd count is visited too: it keeps its place but
    // its handles must still be exchanged. 5 points take 3 rounds, and a equals b in the last.
    for (int n = (nu->pntsu + 1) / 2; n > 0; n--, a++, b--) {
      if (a != b) {
        std::swap(*a, *b);
      }
      bezier_swap_handles(a);
      if (a != b) {
        bezier_swap_handles(b);
      }
      if (a != b) {
        a->alfa = -a->alfa;
        b->alfa = -b->alfa;
      }
    }
  }
  else if (nu->pntsv == 1) {
    if (!nu->bp) {
      return;
    }
    BPoint *a = nu->bp, *b = nu->bp + nu->pntsu - 1;
    for (int n = nu->pntsu / 2; n > 0; n--, a++, b--) {
      std::swap(*a, *b);
      // Tilt is measured around the direction of travel, so it changes sign when the curve runs
      // the other way.
      a->alfa = -a->alfa;
      b->alfa = -b->alfa;
    }
    if (nu->type == CU_NURBS && nu->knotsu) {
      const int count = KNOTSU(nu);
      // Reversing alone would leave falling knots. The interval lengths are therefore taken in the
      // new order and summed up again from 0: 0 0 0 1 3 3 3 becomes 0 0 0 2 3 3 3.
      std::reverse(nu->knotsu, nu->knotsu + count);
      float *d = static_cast<float *>(
          MEM_alloc_block(sizeof(float) * size_t(std::max(count, 1)), "switch_direction"));
      for (int i = 0; i < count - 1; i++) {
        d[i] = std::fabs(nu->knotsu[i + 1] - nu->knotsu[i]);
      }
      nu->knotsu[0] = 0.0f;
      for (int i = 1; i < count; i++) {
        nu->knotsu[i] = nu->knotsu[i - 1] + d[i - 1];
      }
      curve_mem_free(d);
    }
  }
  else if (nu->bp) {
    // A surface is turned in u only: each row of pntsu points is reversed in place and the rows
    // keep their order.
    for (int v = 0; v < nu->pntsv; v++) {
      std::reverse(nu->bp + v * nu->pntsu, nu->bp + (v + 1) * nu->pntsu);
    }
  }
}

// Gives a new array the caller must free, with three positions per Bezier point and one per other
// point. It is never empty in memory, even when count is 0.
float (*QKE_curve_vertex_cos_get(Curve * /*cu*/, ListBase *nurbs, int *count))[3]
{
  const int total = QKE_nurbs_total_points(nurbs);
  *count = total;
  float(*cos)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(total, 1)), "cu_vcos"));
  float *co = cos[0];
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      for (int a = 0; a < nu->pntsu; a++) {
        for (int k = 0; k < 3; k++, co += 3) {
          std::memcpy(co, nu->bezt[a].vec[k], sizeof(float[3]));
        }
      }
    }
    else if (nu->bp) {
      for (int a = 0; a < nu->pntsu * nu->pntsv; a++, co += 3) {
        std::memcpy(co, nu->bp[a].vec, sizeof(float[3]));
      }
    }
  }
  return cos;
}

// The inverse of QKE_curve_vertex_cos_get: positions must come from the same splines with
// unchanged counts, because nothing here checks the length.
void QKE_curve_vertex_cos_apply(Curve * /*cu*/, ListBase *nurbs, float (*positions)[3])
{
  const float *co = positions[0];
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      for (int a = 0; a < nu->pntsu; a++) {
        for (int k = 0; k < 3; k++, co += 3) {
          std::memcpy(nu->bezt[a].vec[k], co, sizeof(float[3]));
        }
      }
    }
    else if (nu->bp) {
      for (int a = 0; a < nu->pntsu * nu->pntsv; a++, co += 3) {
        std::memcpy(nu->bp[a].vec, co, sizeof(float[3]));
      }
    }
  }
}

// Reads positions out of a packed key: 10 floats per Bezier point (nine coordinates, then tilt)
// and 4 per other point (three coordinates, then tilt). The key must match the splines' counts;
// the result belongs to the caller.
float (*QKE_curve_key_vertex_cos_get(Curve * /*cu*/, ListBase *nurbs, const float *key))[3]
{
  const int total = QKE_nurbs_total_points(nurbs);
  float(*cos)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(total, 1)), "cu_vcos"));
  float *co = cos[0];
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      for (int a = 0; a < nu->pntsu; a++, key += 10) {
        std::memcpy(co, key, sizeof(float[9]));
        co += 9;
      }
    }
    else if (nu->bp) {
      for (int a = 0; a < nu->pntsu * nu->pntsv; a++, key += 4, co += 3) {
        std::memcpy(co, key, sizeof(float[3]));
      }
    }
  }
  return cos;
}

// Takes only the tilts from a key in the layout above, at index 9 or 3 of each record, and leaves
// positions alone.
void QKE_curve_key_tilts_apply(Curve * /*cu*/, ListBase *nurbs, const float *key)
{
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      for (int a = 0; a < nu->pntsu; a++, key += 10) {
        nu->bezt[a].alfa = key[9];
      }
    }
    else if (nu->bp) {
      for (int a = 0; a < nu->pntsu * nu->pntsv; a++, key += 4) {
        nu->bp[a].alfa = key[3];
      }
    }
  }
}

/* Limits a stored curve must keep to be evaluated: resolutions run 1 up to what the short
 * field holds, as the data access layer writes them; orders 1..points (and at most 64 so the
 * basis loops stay short). */
constexpr int NURB_MAX_RESOLUTION = 32767;
// Equals the size of the local buffers in nurb_basis and makeNurbcurve, so a validated spline fits
// them; keep these numbers in step.
constexpr int NURB_MAX_ORDER = 64;

static int clamp_short(short *value, short lo, short hi)
{
  const short old = *value;
  *value = std::clamp(*value, lo, hi);
  return old != *value;
}

// Checks that a stored vector is long enough, finite and never falling. The length is asked from
// the allocator, so knots must be the start of a block it handed out.
static int knots_fit(const float *knots, int count)
{
  if (!knots || count <= 0) {
    return 0;
  }
  const size_t length = MEM_block_length(knots);
  if (length < sizeof(float) * size_t(count)) {
    return 0;
  }
  for (int a = 0; a < count; a++) {
    if (!std::isfinite(knots[a]) || (a > 0 && knots[a] < knots[a - 1])) {
      return 0;
    }
  }
  return 1;
}

// Brings a loaded spline into the ranges evaluation relies on and returns 1 if a checked value had
// to be corrected. Counts and orders are clamped first because the knot checks derive their
// expected length from them.
int QKE_nurb_validate_stored(Nurb *nu)
{
  int changed = 0;
  changed |= clamp_short(&nu->pntsu, 0, 32767);
  changed |= clamp_short(&nu->pntsv, 0, 32767);
  if (nu->type == CU_BEZIER) {
    nu->pntsv = 1;
  }
  changed |= clamp_short(&nu->resolu, 1, NURB_MAX_RESOLUTION);
  changed |= clamp_short(&nu->resolv, 1, NURB_MAX_RESOLUTION);
  changed |= clamp_short(&nu->orderu, 1, NURB_MAX_ORDER);
  changed |= clamp_short(&nu->orderv, 1, NURB_MAX_ORDER);
  if (nu->type == CU_NURBS) {
    // Zero points are left out here, as copying that count would push the order below 1.
    if (nu->pntsu > 0 && nu->orderu > nu->pntsu) {
      nu->orderu = nu->pntsu;
      changed = 1;
    }
    if (nu->pntsv > 1 && nu->orderv > nu->pntsv) {
      nu->orderv = nu->pntsv;
      changed = 1;
    }
    // makeknots frees the unfit vector and builds a new one, or leaves null if the direction is
    // not valid.
    if (nu->knotsu && !knots_fit(nu->knotsu, KNOTSU(nu))) {
      makeknots(nu, 1);
      changed = 1;
    }
    if (nu->knotsv && !knots_fit(nu->knotsv, KNOTSV(nu))) {
      makeknots(nu, 2);
      changed = 1;
    }
    // Fills in knots that are absent from a valid direction. This is not reported as a change.
    if (!nu->knotsu && QKE_nurb_valid_u(nu)) {
      makeknots(nu, 1);
    }
    if (nu->pntsv > 1 && !nu->knotsv && QKE_nurb_valid_v(nu)) {
      makeknots(nu, 2);
    }
  }
  return changed;
}
