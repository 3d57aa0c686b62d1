/* Least-squares conformal maps (Levy, Petitjean, Ray and Maillot, "Least squares conformal maps
 * for automatic texture atlas generation", SIGGRAPH 2002): per chart, two uv variables per
 * vertex and two rows per triangle, two vertices held fixed (the user's pins, or two automatic
 * ones), then a rotation of pin-free charts to their minimum-area bounding rectangle. */
#include <algorithm>
#include <cmath>

#include "MEM_guardedalloc.h"
#include "NL_sparsenl.h"
#include "parametrizer_intern.h"

/* ---- Automatic pins ---- */

/* The longest run of split vertices on the outer boundary, when it covers at least half of the
 * boundary: one pin in its middle and one in the middle of the rest, which keeps mirrored halves
 * of a seamed mesh facing the same way. */
bool pchart_pins_from_splits(PChart *chart, PHalfEdge *outer, PVertex **r_pin1, PVertex **r_pin2)
{
  PHalfEdge *b0 = outer;
  // Each boundary edge stands for the vertex it starts at, so last, be and next are three
  // neighbouring vertices. The gap test below reads last on the first pass too, hence the start at
  // b0's predecessor.
  PHalfEdge *last = p_boundary_edge_prev(b0);
  PHalfEdge *be = b0;
  float totlen = 0.0f, len = 0.0f, maxlen = 0.0f, firstlen = 0.0f;
  PHalfEdge *cur = nullptr, *max1 = nullptr, *max2 = nullptr, *firste2 = nullptr;
  bool in_run = false, first_run_open = false;
  int guard = 0;
  do {
    PHalfEdge *next = p_boundary_edge_next(be);
    totlen += p_edge_length(be);
    // A vertex also counts as split when both neighbours are, so a single unsplit vertex does not
    // break a run. Two unsplit vertices in a row do end it.
    const bool split = (be->origin->flag & PVERT_SPLIT) ||
                       ((last->origin->flag & PVERT_SPLIT) && (next->origin->flag & PVERT_SPLIT));
    if (split) {
      if (!in_run) {
        in_run = true;
        cur = be;
        len = 0.0f;
        if (be == b0) {
          first_run_open = true;
        }
      }
      else {
        // len measures from the run's first vertex to the current one, so the edge just crossed is
        // last, not be. A run of one vertex has length 0 and cannot beat maxlen.
        len += p_edge_length(last);
      }
    }
    else if (in_run) {
      in_run = false;
      if (len > maxlen) {
        maxlen = len;
        max1 = cur;
        max2 = last;
      }
      // A run that began at b0 may be the tail of one that wraps past the start of the loop, so
      // its end and length are kept for the join after the loop.
      if (cur == b0) {
        firstlen = len;
        firste2 = last;
        first_run_open = false;
      }
    }
    last = be;
    be = next;
  } while (be != b0 && ++guard <= chart->edge_count);

  // When the run covers the entire loop, cur is still b0 here and no maximum was recorded, so the
  // function returns false and the caller takes pins from the extent.
  if (in_run && cur != b0) {
    if (firste2) {
      len += firstlen + p_edge_length(b0);
      if (len > maxlen) {
        maxlen = len;
        max1 = cur;
        max2 = firste2;
      }
    }
    else if (len > maxlen) {
      maxlen = len;
      max1 = cur;
      max2 = last;
    }
  }
  (void)first_run_open;

  if (!max1 || !max2 || maxlen < 0.5f * totlen) {
    return false;
  }

  const int cap = 2 * chart->edge_count + 2;
  PHalfEdge *a = max1, *b = max2;
  float la = 0.0f, lb = 0.0f;
  for (int i = 0; a != b && i < cap; i++) {
    // The two ends walk towards each other, the one with the shorter path moving next, until they
    // meet near the middle of the run by length. The cap ends the walk if they step past each
    // other.
    if (la < lb) {
      la += p_edge_length(a);
      a = p_boundary_edge_next(a);
    }
    else {
      b = p_boundary_edge_prev(b);
      lb += p_edge_length(b);
    }
  }
  *r_pin1 = a->origin;

  // Same walk outwards from the run's ends, which meets in the middle of the remaining boundary.
  // An edge is reached through its starting vertex, so going backwards must step first and add the
  // length afterwards.
  a = max1;
  b = max2;
  la = lb = 0.0f;
  for (int i = 0; a != b && i < cap; i++) {
    if (la < lb) {
      a = p_boundary_edge_prev(a);
      la += p_edge_length(a);
    }
    else {
      lb += p_edge_length(b);
      b = p_boundary_edge_next(b);
    }
  }
  *r_pin2 = a->origin;

  pchart_place_pins(chart, *r_pin1, *r_pin2);
  return true;
}

// Takes the two vertices at the extremes of the longest bounding box axis. The comparisons are
// strict, so a tie keeps the lower axis: extents 2, 5, 5 pick axis 1.
void pchart_pins_from_extent(PChart *chart, PVertex **r_pin1, PVertex **r_pin2)
{
  float minv[3] = {1e20f, 1e20f, 1e20f}, maxv[3] = {-1e20f, -1e20f, -1e20f};
  PVertex *minvert[3] = {nullptr, nullptr, nullptr}, *maxvert[3] = {nullptr, nullptr, nullptr};
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    for (int i = 0; i < 3; i++) {
      if (v->position[i] < minv[i]) {
        minv[i] = v->position[i];
        minvert[i] = v;
      }
      if (v->position[i] > maxv[i]) {
        maxv[i] = v->position[i];
        maxvert[i] = v;
      }
    }
  }
  const float ext[3] = {maxv[0] - minv[0], maxv[1] - minv[1], maxv[2] - minv[2]};
  int axis = 0;
  if (ext[1] > ext[axis]) {
    axis = 1;
  }
  if (ext[2] > ext[axis]) {
    axis = 2;
  }
  /* Non-finite positions reach no extreme; fall back to one vertex (placed as a pair). */
  *r_pin1 = minvert[axis] ? minvert[axis] : chart->vert_list;
  *r_pin2 = maxvert[axis] ? maxvert[axis] : chart->vert_list;
  pchart_place_pins(chart, *r_pin1, *r_pin2);
}

// Gives both pins their uv and records them in the chart. A non-null pin_first is what later tells
// pchart_conformal_solve to lock this pair instead of the user's pins.
void pchart_place_pins(PChart *chart, PVertex *pin1, PVertex *pin2)
{
  // Two distinct fixed points are needed to settle position, rotation and scale. With one, placing
  // every vertex on it satisfies all rows exactly and the chart collapses, so the ends of an edge
  // are used instead.
  if (pin1 == pin2) {
    PHalfEdge *e = chart->face_list->first_edge;
    pin1 = e->origin;
    pin2 = e->next->origin;
    pin1->uv[0] = 0.0f;
    pin1->uv[1] = 0.5f;
    pin2->uv[0] = 1.0f;
    pin2->uv[1] = 0.5f;
  }
  else {
    const float d[3] = {std::fabs(pin1->position[0] - pin2->position[0]),
                        std::fabs(pin1->position[1] - pin2->position[1]),
                        std::fabs(pin1->position[2] - pin2->position[2])};
    int diru, dirv;
    // The two axes along which the pins differ most become u and v, so the pins stay apart in uv.
    // Differences 3, 1, 2 give u = x and v = z; 1, 2, 3 reach the last branch and give u = y, v =
    // z.
    if (d[0] > d[1] && d[0] > d[2]) {
      diru = 0;
      dirv = d[1] > d[2] ? 1 : 2;
    }
    else if (d[1] > d[0] && d[1] > d[2]) {
      diru = 1;
      dirv = d[0] > d[2] ? 0 : 2;
    }
    else {
      dirv = 2;
      diru = d[0] > d[1] ? 0 : 1;
    }
    pin1->uv[0] = pin1->position[diru];
    pin1->uv[1] = pin1->position[dirv];
    pin2->uv[0] = pin2->position[diru];
    pin2->uv[1] = pin2->position[dirv];
  }
  chart->pin_first = pin1;
  chart->pin_second = pin2;
}

/* ---- Preparing and solving ---- */

void pchart_conformal_begin(PChart *chart, bool live, bool abf)
{
  bool select = false, deselect = false;
  int npins = 0;
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    if ((v->flag & PVERT_PIN) && (v->flag & PVERT_SELECT)) {
      select = true;
    }
    if (!(v->flag & PVERT_SELECT)) {
      deselect = true;
    }
    if (v->flag & PVERT_PIN) {
      npins++;
    }
  }
  chart->solver = nullptr;
  chart->pin_first = chart->pin_second = nullptr;
  // A live solve needs a selected pin to drag and an unselected vertex to follow it. A chart with
  // exactly one pin is left alone. Returning with a null solver makes param_conformal_solve skip
  // the chart.
  if ((live && (!select || !deselect)) || npins == 1 || chart->face_count == 0) {
    return;
  }

  if (abf) {
    pchart_abf_solve(chart);
  }
  if (npins > 1) {
    chart->flag |= PCHART_HAS_PINS;
  }
  else {
    PHalfEdge *outer = nullptr;
    p_chart_boundaries(chart, nullptr, &outer);
    PVertex *p1, *p2;
    if (!outer || !pchart_pins_from_splits(chart, outer, &p1, &p2)) {
      pchart_pins_from_extent(chart, &p1, &p2);
    }
  }

  // Ids must run densely from 0, because vertex id owns solver variables 2 * id and 2 * id + 1 and
  // the variable count is 2 * vert_count.
  int id = 0;
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    v->id = id++;
  }
  nlContextCreate();
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, 2 * chart->vert_count);
  nlSetParameter(NL_PARAM_ROW_COUNT, 2 * chart->face_count);
  nlSetParameter(NL_PARAM_LEAST_SQUARES, 1);
  chart->solver = nlContextCurrent();
}

// Rotates the corners so that the one with the largest sine comes last, where the solve divides by
// it. All three orders are cyclic, which keeps the winding. Angles of 90, 45 and 45 degrees give
// order 1, 2, 0.
void p_conformal_corner_order(const float angles[3], int r_order[3])
{
  const float s1 = std::sin(angles[0]), s2 = std::sin(angles[1]), s3 = std::sin(angles[2]);
  if (s3 >= s1 && s3 >= s2) {
    r_order[0] = 0, r_order[1] = 1, r_order[2] = 2;
  }
  else if (s1 >= s2) {
    r_order[0] = 1, r_order[1] = 2, r_order[2] = 0;
  }
  else {
    r_order[0] = 2, r_order[1] = 0, r_order[2] = 1;
  }
}

// Fixes both variables at the vertex's current uv, so the uv must be loaded before this call. It
// runs inside the system block and before the matrix block, as the rows are assembled against the
// locked values.
static void p_lock_vertex(PVertex *v)
{
  nlLockVariable(2 * v->id);
  nlLockVariable(2 * v->id + 1);
  nlSetVariable(0, 2 * v->id, v->uv[0]);
  nlSetVariable(0, 2 * v->id + 1, v->uv[1]);
}

bool pchart_conformal_solve(PChart *chart)
{
  nlContextMakeCurrent(chart->solver);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  // An earlier solve has overwritten v->uv, so pinned vertices are read again from their corners.
  // This is how pins moved between two live solves take effect.
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    if (v->flag & PVERT_PIN) {
      p_vert_load_pin_select_uvs(chart->handle, v);
    }
  }
  if (chart->pin_first) {
    p_lock_vertex(chart->pin_first);
    p_lock_vertex(chart->pin_second);
  }
  else {
    for (PVertex *v = chart->vert_list; v; v = v->list_next) {
      if (v->flag & PVERT_PIN) {
        p_lock_vertex(v);
      }
    }
  }

  nlBeginBlock(NL_BLOCK_MATRIX);
  int row = 0;
  // Angles from the ABF step are consumed three per triangle in face_list order, so that list must
  // keep its order between begin and solve.
  const float *abf = chart->abf_angles;
  for (PTriangle *f = chart->face_list; f; f = f->list_next, row += 2) {
    PHalfEdge *e1 = f->first_edge, *e2 = e1->next, *e3 = e2->next;
    PVertex *q[3] = {e1->origin, e2->origin, e3->origin};
    float a[3];
    if (abf) {
      a[0] = abf[0];
      a[1] = abf[1];
      a[2] = abf[2];
      abf += 3;
    }
    else {
      p_triangle_angles(f, &a[0], &a[1], &a[2]);
    }
    int order[3];
    p_conformal_corner_order(a, order);
    PVertex *v1 = q[order[0]], *v2 = q[order[1]], *v3 = q[order[2]];
    const float a1 = a[order[0]];
    const float s2 = std::sin(a[order[1]]), s3 = std::sin(a[order[2]]);
    // s3 is the largest of the three sines, so it is 0 only for a degenerate triangle; ratio 1
    // avoids the division by zero.
    const float ratio = s3 == 0.0f ? 1.0f : s2 / s3;
    const float cosine = std::cos(a1) * ratio;
    const float sine = std::sin(a1) * ratio;

    // By the sine rule v3 - v1 equals v2 - v1 turned by a1 and scaled by ratio. This row states it
    // for u, the next for v. With a1 and a2 of 45 degrees and a3 of 90, cosine and sine are both
    // 0.5, so v1 = (0, 0) and v2 = (1, 0) put v3 at (0.5, 0.5).
    nlAddMatrixEntry(row, 2 * v1->id, cosine - 1.0f);
    nlAddMatrixEntry(row, 2 * v1->id + 1, -sine);
    nlAddMatrixEntry(row, 2 * v2->id, -cosine);
    nlAddMatrixEntry(row, 2 * v2->id + 1, sine);
    nlAddMatrixEntry(row, 2 * v3->id, 1.0f);

    nlAddMatrixEntry(row + 1, 2 * v1->id, sine);
    nlAddMatrixEntry(row + 1, 2 * v1->id + 1, cosine - 1.0f);
    nlAddMatrixEntry(row + 1, 2 * v2->id, -sine);
    nlAddMatrixEntry(row + 1, 2 * v2->id + 1, -cosine);
    nlAddMatrixEntry(row + 1, 2 * v3->id + 1, 1.0f);
  }
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);

  if (nlSolveSystemAdvanced(nullptr, 1)) {
    // A solver that reports success can still yield NaN or infinity, so such a result is treated
    // as a failure and zeroed below.
    bool finite = true;
    for (PVertex *v = chart->vert_list; v; v = v->list_next) {
      v->uv[0] = nlGetVariable(0, 2 * v->id);
      v->uv[1] = nlGetVariable(0, 2 * v->id + 1);
      finite = finite && std::isfinite(v->uv[0]) && std::isfinite(v->uv[1]);
    }
    if (finite) {
      return true;
    }
  }
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    v->uv[0] = v->uv[1] = 0.0f;
  }
  return false;
}

// May run more than once on a chart, since solve can release it before end does; each pointer is
// therefore cleared after it is freed.
static void p_chart_release_solver(PChart *chart)
{
  if (chart->solver) {
    nlContextDelete(chart->solver);
    chart->solver = nullptr;
  }
  p_mem_free(chart->abf_angles);
  chart->abf_angles = nullptr;
  chart->pin_first = chart->pin_second = nullptr;
}

void param_conformal_begin(PHandle *handle, bool live, bool abf)
{
  if (handle->state != PHANDLE_STATE_ALLOCATED) {
    return;
  }
  handle->state = PHANDLE_STATE_CONFORMAL;
  for (int i = 0; i < handle->chart_count; i++) {
    // The backup must precede any solve, because param_write_uvs overwrites the corners that
    // blending and restoring refer to.
    p_chart_uv_backup(handle->charts[i]);
    pchart_conformal_begin(handle->charts[i], live, abf);
  }
}

void param_conformal_solve(PHandle *handle)
{
  for (int i = 0; i < handle->chart_count; i++) {
    PChart *chart = handle->charts[i];
    if (!chart->solver) {
      continue;
    }
    const bool ok = pchart_conformal_solve(chart);
    // Turning a chart with user pins would move the pins off their places, so only charts with
    // automatic pins are rotated.
    if (ok && !(chart->flag & PCHART_HAS_PINS)) {
      pchart_rotate_min_area(chart, pchart_min_area_angle(chart));
    }
    // Automatically pinned charts are solved once. With the solver gone, param_write_uvs skips
    // them while the state is conformal, so their result reaches the corners when it is called
    // after param_conformal_end.
    if (!ok || chart->pin_first) {
      p_chart_release_solver(chart);
    }
  }
}

void param_conformal_end(PHandle *handle)
{
  for (int i = 0; i < handle->chart_count; i++) {
    p_chart_release_solver(handle->charts[i]);
  }
  if (handle->state == PHANDLE_STATE_CONFORMAL) {
    handle->state = PHANDLE_STATE_ALLOCATED;
  }
}

/* ---- Minimum-area rotation ----
 * Rotating calipers (Toussaint, "Solving geometric problems with the rotating calipers", 1983)
 * over the convex hull of the outer boundary. */

/* Positive for a clockwise turn a -> b -> c. */
static float p_area_signed(const float a[2], const float b[2], const float c[2])
{
  return 0.5f * ((b[1] - a[1]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[1] - a[1]));
}

/* The hull in clockwise order from the leftmost point; r_right is the rightmost point's index.
 * Null without boundary. */
static PVertex **pchart_convex_hull(PChart *chart, int *r_npoints, int *r_right)
{
  PHalfEdge *outer = nullptr;
  p_chart_boundaries(chart, nullptr, &outer);
  if (!outer) {
    return nullptr;
  }
  int npoints = 0;
  PHalfEdge *be = outer;
  do {
    npoints++;
    be = p_boundary_edge_next(be);
  } while (be != outer && npoints <= chart->edge_count);

  PVertex **points = MEM_calloc_array<PVertex *>(size_t(npoints), "PCHullpoints");
  PVertex **U = MEM_calloc_array<PVertex *>(size_t(npoints), "PCHullU");
  PVertex **L = MEM_calloc_array<PVertex *>(size_t(npoints), "PCHullL");
  be = outer;
  for (int i = 0; i < npoints; i++) {
    points[i] = be->origin;
    be = p_boundary_edge_next(be);
  }
  // Ordering by u, then v, is what the chain building below depends on. A NaN would break the
  // sort; param_conformal_solve gets here only after all uvs were found finite.
  std::sort(points, points + npoints, [](const PVertex *a, const PVertex *b) {
    return a->uv[0] < b->uv[0] || (a->uv[0] == b->uv[0] && a->uv[1] < b->uv[1]);
  });

  int ulen = 0, llen = 0;
  for (int i = 0; i < npoints; i++) {
    PVertex *p = points[i];
    // Monotone chain: U keeps strictly clockwise turns and L strictly counter-clockwise ones, so
    // collinear and repeated points drop out.
    while (ulen > 1 && p_area_signed(U[ulen - 2]->uv, U[ulen - 1]->uv, p->uv) <= 0.0f) {
      ulen--;
    }
    U[ulen++] = p;
    while (llen > 1 && p_area_signed(L[llen - 2]->uv, L[llen - 1]->uv, p->uv) >= 0.0f) {
      llen--;
    }
    L[llen++] = p;
  }
  int n = 0;
  for (int i = 0; i < ulen; i++) {
    points[n++] = U[i];
  }
  // L is appended backwards without its two ends, which U already holds. The unit square gives (0,
  // 0), (0, 1), (1, 1), (1, 0) with the right index at 2.
  for (int i = llen - 2; i > 0; i--) {
    points[n++] = L[i];
  }
  p_mem_free(U);
  p_mem_free(L);
  *r_npoints = n;
  *r_right = ulen - 1;
  return points;
}

// Returns the rotation in radians, within -45 to about 45 degrees, that lays the smallest bounding
// rectangle along the axes. A missing boundary or a hull of fewer than three points gives 0.
float pchart_min_area_angle(PChart *chart)
{
  int npoints, right;
  PVertex **points = pchart_convex_hull(chart, &npoints, &right);
  if (!points) {
    return 0.0f;
  }
  if (npoints < 3) {
    p_mem_free(points);
    return 0.0f;
  }
  float *angles = MEM_calloc_array<float>(size_t(npoints), "PMinAreaAngles");
  for (int i = 0; i < npoints; i++) {
    const PVertex *p1 = points[(i + npoints - 1) % npoints], *p2 = points[i],
                  *p3 = points[(i + 1) % npoints];
    // Turning angle at each hull point, 90 degrees at every corner of a square. It is how far a
    // caliper can rotate after arriving there before it meets the next hull edge.
    angles[i] = float(M_PI) - p_vec2_angle(p1->uv, p2->uv, p3->uv);
  }

  int top = 0, bottom = 0;
  for (int i = 1; i < npoints; i++) {
    if (points[i]->uv[1] > points[top]->uv[1]) {
      top = i;
    }
    if (points[i]->uv[1] < points[bottom]->uv[1]) {
      bottom = i;
    }
  }

  /* Calipers left, top, right and bottom. */
  int idx[4] = {0, top, right, bottom};
  static const float dirs[4][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
  float a[4];
  // Each caliper starts along its side of the upright box, pointing clockwise, and a[k] is the
  // angle left until it lies on the next hull edge.
  for (int k = 0; k < 4; k++) {
    const float *p = points[idx[k]]->uv;
    const float *pn = points[(idx[k] + 1) % npoints]->uv;
    const float tip[2] = {p[0] + dirs[k][0], p[1] + dirs[k][1]};
    a[k] = p_vec2_angle(tip, p, pn);
  }

  float rotated = 0.0f, minarea = 1e10f, minangle = 0.0f;
  for (int guard = 0; rotated <= float(M_PI_2) && guard < 4 * npoints + 8; guard++) {
    int mini = 0;
    for (int k = 1; k < 4; k++) {
      if (a[k] < a[mini]) {
        mini = k;
      }
    }
    // All calipers turn together by the smallest remaining angle. The one that hits its edge moves
    // to the next hull point and takes that point's turning angle; the others have that much less
    // to go.
    const float mina = a[mini];
    rotated += mina;
    for (int k = 0; k < 4; k++) {
      if (k != mini) {
        a[k] -= mina;
      }
    }
    const int from = idx[mini];
    idx[mini] = (idx[mini] + 1) % npoints;
    a[mini] = angles[idx[mini]];

    float d[2] = {points[idx[mini]]->uv[0] - points[from]->uv[0],
                  points[idx[mini]]->uv[1] - points[from]->uv[1]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len == 0.0f) {
      continue;
    }
    d[0] /= len;
    d[1] /= len;
    /* Undo the caliper's quarter turns: u runs along the rotated +u axis, w across it. */
    float u[2];
    switch (mini) {
      case 0:
        u[0] = d[1], u[1] = -d[0];
        break;
      case 1:
        u[0] = d[0], u[1] = d[1];
        break;
      case 2:
        u[0] = -d[1], u[1] = d[0];
        break;
      default:
        u[0] = -d[0], u[1] = -d[1];
        break;
    }
    const float w[2] = {-u[1], u[0]};
    const float *pl = points[idx[0]]->uv, *pt = points[idx[1]]->uv, *pr = points[idx[2]]->uv,
                *pb = points[idx[3]]->uv;
    const float width = std::fabs((pr[0] - pl[0]) * u[0] + (pr[1] - pl[1]) * u[1]);
    const float height = std::fabs((pt[0] - pb[0]) * w[0] + (pt[1] - pb[1]) * w[1]);
    const float area = width * height;
    if (area < minarea) {
      minarea = area;
      minangle = rotated;
    }
  }
  p_mem_free(angles);
  p_mem_free(points);

  // A quarter turn yields the same rectangle, so the smaller rotation is taken: 80 degrees becomes
  // -10.
  if (minangle > float(M_PI_4)) {
    minangle -= float(M_PI_2);
  }
  return minangle;
}

// A positive angle turns the chart counter-clockwise about the origin, which undoes the clockwise
// turn of the calipers.
void pchart_rotate_min_area(PChart *chart, float angle)
{
  const float s = std::sin(angle), c = std::cos(angle);
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    const float u = v->uv[0], w = v->uv[1];
    v->uv[0] = c * u - s * w;
    v->uv[1] = s * u + c * w;
  }
}
