/* Evaluation of animation data: writing values through data paths, evaluating F-curve lists,
 * actions, groups and drivers, one data block's animation data and all animation of a main
 * database. */

#include "QKE_animsys.h"
#include "QKE_fcurve.h"

#include "anim_intern.h"

#include "QKE_id.h"
#include "QKE_main.h"
#include "RNA_access.h"

#include "action_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "node_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

/* The last path resolved from one pointer: curves of one array property follow each other and
 * share their path text, so each such run resolves once per evaluation. */
struct AnimPathMemo {
  const void *data = nullptr;
  StructRNA *type = nullptr;
  const char *path = nullptr; /* the text the result was resolved from (not owned) */
  PointerRNA ptr = {};
  PropertyRNA *prop = nullptr;
  // A failed lookup is remembered too, so a run of curves sharing a broken path does not search
  // for it again.
  bool ok = false;
};

// Resolves path from ptr, or hands back the memo's result when the same path was just resolved
// from the same pointer. A null memo means a lookup on each call. Use r_ptr and r_prop only when
// this returns true.
static bool anim_path_resolve(AnimPathMemo *memo, PointerRNA *ptr, const char *path,
                              PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  // A null memo->path marks a memo that holds nothing yet. The address comparison comes first
  // because it is cheap; the text comparison catches curves that carry their own copy of the same
  // path, such as three curves for indices 0, 1 and 2 of one property.
  if (memo && memo->path && memo->data == ptr->data && memo->type == ptr->type &&
      (memo->path == path || std::strcmp(memo->path, path) == 0)) {
    *r_ptr = memo->ptr;
    *r_prop = memo->prop;
    return memo->ok;
  }
  PointerRNA new_ptr = {};
  PropertyRNA *prop = nullptr;
  const bool ok = RNA_path_resolve_to_property(ptr, path, &new_ptr, &prop);
  if (memo) {
    memo->data = ptr->data;
    memo->type = ptr->type;
    // Only the pointer is kept, so the path text has to outlive the memo; the callers keep the
    // memo on the stack for one pass over a curve list.
    memo->path = path;
    memo->ptr = new_ptr;
    memo->prop = prop;
    memo->ok = ok;
  }
  if (ok) {
    *r_ptr = new_ptr;
    *r_prop = prop;
  }
  return ok;
}

static const char *anim_owner_name(const PointerRNA *ptr)
{
  return ptr->owner_id ? ANIM_ID_NAME(ptr->owner_id) : "<No ID>";
}

// Writes one value to an already resolved property and returns 1 when the target is usable, 0 when
// it is not. animsys_eval_drivers turns a 0 into DRIVER_FLAG_INVALID, so the result decides
// whether a driver runs again. ptr and path serve only the debug message.
static int animsys_write_value(PointerRNA *ptr, PointerRNA *new_ptr, PropertyRNA *prop,
                               const char *path, int array_index, float value)
{
  // A property that may not be animated counts as handled: nothing is written, but a driver aimed
  // at it is not marked invalid.
  if (!RNA_property_can_animate(new_ptr, prop)) {
    return 1;
  }
  const int array_len = RNA_property_array_count(new_ptr, prop);
  // A length of 0 means a single value, for which array_index is ignored. With length 3, index 2
  // passes and index 3 is refused.
  if (array_len && array_index >= array_len) {
    if (anim_debug()) {
      std::printf("Vevorud: Invalid array index. ID = '%s',  '%s[%d]', array length is %d \n",
                  anim_owner_name(ptr), path, array_index, array_len - 1);
    }
    return 0;
  }
  // Booleans, integers and enums take this converted value; floats get the original one, fraction
  // included.
  const int whole = anim_value_to_int(value);
  switch (RNA_property_value_type(prop)) {
    case PROP_BOOLEAN:
      if (array_len) {
        RNA_property_boolean_write_index(new_ptr, prop, array_index, whole);
      }
      else {
        RNA_property_boolean_write(new_ptr, prop, whole);
      }
      return 1;
    case PROP_INT:
      if (array_len) {
        RNA_property_int_write_index(new_ptr, prop, array_index, whole);
      }
      else {
        RNA_property_int_write(new_ptr, prop, whole);
      }
      return 1;
    case PROP_FLOAT:
      if (array_len) {
        RNA_property_float_write_index(new_ptr, prop, array_index, value);
      }
      else {
        RNA_property_float_write(new_ptr, prop, value);
      }
      return 1;
    case PROP_ENUM:
      RNA_property_enum_write(new_ptr, prop, whole);
      return 1;
    // Types with no numeric value to write, such as strings and pointers, are reported as failure.
    default:
      return 0;
  }
}

static int animsys_write_path_value_memo(AnimPathMemo *memo, PointerRNA *ptr, const char *path,
                                         int array_index, float value)
{
  PointerRNA new_ptr;
  PropertyRNA *prop;
  // The null test must come first, as the resolver compares and looks up the text. Failure prints
  // only in debug mode but is returned in either case.
  if (!path || !anim_path_resolve(memo, ptr, path, &new_ptr, &prop)) {
    if (anim_debug()) {
      std::printf("Vevorud: Invalid path. ID = '%s',  '%s[%d]' \n", anim_owner_name(ptr),
                  path ? path : "", array_index);
    }
    return 0;
  }
  return animsys_write_value(ptr, &new_ptr, prop, path, array_index, value);
}

// Single writes, used for drivers and overrides, go without a memo and resolve their path each
// time.
int animsys_write_path_value(PointerRNA *ptr, const char *path, int array_index, float value)
{
  return animsys_write_path_value_memo(nullptr, ptr, path, array_index, value);
}

static bool fcurve_skipped(const FCurve *fcu)
{
  // The same group bit makes animsys_eval_action_group leave out the whole group, so a group is
  // silenced whichever way its curves are reached.
  if (fcu->grp && (fcu->grp->flag & 0x10)) {
    return true;
  }
  return fcu->flag & (FCURVE_MUTED | FCURVE_DISABLED);
}

/* The curve lists below write inside an ID-property index scope (large groups of ID
 * properties are then not searched per write). A driver may run a script, which may change
 * the groups, so the scope is left while a driven curve is evaluated. */
static void fcurve_calculate_outside_index(FCurve *fcu, float time)
{
  if (!fcu->driver) {
    QKE_fcurve_calculate(fcu, time);
    return;
  }
  // The caller's loop has the scope open and closes it after its last curve, so it must be opened
  // again here once the curve is calculated, or the begin and end calls no longer pair up.
  RNA_idprop_index_end();
  QKE_fcurve_calculate(fcu, time);
  RNA_idprop_index_begin();
}

// Calculates each active curve at time and writes its value through its path, in list order, so if
// two curves address the same element the later one wins.
void animsys_eval_fcurve_list(PointerRNA *ptr, ListBase *list, float time)
{
  if (!list) {
    return;
  }
  AnimPathMemo memo;
  RNA_idprop_index_begin();
  for (FCurve *fcu = static_cast<FCurve *>(list->first); fcu; fcu = fcu->next) {
    if (fcurve_skipped(fcu)) {
      continue;
    }
    // Calculation comes before the write, which takes its value from curval. A curve without a
    // path is still calculated but writes nothing.
    fcurve_calculate_outside_index(fcu, time);
    if (fcu->rna_path) {
      animsys_write_path_value_memo(&memo, ptr, fcu->rna_path, fcu->array_index, fcu->curval);
    }
  }
  RNA_idprop_index_end();
}

void animsys_eval_action(PointerRNA *ptr, bAction *act, void * /*remap*/, float time)
{
  if (act) {
    animsys_eval_fcurve_list(ptr, &act->curves, time);
  }
}

void animsys_eval_action_group(PointerRNA *ptr, bAction *act, bActionGroup *agrp,
                               void * /*remap*/, float time)
{
  if (!act || !agrp || (agrp->flag & 0x10)) {
    return;
  }
  AnimPathMemo memo;
  RNA_idprop_index_begin();
  // The next links can run on into curves of another group, so the loop ends at the first curve
  // whose grp differs, not just at the end of the list.
  for (FCurve *fcu = static_cast<FCurve *>(agrp->channels.first); fcu && fcu->grp == agrp;
       fcu = fcu->next) {
    // The group's own flag was tested once above, which leaves only the curve's flags to check
    // here.
    if (fcu->flag & (FCURVE_MUTED | FCURVE_DISABLED)) {
      continue;
    }
    fcurve_calculate_outside_index(fcu, time);
    if (fcu->rna_path) {
      animsys_write_path_value_memo(&memo, ptr, fcu->rna_path, fcu->array_index, fcu->curval);
    }
  }
  RNA_idprop_index_end();
}

// Runs each usable driver and records in its flags whether the write succeeded. An invalid driver
// is skipped on later calls until other code clears DRIVER_FLAG_INVALID. adt must not be null.
void animsys_eval_drivers(PointerRNA *ptr, AnimData *adt, float time)
{
  for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
    ChannelDriver *driver = fcu->driver;
    if ((fcu->flag & (FCURVE_MUTED | FCURVE_DISABLED)) || !driver ||
        (driver->flag & DRIVER_FLAG_INVALID)) {
      continue;
    }
    QKE_fcurve_calculate(fcu, time);
    // Stays 0 for a driver without a path, which therefore ends up marked invalid as well.
    int ok = 0;
    if (fcu->rna_path) {
      ok = animsys_write_path_value(ptr, fcu->rna_path, fcu->array_index, fcu->curval);
    }
    driver->flag &= ~DRIVER_FLAG_RECALC;
    if (!ok) {
      driver->flag |= DRIVER_FLAG_INVALID;
    }
  }
}

// Evaluates one data block in a fixed order: action or NLA, then drivers, then overrides. Each
// stage writes over the one before, so an override wins over a driver on the same property.
void QKE_animsys_eval_animdata(ID *id, AnimData *adt, float time, int recalc)
{
  if (!id || !adt) {
    return;
  }
  PointerRNA id_ptr;
  RNA_pointer_make_for_id(id, &id_ptr);
  // Either the caller's request or the block's own pending bit is enough, which lets a caller pass
  // 0 to update only tagged blocks.
  if ((recalc & ADT_RECALC_ANIM) || (adt->recalc & ADT_RECALC_ANIM)) {
    // The action is evaluated alone when there are no NLA tracks or when flag bit 0x2 is set;
    // otherwise animsys_eval_nla takes over.
    if (!adt->nla_tracks.first || (adt->flag & 0x2)) {
      animsys_eval_action(&id_ptr, adt->action, adt->remap, time);
    }
    else {
      animsys_eval_nla(&id_ptr, adt, time);
    }
    adt->recalc &= ~ADT_RECALC_ANIM;
  }
  if (recalc & ADT_RECALC_DRIVERS) {
    animsys_eval_drivers(&id_ptr, adt, time);
  }
  // Overrides are written on each call, even when neither animation nor drivers were asked for.
  for (AnimOverride *aor = static_cast<AnimOverride *>(adt->overrides.first); aor;
       aor = aor->next) {
    animsys_write_path_value(&id_ptr, aor->rna_path, aor->array_index, aor->value);
  }
  adt->recalc = 0;
}

/* Real users: more than the fake one when it is set. */
static bool id_has_real_users(const ID *id)
{
  // With the fake user set, us = 1 gives false and us = 2 gives true; without it, us = 1 is
  // enough.
  return (id->flag & ID_FLAG_FAKEUSER) ? id->us > 1 : id->us > 0;
}

static void eval_list(ListBase *list, float time, int recalc, bool all)
{
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    AnimData *adt = QKE_animdata_of_id(id);
    if (adt && (all || id_has_real_users(id))) {
      QKE_animsys_eval_animdata(id, adt, time, recalc);
    }
  }
}

void QKE_animsys_eval_main(Main *main, float time)
{
  if (anim_debug()) {
    std::printf("Evaluate all animation - %f \n", double(time));
  }
  if (!main) {
    return;
  }
  // Curves keep the evaluation going even without actions, because their ctime has to follow the
  // time below.
  if (!main->actions.first && !main->curves.first) {
    if (anim_debug()) {
      std::printf("\tNo Actions, so no animation needs to be evaluated...\n");
    }
    return;
  }
  ListBase *before_curves[] = {&main->node_groups, &main->textures, &main->lamps,
                               &main->materials,   &main->cameras,  &main->keys,
                               &main->metaballs};
  for (ListBase *list : before_curves) {
    eval_list(list, time, ADT_RECALC_ANIM, false);
  }
  for (Curve *cu = static_cast<Curve *>(main->curves.first); cu;
       cu = static_cast<Curve *>(cu->id.next)) {
    // Set for each curve, animated or not and whatever its user count, and before its animation
    // runs, so that anything the animation writes comes last.
    cu->ctime = time;
    if (cu->adt) {
      QKE_animsys_eval_animdata(&cu->id, cu->adt, time, ADT_RECALC_ANIM);
    }
  }
  eval_list(&main->armatures, time, ADT_RECALC_ANIM, false);
  eval_list(&main->meshes, time, ADT_RECALC_ANIM, false);
  eval_list(&main->particles, time, ADT_RECALC_ANIM, false);
  // Passing 0 means an object's action or NLA is evaluated only if its own recalc holds
  // ADT_RECALC_ANIM; its overrides are written regardless.
  eval_list(&main->objects, time, 0, false);
  eval_list(&main->worlds, time, ADT_RECALC_ANIM, false);
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    // A scene's node tree hangs off the scene and is reached through it here, ahead of the scene's
    // own animation.
    if (scene->nodetree && scene->nodetree->adt) {
      QKE_animsys_eval_animdata(&scene->nodetree->id, scene->nodetree->adt, time,
                                ADT_RECALC_ANIM);
    }
    if (scene->adt) {
      QKE_animsys_eval_animdata(&scene->id, scene->adt, time, ADT_RECALC_ANIM);
    }
  }
}
