/* The particle buttons' operators: system slots, new settings, the keyed targets and the
 * weighted duplication objects. */
#include "ED_particle.h"
#include "ED_physics.h"
#include "physics_context.h"
#include "physics_list_move.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_particle.h"
#include "QKE_boids.h"
#include "QKE_particle_system.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "ED_screen.h"

#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "windowmanager_types.h"

#include <cstring>

namespace {
// Runs the edits behind the particle buttons: adding and removing systems, giving a system its own
// settings, and editing the target and duplication lists. Each exec function fetches its system or
// object from the button context, cancels when it is missing, changes the data and then sends an
// object notifier. In both lists the current element is marked by a flag bit, which the helpers of
// physics_list_move.h search for, so adding, copying and removing must pass that mark on. Targets
// belong to the system itself, while duplication weights belong to its settings.
int particle_system_add_exec(bContext *C, wmOperator *)
{
  Object *ob = physics_context_object(C);
  Scene *scene = CTX_get_scene(C);
  if (!scene || !ob || !QKE_particlesystem_add(scene, ob, nullptr)) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

int particle_system_remove_exec(bContext *C, wmOperator *)
{
  Object *ob = physics_context_object(C);
  Scene *scene = CTX_get_scene(C);
  if (!scene || !ob) {
    return OPERATOR_CANCELLED;
  }
  // Read before the removal, which may take the object out of particle edit mode; afterwards the
  // old mode could no longer be told.
  const bool was_editing = (ob->mode & OB_MODE_PARTICLE_EDIT) != 0;
  QKE_particlesystem_remove_current(scene, ob);
  // The mode notifier goes out only if the removal really ended particle edit mode and the object
  // is the scene's active one.
  if (was_editing && !(ob->mode & OB_MODE_PARTICLE_EDIT) && scene->basact &&
      scene->basact->object == ob)
  {
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, nullptr);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

// Gives the system settings of its own: a duplicate of those it has, or a fresh block when it has
// none. The new block is made first, so a failure leaves the system as it was.
int new_settings_exec(bContext *C, wmOperator *)
{
  Object *ob = nullptr;
  ParticleSystem *psys = physics_context_system(C, &ob);
  if (!psys) {
    return OPERATOR_CANCELLED;
  }
  ParticleSettings *part = psys->part ? QKE_particlesettings_duplicate(psys->part) :
                                        QKE_particlesettings_create("ParticleSettings",
                                                                    CTX_get_main(C));
  if (!part) {
    return OPERATOR_CANCELLED;
  }
  // The system gives up its user of the old settings just before the pointer is replaced; skipping
  // this would leave their user count one too high.
  if (psys->part) {
    QKE_id_user_decrement(&psys->part->id);
  }
  psys->part = part;
  // Runs after the assignment because it takes the system and so looks at the new settings.
  QKE_particle_boid_data_check(psys);
  if (Scene *scene = CTX_get_scene(C)) {
    // New settings can change what the object depends on, so the bases are sorted again before the
    // object is tagged.
    DAG_sort_scene_bases(scene);
  }
  if (ob) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

/* Re-sorts the bases when asked, tags the object's data and sends the object notifier. */
int target_finish(bContext *C, Object *ob, bool resort)
{
  Scene *scene = CTX_get_scene(C);
  if (resort && scene) {
    DAG_sort_scene_bases(scene);
  }
  if (ob) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

// Appends a target and makes it the current one. The block comes zeroed, so fields not set here
// start as zero or null.
int new_target_exec(bContext *C, wmOperator *)
{
  Object *ob = nullptr;
  ParticleSystem *psys = physics_context_system(C, &ob);
  if (!psys) {
    return OPERATOR_CANCELLED;
  }
  ParticleTarget *target = MEM_calloc_struct<ParticleTarget>("keyed particle target");
  if (!target) {
    return OPERATOR_CANCELLED;
  }
  // The mark is taken off the others before the new target joins the list; clearing after the push
  // would wipe the new mark as well.
  physics_list_clear_current<ParticleTarget>(&psys->targets);
  target->flag |= PTARGET_CURRENT;
  target->psys = 1;
  QVI_list_push_back(&psys->targets, target);
  return target_finish(C, ob, true);
}

// After the removal the last target becomes current: from A, B (current), C the list becomes A, C
// (current). With no current target nothing is removed, yet the last one still gets the mark; an
// emptied list has none to mark.
int target_remove_exec(bContext *C, wmOperator *)
{
  Object *ob = nullptr;
  ParticleSystem *psys = physics_context_system(C, &ob);
  if (!psys) {
    return OPERATOR_CANCELLED;
  }
  if (ParticleTarget *target = physics_list_current<ParticleTarget>(&psys->targets)) {
    QVI_list_unlink_free(&psys->targets, target);
  }
  if (ParticleTarget *last = static_cast<ParticleTarget *>(psys->targets.last)) {
    last->flag |= PTARGET_CURRENT;
  }
  return target_finish(C, ob, true);
}

// Moves the current target one place: C in A, B, C goes up to give A, C, B. The mark travels with
// the element, so it needs no update.
int target_move(bContext *C, bool up)
{
  Object *ob = nullptr;
  ParticleSystem *psys = physics_context_system(C, &ob);
  if (!psys) {
    return OPERATOR_CANCELLED;
  }
  // No current target, or one already at that end, counts as finished; nothing changed, so there
  // is no tag and no notifier.
  if (!physics_list_move_current<ParticleTarget>(&psys->targets, up)) {
    return OPERATOR_FINISHED;
  }
  if (ob) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

// The list lives in the settings, so an edit reaches every system that uses the same settings.
// Null when there is no system or it has no settings.
ListBase *context_dupliweights(bContext *C)
{
  ParticleSystem *psys = physics_context_system(C, nullptr);
  return psys && psys->part ? &psys->part->dupliweights : nullptr;
}

// Duplicates the current entry and puts the copy at the head, not beside the original: A, B
// (current) becomes B copy (current), A, B.
int dupliob_copy_exec(bContext *C, wmOperator *)
{
  ListBase *list = context_dupliweights(C);
  if (!list) {
    return OPERATOR_CANCELLED;
  }
  ParticleDupliWeight *dw = physics_list_current<ParticleDupliWeight>(list);
  if (!dw) {
    return OPERATOR_FINISHED;
  }
  // A block copy takes over the original's list links and current mark too; the links count for
  // nothing until the push puts the copy in the list.
  ParticleDupliWeight *copy = static_cast<ParticleDupliWeight *>(MEM_duplicate_block(dw));
  if (!copy) {
    return OPERATOR_CANCELLED;
  }
  // Without this both entries would carry the mark, and physics_list_current, which returns the
  // first it meets, would hide the second.
  dw->flag &= ~PART_DUPLIW_CURRENT;
  copy->flag |= PART_DUPLIW_CURRENT;
  QVI_list_push_front(list, copy);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, nullptr);
  return OPERATOR_FINISHED;
}

// Passes the mark to the last remaining entry, as target removal does, and marks nothing when the
// list ends up empty.
int dupliob_remove_exec(bContext *C, wmOperator *)
{
  ListBase *list = context_dupliweights(C);
  if (!list) {
    return OPERATOR_CANCELLED;
  }
  if (ParticleDupliWeight *dw = physics_list_current<ParticleDupliWeight>(list)) {
    QVI_list_unlink_free(list, dw);
  }
  if (ParticleDupliWeight *last = static_cast<ParticleDupliWeight *>(list->last)) {
    last->flag |= PART_DUPLIW_CURRENT;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, nullptr);
  return OPERATOR_FINISHED;
}

int dupliob_move(bContext *C, bool up)
{
  ListBase *list = context_dupliweights(C);
  if (!list) {
    return OPERATOR_CANCELLED;
  }
  // Unlike the target move, this tags no object for recalculation; it sends the notifier only when
  // the order changed.
  if (physics_list_move_current<ParticleDupliWeight>(list, up)) {
    WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, nullptr);
  }
  return OPERATOR_FINISHED;
}

// Guards only the new-settings operator here; the target and duplication operators have no poll
// and check for their system when they run.
bool system_poll(bContext *C)
{
  return physics_context_system(C, nullptr) != nullptr;
}

bool object_editable_poll(bContext *C)
{
  return ED_poll_object_active_editable(C) != 0;
}

}  // namespace

// The add and remove slots are offered on the active object's editability, while their exec
// functions act on the context's "object" pointer and check it for null themselves.
void OBJECT_OT_particle_system_add(wmOperatorType *ot)
{
  physics_operator_define(ot, "Add Particle System Slot", "OBJECT_OT_particle_system_add",
                          "Add a particle system", particle_system_add_exec, object_editable_poll);
}

void OBJECT_OT_particle_system_remove(wmOperatorType *ot)
{
  physics_operator_define(ot, "Remove Particle System Slot", "OBJECT_OT_particle_system_remove",
                          "Remove the selected particle system", particle_system_remove_exec,
                          object_editable_poll);
}

void PARTICLE_OT_new(wmOperatorType *ot)
{
  physics_operator_define(ot, "New Particle Settings", "PARTICLE_OT_new",
                          "Add new particle settings", new_settings_exec, system_poll);
}

void PARTICLE_OT_new_target(wmOperatorType *ot)
{
  physics_operator_define(ot, "New Particle Target", "PARTICLE_OT_new_target",
                          "Add a new particle target", new_target_exec, nullptr);
}

void PARTICLE_OT_target_remove(wmOperatorType *ot)
{
  physics_operator_define(ot, "Remove Particle Target", "PARTICLE_OT_target_remove",
                          "Remove the selected particle target", target_remove_exec, nullptr);
}

// Up and down share target_move; the lambda supplies the direction, which the exec signature has
// no room for.
void PARTICLE_OT_target_move_up(wmOperatorType *ot)
{
  physics_operator_define(ot, "Move Up Target", "PARTICLE_OT_target_move_up",
                          "Move particle target up in the list",
                          [](bContext *C, wmOperator *) { return target_move(C, true); },
                          nullptr);
}

void PARTICLE_OT_target_move_down(wmOperatorType *ot)
{
  physics_operator_define(ot, "Move Down Target", "PARTICLE_OT_target_move_down",
                          "Move particle target down in the list",
                          [](bContext *C, wmOperator *) { return target_move(C, false); },
                          nullptr);
}

void PARTICLE_OT_dupliob_copy(wmOperatorType *ot)
{
  physics_operator_define(ot, "Copy Particle Dupliob", "PARTICLE_OT_dupliob_copy",
                          "Duplicate the current dupliobject", dupliob_copy_exec, nullptr);
}

void PARTICLE_OT_dupliob_remove(wmOperatorType *ot)
{
  physics_operator_define(ot, "Remove Particle Dupliobject", "PARTICLE_OT_dupliob_remove",
                          "Remove the selected dupliobject", dupliob_remove_exec, nullptr);
}

void PARTICLE_OT_dupliob_move_up(wmOperatorType *ot)
{
  physics_operator_define(ot, "Move Up Dupli Object", "PARTICLE_OT_dupliob_move_up",
                          "Move dupli object up in the list",
                          [](bContext *C, wmOperator *) { return dupliob_move(C, true); },
                          nullptr);
}

void PARTICLE_OT_dupliob_move_down(wmOperatorType *ot)
{
  physics_operator_define(ot, "Move Down Dupli Object", "PARTICLE_OT_dupliob_move_down",
                          "Move dupli object down in the list",
                          [](bContext *C, wmOperator *) { return dupliob_move(C, false); },
                          nullptr);
}
