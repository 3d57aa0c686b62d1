/* The pose library: named poses of an armature object kept as keys of an action whose pose
 * markers name them. Poses are added, removed, renamed, and browsed in the 3D view with a
 * preview of each pose, a name filter, and a way back to the original pose. */
#include "ED_armature.h"
#include "armature_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "event_codes.h"
#include "transform_services.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{

// Stores each pose as a column of keys at one frame of the object's library action, with a
// TimeMarker at that frame for its name; the marker's position in the list is the pose's index.
// Adding keys the current pose into that action, while removing and renaming find the marker by
// index. Browsing keeps a tPoseLib_PreviewData in op->customdata: init backs up the channels,
// apply shows a pose, modal events choose another, and cleanup restores or keys the result and
// frees the record. After the first preview, each redraw puts the backups back before applying a
// pose, so poses do not pile up. active_marker counts from 1, with 0 for none, while pose_index
// counts from 0.
constexpr short POSE_DO_UNLOCK = 0x2, POSE_LOCKED = 0x4;
constexpr int AGRP_SELECTED = 0x1;
constexpr int AUTOKEY_FLAG_ONLY_KEYINGSET = 64;
constexpr int AUTOKEY_MODE_EDITKEYS = 3;

// A zeroed record already reads as running. RUNONCE is the state exec uses while applying without
// an interactive session.
enum { PL_PREVIEW_RUNNING = 0, PL_PREVIEW_CONFIRM, PL_PREVIEW_CANCEL, PL_PREVIEW_RUNONCE };
constexpr short PL_PREVIEW_ERROR = -1;
// NOREDRAW has to stay 0, because the modal callback tests redraw as a truth value.
enum { PL_PREVIEW_NOREDRAW = 0, PL_PREVIEW_REDRAWALL, PL_PREVIEW_REDRAWHEADER };
constexpr short PL_PREVIEW_FIRSTTIME = 1, PL_PREVIEW_SHOWORIGINAL = 2;

// Holds just the terminator; the real entries come from poselib_pose_items when the menu is built.
const EnumPropertyItem no_items[] = {{0, nullptr, 0, nullptr, nullptr}};

struct tPoseLib_Backup {
  tPoseLib_Backup *next, *prev;
  bPoseChannel *pchan;
  // A plain struct copy: pointers inside the channel are copied, not what they point to. The data
  // they refer to must outlive the preview.
  bPoseChannel olddata;
};

// State of one browsing session, allocated zeroed by init and freed by cleanup. It owns the two
// lists and the text buffers; scene, object, action and markers are borrowed.
struct tPoseLib_PreviewData {
  ListBase backups;
  ListBase searchp; /* LinkData to TimeMarker */
  Scene *scene;
  ScrArea *sa;
  PointerRNA rna_ptr;
  Object *ob;
  bArmature *arm;
  bPose *pose;
  bAction *act;
  // Null while the name filter has no match.
  TimeMarker *marker;
  // selcount above 0 limits the preview to picked bones.
  int selcount, totcount;
  short state, redraw, flag, search_cursor;
  // searchold is the filter as it stood before the current event; a difference between the two
  // tells that the match list is out of date.
  char searchstr[64], searchold[64];
  char headerstr[200];
};

bAction *poselib_init_new(Object *ob)
{
  if (!ob || !ob->pose) {
    return nullptr;
  }
  // A library that is being replaced loses this object as a user; the action itself is not freed
  // here.
  if (ob->poselib) {
    ob->poselib->id.us--;
  }
  ob->poselib = QKE_action_create("PoseLib");
  return ob->poselib;
}

// Needs an exact frame and returns the first hit. Adding relies on it to choose between
// overwriting a pose and creating one.
TimeMarker *marker_at_frame(bAction *act, int frame)
{
  for (auto *m = static_cast<TimeMarker *>(act->markers.first); m; m = m->next) {
    if (m->frame == frame) {
      return m;
    }
  }
  return nullptr;
}

void marker_name_unique(bAction *act, TimeMarker *marker)
{
  // Compares against the other markers of the action, so the new name must already be in the
  // marker when this is called.
  QVI_list_make_unique_name(&act->markers, marker, "Pose", '.', int(offsetof(TimeMarker, name)),
                            int(sizeof(marker->name)));
}

bool poselib_poll(bContext *C)
{
  return ED_poll_posemode(C) != 0;
}

/* ---- Add ---- */

void replace_existing_menu(bContext *, uiLayout *layout, void *arg)
{
  auto *act = static_cast<bAction *>(arg);
  // Entries go straight to exec. With the normal invoke they would open the add menu again.
  uiLayoutOpContextSet(layout, WM_OP_EXEC_DEFAULT);
  for (auto *m = static_cast<TimeMarker *>(act->markers.first); m; m = m->next) {
    // Each entry sends its marker's frame, and this is how poselib_add_exec recognises a
    // replacement.
    uiItemOpInt(layout, "POSELIB_OT_pose_add", m->name, ICON_ARMATURE_DATA, "frame", m->frame);
  }
}

int poselib_add_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!ob || !ob->data || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  // act is null until the first pose is added; the menu then offers just "Add New".
  bAction *act = ob->poselib;
  uiPupMenuRecord *pup = uiPupMenuBegin(C, op->type->ui_name, 0);
  uiLayout *layout = uiPupMenuLayout(pup);
  uiLayoutOpContextSet(layout, WM_OP_EXEC_DEFAULT);
  uiItemOpInt(layout, "POSELIB_OT_pose_add", "Add New", 0, "frame", poselib_free_frame(act));
  if (act && act->markers.first) {
    uiItemOpInt(layout, "POSELIB_OT_pose_add", "Add New (Current Frame)", 0, "frame",
                scene ? scene->r.cfra : 1);
    uiItemMenuCallback(layout, "Replace Existing...", 0, replace_existing_menu, act);
  }
  uiPupMenuFinish(C, pup);
  // The menu itself adds nothing; the entry chosen runs the operator again with its frame.
  return OPERATOR_CANCELLED;
}

int poselib_add_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  if (!ob || !ob->data || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  // The library is created on demand with the first pose.
  bAction *act = ob->poselib ? ob->poselib : poselib_init_new(ob);
  if (!act) {
    return OPERATOR_CANCELLED;
  }
  const int frame = RNA_int_get(op->ptr, "frame");
  char name[64];
  RNA_string_get(op->ptr, "name", name);
  TimeMarker *marker = marker_at_frame(act, frame);
  // A frame that already has a marker is reused: its pose is renamed and keyed over. Otherwise a
  // marker is appended, so the list is in order of creation and not of frame.
  if (!marker) {
    marker = MEM_calloc_struct<TimeMarker>("ActionMarker");
    if (!marker) {
      return OPERATOR_CANCELLED;
    }
    marker->frame = frame;
    QVI_list_push_back(&act->markers, marker);
  }
  QVI_str_copy_bounded(marker->name, name, sizeof(marker->name));
  marker_name_unique(act, marker);

  // Passing act sends the keys to the library action. The null channel means that no single bone
  // is named.
  pose_builtin_keyingset_key(C, ob, nullptr, act, "LocRotScale", float(frame));
  act->active_marker = QVI_list_count(&act->markers);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

/* ---- Remove and rename ---- */

EnumPropertyItem *poselib_pose_items(bContext *C, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  Object *ob = C ? CTX_get_active_object(C) : nullptr;
  bAction *act = ob ? ob->poselib : nullptr;
  if (act) {
    int index = 0;
    for (auto *m = static_cast<TimeMarker *>(act->markers.first); m; m = m->next, index++) {
      // The enum value is the position in the list, which library_marker takes as its index. Item
      // names point into the markers, so the array must not outlive them.
      const EnumPropertyItem item = {index, m->name, ICON_ARMATURE_DATA, m->name, ""};
      RNA_enum_item_append(&items, &count, &item);
    }
  }
  // The terminator is added even without a library, so the caller gets a valid empty list. The
  // free flag hands the array over to the caller.
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

/* The library and its marker at index; null with the report made. */
TimeMarker *library_marker(wmOperator *op, Object *ob, int index)
{
  bAction *act = ob ? ob->poselib : nullptr;
  if (!act) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Object doesn't have PoseLib data");
    return nullptr;
  }
  // A negative index, such as the -1 that rename passes when no pose is active, skips the lookup
  // and ends in the invalid index report.
  auto *marker = static_cast<TimeMarker *>(index >= 0 ? QVI_list_link_at(&act->markers, index)
                                                      : nullptr);
  if (!marker) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Invalid index for Pose");
  }
  return marker;
}

int poselib_remove_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  TimeMarker *marker = library_marker(op, ob, RNA_enum_get(op->ptr, "pose"));
  if (!marker) {
    return OPERATOR_CANCELLED;
  }
  bAction *act = ob->poselib;
  for (auto *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    for (int i = 0; i < fcu->totvert; i++) {
      // The tolerance is so small that in practice the key must sit on the marker's frame: for
      // frame 12 a key at 12.0 goes and one at 12.01 stays.
      if (std::fabs(fcu->bezt[i].vec[1][0] - float(marker->frame)) < 1.1920929e-7f) {
        if (TRANS_service_hooks.anim_fcurve_key_delete_at) {
          TRANS_service_hooks.anim_fcurve_key_delete_at(fcu, i, 1);
        }
        // Deleting shifts the keys behind i, so the scan of this curve stops after one hit.
        break;
      }
    }
  }
  // The marker goes last, as its frame is needed for the whole curve scan. Positions after it
  // shift down by one, so active_marker is reset instead of being left on a neighbour.
  QVI_list_unlink(&act->markers, marker);
  MEM_free_block(marker);
  act->active_marker = 0;
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

int poselib_rename_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *ob = CTX_get_active_object(C);
  // active_marker counts from 1, so the third pose has index 2. No library or no active pose gives
  // -1 and an error report.
  const int index = ob && ob->poselib ? ob->poselib->active_marker - 1 : -1;
  TimeMarker *marker = library_marker(op, ob, index);
  if (!marker) {
    return OPERATOR_CANCELLED;
  }
  // The properties are filled from the active pose, so the popup opens with its current name.
  RNA_enum_set(op->ptr, "pose", index);
  RNA_string_set(op->ptr, "name", marker->name);
  return WM_operator_exec_with_redo_popup(C, op);
}

int poselib_rename_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  TimeMarker *marker = library_marker(op, ob, RNA_enum_get(op->ptr, "pose"));
  if (!marker) {
    return OPERATOR_CANCELLED;
  }
  char name[64];
  RNA_string_get(op->ptr, "name", name);
  QVI_str_copy_bounded(marker->name, name, sizeof(marker->name));
  marker_name_unique(ob->poselib, marker);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

/* ---- Browsing ---- */

void pose_reevaluate(tPoseLib_PreviewData *pld)
{
  // With ARM_DELAYDEFORM just the pose is solved and nothing is tagged, which spares dependent
  // objects an update on each preview step.
  if (pld->arm->flag & ARM_DELAYDEFORM) {
    QKE_pose_solve(pld->scene, pld->ob);
  }
  else {
    DAG_tag_id_and_flush(&pld->ob->id, OB_RECALC_DATA);
  }
}

// Saves the channels named by the action's groups. poselib_apply_pose looks channels up by the
// same names, so these are the ones a preview can change. Groups with no matching channel are
// skipped.
void backups_build(tPoseLib_PreviewData *pld)
{
  for (auto *agrp = static_cast<bActionGroup *>(pld->act->groups.first); agrp;
       agrp = agrp->next) {
    bPoseChannel *pchan = QKE_pose_channel_lookup(pld->pose, agrp->name);
    if (!pchan) {
      continue;
    }
    auto *backup = MEM_calloc_struct<tPoseLib_Backup>("tPoseLib_Backup");
    if (!backup) {
      continue;
    }
    backup->pchan = pchan;
    backup->olddata = *pchan;
    QVI_list_push_back(&pld->backups, backup);
    // Counted once at the start; later selection changes do not alter selcount.
    if (pchan->bone && (pchan->bone->flag & BONE_SELECTED)) {
      pld->selcount++;
    }
    pld->totcount++;
  }
}

void backups_restore(tPoseLib_PreviewData *pld)
{
  // Writes whole channels back and keeps the list, because the same backups serve each preview
  // step and a final cancel.
  for (auto *b = static_cast<tPoseLib_Backup *>(pld->backups.first); b; b = b->next) {
    *b->pchan = b->olddata;
  }
}

bool group_keyed_near(bAction *act, bActionGroup *agrp, float frame)
{
  for (auto *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    if (fcu->grp != agrp) {
      continue;
    }
    for (int i = 0; i < fcu->totvert; i++) {
      const float x = fcu->bezt[i].vec[1][0];
      // Accepts keys up to half a frame away, both ends included: for frame 10 that is 9.5 to
      // 10.5. Without this test a bone not keyed in the pose would take values interpolated from
      // neighbouring poses.
      if (x >= frame - 0.5f && x <= frame + 0.5f) {
        return true;
      }
    }
  }
  return false;
}

void poselib_apply_pose(tPoseLib_PreviewData *pld)
{
  // With no match for the filter there is no pose to apply, and the channels stay as restored.
  if (!pld->marker) {
    return;
  }
  const float frame = float(pld->marker->frame);
  for (auto *agrp = static_cast<bActionGroup *>(pld->act->groups.first); agrp;
       agrp = agrp->next) {
    if (!group_keyed_near(pld->act, agrp, frame)) {
      continue;
    }
    bPoseChannel *pchan = QKE_pose_channel_lookup(pld->pose, agrp->name);
    if (!pchan) {
      continue;
    }
    // With a selection, just selected bones and the active bone take the pose, and they must also
    // be unhidden and on a visible layer. With nothing selected the whole pose is applied.
    if (pld->selcount > 0) {
      Bone *bone = pchan->bone;
      const bool picked = bone && ((bone->flag & BONE_SELECTED) || bone == pld->arm->act_bone);
      if (!picked || (bone->flag & BONE_HIDDEN_P) || !(bone->layer & pld->arm->layer)) {
        continue;
      }
    }
    animsys_eval_action_group(&pld->rna_ptr, pld->act, agrp, nullptr, frame);
  }
}

void poselib_keytag_pose(bContext *C, Scene *scene, tPoseLib_PreviewData *pld)
{
  TransServiceHooks &h = TRANS_service_hooks;
  StructRNA *type = RNA_struct_find("PoseBone");
  for (auto *agrp = static_cast<bActionGroup *>(pld->act->groups.first); agrp;
       agrp = agrp->next) {
    if (!(agrp->flag & AGRP_SELECTED)) {
      continue;
    }
    bPoseChannel *pchan = QKE_pose_channel_lookup(pld->pose, agrp->name);
    if (!pchan) {
      continue;
    }
    const bool allowed = h.anim_autokey_allowed && h.anim_autokey_allowed(scene, &pld->ob->id);
    // Keying needs the permission and all three keying set hooks. If one is absent the channel is
    // not keyed and its bone is marked instead.
    if (!allowed || !h.anim_keyingset_apply || !h.anim_relative_keyingset_source_add ||
        !h.anim_keyingset_sources_free) {
      if (pchan->bone) {
        pchan->bone->flag |= BONE_NO_SELECT_KEYED;
      }
      continue;
    }
    KeyingSet *ks = nullptr;
    // The scene's active keying set is used if the user setting asks for it and one exists;
    // otherwise the built-in LocRotScale set is keyed.
    if ((QKE_userdef.autokey_flag & AUTOKEY_FLAG_ONLY_KEYINGSET) && h.anim_scene_active_keyingset) {
      ks = h.anim_scene_active_keyingset(scene);
    }
    if (ks) {
      // The source list describes this one channel, so it is built and freed on each pass.
      ListBase sources = {nullptr, nullptr};
      h.anim_relative_keyingset_source_add(&sources, &pld->ob->id, type, pchan);
      h.anim_keyingset_apply(C, &sources, nullptr, ks, 0, float(scene->r.cfra));
      h.anim_keyingset_sources_free(&sources);
    } else {
      pose_builtin_keyingset_key(C, pld->ob, pchan, nullptr, "LocRotScale", float(scene->r.cfra));
    }
    if (pchan->bone) {
      pchan->bone->flag &= ~BONE_NO_SELECT_KEYED;
    }
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
}

void header_update(tPoseLib_PreviewData *pld)
{
  if (pld->flag & PL_PREVIEW_SHOWORIGINAL) {
    std::snprintf(pld->headerstr, sizeof(pld->headerstr),
                  "PoseLib Previewing Pose: [Showing Original Pose] | Use Tab to start previewing "
                  "poses again");
  }
  else if (pld->searchstr[0]) {
    char shown[66];
    const int cursor = pld->search_cursor;
    // Draws a bar at the cursor: "walk" with the cursor at 2 shows as "wa|lk". At 0 no bar is
    // drawn. A full filter of 63 characters plus bar and terminator takes 65 bytes, within the 66
    // available.
    if (cursor > 0 && cursor < 64) {
      std::snprintf(shown, sizeof(shown), "%.*s|%s", cursor, pld->searchstr,
                    pld->searchstr + std::min<size_t>(size_t(cursor), std::strlen(pld->searchstr)));
    }
    else {
      std::snprintf(shown, sizeof(shown), "%s", pld->searchstr);
    }
    /* The header holds 200 characters; a long filter and name are cut. */
    char text[400];
    std::snprintf(text, sizeof(text),
                  "PoseLib Previewing Pose: Filter - [%s] | Current Pose - \"%s\"  | Use "
                  "ScrollWheel or PageUp/Down to change",
                  shown, pld->marker ? pld->marker->name : "No Matches");
    QVI_str_copy_bounded(pld->headerstr, text, sizeof(pld->headerstr));
  }
  else {
    char text[400];
    std::snprintf(text, sizeof(text),
                  "PoseLib Previewing Pose: \"%s\"  | Use ScrollWheel or PageUp/Down to change",
                  pld->marker ? pld->marker->name : "");
    QVI_str_copy_bounded(pld->headerstr, text, sizeof(pld->headerstr));
  }
  // There may be no area to write to; the text is then still built but not shown.
  if (pld->sa) {
    ED_area_header_text_set(pld->sa, pld->headerstr);
  }
}

void poselib_preview_apply(bContext *C, wmOperator *op)
{
  auto *pld = static_cast<tPoseLib_PreviewData *>(op->customdata);
  // A header-only redraw skips this block, so moving the filter cursor costs no pose evaluation.
  if (pld->redraw == PL_PREVIEW_REDRAWALL) {
    // On the first pass the channels still hold the original pose. On later ones the previous
    // preview is undone first, or bones absent from the new pose would keep values from the old
    // one.
    if (pld->flag & PL_PREVIEW_FIRSTTIME) {
      pld->flag &= ~PL_PREVIEW_FIRSTTIME;
    }
    else {
      backups_restore(pld);
    }
    if (pld->flag & PL_PREVIEW_SHOWORIGINAL) {
      // pose_index is written back so that running the operator again repeats what is on display:
      // -2 for the original pose, otherwise the marker's position.
      RNA_int_set(op->ptr, "pose_index", -2);
    }
    else {
      RNA_int_set(op->ptr, "pose_index",
                  pld->marker ? QVI_list_index_of(&pld->act->markers, pld->marker) : -1);
      poselib_apply_pose(pld);
    }
    pose_reevaluate(pld);
  }
  // Under RUNONCE there is no session to describe, so the area header is left alone.
  if (pld->state == PL_PREVIEW_RUNNING) {
    header_update(pld);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, pld->ob);
  pld->redraw = PL_PREVIEW_NOREDRAW;
}

void search_matches_build(tPoseLib_PreviewData *pld)
{
  // The links are rebuilt for each new filter, and the markers they point to stay with the action.
  // Matching ignores case: "wa" finds both "Walk" and "Sidewalk".
  QVI_list_free_links(&pld->searchp);
  for (auto *m = static_cast<TimeMarker *>(pld->act->markers.first); m; m = m->next) {
    if (QVI_str_find_nocase(m->name, pld->searchstr)) {
      auto *ld = MEM_calloc_struct<LinkData>("PoseMatch");
      if (ld) {
        ld->data = m;
        QVI_list_push_back(&pld->searchp, ld);
      }
    }
  }
  // The old pose may not pass the new filter, so the choice starts afresh.
  pld->marker = nullptr;
}

// Steps through the list as a ring. In A, B, C a step of 1 from C gives A, and a step of -5 from A
// gives B. from must be an element of list.
template<typename T> T *wrap_step(ListBase *list, T *from, int step)
{
  T *at = from;
  for (int i = 0; i < std::abs(step); i++) {
    at = step > 0 ? (at->next ? at->next : static_cast<T *>(list->first))
                  : (at->prev ? at->prev : static_cast<T *>(list->last));
  }
  return at;
}

void poselib_preview_get_next(tPoseLib_PreviewData *pld, int step)
{
  // Happens after a filter without matches has been emptied: browsing resumes at the first pose,
  // whatever the step.
  if (!pld->marker && step != 0 && !pld->searchstr[0]) {
    pld->marker = static_cast<TimeMarker *>(pld->act->markers.first);
    return;
  }
  if (step == 0) {
    return;
  }
  if (!pld->searchstr[0]) {
    if (pld->marker) {
      pld->marker = wrap_step(&pld->act->markers, pld->marker, step);
    }
    return;
  }
  // Only an edit makes the strings differ, so stepping with keys or the wheel reuses the list.
  if (std::strcmp(pld->searchstr, pld->searchold) != 0) {
    search_matches_build(pld);
  }
  if (!pld->searchp.first) {
    pld->marker = nullptr;
    return;
  }
  // Stepping starts at the current pose if it is among the matches, else at the first match. With
  // Walk and Wave matched and Walk shown, a step of 1 gives Wave.
  auto *start = static_cast<LinkData *>(pld->searchp.first);
  for (auto *ld = start; ld; ld = ld->next) {
    if (ld->data == pld->marker) {
      start = ld;
      break;
    }
  }
  pld->marker = static_cast<TimeMarker *>(wrap_step(&pld->searchp, start, step)->data);
}

void search_input(tPoseLib_PreviewData *pld, const wmEvent *event)
{
  const int len = int(std::strlen(pld->searchstr));
  bool changed = false;
  if (event->kind == BACK_SPACE) {
    if (len > 0 && pld->search_cursor > 0) {
      // The move includes the terminator. In "walk" with the cursor at 2, the three bytes "lk" and
      // the null move left by one and give "wlk".
      std::memmove(pld->searchstr + pld->search_cursor - 1, pld->searchstr + pld->search_cursor,
                   size_t(len - pld->search_cursor + 1));
      pld->search_cursor--;
      changed = true;
    }
  }
  else if (event->kind == DEL) {
    if (len >= 2 && pld->search_cursor < len) {
      std::memmove(pld->searchstr + pld->search_cursor, pld->searchstr + pld->search_cursor + 1,
                   size_t(len - pld->search_cursor));
      changed = true;
    }
  }
  else if (event->char_code && len < 63) {
    // The tail moves right before the character is written, or the byte under the cursor would be
    // lost: an "a" at position 1 of "wlk" gives "walk" and cursor 2.
    std::memmove(pld->searchstr + pld->search_cursor + 1, pld->searchstr + pld->search_cursor,
                 size_t(len - pld->search_cursor + 1));
    pld->searchstr[pld->search_cursor++] = char(event->char_code);
    changed = true;
  }
  if (changed) {
    // The filter now differs from searchold, so unless it has become empty this call also rebuilds
    // the matches.
    poselib_preview_get_next(pld, 1);
    pld->redraw = PL_PREVIEW_REDRAWALL;
  }
}

int poselib_preview_handle_event(tPoseLib_PreviewData *pld, const wmEvent *event)
{
  const int type = event->kind;
  // Must come before any edit, as the comparison with searchstr depends on it.
  std::memcpy(pld->searchold, pld->searchstr, sizeof(pld->searchold));
  // While the original pose is shown there is nothing to step through or filter; Tab returns to
  // the previews, and confirm and cancel still work.
  if (pld->flag & PL_PREVIEW_SHOWORIGINAL) {
    switch (type) {
      case LEFTMOUSE: case NUMPAD_ENTER: case RET: case SPACE:
        pld->state = PL_PREVIEW_CONFIRM;
        break;
      case RIGHTMOUSE: case ESC:
        pld->state = PL_PREVIEW_CANCEL;
        break;
      case MIDDLEMOUSE: case NUMPAD_MINUS: case NUMPAD_PLUS:
        // Passing these on lets the view be moved during the preview.
        return OPERATOR_RUNNING_MODAL | OPERATOR_PASS_THROUGH;
      case TAB:
        pld->flag &= ~PL_PREVIEW_SHOWORIGINAL;
        pld->redraw = PL_PREVIEW_REDRAWALL;
        break;
      default:
        if (type >= NUMPAD_0 && type <= NUMPAD_9) {
          return OPERATOR_RUNNING_MODAL | OPERATOR_PASS_THROUGH;
        }
        break;
    }
    return OPERATOR_RUNNING_MODAL;
  }
  const bool searching = pld->searchstr[0] != 0;
  const int len = int(std::strlen(pld->searchstr));
  auto step = [pld](int n) {
    poselib_preview_get_next(pld, n);
    pld->redraw = PL_PREVIEW_REDRAWALL;
  };
  switch (type) {
    case LEFTMOUSE: case NUMPAD_ENTER: case RET: case SPACE:
      pld->state = PL_PREVIEW_CONFIRM;
      break;
    case RIGHTMOUSE: case ESC:
      pld->state = PL_PREVIEW_CANCEL;
      break;
    case MIDDLEMOUSE:
      return OPERATOR_RUNNING_MODAL | OPERATOR_PASS_THROUGH;
    case WHEELUPMOUSE: case PAGE_UP: step(-1); break;
    case WHEELDOWNMOUSE: case PAGE_DOWN: step(1); break;
    case DOWN_ARROW: step(-5); break;
    case UP_ARROW: step(5); break;
    case LEFT_ARROW:
      if (searching) {
        // Arrow keys move the text cursor while a filter exists, clamped to 0 and len, and step
        // through poses otherwise.
        pld->search_cursor = short(std::max(0, pld->search_cursor - 1));
        pld->redraw = PL_PREVIEW_REDRAWHEADER;
      }
      else {
        step(-1);
      }
      break;
    case RIGHT_ARROW:
      if (searching) {
        pld->search_cursor = short(std::min(len, pld->search_cursor + 1));
        pld->redraw = PL_PREVIEW_REDRAWHEADER;
      }
      else {
        step(1);
      }
      break;
    case HOME:
      if (searching) {
        pld->search_cursor = 0;
        pld->redraw = PL_PREVIEW_REDRAWHEADER;
      }
      else {
        pld->marker = static_cast<TimeMarker *>(pld->act->markers.first);
        pld->act->active_marker = 1;
        pld->redraw = PL_PREVIEW_REDRAWALL;
      }
      break;
    case END:
      if (searching) {
        pld->search_cursor = short(len);
        pld->redraw = PL_PREVIEW_REDRAWHEADER;
      }
      else {
        pld->marker = static_cast<TimeMarker *>(pld->act->markers.last);
        pld->act->active_marker = QVI_list_count(&pld->act->markers);
        pld->redraw = PL_PREVIEW_REDRAWALL;
      }
      break;
    case TAB:
      pld->flag |= PL_PREVIEW_SHOWORIGINAL;
      pld->redraw = PL_PREVIEW_REDRAWALL;
      break;
    default:
      // Numpad keys navigate the view until a filter has been started; after that they are text.
      if (((type >= NUMPAD_0 && type <= NUMPAD_9) || type == NUMPAD_MINUS ||
           type == NUMPAD_PLUS) && !searching) {
        return OPERATOR_RUNNING_MODAL | OPERATOR_PASS_THROUGH;
      }
      search_input(pld, event);
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

void poselib_preview_init(bContext *C, wmOperator *op)
{
  auto *pld = MEM_calloc_struct<tPoseLib_PreviewData>("PoseLib Preview Data");
  // Set before the null check, so that a failed allocation leaves customdata null, which start and
  // cleanup both test.
  op->customdata = pld;
  if (!pld) {
    return;
  }
  Object *ob = CTX_get_active_object(C);
  const int pose_index = RNA_int_get(op->ptr, "pose_index");
  pld->scene = CTX_get_scene(C);
  pld->sa = CTX_get_area(C);
  pld->ob = ob;
  pld->arm = ob ? armature_of(ob) : nullptr;
  pld->pose = ob ? ob->pose : nullptr;
  pld->act = ob ? ob->poselib : nullptr;
  if (ob) {
    RNA_pointer_make_for_id(&ob->id, &pld->rna_ptr);
  }
  if (pld->act) {
    if (pose_index == -2) {
      pld->flag |= PL_PREVIEW_SHOWORIGINAL;
    }
    else if (pose_index == -1) {
      // Index -1 asks for the active pose, stored counting from 1: a value of 3 looks up link 2.
      pld->marker = pld->act->active_marker
                        ? static_cast<TimeMarker *>(
                              QVI_list_link_at(&pld->act->markers, pld->act->active_marker - 1))
                        : nullptr;
    }
    else {
      pld->marker = static_cast<TimeMarker *>(QVI_list_link_at(&pld->act->markers, pose_index));
    }
  }
  if (!ob || !pld->pose || !pld->arm) {
    QKE_report_list_add(op->reports, RPT_ERROR, "PoseLib is only for Armatures in PoseMode");
    pld->state = PL_PREVIEW_ERROR;
    return;
  }
  if (!pld->act) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Object doesn't have a valid PoseLib");
    pld->state = PL_PREVIEW_ERROR;
    return;
  }
  if (!pld->marker) {
    if (!pld->act->markers.first) {
      QKE_report_list_add(op->reports, RPT_ERROR, "PoseLib has no poses to preview/apply");
      pld->state = PL_PREVIEW_ERROR;
      return;
    }
    // Falls back to the first pose. For -2 the missing marker is expected, as the original pose is
    // shown, so no warning is given; the marker is still needed once Tab starts the previews.
    pld->marker = static_cast<TimeMarker *>(pld->act->markers.first);
    if (pose_index >= -1) {
      QKE_report_list_add(op->reports, RPT_WARNING, "PoseLib had no active pose");
    }
  }
  // The backup has to be taken before the first apply, while the channels still hold the original
  // pose.
  backups_build(pld);
  pld->state = PL_PREVIEW_RUNNING;
  pld->flag |= PL_PREVIEW_FIRSTTIME;
  pld->redraw = PL_PREVIEW_REDRAWALL;
  // Opens the pose for the session; cleanup sets POSE_LOCKED again.
  pld->pose->flag |= POSE_DO_UNLOCK;
  pld->pose->flag &= ~POSE_LOCKED;
}

void poselib_preview_cleanup(bContext *C, wmOperator *op)
{
  auto *pld = static_cast<tPoseLib_PreviewData *>(op->customdata);
  if (!pld) {
    return;
  }
  if (pld->sa) {
    ED_area_header_text_set(pld->sa, nullptr);
  }
  // Cleanup also runs after a failed init, when the pose can be null.
  if (pld->pose) {
    pld->pose->flag |= POSE_LOCKED;
  }
  // A cancel puts the original pose back. A confirm keys what is shown and makes it the active
  // pose. Other states just free the record.
  if (pld->state == PL_PREVIEW_CANCEL) {
    backups_restore(pld);
    pose_reevaluate(pld);
  }
  else if (pld->state == PL_PREVIEW_CONFIRM) {
    Scene *scene = pld->scene;
    if (scene) {
      poselib_keytag_pose(C, scene, pld);
    }
    pld->act->active_marker = QVI_list_index_of(&pld->act->markers, pld->marker) + 1;
    DAG_tag_id_and_flush(&pld->ob->id, OB_RECALC_DATA);
    const short mode = scene && scene->toolsettings ? scene->toolsettings->autokey_mode
                                                    : QKE_userdef.autokey_mode;
    // Unless the mode is AUTOKEY_MODE_EDITKEYS, the pose is solved directly and the tag set above
    // is cleared, so that evaluating the animation does not replace the chosen pose.
    if (mode != AUTOKEY_MODE_EDITKEYS) {
      QKE_pose_solve(scene, pld->ob);
      pld->ob->recalc = 0;
    }
  }
  QVI_list_free_links(&pld->backups);
  QVI_list_free_links(&pld->searchp);
  MEM_free_block(pld);
  // A second cleanup then finds null and returns at once.
  op->customdata = nullptr;
}

int poselib_preview_end(bContext *C, wmOperator *op)
{
  auto *pld = static_cast<tPoseLib_PreviewData *>(op->customdata);
  // The state must be read first, because cleanup frees the record.
  const short state = pld ? pld->state : PL_PREVIEW_ERROR;
  poselib_preview_cleanup(C, op);
  return state == PL_PREVIEW_CANCEL || state == PL_PREVIEW_ERROR ? OPERATOR_CANCELLED
                                                                 : OPERATOR_FINISHED;
}

int poselib_preview_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *pld = static_cast<tPoseLib_PreviewData *>(op->customdata);
  // A confirm or cancel key just sets the state; the session ends here on the next event, of
  // whatever kind.
  if (pld->state != PL_PREVIEW_RUNNING) {
    return poselib_preview_end(C, op);
  }
  /* Releases and repeats would step twice per stroke; moves only ask for a redraw. */
  if (event->state != WM_EVENT_PRESS) {
    return OPERATOR_RUNNING_MODAL;
  }
  const int result = poselib_preview_handle_event(pld, event);
  if (pld->redraw) {
    poselib_preview_apply(C, op);
  }
  return result;
}

int poselib_preview_cancel(bContext *C, wmOperator *op)
{
  poselib_preview_cleanup(C, op);
  return OPERATOR_CANCELLED;
}

/* The preview record, or null (cleaned up) after an error. */
tPoseLib_PreviewData *poselib_preview_start(bContext *C, wmOperator *op)
{
  poselib_preview_init(C, op);
  auto *pld = static_cast<tPoseLib_PreviewData *>(op->customdata);
  if (!pld || pld->state == PL_PREVIEW_ERROR) {
    // On an error the report has already been made, so the record is dropped and the caller just
    // cancels.
    poselib_preview_cleanup(C, op);
    return nullptr;
  }
  return pld;
}

int poselib_preview_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!poselib_preview_start(C, op)) {
    return OPERATOR_CANCELLED;
  }
  // The first pose is shown before the handler is added, so the user sees a result before pressing
  // anything.
  poselib_preview_apply(C, op);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int poselib_preview_exec(bContext *C, wmOperator *op)
{
  tPoseLib_PreviewData *pld = poselib_preview_start(C, op);
  if (!pld) {
    return OPERATOR_CANCELLED;
  }
  // RUNONCE keeps the header untouched during the apply; CONFIRM then makes cleanup key the pose
  // and store it as active, as in an interactive session.
  pld->state = PL_PREVIEW_RUNONCE;
  poselib_preview_apply(C, op);
  pld->state = PL_PREVIEW_CONFIRM;
  poselib_preview_cleanup(C, op);
  return OPERATOR_FINISHED;
}

void poselib_define(wmOperatorType *ot, const char *ui_name, const char *idname, const char *tip)
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = poselib_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

PropertyRNA *pose_enum_define(wmOperatorType *ot, const char *description)
{
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "pose", no_items, 0, "Pose", description);
  // The library can change between uses, so the entries are fetched through the callback.
  RNA_def_enum_item_callback(prop, poselib_pose_items);
  return prop;
}

} // namespace

void POSELIB_OT_pose_add(wmOperatorType *ot)
{
  poselib_define(ot, "PoseLib Add Pose", "POSELIB_OT_pose_add",
                 "Add the current Pose to the active Pose Library");
  ot->on_invoke = poselib_add_invoke;
  ot->on_exec = poselib_add_exec;
  RNA_def_int_prop(ot->props_struct, "frame", 1, 0, 2147483647, "Frame", "Frame to store pose on",
                   0, 2147483647);
  // The limit of 64 matches the local name buffer that poselib_add_exec reads this string into.
  RNA_def_string_prop(ot->props_struct, "name", "Pose", 64, "Pose Name",
                      "Name of newly added Pose");
}

void POSELIB_OT_pose_remove(wmOperatorType *ot)
{
  poselib_define(ot, "PoseLib Remove Pose", "POSELIB_OT_pose_remove",
                 "Remove nth pose from the active Pose Library");
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = poselib_remove_exec;
  // Tells the menu invoke which property to list; the chosen entry becomes the pose to remove.
  ot->menu_prop = pose_enum_define(ot, "The pose to remove");
}

void POSELIB_OT_pose_rename(wmOperatorType *ot)
{
  poselib_define(ot, "PoseLib Rename Pose", "POSELIB_OT_pose_rename",
                 "Rename nth pose from the active Pose Library");
  ot->on_invoke = poselib_rename_invoke;
  ot->on_exec = poselib_rename_exec;
  pose_enum_define(ot, "The pose to rename");
  RNA_def_string_prop(ot->props_struct, "name", "RenamedPose", 64, "New Pose Name",
                      "New name for pose");
}

void POSELIB_OT_browse_interactive(wmOperatorType *ot)
{
  poselib_define(ot, "PoseLib Browse Poses", "POSELIB_OT_browse_interactive",
                 "Interactively browse poses in 3D-View");
  ot->on_invoke = poselib_preview_invoke;
  ot->on_modal = poselib_preview_modal;
  ot->on_cancel = poselib_preview_cancel;
  ot->on_exec = poselib_preview_exec;
  // Added to the flags that poselib_define has set, so register and undo stay on.
  ot->flag |= OPTYPE_BLOCKING;
  RNA_def_int_prop(ot->props_struct, "pose_index", -1, -2, 2147483647, "Pose",
                   "Index of the pose to apply (-2 for no change to pose, -1 for poselib active "
                   "pose)",
                   -2, 2147483647);
  RNA_def_float_factor_prop(ot->props_struct, "blend_factor", 1.0f, 0.0f, 1.0f, "Blend Factor",
                            "Amount that the pose is applied on top of the existing poses", 0.0f,
                            1.0f);
}
