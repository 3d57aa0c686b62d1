/* Stroke conversion: a sketched stroke becomes chains of connected edit bones, one chain per run
 * between exact points, cut inside a run by a fixed count, a fixed length or where the run stops
 * being straight. */
#include "ED_armature.h"
#include "MEM_guardedalloc.h"
#include "armature_intern.h"

#include "QKE_context.h"
#include "QKE_sketch.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int BONE_SELECT_ALL_PARTS = 0x1 | 0x2 | 0x4;
constexpr int SK_CONVERT_CUT_FIXED = 0, SK_CONVERT_CUT_LENGTH = 1, SK_CONVERT_CUT_ADAPTATIVE = 2;
constexpr int SK_CONVERT_RETARGET = 3;
// Turns a sketch point's size into a bone end radius; a size of 2.0 gives 2.4. Points whose size
// is not above zero leave the bone's radius as it was created.
constexpr float RADIUS_FROM_SIZE = 1.2f;

/* The fixed method's walk over one run, kept between its calls. */
struct FixedRunState {
  // Zero means no run is in progress, so the next call measures the run afresh. It is set back to
  // zero when the run ends with -1.
  float length = 0.0f;
  float walked = 0.0f;
  unsigned char cuts = 0;
};
FixedRunState fixed_state;

/* The template rig kept between conversions, and the object it was made from. */
RigGraph *template_rig = nullptr;
Object *template_rig_ob = nullptr;

// Needs head and tail already in object space, because the bone's axis is taken from them. tmat is
// the transpose of the object matrix's 3x3 part, which is the matrix that carries normals from
// world to object space even under uneven scale. A missing or zero normal leaves the roll
// untouched.
void roll_from_normal(EditBone *bone, const float tmat[3][3], const float *normal)
{
  if (!normal || QVI_v3_len_sq(normal) == 0.0f) {
    return;
  }
  float n[3], axis[3], along[3];
  QVI_m3_transform_v3_to(n, tmat, normal);
  QVI_v3_sub(axis, bone->tail, bone->head);
  const float axis_sq = QVI_v3_len_sq(axis);
  // Removes the part of the normal that lies along the bone, since only the perpendicular part can
  // define a roll. A zero-length bone has no axis to remove and would divide by zero here.
  if (axis_sq > 0.0f) {
    QVI_v3_scale(along, axis, QVI_v3_dot(n, axis) / axis_sq);
    QVI_v3_sub(n, n, along);
  }
  if (QVI_v3_len_sq(n) > 1e-35f) {
    QVI_v3_normalize(n);
  }
  else {
    QVI_v3_zero(n);
  }
  bone->roll = ED_armature_editbone_roll_to_vector(bone, n);
}

EditBone *new_bone(bArmature *arm)
{
  return ED_armature_editbone_add(arm, "Bone");
}

} // namespace

// Sets up a walk from point start to point end in either direction. length counts only the points
// strictly between the two, so start 2 and end 6 give length 3.
void sk_iter_init(SK_StrokeIterator *iter, SK_Stroke *stroke, int start, int end)
{
  iter->stroke = stroke;
  iter->start = start;
  iter->end = end;
  iter->stride = start < end ? 1 : -1;
  iter->length = std::abs(end - start) - 1;
  iter->index = -1;
}

// k is counted from the start of the run, not in stroke indices: 0 is the run's first point and
// length + 1 its last. With start 2 and end 6, k = 4 yields point 6 and k = 5 yields null.
SK_Point *sk_iter_peek(const SK_StrokeIterator *iter, int k)
{
  if (k < 0 || k > iter->length + 1) {
    return nullptr;
  }
  return &iter->stroke->points[iter->start + k * iter->stride];
}

// Measures how closely points start to end follow the line through origin along direction. The
// squared distances off the line are divided by a spread along it and the ratio is taken from 1,
// so points exactly on the line give 1. With direction (1,0,0) and points (0,0,0), (0.5,0.5,0),
// (1,0,0), avg_t is 0.625, s_xyz 0.25 and s_t about 1.078, giving about 0.77.
float ED_skgen_arc_correlation(const SK_StrokeIterator *iter, int start, int end,
                               const float origin[3], const float direction[3])
{
  const int len = 2 + std::abs(end - start);
  if (len <= 2) {
    return 1.0f;
  }
  const float nn = QVI_v3_dot(direction, direction);
  float avg_t = 0.0f;
  for (int k = start; k <= end; k++) {
    float v[3];
    QVI_v3_sub(v, sk_iter_peek(iter, k)->position, origin);
    avg_t += QVI_v3_dot(v, direction);
  }
  avg_t = (avg_t / nn + 1.0f) / float(len);
  float s_t = 0.0f, s_xyz = 0.0f;
  for (int k = start; k <= end; k++) {
    float v[3], d[3], rest[3];
    QVI_v3_sub(v, sk_iter_peek(iter, k)->position, origin);
    QVI_v3_scale(d, direction, QVI_v3_dot(v, direction) / nn);
    QVI_v3_sub(rest, v, d);
    const float e = QVI_v3_length(d) - avg_t;
    s_t += e * e;
    s_xyz += QVI_v3_len_sq(rest);
  }
  // Counts the two ends of the line as samples at 0 and 1. These terms add at least 0.5, so the
  // division below cannot meet a zero.
  s_t += avg_t * avg_t + (1.0f - avg_t) * (1.0f - avg_t);
  return 1.0f - s_xyz / s_t;
}

// Cuts at existing points rather than between them: the cut falls on the first point whose walked
// distance reaches the next multiple of length / skgen_subdivision_number. For a length of 12 and
// 4 subdivisions the thresholds are 3, 6 and 9. The walk continues from the previous cut, so the
// calls for one run must come in order and must not be mixed with another run's.
int ED_skgen_next_fixed(const ToolSettings *ts, SK_StrokeIterator *iter, int start, int end,
                        const float /*head*/[3], float out[3])
{
  FixedRunState &st = fixed_state;
  if (st.length == 0.0f) {
    for (int k = start + 1; k <= end; k++) {
      st.length += QVI_v3_dist(sk_iter_peek(iter, k - 1)->position, sk_iter_peek(iter, k)->position);
    }
    st.walked = 0.0f;
    st.cuts = 0;
  }
  st.cuts++;
  const float threshold = float(st.cuts) * st.length / float(ts->skgen_subdivision_number);
  for (int k = start + 1; k < end; k++) {
    st.walked += QVI_v3_dist(sk_iter_peek(iter, k - 1)->position, sk_iter_peek(iter, k)->position);
    if (st.walked >= threshold) {
      QVI_v3_copy(out, sk_iter_peek(iter, k)->position);
      return k;
    }
  }
  st.length = 0.0f;
  return -1;
}

// Places each cut at distance skgen_length_limit from head, measured straight and not along the
// stroke, so the cut usually falls between two points. The returned k is the point before the cut,
// which lets the next call examine the rest of the same segment.
int ED_skgen_next_length(const ToolSettings *ts, SK_StrokeIterator *iter, int start, int end,
                         const float head[3], float out[3])
{
  const float limit = ts->skgen_length_limit;
  bool first = true;
  int k = start;
  const float *q = nullptr, *p = nullptr;
  for (;; k++) {
    if (k + 1 > end) {
      return -1;
    }
    q = sk_iter_peek(iter, k)->position;
    p = sk_iter_peek(iter, k + 1)->position;
    if (QVI_v3_dist(p, head) > limit) {
      break;
    }
    first = false;
  }
  float dir[3];
  QVI_v3_sub(dir, p, q);
  // The very next point is already out of reach, so head lies on this segment and the cut is
  // simply limit further along it. Several cuts can fall on one long segment this way, each
  // returning the same k.
  if (first) {
    if (QVI_v3_len_sq(dir) > 1e-35f) {
      QVI_v3_normalize(dir);
    }
    else {
      QVI_v3_zero(dir);
    }
    QVI_v3_madd(out, head, dir, limit);
    return k;
  }
  // Solves |q + f * dir - head| = limit for f and takes the larger root, where the segment leaves
  // the sphere around head. With head at x = 0, q at 3, p at 7 and limit 5: a = 16, b = 24, c =
  // -16, so f = 0.5 and the cut is at x = 5.
  float qh[3];
  QVI_v3_sub(qh, q, head);
  const float a = QVI_v3_len_sq(dir);
  const float b = 2.0f * QVI_v3_dot(dir, qh);
  const float c = QVI_v3_len_sq(qh) - limit * limit;
  const float f = (std::sqrt(b * b - 4.0f * a * c) - b) / (2.0f * a);
  // When rounding leaves no usable root, or one past the segment, the cut settles on p.
  if (std::isnan(f) || f >= 1.0f) {
    QVI_v3_copy(out, p);
  }
  else {
    QVI_v3_madd(out, q, dir, f);
  }
  return k;
}

// Lengthens a chord from the last cut one point at a time and cuts at the point before the first
// chord that correlates too poorly. The search begins at start + 2 because two points are always
// straight, so a cut is at least one point past start and the walk always advances.
int ED_skgen_next_adaptive(const ToolSettings *ts, SK_StrokeIterator *iter, int start, int end,
                           const float head[3], float out[3])
{
  const float *origin = sk_iter_peek(iter, start)->position;
  for (int k = start + 2; k <= end; k++) {
    float n[3];
    QVI_v3_sub(n, sk_iter_peek(iter, k)->position, head);
    if (ED_skgen_arc_correlation(iter, start, k, origin, n) < ts->skgen_correlation_limit) {
      QVI_v3_copy(out, sk_iter_peek(iter, k - 1)->position);
      return k - 1;
    }
  }
  return -1;
}

// Builds the chain for one run and returns its last bone; the earlier ones are reached through
// parent. Null means that not even the first bone could be made. If a later one fails, the loop
// ends and the bone in hand is stretched to the end of the run.
EditBone *ED_skgen_bones_from_run(const ToolSettings *ts, bArmature *arm,
                                  SK_StrokeIterator *iter, const float imat[4][4],
                                  const float tmat[3][3], SK_NextCutFn next_cut)
{
  const SK_Point *head = sk_iter_peek(iter, 0);
  EditBone *parent = new_bone(arm);
  if (!parent) {
    return nullptr;
  }
  QVI_v3_copy(parent->head, head->position);
  if (head->size > 0.0f) {
    parent->rad_head = head->size * RADIUS_FROM_SIZE;
  }
  const float *normal = head->normal;
  int k = 0;
  // next_cut writes the cut straight into parent->tail. Both positions must still be in sketch
  // space here, because the cut functions compare the head with the stroke's own points.
  while ((k = next_cut(ts, iter, k, iter->length, parent->head, parent->tail)) != -1) {
    const SK_Point *cut = sk_iter_peek(iter, k);
    EditBone *child = new_bone(arm);
    if (!child) {
      break;
    }
    // The child takes the tail before the parent is transformed below; swapping these steps would
    // transform the joint twice.
    QVI_v3_copy(child->head, parent->tail);
    child->parent = parent;
    child->flag |= BONE_CONNECTED;
    if (cut->size > 0.0f) {
      child->rad_head = parent->rad_tail = cut->size * RADIUS_FROM_SIZE;
    }
    QVI_m4_transform_point(imat, parent->head);
    QVI_m4_transform_point(imat, parent->tail);
    roll_from_normal(parent, tmat, normal);
    parent = child;
    normal = cut->normal;
  }
  const SK_Point *tail = sk_iter_peek(iter, iter->length + 1);
  QVI_v3_copy(parent->tail, tail->position);
  if (tail->size > 0.0f) {
    parent->rad_tail = tail->size * RADIUS_FROM_SIZE;
  }
  QVI_m4_transform_point(imat, parent->head);
  QVI_m4_transform_point(imat, parent->tail);
  roll_from_normal(parent, tmat, tail->normal);
  return parent;
}

// Makes bones only between exact points, so points before the first or after the last one are
// ignored. Types exact, continuous, continuous, exact, exact give one run over points 0 to 3 and a
// single bone from 3 to 4.
void ED_sketch_convert_stroke(bContext *C, SK_Stroke *stroke)
{
  Object *obedit = CTX_get_edit_object(C);
  ToolSettings *ts = CTX_get_tool_settings(C);
  bArmature *arm = obedit ? armature_of(obedit) : nullptr;
  if (!arm || !ts) {
    return;
  }
  float imat[4][4], tmat[3][3];
  QVI_m4_invert(imat, obedit->obmat);
  QVI_m3_from_m4(tmat, obedit->obmat);
  QVI_m3_transpose(tmat);

  SK_NextCutFn next_cut = nullptr;
  switch (ts->bone_sketching_convert) {
    case SK_CONVERT_CUT_FIXED: next_cut = ED_skgen_next_fixed; break;
    case SK_CONVERT_CUT_LENGTH: next_cut = ED_skgen_next_length; break;
    case SK_CONVERT_CUT_ADAPTATIVE: next_cut = ED_skgen_next_adaptive; break;
    default: break;
  }
  EditBone *previous = nullptr;
  int head = -1;
  for (int i = 0; i < stroke->point_count; i++) {
    if (stroke->points[i].type != PT_EXACT) {
      continue;
    }
    if (head < 0) {
      head = i;
      continue;
    }
    EditBone *last = nullptr;
    // A run without points in between has nowhere to cut. It gets one straight bone below, as does
    // a run under an unlisted mode or one whose chain could not be started.
    if (i - head > 1 && next_cut) {
      SK_StrokeIterator iter;
      sk_iter_init(&iter, stroke, head, i);
      last = ED_skgen_bones_from_run(ts, arm, &iter, imat, tmat, next_cut);
    }
    if (!last) {
      last = new_bone(arm);
      if (!last) {
        return;
      }
      QVI_v3_copy(last->head, stroke->points[head].position);
      QVI_v3_copy(last->tail, stroke->points[i].position);
      QVI_m4_transform_point(imat, last->head);
      QVI_m4_transform_point(imat, last->tail);
      roll_from_normal(last, tmat, stroke->points[head].normal);
    }
    EditBone *first = last;
    // Climbs from the last bone to the first, selecting each. The chain is joined to the previous
    // one only afterwards, otherwise the climb would run on into bones of earlier runs.
    for (EditBone *bone = last; bone; bone = bone->parent) {
      bone->flag |= BONE_SELECT_ALL_PARTS;
      first = bone;
    }
    if (previous) {
      first->flag |= BONE_CONNECTED;
      first->parent = previous;
    }
    previous = last;
    head = i;
  }
}

void ED_sketch_convert_selected(bContext *C, SK_Sketch *sketch)
{
  ToolSettings *ts = CTX_get_tool_settings(C);
  if (!ts) {
    return;
  }
  for (auto *stroke = static_cast<SK_Stroke *>(sketch->strokes.first); stroke;
       stroke = stroke->next) {
    if (!stroke->selected) {
      continue;
    }
    if (ts->bone_sketching_convert == SK_CONVERT_RETARGET) {
      ED_sketch_retarget_stroke(C, stroke);
    }
    else {
      ED_sketch_convert_stroke(C, stroke);
    }
  }
}

// Text that does not start with a number reads as 0 and becomes "1". Leading zeros are lost: "007"
// becomes "8".
void ED_sketch_autoname_number(ToolSettings *ts)
{
  if (!(ts->skgen_retarget_options & 0x1)) {
    return;
  }
  /* A document's field need not end in a zero; at most 7 digits always fit a long long. */
  char stored[sizeof(ts->skgen_num_string) + 1] = {};
  std::memcpy(stored, ts->skgen_num_string, sizeof(ts->skgen_num_string));
  stored[sizeof(ts->skgen_num_string) - 1] = '\0';
  const long long number = std::strtoll(stored, nullptr, 10);
  char text[32];
  std::snprintf(text, sizeof(text), "%lld", number + 1);
  QVI_str_copy_bounded(ts->skgen_num_string, text, sizeof(ts->skgen_num_string));
}

// Follows the sign of the arc head's x in object space, negative being right, and keeps the letter
// case already in use: "L" with the head at x = -0.5 becomes "R". An unset side gets a lower-case
// letter, and any other text is left alone.
void ED_sketch_autoname_side(ToolSettings *ts, const ReebArc *arc)
{
  if (!(ts->skgen_retarget_options & 0x1)) {
    return;
  }
  char *side = ts->skgen_side_string;
  bool upper;
  if (side[0] == '\0') {
    upper = false;
  }
  else if ((side[0] == 'R' || side[0] == 'L') && side[1] == '\0') {
    upper = true;
  }
  else if ((side[0] == 'r' || side[0] == 'l') && side[1] == '\0') {
    upper = false;
  }
  else {
    return;
  }
  const bool right = arc->head->p[0] < 0.0f;
  side[0] = right ? (upper ? 'R' : 'r') : (upper ? 'L' : 'l');
  side[1] = '\0';
}

void ED_sketch_free_templates(void)
{
  ED_rig_free(template_rig);
  template_rig = nullptr;
  template_rig_ob = nullptr;
}

// The returned graph stays owned here and is reused for later strokes as long as the template
// object is the same. Another object frees it first, even if that object then yields no rig.
// Without a template object the kept rig is returned, if there is one; the object being edited is
// refused as its own template.
RigGraph *ED_sketch_template_rig(bContext *C, Object *template_ob)
{
  if (template_ob && template_ob == CTX_get_edit_object(C)) {
    return nullptr;
  }
  if (template_ob) {
    if (template_rig && template_rig_ob != template_ob) {
      ED_sketch_free_templates();
    }
    bArmature *arm = armature_of(template_ob);
    if (!template_rig && arm) {
      template_rig = ED_rig_from_armature(C, template_ob, arm);
      template_rig_ob = template_rig ? template_ob : nullptr;
    }
  }
  return template_rig;
}

// Presents the stroke as an arc in object space: its end points become the nodes and the points
// between them the buckets, so 5 points give 3 buckets. The nodes live on this stack frame, so the
// arc is valid only during the call.
void ED_sketch_retarget_stroke(bContext *C, SK_Stroke *stroke)
{
  Object *obedit = CTX_get_edit_object(C);
  ToolSettings *ts = CTX_get_tool_settings(C);
  if (!obedit || !ts || stroke->point_count < 2) {
    return;
  }
  float imat[4][4], tmat[3][3];
  QVI_m4_invert(imat, obedit->obmat);
  QVI_m3_from_m4(tmat, obedit->obmat);
  QVI_m3_transpose(tmat);
  auto to_object = [&](float p[3], float no[3], const SK_Point &pt) {
    QVI_v3_copy(p, pt.position);
    QVI_m4_transform_point(imat, p);
    QVI_m3_transform_v3_to(no, tmat, pt.normal);
  };
  ReebNode head = {}, tail = {};
  to_object(head.p, head.no, stroke->points[0]);
  to_object(tail.p, tail.no, stroke->points[stroke->point_count - 1]);
  ReebArc arc = {&head, &tail, stroke->point_count - 2, nullptr};
  if (arc.bucket_count > 0) {
    arc.buckets = MEM_calloc_array<ReebBucket>(size_t(arc.bucket_count), "Buckets");
    if (!arc.buckets) {
      std::fprintf(stderr, "Sketch: out of memory retargeting a stroke of %d points\n",
                   stroke->point_count);
      return;
    }
    for (int i = 0; i < arc.bucket_count; i++) {
      to_object(arc.buckets[i].p, arc.buckets[i].no, stroke->points[i + 1]);
    }
  }
  // The side is chosen before retargeting and the number advanced after it, so this stroke works
  // with the current number and the next stroke with one more.
  ED_sketch_autoname_side(ts, &arc);
  ED_rig_retarget_arc(C, &arc, ED_sketch_template_rig(C, ts->skgen_template));
  ED_sketch_autoname_number(ts);
  armature_mem_free(arc.buckets);
}
