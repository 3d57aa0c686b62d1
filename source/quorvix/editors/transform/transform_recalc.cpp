/* After every step of a run and every restore: write the elements back where the data lives
 * elsewhere, keep dependent data consistent (curve handles, mirrored vertices, bone lengths and
 * rolls, mirror-modifier clipping, NLA strips and key order), tag what must be re-evaluated and
 * record animation while playback runs. By editor and, in the 3D view, by the kind of data. */
#include "transform.h"

#include "ED_screen_playback.h"
#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_displist.h"
#include "QKE_editbone.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_lattice.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "WM_window_api.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <cmath>
#include <cstdint>

/* Space flags: the editor does not update what it shows while dragging. */
constexpr int TRANS_SACTION_NO_REALTIME = 0x400;
constexpr int TRANS_SIPO_NO_REALTIME = 0x800;
constexpr int TRANS_SNLA_NO_REALTIME = 0x40;
/* SpaceNla.flag: time is drawn in seconds. */
constexpr int TRANS_SNLA_DRAWSECS = 0x4;
/* ToolSettings.autokey_flag: layered recording pushes the action into the NLA. */
constexpr int TRANS_ANIMRECORD_WITH_NLA = 0x400;
/* NlaStrip.flag */
constexpr int TRANS_NLASTRIP_ACTIVE = 0x1;
constexpr int TRANS_NLASTRIP_AUTO_BLENDS = 0x400;

// A restore runs through the same recalculation as a step. Work that would push the data away from
// its saved values, such as clipping, flattening and snapping, asks this first and is left out, or
// the data would not return to where it began.
static bool trans_cancelling(const TransInfo *t)
{
  return t->state == TRANS_CANCEL;
}

static bool trans_autokey_on(const TransInfo *t)
{
  return t->settings && (t->settings->autokey_mode & 1);
}

void *trans_area_space(const TransInfo *t)
{
  return t->area ? t->area->spacedata.first : nullptr;
}

// Null when there is no scene or the scene has no active base, so callers must test the result
// before using it.
Object *trans_scene_active_object(const Scene *scene)
{
  return (scene && scene->basact) ? scene->basact->object : nullptr;
}

static Object *trans_active_object(const TransInfo *t)
{
  return trans_scene_active_object(t->scene);
}

static void trans_tag_data(ID *id)
{
  DAG_tag_id_and_flush(id, OB_RECALC_DATA);
}

// Fills ac from t and lets the editor hook complete it. Without the hook the answer is false, and
// callers then leave the animation data alone. A true result is needed before trans_anim_channels,
// which reads the data and datatype in ac.
bool trans_anim_context(TransInfo *t, TransAnimContext *ac)
{
  *ac = {};
  ac->scene = t->scene;
  ac->active_object = trans_active_object(t);
  ac->area = t->area;
  ac->region = t->region;
  ac->space = trans_area_space(t);
  ac->spacetype = t->spacetype;
  return TRANS_service_hooks.anim_context_from_editor &&
         TRANS_service_hooks.anim_context_from_editor(ac);
}

// The list is emptied first, so it is valid to walk even when the answer is false. After true the
// caller must release it with trans_anim_channels_free.
bool trans_anim_channels(TransAnimContext *ac, ListBase *list, int filter)
{
  *list = {};
  // Both hooks are required up front: channels that were filtered but could not be freed would
  // leak.
  if (!TRANS_service_hooks.anim_filter_channels || !TRANS_service_hooks.anim_channels_free) {
    return false;
  }
  TRANS_service_hooks.anim_filter_channels(ac, list, filter, ac->data, ac->datatype);
  return true;
}

static void trans_anim_channels_free(ListBase *list)
{
  TRANS_service_hooks.anim_channels_free(list);
}

/* ---- Animation recording while playing back ---- */

void trans_animrecord_check(Scene *scene, ID *id, wmTimer *playback_timer)
{
  if (!scene || !id || !playback_timer) {
    return;
  }
  if ((QKE_userdef.autokey_flag & AUTOKEY_FLAG_AVAILABLE) || !scene->toolsettings ||
      !(scene->toolsettings->autokey_flag & TRANS_ANIMRECORD_WITH_NLA))
  {
    return;
  }
  auto *sad = static_cast<ScreenAnimData *>(playback_timer->user_data);
  // Only a step in which playback has jumped starts a new layer; on other steps recording goes on
  // in the current action.
  if (!sad || !(sad->play_flags & ANIMPLAY_FLAG_JUMPED)) {
    return;
  }
  AnimData *adt = QKE_animdata_of_id(id);
  if (!adt || !adt->action || (adt->flag & ADT_NLA_EDIT_ON)) {
    return;
  }
  float start = 0.0f, end = 0.0f;
  QKE_action_key_range(adt->action, &start, &end, 0);
  // An action whose keys span two frames or less is not worth a strip. Keys at 1 and 3 give
  // exactly 2 and stay in place, while keys at 1 and 4 are pushed down.
  if (end - start <= 2.0f) {
    return;
  }
  NlaStrip *strip = QKE_nla_add_action_strip(adt, adt->action);
  if (!strip) {
    return;
  }
  // The animation data gives up its user of the action along with the pointer. Clearing the
  // pointer alone would leave the user count one too high.
  adt->action->id.us--;
  adt->action = nullptr;
  strip->flag &= ~(NLASTRIP_FLAG_SELECT | TRANS_NLASTRIP_ACTIVE | TRANS_NLASTRIP_AUTO_BLENDS);
  strip->extendmode = NLASTRIP_EXTEND_NOTHING;
  adt->act_extendmode = NLASTRIP_EXTEND_NOTHING;
}

/* ---- Mirror-modifier clipping and mesh mirror partners ---- */

/* The elements before the first one outside the radius or without a location. */
static int trans_located_count(const TransInfo *t)
{
  // Also the index of the first element not counted, so a caller may read loc for every index
  // below it without a null test. Elements after that point are ignored even if they have a
  // location.
  int i = 0;
  while (i < t->count && !(t->elements[i].flag & TDF_NOACTION) && t->elements[i].loc) {
    i++;
  }
  return i;
}

// Holds elements on the mirror plane of each clipping mirror modifier of ob. Modifiers are taken
// in list order and each starts from the location the previous one left. loc is changed in place;
// loc_init is only read.
void trans_mirror_modifier_clip(TransInfo *t, Object *ob)
{
  if (!ob) {
    return;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_MIRROR) {
      continue;
    }
    auto *mmd = reinterpret_cast<MirrorModifierData *>(md);
    const int axes = mmd->flag & (MOD_MIR_AXIS_X | MOD_MIR_AXIS_Y | MOD_MIR_AXIS_Z);
    if (!(mmd->flag & MOD_MIR_CLIPPING) || !axes) {
      continue;
    }
    const bool clip_axis[3] = {(axes & MOD_MIR_AXIS_X) != 0, (axes & MOD_MIR_AXIS_Y) != 0,
                               (axes & MOD_MIR_AXIS_Z) != 0};
    float mtx[4][4], imtx[4][4];
    // The mirror plane belongs to the mirror object when there is one. Both points then go through
    // mtx before the test, and a clipped one comes back through its inverse, imtx.
    const bool in_mirror_space = mmd->mirror_ob != nullptr;
    if (in_mirror_space) {
      float mirror_inv[4][4];
      QVI_m4_invert(mirror_inv, mmd->mirror_ob->obmat);
      QVI_m4_mul(mtx, ob->obmat, mirror_inv);
      QVI_m4_invert(imtx, mtx);
    }
    const int count = trans_located_count(t);
    for (int i = 0; i < count; i++) {
      TransData *td = &t->elements[i];
      if (td->flag & TDF_SKIP) {
        continue;
      }
      float loc[3], iloc[3];
      QVI_v3_copy(loc, td->loc);
      QVI_v3_copy(iloc, td->loc_init);
      if (in_mirror_space) {
        QVI_m4_transform_point(mtx, loc);
        QVI_m4_transform_point(mtx, iloc);
      }
      bool clipped = false;
      for (int a = 0; a < 3; a++) {
        // An axis is clipped when the element started within the tolerance of the plane, or when
        // it has changed sides since. Starting at 0.5 and now at -0.1, the product is -0.05 and
        // the coordinate becomes 0. An element that started on the plane therefore stays there for
        // the whole run.
        if (clip_axis[a] && (std::fabs(iloc[a]) <= mmd->tolerance || loc[a] * iloc[a] < 0.0f)) {
          loc[a] = 0.0f;
          clipped = true;
        }
      }
      // Unclipped elements are not written back, so they don't pick up rounding from the trip
      // through mtx and imtx.
      if (clipped) {
        if (in_mirror_space) {
          QVI_m4_transform_point(imtx, loc);
        }
        QVI_v3_copy(td->loc, loc);
      }
    }
  }
}

void trans_mesh_mirror_apply(TransInfo *t)
{
  const int count = trans_located_count(t);
  for (int i = 0; i < count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_SKIP) {
      continue;
    }
    // The link of a mesh element is its mirror partner, or null when it has none. The partner gets
    // the same location with x negated: (0.3, 1, 2) gives (-0.3, 1, 2).
    if (auto *partner = static_cast<EditMeshVert *>(td->link)) {
      partner->co[0] = -td->loc[0];
      partner->co[1] = td->loc[1];
      partner->co[2] = td->loc[2];
    }
    // Elements flagged as lying on the mirror edge are put back at x = 0, so the two halves keep
    // meeting there.
    if (td->flag & TDF_MIRROR_EDGE) {
      td->loc[0] = 0.0f;
    }
  }
}

/* ---- Edit bones ---- */

void trans_edit_bones_recalc(TransInfo *t, bArmature *arm)
{
  // Without edit bones there is nothing to follow, and the roll pass below is skipped too.
  if (!arm || !arm->edbo) {
    return;
  }
  const bool envelope = t->mode == TFM_BONE_ENVELOPE;
  for (EditBone *ebo = static_cast<EditBone *>(arm->edbo->first); ebo; ebo = ebo->next) {
    if ((ebo->flag & BONE_CONNECTED) && ebo->parent) {
      // A connected child and its parent share one joint, and the side that moved wins. With the
      // parent's tip selected the child's head follows it; otherwise the parent's tail is pulled
      // to the child's head. Envelope mode carries the joint's radius across in the same
      // direction.
      if (ebo->parent->flag & BONE_TIPSEL) {
        QVI_v3_copy(ebo->head, ebo->parent->tail);
        if (envelope) {
          ebo->rad_head = ebo->parent->rad_tail;
        }
      }
      else {
        QVI_v3_copy(ebo->parent->tail, ebo->head);
        if (envelope) {
          ebo->parent->rad_tail = ebo->rad_head;
        }
      }
    }
    float d[3];
    QVI_v3_sub(d, ebo->tail, ebo->head);
    ebo->length = QVI_v3_length(d);
    // No earlier length exists to scale from, so radii and distance are derived from the present
    // one: length 2 gives 0.5, 0.2 and 0.5. The head radius is then capped at the parent's tail
    // radius. This branch also keeps the division below away from zero.
    if (ebo->oldlength == 0.0f) {
      ebo->rad_head = 0.25f * ebo->length;
      ebo->rad_tail = 0.1f * ebo->length;
      ebo->dist = 0.25f * ebo->length;
      if (ebo->parent && ebo->rad_head > ebo->parent->rad_tail) {
        ebo->rad_head = ebo->parent->rad_tail;
      }
    }
    else if (!envelope) {
      // Radii and distance grow with the bone: from length 2 to 3, f is 1.5 and a distance of 0.5
      // becomes 0.75. Storing the new length as oldlength makes the next step scale only by its
      // own change; without that the factors would pile up.
      const float f = ebo->length / ebo->oldlength;
      ebo->dist *= f;
      ebo->rad_head *= f;
      ebo->rad_tail *= f;
      ebo->oldlength = ebo->length;
    }
  }
  // In roll mode the roll is what the user is changing, so deriving it again here would overwrite
  // the result.
  if (t->mode == TFM_BONE_ROLL || !TRANS_service_hooks.armature_roll_to_vector) {
    return;
  }
  // Recomputes the roll so that a bone keeps its orientation about its own axis while its
  // direction changes. It needs the final heads and tails, so it runs after the whole loop above.
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    auto *ebo = static_cast<EditBone *>(td->link);
    if (!ebo) {
      continue;
    }
    float up[3];
    // A rotation turns the bone's starting up axis directly by the matrix of the current step.
    if (t->mode == TFM_ROTATION) {
      QVI_m3_transform_v3_to(up, t->last_matrix, td->axes[2]);
    }
    else {
      float dir[3], q[4];
      QVI_v3_sub(dir, ebo->tail, ebo->head);
      QVI_v3_normalize(dir);
      // Other modes give no single rotation, so the one that takes the starting direction,
      // axes[1], to the present head-to-tail direction is built and applied to the starting up
      // axis. Starting from the saved axes each time keeps errors from building up over the steps.
      QVI_quat_between_v3(q, td->axes[1], dir);
      QVI_v3_copy(up, td->axes[2]);
      QVI_quat_rotate_v3(q, up);
    }
    ebo->roll = TRANS_service_hooks.armature_roll_to_vector(ebo, up);
  }
}

/* ---- 3D view ---- */

void trans_edit_data_recalc(TransInfo *t)
{
  Object *obedit = t->obedit;
  ID *data = static_cast<ID *>(obedit->data);
  switch (obedit->type) {
    case OB_CURVE:
    case OB_SURFACE: {
      if (!trans_cancelling(t)) {
        trans_mirror_modifier_clip(t, obedit);
      }
      trans_tag_data(data);
      auto *cu = static_cast<Curve *>(obedit->data);
      if (cu && cu->editnurb) {
        for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
          // Flattening comes before the handles are recalculated, so automatic handles are worked
          // out from the flattened points.
          if (!trans_cancelling(t) && (nu->flag & CU_2D)) {
            QKE_nurb_flatten_if_2d(nu);
          }
          QKE_nurb_recalc_handles(nu);
        }
      }
      break;
    }
    case OB_LATTICE: {
      trans_tag_data(data);
      auto *lt = static_cast<Lattice *>(obedit->data);
      if (lt && lt->editlatt && (lt->editlatt->flag & LT_OUTSIDE)) {
        QKE_lattice_update_outside(lt->editlatt);
      }
      break;
    }
    case OB_MESH: {
      // The order matters: clipping settles the locations first, mirroring then copies them to the
      // partners, and the normals are computed last from the final shape.
      if (!trans_cancelling(t)) {
        trans_mirror_modifier_clip(t, obedit);
      }
      if (t->flag & TF_MIRROR) {
        trans_mesh_mirror_apply(t);
      }
      trans_tag_data(data);
      auto *me = static_cast<Mesh *>(obedit->data);
      if (me && me->edit_mesh) {
        EM_normals_recompute(me->edit_mesh);
      }
      break;
    }
    case OB_ARMATURE: {
      auto *arm = static_cast<bArmature *>(obedit->data);
      // Lengths and rolls are settled before the mirrored side is updated, so the update starts
      // from finished bones.
      trans_edit_bones_recalc(t, arm);
      if (arm && (arm->flag & ARM_MIRROR_EDIT) && TRANS_service_hooks.armature_mirror_update)
      {
        TRANS_service_hooks.armature_mirror_update(obedit);
      }
      break;
    }
    default:
      trans_tag_data(data);
      break;
  }
}

void trans_pose_recalc(TransInfo *t)
{
  Object *ob = t->pose_object;
  if (t->playback_timer && trans_autokey_on(t)) {
    // Runs before the keying, so a finished layer has already moved to the NLA when the new key is
    // written. Keying first would put that key into the old action.
    trans_animrecord_check(t->scene, &ob->id, t->playback_timer);
    trans_autokey_pose(nullptr, t->scene, static_cast<View3D *>(t->view), ob, t->mode, 0);
  }
  auto *arm = static_cast<bArmature *>(ob->data);
  // With delayed deform only the pose is solved here; the object is not tagged, so what depends on
  // it is not re-evaluated at each step.
  if (arm && (arm->flag & ARM_DELAYDEFORM)) {
    QKE_pose_solve(t->scene, ob);
  }
  else {
    trans_tag_data(&ob->id);
  }
}

static void trans_objects_recalc(TransInfo *t)
{
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    // Ends the loop where a skipped element only passes its turn: the elements after the first one
    // without action are not visited.
    if (td->flag & TDF_NOACTION) {
      break;
    }
    if ((td->flag & TDF_SKIP) || !td->object) {
      continue;
    }
    if (t->playback_timer && trans_autokey_on(t)) {
      trans_animrecord_check(t->scene, &td->object->id, t->playback_timer);
      trans_autokey_object(nullptr, t->scene, static_cast<View3D *>(t->view), td->object,
                           t->mode);
    }
    DAG_tag_id_and_flush(&td->object->id, OB_RECALC_ALL);
  }
}

static void trans_view3d_recalc(TransInfo *t)
{
  // Snapping moves the elements themselves, so it must come before any branch below writes them
  // out or keys them.
  if (!trans_cancelling(t)) {
    snap_project_elements(t);
  }
  Object *active = trans_active_object(t);
  // The first match wins: edit data, then pose, then particles, then objects. TF_OBJECT lets an
  // object be transformed as a whole even while it has particle edit data.
  if (t->obedit) {
    trans_edit_data_recalc(t);
  }
  else if ((t->flag & TF_POSE) && t->pose_object) {
    trans_pose_recalc(t);
  }
  else if (active && trans_particle_edit_exists(t, active) && !(t->flag & TF_OBJECT)) {
    trans_particles_flush(t);
  }
  else {
    trans_objects_recalc(t);
  }
  auto *v3d = static_cast<View3D *>(t->view);
  if (v3d && v3d->drawtype == OB_SHADED) {
    QKE_scene_displists_reset(t->scene);
  }
}

/* ---- Dopesheet and graph editor ---- */

static void trans_action_recalc(TransInfo *t)
{
  TransAnimContext ac;
  ListBase channels;
  if (!trans_anim_context(t, &ac) ||
      !trans_anim_channels(&ac, &channels, TRANS_ANIMFILTER_RECALC_KEYS))
  {
    return;
  }
  auto *saction = static_cast<SpaceAction *>(trans_area_space(t));
  // The flag only suppresses the live update of the channels; the list is still freed below.
  if (!(saction && (saction->flag & TRANS_SACTION_NO_REALTIME)) &&
      TRANS_service_hooks.anim_channel_update)
  {
    for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
      TRANS_service_hooks.anim_channel_update(t->scene, ch);
    }
  }
  trans_anim_channels_free(&channels);
}

static bool trans_fcurve_any_selected(const FCurve *fcu)
{
  for (int i = 0; i < fcu->totvert; i++) {
    const BezTriple *bezt = &fcu->bezt[i];
    if ((bezt->f1 | bezt->f2 | bezt->f3) & BEZT_SELECT) {
      return true;
    }
  }
  return false;
}

/* A key of an F-curve being re-sorted. */
struct BeztMap {
  BezTriple *bezt; /* the key at its old place */
  // Both start as the key's index in the curve. old_index stays, while new_index changes by one
  // with each swap in trans_beztmaps_sort.
  int old_index, new_index;
  short swap_handles; /* 0 undecided, 1 swap, -1 keep */
  // The interpolation of the key before this one, or its own for the first key, and its own. The
  // former decides whether the left handle is in play, the latter the right.
  short prev_ipo, ipo;
};

// Bubble sort by frame that moves only the map entries, never the curve's keys. Frames 10, 30, 20
// need one swap, which gives the key at 30 new_index 2 and the key at 20 new_index 1. Keys on
// equal frames are not swapped, so they keep their order and the loop ends.
static void trans_beztmaps_sort(BeztMap *maps, int count)
{
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i < count; i++) {
      BeztMap *m = &maps[i];
      if (m->swap_handles == 0) {
        const float(*v)[3] = m->bezt->vec;
        // Handles are swapped only when both have crossed the key: the left one lies to its right
        // and the right one to its left. The test is made once per key, as its coordinates don't
        // change during the sort.
        m->swap_handles = (v[0][0] > v[1][0] && v[2][0] < v[1][0]) ? 1 : -1;
      }
      if (i + 1 < count && maps[i + 1].bezt->vec[1][0] < m->bezt->vec[1][0]) {
        m->new_index++;
        maps[i + 1].new_index--;
        BeztMap tmp = *m;
        *m = maps[i + 1];
        maps[i + 1] = tmp;
        swapped = true;
      }
    }
  }
}

/* Points the companions that aimed at a key's old place at its new one. A key element's own
 * handle pointers follow its key too, or they would drag another key's handles. */
static void trans_beztmaps_repoint(TransInfo *t, FCurve *fcu, const BeztMap *maps, int count,
                                   unsigned char *adjusted)
{
  for (int i = 0; i < count; i++) {
    const BeztMap *m = &maps[i];
    BezTriple *dst = &fcu->bezt[m->new_index];
    for (int j = 0; j < t->count; j++) {
      // An element is moved at most once. If a key goes from slot 1 to slot 2 and its neighbour
      // the other way, an element already sent to slot 2 would otherwise match the neighbour's old
      // place and be sent back to slot 1.
      if (adjusted[j]) {
        continue;
      }
      TransData2D *td2d = &t->elements_2d[j];
      if (m->prev_ipo == BEZT_IPO_BEZ && (m->bezt->f1 & BEZT_SELECT) &&
          td2d->target == m->bezt->vec[0])
      {
        td2d->target = (m->swap_handles == 1) ? dst->vec[2] : dst->vec[0];
        adjusted[j] = 1;
      }
      if (m->ipo == BEZT_IPO_BEZ && (m->bezt->f3 & BEZT_SELECT) &&
          td2d->target == m->bezt->vec[2])
      {
        td2d->target = (m->swap_handles == 1) ? dst->vec[0] : dst->vec[2];
        adjusted[j] = 1;
      }
      if ((m->bezt->f2 & BEZT_SELECT) && td2d->target == m->bezt->vec[1]) {
        td2d->target = dst->vec[1];
        if (td2d->handle1 == m->bezt->vec[0]) {
          td2d->handle1 = dst->vec[0];
        }
        if (td2d->handle2 == m->bezt->vec[2]) {
          td2d->handle2 = dst->vec[2];
        }
        adjusted[j] = 1;
      }
    }
  }
}

// adjusted has one byte per element and is shared by the curves of a run. When null, the curve is
// sorted without any repointing.
static void trans_graph_resort_curve(TransInfo *t, FCurve *fcu, unsigned char *adjusted)
{
  if (!fcu->bezt || fcu->totvert == 0) {
    return;
  }
  const int count = fcu->totvert;
  BeztMap *maps = MEM_calloc_array<BeztMap>(size_t(count), "BeztMaps");
  for (int i = 0; i < count; i++) {
    BezTriple *bezt = &fcu->bezt[i];
    maps[i].bezt = bezt;
    maps[i].old_index = maps[i].new_index = i;
    maps[i].prev_ipo = (i > 0) ? fcu->bezt[i - 1].ipo : bezt->ipo;
    maps[i].ipo = bezt->ipo;
  }
  trans_beztmaps_sort(maps, count);
  // Repointing has to happen while the curve is still in its old order, because it reads each
  // key's selection flags at the old place. After the sort those flags would belong to other keys.
  if (adjusted) {
    trans_beztmaps_repoint(t, fcu, maps, count, adjusted);
  }
  MEM_free_block(maps);
  QKE_fcurve_sort_keys(fcu);
  // Handles depend on the neighbouring keys, so they are recalculated once the order is final.
  QKE_fcurve_recalc_handles(fcu);
}

static void trans_graph_resort_channels(TransInfo *t, ListBase *channels)
{
  unsigned char *adjusted = nullptr;
  if (t->count > 0 && t->elements_2d) {
    adjusted = MEM_calloc_array<unsigned char>(size_t(t->count), "beztmap_adjusted_map");
  }
  for (auto *ch = static_cast<TransAnimChannel *>(channels->first); ch; ch = ch->next) {
    if (ch->type == TRANS_ANIMTYPE_FCURVE && ch->key_data) {
      trans_graph_resort_curve(t, static_cast<FCurve *>(ch->key_data), adjusted);
    }
  }
  if (adjusted) {
    MEM_free_block(adjusted);
  }
}

// For callers that hold no channel list. It handles each F-curve channel found, whether or not its
// keys are out of order.
void trans_graph_resort(TransInfo *t)
{
  TransAnimContext ac;
  ListBase channels;
  if (!trans_anim_context(t, &ac) ||
      !trans_anim_channels(&ac, &channels, TRANS_ANIMFILTER_RECALC_CURVES))
  {
    return;
  }
  trans_graph_resort_channels(t, &channels);
  trans_anim_channels_free(&channels);
}

static void trans_graph_recalc(TransInfo *t)
{
  TransAnimContext ac;
  ListBase channels;
  if (!trans_anim_context(t, &ac)) {
    return;
  }
  // The elements are written to the keys first; the unit restore, the order check and the handles
  // below all work on the written values.
  trans_graph_flush(t);
  if (!trans_anim_channels(&ac, &channels, TRANS_ANIMFILTER_RECALC_CURVES)) {
    return;
  }
  auto *sipo = static_cast<SpaceIpo *>(trans_area_space(t));
  const bool realtime = !(sipo && (sipo->flag & TRANS_SIPO_NO_REALTIME));
  int unsorted = 0;
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    auto *fcu = static_cast<FCurve *>(ch->key_data);
    if (ch->type != TRANS_ANIMTYPE_FCURVE || !fcu || !trans_fcurve_any_selected(fcu)) {
      continue;
    }
    // Brings the selected parts of the curve back from the displayed unit to the stored one before
    // anything else reads them.
    if (TRANS_service_hooks.anim_unit_mapping_apply_fcurve) {
      TRANS_service_hooks.anim_unit_mapping_apply_fcurve(
          t->scene, ch->id, fcu,
          TRANS_ANIM_UNITCONV_RESTORE | TRANS_ANIM_UNITCONV_ONLYSEL |
              TRANS_ANIM_UNITCONV_SELVERTS);
    }
    // Handles of an unsorted curve are left for the resort, since its neighbours are still wrong
    // here.
    if (QKE_fcurve_keys_unsorted(fcu)) {
      unsorted++;
    }
    else {
      QKE_fcurve_recalc_handles(fcu);
    }
    if (realtime && TRANS_service_hooks.anim_channel_update) {
      TRANS_service_hooks.anim_channel_update(t->scene, ch);
    }
  }
  // One pass after the loop serves all the curves, so the map of adjusted elements is allocated
  // once, and only when some curve needs it.
  if (unsorted) {
    trans_graph_resort_channels(t, &channels);
  }
  trans_anim_channels_free(&channels);
}

/* ---- NLA editor ---- */

static void trans_nla_strip_frames_set(NlaStrip *strip, float start, float end)
{
  PointerRNA ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("NlaStrip"), strip, &ptr);
  /* Each setter keeps the strip at least 0.1 long against its other end as it stands: a strip
   * moved past its own end in one step must get its end first. */
  if (end > strip->end) {
    rna_NlaStrip_end_frame_set(&ptr, end);
    rna_NlaStrip_start_frame_set(&ptr, start);
  }
  else {
    rna_NlaStrip_start_frame_set(&ptr, start);
    rna_NlaStrip_end_frame_set(&ptr, end);
  }
}

// Writes the saved range straight into the strip, without the setters and their limits.
// Neighbouring transitions are stretched to meet it again, and a strip that changed track returns
// to its old one.
static void trans_nla_cancel(TransDataNla *tdn)
{
  NlaStrip *strip = tdn->strip;
  strip->start = tdn->start[0];
  strip->end = tdn->end[0];
  if (strip->prev && strip->prev->type == NLASTRIP_TYPE_TRANSITION) {
    strip->prev->end = tdn->start[0];
  }
  if (strip->next && strip->next->type == NLASTRIP_TYPE_TRANSITION) {
    strip->next->start = tdn->end[0];
  }
  QKE_nlameta_fit_children(strip);
  if (tdn->track != tdn->old_track) {
    QVI_list_unlink(&tdn->track->strips, strip);
    QVI_list_push_back(&tdn->old_track->strips, strip);
  }
}

/* Keeps the strip's new range clear of its fixed neighbours. */
static void trans_nla_overlaps_resolve(TransDataNla *tdn)
{
  const NlaStrip *strip = tdn->strip;
  const NlaStrip *prev = strip->prev;
  const NlaStrip *next = strip->next;
  for (int pass = 0; pass < 5; pass++) {
    const bool p_exceeded =
        prev && prev->type != NLASTRIP_TYPE_TRANSITION && tdn->start[0] < prev->end;
    const bool n_exceeded =
        next && next->type != NLASTRIP_TYPE_TRANSITION && tdn->end[0] > next->start;
    // With both sides exceeded, or on the last pass, shifting can't settle it. The strip then
    // fills the gap between its neighbours, or keeps its present range when one of them is
    // missing.
    if ((p_exceeded && n_exceeded) || pass == 4) {
      if (prev && next) {
        tdn->start[0] = prev->end;
        tdn->end[0] = next->start;
      }
      else {
        tdn->start[0] = strip->start;
        tdn->end[0] = strip->end;
      }
    }
    else if (n_exceeded) {
      // Shifts both ends alike, so the length is kept. With the next strip at 50, a range of 45-60
      // moves back by 10 to 35-50, and the following pass checks that against the previous strip.
      const float offset = tdn->end[0] - next->start;
      tdn->start[0] -= offset;
      tdn->end[0] -= offset;
    }
    else if (p_exceeded) {
      const float offset = prev->end - tdn->start[0];
      tdn->start[0] += offset;
      tdn->end[0] += offset;
    }
    else {
      break;
    }
  }
}

static void trans_nla_autosnap(TransInfo *t, const SpaceNla *snla, TransDataNla *tdn)
{
  if (!snla) {
    return;
  }
  if (snla->autosnap == TRANS_AUTOSNAP_FRAME) {
    if ((snla->flag & TRANS_SNLA_DRAWSECS) && t->scene) {
      // Times are rounded to whole seconds while staying in frames. At 24 frames per second, frame
      // 40 is 1.67 seconds, rounds to 2 and becomes frame 48.
      const double fps = double(t->scene->r.frs_sec) / double(t->scene->r.frs_sec_base);
      tdn->start[0] = float(std::floor(tdn->start[0] / fps + 0.5) * fps);
      tdn->end[0] = float(std::floor(tdn->end[0] / fps + 0.5) * fps);
    }
    else {
      tdn->start[0] = std::floor(tdn->start[0] + 0.5f);
      tdn->end[0] = std::floor(tdn->end[0] + 0.5f);
    }
  }
  else if (snla->autosnap == TRANS_AUTOSNAP_MARKER && t->scene &&
           TRANS_service_hooks.anim_markers_nearest_frame)
  {
    tdn->start[0] = TRANS_service_hooks.anim_markers_nearest_frame(&t->scene->markers,
                                                                   tdn->start[0]);
    tdn->end[0] = TRANS_service_hooks.anim_markers_nearest_frame(&t->scene->markers,
                                                                 tdn->end[0]);
  }
}

// Moves the strip one track at a time towards the row it was dragged to and stops at the first
// track that is missing or has no room. A strip at index 2 dragged to row 4 takes two hops. track
// and track_index change together, so the next step measures from where the strip really is.
static void trans_nla_track_change(TransDataNla *tdn)
{
  NlaStrip *strip = tdn->strip;
  const int d1 = int(tdn->start[1]) / TRANS_NLA_CHANNEL_STEP - tdn->track_index;
  const int d2 = int(tdn->end[1]) / TRANS_NLA_CHANNEL_STEP - tdn->track_index;
  if (d1 == 0 && d2 == 0) {
    return;
  }
  const int delta = d2 ? d2 : d1;
  const int steps = delta > 0 ? delta : -delta;
  for (int n = 0; n < steps; n++) {
    NlaTrack *to = delta > 0 ? tdn->track->next : tdn->track->prev;
    if (!to || !QKE_nlatrack_has_space(to, strip->start, strip->end)) {
      break;
    }
    QVI_list_unlink(&tdn->track->strips, strip);
    QKE_nlatrack_insert_strip(to, strip);
    tdn->track = to;
    tdn->track_index += delta > 0 ? 1 : -1;
  }
}

static void trans_nla_recalc(TransInfo *t)
{
  // The records run parallel to the elements, so there must be one for each index below t->count.
  auto *records = static_cast<TransDataNla *>(t->mode_data);
  if (!records) {
    return;
  }
  auto *snla = static_cast<SpaceNla *>(trans_area_space(t));
  for (int i = 0; i < t->count; i++) {
    TransDataNla *tdn = &records[i];
    if (tdn->handle == 0 || !tdn->strip || !tdn->track) {
      continue;
    }
    if (!(snla && (snla->flag & TRANS_SNLA_NO_REALTIME)) && TRANS_service_hooks.anim_id_update) {
      TRANS_service_hooks.anim_id_update(t->scene, tdn->id);
    }
    if (trans_cancelling(t)) {
      trans_nla_cancel(tdn);
      continue;
    }
    trans_nla_overlaps_resolve(tdn);
    trans_nla_autosnap(t, snla, tdn);
    // The strip gets its new frames before the track change, which tests the other track for room
    // with the strip's own start and end.
    trans_nla_strip_frames_set(tdn->strip, tdn->start[0], tdn->end[0]);
    QKE_nlameta_fit_children(tdn->strip);
    trans_nla_track_change(tdn);
  }
}

/* ---- Image editor ---- */

static void trans_image_recalc(TransInfo *t)
{
  if (!t->obedit || t->obedit->type != OB_MESH) {
    return;
  }
  // The coordinates are written to the mesh before live unwrap solves again, so the solver works
  // with the present positions.
  trans_uv_flush(t);
  auto *sima = static_cast<SpaceImage *>(trans_area_space(t));
  if (sima && (sima->flag & TRANS_SI_LIVE_UNWRAP) &&
      TRANS_service_hooks.live_unwrap_re_solve)
  {
    TRANS_service_hooks.live_unwrap_re_solve();
  }
  trans_tag_data(static_cast<ID *>(t->obedit->data));
}

void trans_data_recalc_2d(TransInfo *t)
{
  switch (t->spacetype) {
    case SPACE_NODE:
      trans_2d_flush(t);
      break;
    case TRANS_SPACE_SEQUENCER:
      trans_seq_flush(t);
      break;
    case TRANS_SPACE_DOPESHEET:
      trans_action_recalc(t);
      break;
    case TRANS_SPACE_GRAPH:
      trans_graph_recalc(t);
      break;
    case SPACE_NLA:
      trans_nla_recalc(t);
      break;
    case SPACE_IMAGE:
      trans_image_recalc(t);
      break;
    default:
      break;
  }
}

// The entry point after a step or a restore. The 3D view goes by the kind of data; the other
// editors are told apart by space type, and an unlisted type does nothing.
void trans_data_recalc(TransInfo *t)
{
  if (t->spacetype == SPACE_VIEW3D) {
    trans_view3d_recalc(t);
  }
  else {
    trans_data_recalc_2d(t);
  }
}
