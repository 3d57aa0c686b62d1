/* Registration of every physics operator type in its fixed order, and the "Particle" keymap of
 * particle edit mode. */
#include "ED_particle.h"
#include "ED_particle_ops.h"
#include "ED_physics.h"
#include "fluid_bake.h"

#include "HOOK_registry.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "ED_space_api.h"

#include "windowmanager_types.h"

// Registers the physics operators and fills the keymap of particle edit mode.
// ED_physics_operators_install puts the two entry points into the editor hook table, and from
// there they are called with no arguments for operators and with a key configuration for keymaps.
// The hook table defined here works the other way round: its slot lets another module add the
// proportional editing items to the particle keymap.
ED_PhysicsKeymapHooks ED_physics_keymap_hooks;
HOOK_TABLE_BEGIN(ED_PhysicsKeymapHooks, ED_physics_keymap_hooks)
  HOOK_SLOT(proportional_editing_items)
HOOK_TABLE_END(ED_physics_keymap_hooks)

int physics_break_test(void *)
{
  // Only the flag value 1 counts as a break; the unused argument lets the function serve as a
  // callback that takes a context pointer.
  return QKE_globals_break_flag() == 1;
}

// Polls the operators that work on the whole scene, such as baking or freeing all caches; their
// exec functions use the scene without checking it again.
bool physics_scene_poll(bContext *C)
{
  return CTX_get_scene(C) != nullptr;
}

// A new operator has to be registered here as well as defined, since its idname is what the keymap
// below refers to.
void pe_register_particle_operators(void)
{
  /* The order is part of the interface: scripts and the operator search list follow it. */
  WM_operatortype_register(PARTICLE_OT_select_all);
  WM_operatortype_register(PARTICLE_OT_select_roots);
  WM_operatortype_register(PARTICLE_OT_select_tips);
  WM_operatortype_register(PARTICLE_OT_select_linked);
  WM_operatortype_register(PARTICLE_OT_select_less);
  WM_operatortype_register(PARTICLE_OT_select_more);
  WM_operatortype_register(PARTICLE_OT_select_inverse);
  WM_operatortype_register(PARTICLE_OT_hide);
  WM_operatortype_register(PARTICLE_OT_reveal);
  WM_operatortype_register(PARTICLE_OT_rekey);
  WM_operatortype_register(PARTICLE_OT_subdivide);
  WM_operatortype_register(PARTICLE_OT_remove_doubles);
  WM_operatortype_register(PARTICLE_OT_weight_set);
  WM_operatortype_register(PARTICLE_OT_delete);
  WM_operatortype_register(PARTICLE_OT_mirror);
  WM_operatortype_register(PARTICLE_OT_brush_edit);
  WM_operatortype_register(PARTICLE_OT_brush_radial_control);
  WM_operatortype_register(PARTICLE_OT_particle_edit_toggle);
  WM_operatortype_register(PARTICLE_OT_edited_clear);
  WM_operatortype_register(OBJECT_OT_particle_system_add);
  WM_operatortype_register(OBJECT_OT_particle_system_remove);
  WM_operatortype_register(PARTICLE_OT_new);
  WM_operatortype_register(PARTICLE_OT_new_target);
  WM_operatortype_register(PARTICLE_OT_target_remove);
  WM_operatortype_register(PARTICLE_OT_target_move_up);
  WM_operatortype_register(PARTICLE_OT_target_move_down);
  WM_operatortype_register(PARTICLE_OT_connect_hair);
  WM_operatortype_register(PARTICLE_OT_disconnect_hair);
  WM_operatortype_register(PARTICLE_OT_dupliob_copy);
  WM_operatortype_register(PARTICLE_OT_dupliob_remove);
  WM_operatortype_register(PARTICLE_OT_dupliob_move_up);
  WM_operatortype_register(PARTICLE_OT_dupliob_move_down);
}

void pe_register_boid_operators(void)
{
  WM_operatortype_register(BOID_OT_rule_add);
  WM_operatortype_register(BOID_OT_rule_del);
  WM_operatortype_register(BOID_OT_rule_move_up);
  WM_operatortype_register(BOID_OT_rule_move_down);
  WM_operatortype_register(BOID_OT_state_add);
  WM_operatortype_register(BOID_OT_state_del);
  WM_operatortype_register(BOID_OT_state_move_up);
  WM_operatortype_register(BOID_OT_state_move_down);
}

// Particle types come first, then boids, then fluid and point cache; moving a call changes the
// registration order of all the types behind it.
void ED_physics_register_operators(void)
{
  pe_register_particle_operators();
  pe_register_boid_operators();
  WM_operatortype_register(FLUID_OT_bake);
  WM_operatortype_register(PTCACHE_OT_bake_all);
  WM_operatortype_register(PTCACHE_OT_free_bake_all);
  WM_operatortype_register(PTCACHE_OT_bake);
  WM_operatortype_register(PTCACHE_OT_free_bake);
  WM_operatortype_register(PTCACHE_OT_bake_from_cache);
  WM_operatortype_register(PTCACHE_OT_add);
  WM_operatortype_register(PTCACHE_OT_remove);
}

// Builds the keymap from one table, so a new shortcut is normally just a new row. Rows are added
// in table order.
void pe_register_particle_keymap(wmKeyConfig *keyconf)
{
  // One shortcut: a null idname stands for the specials menu, and a null property means the
  // operator runs with its defaults.
  struct Item {
    const char *idname;
    int type, modifier;
    const char *property; /* a boolean set on, or "mode" */
    int value;
  };
  // The same key may appear in several rows as long as the modifier differs: L selects linked, and
  // L with Shift runs the same operator with "deselect" on.
  static const Item items[] = {
      {"PARTICLE_OT_select_all", A, 0, nullptr, 0},
      {"PARTICLE_OT_select_more", NUMPAD_PLUS, KM_CTRL, nullptr, 0},
      {"PARTICLE_OT_select_less", NUMPAD_MINUS, KM_CTRL, nullptr, 0},
      {"PARTICLE_OT_select_linked", L, 0, nullptr, 0},
      {"PARTICLE_OT_select_linked", L, KM_SHIFT, "deselect", 1},
      {"PARTICLE_OT_select_inverse", I, KM_CTRL, nullptr, 0},
      {"PARTICLE_OT_delete", X, 0, nullptr, 0},
      {"PARTICLE_OT_delete", DEL, 0, nullptr, 0},
      {"PARTICLE_OT_delete", BACK_SPACE, 0, nullptr, 0},
      {"PARTICLE_OT_reveal", H, KM_ALT, nullptr, 0},
      {"PARTICLE_OT_hide", H, 0, nullptr, 0},
      {"PARTICLE_OT_hide", H, KM_SHIFT, "unselected", 1},
      {"PARTICLE_OT_brush_edit", LEFTMOUSE, 0, nullptr, 0},
      {"PARTICLE_OT_brush_edit", LEFTMOUSE, KM_SHIFT, nullptr, 0},
      {"PARTICLE_OT_brush_radial_control", F, 0, "mode", 0},
      {"PARTICLE_OT_brush_radial_control", F, KM_SHIFT, "mode", 1},
      {nullptr, W, 0, nullptr, 0}, /* the specials menu */
      {"PARTICLE_OT_weight_set", K, KM_SHIFT, nullptr, 0},
  };
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Particle", 0, 0);
  // Limits the whole keymap to particle edit mode, so plain keys such as A or X keep their other
  // meanings elsewhere.
  km->poll = [](bContext *C) { return PE_mode_poll(C); };
  for (const Item &it : items) {
    // Menus go through a call of their own and take no property, hence the skip past the rest of
    // the loop.
    if (!it.idname) {
      WM_keymap_item_add_menu(km, "VIEW3D_MT_particle_specials", it.type, WM_EVENT_PRESS,
                              it.modifier, 0);
      continue;
    }
    wmKeyMapItem *kmi = WM_keymap_item_add(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0);
    // Rows without a property are complete at this point, and a null item has nothing to set a
    // property on.
    if (!kmi || !it.property) {
      continue;
    }
    // The first letter picks the setter: "mode" is stored as an integer, "deselect" and
    // "unselected" as booleans. F with Shift thus stores mode 1, while L with Shift stores true.
    // Another property starting with m would also be stored as an integer, so a boolean of that
    // kind needs a different test.
    if (it.property[0] == 'm') {
      wm_keymap_item_int_set(kmi, it.property, it.value);
    }
    else {
      wm_keymap_item_boolean_set(kmi, it.property, it.value != 0);
    }
  }
  // The slot may be empty, in which case the keymap simply lacks the proportional editing items.
  if (ED_physics_keymap_hooks.proportional_editing_items) {
    ED_physics_keymap_hooks.proportional_editing_items(keyconf, km, 1);
  }
}

void ED_physics_register_keymaps(wmKeyConfig *keyconf)
{
  pe_register_particle_keymap(keyconf);
}

// Has to run before the editor hooks are used to register operators and keymaps; until then both
// physics slots lack these functions.
void ED_physics_operators_install(void)
{
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_PHYSICS], ED_physics_register_operators);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_PHYSICS], ED_physics_register_keymaps);
}
