/* Once a run ends, confirmed or cancelled, each editor's own work: merge vertices, remove keys
 * that now lie under moved keys, move markers with keys or strips, sort NLA strips, write solved
 * IK into the pose, invalidate physics caches, tag the moved data and, with automatic keying,
 * key what was moved. */
#include "transform.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_fcurve.h"
#include "QKE_ptcache.h"
#include "QKE_global.h"
#include "QKE_key.h"
#include "QKE_nla_strips.h"
#include "QKE_scene.h"
#include "RNA_access.h"

#include "QKE_ik.h"
#include "QKE_motion_path.h"
#include "QVI_listbase.h"
#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <cmath>
#include <cstring>

/* Object.avs and bPose.avs bake flag: motion paths are shown. */
constexpr int TRANS_MOTION_PATH_BAKED = 0x4;
/* UserDef.autokey_flag */
constexpr int TRANS_AUTOKEY_ONLY_KEYINGSET = 0x40;
/* SpaceSeq.flag: markers move with strips. */
constexpr int TRANS_SEQ_MARKER_TRANS = 0x2;
/* SpaceAction.flag */
constexpr int TRANS_SACTION_NO_CLEAN = 0x10;
// Read only for a confirmed time translation; other modes leave the markers where they are.
constexpr int TRANS_SACTION_MARKER_TRANS = 0x800;
/* SpaceIpo.flag: no key cleaning after a transform. */
constexpr int TRANS_SIPO_NO_CLEAN = 0x2;
/* Bone.flag */
constexpr int TRANS_BONE_UNKEYED = 0x2000;
/* Keying set insertion mode. */
constexpr int TRANS_KEYINGSET_INSERT = 0;

static bool trans_is_cancelled(const TransInfo *t)
{
  return t->state == TRANS_CANCEL;
}

static bool trans_is_duplication(const TransInfo *t)
{
  // Recognised by the undo name alone, with case respected. An operator that duplicates and then
  // transforms must therefore keep "Duplicate" in that name, or a cancelled run will not clean its
  // keys. A null name counts as no duplication.
  return t->undo_name && std::strstr(t->undo_name, "Duplicate") != nullptr;
}

/* Keys are cleaned when the run was confirmed, and after a duplication even when cancelled:
 * the copies stay where they were made. */
static bool trans_keys_clean_wanted(const TransInfo *t)
{
  return !trans_is_cancelled(t) || trans_is_duplication(t);
}

static void trans_anim_refresh(TransAnimContext *ac)
{
  if (TRANS_service_hooks.anim_editkeyframes_refresh) {
    TRANS_service_hooks.anim_editkeyframes_refresh(ac);
  }
}

/* ---- Cleaning keys ---- */

static bool trans_bezt_selected(const BezTriple *bezt)
{
  // A key counts as selected when its centre or either of its handles is.
  return ((bezt->f1 | bezt->f2 | bezt->f3) & BEZT_SELECT) != 0;
}

// Removes unselected keys that share a frame with a selected one. With keys at 1, 10, 10 and 20
// and one of the two at 10 selected, only the other key at 10 goes. Two selected keys on one frame
// both stay.
void trans_fcurve_clean(FCurve *fcu)
{
  if (!fcu || !fcu->bezt || fcu->totvert <= 0 || !TRANS_service_hooks.anim_fcurve_key_delete_at)
  {
    return;
  }
  const int total = fcu->totvert;
  // The frames are copied out first because deleting keys changes the key array. The array is
  // sized for the worst case, in which every key is selected.
  float *frames = MEM_calloc_array<float>(size_t(total), "FCurveSelFrameNums");
  int selected = 0;
  for (int i = 0; i < total; i++) {
    if (trans_bezt_selected(&fcu->bezt[i])) {
      frames[selected++] = fcu->bezt[i].vec[1][0];
    }
  }
  // With no key selected there is nothing to compare against, and with all of them selected there
  // is nothing that could be removed.
  if (selected > 0 && selected < total) {
    /* From the end, so that a removal never shifts a key that is still to be examined. */
    for (int i = fcu->totvert - 1; i >= 0; i--) {
      const BezTriple *bezt = &fcu->bezt[i];
      if (trans_bezt_selected(bezt)) {
        continue;
      }
      for (int j = 0; j < selected; j++) {
        // From frame 2 on, neighbouring floats lie further apart than FLT_EPSILON, so the test
        // there amounts to equal frames. Keys a fraction of a frame apart are both kept.
        if (std::fabs(bezt->vec[1][0] - frames[j]) < FLT_EPSILON) {
          TRANS_service_hooks.anim_fcurve_key_delete_at(fcu, i, 0);
          // Has to leave the inner loop: after the deletion bezt no longer refers to the key
          // examined, and a second match would delete another one.
          break;
        }
      }
    }
    // Done once after all removals, as the handles depend on the neighbours a key ends up with.
    QKE_fcurve_recalc_handles(fcu);
  }
  MEM_free_block(frames);
}

/* Cleans fcu in scene time when adt maps the channel through the NLA. */
static void trans_fcurve_clean_mapped(AnimData *adt, FCurve *fcu)
{
  // The two mapping calls form a pair, and both depend on this one flag, so that the keys are
  // never left in scene time. Without a mapping the curve is cleaned as it stands.
  const bool mapped = adt && TRANS_service_hooks.anim_nla_mapping_apply_fcurve;
  if (mapped) {
    TRANS_service_hooks.anim_nla_mapping_apply_fcurve(adt, fcu, 0, 1);
  }
  trans_fcurve_clean(fcu);
  if (mapped) {
    TRANS_service_hooks.anim_nla_mapping_apply_fcurve(adt, fcu, 1, 1);
  }
}

static AnimData *trans_channel_nla_mapping(TransAnimContext *ac, TransAnimChannel *ch)
{
  return TRANS_service_hooks.anim_nla_mapping_of_channel
             ? TRANS_service_hooks.anim_nla_mapping_of_channel(ac, ch)
             : nullptr;
}

/* Cleans the F-curves of channels filtered with filter. */
static void trans_channels_clean(TransAnimContext *ac, int filter)
{
  ListBase channels;
  // The channel list is filled only on success, so it is freed only on the path below.
  if (!trans_anim_channels(ac, &channels, filter)) {
    return;
  }
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    if (ch->type == TRANS_ANIMTYPE_FCURVE && ch->key_data) {
      trans_fcurve_clean_mapped(trans_channel_nla_mapping(ac, ch),
                                static_cast<FCurve *>(ch->key_data));
    }
  }
  TRANS_service_hooks.anim_channels_free(&channels);
}

void trans_action_clean(TransAnimContext *ac, bAction *act)
{
  if (!ac || !act) {
    return;
  }
  // Works on a copy of the context, so the caller's data and datatype are unchanged when the
  // function returns.
  TransAnimContext action_ac = *ac;
  action_ac.data = act;
  action_ac.datatype = TRANS_ANIMCONT_ACTION;
  trans_channels_clean(&action_ac, TRANS_ANIMFILTER_KEYS_EDIT);
}

/* ---- Markers ---- */

/* Moves the selected markers with the run: all of them for side 'B', else those on the side. */
static void trans_markers_follow(TransInfo *t, int frames)
{
  // Sides 'L' and 'R' are judged against the current frame of the scene. Any other letter moves no
  // marker.
  if (t->side_of_frame == 'B') {
    QKE_scene_markers_shift(t->scene, frames, MARKER_SELECT);
  }
  else if (t->side_of_frame == 'L' || t->side_of_frame == 'R') {
    QKE_scene_markers_shift_side(t->scene, frames, MARKER_SELECT, t->scene->r.cfra,
                                 t->side_of_frame);
  }
}

static int trans_round_frames(float value)
{
  // Halves go up, towards the larger number: 2.5 becomes 3, -2.5 becomes -2 and -2.6 becomes -3. A
  // plain cast would cut towards zero instead and turn 2.9 into 2.
  return int(std::floor(value + 0.5f));
}

/* ---- 2D editors ---- */

static void trans_sequencer_after_update(TransInfo *t)
{
  auto *sseq = static_cast<SpaceSeq *>(trans_area_space(t));
  // Markers follow only when the editor's option is on and the run was confirmed.
  if (!sseq || !(sseq->flag & TRANS_SEQ_MARKER_TRANS) || trans_is_cancelled(t) || !t->scene) {
    return;
  }
  // A slide keeps its offset in values, the other modes in last_translation, so each branch reads
  // its own source. A slide moves the markers only for side 'B', the other modes only for 'L' and
  // 'R'.
  if (t->mode == TFM_SEQSLIDE) {
    if (t->side_of_frame == 'B') {
      QKE_scene_markers_shift(t->scene, trans_round_frames(t->values[0]), MARKER_SELECT);
    }
  }
  else if (t->side_of_frame == 'L' || t->side_of_frame == 'R') {
    trans_markers_follow(t, trans_round_frames(t->last_translation[0]));
  }
}

static void trans_dopesheet_after_update(TransInfo *t)
{
  TransAnimContext ac;
  if (!trans_anim_context(t, &ac)) {
    return;
  }
  auto *saction = static_cast<SpaceAction *>(trans_area_space(t));
  // Two conditions have to agree: the editor must not have cleaning switched off, and the way the
  // run ended must call for it.
  const bool may_clean = !(saction && (saction->flag & TRANS_SACTION_NO_CLEAN)) &&
                         trans_keys_clean_wanted(t);
  if (ac.datatype == TRANS_ANIMCONT_DOPESHEET || ac.datatype == TRANS_ANIMCONT_SHAPEKEY) {
    if (may_clean) {
      trans_channels_clean(&ac, TRANS_ANIMFILTER_KEYS_EDIT);
    }
  }
  else if (ac.datatype == TRANS_ANIMCONT_ACTION) {
    if (Object *ob = ac.active_object) {
      // An action on an object with a pose or shape keys changes more than the object's transform,
      // so everything is recalculated. Otherwise the transform is enough.
      const bool full = ob->pose || QKE_object_shape_key(ob);
      DAG_tag_id_and_flush(&ob->id, full ? OB_RECALC_ALL : OB_RECALC_OB);
    }
    if (may_clean) {
      // The context's data is the action itself for this datatype, which is what makes the cast
      // valid.
      trans_action_clean(&ac, static_cast<bAction *>(ac.data));
    }
  }
  if (saction && (saction->flag & TRANS_SACTION_MARKER_TRANS) && !trans_is_cancelled(t) &&
      t->mode == TFM_TIME_TRANSLATE && t->scene)
  {
    trans_markers_follow(t, trans_round_frames(t->last_translation[0]));
  }
  // Refreshed after the cleaning and the marker shift, so that the editor sees the final keys.
  trans_anim_refresh(&ac);
  if (saction) {
    // Reached by confirmed and cancelled runs alike, so the editor does not stay marked as moving.
    saction->flag &= ~TRANS_SACTION_MOVING;
  }
}

// Same cleaning rule as the dope sheet, but over the graph editor's own choice of curves and
// without any marker handling.
static void trans_graph_after_update(TransInfo *t)
{
  TransAnimContext ac;
  if (!trans_anim_context(t, &ac)) {
    return;
  }
  auto *sipo = static_cast<SpaceIpo *>(trans_area_space(t));
  if (!(sipo && (sipo->flag & TRANS_SIPO_NO_CLEAN)) && trans_keys_clean_wanted(t)) {
    trans_channels_clean(&ac, TRANS_ANIMFILTER_CURVES_EDIT);
  }
  trans_anim_refresh(&ac);
}

// Tracks are put in order for cancelled runs too, since nothing here looks at the state of the
// run.
static void trans_nla_after_update(TransInfo *t)
{
  TransAnimContext ac;
  ListBase channels;
  if (!trans_anim_context(t, &ac) ||
      !trans_anim_channels(&ac, &channels, TRANS_ANIMFILTER_NLA_TRACKS))
  {
    return;
  }
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    if (ch->type != TRANS_ANIMTYPE_NLATRACK || !ch->data) {
      continue;
    }
    auto *track = static_cast<NlaTrack *>(ch->data);
    // Strips may have been moved past one another, so each track is sorted before its metas are
    // taken apart.
    QKE_nlatrack_sort(track);
    QKE_nlastrips_ungroup_metas(&track->strips, 0, 1);
  }
  TRANS_service_hooks.anim_channels_free(&channels);
  // The refresh needs only the context, so it can follow the release of the channel list.
  if (TRANS_service_hooks.anim_nla_after_operation_refresh) {
    TRANS_service_hooks.anim_nla_after_operation_refresh(&ac);
  }
}

// Space types not named here need no further work.
void trans_after_update_2d(bContext * /*C*/, TransInfo *t)
{
  switch (t->spacetype) {
    case TRANS_SPACE_SEQUENCER:
      trans_sequencer_after_update(t);
      break;
    case TRANS_SPACE_DOPESHEET:
      trans_dopesheet_after_update(t);
      break;
    case TRANS_SPACE_GRAPH:
      trans_graph_after_update(t);
      break;
    case SPACE_NLA:
      trans_nla_after_update(t);
      break;
    default:
      break;
  }
}

/* ---- Automatic keying ---- */

/* The keying choices common to objects and pose channels. */
struct TransAutokey {
  bContext *C;
  Scene *scene;
  // Points to a list local to the caller, who frees its sources after the keying. It must not be
  // used beyond that.
  ListBase *sources;
  // Null when the object has no animation data or no action yet; the code that walks its curves
  // checks for that.
  bAction *act;
  int flag; /* INSERTKEY_* */
  float frame;
};

// Accepts a null set and then does nothing, so callers can pass the result of a lookup straight
// in.
static void trans_keyingset_apply(const TransAutokey &k, KeyingSet *ks)
{
  if (ks && TRANS_service_hooks.anim_keyingset_apply) {
    TRANS_service_hooks.anim_keyingset_apply(k.C, k.sources, nullptr, ks,
                                             TRANS_KEYINGSET_INSERT, k.frame);
  }
}

// The name must match a built-in keying set exactly. If the lookup gives null, no key is set and
// nothing is reported.
static void trans_builtin_keyingset_apply(const TransAutokey &k, const char *name)
{
  if (TRANS_service_hooks.anim_builtin_keyingset_by_name) {
    trans_keyingset_apply(k, TRANS_service_hooks.anim_builtin_keyingset_by_name(nullptr, name));
  }
}

// Sets a key on the same path and array index the curve already animates, in the curve's own group
// if it has one. The curve is deselected first.
static void trans_fcurve_key_available(const TransAutokey &k, ID *id, FCurve *fcu)
{
  fcu->flag &= ~FCURVE_SELECTED;
  if (TRANS_service_hooks.anim_keyframe_insert_path) {
    TRANS_service_hooks.anim_keyframe_insert_path(id, k.act, fcu->grp ? fcu->grp->name : nullptr,
                                                  fcu->rna_path, fcu->array_index, k.frame,
                                                  k.flag);
  }
}

/* "needed" keys only what the mode changed: for rotation and scale about the cursor or the
 * active element the location too, when do_loc_with_pivot says so. */
static void trans_keys_needed(const TransAutokey &k, View3D *v3d, int mode, bool do_loc_with_pivot,
                              const char *translation_set)
{
  bool do_loc = false, do_rot = false, do_scale = false;
  const bool align = v3d && (v3d->flag & V3D_ALIGN);
  // Without a 3D view the median is assumed, which counts as a pivot that does not ask for
  // location keys.
  const int around = v3d ? v3d->around : V3D_AROUND_MEDIAN;
  const bool pivot_moves = around == TRANS_AROUND_CURSOR || around == TRANS_AROUND_ACTIVE;
  if (mode == TFM_TRANSLATION) {
    do_loc = true;
  }
  else if (mode == TFM_ROTATION) {
    // Turning about the cursor or another element also carries the object or bone along, so its
    // location changes. With the align option on, rotation itself is not keyed and only this
    // location key can remain.
    do_loc = pivot_moves && do_loc_with_pivot;
    do_rot = !align;
  }
  else if (mode == TFM_RESIZE) {
    do_loc = pivot_moves && do_loc_with_pivot;
    // Modes other than translation, rotation and resize leave all three choices false and set no
    // key.
    do_scale = !align;
  }
  if (do_loc) {
    trans_builtin_keyingset_apply(k, translation_set);
  }
  if (do_rot) {
    trans_builtin_keyingset_apply(k, "Rotation");
  }
  if (do_scale) {
    trans_builtin_keyingset_apply(k, "Scale");
  }
}

// Without the hook the answer is no, so automatic keying stays off altogether.
static bool trans_autokey_allowed(Scene *scene, ID *id)
{
  return TRANS_service_hooks.anim_autokey_allowed &&
         TRANS_service_hooks.anim_autokey_allowed(scene, id);
}

static int trans_keyframing_flags(Scene *scene)
{
  return TRANS_service_hooks.anim_keyframing_flags
             ? TRANS_service_hooks.anim_keyframing_flags(scene, 1)
             : 0;
}

static KeyingSet *trans_active_keyingset(Scene *scene)
{
  return TRANS_service_hooks.anim_scene_active_keyingset
             ? TRANS_service_hooks.anim_scene_active_keyingset(scene)
             : nullptr;
}

static void trans_source_add(ListBase *sources, ID *id, const char *type, void *data)
{
  // A source is added only when the hook that frees sources is present too, so that no source is
  // created that could not be released.
  if (TRANS_service_hooks.anim_relative_keyingset_source_add &&
      TRANS_service_hooks.anim_keyingset_sources_free)
  {
    TRANS_service_hooks.anim_relative_keyingset_source_add(sources, id, RNA_struct_find(type),
                                                           data);
  }
}

static void trans_sources_free(ListBase *sources)
{
  // An empty list means no source was added, and there is nothing to release.
  if (sources->first && TRANS_service_hooks.anim_keyingset_sources_free) {
    TRANS_service_hooks.anim_keyingset_sources_free(sources);
  }
}

// Sets the keys for one moved object, following the user's preference. The first rule that applies
// wins: the active keying set, then the curves that already exist, then what the mode changed, and
// failing those, location, rotation and scale together.
void trans_autokey_object(bContext *C, Scene *scene, View3D *v3d, Object *ob, int mode)
{
  if (!scene || !ob || !trans_autokey_allowed(scene, &ob->id)) {
    return;
  }
  ListBase sources = {};
  TransAutokey k = {C, scene, &sources, ob->adt ? ob->adt->action : nullptr,
                    trans_keyframing_flags(scene), float(scene->r.cfra)};
  KeyingSet *active_ks = trans_active_keyingset(scene);
  trans_source_add(&sources, &ob->id, "Object", ob);
  const int pref = QKE_userdef.autokey_flag;
  // Both parts are needed. With the preference on but no active keying set, the choice falls
  // through to the rules below.
  if ((pref & TRANS_AUTOKEY_ONLY_KEYINGSET) && active_ks) {
    trans_keyingset_apply(k, active_ks);
  }
  else if (pref & AUTOKEY_FLAG_AVAILABLE) {
    // "Available" keys only existing curves, so an object without an action gets no keys at all
    // here.
    if (k.act) {
      for (auto *fcu = static_cast<FCurve *>(k.act->curves.first); fcu; fcu = fcu->next) {
        trans_fcurve_key_available(k, &ob->id, fcu);
      }
    }
  }
  else if (pref & AUTOKEY_FLAG_NEEDED) {
    // The last flag is false for the active object, which does not move when it is itself the
    // pivot.
    trans_keys_needed(k, v3d, mode, ob != trans_scene_active_object(scene), "Location");
  }
  else {
    trans_builtin_keyingset_apply(k, "LocRotScale");
  }
  trans_sources_free(&sources);
}

/* 1 when path animates a pose bone named name ("pose.bones[\"name\"]..."). */
static bool trans_path_is_bone(const char *path, const char *name)
{
  if (!path || !std::strstr(path, "bones")) {
    return false;
  }
  const char *open = std::strstr(path, "bones[\"");
  if (!open) {
    return false;
  }
  // Moves past the opening quote, so that open points at the first letter of the name inside the
  // path.
  open += std::strlen("bones[\"");
  const char *close = std::strchr(open, '"');
  if (!close) {
    return false;
  }
  const size_t len = size_t(close - open);
  // The lengths are compared first because strncmp alone would accept a prefix. For
  // pose.bones["Arm.L"].location the length is 5, so a bone named "Arm" does not match.
  return std::strlen(name) == len && std::strncmp(open, name, len) == 0;
}

// Keys the bones the run moved, by the same order of preferences as for objects. targetless_ik
// tells that an IK solution without a target was written into the bones, which changes what has to
// be keyed.
void trans_autokey_pose(bContext *C, Scene *scene, View3D *v3d, Object *ob, int mode,
                        int targetless_ik)
{
  if (!scene || !ob || !ob->pose) {
    return;
  }
  ListBase *channels = &ob->pose->chanbase;
  if (!trans_autokey_allowed(scene, &ob->id)) {
    for (auto *pchan = static_cast<bPoseChannel *>(channels->first); pchan; pchan = pchan->next)
    {
      if (pchan->bone && (pchan->bone->flag & BONE_TRANSFORM)) {
        // With keying refused, the moved bones are marked as changed but not keyed. A later run
        // that may key them clears the mark.
        pchan->bone->flag |= TRANS_BONE_UNKEYED;
      }
    }
    return;
  }
  KeyingSet *active_ks = trans_active_keyingset(scene);
  int flag = trans_keyframing_flags(scene);
  if (targetless_ik) {
    // After such an IK solve the values to key are to be taken from the bones' matrices, so the
    // flag is added for all bones of the run.
    flag |= INSERTKEY_MATRIX;
  }
  const int pref = QKE_userdef.autokey_flag;
  for (auto *pchan = static_cast<bPoseChannel *>(channels->first); pchan; pchan = pchan->next) {
    if (!pchan->bone || !(pchan->bone->flag & BONE_TRANSFORM)) {
      continue;
    }
    pchan->bone->flag &= ~TRANS_BONE_UNKEYED;
    // Each bone gets its own source list, since a relative keying set keys whatever its sources
    // name. One shared list would key earlier bones again.
    ListBase sources = {};
    TransAutokey k = {C, scene, &sources, ob->adt ? ob->adt->action : nullptr, flag,
                      float(scene->r.cfra)};
    trans_source_add(&sources, &ob->id, "PoseBone", pchan);
    if ((pref & TRANS_AUTOKEY_ONLY_KEYINGSET) && active_ks) {
      trans_keyingset_apply(k, active_ks);
    }
    else if (pref & AUTOKEY_FLAG_AVAILABLE) {
      if (k.act) {
        for (auto *fcu = static_cast<FCurve *>(k.act->curves.first); fcu; fcu = fcu->next) {
          // The action holds the curves of the whole armature, so only those whose path names this
          // bone are keyed.
          if (trans_path_is_bone(fcu->rna_path, pchan->name)) {
            trans_fcurve_key_available(k, &ob->id, fcu);
          }
        }
      }
    }
    else if (pref & AUTOKEY_FLAG_NEEDED) {
      // A translation that was solved as IK has turned the bones of the chain, so rotation is
      // keyed in place of location.
      trans_keys_needed(k, v3d, mode, true, targetless_ik ? "Rotation" : "Location");
    }
    else {
      trans_builtin_keyingset_apply(k, "LocRotScale");
    }
    trans_sources_free(&sources);
  }
  // Recalculated once after the last bone, when all new keys are in place, and only if the pose
  // shows paths and a context was given.
  if (C && (ob->pose->avs.path_bakeflag & TRANS_MOTION_PATH_BAKED) &&
      TRANS_service_hooks.anim_pose_motion_paths_recalc)
  {
    TRANS_service_hooks.anim_pose_motion_paths_recalc(C, scene, ob);
  }
}

/* ---- 3D view ---- */

void trans_pose_after_update(bContext *C, TransInfo *t)
{
  Object *ob = t->pose_object;
  const bool cancelled = trans_is_cancelled(t);
  int targetless_ik = 0;
  // The IK solution is written into the pose only for a confirmed translation. In all other cases
  // just the automatic mark is taken off the targetless constraints.
  if (cancelled || t->mode != TFM_TRANSLATION) {
    if (ob->pose) {
      for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
           pchan = pchan->next)
      {
        if (bKinematicConstraint *data = trans_targetless_ik_find(pchan)) {
          data->flag &= ~CONSTRAINT_IK_AUTO;
        }
      }
    }
  }
  else {
    // Must come before trans_autoik_clear, which removes the temporary constraints the solution
    // comes from, and before the keying, which needs the resulting bone values.
    targetless_ik = trans_targetless_ik_apply(ob);
  }
  // Automatic IK belongs to translation only, and it is cleared after a cancelled translation as
  // well.
  if (t->mode == TFM_TRANSLATION) {
    trans_autoik_clear(ob);
  }
  if (cancelled) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
    auto *arm = static_cast<bArmature *>(ob->data);
    if (arm && (arm->flag & ARM_DELAYDEFORM)) {
      // Follows the tagging on purpose: with delayed deformation on, the armature object's own
      // pending recalculation is dropped here.
      ob->recalc = 0;
    }
  }
  else {
    trans_autokey_pose(C, t->scene, static_cast<View3D *>(t->view), ob, t->mode,
                       targetless_ik);
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
}

/* Moved objects recompute the motion paths of the selected ones. */
static void objects_motion_paths_recalc(Scene *scene)
{
  // The list head lives on the stack, but its links do not, so they are freed at the end even if
  // nothing was baked.
  ListBase targets = {nullptr, nullptr};
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if ((base->flag & BA_SELECT) && base->object) {
      QKE_motionpath_gather_targets(base->object, &targets);
    }
  }
  if (targets.first) {
    QKE_motionpath_bake(scene, &targets);
  }
  QVI_list_free_links(&targets);
}

static void trans_objects_after_update(bContext *C, TransInfo *t)
{
  bool motion_paths = false;
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    // Ends the loop instead of skipping one element, so elements that need no action have to stand
    // at the end of the array. TDF_SKIP below passes over a single element.
    if (td->flag & TDF_NOACTION) {
      break;
    }
    Object *ob = td->object;
    if ((td->flag & TDF_SKIP) || !ob) {
      continue;
    }
    // Moving an object can outdate its physics cache. Its data is then recalculated too, in
    // addition to the transform that is tagged for every object.
    if (QKE_ptcache_object_outdate_and_reset(t->scene, ob)) {
      ob->recalc |= OB_RECALC_DATA;
    }
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB);
    // A cancelled run has put the objects back, so they are tagged for an update but not keyed.
    if (!trans_is_cancelled(t)) {
      trans_autokey_object(C, t->scene, static_cast<View3D *>(t->view), ob, t->mode);
      if (ob->avs.path_bakeflag & TRANS_MOTION_PATH_BAKED) {
        // Only noted here. The baking covers all selected objects in one go, so it waits until the
        // last object has been keyed.
        motion_paths = true;
      }
    }
  }
  if (C && motion_paths) {
    objects_motion_paths_recalc(t->scene);
  }
}

void trans_edit_automerge(TransInfo *t)
{
  EM_merge_doubles_after_transform(t->scene, t->obedit, 1);
}

// Only a mesh keeps something that has to be updated here; other types in edit mode return at
// once.
void trans_edit_after_update(TransInfo *t)
{
  if (t->obedit->type != OB_MESH) {
    return;
  }
  auto *me = static_cast<Mesh *>(t->obedit->data);
  if (me && me->edit_mesh) {
    ED_mesh_mirror_spatial_table(t->obedit, me->edit_mesh, nullptr, 'e');
  }
}

// Sends a finished run to the one editor or mode it belongs to. The order of the branches matters:
// in a 3D view edit mode comes before pose, pose before particles, and plain objects take whatever
// is left.
void trans_after_update(bContext *C, TransInfo *t)
{
  // A run that moved nothing, or a dummy run, ends here and reaches none of the steps below.
  if (t->count == 0 || t->mode == TFM_DUMMY) {
    return;
  }
  Object *active = trans_scene_active_object(t->scene);
  // Merging comes first, so the edit-mode step further down works on the merged mesh. A cancelled
  // run merges nothing.
  if (t->spacetype == SPACE_VIEW3D && t->obedit && !trans_is_cancelled(t)) {
    trans_edit_automerge(t);
  }
  if (t->spacetype != SPACE_VIEW3D) {
    trans_after_update_2d(C, t);
  }
  else if (t->obedit) {
    trans_edit_after_update(t);
  }
  else if ((t->flag & TF_POSE) && t->pose_object) {
    trans_pose_after_update(C, t);
  }
  else if (active && trans_particle_edit_exists(t, active) && !(t->flag & TF_OBJECT)) {
    /* Particle keys need nothing further. */
  }
  else {
    trans_objects_after_update(C, t);
  }
  // Every branch above comes through here. The temporary base bits tell the snap search which
  // objects move, so one left set would keep its object from being a snap target in the next run.
  trans_object_base_flags_clear(t);
  // Only a modal run in a 3D view gets its manipulator type back, from the value kept in
  // saved_twtype.
  if (t->spacetype == SPACE_VIEW3D && (t->flag & TF_MODAL) && t->view) {
    static_cast<View3D *>(t->view)->twtype = t->saved_twtype;
  }
}
