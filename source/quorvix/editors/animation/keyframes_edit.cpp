/* The keyframe-editing loops over F-curves, groups, actions, objects, scenes and the summary,
 * and the stock test and edit callbacks with their maths. */
#include "ED_keyframes_edit.h"
#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "anim_filter_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_fcurve.h"
#include "QKE_material.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "camera_types.h"
#include "curve_types.h"
#include "lamp_types.h"
#include "metaball_types.h"
#include "fcurve_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "world_types.h"
#include "node_types.h"

#include <algorithm>
#include <cmath>

namespace
{

// Runs a test and an edit callback over the keys of a curve, and finds the curves by walking
// actions, groups, objects, scenes or a filtered summary. The state struct travels through all
// calls: the curve loop records the current curve, index and test result in it, while the meaning
// of f1, f2, list and data depends on the callback in use. A non-zero return from an edit stops
// the whole walk and is passed up. Edits may leave keys out of time order, which
// ANIM_keyframes_refresh puts right. The getters map mode numbers to callbacks.
constexpr float KEY_EPSILON = 1.1920929e-7f;

// Looks at the centre point alone: a key with just a handle selected fails here but passes
// any_sel.
bool key_sel(const BezTriple *b)
{
  return b->f2 & 1;
}
bool any_sel(const BezTriple *b)
{
  return (b->f1 | b->f2 | b->f3) & 1;
}
void sel_all(BezTriple *b)
{
  b->f1 |= 1;
  b->f2 |= 1;
  b->f3 |= 1;
}
void desel_all(BezTriple *b)
{
  b->f1 &= ~1;
  b->f2 &= ~1;
  b->f3 &= ~1;
}

// The first curve whose loop returns non-zero ends the walk, so later curves are not visited. A
// null action counts as one without curves.
short action_loop(KeyframeEditState *ked, bAction *act, KeyframeEditFunc test,
                  KeyframeEditFunc edit, FcuEditFunc fcu_cb)
{
  for (FCurve *fcu = act ? static_cast<FCurve *>(act->curves.first) : nullptr; fcu;
       fcu = fcu->next) {
    if (ANIM_fcurve_keyframes_loop(ked, fcu, test, edit, fcu_cb)) {
      return 1;
    }
  }
  return 0;
}

short group_loop(KeyframeEditState *ked, bActionGroup *agrp, KeyframeEditFunc test,
                 KeyframeEditFunc edit, FcuEditFunc fcu_cb)
{
  // The next link may lead on into curves of another group, so the grp comparison ends the walk.
  for (FCurve *fcu = agrp ? static_cast<FCurve *>(agrp->channels.first) : nullptr;
       fcu && fcu->grp == agrp; fcu = fcu->next) {
    if (ANIM_fcurve_keyframes_loop(ked, fcu, test, edit, fcu_cb)) {
      return 1;
    }
  }
  return 0;
}

short animdata_loop(KeyframeEditState *ked, AnimData *adt, KeyframeEditFunc test,
                    KeyframeEditFunc edit, FcuEditFunc fcu_cb, int filterflag)
{
  if (!adt) {
    return 0;
  }
  // The flag swaps the source instead of adding to it: with it set, driver curves are walked and
  // the action is left out.
  if (filterflag & ADS_FILTER_ONLYDRIVERS) {
    for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
      if (ANIM_fcurve_keyframes_loop(ked, fcu, test, edit, fcu_cb)) {
        return 1;
      }
    }
    return 0;
  }
  return adt->action ? action_loop(ked, adt->action, test, edit, fcu_cb) : 0;
}

// Each case casts ob->data to the struct that belongs to the object type, so a wrong pairing would
// read adt from the wrong place. The types match those in anim_object_data_hide_bit; a new type
// needs an entry in both before object_loop walks it.
AnimData *data_adt(Object *ob)
{
  if (!ob->data) {
    return nullptr;
  }
  switch (ob->type) {
  case OB_MESH: return static_cast<Mesh *>(ob->data)->adt;
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT: return static_cast<Curve *>(ob->data)->adt;
  case OB_META: return static_cast<MetaBall *>(ob->data)->adt;
  case OB_LAMP: return static_cast<Lamp *>(ob->data)->adt;
  case OB_CAMERA: return static_cast<Camera *>(ob->data)->adt;
  case OB_ARMATURE: return static_cast<bArmature *>(ob->data)->adt;
  default: return nullptr;
  }
}

// Visits the object's own animation first, then shape keys, materials, object data and particle
// settings, leaving out the parts that filterflag hides. Any part that reports non-zero ends the
// walk.
short object_loop(KeyframeEditState *ked, Object *ob, KeyframeEditFunc test,
                  KeyframeEditFunc edit, FcuEditFunc fcu_cb, int filterflag)
{
  if (!ob) {
    return 0;
  }
  if (animdata_loop(ked, ob->adt, test, edit, fcu_cb, filterflag)) {
    return 1;
  }
  Key *key = anim_object_shapekey(ob);
  if (key && !(filterflag & ADS_FILTER_NOSHAPEKEYS) &&
      animdata_loop(ked, key->adt, test, edit, fcu_cb, filterflag)) {
    return 1;
  }
  if (!(filterflag & ADS_FILTER_NOMAT)) {
    // Material slots are numbered from 1 to totcol inclusive, and a slot without a material is
    // skipped.
    for (int a = 1; a <= ob->totcol; a++) {
      Material *ma = QKE_object_material_get(ob, a);
      if (ma && animdata_loop(ked, ma->adt, test, edit, fcu_cb, filterflag)) {
        return 1;
      }
    }
  }
  const int hide = anim_object_data_hide_bit(ob->type);
  // The sign is checked before the bit is used as a mask, because -1 stands for a type without a
  // bit and would overlap any flag that is set.
  if (hide > 0 && !(filterflag & hide) && animdata_loop(ked, data_adt(ob), test, edit, fcu_cb,
                                                         filterflag)) {
    return 1;
  }
  if (!(filterflag & ADS_FILTER_NOPART)) {
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (psys->part && animdata_loop(ked, psys->part->adt, test, edit, fcu_cb, filterflag)) {
        return 1;
      }
    }
  }
  return 0;
}

short scene_loop(KeyframeEditState *ked, Scene *sce, KeyframeEditFunc test, KeyframeEditFunc edit,
                 FcuEditFunc fcu_cb, int filterflag)
{
  if (!sce) {
    return 0;
  }
  // The chain stops at the first part that reports non-zero and turns the result into 0 or 1.
  return animdata_loop(ked, sce->adt, test, edit, fcu_cb, filterflag) ||
         (sce->world && animdata_loop(ked, sce->world->adt, test, edit, fcu_cb, filterflag)) ||
         (sce->nodetree && animdata_loop(ked, sce->nodetree->adt, test, edit, fcu_cb, filterflag));
}

short summary_loop(KeyframeEditState *ked, AnimFilterContext *ac, KeyframeEditFunc test,
                   KeyframeEditFunc edit, FcuEditFunc fcu_cb)
{
  if (!ac) {
    return 0;
  }
  ListBase list = {};
  ANIM_animdata_filter(ac, &list, ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY, ac->data,
                       ac->datatype);
  short ret = 0;
  // A stop ends the loop through ret instead of returning from inside it, so the list is freed on
  // both outcomes.
  for (bAnimListElem *ale = static_cast<bAnimListElem *>(list.first); ale && !ret;
       ale = ale->next) {
    if (ale->datatype == ANIMKEY_FCURVE) {
      ret = ANIM_fcurve_keyframes_loop(ked, static_cast<FCurve *>(ale->key_data), test, edit,
                                       fcu_cb);
    }
  }
  QVI_list_free_links(&list);
  return ret;
}

/* ---- Tests ---- */

short with_handles(KeyframeEditState *ked, BezTriple *bezt, bool (*ok)(KeyframeEditState *,
                                                                       const float *))
{
  // The centre is tested in any case, the handles just on request. A key at 10 with handles at 8
  // and 12, tested for the range 9 to 13, yields KEYFRAME_OK_KEY and KEYFRAME_OK_H2. select_bezier
  // later reads these bits to pick the parts to change.
  short flags = ok(ked, bezt->vec[1]) ? KEYFRAME_OK_KEY : 0;
  if (ked && (ked->iter_flags & KEYFRAME_ITER_INCL_HANDLES)) {
    if (ok(ked, bezt->vec[0])) {
      flags |= KEYFRAME_OK_H1;
    }
    if (ok(ked, bezt->vec[2])) {
      flags |= KEYFRAME_OK_H2;
    }
  }
  return flags;
}

// ked must be set, since the comparison reads f1 from it. Frames of 1 or more that differ at all
// are at least KEY_EPSILON apart as floats, so up there a match means equality.
short ok_frame(KeyframeEditState *ked, BezTriple *bezt)
{
  return with_handles(ked, bezt, [](KeyframeEditState *k, const float *v) {
    return std::fabs(v[0] - k->f1) < KEY_EPSILON;
  });
}
short ok_frame_range(KeyframeEditState *ked, BezTriple *bezt)
{
  return with_handles(ked, bezt, [](KeyframeEditState *k, const float *v) {
    // Both bounds are excluded: for 10 to 20, a key on 10 or 20 fails and one on 10.5 passes.
    return k->f1 < v[0] && v[0] < k->f2;
  });
}
// One selected part is enough to pass the key as a whole, handles included.
short ok_selected(KeyframeEditState *, BezTriple *bezt)
{
  return any_sel(bezt) ? KEYFRAME_OK_ALL : 0;
}
short ok_value(KeyframeEditState *ked, BezTriple *bezt)
{
  return with_handles(ked, bezt, [](KeyframeEditState *k, const float *v) {
    return std::fabs(v[1] - k->f1) < KEY_EPSILON;
  });
}
short ok_value_range(KeyframeEditState *ked, BezTriple *bezt)
{
  return with_handles(ked, bezt, [](KeyframeEditState *k, const float *v) {
    return k->f1 < v[1] && v[1] < k->f2;
  });
}
// data must point to an rctf. In contrast to the range tests, a point on the edge of the box
// counts as inside.
short ok_in_box(KeyframeEditState *ked, BezTriple *bezt)
{
  if (!ked || !ked->data) {
    return 0;
  }
  return with_handles(ked, bezt, [](KeyframeEditState *k, const float *v) {
    const rctf *r = static_cast<const rctf *>(k->data);
    return v[0] >= r->xmin && v[0] <= r->xmax && v[1] >= r->ymin && v[1] <= r->ymax;
  });
}

/* ---- Snapping and mirroring ---- */

short snap_cframe(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt) && ked && ked->scene) {
    // Just the centre moves, and the key may pass its neighbours. ANIM_keyframes_refresh sorts the
    // keys and recalculates the handles afterwards; the same goes for the other edits here that
    // write a key's time.
    bezt->vec[1][0] = float(ked->scene->r.cfra);
  }
  return 0;
}
short snap_nearest_frame(KeyframeEditState *, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    // Halves round up: 10.5 goes to 11 and -10.5 to -10.
    bezt->vec[1][0] = std::floor(bezt->vec[1][0] + 0.5f);
  }
  return 0;
}
short snap_nearest_second(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt) && ked && ked->scene) {
    // At 25 frames with a base of 1, frame 30 is 1.2 seconds and goes to 25, while frame 38 is
    // 1.52 seconds and goes to 50.
    const float fps = float(ked->scene->r.frs_sec) / ked->scene->r.frs_sec_base;
    bezt->vec[1][0] = fps * std::floor(bezt->vec[1][0] / fps + 0.5f);
  }
  return 0;
}
short snap_nearest_marker(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    // ked->list has to hold markers here. keyframe_frame_list_cb fills the same field with
    // cfraElem items, so one state cannot serve both at once.
    bezt->vec[1][0] = ED_markers_find_nearest_frame(ked ? &ked->list : nullptr, bezt->vec[1][0]);
  }
  return 0;
}
short snap_horizontal(KeyframeEditState *, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    // Levels both handles with the key. Handle types 1 and 2 are then switched to 3, and the other
    // types stay.
    bezt->vec[0][1] = bezt->vec[2][1] = bezt->vec[1][1];
    if (bezt->h1 == 1 || bezt->h1 == 2) {
      bezt->h1 = 3;
    }
    if (bezt->h2 == 1 || bezt->h2 == 2) {
      bezt->h2 = 3;
    }
  }
  return 0;
}
short snap_value(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt) && ked) {
    // f1 is read as a value here, whereas mirror_marker reads it as a frame.
    bezt->vec[1][1] = ked->f1;
  }
  return 0;
}

short mirror_cframe(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt) && ked && ked->scene) {
    const float cfra = float(ked->scene->r.cfra);
    // Reflects about the current frame: with it at 20, a key at 15 goes to 25. Reflected keys end
    // up in reverse time order, so the curve needs sorting afterwards.
    bezt->vec[1][0] = cfra + (cfra - bezt->vec[1][0]);
  }
  return 0;
}
short mirror_yaxis(KeyframeEditState *, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    // Reflects in time about frame 0 and leaves the value alone; mirror_xaxis negates the value
    // and leaves the time alone.
    bezt->vec[1][0] = -bezt->vec[1][0];
  }
  return 0;
}
short mirror_xaxis(KeyframeEditState *, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    bezt->vec[1][1] = -bezt->vec[1][1];
  }
  return 0;
}
short mirror_marker(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt) && ked) {
    bezt->vec[1][0] = ked->f1 + (ked->f1 - bezt->vec[1][0]);
  }
  return 0;
}
short mirror_value(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt) && ked) {
    bezt->vec[1][1] = ked->f1 + (ked->f1 - bezt->vec[1][1]);
  }
  return 0;
}

/* ---- Handles, interpolation, keyframe type ---- */

template<unsigned char TYPE> short set_handles_auto_like(KeyframeEditState *, BezTriple *bezt)
{
  // Returning here also keeps the mismatch rule below away from a key whose handles are not
  // selected.
  if (!((bezt->f1 | bezt->f3) & 1)) {
    return 0;
  }
  if (bezt->f1 & 1) {
    bezt->h1 = TYPE;
  }
  if (bezt->f3 & 1) {
    bezt->h2 = TYPE;
  }
  // When the two sides end up different, types 1 and 3 become 0 on whichever side has them. With
  // both at 3 and just the left handle set to 2, the right one turns to 0. If the left is set to 1
  // beside a 2, the left itself turns to 0.
  if (bezt->h1 != bezt->h2) {
    if (bezt->h1 == 3 || bezt->h1 == 1) {
      bezt->h1 = 0;
    }
    if (bezt->h2 == 3 || bezt->h2 == 1) {
      bezt->h2 = 0;
    }
  }
  return 0;
}
// Writes the type without looking at the other side, so the two handles may end up with different
// types.
template<unsigned char TYPE> short set_handles_plain(KeyframeEditState *, BezTriple *bezt)
{
  if (bezt->f1 & 1) {
    bezt->h1 = TYPE;
  }
  if (bezt->f3 & 1) {
    bezt->h2 = TYPE;
  }
  return 0;
}
// A query in the form of an edit: it changes nothing, and the first selected handle whose type is
// not 0 makes it return 1. That stops ANIM_fcurve_keyframes_loop, whose own return value is then
// the answer.
short handles_not_free(KeyframeEditState *, BezTriple *bezt)
{
  return ((bezt->f1 & 1) && bezt->h1 != 0) || ((bezt->f3 & 1) && bezt->h2 != 0);
}

template<short IPO> short set_ipo(KeyframeEditState *, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    bezt->ipo = IPO;
  }
  return 0;
}
template<unsigned char TYPE> short set_keytype(KeyframeEditState *, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    // The key type is stored in the field called hide.
    bezt->hide = TYPE;
  }
  return 0;
}

/* ---- Selection ---- */

short select_bezier(KeyframeEditState *ked, BezTriple *bezt, bool select)
{
  auto set = [select](unsigned char &f) { f = select ? (f | 1) : (f & ~1); };
  // With handles included, just the parts that passed the test change, as recorded in cur_flags.
  // The curve loop leaves cur_flags at 0 when there is no test, and then no part changes.
  if (ked && (ked->iter_flags & KEYFRAME_ITER_INCL_HANDLES)) {
    if (ked->cur_flags & KEYFRAME_OK_KEY) {
      set(bezt->f2);
    }
    if (ked->cur_flags & KEYFRAME_OK_H1) {
      set(bezt->f1);
    }
    if (ked->cur_flags & KEYFRAME_OK_H2) {
      set(bezt->f3);
    }
  } else {
    set(bezt->f1);
    set(bezt->f2);
    set(bezt->f3);
  }
  return 0;
}
short select_bezier_add(KeyframeEditState *ked, BezTriple *bezt)
{
  return select_bezier(ked, bezt, true);
}
short select_bezier_subtract(KeyframeEditState *ked, BezTriple *bezt)
{
  return select_bezier(ked, bezt, false);
}
short select_bezier_invert(KeyframeEditState *, BezTriple *bezt)
{
  // The centre decides and the handles follow it, whatever their own state: a key with just its
  // left handle selected ends up fully selected.
  bezt->f2 ^= 1;
  if (bezt->f2 & 1) {
    bezt->f1 |= 1;
    bezt->f3 |= 1;
  } else {
    bezt->f1 &= ~1;
    bezt->f3 &= ~1;
  }
  return 0;
}

// First of two passes: marks go into the map in ked->data, and keyframe_select_map_apply_cb sets
// the flags later. Changing flags right here would let each newly selected key pull in the next
// one. With key 2 of keys 0 to 4 selected, the map marks 1, 2 and 3. The map needs totvert entries
// that start at zero, since nothing but 1 is written.
short selmap_build_more(KeyframeEditState *ked, BezTriple *bezt)
{
  FCurve *fcu = ked->fcu;
  char *map = static_cast<char *>(ked->data);
  const int i = ked->cur_index;
  if (!map || !fcu) {
    return 0;
  }
  // The index checks come before the neighbours are read, which keeps bezt - 1 and bezt + 1 inside
  // the curve's array.
  if (any_sel(bezt) || (i >= 1 && any_sel(bezt - 1)) ||
      (i < fcu->totvert - 1 && any_sel(bezt + 1))) {
    map[i] = 1;
  }
  return 0;
}
short selmap_build_less(KeyframeEditState *ked, BezTriple *bezt)
{
  FCurve *fcu = ked->fcu;
  char *map = static_cast<char *>(ked->data);
  const int i = ked->cur_index;
  if (!map || !fcu) {
    return 0;
  }
  // A key stays when it and both neighbours are selected, so the first and last keys never do.
  // Selected keys 1, 2 and 3 shrink to 2.
  if (any_sel(bezt) && i > 0 && i < fcu->totvert - 1 && any_sel(bezt - 1) && any_sel(bezt + 1)) {
    map[i] = 1;
  }
  return 0;
}

} // namespace

// Only adds up: f1, f2 and i1 must be zero at the start, and dividing by i1 is left to the caller,
// who has to allow for 0. Keys at frames 10 and 20 leave f1 at 30 and i1 at 2, a mean of 15.
short keyframe_average_cb(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    ked->f1 += bezt->vec[1][0];
    ked->f2 += bezt->vec[1][1];
    ked->i1++;
  }
  return 0;
}

// Appends one allocated element per selected key, repeated frames included, and leaves the list
// for the caller to free. ANIM_frame_columns_map can turn such a list into sorted, unique frames.
short keyframe_frame_list_cb(KeyframeEditState *ked, BezTriple *bezt)
{
  if (key_sel(bezt)) {
    cfraElem *ce = MEM_calloc_struct<cfraElem>("cfraElem");
    ce->cfra = bezt->vec[1][0];
    QVI_list_push_back(&ked->list, ce);
  }
  return 0;
}

/* |x - f| rounded is monotonic in f, so the frames that pass form one run around x: the
 * sorted neighbours of x are the only ones to try. */
static bool on_sorted_frames(KeyframeEditState *ked, const float *v)
{
  const auto *columns = static_cast<const FrameColumns *>(ked->data);
  const float *first = columns->sorted;
  const float *last = first + columns->count;
  // Finds the first frame not below v[0]. For frames 1, 5, 9 and a key at 6 this is 9, and 9 and 5
  // are then compared and both miss. The checks against last and first guard the two ends.
  const float *at = std::lower_bound(first, last, v[0]);
  return (at != last && std::fabs(v[0] - *at) < KEY_EPSILON) ||
         (at != first && std::fabs(v[0] - at[-1]) < KEY_EPSILON);
}

short keyframe_ok_on_frames_cb(KeyframeEditState *ked, BezTriple *bezt)
{
  const auto *columns = ked ? static_cast<const FrameColumns *>(ked->data) : nullptr;
  // A count of 0, as ANIM_frame_columns_free leaves it, matches no key.
  if (!columns || columns->count <= 0) {
    return 0;
  }
  return with_handles(ked, bezt, on_sorted_frames);
}

// The source list and adt stay in place; clearing made is what forces the next
// ANIM_frame_columns_map to rebuild.
void ANIM_frame_columns_free(FrameColumns *columns)
{
  if (columns->sorted) {
    MEM_free_block(columns->sorted);
  }
  columns->sorted = nullptr;
  columns->count = 0;
  columns->made = false;
}

void ANIM_frame_columns_map(FrameColumns *columns, AnimData *adt)
{
  // The cache is keyed by adt alone. After a change to the list, ANIM_frame_columns_free has to
  // run first, or the old frames stay in use.
  if (columns->made && columns->adt == adt) {
    return;
  }
  ANIM_frame_columns_free(columns);
  columns->adt = adt;
  // Set before the early return below, so an empty list also counts as mapped.
  columns->made = true;
  const int listed = QVI_list_count(columns->list);
  columns->sorted = listed > 0 ? MEM_calloc_array<float>(size_t(listed), "FrameColumns") : nullptr;
  if (!columns->sorted) {
    return;
  }
  int count = 0;
  for (auto *ce = static_cast<const cfraElem *>(columns->list->first); ce; ce = ce->next) {
    const float frame = adt ? QKE_nla_tweak_time_remap(adt, ce->cfra, NLATIME_CONVERT_UNMAP)
                            : ce->cfra;
    /* NaN matches no key and would break the order. */
    if (!std::isnan(frame)) {
      columns->sorted[count++] = frame;
    }
  }
  // std::lower_bound in on_sorted_frames needs this order. Frames 5, 1, 5 end up as 1, 5 with a
  // count of 2.
  std::sort(columns->sorted, columns->sorted + count);
  columns->count = int(std::unique(columns->sorted, columns->sorted + count) - columns->sorted);
}

short keyframe_select_map_apply_cb(KeyframeEditState *ked, BezTriple *bezt)
{
  const char *map = static_cast<const char *>(ked->data);
  // A zero entry deselects the key, and so does a null map, so the result replaces the old
  // selection instead of adding to it.
  if (map && map[ked->cur_index]) {
    sel_all(bezt);
  } else {
    desel_all(bezt);
  }
  return 0;
}

// A null test lets each key through to the edit. A null edit skips the keys altogether, yet fcu_cb
// still runs, which allows a call that just updates the curve.
short ANIM_fcurve_keyframes_loop(KeyframeEditState *ked, FCurve *fcu, KeyframeEditFunc test,
                                 KeyframeEditFunc edit, FcuEditFunc fcu_cb)
{
  if (!fcu || !fcu->bezt) {
    return 0;
  }
  if (ked) {
    ked->fcu = fcu;
    ked->cur_index = 0;
    ked->cur_flags = 0;
  }
  if (edit) {
    for (int i = 0; i < fcu->totvert; i++) {
      BezTriple *bezt = &fcu->bezt[i];
      if (ked) {
        ked->cur_index = i;
      }
      if (test) {
        if (ked) {
          ked->cur_flags = 0;
        }
        const short ok = test(ked, bezt);
        if (!ok) {
          continue;
        }
        if (ked) {
          // Kept for the edit, which can tell from it whether the centre or a handle passed.
          ked->cur_flags = ok;
        }
      }
      if (edit(ked, bezt)) {
        // Leaving here skips fcu_cb and the reset below, so ked->fcu and cur_index still name the
        // key that stopped the walk.
        return 1;
      }
    }
  }
  if (ked) {
    ked->fcu = nullptr;
    ked->cur_index = 0;
    ked->cur_flags = 0;
  }
  if (fcu_cb) {
    fcu_cb(fcu);
  }
  return 0;
}

// keytype decides what data is cast to, so the two must agree; for ANIMKEY_ALL, data is the filter
// context itself. filterflag reaches just the object and scene walks.
short ANIM_channel_data_keyframes_loop(KeyframeEditState *ked, void *data, int keytype,
                                       KeyframeEditFunc test, KeyframeEditFunc edit,
                                       FcuEditFunc fcu_cb, int filterflag)
{
  if (!data) {
    return 0;
  }
  switch (keytype) {
  case ANIMKEY_FCURVE:
    return ANIM_fcurve_keyframes_loop(ked, static_cast<FCurve *>(data), test, edit, fcu_cb);
  case ANIMKEY_GROUP: return group_loop(ked, static_cast<bActionGroup *>(data), test, edit, fcu_cb);
  case ANIMKEY_ACTION: return action_loop(ked, static_cast<bAction *>(data), test, edit, fcu_cb);
  case ANIMKEY_OBJECT:
    return object_loop(ked, static_cast<Object *>(data), test, edit, fcu_cb, filterflag);
  case ANIMKEY_SCENE:
    return scene_loop(ked, static_cast<Scene *>(data), test, edit, fcu_cb, filterflag);
  case ANIMKEY_ALL:
    return summary_loop(ked, static_cast<AnimFilterContext *>(data), test, edit, fcu_cb);
  default: return 0;
  }
}

short ANIM_channel_keyframes_loop(KeyframeEditState *ked, bAnimListElem *ale,
                                  KeyframeEditFunc test, KeyframeEditFunc edit,
                                  FcuEditFunc fcu_cb, int filterflag)
{
  if (!ale) {
    return 0;
  }
  // Summary and group channels are walked from data, the other types from key_data.
  void *data = ale->datatype == ANIMKEY_ALL || ale->datatype == ANIMKEY_GROUP ? ale->data
                                                                              : ale->key_data;
  return ANIM_channel_data_keyframes_loop(ked, data, ale->datatype, test, edit, fcu_cb,
                                          filterflag);
}

void ANIM_keyframes_refresh(AnimFilterContext *ac)
{
  if (!ac) {
    return;
  }
  ListBase list = {};
  ANIM_animdata_filter(ac, &list, ANIMFILTER_CURVES_ONLY, ac->data, ac->datatype);
  for (bAnimListElem *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    if (ale->datatype == ANIMKEY_FCURVE) {
      FCurve *fcu = static_cast<FCurve *>(ale->key_data);
      // Sorting comes first because the handle positions are worked out from neighbouring keys.
      QKE_fcurve_sort_keys(fcu);
      QKE_fcurve_update_handle_types(fcu);
      QKE_fcurve_recalc_handles(fcu);
    }
  }
  QVI_list_free_links(&list);
}

// An unknown mode gives null, which the curve loop takes as no test at all, so each key would then
// be edited.
KeyframeEditFunc ANIM_keyframe_test_get(short mode)
{
  switch (mode) {
  case KEYTEST_FRAME: return ok_frame;
  case KEYTEST_FRAME_RANGE: return ok_frame_range;
  case KEYTEST_SELECTED: return ok_selected;
  case KEYTEST_VALUE: return ok_value;
  case KEYTEST_VALUE_RANGE: return ok_value_range;
  case KEYTEST_IN_BOX: return ok_in_box;
  default: return nullptr;
  }
}

KeyframeEditFunc ANIM_keyframe_snap_get(short mode)
{
  switch (mode) {
  case SNAP_KEYS_CFRA: return snap_cframe;
  case SNAP_KEYS_NEAREST_SECOND: return snap_nearest_second;
  case SNAP_KEYS_NEAREST_MARKER: return snap_nearest_marker;
  case SNAP_KEYS_HORIZONTAL: return snap_horizontal;
  case SNAP_KEYS_VALUE: return snap_value;
  // Unlisted modes land here, so the caller gets a callback for any mode.
  default: return snap_nearest_frame;
  }
}

KeyframeEditFunc ANIM_keyframe_mirror_get(short mode)
{
  switch (mode) {
  case MIRROR_KEYS_CFRA: return mirror_cframe;
  case MIRROR_KEYS_XAXIS: return mirror_xaxis;
  case MIRROR_KEYS_MARKER: return mirror_marker;
  case MIRROR_KEYS_VALUE: return mirror_value;
  default: return mirror_yaxis;
  }
}

// The mode is the handle type to write. Types 1, 2 and 4 also adjust a side that no longer
// matches, 0 and 3 do not, and any other mode returns the query handles_not_free.
KeyframeEditFunc ANIM_keyframe_handles_get(short mode)
{
  switch (mode) {
  case 0: return set_handles_plain<0>;
  case 1: return set_handles_auto_like<1>;
  case 4: return set_handles_auto_like<4>;
  case 2: return set_handles_auto_like<2>;
  case 3: return set_handles_plain<3>;
  default: return handles_not_free;
  }
}

KeyframeEditFunc ANIM_keyframe_interpolation_get(short mode)
{
  // Any mode other than 1 or 2 writes 0.
  return mode == 1 ? set_ipo<1> : mode == 2 ? set_ipo<2> : set_ipo<0>;
}

KeyframeEditFunc ANIM_keyframe_type_get(short type)
{
  return type == 1 ? set_keytype<1> : type == 2 ? set_keytype<2> : set_keytype<0>;
}

KeyframeEditFunc ANIM_keyframe_select_get(short selectmode)
{
  switch (selectmode) {
  case KEYFRAME_SELECT_SUBTRACT: return select_bezier_subtract;
  case KEYFRAME_SELECT_INVERT: return select_bezier_invert;
  default: return select_bezier_add;
  }
}

// Whichever builder comes back, the selection changes only once keyframe_select_map_apply_cb has
// run over the same curve with the same map.
KeyframeEditFunc ANIM_keyframe_select_map_get(short mode)
{
  return mode == 1 ? selmap_build_less : selmap_build_more;
}

// Gives the filter flag that hides the data of this object type; curves, surfaces and text share
// one. Callers must check for -1 before masking with the result.
int anim_object_data_hide_bit(short type)
{
  switch (type) {
  case OB_MESH: return ADS_FILTER_NOMESH;
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT: return ADS_FILTER_NOCUR;
  case OB_META: return ADS_FILTER_NOMBA;
  case OB_LAMP: return ADS_FILTER_NOLAM;
  case OB_CAMERA: return ADS_FILTER_NOCAM;
  case OB_ARMATURE: return ADS_FILTER_NOARM;
  default: return -1;
  }
}
