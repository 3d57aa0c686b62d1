/* The boid buttons' operators: the rules of the current state and the states of the settings. */
#include "ED_physics.h"
#include "physics_context.h"
#include "physics_list_move.h"

#include "QKE_boids.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "object_types.h"
#include "particle_types.h"
#include "windowmanager_types.h"

namespace {
/* Data-block recalculation flag of settings whose rules or states changed. */
constexpr int BOID_SETTINGS_RECALC = 18;

// The entry with a zero value and null strings ends the list, so a new rule type goes above it.
// Its 0 is also the default BOID_OT_rule_add gives "type", and rule_add_exec answers that value by
// cancelling.
const EnumPropertyItem boid_rule_type_items[] = {
    {BOID_RULE_GOAL, "GOAL", 0, "Goal",
     "Go to assigned object or loudest assigned signal source"},
    {BOID_RULE_AVOID, "AVOID", 0, "Avoid",
     "Get away from assigned object or loudest assigned signal source"},
    {BOID_RULE_AVOID_COLLISION, "AVOID_COLLISION", 0, "Avoid Collision",
     "Maneuver to avoid collisions with other boids and deflector objects in near future"},
    {BOID_RULE_SEPARATE, "SEPARATE", 0, "Separate", "Keep from going through other boids"},
    {BOID_RULE_FLOCK, "FLOCK", 0, "Flock", "Move to center of neighbors and match their velocity"},
    {BOID_RULE_FOLLOW_LEADER, "FOLLOW_LEADER", 0, "Follow Leader",
     "Follow a boid or assigned object"},
    {BOID_RULE_AVERAGE_SPEED, "AVERAGE_SPEED", 0, "Average Speed",
     "Maintain speed, flight level or wander"},
    {BOID_RULE_FIGHT, "FIGHT", 0, "Fight", "Go to closest enemy and attack when in range"},
    {0, nullptr, 0, nullptr, nullptr},
};

// What an operator here works on, filled by boid_context. The pointers are borrowed from the
// context's system for one call; nothing in this record is freed through it.
struct BoidContext {
  Object *ob;
  ParticleSettings *part;
  BoidSettings *boids;
};

/* The context system's boid settings; false when there are none. */
bool boid_context(bContext *C, BoidContext *r)
{
  // The helper hands back the system and writes the object into r->ob. Without a system, part
  // becomes null and the next test short-circuits, so boids is null too.
  ParticleSystem *psys = physics_context_system(C, &r->ob);
  r->part = psys ? psys->part : nullptr;
  // Boid settings count only while the physics type is boids: settings that carry a boids pointer
  // under another type yield null, and the operators cancel instead of editing them.
  r->boids = r->part && r->part->phystype == PART_PHYS_BOIDS ? r->part->boids : nullptr;
  return r->boids != nullptr;
}

void tag_settings(ParticleSettings *part)
{
  DAG_tag_id_and_flush(&part->id, BOID_SETTINGS_RECALC);
}

void resort_bases(bContext *C)
{
  if (Scene *scene = CTX_get_scene(C)) {
    DAG_sort_scene_bases(scene);
  }
}

// Bits, so callers combine them: AFTER_TAG | AFTER_NOTIFY is 6 and leaves out the re-sort. 0 asks
// for no follow-up, which the move operators pass when nothing changed place.
enum { AFTER_RESORT = 1, AFTER_TAG = 2, AFTER_NOTIFY = 4 };

/* What follows a change of the lists: re-sorted bases, tagged settings, the object notifier. */
int boid_changed(bContext *C, const BoidContext &bc, int what)
{
  // The re-sort runs before the tag, so the flush in tag_settings happens once the bases have
  // their new order.
  if (what & AFTER_RESORT) {
    resort_bases(C);
  }
  if (what & AFTER_TAG) {
    tag_settings(bc.part);
  }
  if (what & AFTER_NOTIFY) {
    WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, bc.ob);
  }
  // The same result whatever the mask, so an exec can end with this call even when the list stayed
  // as it was.
  return OPERATOR_FINISHED;
}

// Frees a state with what it owns. The heads of the three lists lie inside the state, so they are
// emptied first; once the state is freed, their links could no longer be reached.
void free_state(ListBase *states, BoidState *state)
{
  QVI_list_free_links(&state->rules);
  QVI_list_free_links(&state->conditions);
  QVI_list_free_links(&state->actions);
  QVI_list_unlink_free(states, state);
}

int rule_add_exec(bContext *C, wmOperator *op)
{
  BoidContext bc;
  if (!boid_context(C, &bc)) {
    return OPERATOR_CANCELLED;
  }
  BoidState *state = QKE_boid_state_current(bc.boids);
  if (!state) {
    return OPERATOR_FINISHED;
  }
  /* Type 0 (the default) names no rule: nothing is added. */
  BoidRule *rule = QKE_boid_rule_new(RNA_enum_get(op->ptr, "type"));
  if (!rule) {
    return OPERATOR_CANCELLED;
  }
  // The flag is taken off the other rules only after the new rule is known to exist, so a
  // cancelled add leaves the current rule as it was. The list then owns the new rule.
  physics_list_clear_current<BoidRule>(&state->rules);
  rule->flag |= BOIDRULE_CURRENT;
  QVI_list_push_back(&state->rules, rule);
  return boid_changed(C, bc, AFTER_TAG | AFTER_NOTIFY);
}

int rule_del_exec(bContext *C, wmOperator *)
{
  BoidContext bc;
  if (!boid_context(C, &bc)) {
    return OPERATOR_CANCELLED;
  }
  BoidState *state = QKE_boid_state_current(bc.boids);
  if (!state) {
    return OPERATOR_FINISHED;
  }
  if (BoidRule *rule = physics_list_current<BoidRule>(&state->rules)) {
    QVI_list_unlink_free(&state->rules, rule);
  }
  // The first rule becomes current, not a neighbour of the removed one: with A, B, C and B
  // current, A is current afterwards. When no rule was current, nothing is removed but the first
  // still gets the flag. An emptied list is left without a current rule.
  if (BoidRule *first = static_cast<BoidRule *>(state->rules.first)) {
    first->flag |= BOIDRULE_CURRENT;
  }
  return boid_changed(C, bc, AFTER_RESORT | AFTER_TAG | AFTER_NOTIFY);
}

int rule_move(bContext *C, bool up)
{
  BoidContext bc;
  if (!boid_context(C, &bc)) {
    return OPERATOR_CANCELLED;
  }
  BoidState *state = QKE_boid_state_current(bc.boids);
  // Without a current state the test stops before the list is touched; moved is then false and the
  // operator finishes without tagging or notifying.
  const bool moved = state && physics_list_move_current<BoidRule>(&state->rules, up);
  return boid_changed(C, bc, moved ? AFTER_TAG | AFTER_NOTIFY : 0);
}

int state_add_exec(bContext *C, wmOperator *)
{
  BoidContext bc;
  if (!boid_context(C, &bc)) {
    return OPERATOR_CANCELLED;
  }
  BoidState *state = QKE_boid_state_new(bc.boids);
  if (!state) {
    return OPERATOR_CANCELLED;
  }
  // As with rules, the old flag goes only after the new state was created, and before the new one
  // is flagged and appended, so the added state ends up as the only current one.
  physics_list_clear_current<BoidState>(&bc.boids->states);
  state->flag |= BOIDSTATE_CURRENT;
  QVI_list_push_back(&bc.boids->states, state);
  return boid_changed(C, bc, AFTER_NOTIFY);
}

int state_del_exec(bContext *C, wmOperator *)
{
  BoidContext bc;
  if (!boid_context(C, &bc)) {
    return OPERATOR_CANCELLED;
  }
  ListBase *states = &bc.boids->states;
  if (BoidState *state = physics_list_current<BoidState>(states)) {
    free_state(states, state);
  }
  /* Settings always keep one state. */
  if (!states->first) {
    if (BoidState *fresh = QKE_boid_state_new(bc.boids)) {
      QVI_list_push_back(states, fresh);
    }
  }
  // Deleting the only state comes through here too: the list empties, a fresh state is appended,
  // and it gets the flag as first. The test covers a fresh state that could not be created.
  if (BoidState *first = static_cast<BoidState *>(states->first)) {
    first->flag |= BOIDSTATE_CURRENT;
  }
  return boid_changed(C, bc, AFTER_RESORT | AFTER_TAG | AFTER_NOTIFY);
}

int state_move_up_exec(bContext *C, wmOperator *)
{
  BoidContext bc;
  if (!boid_context(C, &bc)) {
    return OPERATOR_CANCELLED;
  }
  const bool moved = physics_list_move_current<BoidState>(&bc.boids->states, true);
  return boid_changed(C, bc, moved ? AFTER_NOTIFY : 0);
}

int state_move_down_exec(bContext *C, wmOperator *)
{
  BoidContext bc;
  if (!boid_context(C, &bc)) {
    return OPERATOR_CANCELLED;
  }
  const bool moved = physics_list_move_current<BoidState>(&bc.boids->states, false);
  return boid_changed(C, bc, moved ? AFTER_TAG : 0);
}

}  // namespace

void BOID_OT_rule_add(wmOperatorType *ot)
{
  physics_operator_define(ot, "Add Boid Rule", "BOID_OT_rule_add",
                          "Add a boid rule to the current boid state", rule_add_exec, nullptr);
  ot->on_invoke = WM_menu_invoke;
  // The property the menu picks from, read back by rule_add_exec under the same name, "type". Run
  // directly without a type, the operator gets the default 0 and cancels.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", boid_rule_type_items, 0, "Type", "");
}

void BOID_OT_rule_del(wmOperatorType *ot)
{
  physics_operator_define(ot, "Remove Boid Rule", "BOID_OT_rule_del", nullptr, rule_del_exec,
                          nullptr);
}

void BOID_OT_rule_move_up(wmOperatorType *ot)
{
  // Both rule moves share rule_move; the lambda fixes the direction and captures nothing, so it
  // converts to a plain function pointer.
  physics_operator_define(ot, "Move Up Boid Rule", "BOID_OT_rule_move_up",
                          "Move boid rule up in the list",
                          [](bContext *C, wmOperator *) { return rule_move(C, true); }, nullptr);
}

void BOID_OT_rule_move_down(wmOperatorType *ot)
{
  physics_operator_define(ot, "Move Down Boid Rule", "BOID_OT_rule_move_down",
                          "Move boid rule down in the list",
                          [](bContext *C, wmOperator *) { return rule_move(C, false); }, nullptr);
}

void BOID_OT_state_add(wmOperatorType *ot)
{
  physics_operator_define(ot, "Add Boid State", "BOID_OT_state_add",
                          "Add a boid state to the particle system", state_add_exec, nullptr);
}

void BOID_OT_state_del(wmOperatorType *ot)
{
  physics_operator_define(ot, "Remove Boid State", "BOID_OT_state_del", nullptr, state_del_exec,
                          nullptr);
}

void BOID_OT_state_move_up(wmOperatorType *ot)
{
  physics_operator_define(ot, "Move Up Boid State", "BOID_OT_state_move_up",
                          "Move boid state up in the list", state_move_up_exec, nullptr);
}

void BOID_OT_state_move_down(wmOperatorType *ot)
{
  physics_operator_define(ot, "Move Down Boid State", "BOID_OT_state_move_down",
                          "Move boid state down in the list", state_move_down_exec, nullptr);
}
