/* Sketch gestures: a stroke drawn with the gesture tool is split into straight segments, its
 * crossings with the sketch's strokes and with itself are found in region coordinates, and the
 * first action of a fixed table whose condition holds is applied: cut, trim, flatten, delete,
 * merge, reverse or convert. */
#include "ED_armature.h"
#include "armature_intern.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_sketch.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include "screen_types.h"

#include <cmath>
#include <cstdlib>

namespace
{

// One crossing of a gesture segment with a stroke segment. before and after are the stroke points
// around it, gesture_index is the first point of the gesture segment, and lambda is the fraction
// of the way from before to after. For a crossing of the gesture with itself, stroke is the
// gesture, gesture_index is the later segment, and lambda stays 0.
struct SK_Intersection {
  SK_Intersection *next, *prev;
  SK_Stroke *stroke;
  int before, after;
  int gesture_index;
  float p[3];
  float lambda;
};

struct SK_Gesture {
  SK_Stroke *stk;
  SK_Stroke *segments;
  ListBase intersections;
  ListBase self_intersections;
  int nb_self_intersections;
  // The most crossings found on any single stroke, not the length of the list: a gesture crossing
  // one stroke twice and three others once has 2 here.
  int nb_intersections;
  int nb_segments;
};

constexpr float DEGREES = 180.0f / float(M_PI);

// Clearing z puts both strokes in one plane, so the strict line test sees crossings on screen
// whatever their depth.
void project_region(ARegion *region, const float co[3], float out[3])
{
  ED_view3d_project_float_region(region, co, out);
  out[2] = 0.0f;
}

SK_Intersection *new_intersection(ListBase *list)
{
  auto *isect = MEM_calloc_struct<SK_Intersection>("Intersection");
  if (isect) {
    QVI_list_push_back(list, isect);
  }
  return isect;
}

int self_intersections(ARegion *region, SK_Stroke *gesture, ListBase *list)
{
  int added = 0;
  for (int i = 0; i + 1 < gesture->point_count; i++) {
    float a1[3], a2[3];
    project_region(region, gesture->points[i].position, a1);
    project_region(region, gesture->points[i + 1].position, a2);
    // Neighbouring segments share a point, so the search starts two further on.
    for (int j = i + 2; j + 1 < gesture->point_count; j++) {
      float b1[3], b2[3], cross[3], lambda = 0.0f;
      project_region(region, gesture->points[j].position, b1);
      project_region(region, gesture->points[j + 1].position, b2);
      if (!QVI_v3_lines_intersect_strict(a1, a2, b1, b2, cross, &lambda)) {
        continue;
      }
      SK_Intersection *isect = new_intersection(list);
      if (!isect) {
        return added;
      }
      isect->stroke = gesture;
      isect->before = i;
      isect->after = i + 1;
      isect->gesture_index = j;
      float d[3];
      QVI_v3_sub(d, gesture->points[i + 1].position, gesture->points[i].position);
      QVI_v3_madd(isect->p, gesture->points[i].position, d, lambda);
      added++;
    }
  }
  return added;
}

// Orders crossings along their stroke, by segment and then by position within it. Crossings of
// different strokes compare equal, because the list is already built stroke by stroke and only the
// order inside each group needs settling. Without the lambda test, two crossings of one segment
// would stay in gesture order.
int compare_intersections(void *a, void *b)
{
  const auto *x = static_cast<const SK_Intersection *>(a);
  const auto *y = static_cast<const SK_Intersection *>(b);
  if (x->stroke != y->stroke) {
    return 0;
  }
  if (x->before != y->before) {
    return x->before < y->before ? -1 : 1;
  }
  if (x->lambda != y->lambda) {
    return x->lambda < y->lambda ? -1 : 1;
  }
  return 0;
}

// Tests each stroke segment against each gesture segment on screen, and leaves the list sorted so
// that for_pairs can take neighbouring entries as pairs.
int stroke_intersections(ARegion *region, View3D *v3d, SK_Sketch *sketch, SK_Stroke *gesture,
                         ListBase *list)
{
  int most = 0;
  for (auto *stk = static_cast<SK_Stroke *>(sketch->strokes.first); stk; stk = stk->next) {
    int count = 0;
    for (int i = 0; i + 1 < stk->point_count; i++) {
      float a1[3], a2[3];
      project_region(region, stk->points[i].position, a1);
      project_region(region, stk->points[i + 1].position, a2);
      for (int g = 0; g + 1 < gesture->point_count; g++) {
        float b1[3], b2[3], cross[3], lambda = 0.0f;
        project_region(region, gesture->points[g].position, b1);
        project_region(region, gesture->points[g + 1].position, b2);
        if (!QVI_v3_lines_intersect_strict(a1, a2, b1, b2, cross, &lambda)) {
          continue;
        }
        SK_Intersection *isect = new_intersection(list);
        if (!isect) {
          return most;
        }
        isect->stroke = stk;
        isect->before = i;
        isect->after = i + 1;
        isect->gesture_index = g;
        isect->lambda = lambda;
        const float mval[2] = {cross[0], cross[1]};
        float start[3], end[3], on_stroke[3], on_ray[3];
        // Finds the crossing in space as the point of the stroke nearest the view ray through the
        // screen crossing. A fraction measured on screen is not the same fraction in space under
        // perspective, so lambda serves only when no closest point can be found.
        ED_view3d_win_to_segment(region, v3d, mval, start, end);
        if (QVI_v3_lines_closest_points(stk->points[i].position, stk->points[i + 1].position,
                                        start, end, on_stroke, on_ray)) {
          QVI_v3_copy(isect->p, on_stroke);
        }
        else {
          float d[3];
          QVI_v3_sub(d, stk->points[i + 1].position, stk->points[i].position);
          QVI_v3_madd(isect->p, stk->points[i].position, d, lambda);
        }
        count++;
      }
    }
    most = std::max(most, count);
  }
  QVI_list_sort_insertion(list, compare_intersections);
  return most;
}

// Reduces the gesture to its corners: the first point, each point where the line from the last
// corner stops being straight, and the last point. An L-shaped gesture gives 3 points, so 2
// segments. The gesture must have at least two points.
void find_segments(SK_Stroke *gesture, SK_Stroke *segments)
{
  QKE_stroke_append_point(segments, &gesture->points[0]);
  SK_StrokeIterator iter;
  sk_iter_init(&iter, gesture, 0, gesture->point_count - 1);
  const float *v = segments->points[0].position;
  float origin[3];
  // A copy, since appending to segments may move its points.
  QVI_v3_copy(origin, v);
  int j = 0;
  for (int i = 1; i < gesture->point_count; i++) {
    float n[3];
    QVI_v3_sub(n, gesture->points[i].position, origin);
    if (ED_skgen_arc_correlation(&iter, j, i, origin, n) < 0.99f) {
      // The point before the failing one is the corner, and the next straight stretch is measured
      // from it.
      SK_Point pt = gesture->points[i - 1];
      pt.type = PT_EXACT;
      QKE_stroke_append_point(segments, &pt);
      QVI_v3_copy(origin, pt.position);
      j = i - 1;
    }
  }
  QKE_stroke_append_point(segments, &gesture->points[gesture->point_count - 1]);
}

// The turn at the corner, in degrees: 0 goes straight on, 90 is a square corner and 180 doubles
// back. It reads three segment points, so callers check for two segments first.
float segment_angle(const SK_Gesture *g)
{
  const float *p0 = g->segments->points[0].position, *p1 = g->segments->points[1].position,
              *p2 = g->segments->points[2].position;
  const float s1[2] = {p1[0] - p0[0], p1[1] - p0[1]}, s2[2] = {p2[0] - p1[0], p2[1] - p1[1]};
  return QVI_v2_angle(s1, s2) * DEGREES;
}

/* Calls visit(first, second) for each pair of crossings of one stroke; stops when it returns
 * true, and returns whether it did. */
template<typename Visit> bool for_pairs(SK_Gesture *g, Visit visit)
{
  for (auto *isect = static_cast<SK_Intersection *>(g->intersections.first); isect;) {
    SK_Intersection *next = isect->next;
    if (next && next->stroke == isect->stroke) {
      if (visit(isect, next)) {
        return true;
      }
      // Pairs do not overlap: after a pair the walk resumes behind it, and a crossing with no
      // partner on its stroke is passed over. The crossings are still read after visit returns, so
      // visit must not free them.
      isect = next->next;
    }
    else {
      isect = next;
    }
  }
  return false;
}

SK_Point exact_point_at(const SK_Intersection *isect)
{
  SK_Point pt = {};
  QVI_v3_copy(pt.position, isect->p);
  // The crossing has no normal of its own and borrows that of the point before it. Fields not set
  // here, size among them, stay zero.
  QVI_v3_copy(pt.normal, isect->stroke->points[isect->before].normal);
  pt.type = PT_EXACT;
  pt.mode = 1;
  return pt;
}

/* ---- The actions ---- */

int detect_cut(bContext *, SK_Gesture *g, SK_Sketch *)
{
  return g->nb_segments == 1 && g->nb_intersections == 1;
}

// Each inserted point shifts the indices behind it. That is harmless because detect_cut admits at
// most one crossing per stroke, so no later entry refers to a shifted index.
void apply_cut(bContext *, SK_Gesture *g, SK_Sketch *)
{
  for (auto *isect = static_cast<SK_Intersection *>(g->intersections.first); isect;
       isect = isect->next) {
    const SK_Point pt = exact_point_at(isect);
    QKE_stroke_insert_point(isect->stroke, &pt, isect->after);
  }
}

int detect_trim(bContext *, SK_Gesture *g, SK_Sketch *)
{
  if (g->nb_segments != 2 || g->nb_intersections != 1 || g->nb_self_intersections != 0) {
    return 0;
  }
  // Accepts corners within 30 degrees of square. Sharper turns, over 120 degrees, belong to the
  // delete gesture.
  const float angle = segment_angle(g);
  return angle > 60.0f && angle < 120.0f;
}

void apply_trim(bContext *, SK_Gesture *g, SK_Sketch *)
{
  float t[3];
  // The gesture's second leg, whose direction selects the end of the stroke to act on.
  QVI_v3_sub(t, g->segments->points[2].position, g->segments->points[1].position);
  for (auto *isect = static_cast<SK_Intersection *>(g->intersections.first); isect;
       isect = isect->next) {
    SK_Stroke *stk = isect->stroke;
    const SK_Point pt = exact_point_at(isect);
    float d[3];
    QVI_v3_sub(d, stk->points[isect->after].position, stk->points[isect->before].position);
    // If the stroke runs the same way as the second leg, the range handed on goes from its start
    // to the crossing, otherwise from the crossing to its end. For a crossing between points 4 and
    // 5 that is 0 to 5 with point 5 replaced, or 4 to the last with point 4 replaced. Replacing
    // instead of inserting keeps these indices valid.
    if (QVI_v3_dot(d, t) > 0.0f) {
      QKE_stroke_replace_point(stk, &pt, isect->after);
      QKE_stroke_trim(stk, 0, isect->after);
    }
    else {
      QKE_stroke_replace_point(stk, &pt, isect->before);
      QKE_stroke_trim(stk, isect->before, stk->point_count - 1);
    }
  }
}

// Asks for a gesture that loops over itself after crossing the stroke: the second crossing along
// the stroke must lie on an earlier gesture segment than the one closing the loop. Only the first
// pair is examined, as the visitor stops there.
int detect_command(bContext *, SK_Gesture *g, SK_Sketch *)
{
  if (g->nb_segments <= 2 || g->nb_intersections != 2 || g->nb_self_intersections != 1) {
    return 0;
  }
  auto *self = static_cast<SK_Intersection *>(g->self_intersections.first);
  bool found = false;
  for_pairs(g, [&](SK_Intersection *, SK_Intersection *second) {
    found = second->gesture_index < self->gesture_index;
    return true;
  });
  return found;
}

void apply_command(bContext *, SK_Gesture *g, SK_Sketch *)
{
  for_pairs(g, [](SK_Intersection *first, SK_Intersection *second) {
    QKE_stroke_flatten(first->stroke, first->before, second->after);
    return false;
  });
}

int detect_delete(bContext *, SK_Gesture *g, SK_Sketch *)
{
  // The angle comes last because it is only defined once two segments are known. Over 120 degrees
  // means the gesture goes out and back across the same stroke.
  return g->nb_segments == 2 && g->nb_intersections == 2 && segment_angle(g) > 120.0f;
}

void apply_delete(bContext *, SK_Gesture *g, SK_Sketch *sketch)
{
  for_pairs(g, [sketch](SK_Intersection *first, SK_Intersection *) {
    // Cleared before the stroke is removed, so the sketch does not keep a pointer to a stroke it
    // no longer has. With at most two crossings per stroke, no stroke comes up in a second pair.
    if (sketch->active_stroke == first->stroke) {
      sketch->active_stroke = nullptr;
    }
    QKE_sketch_remove_stroke(sketch, first->stroke);
    return false;
  });
}

int detect_merge(bContext *C, SK_Gesture *g, SK_Sketch *)
{
  if (g->nb_segments <= 2 || g->nb_intersections != 2) {
    return 0;
  }
  ARegion *region = CTX_get_region(C);
  short first[2], last[2];
  ED_view3d_project_short_unclipped(region, g->stk->points[0].position, first);
  ED_view3d_project_short_unclipped(region, g->stk->points[g->stk->point_count - 1].position,
                                    last);
  // The gesture must roughly close: its ends may lie up to 20 pixels apart on either axis.
  if (std::max(std::abs(first[0] - last[0]), std::abs(first[1] - last[1])) > 20) {
    return 0;
  }
  return for_pairs(g, [](SK_Intersection *a, SK_Intersection *b) {
    // The range holds only points between the two crossings. Crossings on segments 2-3 and 6-7
    // give points 3 to 6, while two on the same segment give start above end, hence no points and
    // no match.
    const int start = std::min(a->after, b->after), end = std::max(a->before, b->before);
    for (int i = start; i <= end; i++) {
      if (a->stroke->points[i].type == PT_EXACT) {
        return true;
      }
    }
    return false;
  });
}

void apply_merge(bContext *, SK_Gesture *g, SK_Sketch *)
{
  for_pairs(g, [](SK_Intersection *a, SK_Intersection *b) {
    const int start = std::min(a->after, b->after), end = std::max(a->before, b->before);
    for (int i = start; i <= end; i++) {
      if (a->stroke->points[i].type == PT_EXACT) {
        // Conversion starts and ends bones at exact points only, so a point made continuous no
        // longer divides the stroke into two runs.
        a->stroke->points[i].type = PT_CONTINUOUS;
      }
    }
    return false;
  });
}

int detect_reverse(bContext *, SK_Gesture *g, SK_Sketch *)
{
  if (g->nb_segments <= 2 || g->nb_intersections != 2 || g->nb_self_intersections != 0) {
    return 0;
  }
  const float *head = g->stk->points[0].position;
  const float *tail = g->stk->points[g->stk->point_count - 1].position;
  return for_pairs(g, [&](SK_Intersection *a, SK_Intersection *b) {
    // Pairs are sorted along the stroke, so the order in which the gesture met them has to be
    // recovered from gesture_index.
    SK_Intersection *early = a->gesture_index < b->gesture_index ? a : b;
    SK_Intersection *late = early == a ? b : a;
    const float start[2] = {early->p[0] - head[0], early->p[1] - head[1]};
    const float end[2] = {tail[0] - late->p[0], tail[1] - late->p[1]};
    // Compares the way into the first crossing with the way out of the last. Entering towards +x
    // and leaving towards -x gives 180 degrees, a gesture that turned back.
    return QVI_v2_angle(start, end) * DEGREES > 120.0f;
  });
}

void apply_reverse(bContext *, SK_Gesture *g, SK_Sketch *)
{
  for_pairs(g, [](SK_Intersection *a, SK_Intersection *) {
    QKE_stroke_reverse(a->stroke);
    return false;
  });
}

int detect_convert(bContext *, SK_Gesture *g, SK_Sketch *)
{
  // Crossings with the sketch play no part here, since the action works on the selected strokes
  // and not on the crossed ones.
  return g->nb_segments == 3 && g->nb_self_intersections == 1;
}

void apply_convert(bContext *C, SK_Gesture *, SK_Sketch *sketch)
{
  ED_sketch_convert_selected(C, sketch);
}

struct GestureAction {
  char name[64];
  int (*detect)(bContext *C, SK_Gesture *g, SK_Sketch *sketch);
  void (*apply)(bContext *C, SK_Gesture *g, SK_Sketch *sketch);
};

// Order matters, as the first match wins. A gesture of three segments with one self-crossing can
// satisfy Command, Merge and Convert alike, and Convert is reached only when the others decline.
// The entry with a null detect ends the table.
const GestureAction actions[] = {
    {"Cut", detect_cut, apply_cut},
    {"Trim", detect_trim, apply_trim},
    {"Command", detect_command, apply_command},
    {"Delete", detect_delete, apply_delete},
    {"Merge", detect_merge, apply_merge},
    {"Reverse", detect_reverse, apply_reverse},
    {"Convert", detect_convert, apply_convert},
    {"", nullptr, nullptr},
};

} // namespace

// Gathers the crossings and segments first, as the detectors read only these results, then applies
// at most one action. The returned name points into the static table and must not be freed; null
// means that nothing matched or the gesture could not be examined. The gesture itself stays with
// the caller.
const char *ED_sketch_gesture_apply(bContext *C, SK_Sketch *sketch, SK_Stroke *gesture)
{
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!region || !v3d || gesture->point_count < 2) {
    return nullptr;
  }
  SK_Gesture g = {};
  g.stk = gesture;
  g.segments = QKE_stroke_create();
  if (!g.segments) {
    return nullptr;
  }
  g.nb_self_intersections = self_intersections(region, gesture, &g.self_intersections);
  g.nb_intersections = stroke_intersections(region, v3d, sketch, gesture, &g.intersections);
  find_segments(gesture, g.segments);
  g.nb_segments = g.segments->point_count - 1;
  const char *applied = nullptr;
  for (const GestureAction *action = actions; action->detect; action++) {
    if (action->detect(C, &g, sketch)) {
      action->apply(C, &g, sketch);
      applied = action->name;
      // Stopping here is required: an action may insert, trim or remove points and strokes, after
      // which the recorded indices and pointers no longer hold for another detector.
      break;
    }
  }
  QKE_stroke_free(g.segments);
  QVI_list_free_links(&g.intersections);
  QVI_list_free_links(&g.self_intersections);
  return applied;
}
