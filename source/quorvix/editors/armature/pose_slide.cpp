/* Pose sliding: push, relax and breakdown move the selected channels relative to the keyed poses
 * around the current frame. The channel-to-F-curve links, the transform backup, the pose
 * refresh and the auto-keying here are shared with the pose library. */
#include "ED_armature.h"
#include "armature_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "event_codes.h"
#include "transform_services.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

constexpr int POSE_SLIDE_PUSH = 0, POSE_SLIDE_RELAX = 1, POSE_SLIDE_BREAKDOWN = 2;
constexpr int CURSOR_EW_SCROLL = 16;
constexpr short POSE_DO_UNLOCK = 0x2, POSE_LOCKED = 0x4;

// The state of one slide, kept in op->customdata from pose_slide_init to pose_slide_free. It is
// allocated zeroed and freed as a raw block, so no constructor or destructor runs for its members;
// anything that needs one has to be held by pointer, as the key vector is.
struct tPoseSlideOp {
  Scene *scene;
  ARegion *ar;
  Object *ob;
  bArmature *arm;
  // The tPChanFCurveLink items of the slid channels, owned here. They also hold the transforms
  // from before the slide, which cancelling and each mouse move go back to.
  ListBase pfLinks;
  /* The frames of every key of the linked curves in scene time, sorted and unique: the key
   * columns the neighbours are picked from. */
  std::vector<float> *keys;
  int cframe;
  // The two poses slid between, in whole scene frames. They come from the operator's properties
  // and on invoke are replaced by the neighbouring key columns.
  int prevFrame, nextFrame;
  short mode;
  // The strength of push and relax, or the position between the two poses for breakdown, where 0
  // is the previous pose and 1 the next.
  float percentage;
};

float fcurve_value(FCurve *fcu, int frame)
{
  return QKE_fcurve_value_at(fcu, float(frame));
}

/* The frames' weights for the vector and quaternion slides. */
void slide_weights(const tPoseSlideOp *pso, float *w1, float *w2)
{
  // Breakdown weighs by the percentage alone; where the current frame lies between the two keys
  // has no influence.
  if (pso->mode == POSE_SLIDE_BREAKDOWN) {
    *w2 = pso->percentage;
    *w1 = 1.0f - pso->percentage;
    return;
  }
  // The nearer key gets the larger weight, so each weight is the distance to the opposite key.
  // With keys at 10 and 20 and the current frame at 12, a is 8 and b is 2, giving weights of 0.8
  // for the previous and 0.2 for the next. The sum is the distance between the keys and must not
  // be zero, which pose_slide_apply sees to.
  float a = float(pso->nextFrame - pso->cframe), b = float(pso->cframe - pso->prevFrame);
  const float sum = a + b;
  a /= sum;
  b /= sum;
  *w1 = a;
  *w2 = b;
}

// Turns the percentage into whole steps, rounded up: 0.5 gives 5 steps and 0.31 gives 4. Zero or
// less gives no step, which leaves the value as it was.
int slide_iterations(float percentage)
{
  return int(std::ceil(10.0f * percentage));
}

// Slides the components of a three-part property that have an F-curve of their own; a component
// without one keeps its value. The channel's present value is the starting point for push and
// relax, so calling this twice slides twice.
void slide_vector(tPoseSlideOp *pso, tPChanFCurveLink *pfl, float vec[3], const char *prop)
{
  char path[256];
  std::snprintf(path, sizeof(path), "%s.%s", pfl->pchan_path, prop);
  float w1, w2;
  slide_weights(pso, &w1, &w2);
  for (LinkData *ld = pose_anim_next_fcurve(&pfl->fcurves, nullptr, path); ld;
       ld = pose_anim_next_fcurve(&pfl->fcurves, ld, path)) {
    FCurve *fcu = static_cast<FCurve *>(ld->data);
    // The index goes straight into vec, which has three elements.
    if (fcu->array_index < 0 || fcu->array_index > 2) {
      continue;
    }
    const float p = fcurve_value(fcu, pso->prevFrame), n = fcurve_value(fcu, pso->nextFrame);
    float &v = vec[fcu->array_index];
    const float s = w1 * p + w2 * n;
    const int iterations = slide_iterations(pso->percentage);
    switch (pso->mode) {
      case POSE_SLIDE_PUSH:
        for (int i = 0; i < iterations; i++) {
          // Each step makes the distance from s 6/5 of what it was. With v at 2 and s at 1, one
          // step gives (12 - 1) / 5 = 2.2.
          v = (6.0f * v - s) / 5.0f;
        }
        break;
      case POSE_SLIDE_RELAX:
        for (int i = 0; i < iterations; i++) {
          // Each step leaves 5/6 of the distance to s, so v nears s without passing it. With v at
          // 2 and s at 1, one step gives 11 / 6, about 1.83.
          v = (5.0f * v + s) / 6.0f;
        }
        break;
      default: v = s; break;
    }
  }
}

// The quaternion is slid as one rotation instead of by component, so both neighbouring poses are
// needed in full.
void slide_quaternion(tPoseSlideOp *pso, tPChanFCurveLink *pfl)
{
  char path[256];
  std::snprintf(path, sizeof(path), "%s.%s", pfl->pchan_path, "rotation_quaternion");
  FCurve *curves[4] = {nullptr, nullptr, nullptr, nullptr};
  for (LinkData *ld = pose_anim_next_fcurve(&pfl->fcurves, nullptr, path); ld;
       ld = pose_anim_next_fcurve(&pfl->fcurves, ld, path)) {
    FCurve *fcu = static_cast<FCurve *>(ld->data);
    if (fcu->array_index >= 0 && fcu->array_index < 4) {
      curves[fcu->array_index] = fcu;
    }
  }
  // With a component's curve missing, no whole quaternion can be read at the two frames, and the
  // rotation stays as it is.
  if (!curves[0] || !curves[1] || !curves[2] || !curves[3]) {
    return;
  }
  float prev[4], next[4];
  for (int k = 0; k < 4; k++) {
    prev[k] = fcurve_value(curves[k], pso->prevFrame);
    next[k] = fcurve_value(curves[k], pso->nextFrame);
  }
  float *quat = pfl->pchan->quat;
  if (pso->mode == POSE_SLIDE_BREAKDOWN) {
    QVI_quat_slerp(quat, prev, next, pso->percentage);
  }
  else if (pso->mode == POSE_SLIDE_RELAX) {
    const int iterations = slide_iterations(pso->percentage);
    // The current frame's place between the keys, the same share as the next frame's weight in
    // slide_weights: frame 12 between 10 and 20 gives 0.2.
    const float t = float(pso->cframe - pso->prevFrame) / float(pso->nextFrame - pso->prevFrame);
    for (int i = 0; i < iterations; i++) {
      float interp[4], result[4];
      QVI_quat_slerp(interp, prev, next, t);
      // A sixth of the way to the interpolated pose per step, matching the relax step of
      // slide_vector.
      QVI_quat_slerp(result, quat, interp, 1.0f / 6.0f);
      QVI_v4_copy(quat, result);
    }
  }
  else {
    // Flipping only the sign of w in a unit quaternion gives the opposite rotation, since q and -q
    // stand for the same one.
    float inverse[4] = {-prev[0], prev[1], prev[2], prev[3]}, diff[4];
    QVI_quat_mul(diff, quat, inverse);
    for (int k = 0; k < 4; k++) {
      quat[k] += pso->percentage * diff[k];
    }
  }
}

// Slides every linked channel from its present transforms and refreshes the object. To apply again
// with another percentage, call pose_anim_links_reset first, or the new slide is added to the last
// one.
void pose_slide_apply(bContext *C, tPoseSlideOp *pso)
{
  // Equal frames would make slide_weights and the relax factor divide by zero. This happens when
  // the operator is executed with both frame properties at their default: 0 and 0 become -1 and 1.
  if (pso->prevFrame == pso->nextFrame) {
    pso->prevFrame--;
    pso->nextFrame++;
  }
  for (auto *pfl = static_cast<tPChanFCurveLink *>(pso->pfLinks.first); pfl; pfl = pfl->next) {
    bPoseChannel *pchan = pfl->pchan;
    // These flags are set by pose_anim_links_build and tell which transforms have F-curves.
    if (pchan->flag & POSE_LOC) {
      slide_vector(pso, pfl, pchan->loc, "location");
    }
    if (pchan->flag & POSE_SIZE) {
      slide_vector(pso, pfl, pchan->size, "scale");
    }
    if (pchan->flag & POSE_ROT) {
      // Positive modes are Euler orders and zero is quaternion. A negative mode, axis-angle,
      // matches neither branch and its rotation is not slid.
      if (pchan->rotmode > 0) {
        slide_vector(pso, pfl, pchan->eul, "rotation_euler");
      }
      else if (pchan->rotmode == 0) {
        slide_quaternion(pso, pfl);
      }
    }
  }
  pose_anim_refresh(C, pso->scene, pso->ob);
}

// Frees the state without touching the pose, so a caller that wants the old transforms back has to
// reset the links before this. Without state it does nothing.
void pose_slide_free(wmOperator *op)
{
  auto *pso = static_cast<tPoseSlideOp *>(op->customdata);
  if (!pso) {
    return;
  }
  pose_anim_links_free(&pso->pfLinks);
  delete pso->keys;
  MEM_free_block(pso);
  op->customdata = nullptr;
}

/* False (state left for the caller to free) without object, armature, animation data or
 * action. */
bool pose_slide_init(bContext *C, wmOperator *op, short mode)
{
  auto *pso = MEM_calloc_struct<tPoseSlideOp>("tPoseSlideOp");
  // Stored before anything can fail, so that the caller can hand a half-built state to
  // pose_slide_free.
  op->customdata = pso;
  if (!pso) {
    return false;
  }
  pso->scene = CTX_get_scene(C);
  pso->ar = CTX_get_region(C);
  pso->ob = CTX_get_active_object(C);
  pso->arm = pso->ob ? armature_of(pso->ob) : nullptr;
  pso->cframe = pso->scene ? pso->scene->r.cfra : 0;
  pso->mode = mode;
  pso->percentage = RNA_float_get(op->ptr, "percentage");
  pso->prevFrame = RNA_int_get(op->ptr, "prev_frame");
  pso->nextFrame = RNA_int_get(op->ptr, "next_frame");
  if (!pso->ob || !pso->arm || !pso->ob->adt || !pso->ob->adt->action || !pso->ob->pose) {
    return false;
  }
  // This also backs up the transforms, so it has to come before the first pose_slide_apply.
  pose_anim_links_build(C, &pso->pfLinks, pso->ob, pso->ob->adt->action);
  pso->ob->pose->flag |= POSE_DO_UNLOCK;
  pso->ob->pose->flag &= ~POSE_LOCKED;
  pso->keys = new std::vector<float>();
  return true;
}

/* The neighbouring key columns of the current frame; false without any key. */
bool pose_slide_find_neighbours(tPoseSlideOp *pso)
{
  std::vector<float> &keys = *pso->keys;
  AnimData *adt = pso->ob->adt;
  for (auto *pfl = static_cast<tPChanFCurveLink *>(pso->pfLinks.first); pfl; pfl = pfl->next) {
    for (auto *ld = static_cast<LinkData *>(pfl->fcurves.first); ld; ld = ld->next) {
      FCurve *fcu = static_cast<FCurve *>(ld->data);
      for (int k = 0; k < fcu->totvert; k++) {
        // The middle point of a Bezier triple is the key itself, the outer two are its handles.
        // The remap brings the key's time from the action into scene time, where it can be
        // compared with the current frame.
        keys.push_back(QKE_nla_tweak_time_remap(adt, fcu->bezt[k].vec[1][0], NLATIME_CONVERT_MAP));
      }
    }
  }
  if (keys.empty()) {
    return false;
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const float cframe = float(pso->cframe);
  // Used on a side without any key: with the last key at 20 and the current frame at 20, the next
  // frame is 21.
  float prev = cframe - 1.0f, next = cframe + 1.0f;
  // The first key at or after the current frame, so the one before it is strictly earlier.
  auto at = std::lower_bound(keys.begin(), keys.end(), cframe);
  if (at != keys.begin()) {
    prev = *(at - 1);
  }
  // A key on the current frame is the pose being changed, not a neighbour, and is stepped over.
  // With keys at 5, 10 and 20, frame 10 gives 5 and 20, and frame 12 gives 10 and 20.
  auto after = (at != keys.end() && *at == cframe) ? at + 1 : at;
  if (after != keys.end()) {
    next = *after;
  }
  pso->prevFrame = int(prev);
  pso->nextFrame = int(next);
  return true;
}

void cursor_restore(bContext *C)
{
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_restore(win);
  }
}

int pose_slide_invoke_common(bContext *C, wmOperator *op, tPoseSlideOp *pso)
{
  if (!pose_slide_find_neighbours(pso)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No keyframes to slide between.");
    pose_slide_free(op);
    return OPERATOR_CANCELLED;
  }
  // Kept in the properties because executing the operator reads the frames from there and does not
  // search for neighbours.
  RNA_int_set(op->ptr, "prev_frame", pso->prevFrame);
  RNA_int_set(op->ptr, "next_frame", pso->nextFrame);
  // Shows the slide at the starting percentage before the mouse has moved.
  pose_slide_apply(C, pso);
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_set(win, CURSOR_EW_SCROLL);
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int pose_slide_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *pso = static_cast<tPoseSlideOp *>(op->customdata);
  switch (event->kind) {
    case LEFTMOUSE:
      cursor_restore(C);
      // Keying needs the links, so it comes before the state is freed.
      pose_anim_autokey(C, pso->scene, pso->ob, &pso->pfLinks, float(pso->cframe));
      pose_slide_free(op);
      return OPERATOR_FINISHED;
    case ESC:
    case RIGHTMOUSE:
      cursor_restore(C);
      // The reset only writes the channels' values; the refresh after it is what updates the
      // object.
      pose_anim_links_reset(&pso->pfLinks);
      pose_anim_refresh(C, pso->scene, pso->ob);
      pose_slide_free(op);
      return OPERATOR_CANCELLED;
    case MOUSEMOVE: {
      const int left = pso->ar ? pso->ar->winrct.xmin : 0;
      const int width = pso->ar && pso->ar->winx > 0 ? pso->ar->winx : 1;
      // The cursor's position across the region's width is the percentage: with the region
      // starting at 100 and 800 wide, a cursor at 300 gives 0.25.
      pso->percentage = float(event->win_x - left) / float(width);
      RNA_float_set(op->ptr, "percentage", pso->percentage);
      // Goes back to the transforms from before the slide, so that the percentage counts from
      // them. Otherwise each mouse move would push or relax the result of the previous one.
      pose_anim_links_reset(&pso->pfLinks);
      pose_slide_apply(C, pso);
      return OPERATOR_RUNNING_MODAL;
    }
    // Other events are passed on, so that other handlers can still act on them while sliding.
    default: return OPERATOR_RUNNING_MODAL | OPERATOR_PASS_THROUGH;
  }
}

int pose_slide_cancel(bContext *, wmOperator *op)
{
  pose_slide_free(op);
  return OPERATOR_CANCELLED;
}

// Slides and keys in one go, with the frames and percentage that pose_slide_init read from the
// properties.
int pose_slide_exec_common(bContext *C, wmOperator *op, tPoseSlideOp *pso)
{
  pose_slide_apply(C, pso);
  pose_anim_autokey(C, pso->scene, pso->ob, &pso->pfLinks, float(pso->cframe));
  pose_slide_free(op);
  return OPERATOR_FINISHED;
}

template<short Mode> int pose_slide_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!pose_slide_init(C, op, Mode)) {
    pose_slide_free(op);
    return OPERATOR_CANCELLED;
  }
  return pose_slide_invoke_common(C, op, static_cast<tPoseSlideOp *>(op->customdata));
}

template<short Mode> int pose_slide_exec(bContext *C, wmOperator *op)
{
  if (!pose_slide_init(C, op, Mode)) {
    pose_slide_free(op);
    return OPERATOR_CANCELLED;
  }
  return pose_slide_exec_common(C, op, static_cast<tPoseSlideOp *>(op->customdata));
}

bool pose_slide_poll(bContext *C)
{
  return ED_poll_posemode(C) != 0;
}

// The mode is a template argument because the callbacks are plain functions without room for extra
// data; each operator gets its own exec and invoke, while modal, cancel and poll are shared.
template<short Mode>
void pose_slide_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                       const char *tip)
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = pose_slide_exec<Mode>;
  ot->on_invoke = pose_slide_invoke<Mode>;
  ot->on_modal = pose_slide_modal;
  ot->on_cancel = pose_slide_cancel;
  ot->on_poll = pose_slide_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  RNA_def_int_prop(ot->props_struct, "prev_frame", 0, -300000, 300000, "Previous Keyframe",
                   "Frame number of keyframe immediately before the current frame.", 0, 50);
  RNA_def_int_prop(ot->props_struct, "next_frame", 0, -300000, 300000, "Next Keyframe",
                   "Frame number of keyframe immediately after the current frame.", 0, 50);
  RNA_def_float_percentage_prop(ot->props_struct, "percentage", 0.5f, 0.0f, 1.0f, "Percentage",
                                "Weighting factor for the sliding operation", 0.3f, 0.7f);
}

} // namespace

// Appends a link for each selected channel that has transform curves in the action. The list is
// not emptied first, so it must be valid on entry, and pose_anim_links_free has to release it.
void pose_anim_links_build(bContext *C, ListBase *pfLinks, Object *ob, bAction *act)
{
  if (!ob->pose) {
    return;
  }
  StructRNA *type = RNA_struct_find("PoseBone");
  for (bPoseChannel *pchan : armature_context_items<bPoseChannel>(C, "selected_pose_bones")) {
    ListBase curves = {nullptr, nullptr};
    const short transforms = QKE_action_transform_curves(act, ob, pchan, &curves);
    // Cleared before the channel can be skipped, so that one without curves does not keep bits
    // from an earlier run.
    pchan->flag &= ~(POSE_LOC | POSE_ROT | POSE_SIZE);
    if (!transforms) {
      QVI_list_free_links(&curves);
      continue;
    }
    auto *pfl = MEM_calloc_struct<tPChanFCurveLink>("tPChanFCurveLink");
    if (!pfl) {
      QVI_list_free_links(&curves);
      continue;
    }
    // The link takes over the list's items; from here pose_anim_links_free frees them.
    pfl->fcurves = curves;
    pfl->pchan = pchan;
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, type, pchan, &ptr);
    pfl->pchan_path = RNA_path_from_id_to_struct_build(&ptr);
    pchan->flag |= transforms & (POSE_LOC | POSE_ROT | POSE_SIZE);
    QVI_v3_copy(pfl->oldloc, pchan->loc);
    QVI_v3_copy(pfl->oldrot, pchan->eul);
    QVI_v3_copy(pfl->oldscale, pchan->size);
    QVI_v4_copy(pfl->oldquat, pchan->quat);
    if (!pfl->pchan_path) {
      // A single zero byte serves as an empty path, so that the code formatting paths from it has
      // a string to read.
      pfl->pchan_path = static_cast<char *>(MEM_alloc_block_zeroed(1, "tPChanFCurveLink path"));
    }
    QVI_list_push_back(pfLinks, pfl);
  }
}

// Frees the links, their paths and the lists of curves, but not the F-curves, which belong to the
// action. The list ends up empty and can be filled again.
void pose_anim_links_free(ListBase *pfLinks)
{
  for (auto *pfl = static_cast<tPChanFCurveLink *>(pfLinks->first); pfl;) {
    auto *next = pfl->next;
    QVI_list_free_links(&pfl->fcurves);
    armature_mem_free(pfl->pchan_path);
    MEM_free_block(pfl);
    pfl = next;
  }
  pfLinks->first = pfLinks->last = nullptr;
}

// Puts back the backed-up location, Euler, scale and quaternion values, whatever the rotation
// mode. The links stay valid, so this can be repeated; the caller has to refresh the object
// afterwards.
void pose_anim_links_reset(ListBase *pfLinks)
{
  for (auto *pfl = static_cast<tPChanFCurveLink *>(pfLinks->first); pfl; pfl = pfl->next) {
    bPoseChannel *pchan = pfl->pchan;
    QVI_v3_copy(pchan->loc, pfl->oldloc);
    QVI_v3_copy(pchan->eul, pfl->oldrot);
    QVI_v3_copy(pchan->size, pfl->oldscale);
    QVI_v4_copy(pchan->quat, pfl->oldquat);
  }
}

void pose_anim_refresh(bContext *C, Scene *scene, Object *ob)
{
  bArmature *arm = armature_of(ob);
  // With this flag the pose is solved at once and the object is not tagged for recalculation;
  // otherwise the update is left to the dependency graph.
  if (arm && (arm->flag & ARM_DELAYDEFORM)) {
    QKE_pose_solve(scene, ob);
  }
  else {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
}

// Keys just the transforms flagged by pose_anim_links_build, so a property group without curves
// gets no keys from here.
void pose_anim_autokey(bContext *C, Scene *scene, Object *ob, ListBase *pfLinks, float cframe)
{
  TransServiceHooks &h = TRANS_service_hooks;
  if (!h.anim_autokey_allowed || !h.anim_autokey_allowed(scene, &ob->id)) {
    return;
  }
  for (auto *pfl = static_cast<tPChanFCurveLink *>(pfLinks->first); pfl; pfl = pfl->next) {
    bPoseChannel *pchan = pfl->pchan;
    const struct {
      short bit;
      const char *keyingset;
    } sets_by_bit[] = {{POSE_LOC, "Location"}, {POSE_ROT, "Rotation"}, {POSE_SIZE, "Scaling"}};
    // The names matter beyond the lookup: if the set is not registered, pose_builtin_keyingset_key
    // derives the transforms from "Loc", "Rot" and "Scal" in them.
    for (const auto &entry : sets_by_bit) {
      if (pchan->flag & entry.bit) {
        pose_builtin_keyingset_key(C, ob, pchan, nullptr, entry.keyingset, cframe);
      }
    }
  }
}

// Steps through the curves whose whole path equals the given one. Pass null to start and then the
// link last returned; null comes back after the last match. Curves without a path are skipped.
LinkData *pose_anim_next_fcurve(ListBase *fcuLinks, LinkData *prev, const char *path)
{
  auto *ld = prev ? prev->next : static_cast<LinkData *>(fcuLinks->first);
  for (; ld; ld = ld->next) {
    FCurve *fcu = static_cast<FCurve *>(ld->data);
    if (fcu->rna_path && std::strcmp(fcu->rna_path, path) == 0) {
      return ld;
    }
  }
  return nullptr;
}

int poselib_free_frame(const bAction *act)
{
  if (!act || !act->markers.first) {
    return 1;
  }
  int low = 1, high = 0;
  for (auto *marker = static_cast<TimeMarker *>(act->markers.first); marker;
       marker = marker->next) {
    // Counts up the unbroken run of frames from 1. Markers in order at 1, 2 and 4 leave low at 3
    // and high at 4.
    if (marker->frame == low) {
      low++;
    }
    high = std::max(high, marker->frame);
  }
  // A gap below the highest marker is filled first, so 1, 2 and 4 give 3. Without a gap the frame
  // after the highest is used: 1, 2 and 3 give 4.
  return low - 1 < high ? low : high + 1;
}

void POSE_OT_push(wmOperatorType *ot)
{
  pose_slide_define<POSE_SLIDE_PUSH>(ot, "Push Pose", "POSE_OT_push",
                                     "Exaggerate the current pose");
}

void POSE_OT_relax(wmOperatorType *ot)
{
  pose_slide_define<POSE_SLIDE_RELAX>(
      ot, "Relax Pose", "POSE_OT_relax",
      "Make the current pose more similar to its surrounding ones");
}

// Unlike push and relax, this replaces the values that have curves with a blend of the two
// neighbouring poses, so the current pose does not enter the result.
void POSE_OT_breakdown(wmOperatorType *ot)
{
  pose_slide_define<POSE_SLIDE_BREAKDOWN>(ot, "Pose Breakdowner", "POSE_OT_breakdown",
                                          "Create a suitable breakdown pose on the current frame");
}
