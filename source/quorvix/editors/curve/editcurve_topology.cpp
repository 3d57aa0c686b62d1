/* The tools that change the structure of splines in curve and surface edit mode: subdividing,
 * deleting points, segments or everything, joining two open splines, merging surface patches,
 * cyclic closure, reversing and converting between poly, Bezier and NURBS. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "ED_screen.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Casts obedit->data without a check, so callers must pass an object whose data really is a Curve.
Curve *curve_of(Object *obedit)
{
  return static_cast<Curve *>(obedit->data);
}

/* Drops both knot vectors; they are made again for the spline's new kind and size. */
void knots_free(Nurb *nu)
{
  // The array holds the addresses of the two members, so clearing through knots also clears the
  // field in nu. A null vector is skipped, which lets the function run twice on one spline.
  for (float **knots : {&nu->knotsu, &nu->knotsv}) {
    if (*knots) {
      MEM_free_block(*knots);
      *knots = nullptr;
    }
  }
}

// Gives a at t = 0 and b at t = 1. Each component is read before it is written, so r may be the
// same array as a or b.
void lerp3(float r[3], const float a[3], const float b[3], float t)
{
  for (int k = 0; k < 3; k++) {
    r[k] = a[k] + t * (b[k] - a[k]);
  }
}

// Blends the four vec components and nothing else. Callers therefore copy a whole point into r
// first, so that flags, radius and weight hold proper values.
void bp_lerp(BPoint &r, const BPoint &a, const BPoint &b, float t)
{
  for (int k = 0; k < 4; k++) {
    r.vec[k] = a.vec[k] + t * (b.vec[k] - a.vec[k]);
  }
}

/* Neighbour pairs in walking order: (last, 0) first for a cyclic spline. */
std::vector<std::pair<int, int>> walk_pairs(int n, bool cyclic)
{
  // For n = 4 an open spline gives (0,1), (1,2), (2,3), and a cyclic one puts (3,0) before these.
  // In a cyclic walk each point comes first in exactly one pair. In an open walk the last point
  // never does, so callers must append it themselves.
  std::vector<std::pair<int, int>> pairs;
  if (cyclic) {
    pairs.push_back({n - 1, 0});
  }
  for (int i = 0; i + 1 < n; i++) {
    pairs.push_back({i, i + 1});
  }
  return pairs;
}

// Inserts cuts points in each pair whose two ends are selected, by repeated de Casteljau splits,
// so the curve is cut without being redrawn from guessed handles. A cyclic result begins with the
// old last point: for three selected points and one cut the order is 2, new, 0, new, 1, new. If
// nothing qualifies or the allocation fails, the spline stays as it was.
void subdivide_bezier(const Curve *cu, Nurb *nu, int cuts)
{
  const bool cyclic = (nu->flagu & CU_NURB_CYCLIC) != 0;
  const int n = nu->pntsu;
  if (n < 2) {
    return;
  }
  const std::vector<std::pair<int, int>> pairs = walk_pairs(n, cyclic);
  int counted = 0;
  for (const auto &p : pairs) {
    counted += curve_bezt_selected(cu, nu->bezt[p.first]) &&
               curve_bezt_selected(cu, nu->bezt[p.second]);
  }
  if (!counted) {
    return;
  }
  // Each counted pair adds cuts points: 4 points with 2 counted pairs and 3 cuts need 10.
  const int total = n + cuts * counted;
  BezTriple *out = curve_bezt_alloc(total, "subdivNurb");
  if (!out) {
    return;
  }
  BezTriple *src = nu->bezt;
  int w = 0;
  for (size_t pi = 0; pi < pairs.size(); pi++) {
    const int a = pairs[pi].first, b = pairs[pi].second;
    // Copies src[a] only now because the pair before may have shortened its left handle in src.
    // Copying all points up front would lose that change.
    out[w] = src[a];
    BezTriple *prev = &out[w];
    w++;
    if (!(curve_bezt_selected(cu, src[a]) && curve_bezt_selected(cu, src[b]))) {
      continue;
    }
    // The last pair of a cyclic walk ends at point n - 1, which already sits in out[0].
    const bool closing = cyclic && pi + 1 == pairs.size();
    for (int j = 0; j < cuts; j++) {
      // Each split works on what is left of the segment, so the fraction grows. For cuts = 2 it is
      // 1/3 and then 1/2 of the remaining two thirds, which leaves three equal parameter steps.
      const float t = 1.0f / float(cuts + 1 - j);
      float p1[3], p2[3], p3[3], p4[3];
      QVI_v3_copy(p1, prev->vec[1]);
      QVI_v3_copy(p2, prev->vec[2]);
      QVI_v3_copy(p3, src[b].vec[0]);
      QVI_v3_copy(p4, src[b].vec[1]);
      // Starting from src[b] gives the new point its handle types and selection flags; the
      // coordinates, radius and weight are then replaced below.
      BezTriple made = src[b];
      float m1[3], m2[3], m3[3], n1[3], n2[3];
      // The m points lie on the three sides of the control polygon and the n points between them.
      // m1 becomes the shortened right handle of the previous point, n1 and n2 the handles of the
      // new one, and m3 the left handle of the segment's end.
      lerp3(m1, p1, p2, t);
      lerp3(m2, p2, p3, t);
      lerp3(m3, p3, p4, t);
      lerp3(n1, m1, m2, t);
      lerp3(n2, m2, m3, t);
      QVI_v3_copy(prev->vec[2], m1);
      QVI_v3_copy(made.vec[0], n1);
      lerp3(made.vec[1], n1, n2, t);
      QVI_v3_copy(made.vec[2], n2);
      /* The closing pair's second point was written first, as the array's start. */
      QVI_v3_copy(closing && j == cuts - 1 ? out[0].vec[0] : src[b].vec[0], m3);
      made.radius = (src[a].radius + src[b].radius) * 0.5f;
      made.weight = (src[a].weight + src[b].weight) * 0.5f;
      out[w] = made;
      // The next cut starts from the point just made, so prev must move on before p1 and p2 are
      // read again.
      prev = &out[w];
      w++;
    }
  }
  if (!cyclic) {
    // src[n - 1] carries the left handle that the last pair may have shortened, so it is copied
    // after the loop.
    out[w++] = src[n - 1];
  }
  // src is this same array and is read and changed throughout the loop, so it can only be freed
  // here.
  MEM_free_block(nu->bezt);
  nu->bezt = out;
  nu->pntsu = short(w);
  // Needs the new array and the new count to be in place already.
  QKE_nurb_recalc_handles(nu);
}

// Counterpart of subdivide_bezier for splines of plain points. The new points lie on the straight
// line between neighbours, so no source point changes and each fraction can be taken from the
// original pair.
void subdivide_points(Nurb *nu, int cuts)
{
  const bool cyclic = (nu->flagu & CU_NURB_CYCLIC) != 0;
  const int n = nu->pntsu;
  if (n < 2) {
    return;
  }
  const std::vector<std::pair<int, int>> pairs = walk_pairs(n, cyclic);
  int counted = 0;
  for (const auto &p : pairs) {
    counted += curve_bp_selected(nu->bp[p.first]) && curve_bp_selected(nu->bp[p.second]);
  }
  if (!counted) {
    return;
  }
  // Sized for the pairs counted above; the filling loop repeats the same selection test, so both
  // must stay alike or the array would be overrun.
  BPoint *out = curve_bp_alloc(n + cuts * counted, "subdivNurb2");
  if (!out) {
    return;
  }
  int w = 0;
  for (const auto &p : pairs) {
    const BPoint &a = nu->bp[p.first], &b = nu->bp[p.second];
    out[w++] = a;
    if (curve_bp_selected(a) && curve_bp_selected(b)) {
      for (int k = 1; k <= cuts; k++) {
        // The copy of b supplies the fields that bp_lerp leaves alone, the selection among them.
        // With 3 cuts the fractions are 0.25, 0.5 and 0.75.
        out[w] = b;
        bp_lerp(out[w], a, b, float(k) / float(cuts + 1));
        w++;
      }
    }
  }
  if (!cyclic) {
    out[w++] = nu->bp[n - 1];
  }
  MEM_free_block(nu->bp);
  nu->bp = out;
  nu->pntsu = short(w);
  // The second argument picks the direction: 1 goes with pntsu and 2 with pntsv. The knot count
  // depends on the number of points, so this follows the change of pntsu.
  makeknots(nu, 1);
}

// Tries three cases in turn: the whole grid selected, neighbouring full rows, then neighbouring
// full columns. The first that applies is carried out and the others are not looked at, so with
// both full rows and full columns only the rows are cut. Any other selection leaves the grid
// alone.
void subdivide_surface(Nurb *nu, int cuts)
{
  const int nu_u = nu->pntsu, nu_v = nu->pntsv, total = curve_bp_total(nu);
  // Selected points per row and per column. Row v is full when rows[v] equals nu_u, and column u
  // when cols[u] equals nu_v.
  std::vector<int> rows(size_t(nu_v), 0), cols(size_t(nu_u), 0);
  int selected = 0;
  for (int v = 0; v < nu_v; v++) {
    for (int u = 0; u < nu_u; u++) {
      if (curve_bp_selected(nu->bp[v * nu_u + u])) {
        rows[size_t(v)]++;
        cols[size_t(u)]++;
        selected++;
      }
    }
  }
  const int step = cuts + 1;
  if (selected == total) {
    // Every gap between neighbours gains cuts points: 4 points with 2 cuts give 3 * 4 - 2 = 10,
    // which is 4 old points and 3 gaps of 2.
    const int new_u = step * nu_u - cuts, new_v = step * nu_v - cuts;
    BPoint *out = curve_bp_alloc(new_u * new_v, "subdivideNurb4");
    if (!out) {
      return;
    }
    for (int v = 0; v < nu_v; v++) {
      // Old row v lands at row v * step, which leaves cuts empty rows below it for the second
      // pass.
      BPoint *row = out + v * step * new_u;
      for (int u = 0; u < nu_u; u++) {
        row[u * step] = nu->bp[v * nu_u + u];
        if (u + 1 < nu_u) {
          for (int k = 1; k <= cuts; k++) {
            row[u * step + k] = nu->bp[v * nu_u + u];
            bp_lerp(row[u * step + k], nu->bp[v * nu_u + u], nu->bp[v * nu_u + u + 1],
                    float(k) / float(step));
          }
        }
      }
    }
    // Fills the empty rows from the finished ones above and below. Those already contain the new
    // columns, so this pass must come after the first and needs no separate case for points that
    // are new in both directions.
    for (int v = 0; v + 1 < nu_v; v++) {
      const BPoint *above = out + v * step * new_u, *below = out + (v + 1) * step * new_u;
      for (int l = 1; l <= cuts; l++) {
        BPoint *row = out + (v * step + l) * new_u;
        for (int u = 0; u < new_u; u++) {
          row[u] = above[u];
          bp_lerp(row[u], above[u], below[u], float(l) / float(step));
        }
      }
    }
    MEM_free_block(nu->bp);
    nu->bp = out;
    nu->pntsu = short(new_u);
    nu->pntsv = short(new_v);
    // Both counts have grown, so both knot vectors are made again.
    makeknots(nu, 1);
    makeknots(nu, 2);
    return;
  }
  int row_pairs = 0;
  for (int v = 0; v + 1 < nu_v; v++) {
    // A pair counts only if both rows are full. With rows 0, 1 and 3 full there is one pair,
    // (0,1).
    row_pairs += rows[size_t(v)] == nu_u && rows[size_t(v + 1)] == nu_u;
  }
  if (row_pairs) {
    BPoint *out = curve_bp_alloc((nu_v + cuts * row_pairs) * nu_u, "subdivideNurb4");
    if (!out) {
      return;
    }
    BPoint *w = out;
    for (int v = 0; v < nu_v; v++) {
      // The grid is stored row by row, so an old row can be copied in one block and new rows
      // follow it directly.
      std::memcpy(w, nu->bp + v * nu_u, sizeof(BPoint) * size_t(nu_u));
      w += nu_u;
      if (v + 1 < nu_v && rows[size_t(v)] == nu_u && rows[size_t(v + 1)] == nu_u) {
        for (int k = 1; k <= cuts; k++) {
          for (int u = 0; u < nu_u; u++) {
            w[u] = nu->bp[v * nu_u + u];
            bp_lerp(w[u], nu->bp[v * nu_u + u], nu->bp[(v + 1) * nu_u + u],
                    float(k) / float(step));
          }
          w += nu_u;
        }
      }
    }
    MEM_free_block(nu->bp);
    nu->bp = out;
    nu->pntsv = short(nu_v + cuts * row_pairs);
    // Only the number of rows changed; the U knots still fit.
    makeknots(nu, 2);
    return;
  }
  int col_pairs = 0;
  for (int u = 0; u + 1 < nu_u; u++) {
    // The same pair test for columns, reached only when no two neighbouring rows are full.
    col_pairs += cols[size_t(u)] == nu_v && cols[size_t(u + 1)] == nu_v;
  }
  if (!col_pairs) {
    return;
  }
  const int new_u = nu_u + cuts * col_pairs;
  BPoint *out = curve_bp_alloc(new_u * nu_v, "subdivideNurb4");
  if (!out) {
    return;
  }
  BPoint *w = out;
  for (int v = 0; v < nu_v; v++) {
    for (int u = 0; u < nu_u; u++) {
      const BPoint &a = nu->bp[v * nu_u + u];
      *w++ = a;
      // Must match the test that counted col_pairs, because new_u and the allocation rest on that
      // count. It holds or fails for a whole column pair, so every row grows by the same amount.
      if (u + 1 < nu_u && cols[size_t(u)] == nu_v && cols[size_t(u + 1)] == nu_v) {
        for (int k = 1; k <= cuts; k++) {
          *w = a;
          bp_lerp(*w, a, nu->bp[v * nu_u + u + 1], float(k) / float(step));
          w++;
        }
      }
    }
  }
  MEM_free_block(nu->bp);
  nu->bp = out;
  nu->pntsu = short(new_u);
  makeknots(nu, 1);
}

} // namespace

// Picks the method from the type and the number of rows. Splines are rewritten in place and none
// is removed, so nu->next stays usable. A poly spline with more than one row matches no branch and
// is skipped.
void curve_subdivide(Object *obedit, int cuts)
{
  Curve *cu = curve_of(obedit);
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      subdivide_bezier(cu, nu, cuts);
    }
    else if ((nu->type == CU_POLY || nu->type == CU_NURBS) && nu->bp && nu->pntsv == 1) {
      subdivide_points(nu, cuts);
    }
    else if (nu->type == CU_NURBS && nu->bp) {
      subdivide_surface(nu, cuts);
    }
  }
}

/* ---- Delete ---- */

void curve_surface_delete_selected(Object *obedit)
{
  // Removes points only where a regular grid is left over: the whole spline, full rows, or full
  // columns. A selection that covers some row and some column only in part changes nothing.
  ListBase *editnurb = curve_of(obedit)->editnurb;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu;) {
    // Taken first because curve_spline_remove may end the life of nu.
    Nurb *next = nu->next;
    if (!nu->bp) {
      nu = next;
      continue;
    }
    const int nu_u = nu->pntsu, nu_v = nu->pntsv, total = curve_bp_total(nu);
    std::vector<int> rows(size_t(nu_v), 0), cols(size_t(nu_u), 0);
    int selected = 0;
    for (int v = 0; v < nu_v; v++) {
      for (int u = 0; u < nu_u; u++) {
        if (curve_bp_selected(nu->bp[v * nu_u + u])) {
          rows[size_t(v)]++;
          cols[size_t(u)]++;
          selected++;
        }
      }
    }
    // Handling the full selection here guarantees that at least one row or column remains in the
    // cases below.
    if (selected == total) {
      curve_spline_remove(editnurb, nu);
      nu = next;
      continue;
    }
    bool rows_clean = true, cols_clean = true;
    int full_rows = 0, full_cols = 0;
    for (int v = 0; v < nu_v; v++) {
      // Rows are clean when each is either empty or full. In a 4 by 4 grid with only row 1
      // selected, rows is {0,4,0,0}: clean, with one full row, and new_v becomes 3. Each column
      // then holds one selected point, so the columns are not clean.
      rows_clean &= rows[size_t(v)] == 0 || rows[size_t(v)] == nu_u;
      full_rows += rows[size_t(v)] == nu_u;
    }
    for (int u = 0; u < nu_u; u++) {
      cols_clean &= cols[size_t(u)] == 0 || cols[size_t(u)] == nu_v;
      full_cols += cols[size_t(u)] == nu_v;
    }
    if (rows_clean && full_rows) {
      const int new_v = nu_v - full_rows;
      BPoint *out = curve_bp_alloc(new_v * nu_u, "deleteNurb");
      if (out) {
        BPoint *w = out;
        for (int v = 0; v < nu_v; v++) {
          if (rows[size_t(v)] != nu_u) {
            std::memcpy(w, nu->bp + v * nu_u, sizeof(BPoint) * size_t(nu_u));
            w += nu_u;
          }
        }
        MEM_free_block(nu->bp);
        nu->bp = out;
        nu->pntsv = short(new_v);
        // The order is fitted to the smaller point count before the knots are made, since the knot
        // count depends on both.
        QKE_nurb_clamp_order_v(nu);
        makeknots(nu, 2);
      }
    }
    else if (cols_clean && full_cols) {
      const int new_u = nu_u - full_cols;
      BPoint *out = curve_bp_alloc(new_u * nu_v, "deleteNurb");
      if (out) {
        BPoint *w = out;
        for (int v = 0; v < nu_v; v++) {
          for (int u = 0; u < nu_u; u++) {
            if (cols[size_t(u)] != nu_v) {
              *w++ = nu->bp[v * nu_u + u];
            }
          }
        }
        MEM_free_block(nu->bp);
        nu->bp = out;
        // With one column left the points already lie one after another in memory, so the grid
        // becomes a single row just by changing the counts. The orders are swapped so that the
        // order of the long side stays with its points.
        if (new_u == 1 && nu_v > 1) {
          nu->pntsu = short(nu_v);
          nu->pntsv = 1;
          std::swap(nu->orderu, nu->orderv);
          QKE_nurb_clamp_order_u(nu);
          // These knots described the old V direction, which now has only one point; the U knots
          // are made for the new layout below.
          if (nu->knotsv) {
            MEM_free_block(nu->knotsv);
            nu->knotsv = nullptr;
          }
        }
        else {
          nu->pntsu = short(new_u);
          QKE_nurb_clamp_order_u(nu);
        }
        makeknots(nu, 1);
      }
    }
    nu = next;
  }
}

namespace
{

bool point_selected_aware(const Curve *cu, const Nurb *nu, int i)
{
  // Indexes the array that belongs to the type without a null check, so callers test for it first
  // where it may be absent.
  return nu->type == CU_BEZIER ? curve_bezt_selected(cu, nu->bezt[i])
                               : curve_bp_selected(nu->bp[i]);
}

bool point_selected_any(const Nurb *nu, int i)
{
  // Unlike point_selected_aware, this asks curve_bezt_any_selected about a Bezier point; for plain
  // points the two tests are the same.
  return nu->type == CU_BEZIER ? curve_bezt_any_selected(nu->bezt[i])
                               : curve_bp_selected(nu->bp[i]);
}

void delete_selected_curve(Curve *cu)
{
  // Works in two passes. The first drops splines that are wholly selected, the second closes the
  // gaps in the rest, where at least one point is therefore sure to stay.
  ListBase *editnurb = cu->editnurb;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu;) {
    Nurb *next = nu->next;
    const int n = nu->type == CU_BEZIER ? nu->pntsu : curve_bp_total(nu);
    int sel = 0;
    for (int i = 0; i < n; i++) {
      sel += point_selected_aware(cu, nu, i);
    }
    // Without the check on n an empty spline would count as wholly selected, since 0 equals 0.
    if (n && sel == n) {
      curve_spline_remove(editnurb, nu);
    }
    nu = next;
  }
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      int keep = 0;
      for (int i = 0; i < nu->pntsu; i++) {
        keep += !curve_bezt_selected(cu, nu->bezt[i]);
      }
      if (keep == nu->pntsu) {
        continue;
      }
      // The kept points are copied in their old order, so the neighbours of a deleted point become
      // neighbours of each other. If the allocation fails, the spline keeps all its points.
      BezTriple *out = curve_bezt_alloc(keep, "delNurb");
      if (!out) {
        continue;
      }
      int w = 0;
      for (int i = 0; i < nu->pntsu; i++) {
        if (!curve_bezt_selected(cu, nu->bezt[i])) {
          out[w++] = nu->bezt[i];
        }
      }
      MEM_free_block(nu->bezt);
      nu->bezt = out;
      nu->pntsu = short(keep);
      // The surviving points have new neighbours, and the handles are worked out again from them.
      QKE_nurb_recalc_handles(nu);
    }
    else if (nu->bp && nu->pntsv == 1) {
      int keep = 0;
      for (int i = 0; i < nu->pntsu; i++) {
        keep += !curve_bp_selected(nu->bp[i]);
      }
      if (keep != nu->pntsu) {
        BPoint *out = curve_bp_alloc(keep, "delNurb2");
        if (out) {
          int w = 0;
          for (int i = 0; i < nu->pntsu; i++) {
            if (!curve_bp_selected(nu->bp[i])) {
              out[w++] = nu->bp[i];
            }
          }
          MEM_free_block(nu->bp);
          nu->bp = out;
          nu->pntsu = short(keep);
        }
      }
      // Runs for every single-row spline of plain points, including those that lost none. The
      // order comes first because the knots are built from it.
      QKE_nurb_clamp_order_u(nu);
      makeknots(nu, 1);
    }
  }
  // lastsel could still refer to a point in an array that was just freed.
  cu->lastsel = nullptr;
}

/* A copy of the spline record holding points [from, from + count) of nu. */
Nurb *spline_chunk(const Nurb *nu, int from, int count, const char *rec_tag, const char *pts_tag)
{
  Nurb *chunk = static_cast<Nurb *>(MEM_alloc_block(sizeof(Nurb), rec_tag));
  if (!chunk) {
    return nullptr;
  }
  // Takes over type, flags, orders and resolution in one go; whatever the copy must not share is
  // reset right after.
  std::memcpy(chunk, nu, sizeof(Nurb));
  // The copied pointers still belong to nu. Left in place, two records would own the same knots
  // and points, and spline_finish would free the knots of both.
  chunk->next = chunk->prev = nullptr;
  chunk->knotsu = chunk->knotsv = nullptr;
  chunk->bezt = nullptr;
  chunk->bp = nullptr;
  chunk->pntsu = short(count);
  if (nu->type == CU_BEZIER) {
    chunk->bezt = curve_bezt_alloc(count, pts_tag);
    if (chunk->bezt) {
      std::memcpy(chunk->bezt, nu->bezt + from, sizeof(BezTriple) * size_t(count));
    }
  }
  else {
    chunk->bp = curve_bp_alloc(count, pts_tag);
    if (chunk->bp) {
      std::memcpy(chunk->bp, nu->bp + from, sizeof(BPoint) * size_t(count));
    }
  }
  // Exactly one of the two arrays was asked for, so both being null means its allocation failed.
  // The record is freed and the caller only has to test for null.
  if (!chunk->bezt && !chunk->bp) {
    MEM_free_block(chunk);
    return nullptr;
  }
  return chunk;
}

void spline_points_replace(Nurb *nu, Nurb *from)
{
  // Moves the point array out of from into nu, then frees the bare record, so from must not be
  // used afterwards. It must own no knots, which holds for the results of spline_chunk. The knots
  // of nu still fit the old count, so callers go on to spline_finish.
  if (nu->bezt) {
    MEM_free_block(nu->bezt);
  }
  if (nu->bp) {
    MEM_free_block(nu->bp);
  }
  nu->bezt = from->bezt;
  nu->bp = from->bp;
  nu->pntsu = from->pntsu;
  MEM_free_block(from);
}

void spline_finish(Nurb *nu)
{
  // Brings the derived data in line with the points after a cut: handles for a Bezier spline,
  // order and knots for the others. The old knots are dropped first because they were made for
  // another point count.
  if (nu->type == CU_BEZIER) {
    QKE_nurb_recalc_handles(nu);
  }
  else {
    if (nu->knotsu) {
      MEM_free_block(nu->knotsu);
      nu->knotsu = nullptr;
    }
    QKE_nurb_clamp_order_u(nu);
    makeknots(nu, 1);
  }
}

/* 1 when something changed. */
int delete_segment(Curve *cu)
{
  // Removes at most one segment per call. The first selected point that has a successor in its
  // array settles the outcome: if the successor is selected too, the segment between them goes,
  // otherwise only the closing segment is considered.
  ListBase *editnurb = cu->editnurb;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    const bool usable = (nu->type == CU_BEZIER && nu->bezt) || (nu->bp && nu->pntsv == 1);
    if (!usable || nu->pntsu < 2) {
      continue;
    }
    for (int i = 0; i <= nu->pntsu - 2; i++) {
      if (!point_selected_aware(cu, nu, i)) {
        continue;
      }
      if (!point_selected_any(nu, i + 1)) {
        // The closing segment runs from the last point to point 0. It exists only through the
        // cyclic flag, so clearing the flag deletes it and no point moves.
        if (i == 0 && (nu->flagu & CU_NURB_CYCLIC) && point_selected_any(nu, nu->pntsu - 1)) {
          nu->flagu &= ~CU_NURB_CYCLIC;
          spline_finish(nu);
          return 1;
        }
        return 0;
      }
      const int n = nu->pntsu;
      // Both points are selected here, so without their segment nothing of the spline would remain
      // but two loose points; the whole spline is removed.
      if (n == 2) {
        curve_spline_remove(editnurb, nu);
        cu->lastsel = nullptr;
        return 1;
      }
      const bool bez = nu->type == CU_BEZIER;
      // A closed spline stays in one piece. Its points are rotated so that the removed segment
      // falls between the new end and the new start. With 5 points and i = 1 the order becomes 2,
      // 3, 4, 0, 1, and clearing the cyclic flag then drops the segment 1 to 2.
      if (nu->flagu & CU_NURB_CYCLIC) {
        Nurb *tail = spline_chunk(nu, i + 1, n - i - 1, "delNurb", bez ? "delNurb1" : "delNurb5");
        Nurb *head = spline_chunk(nu, 0, i + 1, "delNurb", bez ? "delNurb1" : "delNurb5");
        if (!tail || !head) {
          return 0;
        }
        if (bez) {
          BezTriple *joined = curve_bezt_alloc(n, "delNurb1");
          std::memcpy(joined, tail->bezt, sizeof(BezTriple) * size_t(tail->pntsu));
          std::memcpy(joined + tail->pntsu, head->bezt, sizeof(BezTriple) * size_t(head->pntsu));
          MEM_free_block(tail->bezt);
          tail->bezt = joined;
        }
        else {
          BPoint *joined = curve_bp_alloc(n, "delNurb5");
          std::memcpy(joined, tail->bp, sizeof(BPoint) * size_t(tail->pntsu));
          std::memcpy(joined + tail->pntsu, head->bp, sizeof(BPoint) * size_t(head->pntsu));
          MEM_free_block(tail->bp);
          tail->bp = joined;
        }
        // spline_points_replace takes the count from tail, which so far covers only its own part.
        tail->pntsu = short(n);
        QKE_nurb_free(head);
        spline_points_replace(nu, tail);
        nu->flagu &= ~CU_NURB_CYCLIC;
        spline_finish(nu);
      }
      else {
        // An open spline falls into two. With 5 points and i = 1, first gets points 0 and 1 and nu
        // keeps 2, 3 and 4. For i = 0 the first piece is a single point.
        Nurb *first = spline_chunk(nu, 0, i + 1, bez ? "delNurb2" : "delNurb6",
                                   bez ? "delNurb3" : "delNurb7");
        Nurb *rest = spline_chunk(nu, i + 1, n - i - 1, "delNurb", bez ? "delNurb4" : "delNurb8");
        if (!first || !rest) {
          QKE_nurb_free(first);
          QKE_nurb_free(rest);
          return 0;
        }
        spline_points_replace(nu, rest);
        spline_finish(nu);
        spline_finish(first);
        // The new piece goes to the end of the list; the function returns straight after, so the
        // loop never visits it.
        QVI_list_push_back(editnurb, first);
      }
      cu->lastsel = nullptr;
      return 1;
    }
  }
  return 0;
}

} // namespace

void curve_delete(Object *obedit, int type)
{
  Curve *cu = curve_of(obedit);
  // The type values are 0 for selected points, 1 for a segment and 2 for everything. Surfaces have
  // no segment case: any value but 0 empties their list.
  if (obedit->type == OB_SURFACE) {
    if (type == 0) {
      curve_surface_delete_selected(obedit);
    }
    else {
      QKE_nurb_list_free(cu->editnurb);
    }
  }
  else if (type == 0) {
    delete_selected_curve(cu);
  }
  else if (type == 1) {
    delete_segment(cu);
  }
  else {
    QKE_nurb_list_free(cu->editnurb);
  }
  // Repeated here for all branches, since the surface branch and the freeing of the list do not
  // reset it themselves.
  cu->lastsel = nullptr;
  if (!cu->editnurb->first) {
    // With no spline left there is no valid active index; -1 stands for none.
    cu->actnu = -1;
  }
}

/* ---- Joining splines and merging surfaces ---- */

void curve_knots_reverse(float *knots, int count)
{
  if (!knots || count < 2) {
    return;
  }
  // Mirrors the gaps between knots, then adds them up again from zero so that the values rise. The
  // knots 0, 0, 1, 3 turn into 3, 1, 0, 0 with gaps 2, 1, 0, and end as 0, 2, 3, 3.
  std::reverse(knots, knots + count);
  // The loop overwrites knots while it still needs the old neighbours, so it reads them from this
  // copy.
  std::vector<float> rev(knots, knots + count);
  knots[0] = 0.0f;
  for (int i = 1; i < count; i++) {
    knots[i] = knots[i - 1] + std::fabs(rev[size_t(i)] - rev[size_t(i - 1)]);
  }
}

void curve_surface_rotate_uv(Nurb *nu)
{
  // Turns the patch by a quarter, so four calls bring the grid points back to their places. All
  // paired fields are swapped first, and everything below reads them in their new roles.
  std::swap(nu->pntsu, nu->pntsv);
  std::swap(nu->orderu, nu->orderv);
  std::swap(nu->resolu, nu->resolv);
  std::swap(nu->flagu, nu->flagv);
  std::swap(nu->knotsu, nu->knotsv);
  // Evaluated after the swaps, so order, flag and point count all describe the vector now held in
  // knotsv. An open direction has order + points knots, a cyclic one 2 * order - 1 + points.
  const int count = ((nu->flagv & CU_NURB_CYCLIC) ? 2 * nu->orderv - 1 : nu->orderv) + nu->pntsv;
  curve_knots_reverse(nu->knotsv, count);
  const int total = curve_bp_total(nu);
  BPoint *turned = curve_bp_alloc(total, "rotateuv");
  if (!turned) {
    return;
  }
  /* The old grid had pntsv (new pntsu) points per row. */
  const int old_u = nu->pntsv;
  for (int v = 0; v < nu->pntsv; v++) {
    for (int u = 0; u < nu->pntsu; u++) {
      // The new row follows the old column, and the new column runs through the old rows
      // backwards. Two old rows 0 1 2 and 3 4 5 become the three rows 3 0, 4 1 and 5 2.
      const int ou = v, ov = nu->pntsu - 1 - u;
      turned[v * nu->pntsu + u] = nu->bp[ov * old_u + ou];
    }
  }
  MEM_free_block(nu->bp);
  nu->bp = turned;
}

namespace
{

bool surface_column_selected(const Nurb *nu, int u)
{
  // Skips the first and last row, because a corner belongs to a row edge as well as a column edge
  // and would not show which one is meant. With fewer than three rows the result is therefore
  // false.
  for (int v = 1; v < nu->pntsv - 1; v++) {
    if (curve_bp_selected(nu->bp[v * nu->pntsu + u])) {
      return true;
    }
  }
  return false;
}

// Joins s2 onto s1 along their selected edges. s1 is turned until its selected edge is the last
// column and s2 until its own is the first, so the rows can simply be put end to end. On success
// s1 holds all points and s2 is gone.
void merge_pair(ReportList *reports, ListBase *editnurb, Nurb *s1, Nurb *s2)
{
  int rotations = 0;
  while (!surface_column_selected(s1, s1->pntsu - 1)) {
    // The turn swaps the orders, so a zero here would become the U order.
    if (s1->orderv == 0) {
      s1->orderv = 1;
    }
    // Three turns have shown all four edges and none is selected. One more turn brings a grid back
    // to its starting position before giving up.
    if (rotations == 3) {
      if (s1->pntsv != 1) {
        curve_surface_rotate_uv(s1);
      }
      return;
    }
    curve_surface_rotate_uv(s1);
    rotations++;
  }
  rotations = 0;
  while (!surface_column_selected(s2, 0)) {
    if (s2->orderv == 0) {
      s2->orderv = 1;
    }
    if (rotations == 3) {
      // s1 may have been a single row that was stood up as a column in the loop above; this lays
      // it down again.
      if (s1->pntsu == 1) {
        curve_surface_rotate_uv(s1);
      }
      if (s2->pntsv != 1) {
        curve_surface_rotate_uv(s2);
      }
      return;
    }
    curve_surface_rotate_uv(s2);
    rotations++;
  }
  // Compared only after the turns, since pntsv is now the length of the edge to be joined on both
  // patches.
  if (s1->pntsv != s2->pntsv) {
    QKE_report_list_add(reports, RPT_ERROR, "Resolution doesn't match");
    return;
  }
  float len1 = 0, len2 = 0;
  // Adds up the distances between the two edges with the rows of s2 taken in the same order and in
  // reverse. The shorter sum wins, so the patches join without a twist. Equal sums choose the
  // reverse order.
  for (int r = 0; r < s1->pntsv; r++) {
    const float *a = s1->bp[r * s1->pntsu + s1->pntsu - 1].vec;
    len1 += QVI_v3_dist(a, s2->bp[r * s2->pntsu].vec);
    len2 += QVI_v3_dist(a, s2->bp[(s2->pntsv - 1 - r) * s2->pntsu].vec);
  }
  const bool in_order = len2 > len1;
  const int new_u = s1->pntsu + s2->pntsu;
  BPoint *out = curve_bp_alloc(new_u * s1->pntsv, "mergeBP");
  if (!out) {
    return;
  }
  for (int r = 0; r < s1->pntsv; r++) {
    BPoint *row = out + r * new_u;
    std::memcpy(row, s1->bp + r * s1->pntsu, sizeof(BPoint) * size_t(s1->pntsu));
    for (int u = 0; u < s1->pntsu; u++) {
      curve_bp_select_set(row[u], true);
    }
    const int r2 = in_order ? r : s2->pntsv - 1 - r;
    // Row r2 of s2 continues row r of s1, so each new row holds new_u points. The points of s2
    // keep their own selection.
    std::memcpy(row + s1->pntsu, s2->bp + r2 * s2->pntsu, sizeof(BPoint) * size_t(s2->pntsu));
  }
  MEM_free_block(s1->bp);
  s1->bp = out;
  s1->pntsu = short(new_u);
  // Each order goes up by at most one per merge, never above 3 and never above the point count. A
  // single column with order 1 that gains a second column gets order 2.
  if (s1->orderu < 3 && s1->orderu < s1->pntsu) {
    s1->orderu++;
  }
  if (s1->orderv < 3 && s1->orderv < s1->pntsv) {
    s1->orderv++;
  }
  if (s1->type == CU_NURBS) {
    makeknots(s1, 1);
    makeknots(s1, 2);
  }
  // Comes last, as the points of s2 were read from it until now.
  curve_spline_remove(editnurb, s2);
}

// A selected spline and the mean position of its first row, used to order patches by distance. The
// entry only refers to the spline and does not own it.
struct MergeEntry {
  Nurb *nu;
  float centre[3];
};

// Orders the selected splines as a chain, so that patches lying next to each other are merged one
// after another. Starting from one spline, the nearest remaining one is added at whichever end of
// the chain is closer. The distances are taken between centres.
std::vector<MergeEntry> merge_sort_list(ListBase *editnurb)
{
  std::vector<MergeEntry> work;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (!nu->bp || !curve_spline_has_selection(nu)) {
      continue;
    }
    MergeEntry e{nu, {0, 0, 0}};
    for (int u = 0; u < nu->pntsu; u++) {
      QVI_v3_add(e.centre, e.centre, nu->bp[u].vec);
    }
    QVI_v3_scale(e.centre, e.centre, 1.0f / float(nu->pntsu));
    // Inserting at the front reverses the list, so the chain starts from the last selected spline.
    work.insert(work.begin(), e);
  }
  std::vector<MergeEntry> ordered;
  if (work.empty()) {
    return ordered;
  }
  ordered.push_back(work.front());
  work.erase(work.begin());
  while (!work.empty()) {
    size_t near_first = 0, near_last = 0;
    float d_first = 1e30f, d_last = 1e30f;
    for (size_t i = 0; i < work.size(); i++) {
      const float df = QVI_v3_dist(work[i].centre, ordered.front().centre);
      const float dl = QVI_v3_dist(work[i].centre, ordered.back().centre);
      if (df < d_first) {
        d_first = df;
        near_first = i;
      }
      if (dl < d_last) {
        d_last = dl;
        near_last = i;
      }
    }
    // For centres at 0, 1 and 5 in list order the chain starts with 5. Next comes 1, equally far
    // from both ends, and a tie goes to the back. Then 0 is 5 away from the front and 1 from the
    // back, which gives 5, 1, 0.
    if (d_first < d_last) {
      ordered.insert(ordered.begin(), work[near_first]);
      work.erase(work.begin() + long(near_first));
    }
    else {
      ordered.push_back(work[near_last]);
      work.erase(work.begin() + long(near_last));
    }
  }
  return ordered;
}

bool resolution_fits(const Nurb *s1, const Nurb *s2)
{
  // A single row has just one length to offer, which must match either side of the other patch.
  // Two grids fit if any side of one equals any side of the other. This comes before any turning;
  // merge_pair still compares the edges it actually joins.
  if (s1->pntsv == 1) {
    return s1->pntsu == s2->pntsu || s1->pntsu == s2->pntsv;
  }
  if (s2->pntsv == 1) {
    return s2->pntsu == s1->pntsu || s2->pntsu == s1->pntsv;
  }
  return s1->pntsu == s2->pntsu || s1->pntsv == s2->pntsv || s1->pntsu == s2->pntsv ||
         s1->pntsv == s2->pntsu;
}

int surface_merge(Curve *cu, ReportList *reports)
{
  std::vector<MergeEntry> ordered = merge_sort_list(cu->editnurb);
  if (ordered.size() < 2) {
    QKE_report_list_add(reports, RPT_ERROR, "Too few selections to merge.");
    return OPERATOR_CANCELLED;
  }
  if (!resolution_fits(ordered[0].nu, ordered[1].nu)) {
    QKE_report_list_add(reports, RPT_ERROR, "Resolution doesn't match");
    return OPERATOR_CANCELLED;
  }
  // ordered[0] collects the rest. merge_pair replaces its arrays but not its record, so the
  // pointer stays good, and each of the other entries is used only once.
  for (size_t i = 1; i < ordered.size(); i++) {
    merge_pair(reports, cu->editnurb, ordered[0].nu, ordered[i].nu);
  }
  cu->actnu = -1;
  cu->lastsel = nullptr;
  return OPERATOR_FINISHED;
}

} // namespace

int curve_make_segment(Object *obedit, ReportList *reports)
{
  Curve *cu = curve_of(obedit);
  ListBase *editnurb = cu->editnurb;
  if (obedit->type == OB_SURFACE) {
    // Looks for a sign that patches are to be merged: a selected grid, more than one selected
    // point in a spline, or a single selected point inside a row. If each selected row has just
    // one end point selected, the code goes on to join them as curves.
    for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
      if (!curve_spline_has_selection(nu)) {
        continue;
      }
      const int sel = curve_spline_count_selected(cu, nu);
      bool inner_single = false;
      if (sel == 1 && nu->pntsv == 1 && nu->bp) {
        // Runs from 1 to pntsu - 2, since an end point asks for an ordinary segment instead.
        for (int u = 1; u < nu->pntsu - 1; u++) {
          inner_single |= curve_bp_selected(nu->bp[u]);
        }
      }
      if ((nu->pntsu > 1 && nu->pntsv > 1) || sel > 1 || inner_single) {
        const int result = surface_merge(cu, reports);
        return result;
      }
    }
  }
  // The points of b will be placed before those of a. So a must have its selected end at index 0
  // and b at its last index, and a spline lying the other way round is reversed first.
  Nurb *a = nullptr, *b = nullptr;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    // Cyclic splines and grids have no free end to join.
    if ((nu->flagu & CU_NURB_CYCLIC) || (nu->type != CU_BEZIER && nu->pntsv > 1)) {
      continue;
    }
    if ((nu->type == CU_BEZIER && !nu->bezt) || (nu->type != CU_BEZIER && !nu->bp)) {
      continue;
    }
    const int last = nu->pntsu - 1;
    if (!a) {
      if (point_selected_aware(cu, nu, 0)) {
        a = nu;
      }
      else if (point_selected_aware(cu, nu, last)) {
        QKE_nurb_switch_direction(nu);
        a = nu;
      }
      // Goes on to the next spline once a is being sought, so that one spline with both ends
      // selected cannot serve as a and b.
      continue;
    }
    if (b) {
      break;
    }
    if (point_selected_aware(cu, nu, 0)) {
      QKE_nurb_switch_direction(nu);
      b = nu;
    }
    else if (point_selected_aware(cu, nu, last)) {
      b = nu;
    }
  }
  if (!a || !b || a == b) {
    QKE_report_list_add(reports, RPT_ERROR, "Can't make segment");
    return OPERATOR_CANCELLED;
  }
  if (a->type == b->type) {
    const int total = a->pntsu + b->pntsu;
    if (a->type == CU_BEZIER) {
      BezTriple *out = curve_bezt_alloc(total, "addsegmentN");
      if (!out) {
        return OPERATOR_CANCELLED;
      }
      // b comes first, so its selected last point is directly followed by the selected first point
      // of a.
      std::memcpy(out, b->bezt, sizeof(BezTriple) * size_t(b->pntsu));
      std::memcpy(out + b->pntsu, a->bezt, sizeof(BezTriple) * size_t(a->pntsu));
      MEM_free_block(a->bezt);
      a->bezt = out;
      a->pntsu = short(total);
      QKE_nurb_recalc_handles(a);
    }
    else {
      BPoint *out = curve_bp_alloc(total, "addsegmentN2");
      if (!out) {
        return OPERATOR_CANCELLED;
      }
      std::memcpy(out, b->bp, sizeof(BPoint) * size_t(b->pntsu));
      std::memcpy(out + b->pntsu, a->bp, sizeof(BPoint) * size_t(a->pntsu));
      MEM_free_block(a->bp);
      a->bp = out;
      // The old count is kept because the length of the old knot vector depends on it.
      const int old_u = a->pntsu;
      a->pntsu = short(total);
      if (a->type == CU_NURBS) {
        if (a->knotsu) {
          // a is not cyclic, so its old vector has points + order knots. With 4 points, order 4
          // and 3 points from b, 8 knots are kept, 11 are needed and the loop adds 3.
          const int kept = old_u + a->orderu;
          float *knots = MEM_calloc_array<float>(size_t(KNOTSU(a)), "addsegment3");
          if (knots) {
            std::memcpy(knots, a->knotsu, sizeof(float) * size_t(kept));
            float last = knots[kept - 1];
            for (int i = 0; i < b->pntsu && kept + i < KNOTSU(a); i++) {
              // Each value builds on the one before, so the vector goes on rising as long as the
              // knots of b are not negative.
              last = last + 1.0f + (b->knotsu ? b->knotsu[i + 1] : 0.0f);
              knots[kept + i] = last;
            }
            MEM_free_block(a->knotsu);
            a->knotsu = knots;
          }
        }
        else {
          makeknots(a, 1);
        }
      }
    }
    // b is read up to this point, for its points and also for its knots.
    curve_spline_remove(editnurb, b);
  }
  cu->actnu = -1;
  cu->lastsel = nullptr;
  return OPERATOR_FINISHED;
}

/* ---- Cyclic, direction, spline type ---- */

void curve_cyclic_toggle(Object *obedit, int direction)
{
  // A spline is toggled once if any of its points is selected. Each loop stops at the first one
  // found, because a second selected point would switch the flag back.
  Curve *cu = curve_of(obedit);
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    if (nu->pntsu <= 1 && nu->pntsv <= 1) {
      continue;
    }
    if (nu->type == CU_POLY && nu->bp) {
      for (int u = 0; u < nu->pntsu; u++) {
        if (curve_bp_selected(nu->bp[u])) {
          nu->flagu ^= CU_NURB_CYCLIC;
          break;
        }
      }
    }
    else if (nu->type == CU_BEZIER && nu->bezt) {
      for (int u = 0; u < nu->pntsu; u++) {
        if (curve_bezt_selected(cu, nu->bezt[u])) {
          nu->flagu ^= CU_NURB_CYCLIC;
          break;
        }
      }
      // Done for every Bezier spline, toggled or not, since the handles of the end points depend
      // on whether they are neighbours.
      QKE_nurb_recalc_handles(nu);
    }
    else if (nu->type == CU_NURBS && nu->bp && nu->pntsv == 1) {
      if (!nu->knotsu) {
        continue;
      }
      for (int u = 0; u < nu->pntsu; u++) {
        if (curve_bp_selected(nu->bp[u])) {
          nu->flagu ^= CU_NURB_CYCLIC;
          // A cyclic direction needs more knots than an open one, so the vector is made again
          // together with the flag.
          makeknots(nu, 1);
          break;
        }
      }
    }
    else if (nu->type == CU_NURBS && nu->bp) {
      for (int i = 0; i < curve_bp_total(nu); i++) {
        if (!curve_bp_selected(nu->bp[i])) {
          continue;
        }
        // Only grids look at the direction, and a direction with fewer than two points cannot be
        // closed.
        if (direction == 0 && nu->pntsu >= 2) {
          nu->flagu ^= CU_NURB_CYCLIC;
          makeknots(nu, 1);
        }
        if (direction == 1 && nu->pntsv >= 2) {
          nu->flagv ^= CU_NURB_CYCLIC;
          makeknots(nu, 2);
        }
        break;
      }
    }
  }
}

int curve_spline_type_convert(Nurb *nu, int type)
{
  // Returns 1 only when a NURBS spline has too few points to become Bezier. 0 covers a finished
  // conversion as well as a spline that is left as it was, for example because it already has the
  // type.
  if (nu->type == type) {
    return 0;
  }
  if (nu->type == CU_POLY && nu->bp) {
    if (type == CU_BEZIER) {
      BezTriple *out = curve_bezt_alloc(nu->pntsu, "setsplinetype");
      if (!out) {
        return 0;
      }
      for (int i = 0; i < nu->pntsu; i++) {
        const BPoint &bp = nu->bp[i];
        BezTriple &b = out[i];
        QVI_v3_copy(b.vec[1], bp.vec);
        // One selection bit serves the centre and both handles, so the new point is selected as a
        // whole or not at all.
        b.f1 = b.f2 = b.f3 = static_cast<unsigned char>(bp.f1 & 1);
        b.h1 = b.h2 = HD_VECT;
        b.weight = bp.weight;
        b.radius = bp.radius;
        b.alfa = 0.0f;
      }
      MEM_free_block(nu->bp);
      nu->bp = nullptr;
      nu->bezt = out;
      nu->pntsv = 1;
      nu->type = CU_BEZIER;
      // Only the centres were filled in above; the handle positions come from this call, which
      // needs the new array and type in place.
      QKE_nurb_recalc_handles(nu);
    }
    else if (type == CU_NURBS) {
      nu->type = CU_NURBS;
      nu->orderu = 4;
      // Keeps the cyclic bit and drops all other U flags before setting the knot style, which
      // makeknots then uses.
      nu->flagu = short((nu->flagu & CU_NURB_CYCLIC) | CU_NURB_BEZIER);
      makeknots(nu, 1);
      for (int i = 0; i < curve_bp_total(nu); i++) {
        // The fourth component is the NURBS weight; 1 gives every point the same pull.
        nu->bp[i].vec[3] = 1.0f;
      }
    }
    return 0;
  }
  if (nu->type == CU_BEZIER && nu->bezt && (type == CU_POLY || type == CU_NURBS)) {
    // A Bezier point gives three points, but only one if the target is poly and both handles are
    // vectors, since the handles then add no shape. Of three points with one such corner, poly
    // gets 1 + 3 + 3 = 7 and NURBS gets 9.
    int count = 0;
    for (int i = 0; i < nu->pntsu; i++) {
      const BezTriple &b = nu->bezt[i];
      count += (type == CU_POLY && b.h1 == HD_VECT && b.h2 == HD_VECT) ? 1 : 3;
    }
    BPoint *out = curve_bp_alloc(count, "setsplinetype");
    if (!out) {
      return 0;
    }
    int w = 0;
    for (int i = 0; i < nu->pntsu; i++) {
      const BezTriple &b = nu->bezt[i];
      const unsigned char flags[3] = {b.f1, b.f2, b.f3};
      const bool centre_only = type == CU_POLY && b.h1 == HD_VECT && b.h2 == HD_VECT;
      // Runs over k = 1 alone for a corner and over 0 to 2 otherwise. The condition must match the
      // counting loop above, or out would be overrun.
      for (int k = centre_only ? 1 : 0; k < (centre_only ? 2 : 3); k++) {
        BPoint &bp = out[w++];
        QVI_v3_copy(bp.vec, b.vec[k]);
        bp.vec[3] = 1.0f;
        bp.f1 = short(flags[k] & BEZT_SELECT);
        bp.weight = b.weight;
        bp.radius = b.radius;
      }
    }
    MEM_free_block(nu->bezt);
    nu->bezt = nullptr;
    nu->bp = out;
    nu->pntsu = short(count);
    nu->pntsv = 1;
    nu->orderu = 4;
    nu->orderv = 1;
    nu->type = short(type);
    if (type == CU_NURBS) {
      nu->flagu = short((nu->flagu & CU_NURB_CYCLIC) | CU_NURB_BEZIER);
      makeknots(nu, 1);
    }
    return 0;
  }
  if (nu->type == CU_NURBS && nu->bp) {
    if (type == CU_POLY) {
      // The points are the same in both types, so only the type and the knots change.
      nu->type = CU_POLY;
      knots_free(nu);
      return 0;
    }
    if (type == CU_BEZIER) {
      const int total = curve_bp_total(nu);
      // Each Bezier point takes three control points and at least two of them are needed.
      if (total < 6) {
        return 1;
      }
      // Whole division drops what is left over: 10 points give 3 triples and the tenth is not
      // carried over.
      const int triples = total / 3;
      BezTriple *out = curve_bezt_alloc(triples, "setsplinetype2");
      if (!out) {
        return 0;
      }
      for (int i = 0; i < triples; i++) {
        BezTriple &b = out[i];
        const BPoint *p = nu->bp + 3 * i;
        for (int k = 0; k < 3; k++) {
          QVI_v3_copy(b.vec[k], p[k].vec);
        }
        b.f1 = static_cast<unsigned char>(p[0].f1 & 1);
        b.f2 = static_cast<unsigned char>(p[1].f1 & 1);
        b.f3 = static_cast<unsigned char>(p[2].f1 & 1);
        b.weight = p[2].weight;
        b.radius = p[2].radius;
        // Free handles stay where the control points put them; the handles are not computed again
        // here.
        b.h1 = b.h2 = HD_FREE;
      }
      MEM_free_block(nu->bp);
      nu->bp = nullptr;
      nu->bezt = out;
      nu->pntsu = short(triples);
      nu->pntsv = 1;
      nu->type = CU_BEZIER;
      knots_free(nu);
    }
  }
  return 0;
}

/* ---- Operators ---- */

namespace
{

int subdivide_exec(bContext *C, wmOperator *op)
{
  // number_cuts is registered with limits 1 and 100, so the divisors cuts + 1 in the subdivision
  // code stay above zero.
  return curve_edit_apply(C, [&](Object *obedit) { curve_subdivide(obedit, RNA_int_get(op->ptr, "number_cuts")); });
}

int delete_exec(bContext *C, wmOperator *op)
{
  return curve_edit_apply(C, [&](Object *obedit) { curve_delete(obedit, RNA_enum_get(op->ptr, "type")); });
}

// Only opens the menu. The deletion runs when an entry is picked and calls the operator again with
// its type, so this call itself reports cancelled.
int delete_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Delete", 0);
  uiLayout *layout = uiPupMenuLayout(menu);
  // Surfaces are offered 0 and 2 only, because curve_delete would treat a segment request there as
  // a request to delete everything.
  if (obedit->type == OB_SURFACE) {
    uiItemOpEnum(layout, op->type->idname, nullptr, 0, "type", 0);
    uiItemOpEnum(layout, op->type->idname, nullptr, 0, "type", 2);
  }
  else {
    uiItemsOpEnum(layout, op->type->idname, "type");
  }
  uiPupMenuFinish(C, menu);
  return OPERATOR_CANCELLED;
}

int make_segment_exec(bContext *C, wmOperator *op)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const int result = curve_make_segment(obedit, op->reports);
  // A cancelled join sends no change notice.
  if (result == OPERATOR_FINISHED) {
    curve_edit_changed(C, obedit);
  }
  return result;
}

int cyclic_exec(bContext *C, wmOperator *op)
{
  return curve_edit_apply(C, [&](Object *obedit) { curve_cyclic_toggle(obedit, RNA_enum_get(op->ptr, "direction")); });
}

int cyclic_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  // One NURBS grid anywhere in the list, selected or not, is enough to ask for the direction.
  // Without one the direction has no effect, so the toggle runs at once.
  for (Nurb *nu = static_cast<Nurb *>(ED_curve_edit_list(obedit)->first); nu; nu = nu->next) {
    if (nu->type == CU_NURBS && (nu->pntsu > 1 || nu->pntsv >= 2) && nu->pntsv > 1) {
      uiPupMenuRecord *menu = uiPupMenuBegin(C, "Direction", 0);
      uiItemsOpEnum(uiPupMenuLayout(menu), op->type->idname, "direction");
      uiPupMenuFinish(C, menu);
      return OPERATOR_CANCELLED;
    }
  }
  return cyclic_exec(C, op);
}

int switch_direction_exec(bContext *C, wmOperator *)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  for (Nurb *nu = static_cast<Nurb *>(ED_curve_edit_list(obedit)->first); nu; nu = nu->next) {
    if (curve_spline_has_selection(nu)) {
      QKE_nurb_switch_direction(nu);
    }
  }
  // Sent even when no spline was selected; the operator finishes either way.
  curve_edit_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int spline_type_exec(bContext *C, wmOperator *op)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  ListBase *editnurb = ED_curve_edit_list(obedit);
  if (!editnurb->first) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  bool changed = false;
  // Each selected spline is converted on its own. One that refuses adds an error, while the others
  // still go through and make the operator finish.
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (!curve_spline_has_selection(nu)) {
      continue;
    }
    if (curve_spline_type_convert(nu, type)) {
      QKE_report_list_add(op->reports, RPT_ERROR, "No conversion possible");
    }
    else {
      changed = true;
    }
  }
  if (!changed) {
    return OPERATOR_CANCELLED;
  }
  // Conversion can replace the point arrays, so a remembered point may no longer exist.
  curve_of(obedit)->lastsel = nullptr;
  curve_edit_changed(C, obedit);
  return OPERATOR_FINISHED;
}

// The numbers are the ones curve_delete tests. The entry with null names ends the list, here and
// in the two tables below.
const EnumPropertyItem delete_items[] = {
    {0, "SELECTED", 0, "Selected", ""},
    {1, "SEGMENT", 0, "Segment", ""},
    {2, "ALL", 0, "All", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// The values match the direction tests in curve_cyclic_toggle.
const EnumPropertyItem direction_items[] = {
    {0, "CYCLIC_U", 0, "Cyclic U", ""},
    {1, "CYCLIC_V", 0, "Cyclic V", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// The values are the spline type constants themselves, so spline_type_exec can pass the choice on
// unchanged.
const EnumPropertyItem spline_type_items[] = {
    {CU_POLY, "POLY", 0, "Poly", ""},
    {CU_BEZIER, "BEZIER", 0, "Bezier", ""},
    {CU_NURBS, "NURBS", 0, "NURBS", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void CURVE_OT_subdivide(wmOperatorType *ot)
{
  curve_operator_define(ot, "Subdivide", "CURVE_OT_subdivide", curve_poll_surfcurve, subdivide_exec);
  RNA_def_int_prop(ot->props_struct, "number_cuts", 1, 1, 100, "Number of cuts", "", 1, 100);
}

void CURVE_OT_delete(wmOperatorType *ot)
{
  curve_operator_define(ot, "Delete", "CURVE_OT_delete", curve_poll_surfcurve, delete_exec);
  ot->on_invoke = delete_invoke;
  RNA_def_enum(ot->props_struct, "type", delete_items, 0, "Type", "Which elements to delete.");
}

void CURVE_OT_make_segment(wmOperatorType *ot)
{
  curve_operator_define(ot, "Make Segment", "CURVE_OT_make_segment", curve_poll_surfcurve, make_segment_exec);
}

void CURVE_OT_cyclic_toggle(wmOperatorType *ot)
{
  curve_operator_define(ot, "Toggle Cyclic", "CURVE_OT_cyclic_toggle", curve_poll_surfcurve, cyclic_exec);
  ot->on_invoke = cyclic_invoke;
  RNA_def_enum(ot->props_struct, "direction", direction_items, 0, "Direction",
               "Direction to make surface cyclic in.");
}

void CURVE_OT_switch_direction(wmOperatorType *ot)
{
  curve_operator_define(ot, "Switch Direction", "CURVE_OT_switch_direction", curve_poll_surfcurve, switch_direction_exec);
}

void CURVE_OT_spline_type_set(wmOperatorType *ot)
{
  curve_operator_define(ot, "Set Spline Type", "CURVE_OT_spline_type_set", curve_poll_surfcurve, spline_type_exec);
  // Replaces the poll function handed over in the line above, so the order of the two matters.
  ot->on_poll = curve_poll_curve;
  ot->on_invoke = WM_menu_invoke;
  // Stores the property in menu_prop so that the menu opened by WM_menu_invoke has an enum to
  // list.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", spline_type_items, 0, "Type", "Spline type");
}
