/* Keyframing: actions and F-curves made on demand, one Bezier key into a time-sorted key array,
 * the current value of a property keyed (only-needed, visual and replace-only rules), keys
 * inserted and deleted by data block, path and index, and whether a key exists at a frame. */
#include "ED_anim_api.h"
#include "ED_keyframing.h"
#include "anim_filter_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_constraint.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_types.h"

#include "action_types.h"
#include "anim_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Absolute tolerance equal to the spacing of floats just above 1. Two different floats that are
// both 1 or more lie at least this far apart, so for ordinary frame numbers near() amounts to
// exact equality.
constexpr float KEY_EPSILON = 1.1920929e-7f;

bool debug_on()
{
  return QKE_globals.flags & QKE_GFLAG_DEBUG;
}

const char *id_name_or(const ID *id, const char *fallback)
{
  return id ? id->name : fallback;
}

// Resolution starts at the ID, and r_ptr ends on the struct that holds the property, which may lie
// deeper, such as a bone inside an object. Callers must rule out a null id first; a null path
// simply gives false.
bool resolve_path(ID *id, const char *path, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  PointerRNA id_ptr;
  RNA_pointer_make_for_id(id, &id_ptr);
  *r_prop = nullptr;
  // The last test turns down a path that resolves without naming a property.
  return path && RNA_path_resolve_to_property(&id_ptr, path, r_ptr, r_prop) && *r_prop;
}

/* The indices a call covers: index, or every element for -1 (a non-array counts as one). */
void index_span(PointerRNA *ptr, PropertyRNA *prop, int index, int *r_first, int *r_count)
{
  // An explicit index goes through unchecked. Insertion compares it with the array length itself,
  // while deletion only looks for a curve with that index and finds none if it is wrong.
  if (index != -1) {
    *r_first = index;
    *r_count = 1;
    return;
  }
  *r_first = 0;
  *r_count = RNA_property_is_array(prop) ? RNA_property_array_count(ptr, prop) : 1;
}

// Reads the stored value as a float, since keys hold floats: true becomes 1, an enum its number,
// and an int beyond 16777216 may be rounded. The index is used only for arrays and must already be
// in range, which ANIM_keyframe_insert_fcurve sees to.
float setting_value_get(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  const bool array = RNA_property_is_array(prop);
  switch (RNA_property_value_type(prop)) {
  case PROP_BOOLEAN:
    return float(array ? RNA_property_boolean_get_index(ptr, prop, index)
                       : RNA_property_boolean_read(ptr, prop));
  case PROP_INT:
    return float(array ? RNA_property_int_get_index(ptr, prop, index)
                       : RNA_property_int_read(ptr, prop));
  case PROP_FLOAT:
    return array ? RNA_property_float_get_index(ptr, prop, index)
                 : RNA_property_float_read(ptr, prop);
  case PROP_ENUM: return float(RNA_property_enum_read(ptr, prop));
  // Types without a numeric value, such as strings, read as 0.
  default: return 0.0f;
  }
}

// Matches derived structs too. An unregistered identifier or a pointer without a type gives false.
bool struct_is(const PointerRNA *ptr, const char *identifier)
{
  StructRNA *type = RNA_struct_find(identifier);
  return type && ptr->type && RNA_struct_derives_from(ptr->type, type);
}

// Reads the value from the evaluated matrix instead of the stored property, so a key can record
// what constraints produce. Each case that cannot be read from the matrix falls through to the
// stored value at the end.
float visualkey_value_get(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  const char *identifier = RNA_property_identifier_get(prop);
  if (index >= 0 && index < 3 && struct_is(ptr, "Object")) {
    Object *ob = static_cast<Object *>(ptr->data);
    // obmat is in world space while the property of a parented object is relative to its parent,
    // so only unparented objects are read from the matrix.
    if (!ob->parent) {
      if (std::strstr(identifier, "location")) {
        return ob->obmat[3][index];
      }
      if (std::strstr(identifier, "rotation")) {
        float eul[3];
        QVI_m4_to_euler(eul, ob->obmat);
        return eul[index];
      }
    }
  } else if (index >= 0 && struct_is(ptr, "PoseBone")) {
    Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
    bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
    float mat[4][4];
    // The space change writes into the matrix it is given, so it works on a copy and pose_mat
    // stays as evaluated.
    std::memcpy(mat, pchan->pose_mat, sizeof(mat));
    QKE_constraint_matrix_change_space(ob, pchan, mat, CONSTRAINT_SPACE_POSE,
                                       CONSTRAINT_SPACE_LOCAL);
    if (std::strstr(identifier, "location") && index < 3) {
      // For a connected bone the location is not taken from the matrix; control drops to the
      // stored value below.
      const bool connected = pchan->bone && pchan->bone->parent && (pchan->bone->flag & 0x10);
      if (!connected) {
        return mat[3][index];
      }
    } else if (std::strstr(identifier, "rotation_euler") && index < 3) {
      float eul[3];
      // The angles are extracted in the channel's own rotation order, because the same matrix
      // gives different angles in another order.
      QVI_m4_to_euler_order(eul, pchan->rotmode, mat);
      return eul[index];
    } else if (std::strstr(identifier, "rotation_quaternion") && index < 4) {
      float quat[4];
      QVI_m4_to_quat(quat, mat);
      return quat[index];
    }
  }
  return setting_value_get(ptr, prop, index);
}

/* Codes of key_needed_check. */
enum { KEYNEEDED_DONTADD = 0, KEYNEEDED_JUSTADD, KEYNEEDED_DELPREV, KEYNEEDED_DELNEXT };

bool near(float a, float b)
{
  return std::fabs(a - b) < KEY_EPSILON;
}

// Decides, before anything is inserted, whether a key would change the curve. The DELPREV and
// DELNEXT codes mean "add the key, then drop the neighbour it makes redundant". The walk looks at
// neighbouring pairs, so the keys must be sorted by time.
int key_needed_check(FCurve *fcu, float frame, float value)
{
  if (!fcu || !fcu->bezt || fcu->totvert == 0) {
    return KEYNEEDED_JUSTADD;
  }
  BezTriple *prev = nullptr;
  for (int i = 0; i < fcu->totvert; i++) {
    BezTriple *bezt = &fcu->bezt[i];
    if (!prev) {
      // The first key only becomes prev. A lone key has no pair to compare, so a frame before it
      // is settled here and a frame at or after it by the code below the loop.
      if (frame < bezt->vec[1][0] && fcu->totvert == 1) {
        return KEYNEEDED_JUSTADD;
      }
      prev = bezt;
      continue;
    }
    const float pf = prev->vec[1][0], bf = bezt->vec[1][0];
    const float pv = prev->vec[1][1], bv = bezt->vec[1][1];
    // Two keys already share this very frame, so a further one is refused.
    if (near(pf, bf) && near(bf, frame) && near(frame, pf)) {
      return KEYNEEDED_DONTADD;
    }
    // The frame lies within this pair, ends included. With both keys at 5, keying 5 between them
    // adds nothing.
    if (pf <= frame && frame <= bf) {
      if (near(pv, value) && near(bv, value) && near(pv, bv)) {
        return KEYNEEDED_DONTADD;
      }
      // Otherwise the evaluated curve decides: if it gives 5 at this frame, keying 5 is skipped
      // and keying 7 is added.
      const float current = QKE_fcurve_value_at(fcu, frame);
      return std::fabs(current - value) >= KEY_EPSILON ? KEYNEEDED_JUSTADD : KEYNEEDED_DONTADD;
    }
    // Reached only for a frame before the first key. With keys at 10 and 20 both at 5, keying 5 at
    // frame 1 gives DELNEXT: the key at 10 goes and those at 1 and 20 hold the same flat stretch.
    if (frame < pf) {
      return near(pv, value) && near(bv, value) && near(pv, bv) ? KEYNEEDED_DELNEXT
                                                                 : KEYNEEDED_JUSTADD;
    }
    prev = bezt;
  }
  // The frame is past the last key. With keys at 10 and 20 both at 5, keying 5 at 30 gives
  // DELPREV, and the key at 20 goes.
  const float a = fcu->bezt[fcu->totvert - 1].vec[1][1];
  // A single key has no predecessor, so c is set one away from a to make the flatness test fail
  // and the new key be added.
  const float c = fcu->totvert > 1 ? fcu->bezt[fcu->totvert - 2].vec[1][1] : a + 1.0f;
  return near(value, a) && near(a, c) ? KEYNEEDED_DELPREV : KEYNEEDED_JUSTADD;
}

// A lock on the group locks each curve in it, so both flags have to be looked at.
bool fcurve_locked(const FCurve *fcu)
{
  return (fcu->flag & FCURVE_PROTECTED) || (fcu->grp && (fcu->grp->flag & AGRP_PROTECTED));
}

} // namespace

// Negative indices count from the end, so -1 is the last key; anything still out of range is
// ignored. The array is not reallocated and may end up empty but still allocated, so callers test
// totvert as well as bezt. Pass recalc as false when deleting several keys, then recalculate the
// handles once afterwards.
void ANIM_fcurve_key_delete_at(FCurve *fcu, int index, bool recalc)
{
  if (!fcu || !fcu->bezt) {
    return;
  }
  if (index < 0) {
    index += fcu->totvert;
  }
  if (index < 0 || index >= fcu->totvert) {
    return;
  }
  /* The key goes and the later ones move down one. */
  QKE_id_data_freed(nullptr, fcu->bezt + index, sizeof(BezTriple) * size_t(fcu->totvert - index));
  std::memmove(fcu->bezt + index, fcu->bezt + index + 1,
               sizeof(BezTriple) * size_t(fcu->totvert - index - 1));
  fcu->totvert--;
  // The neighbours of the gap have changed, so the handles no longer count as settled, even when
  // the caller puts off the recalculation.
  QKE_fcurve_handles_unsettle(fcu);
  if (recalc) {
    QKE_fcurve_recalc_handles(fcu);
  }
}

// Unlinks the curve from the list that owns it and then destroys it. The destroy happens even if
// no list matched, so the caller's pointer is dead afterwards in every case.
void ANIM_fcurve_remove_from_animdata(AnimFilterContext *ac, AnimData *adt, FCurve *fcu)
{
  if (!fcu) {
    return;
  }
  // A grouped curve has to leave through the group function rather than a plain unlink, because
  // the group also refers to it.
  if (fcu->grp && adt && adt->action) {
    QKE_action_group_remove_fcurve(adt->action, fcu);
  } else if (ac && ac->datatype == ANIMCONTEXT_DRIVERS && adt) {
    QVI_list_unlink_if_present(&adt->drivers, fcu);
  } else if (adt && adt->action) {
    QVI_list_unlink_if_present(&adt->action->curves, fcu);
  }
  QKE_fcurve_destroy(fcu);
}

// Turns the user preferences into insertion flags. The replace-only flag depends on the auto-key
// mode and is added only on request.
short ANIM_keyframing_flags_get(Scene *scene, bool include_mode)
{
  const UserDef &U = QKE_userdef;
  short flag = 0;
  if (U.autokey_flag & AUTOKEY_FLAG_NEEDED) {
    flag |= KEYINS_ONLY_NEEDED;
  }
  if (U.autokey_flag & AUTOKEY_FLAG_VISUAL) {
    flag |= KEYINS_VISUAL;
  }
  if (U.autokey_flag & AUTOKEY_FLAG_XYZ_TO_RGB) {
    flag |= KEYINS_XYZ_TO_RGB;
  }
  if (include_mode) {
    // The scene's own mode wins over the preference whenever the scene has tool settings.
    const short mode = scene && scene->toolsettings ? scene->toolsettings->autokey_mode
                                                    : U.autokey_mode;
    if (mode == AUTOKEY_MODE_REPLACE) {
      flag |= KEYINS_REPLACE_ONLY;
    }
  }
  return flag;
}

// Returns the ID's action. With add set, missing animation data and a missing action are made on
// the way; without it, the result is null if either is absent.
bAction *ANIM_id_action_ensure(ID *id, bool add)
{
  AnimData *adt = id ? QKE_animdata_of_id(id) : nullptr;
  if (!adt && add && id && QKE_id_type_has_animdata(id)) {
    adt = QKE_animdata_ensure(id);
  }
  if (!adt) {
    std::printf("ERROR: Couldn't add AnimData (ID = %s) \n", id ? id->name : "<None>");
    return nullptr;
  }
  if (!adt->action && add) {
    adt->action = QKE_action_create("Action");
    if (adt->action) {
      /* The animation data holds the one user; no fake user for an action made by keying. */
      adt->action->id.flag &= ~ID_FLAG_FAKEUSER;
      adt->action->id.us = 1;
    }
  }
  return adt->action;
}

// Path and array index together identify a curve, so each element of an array property has its
// own. With add false this is a pure lookup and may return null.
FCurve *ANIM_action_fcurve_ensure(bAction *act, const char *group_name, const char *rna_path,
                                  int array_index, bool add)
{
  if (!act || !rna_path) {
    return nullptr;
  }
  FCurve *fcu = QKE_fcurve_lookup(&act->curves, rna_path, array_index);
  if (fcu || !add) {
    return fcu;
  }
  fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->flag = FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_AUTO_HANDLES;
  // Only the first curve of an action starts out active, so adding more leaves the existing active
  // curve alone.
  if (!act->curves.first) {
    fcu->flag |= FCURVE_ACTIVE;
  }
  // The curve keeps its own copy, so the caller may free its path string after the call.
  fcu->rna_path = QVI_str_dup(rna_path);
  fcu->array_index = array_index;
  if (group_name && group_name[0]) {
    bActionGroup *agrp = QKE_action_group_lookup(act, group_name);
    if (!agrp) {
      agrp = QKE_action_group_create(act, group_name);
    }
    QKE_action_group_insert_fcurve(act, agrp, fcu);
  } else {
    QVI_list_push_back(&act->curves, fcu);
  }
  return fcu;
}

// Puts the key in time order and returns its index, or -1 if nothing went in. Handles are not
// recalculated here; ANIM_fcurve_key_insert does that.
int ANIM_fcurve_bezt_insert(FCurve *fcu, const BezTriple *bezt, short flag)
{
  if (!fcu || !bezt) {
    return -1;
  }
  if (fcu->bezt && fcu->totvert > 0) {
    int replace = 0;
    // On a hit, i is the existing key; on a miss, it is the position that keeps the array sorted.
    const int i = binarysearch_bezt_index(fcu->bezt, bezt->vec[1][0], fcu->totvert, &replace);
    if (replace) {
      if (i < 0 || i >= fcu->totvert) {
        return -1;
      }
      /* Moved in place, same array and count: no longer what the last recalculation left. */
      QKE_fcurve_handles_unsettle(fcu);
      BezTriple *dst = &fcu->bezt[i];
      // The whole key is shifted by the change in value, so its handle slopes, types and
      // interpolation survive. A key at 2 with handles at 1 and 3 that is set to 5 moves by 3,
      // giving handles at 4 and 6.
      const float delta = bezt->vec[1][1] - dst->vec[1][1];
      dst->vec[0][1] += delta;
      dst->vec[1][1] += delta;
      dst->vec[2][1] += delta;
      return i;
    }
    if (flag & KEYINS_REPLACE_ONLY) {
      return -1;
    }
    QKE_fcurve_key_insert_at(fcu, i, bezt);
    return i;
  }
  // A curve holding baked samples takes no Bezier keys, and with no keys there is nothing for
  // replace-only to replace.
  if (fcu->fpt || (flag & KEYINS_REPLACE_ONLY)) {
    return -1;
  }
  /* An empty array left by deletions keeps its room. */
  QKE_fcurve_key_insert_at(fcu, 0, bezt);
  return 0;
}

// The handles start flat, one frame to either side: frame 10 with value 2 gives handles at (9, 2)
// and (11, 2). Automatic handle types are reshaped by the later recalculation.
BezTriple ANIM_bezt_new_key(float frame, float value)
{
  BezTriple beztr = {};
  beztr.vec[0][0] = frame - 1.0f;
  beztr.vec[0][1] = value;
  beztr.vec[1][0] = frame;
  beztr.vec[1][1] = value;
  beztr.vec[2][0] = frame + 1.0f;
  beztr.vec[2][1] = value;
  beztr.f1 = beztr.f2 = beztr.f3 = 1;
  beztr.ipo = QKE_userdef.ipo_new;
  beztr.h1 = beztr.h2 = static_cast<unsigned char>(QKE_userdef.keyhandles_new);
  return beztr;
}

// Builds the key, inserts it, then repairs the handles. Returns the key's index or -1; a null
// curve also ends in -1.
int ANIM_fcurve_key_insert(FCurve *fcu, float frame, float value, short flag)
{
  const BezTriple beztr = ANIM_bezt_new_key(frame, value);
  // Must be read before the insertion, which can itself clear the settled state. Read later, it
  // would hide that the other handles were fine and only the neighbourhood needs work.
  const bool settled_before = QKE_fcurve_handles_settled(fcu);
  const int a = ANIM_fcurve_bezt_insert(fcu, &beztr, flag);
  if (a < 0) {
    return -1;
  }
  // With KEYINS_FAST the handles are left as they are, and whoever inserts a batch has to
  // recalculate them at the end.
  const bool fast = (flag & KEYINS_FAST) != 0;
  if (!fast) {
    /* Settled handles change only beside the new or moved key. */
    QKE_fcurve_recalc_handles_around(fcu, a, settled_before);
  }
  // Once there are more than two keys, a key takes the interpolation of the one before it, or of
  // the one after it if it is first, so it blends into the curve. With fewer, the user preference
  // stands.
  if (fcu->totvert > 2 && !(flag & KEYINS_REPLACE_ONLY)) {
    if (a > 0) {
      fcu->bezt[a].ipo = fcu->bezt[a - 1].ipo;
    } else if (a < fcu->totvert - 1) {
      fcu->bezt[a].ipo = fcu->bezt[a + 1].ipo;
    }
    /* The interpolation plays no part in the handles: settled ones need no second pass. */
    if (!fast && !QKE_fcurve_handles_settled(fcu)) {
      QKE_fcurve_recalc_handles(fcu);
    }
  }
  return a;
}

// Tells whether a constraint really affects this property, so that visual keying is worth using.
// An object with nothing but a copy location constraint gives 1 for its location and 0 for its
// rotation, which is then keyed from the stored value.
int visualkey_can_use(PointerRNA *ptr, PropertyRNA *prop)
{
  if (!ptr || !ptr->data || !prop) {
    return 0;
  }
  ListBase *constraints = nullptr;
  if (struct_is(ptr, "Object")) {
    constraints = &static_cast<Object *>(ptr->data)->constraints;
  } else if (struct_is(ptr, "PoseBone")) {
    constraints = &static_cast<bPoseChannel *>(ptr->data)->constraints;
  }
  if (!constraints || !constraints->first) {
    return 0;
  }
  const char *identifier = RNA_property_identifier_get(prop);
  bool location = false, rotation = false;
  // Matching by substring covers all the rotation properties, rotation_euler and
  // rotation_quaternion among them.
  if (std::strstr(identifier, "location")) {
    location = true;
  } else if (std::strstr(identifier, "rotation")) {
    rotation = true;
  } else {
    std::printf("visualkey_can_use() failed: identifier - '%s' \n", identifier);
    return 0;
  }
  for (bConstraint *con = static_cast<bConstraint *>(constraints->first); con; con = con->next) {
    // A constraint without influence changes nothing, so it must not switch on visual keying.
    if ((con->flag & 0x4) || con->enforce == 0.0f) {
      continue;
    }
    switch (con->type) {
    // These can move and turn the owner, so they count for either kind of property.
    case 1: /* child of */
    case 3: /* IK */
    case 4: /* follow path */
    case 19: return 1; /* transformation */
    case 2:             /* track to */
    case 5:             /* limit rotation */
    case 8:             /* copy rotation */
    case 13:            /* locked track */
      if (rotation) {
        return 1;
      }
      break;
    case 6:  /* limit location */
    case 9:  /* copy location */
    case 14: /* limit distance */
    case 16: /* floor */
      if (location) {
        return 1;
      }
      break;
    default: break;
    }
  }
  return 0;
}

// Reads the current value of the property and keys it on this curve. Returns 1 if a key was added
// or replaced, otherwise 0. When prop is given, ptr must already be the struct holding it; when
// prop is null, ptr is where the curve's own path starts.
int ANIM_keyframe_insert_fcurve(PointerRNA *ptr, PropertyRNA *prop, FCurve *fcu, float frame,
                                short flag)
{
  if (!fcu) {
    std::printf("ERROR: no F-Curve to add keyframes to \n");
    return 0;
  }
  if (fcurve_locked(fcu)) {
    if (debug_on()) {
      std::printf("WARNING: not inserting keyframe for locked F-Curve \n");
    }
    return 0;
  }
  if (!ptr || (!ptr->owner_id && !ptr->data)) {
    std::printf("ERROR: no RNA-pointer available to retrieve values for keyframing from\n");
    return 0;
  }
  // Resolving the path may move the pointer to a nested struct, so that happens on a copy and the
  // caller's pointer stays put.
  PointerRNA tmp_ptr = *ptr;
  if (!prop) {
    if (!fcu->rna_path || !RNA_path_resolve_to_property(ptr, fcu->rna_path, &tmp_ptr, &prop) ||
        !prop) {
      std::printf("Insert Key: Could not insert keyframe, as RNA Path is invalid for the given "
                  "ID (ID = %s, Path = %s)\n",
                  id_name_or(ptr->owner_id, "<No ID-Pointer>"),
                  fcu->rna_path ? fcu->rna_path : "");
      return 0;
    }
  }
  if (RNA_property_is_array(prop) &&
      (fcu->array_index < 0 || fcu->array_index >= RNA_property_array_count(&tmp_ptr, prop))) {
    /* An index past the array (a stored curve, a typed path) names no value to read. */
    std::printf("Insert Key: Could not insert keyframe, as the array index %d is out of range "
                "(Path = %s)\n",
                fcu->array_index, fcu->rna_path ? fcu->rna_path : "");
    return 0;
  }
  // Worked out afresh at each insertion from the property's type: floats get neither flag, ints
  // whole values, and booleans and enums whole values without in-between steps.
  fcu->flag &= ~(FCURVE_INT_VALUES | FCURVE_DISCRETE_VALUES);
  const PropertyType type = RNA_property_value_type(prop);
  if (type == PROP_INT) {
    fcu->flag |= FCURVE_INT_VALUES;
  } else if (type != PROP_FLOAT) {
    fcu->flag |= FCURVE_INT_VALUES | FCURVE_DISCRETE_VALUES;
  }
  const float value = (flag & KEYINS_VISUAL) && visualkey_can_use(&tmp_ptr, prop)
                          ? visualkey_value_get(&tmp_ptr, prop, fcu->array_index)
                          : setting_value_get(&tmp_ptr, prop, fcu->array_index);
  /* A key that did not go in (replace-only at an empty frame, a sampled curve) is not
   * counted: callers report the count. */
  if (!(flag & KEYINS_ONLY_NEEDED)) {
    return ANIM_fcurve_key_insert(fcu, frame, value, flag) >= 0 ? 1 : 0;
  }
  // The check has to see the curve as it was, since after the insertion the new key would be
  // compared with itself.
  const int code = key_needed_check(fcu, frame, value);
  if (code != KEYNEEDED_DONTADD && ANIM_fcurve_key_insert(fcu, frame, value, flag) < 0) {
    return 0;
  }
  if (code == KEYNEEDED_DELPREV) {
    // The new key is now last, so the redundant one is second from the end: keys at 10, 20 and 30
    // lose index 1, the key at 20.
    ANIM_fcurve_key_delete_at(fcu, fcu->totvert - 2, true);
  } else if (code == KEYNEEDED_DELNEXT) {
    // The new key went in at index 0, which pushed the old first key to index 1.
    ANIM_fcurve_key_delete_at(fcu, 1, true);
  }
  return code != KEYNEEDED_DONTADD;
}

// Keys one element, or with index -1 the whole property, and returns how many keys went in. A
// failing element is skipped without stopping the others, so location with one locked curve gives
// 2.
short ANIM_keyframe_insert_path(ID *id, bAction *act, const char *group_name,
                                const char *rna_path, int array_index, float frame, short flag)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!id || !resolve_path(id, rna_path, &ptr, &prop)) {
    std::printf("Insert Key: Could not insert keyframe, as RNA Path is invalid for the given ID "
                "(ID = %s, Path = %s)\n",
                id_name_or(id, "<No ID-Pointer>"), rna_path ? rna_path : "");
    return 0;
  }
  if (!act) {
    AnimData *adt = QKE_id_type_has_animdata(id) ? QKE_animdata_ensure(id) : nullptr;
    act = adt ? ANIM_id_action_ensure(id, true) : nullptr;
    if (!adt) {
      std::printf("ERROR: Couldn't add AnimData (ID = %s) \n", id->name);
    }
    if (!act) {
      std::printf("Insert Key: Could not insert keyframe, as this type does not support "
                  "animation data (ID = %s, Path = %s)\n",
                  id->name, rna_path);
      return 0;
    }
    // Only the ID's own action is seen through its NLA strips, so the scene frame is converted to
    // action time here. A caller that passes an action must pass a frame already in that action's
    // time.
    frame = QKE_nla_tweak_time_remap(adt, frame, 1);
  }
  int first = 0, count = 0;
  index_span(&ptr, prop, array_index, &first, &count);
  // Zero marks a property that is not an array and turns off the range test in the loop.
  const int length = RNA_property_is_array(prop) ? RNA_property_array_count(&ptr, prop) : 0;
  short done = 0;
  for (int i = first; i < first + count; i++) {
    if (length && (i < 0 || i >= length)) {
      std::printf("Insert Key: Could not insert keyframe, as the array index %d is out of range "
                  "(ID = %s, Path = %s)\n",
                  i, id->name, rna_path);
      continue; /* no curve made for an element that does not exist */
    }
    // Replace-only never makes a curve, since a new one would have no key to replace.
    FCurve *fcu = ANIM_action_fcurve_ensure(act, group_name, rna_path, i,
                                            !(flag & KEYINS_REPLACE_ONLY));
    if (!fcu) {
      continue;
    }
    // Limited to curves without keys, so a colour mode chosen later on a keyed curve is not
    // overwritten.
    if (fcu->totvert == 0 && (flag & KEYINS_XYZ_TO_RGB)) {
      const int subtype = RNA_property_value_subtype(prop);
      if (subtype == PROP_TRANSLATION || subtype == PROP_XYZ || subtype == PROP_EULER ||
          subtype == PROP_COLOR) {
        fcu->color_mode = 1;
      }
    }
    done += short(ANIM_keyframe_insert_fcurve(&ptr, prop, fcu, frame, flag));
  }
  return done;
}

// Deletes the key at exactly this frame for one element or all, and returns the number removed. It
// creates no animation data, and it may destroy a curve, so a caller walking the curve list must
// fetch the next link before calling.
short ANIM_keyframe_delete_path(ID *id, bAction *act, const char * /*group_name*/,
                                const char *rna_path, int array_index, float frame,
                                short /*flag*/)
{
  AnimData *adt = id ? QKE_animdata_of_id(id) : nullptr;
  if (!adt) {
    std::printf("ERROR: no ID-block and/or AnimData to delete keyframe from \n");
    return 0;
  }
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!resolve_path(id, rna_path, &ptr, &prop)) {
    std::printf("Delete Key: Could not delete keyframe, as RNA Path is invalid for the given ID "
                "(ID = %s, Path = %s)\n",
                id->name, rna_path ? rna_path : "");
    return 0;
  }
  if (!act) {
    act = adt->action;
    if (!act) {
      std::printf("ERROR: no Action to delete keyframes from for ID = %s \n", id->name);
      return 0;
    }
    // The same conversion as on insertion; without it a key made through an NLA strip would be
    // looked for at the wrong frame.
    frame = QKE_nla_tweak_time_remap(adt, frame, 1);
  }
  int first = 0, count = 0;
  index_span(&ptr, prop, array_index, &first, &count);
  short done = 0;
  for (int i = first; i < first + count; i++) {
    FCurve *fcu = QKE_fcurve_lookup(&act->curves, rna_path, i);
    if (!fcu) {
      continue;
    }
    if (fcurve_locked(fcu)) {
      if (debug_on()) {
        std::printf("WARNING: not inserting keyframe for locked F-Curve \n");
      }
      continue;
    }
    int found = 0;
    const int at = fcu->bezt ? binarysearch_bezt_index(fcu->bezt, frame, fcu->totvert, &found)
                             : 0;
    if (!found) {
      continue;
    }
    ANIM_fcurve_key_delete_at(fcu, at, true);
    // A curve without keys is dropped unless the modifier test says it should stay. It has to be
    // unlinked before it is destroyed, or the action would keep a dangling link.
    if (fcu->totvert == 0 && !QKE_fmodifier_list_has(&fcu->modifiers, 0, 3)) {
      if (fcu->grp) {
        QKE_action_group_remove_fcurve(act, fcu);
      } else {
        QVI_list_unlink_if_present(&act->curves, fcu);
      }
      QKE_fcurve_destroy(fcu);
    }
    done++;
  }
  return done;
}

// Muted curves count as having no keys unless KEYFIND_MUTED is given.
int ANIM_fcurve_has_key_at(FCurve *fcu, float frame, short filter)
{
  if (!fcu || !fcu->bezt || fcu->totvert == 0) {
    return 0;
  }
  if ((fcu->flag & FCURVE_MUTED) && !(filter & KEYFIND_MUTED)) {
    return 0;
  }
  int found = 0;
  // The returned position is ignored; only found tells a real hit from an insertion point.
  binarysearch_bezt_index(fcu->bezt, frame, fcu->totvert, &found);
  return found ? 1 : 0;
}

int ANIM_action_has_key_at(bAction *act, float frame, short filter)
{
  // The same filter bit that admits muted curves also admits an action with this flag set.
  if (!act || ((act->flag & 0x200) && !(filter & KEYFIND_MUTED))) {
    return 0;
  }
  for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    if (fcu->totvert && ANIM_fcurve_has_key_at(fcu, frame, filter)) {
      return 1;
    }
  }
  return 0;
}

// Looks through the object's own action, then its shape keys, then its materials, and stops at the
// first key found. KEYFIND_LOCAL ends the search after the object's own action.
int ANIM_object_has_key_at(Object *ob, float frame, short filter)
{
  if (!ob) {
    return 0;
  }
  if (ob->adt && ANIM_action_has_key_at(ob->adt->action, frame, filter)) {
    return 1;
  }
  if (!(filter & (KEYFIND_LOCAL | KEYFIND_NO_SHAPEKEY))) {
    Key *key = anim_object_shapekey(ob);
    if (key && ANIM_id_has_key_at(&key->id, frame, filter)) {
      return 1;
    }
  }
  if (filter & (KEYFIND_LOCAL | KEYFIND_NO_MATERIALS)) {
    return 0;
  }
  if (filter & KEYFIND_ACTIVE_MATERIAL) {
    // actcol counts from 0 and the lookup from 1, so actcol 0 asks for slot 1. An actcol of -1 or
    // one past the slots finds nothing.
    if (ob->actcol + 1 >= 1 && ob->actcol + 1 <= ob->totcol) {
      Material *ma = QKE_object_material_get(ob, ob->actcol + 1);
      return ma && ANIM_id_has_key_at(reinterpret_cast<ID *>(ma), frame, filter);
    }
    return 0;
  }
  for (int a = 1; a <= ob->totcol; a++) {
    Material *ma = QKE_object_material_get(ob, a);
    if (ma && ANIM_id_has_key_at(reinterpret_cast<ID *>(ma), frame, filter)) {
      return 1;
    }
  }
  return 0;
}

// Objects take the wider search, other IDs only their own action. The two functions call each
// other, but the object search passes on just shape keys and materials, so the recursion ends
// there.
int ANIM_id_has_key_at(ID *id, float frame, short filter)
{
  if (!id) {
    return 0;
  }
  if (QKE_id_code(id) == ID_OB) {
    return ANIM_object_has_key_at(reinterpret_cast<Object *>(id), frame, filter);
  }
  AnimData *adt = QKE_id_type_has_animdata(id) ? QKE_animdata_of_id(id) : nullptr;
  return adt ? ANIM_action_has_key_at(adt->action, frame, filter) : 0;
}

// Add-and-replace mode always allows a key. Any other enabled mode requires that the ID's own
// action already has one at the current frame.
int ANIM_autokey_allowed(Scene *scene, ID *id)
{
  if (!scene || !scene->toolsettings) {
    return 0;
  }
  const short mode = scene->toolsettings->autokey_mode;
  if (!(mode & AUTOKEY_ON)) {
    return 0;
  }
  if (mode == AUTOKEY_MODE_ADD_REPLACE) {
    return 1;
  }
  return ANIM_id_has_key_at(id, float(scene->r.cfra), KEYFIND_LOCAL);
}
