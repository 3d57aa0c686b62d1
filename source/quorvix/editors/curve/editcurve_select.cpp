/* Selection in curve and surface edit mode: all, invert, random, end points, next and previous,
 * more and less, linked, a surface row, every nth point, hide and reveal and the click
 * selection of the 3D view. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_rand.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "view3d_text_cache.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace
{

/* Only compared with the active point, never read through: the point may be gone. */
const void *row_last = nullptr;
// Which way curve_select_row runs: 0 takes the points sharing the active point's u index, 1 those
// sharing its v index. The value outlives a call, and curve_select_row_forget leaves it as it is.
int row_direction = 0;

Curve *curve_of(Object *obedit)
{
  return static_cast<Curve *>(obedit->data);
}

ListBase *edit_list(Object *obedit)
{
  return ED_curve_edit_list(obedit);
}

// Reads the point array without a check, so i must lie below point_count for the same spline.
bool point_hidden(const Nurb *nu, int i)
{
  return nu->type == CU_BEZIER ? nu->bezt[i].hide != 0 : nu->bp[i].hide != 0;
}

/* Centre flag for Bezier points, f1 for the others. */
bool point_selected(const Nurb *nu, int i)
{
  return nu->type == CU_BEZIER ? (nu->bezt[i].f2 & BEZT_SELECT) != 0 : curve_bp_selected(nu->bp[i]);
}

void point_select_set(Nurb *nu, int i, bool select)
{
  if (nu->type == CU_BEZIER) {
    curve_bezt_select_set(nu->bezt[i], select);
  }
  else {
    curve_bp_select_set(nu->bp[i], select);
  }
}

// Gives 0 when the array for the spline's type is missing, so loops bounded by it never touch a
// null array.
int point_count(const Nurb *nu)
{
  if (nu->type == CU_BEZIER) {
    return nu->bezt ? nu->pntsu : 0;
  }
  return nu->bp ? curve_bp_total(nu) : 0;
}

void select_changed(bContext *C, Object *obedit)
{
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
}

} // namespace

const void *curve_select_row_last(void)
{
  return row_last;
}

int curve_select_row_direction(void)
{
  return row_direction;
}

void curve_select_row_forget(void)
{
  row_last = nullptr;
}

// Walks each spline in index order, or backwards for direction -1, and passes the state of a
// visible point on to its neighbour. When selecting, only a selected point passes it on; when
// deselecting, every visible point does. Splines do not affect each other, and the ends do not
// wrap around.
void curve_select_adjacent(ListBase *editnurb, int direction, int continuous, int select)
{
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    const int n = point_count(nu);
    bool just_changed = false;
    // Stops one short of the end because each step writes to the neighbour. With 4 points and
    // direction -1, i runs 3, 2, 1 and next runs 2, 1, 0.
    for (int k = 0; k < n - 1; k++) {
      const int i = direction > 0 ? k : n - 1 - k;
      const int next = i + direction;
      if (just_changed || point_hidden(nu, i) || (select && !point_selected(nu, i))) {
        just_changed = false;
        continue;
      }
      if (!point_hidden(nu, next) && (!select || !point_selected(nu, next))) {
        point_select_set(nu, next, select != 0);
        // Without continuous, the point just changed is skipped as a source on the next step. With
        // only point 0 of 4 selected, point 1 is added and the walk ends there; without the skip,
        // the selection would run on to point 3.
        if (!continuous) {
          just_changed = true;
        }
      }
    }
  }
}

// The adjacent pass only writes to neighbours and so never reaches the first point of a spline;
// that one is set here, and the continuous pass carries the state on. The active point is dropped
// in both directions.
static void select_all_walk(Object *obedit, bool select)
{
  ListBase *editnurb = edit_list(obedit);
  curve_of(obedit)->lastsel = nullptr;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (point_count(nu) && !point_hidden(nu, 0)) {
      point_select_set(nu, 0, select);
    }
  }
  curve_select_adjacent(editnurb, 1, 1, select);
}

void ED_curve_select_all(Object *obedit)
{
  if (edit_list(obedit)) {
    select_all_walk(obedit, true);
  }
}

void ED_curve_deselect_all(Object *obedit)
{
  if (edit_list(obedit)) {
    select_all_walk(obedit, false);
  }
}

// When swap is set, the end point is toggled and the select argument is not read. Hidden end
// points are left alone rather than replaced by the nearest visible one.
void curve_select_end_points(Object *obedit, int first, int swap, int select)
{
  curve_of(obedit)->lastsel = nullptr;
  for (Nurb *nu = static_cast<Nurb *>(edit_list(obedit)->first); nu; nu = nu->next) {
    const int n = point_count(nu);
    if (!n) {
      continue;
    }
    const int i = first ? 0 : (nu->type == CU_BEZIER ? nu->pntsu - 1 : n - 1);
    if (point_hidden(nu, i)) {
      continue;
    }
    if (swap) {
      if (nu->type == CU_BEZIER) {
        curve_bezt_select_set(nu->bezt[i], !(nu->bezt[i].f2 & BEZT_SELECT));
      }
      else {
        nu->bp[i].f1 ^= 1;
      }
    }
    else {
      point_select_set(nu, i, select != 0);
    }
  }
}

void curve_select_swap(Object *obedit)
{
  Curve *cu = curve_of(obedit);
  cu->lastsel = nullptr;
  const bool handles_hidden = (cu->drawflag & 1) != 0;
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    for (int i = 0; i < point_count(nu); i++) {
      if (point_hidden(nu, i)) {
        continue;
      }
      if (nu->type == CU_BEZIER) {
        BezTriple &b = nu->bezt[i];
        b.f2 ^= BEZT_SELECT;
        // While handles are not displayed, their flags stay as they are and only the centre is
        // inverted, so the user does not change a state that is out of sight.
        if (!handles_hidden) {
          b.f1 ^= BEZT_SELECT;
          b.f3 ^= BEZT_SELECT;
        }
      }
      else {
        nu->bp[i].f1 ^= 1;
      }
    }
  }
}

namespace
{

bool bp_visible_unselected(const BPoint &bp)
{
  return !bp.hide && !curve_bp_selected(bp);
}

// Grows the selection by one step to the four grid neighbours, editing the flags in place during a
// single scan. Points selected by the scan must not grow in turn: those at i - 1 and i - n are
// already behind it, the other two need the measures below. With rows of 3 and only point 4
// selected in a 3 by 3 grid, the result is 1, 3, 4, 5 and 7.
void surface_select_more(Nurb *nu)
{
  const int n = nu->pntsu, total = curve_bp_total(nu);
  std::vector<char> marked(size_t(total), 0);
  for (int i = 0; i < total; i++) {
    BPoint *bp = nu->bp;
    if (bp[i].hide || !curve_bp_selected(bp[i]) || marked[size_t(i)]) {
      continue;
    }
    // The modulo test keeps growth inside a row: with rows of 3, point 3 has no left neighbour
    // although index 2 exists.
    if (i % n != 0 && bp_visible_unselected(bp[i - 1])) {
      curve_bp_select_set(bp[i - 1], true);
    }
    if (i + n < total && bp_visible_unselected(bp[i + n])) {
      curve_bp_select_set(bp[i + n], true);
      // The scan reaches this point a row later, when its flag would look like original selection;
      // the mark tells the two apart.
      marked[size_t(i + n)] = 1;
    }
    if (i >= n && bp_visible_unselected(bp[i - n])) {
      curve_bp_select_set(bp[i - n], true);
    }
    if (i % n != n - 1 && bp_visible_unselected(bp[i + 1])) {
      curve_bp_select_set(bp[i + 1], true);
      // Steps over the right neighbour, which was selected just now and would otherwise spread on
      // the very next turn.
      i++;
    }
  }
}

// Keeps a point only if all four grid neighbours were selected and visible before the scan. A
// missing neighbour at the border counts as selected, so a fully selected surface without hidden
// points stays as it is. In a 3 by 3 grid with all but point 8 selected, points 5 and 7 are
// dropped.
void surface_select_less(Nurb *nu)
{
  const int n = nu->pntsu, total = curve_bp_total(nu);
  std::vector<char> marked(size_t(total), 0);
  BPoint *bp = nu->bp;
  // A marked point was selected when the scan began and still counts as such. Only the left and
  // previous-row neighbours can be marked, since the scan has not reached the other two.
  auto counts = [&](int j, bool may_be_marked) {
    return (bp[j].hide == 0 && curve_bp_selected(bp[j])) || (may_be_marked && marked[size_t(j)]);
  };
  for (int i = 0; i < total; i++) {
    if (bp[i].hide || !curve_bp_selected(bp[i])) {
      continue;
    }
    int sel = 0;
    // The border test comes first so that counts is not called with an index outside the grid.
    sel += (i % n == 0) || counts(i - 1, true);
    sel += (i % n == n - 1) || counts(i + 1, false);
    sel += (i < n) || counts(i - n, true);
    sel += (i + n >= total) || counts(i + n, false);
    if (sel < 4) {
      curve_bp_select_set(bp[i], false);
      marked[size_t(i)] = 1;
    }
  }
}

// Trims the ends of selected runs along the point order, where a missing neighbour at either end
// of the spline counts as selected. Of five points with 1, 2 and 3 selected, only 2 remains.
void curve_spline_select_less(Nurb *nu)
{
  bool just_deselected = false;
  if (nu->type == CU_BEZIER) {
    for (int i = 0; nu->bezt && i < nu->pntsu; i++) {
      BezTriple &b = nu->bezt[i];
      if (b.hide || !(b.f2 & BEZT_SELECT)) {
        just_deselected = false;
        continue;
      }
      int sel = 0;
      if (i == 0) {
        sel++;
      }
      else if (just_deselected ||
               (!nu->bezt[i - 1].hide && (nu->bezt[i - 1].f2 & BEZT_SELECT))) {
        // A previous point that this pass has just deselected still counts as a selected
        // neighbour; otherwise the loss would run along the whole selection.
        sel++;
      }
      if (i == nu->pntsu - 1) {
        sel++;
      }
      else if (!nu->bezt[i + 1].hide && (nu->bezt[i + 1].f2 & BEZT_SELECT)) {
        sel++;
      }
      if (sel != 2) {
        curve_bezt_select_set(b, false);
        just_deselected = true;
      }
      else {
        just_deselected = false;
      }
    }
    return;
  }
  const int total = nu->bp ? curve_bp_total(nu) : 0;
  for (int i = 0; i < total; i++) {
    BPoint &bp = nu->bp[i];
    if (bp.hide || !curve_bp_selected(bp)) {
      just_deselected = false;
      continue;
    }
    if (just_deselected) {
      just_deselected = false;
      continue;
    }
    int sel = 0;
    sel += i == 0 || (!nu->bp[i - 1].hide && curve_bp_selected(nu->bp[i - 1]));
    sel += i == total - 1 || (!nu->bp[i + 1].hide && curve_bp_selected(nu->bp[i + 1]));
    if (sel != 2) {
      curve_bp_select_set(bp, false);
      just_deselected = true;
    }
  }
}

} // namespace

void curve_select_more(Object *obedit)
{
  ListBase *editnurb = edit_list(obedit);
  if (obedit->type == OB_SURFACE) {
    for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
      if (nu->bp) {
        surface_select_more(nu);
      }
    }
    return;
  }
  // The forward pass adds the point after each run and the backward pass the one before it. Both
  // run without continuous, so point 2 alone grows to 1, 2 and 3 and no further.
  curve_select_adjacent(editnurb, 1, 0, 1);
  curve_select_adjacent(editnurb, -1, 0, 1);
}

void curve_select_less(Object *obedit)
{
  ListBase *editnurb = edit_list(obedit);
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (obedit->type == OB_SURFACE && nu->bp) {
      surface_select_less(nu);
    }
    else {
      curve_spline_select_less(nu);
    }
  }
}

// Only adds to the selection; clearing it first is up to the caller. The percentage becomes a
// fraction, 25 giving 0.25, and each point is decided by its own draw.
void curve_random_select(Object *obedit, float percent)
{
  const float fraction = percent / 100.0f;
  QVI_rand_global_seed(unsigned(QVI_rand_global_int()));
  for (Nurb *nu = static_cast<Nurb *>(edit_list(obedit)->first); nu; nu = nu->next) {
    for (int i = 0; i < point_count(nu); i++) {
      // Drawn before the hidden test, so hidden points use up a number too and hiding one does not
      // shift the draws of those after it.
      const float draw = QVI_rand_global_float();
      if (!point_hidden(nu, i) && fraction > draw) {
        point_select_set(nu, i, true);
      }
    }
  }
}

// Selects the row or column of a surface through the active point, which must itself be selected.
// Running it again on the same point switches to the other direction. Returns 0 when there is no
// active point or no spline.
int curve_select_row(Object *obedit)
{
  Curve *cu = curve_of(obedit);
  ListBase *editnurb = cu->editnurb;
  if (!cu->lastsel || !editnurb->first) {
    return 0;
  }
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (!nu->bp) {
      continue;
    }
    for (int i = 0; i < curve_bp_total(nu); i++) {
      BPoint *bp = &nu->bp[i];
      if (bp != cu->lastsel || !curve_bp_selected(*bp)) {
        continue;
      }
      // A repeat on the same point flips the direction and clears every spline first, so the old
      // row does not stay beside the new one. The active point lies on both lines and is selected
      // again below.
      if (row_last == bp) {
        row_direction = 1 - row_direction;
        curve_select_flags_set(editnurb, 0);
      }
      row_last = bp;
      // With 4 points per row, point 6 has u 2 and v 1: direction 0 then takes points 2, 6, 10 and
      // so on, direction 1 takes 4 to 7.
      const int u = i % nu->pntsu, v = i / nu->pntsu;
      for (int k = 0; k < curve_bp_total(nu); k++) {
        BPoint &other = nu->bp[k];
        if (other.hide) {
          continue;
        }
        if ((row_direction == 0 && k % nu->pntsu == u) ||
            (row_direction == 1 && k / nu->pntsu == v)) {
          curve_bp_select_set(other, true);
        }
      }
      return 1;
    }
  }
  return 1;
}

// Thins the spline that holds the active point by deselecting the points whose distance from it is
// not a multiple of nth. It never selects anything, and the other splines are untouched. Without
// an active point in the list it reports an error and returns 0.
int curve_select_nth(Object *obedit, int nth, ReportList *reports)
{
  // Keeps the modulo below from dividing by zero; with 1 nothing is deselected.
  nth = nth < 1 ? 1 : nth;
  Curve *cu = curve_of(obedit);
  const char *active = static_cast<const char *>(cu->lastsel);
  Nurb *found = nullptr;
  int index = -1;
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu && active; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      const char *s = reinterpret_cast<const char *>(nu->bezt);
      // lastsel has no type of its own, so its owner is found by testing which spline's array
      // spans the address. The byte offset divided by the element size then gives the point index.
      if (s <= active && active < s + sizeof(BezTriple) * size_t(nu->pntsu)) {
        found = nu;
        index = int((active - s) / ptrdiff_t(sizeof(BezTriple)));
        break;
      }
    }
    else if (nu->bp) {
      const char *s = reinterpret_cast<const char *>(nu->bp);
      if (s <= active && active < s + sizeof(BPoint) * size_t(curve_bp_total(nu))) {
        found = nu;
        index = int((active - s) / ptrdiff_t(sizeof(BPoint)));
        break;
      }
    }
  }
  if (!found) {
    QKE_report_list_add(reports, RPT_ERROR,
                        obedit->type == OB_SURFACE ? "Surface hasn't got active point"
                                                   : "Curve hasn't got active point");
    return 0;
  }
  if (found->type == CU_BEZIER) {
    for (int i = 0; i < found->pntsu; i++) {
      // Counts both ways from the active point: with index 3 and nth 2, points 1, 3 and 5 keep
      // their state.
      if (std::abs(i - index) % nth) {
        curve_bezt_select_set(found->bezt[i], false);
      }
    }
    return 1;
  }
  const int n = found->pntsu, au = index % n, av = index / n;
  for (int i = 0; i < curve_bp_total(found); i++) {
    // Distance is the sum of the steps in u and v, so nth 2 leaves a checkerboard on a surface.
    // For a single row the v part is zero and this matches the Bezier case.
    const int d = std::abs(i % n - au) + std::abs(i / n - av);
    if (d % nth) {
      curve_bp_select_set(found->bp[i], false);
    }
  }
  return 1;
}

void curve_hide(Object *obedit, int unselected)
{
  Curve *cu = curve_of(obedit);
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    int hidden = 0;
    const int n = point_count(nu);
    for (int i = 0; i < n; i++) {
      if (nu->type == CU_BEZIER) {
        BezTriple &b = nu->bezt[i];
        // With unselected 0 this matches the selected points, with unselected 1 the others.
        // Matching points are deselected as they are hidden, so later edits of the selection do
        // not act on them unseen.
        if (curve_bezt_selected(cu, b) != (unselected != 0)) {
          curve_bezt_select_set(b, false);
          b.hide = 1;
        }
        hidden += b.hide != 0;
      }
      else {
        BPoint &bp = nu->bp[i];
        if (curve_bp_selected(bp) != (unselected != 0)) {
          curve_bp_select_set(bp, false);
          bp.hide = 1;
        }
        hidden += bp.hide != 0;
      }
    }
    // Points hidden earlier count as well, so hiding the last visible ones hides the spline too.
    // The test on n keeps an empty spline out, where 0 would equal 0.
    if (n && hidden == n) {
      nu->hide = 1;
    }
  }
}

// Points that were hidden come back selected, which shows the user what reappeared; those already
// visible keep their selection.
void curve_reveal(Object *obedit)
{
  for (Nurb *nu = static_cast<Nurb *>(edit_list(obedit)->first); nu; nu = nu->next) {
    nu->hide = 0;
    for (int i = 0; i < point_count(nu); i++) {
      if (nu->type == CU_BEZIER && nu->bezt[i].hide) {
        nu->bezt[i].hide = 0;
        curve_bezt_select_set(nu->bezt[i], true);
      }
      else if (nu->type != CU_BEZIER && nu->bp[i].hide) {
        nu->bp[i].hide = 0;
        curve_bp_select_set(nu->bp[i], true);
      }
    }
  }
}

/* ---- Nearest point and the click ---- */

namespace
{

// State of one search. A null nu means nothing was found; after a hit, exactly one of bezt and bp
// is set. For a Bezier point, part is 0 or 2 for the handles and 1 for the centre.
struct NearestData {
  short mouse[2];
  int prefer_selected;
  int best;
  Nurb *nu;
  BezTriple *bezt;
  BPoint *bp;
  int part;
};

// Called for each candidate with its screen position, and keeps the lowest score. The score is the
// horizontal plus vertical distance to the mouse, with penalties added; on a tie the earlier
// candidate stays.
void nearest_visit(void *user, Nurb *nu, BPoint *bp, BezTriple *bezt, int index, int x, int y)
{
  NearestData *d = static_cast<NearestData *>(user);
  int score = std::abs(x - d->mouse[0]) + std::abs(y - d->mouse[1]);
  int flag;
  if (bp) {
    flag = bp->f1 & 1;
  }
  else {
    flag = (index == 0 ? bezt->f1 : index == 1 ? bezt->f2 : bezt->f3) & BEZT_SELECT;
    // Makes a handle win over its centre when both are about equally close, since the centre would
    // otherwise cover a short handle.
    if (index == 1) {
      score += 3;
    }
  }
  // A candidate whose flag equals prefer_selected is pushed back, despite the field's name. With
  // the value 1, a selected surface point at distance 8 scores 13 and loses to an unselected one
  // at 12, so repeated clicks can reach overlapping points.
  if (flag == d->prefer_selected) {
    score += 5;
  }
  if (score < d->best) {
    d->best = score;
    d->nu = nu;
    d->bp = bp;
    d->bezt = bp ? nullptr : bezt;
    d->part = bp ? 0 : index;
  }
}

// Resets the result before anything can fail, so nu is null on every miss. The starting score of
// 100 is also the reach: a candidate must score below it, penalties included.
bool nearest_point_find(ViewContext3D *vc, int prefer_selected, const short mouse[2],
                        NearestData *r)
{
  *r = NearestData{{mouse[0], mouse[1]}, prefer_selected, 100, nullptr, nullptr, nullptr, 0};
  if (!vc->region || !vc->region->regiondata || !vc->edit_object) {
    return false;
  }
  // The matrices are set before the visit because the visitor compares screen positions with the
  // mouse.
  ED_view3d_object_matrices_set(vc->edit_object,
                                static_cast<RegionView3D *>(vc->region->regiondata));
  view3d_nurbs_foreach_screen_vert(vc, nearest_visit, r);
  return r->nu != nullptr;
}

} // namespace

// Applies a click to the selection and keeps lastsel and actnu in step. Plain clicks replace the
// selection, extend toggles the part that was hit. Exactly one of bp and bezt is used, and nu must
// be the spline that owns it.
void curve_select_hit(Object *obedit, Nurb *nu, BezTriple *bezt, BPoint *bp, int part,
                      int extend)
{
  Curve *cu = curve_of(obedit);
  if (!extend) {
    curve_select_flags_set(cu->editnurb, 0);
    if (bp) {
      curve_bp_select_set(*bp, true);
      cu->lastsel = bp;
    }
    else if (part == 1) {
      curve_bezt_select_set(*bezt, true);
      cu->lastsel = bezt;
    }
    else {
      (part == 0 ? bezt->f1 : bezt->f3) |= BEZT_SELECT;
      // A lone handle does not make its point active, so the previous active point, just
      // deselected, is dropped.
      cu->lastsel = nullptr;
    }
  }
  else if (bp) {
    if (curve_bp_selected(*bp)) {
      curve_bp_select_set(*bp, false);
      // Toggling off the active point clears lastsel; toggling off another point keeps the active
      // one.
      if (cu->lastsel == bp) {
        cu->lastsel = nullptr;
      }
    }
    else {
      curve_bp_select_set(*bp, true);
      cu->lastsel = bp;
    }
  }
  else if (part == 1) {
    if (bezt->f2 & BEZT_SELECT) {
      curve_bezt_select_set(*bezt, false);
      if (cu->lastsel == bezt) {
        cu->lastsel = nullptr;
      }
    }
    else {
      curve_bezt_select_set(*bezt, true);
      cu->lastsel = bezt;
    }
  }
  else {
    (part == 0 ? bezt->f1 : bezt->f3) ^= BEZT_SELECT;
  }
  // The active spline is stored as a position in the list, so it is looked up again from the
  // spline that was hit.
  const int index = QVI_list_index_of(cu->editnurb, nu);
  if (index != cu->actnu) {
    cu->actnu = index;
  }
}

// Returns 0 and leaves the selection as it was when no point is near enough, so even a plain click
// on empty space does not deselect.
int ED_curve_mouse_select(bContext *C, const short mouse[2], int extend)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return 0;
  }
  view3d_operator_needs_opengl(C);
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  NearestData hit;
  if (!nearest_point_find(&vc, 1, mouse, &hit)) {
    return 0;
  }
  curve_select_hit(obedit, hit.nu, hit.bezt, hit.bp, hit.part, extend);
  select_changed(C, obedit);
  return 1;
}

/* ---- Operators ---- */

namespace
{

/* Runs fn on the edit object and sends the selection notifier. */
template <typename Fn> int with_edit(bContext *C, Fn fn)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  fn(obedit);
  select_changed(C, obedit);
  return OPERATOR_FINISHED;
}

// Decides what the toggle action does. Hidden points are ignored, so a selection the user cannot
// see does not turn the toggle into a deselect.
bool any_visible_selected(Object *obedit)
{
  for (Nurb *nu = static_cast<Nurb *>(edit_list(obedit)->first); nu; nu = nu->next) {
    for (int i = 0; i < point_count(nu); i++) {
      if (point_hidden(nu, i)) {
        continue;
      }
      if (nu->type == CU_BEZIER ? curve_bezt_any_selected(nu->bezt[i])
                                : curve_bp_selected(nu->bp[i])) {
        return true;
      }
    }
  }
  return false;
}

int select_all_exec(bContext *C, wmOperator *op)
{
  int action = RNA_enum_get(op->ptr, "action");
  return with_edit(C, [&](Object *obedit) {
    if (action == 0) {
      // Toggle is resolved into one of the other actions: deselect when something visible is
      // selected, otherwise select. Only the local copy changes, so the operator's own property
      // still says toggle.
      action = any_visible_selected(obedit) ? 2 : 1;
    }
    if (action == 1) {
      ED_curve_select_all(obedit);
    }
    else if (action == 2) {
      ED_curve_deselect_all(obedit);
    }
    else if (action == 3) {
      curve_select_swap(obedit);
    }
  });
}

int select_random_exec(bContext *C, wmOperator *op)
{
  const float percent = RNA_float_get(op->ptr, "percent");
  const int extend = RNA_boolean_get(op->ptr, "extend");
  return with_edit(C, [&](Object *obedit) {
    if (!extend) {
      ED_curve_deselect_all(obedit);
    }
    curve_random_select(obedit, percent);
  });
}

// Treats all visible points of the spline under the stored location as linked. It reads the
// position from the operator's property rather than an event, so it can run without one. A miss
// changes nothing but still finishes.
int select_linked_exec(bContext *C, wmOperator *op)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit || !CTX_get_view3d_region_data(C)) {
    return OPERATOR_CANCELLED;
  }
  int location[2];
  RNA_int_get_array(op->ptr, "location", location);
  const short mouse[2] = {short(location[0]), short(location[1])};
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  NearestData hit;
  if (nearest_point_find(&vc, 1, mouse, &hit)) {
    const bool select = !RNA_boolean_get(op->ptr, "deselect");
    for (int i = 0; i < point_count(hit.nu); i++) {
      if (!point_hidden(hit.nu, i)) {
        point_select_set(hit.nu, i, select);
      }
    }
  }
  select_changed(C, obedit);
  return OPERATOR_FINISHED;
}

// Stores the mouse position in the property first, because the exec function reads it from there.
int select_linked_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  const int location[2] = {event->region_x, event->region_y};
  RNA_int_set_array(op->ptr, "location", location);
  return select_linked_exec(C, op);
}

int select_row_exec(bContext *C, wmOperator *)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit || !curve_select_row(obedit)) {
    return OPERATOR_CANCELLED;
  }
  select_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int select_nth_exec(bContext *C, wmOperator *op)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit || !curve_select_nth(obedit, RNA_int_get(op->ptr, "nth"), op->reports)) {
    return OPERATOR_CANCELLED;
  }
  select_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int hide_exec(bContext *C, wmOperator *op)
{
  const int unselected = RNA_boolean_get(op->ptr, "unselected");
  return with_edit(C, [&](Object *obedit) {
    curve_hide(obedit, unselected);
    // Hiding changes more than selection, so the data is tagged here in addition to the notifier
    // that with_edit sends.
    DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), 2);
  });
}

int reveal_exec(bContext *C, wmOperator *)
{
  return with_edit(C, [&](Object *obedit) {
    curve_reveal(obedit);
    DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), 2);
  });
}

// select_all_exec compares these values as plain numbers, so the two must change together. The
// entry with the null identifier ends the table.
const EnumPropertyItem select_actions[] = {
    {0, "TOGGLE", 0, "Toggle", "Toggle selection for all elements"},
    {1, "SELECT", 0, "Select", "Select all elements"},
    {2, "DESELECT", 0, "Deselect", "Deselect all elements"},
    {3, "INVERT", 0, "Invert", "Invert selection of all elements"},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void CURVE_OT_select_all(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select or Deselect All", "CURVE_OT_select_all", curve_poll_surfcurve, select_all_exec);
  RNA_def_enum(ot->props_struct, "action", select_actions, 0, "Action",
               "Selection action to execute");
}

void CURVE_OT_select_inverse(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Inverse", "CURVE_OT_select_inverse", curve_poll_surfcurve,
            [](bContext *C, wmOperator *) { return with_edit(C, curve_select_swap); });
}

void CURVE_OT_select_random(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Random", "CURVE_OT_select_random", curve_poll_surfcurve, select_random_exec);
  RNA_def_float_percentage_prop(ot->props_struct, "percent", 50.0f, 0.0f, 100.0f, "Percent",
                                "Percentage of elements to select randomly.", 0.0f, 100.0f);
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Selection",
                       "Extend selection instead of deselecting everything first.");
}

void CURVE_OT_de_select_first(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select or Deselect First", "CURVE_OT_de_select_first", curve_poll_curve,
            [](bContext *C, wmOperator *) {
              // Swap is on, so running the operator twice restores the end points and the last
              // argument has no effect.
              return with_edit(C, [](Object *ob) { curve_select_end_points(ob, 1, 1, 1); });
            });
}

void CURVE_OT_de_select_last(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select or Deselect Last", "CURVE_OT_de_select_last", curve_poll_curve,
            [](bContext *C, wmOperator *) {
              return with_edit(C, [](Object *ob) { curve_select_end_points(ob, 0, 1, 1); });
            });
}

void CURVE_OT_select_next(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Next", "CURVE_OT_select_next", curve_poll_curve, [](bContext *C, wmOperator *) {
    // A single step forward in point order. The order ignores the rows of a surface, which is why
    // the curve poll is used here.
    return with_edit(C, [](Object *ob) { curve_select_adjacent(edit_list(ob), 1, 0, 1); });
  });
}

void CURVE_OT_select_previous(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Previous", "CURVE_OT_select_previous", curve_poll_curve,
            [](bContext *C, wmOperator *) {
              return with_edit(C,
                               [](Object *ob) { curve_select_adjacent(edit_list(ob), -1, 0, 1); });
            });
}

void CURVE_OT_select_more(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select More", "CURVE_OT_select_more", curve_poll_surfcurve,
            [](bContext *C, wmOperator *) { return with_edit(C, curve_select_more); });
}

void CURVE_OT_select_less(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Less", "CURVE_OT_select_less", curve_poll_surfcurve,
            [](bContext *C, wmOperator *) { return with_edit(C, curve_select_less); });
}

void CURVE_OT_select_linked(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Linked", "CURVE_OT_select_linked", curve_poll_surfcurve, select_linked_exec);
  ot->on_invoke = select_linked_invoke;
  RNA_def_boolean_prop(ot->props_struct, "deselect", 0, "Deselect",
                       "Deselect linked control points rather than selecting them.");
  RNA_def_int_xyz_prop(ot->props_struct, "location", 2, nullptr, 0, INT_MAX, "Location", "", 0,
                       16384);
}

void CURVE_OT_select_row(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Control Point Row", "CURVE_OT_select_row", curve_poll_surface, select_row_exec);
}

void CURVE_OT_select_nth(wmOperatorType *ot)
{
  curve_operator_define(ot, "Select Nth", "CURVE_OT_select_nth", curve_poll_surfcurve, select_nth_exec);
  ot->tip = "";
  // Starts at 2 because a step of 1 would leave every point as it is.
  RNA_def_int_prop(ot->props_struct, "nth", 2, 2, 100, "Nth Selection", "", 2, 100);
}

void CURVE_OT_hide(wmOperatorType *ot)
{
  curve_operator_define(ot, "Hide Selected", "CURVE_OT_hide", curve_poll_surfcurve, hide_exec);
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "Hide unselected rather than selected.");
}

void CURVE_OT_reveal(wmOperatorType *ot)
{
  curve_operator_define(ot, "Reveal Hidden", "CURVE_OT_reveal", curve_poll_surfcurve, reveal_exec);
}
